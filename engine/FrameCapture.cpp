#include "engine/FrameCapture.h"

#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/Texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
// The back-buffer formats a capture can read, with whether red and blue are swapped against RGBA.
bool ReadableFormat(DXGI_FORMAT format, bool& blueFirst)
{
    switch (format)
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        blueFirst = false;
        return true;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        blueFirst = true;
        return true;
    default:
        return false;
    }
}

// Where a file is written before it gets its name, so that whoever waits for the file never reads half of it.
std::filesystem::path PartialName(const std::filesystem::path& path)
{
    std::filesystem::path partial = path;
    partial += ".part";
    return partial;
}

// Gives the finished partial file its name; false (and the partial file gone) when the rename fails.
bool Publish(const std::filesystem::path& path, std::string& error)
{
    std::error_code renamed;
    std::filesystem::rename(PartialName(path), path, renamed);
    if (!renamed)
        return true;
    error = renamed.message();
    std::error_code ignored;
    std::filesystem::remove(PartialName(path), ignored);
    return false;
}

// Tightly packed RGBA rows to a PNG file.
bool WritePng(const std::filesystem::path& path, uint32_t width, uint32_t height, std::vector<uint8_t>& rgba,
              std::string& error)
{
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), static_cast<int>(width), static_cast<int>(height), 32,
                                           static_cast<int>(width * 4), SDL_PIXELFORMAT_RGBA32),
        &SDL_FreeSurface);
    if (!surface || IMG_SavePNG(surface.get(), PartialName(path).c_str()) != 0)
    {
        error = SDL_GetError();
        std::error_code ignored;
        std::filesystem::remove(PartialName(path), ignored);
        return false;
    }
    return Publish(path, error);
}

// The picture already written for another time of the same frame, under this time's name.
bool CopyPicture(const std::filesystem::path& from, const std::filesystem::path& path, std::string& error)
{
    std::error_code copyError;
    if (!std::filesystem::copy_file(from, PartialName(path),
                                    std::filesystem::copy_options::overwrite_existing, copyError))
    {
        error = copyError.message();
        return false;
    }
    return Publish(path, error);
}
} // namespace

FrameCapture::FrameCapture(FrameCaptureRequest captureRequest) : request(std::move(captureRequest)) {}

FrameCapture::~FrameCapture() = default;

std::filesystem::path FrameCapture::FileName(const CaptureTime& time)
{
    return "frame_" + time.text + ".png";
}

bool FrameCapture::RecordIfDue(CommandList& commandList, const Texture& backBuffer, int64_t frameTotal)
{
    due.clear();
    while (next < request.times.size() && request.times[next].nanoseconds <= frameTotal)
        due.push_back(request.times[next++]);
    if (due.empty())
        return false;

    const D3D12_RESOURCE_DESC desc = backBuffer.GetD3D12ResourceDesc();
    bool blueFirst = false;
    if (!ReadableFormat(desc.Format, blueFirst))
    {
        std::fprintf(stderr, "Frame capture: the back buffer's format %d cannot be written as PNG\n",
                     static_cast<int>(desc.Format));
        due.clear();
        return false;
    }
    ID3D12Device* device = nullptr;
    if (FAILED(backBuffer.GetD3D12Resource()->GetDevice(IID_PPV_ARGS(&device))))
    {
        due.clear();
        return false;
    }
    UINT64 rowSize = 0;
    UINT64 totalSize = 0;
    device->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, &rows, &rowSize, &totalSize);
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_READBACK);
    const D3D12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(totalSize);
    readback.Reset();
    const HRESULT created =
        device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &bufferDesc,
                                        D3D12_RESOURCE_STATE_COPY_DEST, nullptr, IID_PPV_ARGS(&readback));
    device->Release();
    if (FAILED(created))
    {
        std::fprintf(stderr, "Frame capture: no read-back buffer for the frame (0x%08X)\n",
                     static_cast<unsigned>(created));
        due.clear();
        return false;
    }
    format = desc.Format;

    commandList.TransitionBarrier(backBuffer, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                  D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, true);
    const CD3DX12_TEXTURE_COPY_LOCATION destination(readback.Get(), footprint);
    const CD3DX12_TEXTURE_COPY_LOCATION source(backBuffer.GetD3D12Resource().Get(), 0);
    commandList.GetGraphicsCommandList()->CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
    commandList.TrackResource(backBuffer);
    commandList.TrackObject(readback);
    return true;
}

void FrameCapture::WriteRecorded(const CommandQueue& queue, uint64_t fenceValue)
{
    if (due.empty() || !readback)
        return;
    queue.WaitForFenceValue(fenceValue);

    const uint32_t width = footprint.Footprint.Width;
    const uint32_t height = rows;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    void* mapped = nullptr;
    const D3D12_RANGE readRange = {0, static_cast<SIZE_T>(footprint.Offset) +
                                          footprint.Footprint.RowPitch * height};
    if (SUCCEEDED(readback->Map(0, &readRange, &mapped)))
    {
        bool blueFirst = false;
        ReadableFormat(format, blueFirst);
        for (uint32_t row = 0; row < height; ++row)
        {
            uint8_t* out = rgba.data() + static_cast<size_t>(row) * width * 4;
            std::memcpy(out,
                        static_cast<const uint8_t*>(mapped) + footprint.Offset +
                            row * footprint.Footprint.RowPitch,
                        static_cast<size_t>(width) * 4);
            for (uint32_t x = 0; x < width; ++x)
            {
                if (blueFirst)
                    std::swap(out[x * 4], out[x * 4 + 2]);
                // The window shows no alpha, so neither does the picture.
                out[x * 4 + 3] = 0xFF;
            }
        }
        const D3D12_RANGE nothingWritten = {0, 0};
        readback->Unmap(0, &nothingWritten);
    }
    else
    {
        std::fprintf(stderr, "Frame capture: the read-back buffer cannot be mapped\n");
        due.clear();
        return;
    }

    // Times due in the same frame share its picture: encoded once, copied for the others.
    std::filesystem::path first;
    for (const CaptureTime& time : due)
    {
        const std::filesystem::path path = request.directory / FileName(time);
        std::string error;
        const bool done =
            first.empty() ? WritePng(path, width, height, rgba, error) : CopyPicture(first, path, error);
        if (!done)
        {
            std::fprintf(stderr, "Frame capture: %s cannot be written: %s\n", path.c_str(), error.c_str());
            continue;
        }
        if (first.empty())
            first = path;
        written.push_back(path);
    }
    due.clear();
    readback.Reset();
}

std::vector<CaptureTime> FrameCapture::GetPending() const
{
    return {request.times.begin() + static_cast<std::ptrdiff_t>(next), request.times.end()};
}

void FrameCapture::ReportPending() const
{
    const std::vector<CaptureTime> pending = GetPending();
    if (pending.empty())
        return;
    std::string list;
    for (const CaptureTime& time : pending)
        list += (list.empty() ? "" : ", ") + time.text;
    std::fprintf(stderr, "Frame capture: the run ended before %s s; no frame written for %s\n",
                 pending.front().text.c_str(), list.c_str());
}
