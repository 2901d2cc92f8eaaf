#pragma once

#include "d3d12/PixelShader.h"
#include "d3d12/Shader.h"
#include "d3d12/VertexShader.h"

#include <memory>
#include <string>

// Shaders read from precompiled ".cso" files with entry point "main". A file that cannot be read
// fails through ThrowIfFailed.
std::shared_ptr<VertexShader> LoadVertexShader(const std::string& fileName);
std::shared_ptr<PixelShader> LoadPixelShader(const std::string& fileName, bool depthOnly = false);
std::shared_ptr<Shader> LoadComputeShader(const std::string& fileName);
