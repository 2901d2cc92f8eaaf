/*
 * Times the base renderer's Present on two clocks and reports it to the probe, whatever it
 * returns.
 */
#include "ProbedRenderer.h"

#include "FrameProbe.h"

bool ProbedRenderer::Present()
{
    const int64_t cpu = FrameProbe::ThreadCpuNow();
    const int64_t wall = FrameProbe::WallNow();
    const bool presented = D3DRenderer12::Present();
    probe.AddPresent(FrameProbe::ThreadCpuNow() - cpu, FrameProbe::WallNow() - wall);
    return presented;
}
