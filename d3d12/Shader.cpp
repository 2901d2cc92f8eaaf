/*
 * Keeps a shader's blob and names, and exposes the bytecode as a pointer and size into memory the
 * blob still owns.
 */
#include "d3d12/Shader.h"

Shader::Shader(Microsoft::WRL::ComPtr<ID3DBlob> blob, const std::string& entryPoint,
               const std::string& fileName, ShaderType shaderType)
    : fileName(fileName), entryPoint(entryPoint), shaderType(shaderType), blob(std::move(blob))
{
}

D3D12_SHADER_BYTECODE Shader::GetBytecode() const
{
    // Empty bytecode stands for an absent stage in a pipeline description.
    if (!blob)
    {
        return {nullptr, 0};
    }
    return {blob->GetBufferPointer(), blob->GetBufferSize()};
}
