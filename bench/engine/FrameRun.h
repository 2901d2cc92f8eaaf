#pragma once

#include "FigureSheet.h"

#include <cstdint>

// One run of the program in the current folder (a run folder): the program's start-up up to the first frame
// that draws the world, then a number of frames, each one paint event as the window procedure raises it. Its
// figures: start-up times, frame times, main-thread CPU per part of the frame, and the layer's objects and
// the framework's pages after the warm-up and at the end.
class FrameRun
{
public:
    struct Settings
    {
        int32_t frames = 300;
        int32_t warmUpFrames = 50;
        int32_t width = 800;
        int32_t height = 600;
        // Every this many frames the steady-state readings again, as a curve over a long run; 0 for none.
        int32_t sampleEvery = 0;
    };

    explicit FrameRun(Settings settings) : settings(settings) {}

    // False, with the reason on stderr, when the engine does not start, a frame throws, or no frame of the
    // start-up draws the world.
    bool Run();
    const FigureSheet& GetFigures() const { return figures; }

private:
    Settings settings;
    FigureSheet figures;
};
