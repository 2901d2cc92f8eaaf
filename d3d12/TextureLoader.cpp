#include "d3d12/TextureLoader.h"

#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/Device.h"
#include "d3d12/ResourceStateTracker.h"
#include "d3d12/Texture.h"
#include "d3d12/ThrowIfFailed.h"
#include "image/CodecReader.h"
#include "image/DdsReader.h"
#include "image/DdsWriter.h"
#include "image/FormatUtil.h"
#include "image/HdrReader.h"
#include "image/ImageErrors.h"
#include "image/ScratchImage.h"
#include "image/TgaReader.h"
#include "platform/win32/WideText.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{

// Loaded files by device and exact name. An entry refers to the textures made from it, not to
// the resource itself: once the last of them is gone the resource may be released, and a later
// load reads the file again instead of reusing a released resource.
using TextureCacheKey = std::pair<const Device*, std::wstring>;
std::map<TextureCacheKey, std::vector<std::weak_ptr<Texture>>> textureCache;
std::mutex textureCacheMutex;

// Textures decoded from their files whose cache entries are still to be written, under textureCacheMutex.
struct PendingEntry
{
    const Device* device = nullptr;
    std::weak_ptr<Texture> texture;
    std::filesystem::path source;
    std::filesystem::file_time_type sourceTime;
    std::filesystem::path entry;
};
std::vector<PendingEntry> pendingEntries;

// Whether a load did work an entry saves: decoding (every reader but DDS's, which takes the bytes as stored)
// or generating the levels the file lacks. A DDS file with its whole chain gets no entry.
bool WantsCacheEntry(const std::filesystem::path& file, size_t levelsInFile, UINT16 levelsInTexture)
{
    return file.extension() != ".dds" || levelsInFile < levelsInTexture;
}

// The levels of the chain the platform makes for MipLevels 0.
size_t FullChainLength(size_t width, size_t height)
{
    size_t levels = 1;
    for (size_t size = std::max(width, height); size > 1; size >>= 1)
    {
        ++levels;
    }
    return levels;
}

// Why the entry read into metadata cannot stand for the file loaded as sRGB, or empty when it can.
std::string EntryMismatch(const TexMetadata& metadata, bool sRGB)
{
    if (metadata.dimension != TEX_DIMENSION_TEXTURE2D || metadata.arraySize != 1 || metadata.depth != 1)
    {
        return "not a single 2D texture";
    }
    if (metadata.mipLevels != FullChainLength(metadata.width, metadata.height))
    {
        return std::to_string(metadata.mipLevels) + " mip levels where the chain of " +
               std::to_string(metadata.width) + "x" + std::to_string(metadata.height) + " has " +
               std::to_string(FullChainLength(metadata.width, metadata.height));
    }
    if (sRGB ? MakeSRGB(metadata.format) != metadata.format : IsSRGB(metadata.format))
    {
        return sRGB ? "a linear format for an sRGB load" : "an sRGB format for a linear load";
    }
    return {};
}

// The entry's images when it is there, not older than the file and fit for the load. A missing or older entry
// is passed over quietly (it is rebuilt); any other refusal is one line on stderr.
bool ReadCacheEntry(const std::filesystem::path& source, const std::filesystem::path& entry, bool sRGB,
                    TexMetadata& metadata, ScratchImage& scratchImage)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(entry, error))
    {
        return false;
    }
    const auto entryTime = std::filesystem::last_write_time(entry, error);
    if (error)
    {
        return false;
    }
    const auto sourceTime = std::filesystem::last_write_time(source, error);
    if (error || entryTime < sourceTime)
    {
        return false;
    }
    const bool errorsToStderr = GetImageErrorsToStderr();
    SetImageErrorsToStderr(false);
    const HRESULT read = LoadFromDDSFile(entry.wstring().c_str(), DDS_FLAGS_NONE, &metadata, scratchImage);
    SetImageErrorsToStderr(errorsToStderr);
    std::string reason;
    if (FAILED(read))
    {
        reason = GetLastImageError();
        if (reason.empty())
        {
            reason = NarrowFromWide(ResultMessageText(read));
        }
    }
    else
    {
        reason = EntryMismatch(metadata, sRGB);
    }
    if (reason.empty())
    {
        return true;
    }
    scratchImage.Release();
    std::cerr << "TextureLoader: the texture cache \"" << entry.string() << "\" is refused (" << reason
              << "); the texture is decoded from \"" << source.string() << "\"\n";
    return false;
}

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
    const std::filesystem::path entry = CacheEntryPath(filePath, sRGB);
    if (ReadCacheEntry(filePath, entry, sRGB, metadata, scratchImage))
    {
        const std::shared_ptr<Texture> texture =
            MakeTexture(commandList, fileName, metadata, scratchImage, sRGB);
        textureCache[key].push_back(texture);
        return texture;
    }
    // Read before the file, so that an edit while it is decoded leaves the entry older than the file.
    const auto sourceTime = std::filesystem::last_write_time(filePath, error);
    ThrowIfFailed(ReadTextureFileResult(fileName, metadata, scratchImage));
    const std::shared_ptr<Texture> texture = MakeTexture(commandList, fileName, metadata, scratchImage, sRGB);
    textureCache[key].push_back(texture);
    const D3D12_RESOURCE_DESC desc = texture->GetD3D12ResourceDesc();
    if (!error && desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D && desc.DepthOrArraySize == 1 &&
        WantsCacheEntry(filePath, metadata.mipLevels, desc.MipLevels))
    {
        // Entries of textures released before anyone wrote them (their device's, too) are dropped here.
        std::erase_if(pendingEntries, [](const PendingEntry& pending) { return pending.texture.expired(); });
        pendingEntries.push_back({device, texture, filePath, sourceTime, entry});
    }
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

std::filesystem::path TextureLoader::CacheEntryPath(const std::filesystem::path& file, bool sRGB)
{
    std::filesystem::path entry = file;
    entry += sRGB ? ".srgb.mips.dds" : ".mips.dds";
    return entry;
}

namespace
{

// One texture's levels on their way back from the device.
struct Readback
{
    PendingEntry entry;
    std::shared_ptr<Texture> texture;
    D3D12_RESOURCE_DESC desc = {};
    std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> footprints;
    std::vector<UINT> rows;
    std::vector<UINT64> rowSizes;
    Microsoft::WRL::ComPtr<ID3D12Resource> buffer;
};

// The read-back levels as a DDS file in the entry's place: written beside it and renamed, so that a reader
// never sees half an entry.
bool WriteEntry(Readback& readback)
{
    std::error_code error;
    if (std::filesystem::last_write_time(readback.entry.source, error) != readback.entry.sourceTime || error)
    {
        return false; // edited since it was read: the entry would stand for the wrong pixels
    }
    ScratchImage image;
    if (FAILED(image.Initialize2D(readback.desc.Format, readback.desc.Width, readback.desc.Height, 1,
                                  readback.desc.MipLevels)))
    {
        return false;
    }
    void* mapped = nullptr;
    if (FAILED(readback.buffer->Map(0, nullptr, &mapped)))
    {
        return false;
    }
    for (size_t level = 0; level < readback.footprints.size(); ++level)
    {
        const Image& target = image.GetImages()[level];
        const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& footprint = readback.footprints[level];
        const size_t rowBytes = std::min<size_t>(target.rowPitch, readback.rowSizes[level]);
        for (UINT row = 0; row < readback.rows[level]; ++row)
        {
            std::memcpy(target.pixels + row * target.rowPitch,
                        static_cast<const uint8_t*>(mapped) + footprint.Offset +
                            static_cast<size_t>(row) * footprint.Footprint.RowPitch,
                        rowBytes);
        }
    }
    const D3D12_RANGE nothingWritten = {0, 0};
    readback.buffer->Unmap(0, &nothingWritten);

    std::vector<uint8_t> bytes;
    if (FAILED(SaveToDDSMemory(image, bytes)))
    {
        return false;
    }
    std::filesystem::path temporary = readback.entry.entry;
    // Unique to the process and the call, so that two writers of one entry never share a temporary file.
    static std::atomic<uint64_t> writes{0};
    temporary += ".tmp" + std::to_string(::getpid()) + "." + std::to_string(writes++);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
        {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, readback.entry.entry, error);
    if (error)
    {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

size_t TextureLoader::WriteCacheEntries(Device& device)
{
    std::vector<Readback> readbacks;
    {
        std::lock_guard lock(textureCacheMutex);
        for (auto it = pendingEntries.begin(); it != pendingEntries.end();)
        {
            if (it->device != &device)
            {
                ++it;
                continue;
            }
            if (std::shared_ptr<Texture> texture = it->texture.lock())
            {
                Readback& readback = readbacks.emplace_back();
                readback.entry = *it;
                readback.texture = std::move(texture);
            }
            it = pendingEntries.erase(it);
        }
    }
    if (readbacks.empty())
    {
        return 0;
    }

    // The levels are complete once the copy lists that uploaded them and the compute lists that generated
    // their mips have run; the read-back copy goes on the compute queue, where the mips were made.
    device.GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY).Flush();
    CommandQueue& queue = device.GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COMPUTE);
    queue.Flush();
    const std::shared_ptr<CommandList> commandList = queue.GetCommandList();
    ID3D12Device* d3d12Device = device.GetD3D12Device();
    for (Readback& readback : readbacks)
    {
        readback.desc = readback.texture->GetD3D12ResourceDesc();
        const UINT levels = readback.desc.MipLevels;
        readback.footprints.resize(levels);
        readback.rows.resize(levels);
        readback.rowSizes.resize(levels);
        UINT64 total = 0;
        d3d12Device->GetCopyableFootprints(&readback.desc, 0, levels, 0, readback.footprints.data(),
                                           readback.rows.data(), readback.rowSizes.data(), &total);
        const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_READBACK);
        const D3D12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(total);
        if (FAILED(d3d12Device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &bufferDesc,
                                                        D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                                        IID_PPV_ARGS(&readback.buffer))))
        {
            continue;
        }
        commandList->TransitionBarrier(*readback.texture, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                       D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, true);
        for (UINT level = 0; level < levels; ++level)
        {
            const CD3DX12_TEXTURE_COPY_LOCATION destination(readback.buffer.Get(),
                                                            readback.footprints[level]);
            const CD3DX12_TEXTURE_COPY_LOCATION source(readback.texture->GetD3D12Resource().Get(), level);
            commandList->GetGraphicsCommandList()->CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
        }
        commandList->TrackResource(*readback.texture);
        commandList->TrackObject(readback.buffer);
    }
    queue.WaitForFenceValue(queue.ExecuteCommandList(commandList));

    size_t written = 0;
    for (Readback& readback : readbacks)
    {
        if (readback.buffer && WriteEntry(readback))
        {
            ++written;
        }
    }
    return written;
}
