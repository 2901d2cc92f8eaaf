#pragma once

#include "engine/CommandLine.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <wsl/wrladapter.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CommandList;
class CommandQueue;
class Texture;

// Writes chosen frames of the run as PNG files: the frame presented at or after each requested time. The
// back buffer is copied into a read-back buffer on the frame's own command list, after every view has drawn,
// and written once that list has run.
class FrameCapture
{
public:
    explicit FrameCapture(FrameCaptureRequest request);
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Records the copy of backBuffer when a requested time is due at frameTotal (application timer
    // nanoseconds); true when it did.
    bool RecordIfDue(CommandList& commandList, const Texture& backBuffer, int64_t frameTotal);
    // Waits for the frame's list (fenceValue on queue) and writes one file per time that was due. A file that
    // cannot be written is reported on stderr.
    void WriteRecorded(const CommandQueue& queue, uint64_t fenceValue);

    const std::vector<std::filesystem::path>& GetWritten() const { return written; }
    // Times no frame has reached yet.
    std::vector<CaptureTime> GetPending() const;
    // One stderr line naming the times the run ended before; nothing when every frame was written.
    void ReportPending() const;

    static std::filesystem::path FileName(const CaptureTime& time);

private:
    FrameCaptureRequest request;
    size_t next = 0;
    std::vector<CaptureTime> due;
    Microsoft::WRL::ComPtr<ID3D12Resource> readback;
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint = {};
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t rows = 0;
    std::vector<std::filesystem::path> written;
};
