#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// Windows in these tests live on SDL's offscreen driver: real SDL windows and events, no screen.
// Music started by the engine plays on the silent device.
class OffscreenVideo : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};
