#include "d3d12/TextureLoader.h"

#include "d3d12/CommandList.h"
#include "d3d12/Device.h"
#include "d3d12/ResourceStateTracker.h"
#include "d3d12/Texture.h"
#include "d3d12/ThrowIfFailed.h"
#include "image/CodecReader.h"
#include "image/DdsReader.h"
#include "image/FormatUtil.h"
#include "image/HdrReader.h"
#include "image/ImageErrors.h"
#include "image/ScratchImage.h"
#include "image/TgaReader.h"
#include "platform/win32/WideText.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Loaded files by device and exact name. An entry refers to the textures made from it, not to
// the resource itself: once the last of them is gone the resource may be released, and a later
// load reads the file again instead of reusing a released resource.
using TextureCacheKey = std::pair<const Device*, std::wstring>;
std::map<TextureCacheKey, std::vector<std::weak_ptr<Texture>>> textureCache;
std::mutex textureCacheMutex;

std::shared_ptr<Texture> FindCachedTexture(const TextureCacheKey& key)
{
    const auto it = textureCache.find(key);
    if (it == textureCache.end())
    {
        return nullptr;
    }
    std::vector<std::weak_ptr<Texture>>& textures = it->second;
    std::erase_if(textures, [](const std::weak_ptr<Texture>& texture) { return texture.expired(); });
    for (const std::weak_ptr<Texture>& weak : textures)
    {
        if (std::shared_ptr<Texture> texture = weak.lock())
        {
            return texture;
        }
    }
    textureCache.erase(it);
    return nullptr;
}

// The reader the file's extension picks, with its result as it gave it.
HRESULT ReadTextureFileResult(const std::wstring& fileName, TexMetadata& metadata, ScratchImage& scratchImage)
{
    const std::wstring extension = std::filesystem::path(fileName).extension().wstring();
    if (extension == L".dds")
    {
        return LoadFromDDSFile(fileName.c_str(), DDS_FLAGS_FORCE_RGB, &metadata, scratchImage);
    }
    if (extension == L".hdr")
    {
        return LoadFromHDRFile(fileName.c_str(), &metadata, scratchImage);
    }
    if (extension == L".tga")
    {
        return LoadFromTGAFile(fileName.c_str(), TGA_FLAGS_NONE, &metadata, scratchImage);
    }
    return LoadFromWICFile(fileName.c_str(), WIC_FLAGS_FORCE_RGB | WIC_FLAGS_IGNORE_SRGB, &metadata,
                           scratchImage);
}

// A file read again while the program runs: a failure is one exception carrying the reader's own words (which
// name the file), and nothing more is written out, so that the caller's one line says it all.
void ReadChangedTextureFile(const std::wstring& fileName, TexMetadata& metadata, ScratchImage& scratchImage)
{
    const bool errorsToStderr = GetImageErrorsToStderr();
    SetImageErrorsToStderr(false);
    const HRESULT read = ReadTextureFileResult(fileName, metadata, scratchImage);
    SetImageErrorsToStderr(errorsToStderr);
    if (FAILED(read))
    {
        const std::string& reason = GetLastImageError();
        throw std::runtime_error(reason.empty() ? NarrowFromWide(ResultMessageText(read)) : reason);
    }
}

D3D12_RESOURCE_DESC TextureDescription(const TexMetadata& metadata)
{
    D3D12_RESOURCE_DESC textureDesc = {};
    switch (metadata.dimension)
    {
    case TEX_DIMENSION_TEXTURE1D:
        textureDesc = CD3DX12_RESOURCE_DESC::Tex1D(metadata.format, metadata.width,
                                                   static_cast<UINT16>(metadata.arraySize));
        break;
    case TEX_DIMENSION_TEXTURE2D:
        textureDesc =
            CD3DX12_RESOURCE_DESC::Tex2D(metadata.format, metadata.width, static_cast<UINT>(metadata.height),
                                         static_cast<UINT16>(metadata.arraySize));
        break;
    case TEX_DIMENSION_TEXTURE3D:
        textureDesc =
            CD3DX12_RESOURCE_DESC::Tex3D(metadata.format, metadata.width, static_cast<UINT>(metadata.height),
                                         static_cast<UINT16>(metadata.depth));
        break;
    default:
        throw std::runtime_error("Invalid texture dimension.");
    }
    // Mip levels 0: the platform makes the full chain, which GenerateMips fills.
    textureDesc.MipLevels = 0;
    return textureDesc;
}

// The file's images as a new texture with a full mip chain, its upload and mip generation recorded on the
// list.
std::shared_ptr<Texture> MakeTexture(CommandList& commandList, const std::wstring& fileName,
                                     TexMetadata metadata, const ScratchImage& scratchImage, bool sRGB)
{
    Device* device = commandList.GetDevice();
    if (sRGB)
    {
        metadata.format = MakeSRGB(metadata.format);
    }
    const D3D12_RESOURCE_DESC textureDesc = TextureDescription(metadata);

    Microsoft::WRL::ComPtr<ID3D12Resource> textureResource;
    const CD3DX12_HEAP_PROPERTIES defaultHeap(D3D12_HEAP_TYPE_DEFAULT);
    ThrowIfFailed(device->GetD3D12Device()->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE,
                                                                    &textureDesc, D3D12_RESOURCE_STATE_COMMON,
                                                                    nullptr, IID_PPV_ARGS(&textureResource)));
    const std::shared_ptr<Texture> texture = device->CreateTexture(textureResource);
    texture->SetName(fileName);
    ResourceStateTracker::AddGlobalResourceState(textureResource.Get(), D3D12_RESOURCE_STATE_COMMON);

    const Image* images = scratchImage.GetImages();
    const size_t imageCount = scratchImage.GetImageCount();
    const UINT16 mipLevels = textureResource->GetDesc().MipLevels;
    // The file may hold more levels than the chain of its size, or images the resource has no
    // subresource for; only the subresources that exist are uploaded.
    const size_t subresourceCount = static_cast<size_t>(mipLevels) * textureDesc.DepthOrArraySize;
    std::vector<D3D12_SUBRESOURCE_DATA> subresources;
    for (size_t i = 0; i < imageCount && subresources.size() < subresourceCount; ++i)
    {
        D3D12_SUBRESOURCE_DATA& subresource = subresources.emplace_back();
        subresource.pData = images[i].pixels;
        subresource.RowPitch = static_cast<LONG_PTR>(images[i].rowPitch);
        subresource.SlicePitch = static_cast<LONG_PTR>(images[i].slicePitch);
    }
    commandList.CopyTextureSubresource(*texture, 0, static_cast<uint32_t>(subresources.size()),
                                       subresources.data());

    if (subresources.size() < mipLevels)
    {
        commandList.GenerateMips(*texture);
    }

    return texture;
}

} // namespace

std::shared_ptr<Texture> TextureLoader::Load(CommandList& commandList, const std::wstring& fileName,
                                             bool sRGB)
{
    const std::filesystem::path filePath(fileName);
    std::error_code error;
    if (!std::filesystem::is_regular_file(filePath, error))
    {
        throw std::runtime_error("File not found.");
    }

    Device* device = commandList.GetDevice();
    std::lock_guard lock(textureCacheMutex);
    const TextureCacheKey key(device, fileName);
    if (const std::shared_ptr<Texture> cached = FindCachedTexture(key))
    {
        // Filed with the others, so that a reload of the file reaches it too.
        std::shared_ptr<Texture> shared = device->CreateTexture(cached->GetD3D12Resource());
        textureCache[key].push_back(shared);
        return shared;
    }

    TexMetadata metadata;
    ScratchImage scratchImage;
    ThrowIfFailed(ReadTextureFileResult(fileName, metadata, scratchImage));
    const std::shared_ptr<Texture> texture = MakeTexture(commandList, fileName, metadata, scratchImage, sRGB);
    textureCache[key].push_back(texture);
    return texture;
}

size_t TextureLoader::Reload(CommandList& commandList, const std::filesystem::path& file)
{
    Device* device = commandList.GetDevice();
    std::lock_guard lock(textureCacheMutex);
    size_t replaced = 0;
    for (auto& [key, entries] : textureCache)
    {
        std::error_code error;
        if (key.first != device ||
            !std::filesystem::equivalent(file, std::filesystem::path(key.second), error))
        {
            continue;
        }
        std::vector<std::shared_ptr<Texture>> textures;
        for (const std::weak_ptr<Texture>& weak : entries)
        {
            if (std::shared_ptr<Texture> texture = weak.lock())
            {
                textures.push_back(std::move(texture));
            }
        }
        if (textures.empty())
        {
            continue;
        }
        TexMetadata metadata;
        ScratchImage scratchImage;
        ReadChangedTextureFile(key.second, metadata, scratchImage);
        const bool sRGB = IsSRGB(textures.front()->GetD3D12ResourceDesc().Format);
        const std::shared_ptr<Texture> fresh =
            MakeTexture(commandList, key.second, metadata, scratchImage, sRGB);
        for (const std::shared_ptr<Texture>& texture : textures)
        {
            texture->ReplaceResource(fresh->GetD3D12Resource());
            ++replaced;
        }
    }
    return replaced;
}
