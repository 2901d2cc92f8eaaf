#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Structural checks of the texture formats the engine reads (DDS, TGA, PNG, Radiance HDR): the
// header is sound and the pixel data it announces is exactly what the file holds.
namespace assets
{
struct ImageFileInfo
{
    std::string error;  // empty when the file is sound
    std::string format; // "R8G8B8A8", "BC1", "BC2", "BC3", "TGA8", "TGA24", "TGA32", "PNG8", "RGBE"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mipLevels = 1;
    std::uint32_t bitsPerPixel = 0;

    // Levels down to 1 x 1 for this size.
    std::uint32_t FullChainLevels() const;
};

// extension with its dot, lower case as the loader compares it: ".dds", ".tga", ".png", ".hdr".
ImageFileInfo InspectImageFile(const std::vector<std::uint8_t>& bytes, const std::string& extension);
} // namespace assets
