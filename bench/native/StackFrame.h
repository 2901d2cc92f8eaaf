#pragma once

#include "FrameDescription.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Application;
class BenchEngine;
class FrameProbe;

// Our whole stack drawing the demo world in this process, headless: the program's engine, logic, human view
// and scene element on the Direct3D 12 renderer over the layer, started from the current folder (a run
// folder). Once the world is drawn the time is frozen: every later frame is the engine's render (each view's
// OnRender, execute, present) with no delta, so "camera1" stays where it is and no update tick moves the
// world; the total only steps on by the human view's minimum draw interval, which nothing drawn reads.
class StackFrame
{
public:
    struct Settings
    {
        uint32_t width = 800;
        uint32_t height = 600;
        // The program's debug GUI drawn over the scene; the native frame has none.
        bool debugUI = false;
    };

    StackFrame();
    ~StackFrame();
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    // False with the reason when the engine does not start or no start-up frame draws the world.
    bool Start(const Settings& settings, std::string& error);
    // One frame at the frozen time.
    void Render();
    // One frame at the frozen time whose presented picture is written into directory and read back as RGBA8
    // rows; empty when it could not be read.
    std::vector<uint8_t> Capture(const std::filesystem::path& directory);
    // What the latest frame drew.
    FrameDescription Describe() const;
    // The engine, the renderer and the application, in the program's order.
    void Stop();

    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    FrameProbe& GetProbe() { return *probe; }

private:
    std::unique_ptr<FrameProbe> probe;
    std::unique_ptr<Application> application;
    std::shared_ptr<BenchEngine> engine;
    int64_t frozenTotal = 0;
    int64_t frameTotal = 0;
};
