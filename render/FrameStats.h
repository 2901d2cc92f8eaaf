#pragma once

#include <cstdint>

// What the scene element drew in its latest frame, for the debug GUI's statistics window.
struct FrameStats
{
    // Draws recorded by the shadow and main passes together.
    uint32_t drawCalls = 0;
    // Instances of the instanced groups left after culling against the camera.
    uint32_t visibleInstances = 0;
    // Directional, point and spot lights sent to the lit effects.
    uint32_t lights = 0;
};
