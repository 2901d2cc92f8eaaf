/*
 * Ties compiled bytecode to its stage, file name and entry point in one object, so that after
 * SetBlob every holder of that object gets the new code from GetBlob and GetBytecode.
 */
#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

enum class ShaderType : uint32_t
{
    Vertex = 0,
    Hull = 1,
    Domain = 2,
    Geometry = 3,
    Pixel = 4,
    Compute = 5,
};

struct ShaderBinding
{
    uint32_t shaderRegister = 0;
    uint32_t kind = 0;
    bool operator==(const ShaderBinding&) const = default;
};

template <> struct std::hash<ShaderBinding>
{
    size_t operator()(const ShaderBinding& binding) const noexcept
    {
        // The cast comes first because shifting a 32-bit value by 32 is undefined. Register 3 with
        // kind 1 gives 0x0000000300000001, so distinct pairs stay distinct before hashing.
        return std::hash<uint64_t>()(static_cast<uint64_t>(binding.shaderRegister) << 32 | binding.kind);
    }
};

// Compiled shader bytecode read from a ".cso" file.
class Shader
{
public:
    Shader(Microsoft::WRL::ComPtr<ID3DBlob> blob, const std::string& entryPoint, const std::string& fileName,
           ShaderType shaderType);
    virtual ~Shader() = default;

    ShaderType GetShaderType() const { return shaderType; }
    Microsoft::WRL::ComPtr<ID3DBlob> GetBlob() const { return blob; }
    // The returned pointer is borrowed from the blob, so take it again after SetBlob.
    D3D12_SHADER_BYTECODE GetBytecode() const;
    const std::string& GetFileName() const { return fileName; }
    // New code for the shader (its file read again); pipelines created from then on use it.
    void SetBlob(Microsoft::WRL::ComPtr<ID3DBlob> newBlob) { blob = std::move(newBlob); }
    void AddBindingName(const ShaderBinding& binding, const std::string& name)
    {
        // A second name for the same binding replaces the first.
        bindingNames[binding] = name;
    }

private:
    std::string fileName;
    std::string entryPoint;
    ShaderType shaderType;
    std::unordered_map<ShaderBinding, std::string> bindingNames;
    Microsoft::WRL::ComPtr<ID3DBlob> blob;
};
