#pragma once

#include "image/ImageFile.h"
#include "image/ScratchImage.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Internal to the readers: how a failure gets its words. Readers return ImageFail(hr, ...) at the
// point that knows what went wrong; the public entry point passes its result through
// ReportImageResult, which names the reader and file and prints the message once.
HRESULT ImageFail(HRESULT hr, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ClearImageError();
HRESULT ReportImageResult(HRESULT hr, const char* what, const std::string& fileName);

// The readers' public entry points share one shape: the image starts empty, is left empty when
// reading fails, and the result is reported with the reader's name (and the file's).
// `read(bytes, size)` runs the reader proper.
template <class Read>
HRESULT RunImageReader(const char* reader, const void* source, size_t size, ScratchImage& image, Read&& read)
{
    image.Release();
    ClearImageError();
    const HRESULT hr = read(static_cast<const uint8_t*>(source), size);
    if (FAILED(hr))
        image.Release();
    return ReportImageResult(hr, reader, "");
}

template <class Read>
HRESULT RunImageFileReader(const char* reader, const wchar_t* file, ScratchImage& image, Read&& read)
{
    image.Release();
    ClearImageError();
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadImageFile(file, bytes);
    if (SUCCEEDED(hr))
        hr = read(bytes.data(), bytes.size());
    if (FAILED(hr))
        image.Release();
    return ReportImageResult(hr, reader, ImageFileName(file));
}
