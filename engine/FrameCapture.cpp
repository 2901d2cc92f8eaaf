/*
 * Copies the back buffer into CPU-readable memory as part of the frame's own command list, then
 * turns the copy into PNG files and hands it to the frame sink, if one is set. RecordIfDue comes
 * first, while the list is open; WriteRecorded follows once the list has been submitted, with the
 * fence value of that submission. Between the two, the recorded flag, the due lists and the
 * read-back layout carry the state of one frame. WriteFiles encodes the picture once and copies
 * that file for the other names.
 */
#include "engine/FrameCapture.h"

#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/Texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
// The back-buffer formats a capture can read, with whether red and blue are swapped against RGBA.
bool ReadableFormat(DXGI_FORMAT format, bool& blueFirst)
{
    // The sRGB variants are treated like the plain ones: the bytes are taken as stored, with no
    // conversion. blueFirst is left untouched for a format that cannot be read.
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
    // Appended to the whole name, so frame_2.png becomes frame_2.png.part in the same folder, and
    // the later rename stays within one file system.
    partial += ".part";
    return partial;
}

// Gives the finished partial file its name; false (and the partial file gone) when the rename fails.
bool Publish(const std::filesystem::path& path, std::string& error)
{
    std::error_code renamed;
    // A file that already has the final name is replaced by the rename.
    std::filesystem::rename(PartialName(path), path, renamed);
    if (!renamed)
        return true;
    error = renamed.message();
    // A separate error code, so that the clean-up cannot disturb the reason already taken from the
    // rename.
    std::error_code ignored;
    std::filesystem::remove(PartialName(path), ignored);
    return false;
}

// Tightly packed RGBA rows to a PNG file.
bool WritePng(const std::filesystem::path& path, const CapturedFrame& frame, std::string& error)
{
    // SDL only reads the pixels of a surface it saves.
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(frame.rgba.data()),
                                           static_cast<int>(frame.width), static_cast<int>(frame.height), 32,
                                           static_cast<int>(frame.width * 4), SDL_PIXELFORMAT_RGBA32),
        &SDL_FreeSurface);
    // The surface borrows the frame's pixels without copying them, so the frame has to outlive it.
    // SDL_image reports through SDL's own error text, so SDL_GetError serves both failures.
    if (!surface || IMG_SavePNG(surface.get(), PartialName(path).c_str()) != 0)
    {
        error = SDL_GetError();
        std::error_code ignored;
        std::filesystem::remove(PartialName(path), ignored);
        return false;
    }
    return Publish(path, error);
}

// The picture already written for another file of the same frame, under this file's name.
bool CopyPicture(const std::filesystem::path& from, const std::filesystem::path& path, std::string& error)
{
    std::error_code copyError;
    // Overwriting lets the copy succeed even if a partial file from an earlier run is still there.
    if (!std::filesystem::copy_file(from, PartialName(path),
                                    std::filesystem::copy_options::overwrite_existing, copyError))
    {
        error = copyError.message();
        return false;
    }
    return Publish(path, error);
}

// A picture asked for by name may be the first in its folder.
bool MakeFolderOf(const std::filesystem::path& path, std::string& error)
{
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    // The error code decides, not the return value: create_directories also returns false when the
    // folder already exists, which is no failure here.
    if (made)
        error = made.message();
    return !made;
}
} // namespace

FrameCapture::FrameCapture(FrameCaptureRequest captureRequest) : request(std::move(captureRequest)) {}

FrameCapture::~FrameCapture() = default;

std::filesystem::path FrameCapture::FileName(const CaptureTime& time)
{
    // Uses the time's text as it stands, so "1.5" gives frame_1.5.png.
    return "frame_" + time.text + ".png";
}

void FrameCapture::RequestPicture(std::filesystem::path file)
{
    // Waits here until the next RecordIfDue takes it, whatever the capture times are.
    requestedPictures.push_back(std::move(file));
}

// True just while the request waits. RecordIfDue takes it off the list, so this turns false before
// the file has been written.
bool FrameCapture::IsPictureRequested(const std::filesystem::path& file) const
{
    return std::find(requestedPictures.begin(), requestedPictures.end(), file) != requestedPictures.end();
}

// Call it while the frame's list is still open. True means that a copy was recorded and
// WriteRecorded has to follow with that list's fence value.
bool FrameCapture::RecordIfDue(CommandList& commandList, const Texture& backBuffer, int64_t frameTotal)
{
    due.clear();
    duePictures.clear();
    recorded = false;
    // Relies on the times being in ascending order, as it stops at the first one still ahead. One
    // frame can serve several: times 1.0 and 1.1 are both due for a frame at 1.2 s and get the
    // same picture.
    while (next < request.times.size() && request.times[next].nanoseconds <= frameTotal)
        due.push_back(request.times[next++]);
    // duePictures was cleared above, so the swap takes over the requests and leaves an empty list
    // for new ones.
    duePictures.swap(requestedPictures);
    if (due.empty() && duePictures.empty() && !frameSink)
        return false;
    if (!PrepareReadback(backBuffer))
    {
        // Due times count as taken; a picture asked for is answered with the reason it is missing.
        for (const std::filesystem::path& picture : duePictures)
            std::fprintf(stderr, "Screenshot: %s cannot be written: the frame cannot be read back\n",
                         picture.c_str());
        due.clear();
        duePictures.clear();
        return false;
    }
    // The back buffer has to be in the copy-source state before CopyTextureRegion reads from it.
    commandList.TransitionBarrier(backBuffer, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                  D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, true);
    // D3D12 copies a texture into a buffer through a placed footprint, which tells where each row
    // goes; the source is the back buffer's first subresource.
    const CD3DX12_TEXTURE_COPY_LOCATION destination(readback.Get(), footprint);
    const CD3DX12_TEXTURE_COPY_LOCATION source(backBuffer.GetD3D12Resource().Get(), 0);
    commandList.GetGraphicsCommandList()->CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
    // A D3D12 command list holds no reference to the resources it uses, so both have to be kept
    // alive until the GPU has finished with them.
    commandList.TrackResource(backBuffer);
    commandList.TrackObject(readback);
    recorded = true;
    return true;
}

bool FrameCapture::PrepareReadback(const Texture& backBuffer)
{
    const D3D12_RESOURCE_DESC desc = backBuffer.GetD3D12ResourceDesc();
    bool blueFirst = false;
    if (!ReadableFormat(desc.Format, blueFirst))
    {
        std::fprintf(stderr, "Frame capture: the back buffer's format %d cannot be written as PNG\n",
                     static_cast<int>(desc.Format));
        return false;
    }
    ID3D12Device* device = nullptr;
    // GetDevice adds a reference, which the Release below gives back on the successful and the
    // failed path alike.
    if (FAILED(backBuffer.GetD3D12Resource()->GetDevice(IID_PPV_ARGS(&device))))
        return false;
    UINT64 rowSize = 0;
    UINT64 totalSize = 0;
    // Taken anew for each captured frame, even if the buffer is reused, because an equal total
    // size does not mean equal dimensions. Rows are padded to a multiple of 256 bytes: a width of
    // 1000 needs 4000 bytes and gets a pitch of 4096.
    device->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, &rows, &rowSize, &totalSize);
    HRESULT created = S_OK;
    // A video reads back every frame: one buffer serves them all while the size stays. The previous frame's
    // copy is done with it: WriteRecorded waited for that frame's list.
    if (!readback || readbackSize != totalSize)
    {
        readback.Reset();
        const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_READBACK);
        const D3D12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(totalSize);
        created =
            device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &bufferDesc,
                                            D3D12_RESOURCE_STATE_COPY_DEST, nullptr, IID_PPV_ARGS(&readback));
        // Zero after a failure, so the size does not claim a buffer that does not exist and the
        // next capture tries again.
        readbackSize = SUCCEEDED(created) ? totalSize : 0;
    }
    device->Release();
    if (FAILED(created))
    {
        std::fprintf(stderr, "Frame capture: no read-back buffer for the frame (0x%08X)\n",
                     static_cast<unsigned>(created));
        return false;
    }
    // Kept for ReadFrame, which runs later without the back buffer at hand and needs the channel
    // order.
    format = desc.Format;
    return true;
}

void FrameCapture::WriteRecorded(const CommandQueue& queue, uint64_t fenceValue)
{
    if (!recorded)
        return;
    // Cleared first, so a second call for the same frame does nothing.
    recorded = false;
    // Blocks until the GPU has passed the fence; before that the buffer may hold an unfinished
    // copy. The value must belong to the list that RecordIfDue recorded into.
    queue.WaitForFenceValue(fenceValue);
    const CapturedFrame frame = ReadFrame();
    // Empty pixels mean that the buffer could not be mapped. The due times and pictures are
    // dropped below in that case too.
    if (!frame.rgba.empty())
    {
        WriteFiles(frame);
        if (frameSink)
            frameSink(frame);
    }
    due.clear();
    duePictures.clear();
}

CapturedFrame FrameCapture::ReadFrame()
{
    CapturedFrame frame;
    frame.width = footprint.Footprint.Width;
    frame.height = rows;
    void* mapped = nullptr;
    // Tells the driver which bytes the CPU will read: from the start of the buffer to the end of
    // the last padded row.
    const D3D12_RANGE readRange = {0, static_cast<SIZE_T>(footprint.Offset) +
                                          footprint.Footprint.RowPitch * frame.height};
    if (FAILED(readback->Map(0, &readRange, &mapped)))
    {
        std::fprintf(stderr, "Frame capture: the read-back buffer cannot be mapped\n");
        return {};
    }
    frame.rgba.resize(static_cast<size_t>(frame.width) * frame.height * 4);
    bool blueFirst = false;
    // The result can be ignored, because PrepareReadback has already turned away formats this
    // function does not know.
    ReadableFormat(format, blueFirst);
    for (uint32_t row = 0; row < frame.height; ++row)
    {
        uint8_t* out = frame.rgba.data() + static_cast<size_t>(row) * frame.width * 4;
        // Drops the row padding. At a width of 1000, row 2 is read from 2 * 4096 = 8192 bytes past
        // the footprint's offset and written at 2 * 4000 = 8000.
        std::memcpy(
            out, static_cast<const uint8_t*>(mapped) + footprint.Offset + row * footprint.Footprint.RowPitch,
            static_cast<size_t>(frame.width) * 4);
        for (uint32_t x = 0; x < frame.width; ++x)
        {
            if (blueFirst)
                std::swap(out[x * 4], out[x * 4 + 2]);
            // The window shows no alpha, so neither does the picture.
            out[x * 4 + 3] = 0xFF;
        }
    }
    // An empty range tells the driver that the CPU changed nothing in the buffer.
    const D3D12_RANGE nothingWritten = {0, 0};
    readback->Unmap(0, &nothingWritten);
    return frame;
}

void FrameCapture::WriteFiles(const CapturedFrame& frame)
{
    struct File
    {
        std::filesystem::path path;
        bool asked; // a picture asked for by name: announced, its folder made
    };
    std::vector<File> files;
    for (const CaptureTime& time : due)
        files.push_back({request.directory / FileName(time), false});
    for (const std::filesystem::path& picture : duePictures)
        files.push_back({picture, true});

    // The first file that was written successfully. While it is empty, the next file is encoded
    // from the pixels, so one bad path does not spoil the rest.
    std::filesystem::path first;
    for (const File& file : files)
    {
        std::string error;
        // The folder is made before the picture is written, and a failure there skips the writing
        // and leaves its reason in error.
        const bool done =
            (!file.asked || MakeFolderOf(file.path, error)) &&
            (first.empty() ? WritePng(file.path, frame, error) : CopyPicture(first, file.path, error));
        if (!done)
        {
            std::fprintf(stderr, "%s: %s cannot be written: %s\n",
                         file.asked ? "Screenshot" : "Frame capture", file.path.c_str(), error.c_str());
            continue;
        }
        if (first.empty())
            first = file.path;
        written.push_back(file.path);
        if (file.asked)
        {
            std::printf("Screenshot: %s\n", file.path.c_str());
            std::fflush(stdout);
        }
    }
}

std::vector<CaptureTime> FrameCapture::GetPending() const
{
    // RecordIfDue moves next past the times it takes, so the rest of the list is what no frame has
    // reached. A time whose frame could not be read back is not among them.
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
    // With 2.0 and 3.0 left over, the message says that the run ended before 2.0 s and lists "2.0,
    // 3.0".
    std::fprintf(stderr, "Frame capture: the run ended before %s s; no frame written for %s\n",
                 pending.front().text.c_str(), list.c_str());
}
