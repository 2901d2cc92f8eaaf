/*
 * Installs platform pipelines and reports failures to create them.
 */
#include "d3d12/PipelineStateObject.h"

#include "d3d12/ThrowIfFailed.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/WideText.h"

#include <stdexcept>

void PipelineStateObject::Create()
{
    // The new pipeline is built first; if that throws, the old one and isCreated are untouched.
    ReplacePlatformPipeline(CreatePlatformPipeline());
}

void PipelineStateObject::ReplacePlatformPipeline(Microsoft::WRL::ComPtr<ID3D12PipelineState> pipeline)
{
    d3d12PipelineState = std::move(pipeline);
    // Dereferenced without a check, so the pipeline passed in must not be null.
    d3d12PipelineState->SetName(WideFromNarrow(name).c_str());
    isCreated = true;
}

void PipelineStateObject::ThrowIfCreationFailed(
    HRESULT hr, const std::vector<std::pair<const char*, std::shared_ptr<Shader>>>& stages) const
{
    if (SUCCEEDED(hr))
    {
        return;
    }
    const std::wstring text = ResultMessageText(hr);
    OutputDebugStringW((text + L"\n").c_str());
    std::string files;
    for (const auto& [stage, shader] : stages)
    {
        if (shader)
        {
            // Joins the stages with commas, as in: vertex shader "a.cso", pixel shader "b.cso".
            files += (files.empty() ? "" : ", ") + std::string(stage) + " shader \"" + shader->GetFileName() +
                     "\"";
        }
    }
    throw std::runtime_error("The pipeline state \"" + name + "\" (" +
                             (files.empty() ? "no shaders" : files) +
                             ") cannot be created: " + NarrowFromWide(text));
}
