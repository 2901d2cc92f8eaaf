#pragma once

#include "engine/CommandLine.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CommandList;
class CommandQueue;
class Texture;

// A presented frame as read back: tightly packed, opaque RGBA rows, top row first.
struct CapturedFrame
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// The program's one way to get a presented frame back from the GPU: the frames due at requested times (PNG
// files), pictures asked for by name (the screenshot key) and, when a sink is set, every frame (a video). The
// back buffer is copied into a read-back buffer on the frame's own command list, after every view has drawn,
// and read once that list has run.
class FrameCapture
{
public:
    using FrameSink = std::function<void(const CapturedFrame& frame)>;

    explicit FrameCapture(FrameCaptureRequest request);
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Records the copy of backBuffer when a requested time is due at frameTotal (application timer
    // nanoseconds), a picture is asked for or a sink is set; true when it did.
    bool RecordIfDue(CommandList& commandList, const Texture& backBuffer, int64_t frameTotal);
    // Waits for the frame's list (fenceValue on queue), writes one file per time that was due and per picture
    // asked for, and hands the frame to the sink. A file that cannot be written is reported on stderr.
    void WriteRecorded(const CommandQueue& queue, uint64_t fenceValue);

    // The next presented frame as a PNG file (its folder made when needed); its path goes to stdout once it
    // is written.
    void RequestPicture(std::filesystem::path file);
    // Whether a picture of that name is asked for and not written yet.
    bool IsPictureRequested(const std::filesystem::path& file) const;
    const std::vector<std::filesystem::path>& GetRequestedPictures() const { return requestedPictures; }
    // Every presented frame from now on also goes to sink; an empty sink ends that.
    void SetFrameSink(FrameSink sink) { frameSink = std::move(sink); }

    const std::vector<std::filesystem::path>& GetWritten() const { return written; }
    // Times no frame has reached yet.
    std::vector<CaptureTime> GetPending() const;
    // One stderr line naming the times the run ended before; nothing when every frame was written.
    void ReportPending() const;

    static std::filesystem::path FileName(const CaptureTime& time);

private:
    // A read-back buffer for the back buffer's footprint; false after a message when there is none.
    bool PrepareReadback(const Texture& backBuffer);
    // The recorded frame from the mapped read-back buffer; empty after a message when it cannot be mapped.
    CapturedFrame ReadFrame();
    // The frame under every file due this frame; the first is encoded, the others copy it.
    void WriteFiles(const CapturedFrame& frame);

    FrameCaptureRequest request;
    size_t next = 0;
    std::vector<CaptureTime> due;
    std::vector<std::filesystem::path> requestedPictures;
    std::vector<std::filesystem::path> duePictures;
    FrameSink frameSink;
    bool recorded = false;
    Microsoft::WRL::ComPtr<ID3D12Resource> readback;
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint = {};
    UINT64 readbackSize = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t rows = 0;
    std::vector<std::filesystem::path> written;
};
