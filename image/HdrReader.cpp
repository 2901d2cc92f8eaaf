/*
 * Decodes Radiance HDR pictures into a single-level 2D image of 32-bit float RGBA. Both entry
 * points pass the bytes to LoadHdr, which moves one Cursor strictly forward: ReadHeader leaves it
 * at the first scanline, and each scanline reader leaves it at the next. The encoding is chosen
 * anew for each scanline, and either reader fills the same RGBE row buffer, which is then scaled
 * to floats and placed according to the Orientation. A failing step ends the read at once with its
 * HRESULT.
 */
#include "image/HdrReader.h"

#include "image/ImageErrors.h"
#include "image/ImageFile.h"
#include "image/ImageLimits.h"
#include "image/ImageReport.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

// Layout from the Radiance picture file description: text header lines starting with "#?", variable
// lines such as FORMAT=32-bit_rle_rgbe, an empty line, the resolution line ("-Y 480 +X 640" for
// the usual top-down, left-to-right order), then scanlines of 4-byte RGBE pixels. A scanline of
// 8..32767 pixels may instead start with 2, 2, width-high, width-low and hold each of its four
// channels run-length encoded: a count above 128 repeats the next byte count-128 times, any other
// count copies that many literal bytes. In flat scanlines a pixel 1,1,1,n repeats the previous
// pixel n << shift times, the shift growing by 8 for each such pixel in a row.
namespace
{
struct Orientation
{
    size_t width = 0;
    size_t height = 0;
    bool bottomUp = false;
    bool rightToLeft = false;
};

// Does not own the bytes. Here and Skip check no bounds, so callers compare Remaining() first. The
// views Line hands out point into the source buffer and live only as long as it does.
class Cursor
{
public:
    Cursor(const uint8_t* data, size_t size) : data(data), size(size) {}

    size_t Remaining() const { return size - pos; }
    const uint8_t* Here() const { return data + pos; }
    void Skip(size_t n) { pos += n; }

    // The next line without its newline; false when no newline is left.
    bool Line(std::string_view& line)
    {
        if (pos >= size)
            return false;
        const void* end = std::memchr(data + pos, '\n', size - pos);
        if (!end)
            return false;
        const size_t length = static_cast<const uint8_t*>(end) - (data + pos);
        line = std::string_view(reinterpret_cast<const char*>(data + pos), length);
        pos += length + 1;
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

// Consumes one axis from the front of text: "-Y 480 +X 640" leaves " +X 640" and the value 480. On
// failure text may already be shortened.
bool ParseAxis(std::string_view& text, char axis, bool& negative, size_t& value)
{
    if (text.size() < 4 || (text[0] != '-' && text[0] != '+') || text[1] != axis || text[2] != ' ')
        return false;
    negative = text[0] == '-';
    text.remove_prefix(3);
    size_t digits = 0;
    value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    {
        // Stopping at nine digits keeps value at or below 999999999, which fits even a 32-bit
        // size_t.
        if (digits == 9)
            return false;
        value = value * 10 + static_cast<size_t>(text[digits] - '0');
        ++digits;
    }
    text.remove_prefix(digits);
    return digits > 0;
}

HRESULT ParseResolution(std::string_view line, Orientation& o)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    if (line.size() >= 2 && line[1] == 'X')
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "transposed (X-major) HDR images are not supported");
    bool yNegative = false;
    bool xNegative = false;
    if (!ParseAxis(line, 'Y', yNegative, o.height) || line.empty() || line[0] != ' ')
        return ImageFail(HRESULT_E_INVALID_DATA, "bad HDR resolution line");
    line.remove_prefix(1);
    if (!ParseAxis(line, 'X', xNegative, o.width) || !line.empty())
        return ImageFail(HRESULT_E_INVALID_DATA, "bad HDR resolution line");
    // Y points up in this notation, so -Y means the scanlines run from the top down and +Y means
    // from the bottom up.
    o.bottomUp = !yNegative;
    o.rightToLeft = xNegative;
    return S_OK;
}

// Of the variable lines only FORMAT is examined. Others, such as EXPOSURE, are skipped and do not
// scale the pixels, and a header without a FORMAT line is accepted.
HRESULT ReadHeader(Cursor& in, Orientation& o)
{
    std::string_view line;
    if (!in.Line(line) || line.substr(0, 2) != "#?")
        return ImageFail(HRESULT_E_INVALID_DATA, "not a Radiance HDR file (no \"#?\" first line)");
    for (;;)
    {
        if (!in.Line(line))
            return ImageFail(HRESULT_E_HANDLE_EOF, "truncated HDR: the header never ends");
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break;
        // The view is not null-terminated, so the message passes its length, which %.*s takes as
        // an int.
        if (line.substr(0, 7) == "FORMAT=" && line.substr(7) != "32-bit_rle_rgbe")
            return ImageFail(HRESULT_E_NOT_SUPPORTED, "HDR pixel format \"%.*s\" is not supported",
                             static_cast<int>(line.size() - 7), line.data() + 7);
    }
    if (!in.Line(line))
        return ImageFail(HRESULT_E_HANDLE_EOF, "truncated HDR: no resolution line");
    return ParseResolution(line, o);
}

// The file holds a whole row of one channel before the next; writing at x * 4 + channel
// interleaves them. The caller must have had IsRleScanline accept this position, since the first
// Skip needs four bytes. With width 8, the bytes 133, 9, 3, 1, 2, 3 give five 9s, then 1, 2, 3.
HRESULT ReadRleScanline(Cursor& in, size_t width, uint8_t* rgbe)
{
    in.Skip(4);
    for (size_t channel = 0; channel < 4; ++channel)
    {
        size_t x = 0;
        while (x < width)
        {
            if (in.Remaining() < 1)
                return ImageFail(HRESULT_E_HANDLE_EOF, "truncated HDR: RLE scanline cut short");
            size_t count = *in.Here();
            in.Skip(1);
            const bool run = count > 128;
            if (run)
                count -= 128;
            // This must precede the writes, as it keeps them inside the row. The loop condition
            // guarantees x < width, so width - x cannot wrap. A count may not spill into the next
            // channel.
            if (count == 0 || count > width - x)
                return ImageFail(HRESULT_E_INVALID_DATA, "HDR RLE count %zu does not fit the scanline",
                                 count);
            if (in.Remaining() < (run ? 1 : count))
                return ImageFail(HRESULT_E_HANDLE_EOF, "truncated HDR: RLE scanline cut short");
            for (size_t i = 0; i < count; ++i, ++x)
                rgbe[x * 4 + channel] = in.Here()[run ? 0 : i];
            in.Skip(run ? 1 : count);
        }
    }
    return S_OK;
}

// A pixel followed by 1,1,1,4 and 1,1,1,1 comes out once, then 4 more times, then 1 << 8 = 256
// more times. Any ordinary pixel resets the shift.
HRESULT ReadFlatScanline(Cursor& in, size_t width, uint8_t* rgbe)
{
    size_t x = 0;
    unsigned shift = 0;
    while (x < width)
    {
        if (in.Remaining() < 4)
            return ImageFail(HRESULT_E_HANDLE_EOF, "truncated HDR: scanline cut short");
        const uint8_t* p = in.Here();
        in.Skip(4);
        if (p[0] == 1 && p[1] == 1 && p[2] == 1)
        {
            // A repeat cannot reach back into the previous scanline, hence the x test. Shifts of
            // 0, 8 and 16 are accepted, so a fourth marker in a row fails.
            if (x == 0 || shift > 16)
                return ImageFail(HRESULT_E_INVALID_DATA, "HDR repeat run without a pixel to repeat");
            const size_t count = size_t(p[3]) << shift;
            if (count > width - x)
                return ImageFail(HRESULT_E_INVALID_DATA, "HDR repeat run past the end of the scanline");
            // The source is the pixel just before x, so each copy becomes the source of the next.
            for (size_t i = 0; i < count; ++i, ++x)
                std::memcpy(rgbe + x * 4, rgbe + (x - 1) * 4, 4);
            shift += 8;
            continue;
        }
        std::memcpy(rgbe + x * 4, p, 4);
        ++x;
        shift = 0;
    }
    return S_OK;
}

// Looks without advancing the cursor, so either reader can start at the same byte. The clear top
// bit of the third byte leaves 15 bits for the width, which is where the 0x7fff limit comes from.
bool IsRleScanline(const Cursor& in, size_t width)
{
    if (width < 8 || width > 0x7fff || in.Remaining() < 4)
        return false;
    const uint8_t* p = in.Here();
    return p[0] == 2 && p[1] == 2 && (p[2] & 0x80) == 0;
}

// Scale of each shared exponent: a mantissa m with exponent e stands for m * 2^(e - 136); e = 0 is
// black.
std::array<float, 256> ExponentScales()
{
    std::array<float, 256> scales{};
    // Starting at 1 leaves entry 0 at zero, which makes such pixels black without a branch. The
    // RGBE bytes 128, 64, 32, 129 use the scale 2^-7 and become 1.0, 0.5, 0.25.
    for (int e = 1; e < 256; ++e)
        scales[e] = std::ldexp(1.0f, e - 136);
    return scales;
}

// metadata may be null. It is written only after the last scanline, so a failed read leaves it
// unchanged.
HRESULT LoadHdr(const uint8_t* data, size_t size, TexMetadata* metadata, ScratchImage& image)
{
    if (!data && size > 0)
        return ImageFail(E_INVALIDARG, "no source");
    Cursor in(data, size);
    Orientation o;
    HRESULT hr = ReadHeader(in, o);
    if (FAILED(hr))
        return hr;

    TexMetadata m;
    m.width = o.width;
    m.height = o.height;
    m.depth = 1;
    m.arraySize = 1;
    m.mipLevels = 1;
    m.format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    m.dimension = TEX_DIMENSION_TEXTURE2D;
    m.SetAlphaMode(TEX_ALPHA_MODE_OPAQUE);
    hr = ValidateTexMetadata(m);
    if (FAILED(hr))
        return hr;
    // Every scanline takes at least four bytes, whatever its encoding.
    if (in.Remaining() / 4 < m.height)
        return ImageFail(HRESULT_E_HANDLE_EOF, "truncated HDR: %zu bytes for %zu scanlines", in.Remaining(),
                         m.height);
    // Memory is requested only after the metadata and the byte count have passed, so a short file
    // that claims a great height fails before this.
    hr = image.Initialize(m);
    if (FAILED(hr))
        return hr;

    // Built on the first read that gets here and reused by later ones; C++ makes this
    // initialisation thread-safe.
    static const std::array<float, 256> scales = ExponentScales();
    const Image& target = image.GetImages()[0];
    std::vector<uint8_t> rgbe(m.width * 4);
    for (size_t row = 0; row < m.height; ++row)
    {
        if (IsRleScanline(in, m.width))
        {
            // High byte first: 2, 128 gives 2 * 256 + 128 = 640. The two widths must agree because
            // ReadRleScanline decodes m.width pixels and skips the marker unread.
            const size_t declared = size_t(in.Here()[2]) << 8 | in.Here()[3];
            if (declared != m.width)
                return ImageFail(HRESULT_E_INVALID_DATA, "HDR scanline of %zu pixels in an image %zu wide",
                                 declared, m.width);
            hr = ReadRleScanline(in, m.width, rgbe.data());
        }
        else
        {
            hr = ReadFlatScanline(in, m.width, rgbe.data());
        }
        if (FAILED(hr))
            return hr;

        // With 480 scanlines stored bottom-up, row 0 lands at y = 479. The row pitch is in bytes,
        // so the offset is added before the cast to float.
        const size_t y = o.bottomUp ? m.height - 1 - row : row;
        float* out = reinterpret_cast<float*>(target.pixels + y * target.rowPitch);
        for (size_t x = 0; x < m.width; ++x)
        {
            const uint8_t* p = rgbe.data() + x * 4;
            // Mirroring happens while writing: in a right-to-left image 640 wide, x = 0 goes to
            // texel 639, which is float 2556 of the row.
            float* texel = out + (o.rightToLeft ? m.width - 1 - x : x) * 4;
            const float scale = scales[p[3]];
            texel[0] = p[0] * scale;
            texel[1] = p[1] * scale;
            texel[2] = p[2] * scale;
            texel[3] = 1.0f;
        }
    }
    if (metadata)
        *metadata = m;
    return S_OK;
}
} // namespace

// The lambda narrows LoadHdr to the bytes-and-count callback the runner takes, while metadata and
// image are reached by reference.
HRESULT LoadFromHDRMemory(const void* source, size_t size, TexMetadata* metadata, ScratchImage& image)
{
    return RunImageReader("HDR", source, size, image,
                          [&](const uint8_t* bytes, size_t count)
                          { return LoadHdr(bytes, count, metadata, image); });
}

HRESULT LoadFromHDRFile(const wchar_t* file, TexMetadata* metadata, ScratchImage& image)
{
    return RunImageFileReader("HDR", file, image,
                              [&](const uint8_t* bytes, size_t count)
                              { return LoadHdr(bytes, count, metadata, image); });
}
