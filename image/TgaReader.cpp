/*
 * Decodes TGA data into a one-mip 2D image, as R8, B5G5R5A1 or R8G8B8A8. LoadTga reads the header,
 * picks a pixel kind and output format, loads or skips the colour map, and checks the size limits
 * and the least possible data length before allocating. DecodeRaw or DecodeRle then feeds pixels
 * in file order to Decoder::Put, which converts each one and places it according to the row and
 * column direction. Alpha is settled last, since whether it means anything can depend on the whole
 * image. The public functions wrap this in the shared runners, which release the image on failure.
 */
#include "image/TgaReader.h"

#include "image/FormatUtil.h"
#include "image/ImageErrors.h"
#include "image/ImageFile.h"
#include "image/ImageReport.h"

#include <array>
#include <cstring>
#include <vector>

// Layout from the Truevision TGA format description: an 18-byte header, the image ID, the colour
// map, then the pixels, little-endian BGR(A), rows bottom-up unless descriptor bit 5 is set,
// columns right-to-left when bit 4 is set. RLE images are a stream of packets: a count byte whose
// top bit marks a run of one repeated pixel, else that many literal pixels (low 7 bits + 1).
namespace
{
constexpr size_t kHeaderSize = 18;

enum ImageType : uint8_t
{
    kColorMapped = 1,
    kTrueColor = 2,
    kGrayscale = 3,
    kRleColorMapped = 9,
    kRleTrueColor = 10,
    kRleGrayscale = 11,
};

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

enum class PixelKind
{
    Gray8,
    Bgr555,
    Bgr24,
    Bgra32,
    Index8,
};

// Conversion settings plus a write cursor. LoadTga fills in the settings from the header, and the
// output pointer, pitch and pixel size only once the image is allocated; Put must not be called
// before that.
struct Decoder
{
    PixelKind kind = PixelKind::Gray8;
    size_t fileBytes = 0; // per pixel in the file
    size_t outBytes = 0;  // per pixel in the image
    size_t width = 0;
    size_t height = 0;
    bool topDown = false;
    bool rightToLeft = false;
    // When false, the file's alpha bits are ignored and Put writes opaque pixels.
    bool keepAlpha = false;
    std::vector<std::array<uint8_t, 4>> palette;
    // Index value that refers to palette[0]; lower indices have no entry.
    size_t paletteFirst = 0;
    uint8_t* out = nullptr;
    size_t rowPitch = 0;
    size_t written = 0;
    // Row and column count in file order; Put turns them into image coordinates.
    size_t row = 0;
    size_t column = 0;

    // Writes the next pixel in file order at its place in the top-down image.
    bool Put(const uint8_t* p)
    {
        // In a bottom-up file of height 4, file row 0 lands in image row 3. Columns are mirrored
        // likewise.
        const size_t y = topDown ? row : height - 1 - row;
        const size_t x = rightToLeft ? width - 1 - column : column;
        uint8_t* dst = out + y * rowPitch + x * outBytes;
        ++written;
        // Wrapping here, rather than in the callers, lets an RLE packet continue from one row into
        // the next.
        if (++column == width)
        {
            column = 0;
            ++row;
        }
        switch (kind)
        {
        case PixelKind::Gray8:
            dst[0] = p[0];
            return true;
        case PixelKind::Bgr555:
        {
            // The file's 16-bit layout already matches B5G5R5A1, so the value is copied whole;
            // setting the top bit makes the pixel opaque.
            const uint16_t v = keepAlpha ? Read16(p) : static_cast<uint16_t>(Read16(p) | 0x8000);
            std::memcpy(dst, &v, 2);
            return true;
        }
        case PixelKind::Bgr24:
        case PixelKind::Bgra32:
            // Swaps blue and red, from BGR in the file to RGBA in the image.
            dst[0] = p[2];
            dst[1] = p[1];
            dst[2] = p[0];
            dst[3] = kind == PixelKind::Bgra32 && keepAlpha ? p[3] : 0xff;
            return true;
        case PixelKind::Index8:
            // The first test keeps the subtraction from wrapping. With a first index of 16 and 32
            // entries, indices 16 to 47 are accepted.
            if (p[0] < paletteFirst || p[0] - paletteFirst >= palette.size())
                return false;
            std::memcpy(dst, palette[p[0] - paletteFirst].data(), 4);
            return true;
        }
        return false;
    }
};

std::array<uint8_t, 4> PaletteEntry(const uint8_t* p, size_t bits)
{
    if (bits == 15 || bits == 16)
    {
        const uint16_t v = Read16(p);
        // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 |
        // 7 = 255, 16 becomes 128 | 4 = 132, and 0 stays 0.
        const auto expand = [](unsigned five) { return static_cast<uint8_t>(five << 3 | five >> 2); };
        // 15-bit entries have no alpha bit and count as opaque; in 16-bit ones the top bit
        // decides.
        const uint8_t alpha = bits == 15 || (v & 0x8000) ? 0xff : 0;
        return {expand(v >> 10 & 31), expand(v >> 5 & 31), expand(v & 31), alpha};
    }
    return {p[2], p[1], p[0], static_cast<uint8_t>(bits == 32 ? p[3] : 0xff)};
}

HRESULT ReadPalette(const uint8_t* header, const uint8_t* data, size_t size, size_t& offset, Decoder& d)
{
    const size_t first = Read16(header + 3);
    const size_t length = Read16(header + 5);
    const size_t bits = header[7];
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "colour map entries of %zu bits are not supported", bits);
    // Rounds up to whole bytes, so 15-bit entries take 2.
    const size_t entryBytes = (bits + 7) / 8;
    // The caller has checked that offset is at most size, so the subtraction can't wrap. Both
    // factors are small enough for the product not to overflow.
    if (length * entryBytes > size - offset)
        return ImageFail(HRESULT_E_HANDLE_EOF, "truncated TGA: colour map of %zu entries", length);
    d.paletteFirst = first;
    d.palette.resize(length);
    for (size_t i = 0; i < length; ++i)
        d.palette[i] = PaletteEntry(data + offset + i * entryBytes, bits);
    // Moves the caller's offset on to the first pixel byte.
    offset += length * entryBytes;
    return S_OK;
}

HRESULT DecodeRle(const uint8_t* src, size_t available, Decoder& d)
{
    const size_t total = d.width * d.height;
    size_t pos = 0;
    // Ends on the pixel count, so bytes after the last needed packet are ignored.
    while (d.written < total)
    {
        if (pos >= available)
            return ImageFail(HRESULT_E_HANDLE_EOF, "truncated TGA: RLE data ends after %zu of %zu pixels",
                             d.written, total);
        const uint8_t packet = src[pos++];
        const size_t count = (packet & 0x7f) + 1u;
        // Checked before any pixel is written; otherwise Put would run past the image.
        if (count > total - d.written)
            return ImageFail(HRESULT_E_INVALID_DATA, "RLE packet runs past the end of the image");
        const bool run = (packet & 0x80) != 0;
        // For 24-bit pixels, packet byte 0x83 is a run of 4 stored in 3 bytes, while 0x03 is 4
        // literal pixels stored in 12.
        const size_t needed = run ? d.fileBytes : count * d.fileBytes;
        if (needed > available - pos)
            return ImageFail(HRESULT_E_HANDLE_EOF, "truncated TGA: RLE packet cut short");
        for (size_t i = 0; i < count; ++i)
        {
            // A run passes the same source pixel each time; literals step through the packet.
            if (!d.Put(src + pos + (run ? 0 : i * d.fileBytes)))
                return ImageFail(HRESULT_E_INVALID_DATA, "colour map index out of range");
        }
        pos += needed;
    }
    return S_OK;
}

HRESULT DecodeRaw(const uint8_t* src, Decoder& d)
{
    // Has no bounds check of its own: LoadTga has already made sure that this many pixels are
    // present.
    const size_t total = d.width * d.height;
    for (size_t i = 0; i < total; ++i)
    {
        if (!d.Put(src + i * d.fileBytes))
            return ImageFail(HRESULT_E_INVALID_DATA, "colour map index out of range");
    }
    return S_OK;
}

// Writers often leave alpha zero in files that mean none; such an image is shown opaque.
bool MakeOpaqueIfAlphaAllZero(const Image& img, DXGI_FORMAT format)
{
    const size_t pixelBytes = format == DXGI_FORMAT_R8G8B8A8_UNORM ? 4 : 2;
    for (size_t y = 0; y < img.height; ++y)
    {
        const uint8_t* row = img.pixels + y * img.rowPitch;
        for (size_t x = 0; x < img.width; ++x)
        {
            const uint8_t* p = row + x * pixelBytes;
            // Alpha is the fourth byte of RGBA, or the top bit of the second byte in little-endian
            // B5G5R5A1. One nonzero value anywhere means the alpha is kept as it is.
            if (pixelBytes == 4 ? p[3] != 0 : (p[1] & 0x80) != 0)
                return false;
        }
    }
    // Reached only when every alpha was zero, so overwriting them loses nothing.
    for (size_t y = 0; y < img.height; ++y)
    {
        uint8_t* row = img.pixels + y * img.rowPitch;
        for (size_t x = 0; x < img.width; ++x)
        {
            if (pixelBytes == 4)
                row[x * 4 + 3] = 0xff;
            else
                row[x * 2 + 1] |= 0x80;
        }
    }
    return true;
}

HRESULT LoadTga(const uint8_t* data, size_t size, TGA_FLAGS flags, TexMetadata* metadata, ScratchImage& image)
{
    if (!data && size > 0)
        return ImageFail(E_INVALIDARG, "no source");
    if (flags != TGA_FLAGS_NONE)
        return ImageFail(E_INVALIDARG, "unknown TGA flags 0x%x", static_cast<unsigned>(flags));
    if (size < kHeaderSize)
        return ImageFail(HRESULT_E_HANDLE_EOF, "%zu bytes are too few for a TGA header", size);

    const uint8_t* header = data;
    const uint8_t colorMapType = header[1];
    const uint8_t type = header[2];
    const size_t depth = header[16];
    const uint8_t descriptor = header[17];
    const size_t alphaBits = descriptor & 0x0f;

    Decoder d;
    // Header fields are read bytewise as little-endian, so alignment doesn't matter. Being 16-bit,
    // they keep width * height well within a 64-bit size_t.
    d.width = Read16(header + 12);
    d.height = Read16(header + 14);
    d.topDown = (descriptor & 0x20) != 0;
    d.rightToLeft = (descriptor & 0x10) != 0;
    if (d.width == 0 || d.height == 0)
        return ImageFail(HRESULT_E_INVALID_DATA, "TGA of %zux%zu has no pixels", d.width, d.height);
    if (colorMapType > 1)
        return ImageFail(HRESULT_E_INVALID_DATA, "colour map type %u", colorMapType);

    TexMetadata m;
    switch (type)
    {
    case kGrayscale:
    case kRleGrayscale:
        if (depth != 8)
            return ImageFail(HRESULT_E_NOT_SUPPORTED, "%zu-bit grayscale TGA is not supported", depth);
        d.kind = PixelKind::Gray8;
        m.format = DXGI_FORMAT_R8_UNORM;
        break;
    case kTrueColor:
    case kRleTrueColor:
        if (depth == 15 || depth == 16)
        {
            d.kind = PixelKind::Bgr555;
            // The low descriptor bits say how many alpha bits a pixel has; zero means that the
            // spare bit isn't alpha.
            d.keepAlpha = depth == 16 && alphaBits > 0;
            m.format = DXGI_FORMAT_B5G5R5A1_UNORM;
        }
        else if (depth == 24 || depth == 32)
        {
            d.kind = depth == 24 ? PixelKind::Bgr24 : PixelKind::Bgra32;
            d.keepAlpha = depth == 32 && alphaBits > 0;
            m.format = DXGI_FORMAT_R8G8B8A8_UNORM;
        }
        else
        {
            return ImageFail(HRESULT_E_NOT_SUPPORTED, "%zu-bit true-colour TGA is not supported", depth);
        }
        break;
    case kColorMapped:
    case kRleColorMapped:
        if (colorMapType != 1 || depth != 8)
            return ImageFail(HRESULT_E_NOT_SUPPORTED,
                             "colour-mapped TGA needs a colour map and 8-bit indices");
        d.kind = PixelKind::Index8;
        // Palette entries can carry alpha, so the expanded pixels go through the all-zero check
        // too.
        d.keepAlpha = true;
        m.format = DXGI_FORMAT_R8G8B8A8_UNORM;
        break;
    default:
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "TGA image type %u is not supported", type);
    }
    d.fileBytes = (depth + 7) / 8;

    // The first header byte is the length of the image ID, so the colour map or pixels start
    // between offset 18 and 273.
    size_t offset = kHeaderSize + header[0];
    if (offset > size)
        return ImageFail(HRESULT_E_HANDLE_EOF, "truncated TGA: ends inside the image ID");
    if (colorMapType == 1)
    {
        HRESULT hr = S_OK;
        if (d.kind == PixelKind::Index8)
        {
            hr = ReadPalette(header, data, size, offset, d);
        }
        else
        {
            // A colour map beside true-colour pixels is allowed and unused.
            const size_t skip = size_t(Read16(header + 5)) * ((header[7] + 7u) / 8);
            // If this fails, offset ends up past size, but the error return below comes before its
            // next use.
            if (skip > size - offset)
                hr = ImageFail(HRESULT_E_HANDLE_EOF, "truncated TGA: ends inside the colour map");
            offset += skip;
        }
        if (FAILED(hr))
            return hr;
    }

    m.width = d.width;
    m.height = d.height;
    m.depth = 1;
    m.arraySize = 1;
    m.mipLevels = 1;
    m.dimension = TEX_DIMENSION_TEXTURE2D;
    // Enforces the size limits before the pixel data is measured or memory is allocated.
    HRESULT hr = ValidateTexMetadata(m);
    if (FAILED(hr))
        return hr;

    // Refuse files too short for the pixels they declare before allocating: a raw image needs every
    // pixel, an RLE image at least one packet per 128 pixels.
    const bool rle = type >= kRleColorMapped;
    const size_t pixels = d.width * d.height;
    const size_t available = size - offset;
    // Each RLE packet takes at least a count byte and one pixel. For 300 pixels of 24 bits that is
    // 3 packets * 4 = 12 bytes, against 900 for raw data.
    const size_t least = rle ? (pixels + 127) / 128 * (1 + d.fileBytes) : pixels * d.fileBytes;
    if (least > available)
        return ImageFail(HRESULT_E_HANDLE_EOF, "truncated TGA: %zu pixel bytes for %zux%zu", available,
                         d.width, d.height);

    hr = image.Initialize(m);
    if (FAILED(hr))
        return hr;
    // With one item and one mip level, the image has a single surface, and the decoder writes
    // straight into it.
    const Image& target = image.GetImages()[0];
    d.out = target.pixels;
    d.rowPitch = target.rowPitch;
    d.outBytes = BitsPerPixel(m.format) / 8;
    hr = rle ? DecodeRle(data + offset, available, d) : DecodeRaw(data + offset, d);
    if (FAILED(hr))
        return hr;

    // R8 has no alpha channel, so its alpha mode stays unknown.
    if (m.format != DXGI_FORMAT_R8_UNORM)
    {
        // The scan, which may rewrite alpha, runs only if the file's alpha was kept; otherwise Put
        // has already made every pixel opaque.
        const bool opaque = !d.keepAlpha || MakeOpaqueIfAlphaAllZero(target, m.format);
        m.SetAlphaMode(opaque ? TEX_ALPHA_MODE_OPAQUE : TEX_ALPHA_MODE_UNKNOWN);
    }
    // Written only on success, so a failed load leaves the caller's metadata untouched. Null means
    // that the caller doesn't want it.
    if (metadata)
        *metadata = m;
    return S_OK;
}
} // namespace

HRESULT LoadFromTGAMemory(const void* source, size_t size, TGA_FLAGS flags, TexMetadata* metadata,
                          ScratchImage& image)
{
    // The lambda passes on the flags and outputs that the shared runner doesn't know about; it
    // runs before this call returns, so capturing by reference is enough.
    return RunImageReader("TGA", source, size, image,
                          [&](const uint8_t* bytes, size_t count)
                          { return LoadTga(bytes, count, flags, metadata, image); });
}

HRESULT LoadFromTGAFile(const wchar_t* file, TGA_FLAGS flags, TexMetadata* metadata, ScratchImage& image)
{
    return RunImageFileReader("TGA", file, image,
                              [&](const uint8_t* bytes, size_t count)
                              { return LoadTga(bytes, count, flags, metadata, image); });
}
