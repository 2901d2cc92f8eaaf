#pragma once

#include "d3d12/D3DRenderer12.h"

class FrameProbe;

// The program's renderer with its Present timed: main-thread CPU and wall time, the wait for the frame
// latency included.
class ProbedRenderer : public D3DRenderer12
{
public:
    explicit ProbedRenderer(FrameProbe& probe) : probe(probe) {}

    bool Present() override;

private:
    FrameProbe& probe;
};
