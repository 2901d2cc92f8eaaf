/*
 * Decodes image files held in memory into a single 32-bit texture image with SDL2_image. Both
 * entry points hand their bytes to LoadCodec, which identifies the container by its leading bytes,
 * reads the declared size from the header and only then runs the matching decoder. The header
 * parsers work on raw file bytes, so each checks what is left before it reads, and they rely on
 * the signature check having passed. The decoded surface is then converted into the pixels of the
 * ScratchImage, in the channel order that the flags choose.
 */
#include "image/CodecReader.h"

#include "image/FormatUtil.h"
#include "image/ImageErrors.h"
#include "image/ImageFile.h"
#include "image/ImageLimits.h"
#include "image/ImageReport.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Lets SurfacePtr free a surface on each return path, including the error returns after decoding.
struct SurfaceFree
{
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

uint32_t ReadBE32(const uint8_t* p)
{
    // Each byte is widened before its shift: as an int, a first byte of 0x80 or more shifted by 24
    // would run into the sign bit.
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

// Walks every chunk up to IEND: each must lie inside the file (libpng, fed through SDL2_image,
// would otherwise spend minutes checksumming a chunk that claims gigabytes), and an sRGB chunk
// before the image data marks the colour space.
HRESULT InspectPngChunks(const uint8_t* data, size_t size, bool& srgb)
{
    srgb = false;
    bool seenImageData = false;
    // Starts behind the 8-byte signature. PeekPng has already required 24 bytes, so size - pos
    // cannot wrap on the first pass.
    size_t pos = 8;
    // A chunk takes at least 12 bytes: length, type and checksum, 4 each.
    while (size - pos >= 12)
    {
        const size_t length = ReadBE32(data + pos);
        const uint8_t* type = data + pos + 4;
        // Compared with what is left instead of adding to pos, so a huge length cannot wrap the
        // sum. With 100 bytes left, a length of 88 just fits and 89 is refused.
        if (length > size - pos - 12)
            return ImageFail(HRESULT_E_HANDLE_EOF, "truncated PNG: a %zu-byte chunk runs past the end",
                             length);
        if (std::memcmp(type, "IEND", 4) == 0)
            return S_OK;
        // PNG wants sRGB ahead of the image data, so one that follows an IDAT chunk is ignored.
        if (std::memcmp(type, "IDAT", 4) == 0)
            seenImageData = true;
        else if (std::memcmp(type, "sRGB", 4) == 0 && !seenImageData)
            srgb = true;
        pos += 12 + length;
    }
    return ImageFail(HRESULT_E_HANDLE_EOF, "truncated PNG: no IEND chunk");
}

enum class Container
{
    Unknown,
    Png,
    Jpeg,
    Bmp,
    Gif,
    Tiff,
};

// Compares only leading bytes and checks the size before each comparison. The Peek functions read
// the first bytes on the strength of this: a TIFF has at least 4, a JPEG at least 3.
Container Identify(const uint8_t* data, size_t size)
{
    if (IsPng(data, size))
        return Container::Png;
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return Container::Jpeg;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return Container::Bmp;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return Container::Gif;
    if (size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0))
        return Container::Tiff;
    return Container::Unknown;
}

uint64_t ReadLE16(const uint8_t* p)
{
    return uint64_t(p[0]) | uint64_t(p[1]) << 8;
}

bool PeekPng(const uint8_t* data, size_t size, uint64_t& width, uint64_t& height)
{
    // IHDR has to be the first chunk: after the 8-byte signature come its length at 8, its type at
    // 12, the width at 16 and the height at 20, which makes 24 bytes.
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    width = ReadBE32(data + 16);
    height = ReadBE32(data + 20);
    return true;
}

bool PeekBmp(const uint8_t* data, size_t size, uint64_t& width, uint64_t& height)
{
    if (size < 26)
        return false;
    // The header size at offset 14 tells the variants apart: 12 is the old core header with 16-bit
    // sides, the others are read with 32-bit sides. Both end within the 26 bytes required above.
    if (ReadLE32(data + 14) == 12)
    {
        width = ReadLE16(data + 18);
        height = ReadLE16(data + 20);
        return true;
    }
    // A negative height marks rows stored top-down, so -256 stands for 256 rows. The values are
    // held in 64 bits because negating the smallest 32-bit integer would overflow.
    const int64_t w = static_cast<int32_t>(ReadLE32(data + 18));
    const int64_t h = static_cast<int32_t>(ReadLE32(data + 22));
    width = static_cast<uint64_t>(w < 0 ? -w : w);
    height = static_cast<uint64_t>(h < 0 ? -h : h);
    return true;
}

// The codec sizes its image by the first frame's descriptor, which may exceed the logical screen.
bool PeekGif(const uint8_t* data, size_t size, uint64_t& width, uint64_t& height)
{
    if (size < 13)
        return false;
    width = ReadLE16(data + 6);
    height = ReadLE16(data + 8);
    size_t pos = 13;
    // The top bit says that a global palette follows; the low three bits n give 2 << n colours of
    // 3 bytes. For n = 7 that is 256 colours, so 768 bytes to skip.
    if (data[10] & 0x80)
        pos += 3 * (size_t(2) << (data[10] & 7));
    while (pos < size)
    {
        if (data[pos] == 0x2c)
        {
            // The descriptor's marker, left and top take 5 bytes, then width and height 2 each, so
            // 9 must remain.
            if (size - pos < 9)
                return false;
            width = std::max(width, ReadLE16(data + pos + 5));
            height = std::max(height, ReadLE16(data + pos + 7));
            return true;
        }
        // Before the first frame only extension blocks (0x21) are skipped; other bytes, the end
        // marker included, mean there is no frame to measure.
        if (data[pos] != 0x21 || size - pos < 2)
            return false;
        pos += 2;
        // An extension's data is a chain of sub-blocks, each led by its length, ended by a zero
        // length. A length that points past the end stops both loops, and the function then
        // returns false.
        while (pos < size && data[pos] != 0)
            pos += 1 + data[pos];
        ++pos;
    }
    return false;
}

// JPEG: walk the marker segments to the first start-of-frame.
bool PeekJpeg(const uint8_t* data, size_t size, uint64_t& width, uint64_t& height)
{
    size_t pos = 2;
    while (size - pos >= 4)
    {
        if (data[pos] != 0xff)
            return false;
        const uint8_t marker = data[pos + 1];
        // Extra 0xff bytes may pad the space before a marker, so one byte is skipped and the next
        // 0xff is tried as the start.
        if (marker == 0xff)
        {
            ++pos;
            continue;
        }
        const size_t length = size_t(data[pos + 2]) << 8 | data[pos + 3];
        // Frame headers use 0xc0 to 0xcf except three codes in that range: 0xc4 defines Huffman
        // tables, 0xc8 is reserved and 0xcc sets arithmetic coding. Reading those as frames would
        // give a meaningless size.
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame)
        {
            if (size - pos < 9)
                return false;
            // Height comes before width in a JPEG frame header, after marker, length and one
            // precision byte.
            height = uint64_t(data[pos + 5]) << 8 | data[pos + 6];
            width = uint64_t(data[pos + 7]) << 8 | data[pos + 8];
            return true;
        }
        // The length counts its own two bytes but not the marker, so less than 2 is invalid and
        // the step below is 2 + length.
        if (length < 2 || length > size - pos - 2)
            return false;
        pos += 2 + length;
    }
    return false;
}

// TIFF: the width and length tags of the first image file directory.
bool PeekTiff(const uint8_t* data, size_t size, uint64_t& width, uint64_t& height)
{
    // The first letter sets the byte order for the whole file: II is little-endian, MM big-endian.
    // The readers below check no bounds, so each use needs its range tested first.
    const bool little = data[0] == 'I';
    const auto read16 = [&](size_t at)
    { return little ? ReadLE16(data + at) : uint64_t(data[at]) << 8 | data[at + 1]; };
    const auto read32 = [&](size_t at)
    { return little ? uint64_t(ReadLE32(data + at)) : uint64_t(ReadBE32(data + at)); };
    if (size < 8)
        return false;
    const uint64_t directory = read32(4);
    // The offset comes from the file. Testing it against size first keeps size - directory from
    // wrapping.
    if (directory > size || size - directory < 2)
        return false;
    const uint64_t entries = read16(directory);
    // Dividing the remaining bytes by the 12 of an entry proves that the whole table is in the
    // file, so the loop needs no further checks.
    if (entries > (size - directory - 2) / 12)
        return false;
    bool haveWidth = false;
    bool haveHeight = false;
    for (uint64_t i = 0; i < entries; ++i)
    {
        const size_t entry = directory + 2 + i * 12;
        const uint64_t tag = read16(entry);
        const uint64_t type = read16(entry + 2);
        if (tag != 256 && tag != 257)
            continue;
        // Type 3 is a 16-bit value placed at the start of the 4-byte field. In a big-endian file
        // 1024 is stored as 04 00 00 00; read as 32 bits it would come out as 67108864.
        const uint64_t value = type == 3 ? read16(entry + 8) : read32(entry + 8);
        (tag == 256 ? width : height) = value;
        (tag == 256 ? haveWidth : haveHeight) = true;
    }
    return haveWidth && haveHeight;
}

// Dimensions from the container header, so that a file declaring a huge image is refused before a
// codec allocates for it.
bool PeekDimensions(Container container, const uint8_t* data, size_t size, uint64_t& width, uint64_t& height)
{
    switch (container)
    {
    case Container::Png:
        return PeekPng(data, size, width, height);
    case Container::Jpeg:
        return PeekJpeg(data, size, width, height);
    case Container::Bmp:
        return PeekBmp(data, size, width, height);
    case Container::Gif:
        return PeekGif(data, size, width, height);
    case Container::Tiff:
        return PeekTiff(data, size, width, height);
    case Container::Unknown:
        break;
    }
    return false;
}

// Calls the one loader for the identified container, so SDL2_image does not guess the format
// again. These loaders leave the stream open; the caller closes it.
SDL_Surface* Decode(Container container, SDL_RWops* stream)
{
    switch (container)
    {
    case Container::Png:
        return IMG_LoadPNG_RW(stream);
    case Container::Jpeg:
        return IMG_LoadJPG_RW(stream);
    case Container::Bmp:
        return IMG_LoadBMP_RW(stream);
    case Container::Gif:
        return IMG_LoadGIF_RW(stream);
    case Container::Tiff:
        return IMG_LoadTIF_RW(stream);
    case Container::Unknown:
        break;
    }
    return nullptr;
}

HRESULT LoadCodec(const uint8_t* data, size_t size, WIC_FLAGS flags, TexMetadata* metadata,
                  ScratchImage& image)
{
    if (!data && size > 0)
        return ImageFail(E_INVALIDARG, "no source");
    if (flags & ~(WIC_FLAGS_FORCE_RGB | WIC_FLAGS_IGNORE_SRGB))
        return ImageFail(E_INVALIDARG, "unknown WIC flags 0x%x", static_cast<unsigned>(flags));
    // The upper limit comes from SDL_RWFromConstMem, which takes the size as an int.
    if (size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return ImageFail(HRESULT_E_INVALID_DATA, "%zu bytes cannot be an image", size);

    // Windows' codecs include a DDS decoder for the BC1-BC3 formats; ours have none, so say so
    // rather than report unreadable data.
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        return ImageFail(HRESULT_E_NOT_SUPPORTED,
                         "DDS content is read by the DDS reader only (a \".dds\" name)");

    // Only the containers the texture loader expects go to the codecs; SDL2_image would also try
    // a dozen other formats by content, each one more decoder facing outside input.
    const Container container = Identify(data, size);
    if (container == Container::Unknown)
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "not a PNG, JPEG, BMP, GIF or TIFF file");
    uint64_t declaredWidth = 0;
    uint64_t declaredHeight = 0;
    if (!PeekDimensions(container, data, size, declaredWidth, declaredHeight))
        return ImageFail(HRESULT_E_INVALID_DATA, "damaged image header");
    if (declaredWidth > kMaxTextureDimension || declaredHeight > kMaxTextureDimension)
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "%llux%llu exceeds the largest texture side %zu",
                         static_cast<unsigned long long>(declaredWidth),
                         static_cast<unsigned long long>(declaredHeight), kMaxTextureDimension);

    bool srgb = false;
    if (container == Container::Png)
    {
        const HRESULT hr = InspectPngChunks(data, size, srgb);
        if (FAILED(hr))
            return hr;
    }

    const bool forceRgb = (flags & WIC_FLAGS_FORCE_RGB) != 0;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!stream)
        return ImageFail(E_OUTOFMEMORY, "cannot open a memory stream: %s", SDL_GetError());
    // The stream is closed whether decoding worked or not, and before the bytes behind it can go
    // away.
    const SurfacePtr decoded(Decode(container, stream));
    SDL_RWclose(stream);
    if (!decoded)
        return ImageFail(HRESULT_E_INVALID_DATA, "the image codec cannot read it: %s", IMG_GetError());
    // Bytes R,G,B,A (ABGR8888 on a little-endian machine) or B,G,R,A (ARGB8888).
    const Uint32 layout = forceRgb ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;

    // The size is taken from the decoded surface; the declared one served only for the limit
    // check.
    TexMetadata m;
    m.width = static_cast<size_t>(decoded->w);
    m.height = static_cast<size_t>(decoded->h);
    m.depth = 1;
    m.arraySize = 1;
    m.mipLevels = 1;
    m.format = forceRgb ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM;
    m.dimension = TEX_DIMENSION_TEXTURE2D;
    // Only PNG files can set srgb, so the other containers keep the plain UNORM format.
    if (!(flags & WIC_FLAGS_IGNORE_SRGB) && srgb)
        m.format = MakeSRGB(m.format);
    HRESULT hr = image.Initialize(m);
    if (FAILED(hr))
        return hr;
    const Image& target = image.GetImages()[0];

    // Pixels are converted straight into the image, without a second whole-image buffer. Palettes
    // and colour keys first take the surface conversion, which turns them into alpha.
    SurfacePtr keyed;
    // Points at the decoded surface or at its converted copy; both owners live to the end of the
    // function, so the pointer stays valid.
    SDL_Surface* source = decoded.get();
    if (source->format->palette || SDL_HasColorKey(source))
    {
        keyed.reset(SDL_ConvertSurfaceFormat(source, layout, 0));
        if (!keyed)
            return ImageFail(E_OUTOFMEMORY, "cannot convert the decoded pixels: %s", SDL_GetError());
        source = keyed.get();
    }
    if (SDL_LockSurface(source) != 0)
        return ImageFail(E_FAIL, "cannot lock the decoded pixels: %s", SDL_GetError());
    // Writes with the image's own row pitch, which may differ from the surface's. A surface that
    // already went through the conversion above has the target layout, so this step only copies
    // it.
    const int converted =
        SDL_ConvertPixels(source->w, source->h, source->format->format, source->pixels, source->pitch, layout,
                          target.pixels, static_cast<int>(target.rowPitch));
    // Unlocked before the result is looked at, so the failure return does not leave the surface
    // locked.
    SDL_UnlockSurface(source);
    if (converted != 0)
        return ImageFail(E_OUTOFMEMORY, "cannot convert the decoded pixels: %s", SDL_GetError());
    // Filled in only on success; a failed load leaves the caller's metadata as it was. Null means
    // the caller does not want it.
    if (metadata)
        *metadata = m;
    return S_OK;
}
} // namespace

// The lambda holds references to this call's arguments, so it is valid only while this function
// runs and must not be kept.
HRESULT LoadFromWICMemory(const void* source, size_t size, WIC_FLAGS flags, TexMetadata* metadata,
                          ScratchImage& image, std::function<void(void*)>)
{
    return RunImageReader("image", source, size, image,
                          [&](const uint8_t* bytes, size_t count)
                          { return LoadCodec(bytes, count, flags, metadata, image); });
}

// Shares LoadCodec with the memory version, so a file gets the same checks and the same result as
// its bytes would.
HRESULT LoadFromWICFile(const wchar_t* file, WIC_FLAGS flags, TexMetadata* metadata, ScratchImage& image,
                        std::function<void(void*)>)
{
    return RunImageFileReader("image", file, image,
                              [&](const uint8_t* bytes, size_t count)
                              { return LoadCodec(bytes, count, flags, metadata, image); });
}
