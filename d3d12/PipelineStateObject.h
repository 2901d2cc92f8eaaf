#pragma once

#include "d3d12/Shader.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Device;
class RootSignature;

// A root signature with shaders; the platform pipeline is created the first time a command list
// binds it.
class PipelineStateObject
{
public:
    virtual ~PipelineStateObject() = default;
    PipelineStateObject(const PipelineStateObject&) = delete;
    PipelineStateObject& operator=(const PipelineStateObject&) = delete;

    virtual void SetShader(const std::shared_ptr<Shader>& shader) = 0;
    virtual std::shared_ptr<Shader> GetShader(ShaderType type) const = 0;
    virtual bool HasShader(ShaderType type) const = 0;
    // Creates the platform pipeline and makes it this object's.
    virtual void Create();
    // A platform pipeline from the shaders as they are now, without making it this object's; throws as
    // Create does.
    virtual Microsoft::WRL::ComPtr<ID3D12PipelineState> CreatePlatformPipeline() const = 0;
    // Makes the pipeline this object's (a command list binds it from then on); the one before stays alive
    // as long as command lists in flight hold it.
    void ReplacePlatformPipeline(Microsoft::WRL::ComPtr<ID3D12PipelineState> pipeline);

    Microsoft::WRL::ComPtr<ID3D12PipelineState> GetD3D12PipelineState() const { return d3d12PipelineState; }
    bool IsCreated() const { return isCreated; }
    std::shared_ptr<RootSignature> GetRootSignature() const { return rootSignature; }
    const std::string& GetName() const { return name; }

protected:
    PipelineStateObject(Device* device, const std::string& name, std::shared_ptr<RootSignature> rootSignature)
        : device(device), rootSignature(std::move(rootSignature)), name(name)
    {
    }

    // Throws when `hr` failed, naming the pipeline and the shader files it was given (stage name, shader;
    // empty shaders are left out): the platform refuses a pipeline mostly for a shader file it cannot use,
    // and the result code alone does not say which file that is.
    void
    ThrowIfCreationFailed(HRESULT hr,
                          const std::vector<std::pair<const char*, std::shared_ptr<Shader>>>& stages) const;

    bool isCreated = false;
    Microsoft::WRL::ComPtr<ID3D12PipelineState> d3d12PipelineState;
    Device* device;
    std::shared_ptr<RootSignature> rootSignature;
    std::string name;
};
