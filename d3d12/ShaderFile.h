#pragma once

#include "d3d12/PixelShader.h"
#include "d3d12/Shader.h"
#include "d3d12/VertexShader.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Shaders read from precompiled ".cso" files with entry point "main". A file that cannot be read
// fails through ThrowIfFailed.
std::shared_ptr<VertexShader> LoadVertexShader(const std::string& fileName);
std::shared_ptr<PixelShader> LoadPixelShader(const std::string& fileName, bool depthOnly = false);
std::shared_ptr<Shader> LoadComputeShader(const std::string& fileName);

// The file's bytecode; a file that cannot be read, or an empty one, throws with a message naming it.
Microsoft::WRL::ComPtr<ID3DBlob> ReadShaderFile(const std::string& fileName);
// Every live shader loaded from the file (the same file on disk, however its name was written).
std::vector<std::shared_ptr<Shader>> LoadedShadersOf(const std::filesystem::path& file);
