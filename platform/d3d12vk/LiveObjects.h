#pragma once

#include <cstdint>
#include <string>

namespace d3d12vk
{

// Counts every live object of the layer (Direct3D 12 and DXGI alike) per class name. The first
// object counted installs an exit handler that prints the ones still alive, the role the DXGI
// debug interface's live-object report plays on Windows.
class LiveObjects
{
public:
    static void Added(const char* className);
    static void Removed(const char* className);
    static std::uint64_t Count();
    // Objects made since the process started, alive or not: what grows when something is re-created
    // every frame although the live count stays flat.
    static std::uint64_t CountMade();
    // "ID3D12Resource: 2, ID3D12Fence: 1", or empty when nothing is alive.
    static std::string Report();
};

} // namespace d3d12vk
