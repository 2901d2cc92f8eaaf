#include "d3d12/ShaderFile.h"

#include "d3d12/ThrowIfFailed.h"
#include "platform/d3d12vk/D3DCompiler.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace
{

// The shaders loaded so far, for finding the ones a changed file made; the gone ones are forgotten as new
// ones come. Effects load their shaders on any thread that makes them.
std::mutex loadedShadersMutex;
std::vector<std::weak_ptr<Shader>> loadedShaders;

template <class T> std::shared_ptr<T> Kept(std::shared_ptr<T> shader)
{
    const std::lock_guard lock(loadedShadersMutex);
    std::erase_if(loadedShaders, [](const std::weak_ptr<Shader>& kept) { return kept.expired(); });
    loadedShaders.push_back(shader);
    return shader;
}

} // namespace

Microsoft::WRL::ComPtr<ID3DBlob> ReadShaderFile(const std::string& fileName)
{
    Microsoft::WRL::ComPtr<ID3DBlob> blob;
    // The platform's text alone ("The system cannot find the file specified.") would not say which file.
    const HRESULT read = D3DReadFileToBlob(WideFromNarrow(fileName).c_str(), &blob);
    if (FAILED(read))
    {
        throw std::runtime_error("The shader file \"" + fileName +
                                 "\" cannot be read: " + NarrowFromWide(ResultMessageText(read)));
    }
    // An empty blob would pass for "no shader of this stage": a pixel shader would then write no colour at
    // all.
    if (blob->GetBufferSize() == 0)
    {
        throw std::runtime_error("The shader file \"" + fileName + "\" is empty.");
    }
    return blob;
}

std::shared_ptr<VertexShader> LoadVertexShader(const std::string& fileName)
{
    return Kept(std::make_shared<VertexShader>(ReadShaderFile(fileName), "main", fileName));
}

std::shared_ptr<PixelShader> LoadPixelShader(const std::string& fileName, bool depthOnly)
{
    return Kept(std::make_shared<PixelShader>(ReadShaderFile(fileName), "main", fileName, depthOnly));
}

std::shared_ptr<Shader> LoadComputeShader(const std::string& fileName)
{
    return Kept(std::make_shared<Shader>(ReadShaderFile(fileName), "main", fileName, ShaderType::Compute));
}

std::vector<std::shared_ptr<Shader>> LoadedShadersOf(const std::filesystem::path& file)
{
    const std::lock_guard lock(loadedShadersMutex);
    std::vector<std::shared_ptr<Shader>> shaders;
    for (const std::weak_ptr<Shader>& kept : loadedShaders)
    {
        std::shared_ptr<Shader> shader = kept.lock();
        std::error_code error;
        if (shader && std::filesystem::equivalent(file, shader->GetFileName(), error))
        {
            shaders.push_back(std::move(shader));
        }
    }
    return shaders;
}
