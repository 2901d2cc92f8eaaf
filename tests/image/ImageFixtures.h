/*
 * Assembles complete image files as byte vectors, each a header followed by the caller's payload.
 * DDS and TGA headers are described by structs whose defaults give a small valid shape to vary,
 * while HDR takes its resolution line as text. Nothing checks the payload against the header, so a
 * test can just as well build a truncated or contradictory file. The functions share no state, and
 * multi-byte fields go through Put16 and Put32, which fix the byte order.
 */
#pragma once

// Writers of small DDS, TGA and Radiance HDR files, byte by byte from the formats' documented
// layouts, for the reader tests and the fuzzers' seed corpus.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fixtures
{
constexpr uint32_t kDdsdCapsHeightWidthPixelFormat = 0x1007;
constexpr uint32_t kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdsdDepth = 0x800000;
constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfAlpha = 0x2;
constexpr uint32_t kDdpfFourCc = 0x4;
constexpr uint32_t kDdpfRgb = 0x40;
constexpr uint32_t kDdpfLuminance = 0x20000;
constexpr uint32_t kDdpfBumpDuDv = 0x80000;
// The cubemap bit together with the six face bits, 0x400 to 0x8000.
constexpr uint32_t kDdsCaps2CubemapAllFaces = 0x200 | 0xFC00;
constexpr uint32_t kDdsCaps2Volume = 0x200000;

// The array parameter accepts only literals of four characters plus the terminator. The first
// character goes in the lowest byte, so Put32 writes the letters in reading order, and the casts
// to uint8_t keep a negative char from spreading into the higher bytes.
constexpr uint32_t FourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// Values are written as given, except that MakeDds adds the mip-count and depth flags itself and
// replaces the pixel format's flags and code when dx10 is set.
struct DdsHeader
{
    uint32_t flags = kDdsdCapsHeightWidthPixelFormat;
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    uint32_t pfFlags = kDdpfFourCc;
    uint32_t fourCC = 0;
    uint32_t bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint32_t caps2 = 0;
    // The five fields after this one reach the file only when it is true.
    bool dx10 = false;
    uint32_t dxgiFormat = 0;
    uint32_t resourceDimension = 3;
    uint32_t miscFlag = 0;
    uint32_t arraySize = 1;
    uint32_t miscFlags2 = 0;
};

// Least significant byte first, whatever the host's byte order.
inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Only the low 16 bits are kept: 0x12345 is written as 0x45, 0x23.
inline void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Bytes 0, 1, 2, ... (mod 251, so that neighbouring images differ) standing in for pixel data.
inline std::vector<uint8_t> Pattern(size_t size, size_t start = 0)
{
    // A start value continues an earlier sequence: size 4 from 250 gives 250, 0, 1, 2.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((start + i) % 251);
    return bytes;
}

// The payload begins at byte 128, after the magic and the 124-byte header, or at 148 when the
// 20-byte DX10 block is present. The order of the calls is the file layout, so no field may be
// moved or left out.
inline std::vector<uint8_t> MakeDds(const DdsHeader& h, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    Put32(out, 0x20534444);
    Put32(out, 124);
    // A count or depth of zero leaves its flag off, unless the caller has put it in flags already.
    Put32(out, h.flags | (h.mipCount ? kDdsdMipMapCount : 0) | (h.depth ? kDdsdDepth : 0));
    Put32(out, h.height);
    Put32(out, h.width);
    Put32(out, 0); // pitch or linear size: readers compute it
    Put32(out, h.depth);
    Put32(out, h.mipCount);
    for (int i = 0; i < 11; ++i)
        Put32(out, 0);
    Put32(out, 32);
    Put32(out, h.dx10 ? kDdpfFourCc : h.pfFlags);
    Put32(out, h.dx10 ? FourCC("DX10") : h.fourCC);
    Put32(out, h.bits);
    for (uint32_t mask : h.masks)
        Put32(out, mask);
    Put32(out, 0x1000); // DDSCAPS_TEXTURE
    Put32(out, h.caps2);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    if (h.dx10)
    {
        Put32(out, h.dxgiFormat);
        Put32(out, h.resourceDimension);
        Put32(out, h.miscFlag);
        Put32(out, h.arraySize);
        Put32(out, h.miscFlags2);
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The map's length is a count of entries and isn't derived from the bytes in colorMap, so a test
// with a colour map sets the length, the entry bits and the bytes together.
struct TgaHeader
{
    uint8_t type = 2;
    uint8_t depth = 32;
    uint16_t width = 2;
    uint16_t height = 2;
    uint8_t descriptor = 0x28; // top-down, 8 alpha bits
    std::string id;
    uint8_t colorMapType = 0;
    uint16_t colorMapFirst = 0;
    std::vector<uint8_t> colorMap; // entries, packed
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntryBits = 0;
};

inline std::vector<uint8_t> MakeTga(const TgaHeader& h, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    // The length has one byte while the whole id is appended below, so an id must stay within 255
    // characters for the two to agree.
    out.push_back(static_cast<uint8_t>(h.id.size()));
    out.push_back(h.colorMapType);
    out.push_back(h.type);
    Put16(out, h.colorMapFirst);
    Put16(out, h.colorMapLength);
    out.push_back(h.colorMapEntryBits);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, h.width);
    Put16(out, h.height);
    out.push_back(h.depth);
    out.push_back(h.descriptor);
    out.insert(out.end(), h.id.begin(), h.id.end());
    out.insert(out.end(), h.colorMap.begin(), h.colorMap.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The empty line ends the header, and the scanline bytes start right after the newline of the
// resolution line. The resolution and format texts go in unchecked, which lets tests pass
// malformed ones.
inline std::vector<uint8_t> MakeHdr(const std::string& resolution, const std::vector<uint8_t>& scanlines,
                                    const std::string& format = "32-bit_rle_rgbe")
{
    const std::string header =
        "#?RADIANCE\n# made by a test\nFORMAT=" + format + "\nEXPOSURE=1.0\n\n" + resolution + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), scanlines.begin(), scanlines.end());
    return out;
}

// One scanline in the per-channel run-length scheme: runs of 3 or more equal bytes become run
// packets, the rest literal packets.
inline std::vector<uint8_t> EncodeHdrRleScanline(const std::vector<uint8_t>& rgbe)
{
    const size_t width = rgbe.size() / 4;
    // The marker 2, 2 is followed by the width, high byte first: 300 becomes 1, 44. Readers take
    // the scheme only for widths from 8 to 32767.
    std::vector<uint8_t> out = {2, 2, static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width & 0xff)};
    // Each channel is packed over the full width before the next begins. The channel bytes 5, 5,
    // 5, 5, 9, 8 come out as 132, 5, 2, 9, 8.
    for (size_t channel = 0; channel < 4; ++channel)
    {
        size_t x = 0;
        while (x < width)
        {
            size_t run = 1;
            // The cap of 127 keeps 128 + run within a byte; a longer run continues in another
            // packet.
            while (x + run < width && run < 127 && rgbe[(x + run) * 4 + channel] == rgbe[x * 4 + channel])
                ++run;
            if (run >= 3)
            {
                out.push_back(static_cast<uint8_t>(128 + run));
                out.push_back(rgbe[x * 4 + channel]);
                x += run;
                continue;
            }
            size_t literal = 0;
            while (x + literal < width && literal < 128)
            {
                const size_t at = x + literal;
                // A literal stops just before three equal bytes, so that they become a run. This
                // can't happen at its first byte, since run would then have been at least 3, so
                // each packet holds at least one byte and the outer loop advances. The check
                // against width keeps the look-ahead inside the scanline.
                if (at + 2 < width && rgbe[at * 4 + channel] == rgbe[(at + 1) * 4 + channel] &&
                    rgbe[at * 4 + channel] == rgbe[(at + 2) * 4 + channel])
                    break;
                ++literal;
            }
            out.push_back(static_cast<uint8_t>(literal));
            for (size_t i = 0; i < literal; ++i)
                out.push_back(rgbe[(x + i) * 4 + channel]);
            x += literal;
        }
    }
    return out;
}
} // namespace fixtures
