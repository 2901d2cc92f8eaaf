/*
 * Swaps the code of already loaded shaders and rebuilds the pipelines that use them. The file's
 * live shaders are found first, then the file is read and the affected pipelines are collected.
 * The new blob goes into the shaders before the pipelines are remade, since those are built from
 * what the shaders hold at that moment. The results wait in a list and are installed only after
 * all have been created.
 */
#include "d3d12/ShaderReload.h"

#include "d3d12/Device.h"
#include "d3d12/PipelineStateObject.h"
#include "d3d12/Shader.h"
#include "d3d12/ShaderFile.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// A stage missing from this list would hide its shaders from the search for affected pipelines.
constexpr ShaderType kShaderTypes[] = {ShaderType::Vertex,   ShaderType::Hull,  ShaderType::Domain,
                                       ShaderType::Geometry, ShaderType::Pixel, ShaderType::Compute};

bool UsesAnyOf(const PipelineStateObject& pipelineState, const std::vector<std::shared_ptr<Shader>>& shaders)
{
    return std::any_of(std::begin(kShaderTypes), std::end(kShaderTypes),
                       [&](ShaderType type)
                       {
                           // May be null for a stage; otherwise it is matched by object identity,
                           // not by file name.
                           const std::shared_ptr<Shader> used = pipelineState.GetShader(type);
                           return used && std::find(shaders.begin(), shaders.end(), used) != shaders.end();
                       });
}

} // namespace

ShaderFileReload ReloadShaderFile(Device& device, const std::filesystem::path& file)
{
    const std::vector<std::shared_ptr<Shader>> shaders = LoadedShadersOf(file);
    if (shaders.empty())
    {
        return {};
    }
    // These shaders all name the same file on disk, so one read serves them; a failure throws
    // before anything has changed.
    const Microsoft::WRL::ComPtr<ID3DBlob> code = ReadShaderFile(shaders.front()->GetFileName());
    std::vector<std::shared_ptr<PipelineStateObject>> users;
    for (const std::shared_ptr<PipelineStateObject>& pipelineState : device.GetPipelineStates())
    {
        if (UsesAnyOf(*pipelineState, shaders))
        {
            users.push_back(pipelineState);
        }
    }

    // Every pipeline is made from the new code before any takes it, so that code the platform refuses
    // changes nothing.
    std::vector<Microsoft::WRL::ComPtr<ID3DBlob>> previous;
    // previous[i] belongs to shaders[i], which the rollback relies on.
    for (const std::shared_ptr<Shader>& shader : shaders)
    {
        previous.push_back(shader->GetBlob());
        shader->SetBlob(code);
    }
    std::vector<Microsoft::WRL::ComPtr<ID3D12PipelineState>> remade;
    try
    {
        for (const std::shared_ptr<PipelineStateObject>& pipelineState : users)
        {
            remade.push_back(pipelineState->CreatePlatformPipeline());
        }
    }
    catch (...)
    {
        for (size_t i = 0; i < shaders.size(); ++i)
        {
            shaders[i]->SetBlob(previous[i]);
        }
        throw;
    }
    // remade[i] was made from users[i], so both lists must keep the same order.
    for (size_t i = 0; i < users.size(); ++i)
    {
        users[i]->ReplacePlatformPipeline(remade[i]);
    }
    return {shaders.size(), users.size()};
}
