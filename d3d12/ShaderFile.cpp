#include "d3d12/ShaderFile.h"

#include "d3d12/ThrowIfFailed.h"
#include "platform/d3d12vk/D3DCompiler.h"
#include "platform/win32/WideText.h"

#include <stdexcept>

namespace
{

Microsoft::WRL::ComPtr<ID3DBlob> ReadBlob(const std::string& fileName)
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

} // namespace

std::shared_ptr<VertexShader> LoadVertexShader(const std::string& fileName)
{
    return std::make_shared<VertexShader>(ReadBlob(fileName), "main", fileName);
}

std::shared_ptr<PixelShader> LoadPixelShader(const std::string& fileName, bool depthOnly)
{
    return std::make_shared<PixelShader>(ReadBlob(fileName), "main", fileName, depthOnly);
}

std::shared_ptr<Shader> LoadComputeShader(const std::string& fileName)
{
    return std::make_shared<Shader>(ReadBlob(fileName), "main", fileName, ShaderType::Compute);
}
