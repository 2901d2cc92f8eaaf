#pragma once

#include <cstddef>
#include <filesystem>

class Device;

// What a reload of a shader file changed.
struct ShaderFileReload
{
    size_t shaders = 0;   // live shaders loaded from the file, now with its new code
    size_t pipelines = 0; // the device's pipelines made again because they use one of them
};

// The shader file was written again: every live shader loaded from it takes the file's new code, and every
// live pipeline of the device that uses one of them gets a platform pipeline made from it. Nothing is read
// when no live shader came from the file. A file that cannot be read, or code one of the pipelines cannot be
// made from, throws, and every shader and pipeline keeps what it had.
ShaderFileReload ReloadShaderFile(Device& device, const std::filesystem::path& file);
