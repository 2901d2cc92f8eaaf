/*
 * Loads a whole file into a byte vector for the readers' file entry points, and narrows wide names
 * for opening and for messages. The size is found by seeking to the end and is checked against the
 * cap before any memory is reserved. Each failure leaves its reason through ImageFail and returns
 * with the vector empty.
 */
#include "image/ImageFile.h"

#include "image/ImageErrors.h"
#include "image/ImageLimits.h"
#include "image/ImageReport.h"
#include "platform/win32/WideText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace
{
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A file's pixels are capped at kMaxImageBytes; headers, palettes and padding get a little more.
constexpr long long kMaxFileBytes = static_cast<long long>(kMaxImageBytes) + (1 << 20);
} // namespace

std::string ImageFileName(const wchar_t* file)
{
    return file ? NarrowFromWide(file) : std::string();
}

HRESULT ReadImageFile(const wchar_t* file, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!file || *file == L'\0')
        return ImageFail(E_INVALIDARG, "no file name");
    const std::string name = NarrowFromWide(file);
    // Owns the handle, so every return below closes the file.
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name.c_str(), "rb"));
    if (!f)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return ImageFail(HRESULT_E_FILE_NOT_FOUND, "file not found");
        return ImageFail(E_FAIL, "cannot open: %s", std::strerror(errno));
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return ImageFail(HRESULT_E_READ_FAULT, "cannot seek: %s", std::strerror(errno));
    const long size = std::ftell(f.get());
    if (size < 0)
        return ImageFail(HRESULT_E_READ_FAULT, "cannot tell the size (is it a directory?)");
    // The cap is 1 GiB plus 1 MiB, or 1,074,790,400 bytes.
    if (size > kMaxFileBytes)
        return ImageFail(HRESULT_E_FILE_TOO_LARGE, "%ld bytes exceed the %lld-byte cap", size, kMaxFileBytes);
    std::rewind(f.get());
    try
    {
        bytes.resize(static_cast<size_t>(size));
    }
    catch (const std::bad_alloc&)
    {
        return ImageFail(E_OUTOFMEMORY, "cannot hold %ld bytes", size);
    }
    // An empty file skips the read and succeeds with no bytes; rejecting it is left to the format
    // reader.
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
    {
        bytes.clear();
        return ImageFail(HRESULT_E_READ_FAULT, "short read");
    }
    return S_OK;
}
