#pragma once

#include "FrameDescription.h"

#include <stdexcept>

class BasicCameraNode;
class Scene;

struct FrameViewSettings
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<float, 4> background{};
    GameTimerDelta timer;
};

// The frame the scene element has just drawn through `camera`, read from the scene, its managers and its
// nodes. Model files are found from the node names (the import prefixes them with the model's path), so the
// current folder has to be the run folder the scene was loaded in. Throws std::runtime_error when a mesh
// cannot be traced back to its model.
FrameDescription DescribeFrame(const Scene& scene, const BasicCameraNode& camera,
                               const FrameViewSettings& settings);
