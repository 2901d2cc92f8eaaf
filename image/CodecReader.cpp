#include "image/CodecReader.h"

#include "image/FormatUtil.h"
#include "image/ImageErrors.h"
#include "image/ImageFile.h"
#include "image/ImageLimits.h"
#include "image/ImageReport.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
struct SurfaceFree
{
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

uint32_t ReadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool IsPng(const uint8_t* data, size_t size)
{
    return size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
}

// Walks the chunks before the image data for an sRGB chunk. Stops at the first chunk that does not
// fit in the file; the codec reports such damage itself.
bool PngDeclaresSRGB(const uint8_t* data, size_t size)
{
    size_t pos = 8;
    while (size - pos >= 12)
    {
        const size_t length = ReadBE32(data + pos);
        const uint8_t* type = data + pos + 4;
        if (std::memcmp(type, "sRGB", 4) == 0)
            return true;
        if (std::memcmp(type, "IDAT", 4) == 0 || length > size - pos - 12)
            return false;
        pos += 12 + length;
    }
    return false;
}

// Dimensions from the container headers, so that a file declaring a huge image is refused before a
// codec allocates for it. False when the format is not one recognised here.
bool PeekDimensions(const uint8_t* data, size_t size, uint64_t& width, uint64_t& height)
{
    if (IsPng(data, size))
    {
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
            return false;
        width = ReadBE32(data + 16);
        height = ReadBE32(data + 20);
        return true;
    }
    if (size >= 26 && data[0] == 'B' && data[1] == 'M')
    {
        const uint32_t infoSize = ReadLE32(data + 14);
        if (infoSize == 12)
        {
            width = uint64_t(data[18] | data[19] << 8);
            height = uint64_t(data[20] | data[21] << 8);
            return true;
        }
        const int32_t w = static_cast<int32_t>(ReadLE32(data + 18));
        const int32_t h = static_cast<int32_t>(ReadLE32(data + 22));
        width = w < 0 ? uint64_t(-int64_t(w)) : uint64_t(w);
        height = h < 0 ? uint64_t(-int64_t(h)) : uint64_t(h);
        return true;
    }
    if (size >= 10 && std::memcmp(data, "GIF8", 4) == 0)
    {
        width = uint64_t(data[6] | data[7] << 8);
        height = uint64_t(data[8] | data[9] << 8);
        return true;
    }
    if (size >= 4 && data[0] == 0xff && data[1] == 0xd8)
    {
        // JPEG: walk the marker segments to the first start-of-frame.
        size_t pos = 2;
        while (size - pos >= 4)
        {
            if (data[pos] != 0xff)
                return false;
            const uint8_t marker = data[pos + 1];
            if (marker == 0xff)
            {
                ++pos;
                continue;
            }
            const size_t length = size_t(data[pos + 2]) << 8 | data[pos + 3];
            const bool startOfFrame =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (startOfFrame)
            {
                if (size - pos < 9)
                    return false;
                height = uint64_t(data[pos + 5]) << 8 | data[pos + 6];
                width = uint64_t(data[pos + 7]) << 8 | data[pos + 8];
                return true;
            }
            if (length < 2 || length > size - pos - 2)
                return false;
            pos += 2 + length;
        }
    }
    return false;
}

HRESULT LoadCodec(const uint8_t* data, size_t size, WIC_FLAGS flags, TexMetadata* metadata,
                  ScratchImage& image)
{
    if (!data && size > 0)
        return ImageFail(E_INVALIDARG, "no source");
    if (flags & ~(WIC_FLAGS_FORCE_RGB | WIC_FLAGS_IGNORE_SRGB))
        return ImageFail(E_INVALIDARG, "unknown WIC flags 0x%x", static_cast<unsigned>(flags));
    if (size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return ImageFail(HRESULT_E_INVALID_DATA, "%zu bytes cannot be an image", size);

    uint64_t declaredWidth = 0;
    uint64_t declaredHeight = 0;
    if (PeekDimensions(data, size, declaredWidth, declaredHeight) &&
        (declaredWidth > kMaxTextureDimension || declaredHeight > kMaxTextureDimension))
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "%llux%llu exceeds the largest texture side %zu",
                         static_cast<unsigned long long>(declaredWidth),
                         static_cast<unsigned long long>(declaredHeight), kMaxTextureDimension);

    // Windows' codecs include a DDS decoder for the BC1-BC3 formats; ours have none, so say so
    // rather than report unreadable data.
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        return ImageFail(HRESULT_E_NOT_SUPPORTED,
                         "DDS content is read by the DDS reader only (a \".dds\" name)");

    const bool forceRgb = (flags & WIC_FLAGS_FORCE_RGB) != 0;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!stream)
        return ImageFail(E_OUTOFMEMORY, "cannot open a memory stream: %s", SDL_GetError());
    const SurfacePtr decoded(IMG_Load_RW(stream, 1));
    if (!decoded)
        return ImageFail(HRESULT_E_INVALID_DATA, "the image codec cannot read it: %s", IMG_GetError());
    // Bytes R,G,B,A (ABGR8888 on a little-endian machine) or B,G,R,A (ARGB8888).
    const Uint32 layout = forceRgb ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
    const SurfacePtr converted(SDL_ConvertSurfaceFormat(decoded.get(), layout, 0));
    if (!converted)
        return ImageFail(E_OUTOFMEMORY, "cannot convert the decoded pixels: %s", SDL_GetError());

    TexMetadata m;
    m.width = static_cast<size_t>(converted->w);
    m.height = static_cast<size_t>(converted->h);
    m.depth = 1;
    m.arraySize = 1;
    m.mipLevels = 1;
    m.format = forceRgb ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM;
    m.dimension = TEX_DIMENSION_TEXTURE2D;
    if (!(flags & WIC_FLAGS_IGNORE_SRGB) && IsPng(data, size) && PngDeclaresSRGB(data, size))
        m.format = MakeSRGB(m.format);
    HRESULT hr = image.Initialize(m);
    if (FAILED(hr))
        return hr;

    const Image& target = image.GetImages()[0];
    if (SDL_LockSurface(converted.get()) != 0)
        return ImageFail(E_FAIL, "cannot lock the decoded pixels: %s", SDL_GetError());
    const auto* source = static_cast<const uint8_t*>(converted->pixels);
    for (size_t y = 0; y < m.height; ++y)
        std::memcpy(target.pixels + y * target.rowPitch, source + y * size_t(converted->pitch), m.width * 4);
    SDL_UnlockSurface(converted.get());
    if (metadata)
        *metadata = m;
    return S_OK;
}
} // namespace

HRESULT LoadFromWICMemory(const void* source, size_t size, WIC_FLAGS flags, TexMetadata* metadata,
                          ScratchImage& image, std::function<void(void*)>)
{
    image.Release();
    ClearImageError();
    const HRESULT hr = LoadCodec(static_cast<const uint8_t*>(source), size, flags, metadata, image);
    if (FAILED(hr))
        image.Release();
    return ReportImageResult(hr, "image", "");
}

HRESULT LoadFromWICFile(const wchar_t* file, WIC_FLAGS flags, TexMetadata* metadata, ScratchImage& image,
                        std::function<void(void*)>)
{
    image.Release();
    ClearImageError();
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadImageFile(file, bytes);
    if (SUCCEEDED(hr))
        hr = LoadCodec(bytes.data(), bytes.size(), flags, metadata, image);
    if (FAILED(hr))
        image.Release();
    return ReportImageResult(hr, "image", ImageFileName(file));
}
