#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// Windows in these tests live on SDL's offscreen driver: real SDL windows and events, no screen.
class OffscreenVideo : public ::testing::Environment
{
public:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};
