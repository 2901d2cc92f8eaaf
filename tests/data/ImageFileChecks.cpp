/*
 * Inspects DDS, TGA, PNG and Radiance HDR files held in memory and reports size, format and bit
 * depth, or an error text when the bytes do not fit the format. The extension alone picks the
 * reader. Each reader checks the header and then accounts for the data that follows, so that a
 * truncated file or one with stray bytes at the end is refused. DDS, TGA and HDR data is only
 * measured, while PNG data is really inflated.
 */
#include "ImageFileChecks.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace assets
{
namespace
{
// The caller must make sure that four bytes exist at this offset. The top byte is widened to
// unsigned before the shift so that a value of 0x80 or more does not move into the sign bit of an
// int.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Same precondition as Le32, with the most significant byte first: 00 00 01 00 gives 256.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

ImageFileInfo Fail(const std::string& message)
{
    ImageFileInfo info;
    info.error = message;
    return info;
}

ImageFileInfo InspectDds(const std::vector<std::uint8_t>& b)
{
    // 128 bytes are the 4 of the magic and the 124 of the header. Once this passes, every fixed
    // offset read below is inside the buffer.
    if (b.size() < 128 || std::memcmp(b.data(), "DDS ", 4) != 0 || Le32(b, 4) != 124 || Le32(b, 76) != 32)
    {
        return Fail("not a DDS file (magic, header size or pixel format size)");
    }
    ImageFileInfo info;
    info.height = Le32(b, 12);
    info.width = Le32(b, 16);
    // A count of 0 in the header is taken as one level.
    info.mipLevels = std::max<std::uint32_t>(1, Le32(b, 28));
    if (info.width == 0 || info.height == 0 || info.width > 16384 || info.height > 16384)
    {
        return Fail("DDS size out of range");
    }
    // Besides refusing impossible chains, this limits the shifts below: the largest side allowed,
    // 16384, gives 15 levels, so level never exceeds 14.
    if (info.mipLevels > info.FullChainLevels())
    {
        return Fail("DDS announces more mip levels than its size allows");
    }
    const std::uint32_t pfFlags = Le32(b, 80);
    std::uint32_t blockBytes = 0;
    if ((pfFlags & 0x4) != 0)
    {
        const std::string fourCc(reinterpret_cast<const char*>(&b[84]), 4);
        if (fourCc == "DXT1")
        {
            blockBytes = 8;
            info.format = "BC1";
        }
        else if (fourCc == "DXT3" || fourCc == "DXT5")
        {
            blockBytes = 16;
            info.format = fourCc == "DXT3" ? "BC2" : "BC3";
        }
        else
        {
            return Fail("DDS FourCC not used by the demo: " + fourCc);
        }
        // A block covers 4 x 4 = 16 pixels, so its bits per pixel are blockBytes * 8 / 16: 4 for
        // BC1, 8 for BC2 and BC3.
        info.bitsPerPixel = blockBytes / 2;
    }
    else if ((pfFlags & 0x40) != 0 && Le32(b, 88) == 32 && Le32(b, 92) == 0x000000FF &&
             Le32(b, 96) == 0x0000FF00 && Le32(b, 100) == 0x00FF0000 && Le32(b, 104) == 0xFF000000)
    {
        info.format = "R8G8B8A8";
        info.bitsPerPixel = 32;
    }
    else
    {
        return Fail("DDS pixel format is neither BC1-3 nor R8G8B8A8");
    }
    std::uint64_t expected = 128;
    for (std::uint32_t level = 0; level < info.mipLevels; ++level)
    {
        const std::uint64_t w = std::max<std::uint32_t>(1, info.width >> level);
        const std::uint64_t h = std::max<std::uint32_t>(1, info.height >> level);
        // Compressed sides round up to whole blocks: a 10 x 6 level in BC1 takes 3 * 2 blocks of 8
        // bytes, 48 in all. Even a 1 x 1 level takes a full block.
        expected += blockBytes != 0 ? ((w + 3) / 4) * ((h + 3) / 4) * blockBytes : w * h * 4;
    }
    if (b.size() != expected)
    {
        return Fail("DDS holds " + std::to_string(b.size()) + " bytes, its levels need " +
                    std::to_string(expected));
    }
    return info;
}

ImageFileInfo InspectTga(const std::vector<std::uint8_t>& b)
{
    if (b.size() < 18)
    {
        return Fail("TGA shorter than its header");
    }
    const unsigned idLength = b[0];
    const unsigned colourMapType = b[1];
    const unsigned type = b[2];
    ImageFileInfo info;
    info.width = b[12] | b[13] << 8;
    info.height = b[14] | b[15] << 8;
    info.bitsPerPixel = b[16];
    // Types 2 and 3 store plain pixels, 10 and 11 the same two kinds run-length encoded.
    const bool grey = type == 3 || type == 11;
    const bool trueColour = type == 2 || type == 10;
    if (colourMapType != 0 || (!grey && !trueColour))
    {
        return Fail("TGA type " + std::to_string(type) + " is not grey or true colour without a colour map");
    }
    if ((grey && info.bitsPerPixel != 8) ||
        (trueColour && info.bitsPerPixel != 24 && info.bitsPerPixel != 32))
    {
        return Fail("TGA bits per pixel do not match its type");
    }
    if (info.width == 0 || info.height == 0)
    {
        return Fail("TGA without pixels");
    }
    info.format = "TGA" + std::to_string(info.bitsPerPixel);
    const std::size_t pixelBytes = info.bitsPerPixel / 8;
    const std::size_t pixels = static_cast<std::size_t>(info.width) * info.height;
    // The pixels follow the 18-byte header and an optional ID field of up to 255 bytes.
    std::size_t at = 18 + idLength;
    if (type == 2 || type == 3)
    {
        at += pixels * pixelBytes;
    }
    else
    {
        for (std::size_t done = 0; done < pixels;)
        {
            // Tested before each packet because the previous one may have moved the offset past
            // the end. If the last packet does so, the size comparison after the loop catches it.
            if (at >= b.size())
            {
                return Fail("TGA run-length data ends early");
            }
            // The low seven bits hold the count minus one; the top bit marks a repeated pixel.
            // With 3-byte pixels, 0x83 means 4 pixels in 1 + 3 bytes and 0x03 means 4 pixels in 1
            // + 12 bytes.
            const std::size_t count = (b[at] & 0x7F) + 1;
            at += 1 + ((b[at] & 0x80) != 0 ? pixelBytes : count * pixelBytes);
            done += count;
            if (done > pixels)
            {
                return Fail("TGA run crosses the end of the image");
            }
        }
    }
    // A TGA 2.0 file may end with a 26-byte footer.
    const bool footer = b.size() == at + 26 && std::memcmp(&b[b.size() - 18], "TRUEVISION-XFILE.", 17) == 0;
    if (b.size() != at && !footer)
    {
        return Fail("TGA holds " + std::to_string(b.size()) + " bytes, its pixels need " +
                    std::to_string(at));
    }
    return info;
}

ImageFileInfo InspectPng(const std::vector<std::uint8_t>& b)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || std::memcmp(b.data(), signature, 8) != 0)
    {
        return Fail("not a PNG file");
    }
    ImageFileInfo info;
    std::vector<std::uint8_t> compressed;
    unsigned channels = 0;
    bool ended = false;
    std::size_t at = 8;
    // 12 is the fixed cost of a chunk: 4 bytes each for length, kind and CRC.
    for (int chunk = 0; at + 12 <= b.size() && !ended; ++chunk)
    {
        const std::uint32_t length = Be32(b, at);
        // Subtracting from the size cannot wrap, because the loop condition guarantees at + 12 <=
        // b.size().
        if (length > b.size() - at - 12)
        {
            return Fail("PNG chunk runs past the end of the file");
        }
        const std::string kind(reinterpret_cast<const char*>(&b[at + 4]), 4);
        const std::uint8_t* data = &b[at + 8];
        // The CRC covers the kind and the data but not the length field, hence length + 4 bytes
        // starting at the kind.
        if (crc32(crc32(0, nullptr, 0), &b[at + 4], length + 4) != Be32(b, at + 8 + length))
        {
            return Fail("PNG chunk " + kind + " has a wrong CRC");
        }
        // The two sides differ when the first chunk is something else and also when a later chunk
        // is a second IHDR.
        if ((chunk == 0) != (kind == "IHDR"))
        {
            return Fail("PNG must start with exactly one IHDR");
        }
        if (kind == "IHDR")
        {
            info.width = Be32(b, at + 8);
            info.height = Be32(b, at + 12);
            const unsigned depth = data[8];
            const unsigned colourType = data[9];
            channels = colourType == 0   ? 1
                       : colourType == 2 ? 3
                       : colourType == 4 ? 2
                       : colourType == 6 ? 4
                                         : 0;
            if (length != 13 || depth != 8 || channels == 0 || data[12] != 0)
            {
                return Fail("PNG is not 8-bit grey, RGB or RGBA without interlacing");
            }
        }
        else if (kind == "IDAT")
        {
            // The image is one zlib stream that may be split over several IDAT chunks, so the
            // pieces are joined before inflating.
            compressed.insert(compressed.end(), data, data + length);
        }
        ended = kind == "IEND";
        at += 12 + length;
    }
    if (!ended || at != b.size())
    {
        return Fail("PNG does not end with IEND at the end of the file");
    }
    info.format = "PNG8";
    info.bitsPerPixel = channels * 8;
    // Each row starts with a filter byte: 64 RGBA pixels take 1 + 64 * 4 = 257 bytes.
    const std::size_t stride = 1 + static_cast<std::size_t>(info.width) * channels;
    // The extra byte leaves room to notice a stream that is too long: one byte more shows up in
    // rawSize, and anything longer makes uncompress fail.
    std::vector<std::uint8_t> raw(stride * info.height + 1);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
        rawSize != stride * info.height)
    {
        return Fail("PNG image data does not inflate to its rows");
    }
    for (std::size_t row = 0; row < info.height; ++row)
    {
        // PNG defines the filter types 0 to 4.
        if (raw[row * stride] > 4)
        {
            return Fail("PNG row with an unknown filter type");
        }
    }
    return info;
}

// Reads the header lines up to the blank line and the resolution line; returns the offset of the pixels.
std::size_t HdrHeader(const std::vector<std::uint8_t>& b, ImageFileInfo& info)
{
    // Returns the text up to the next newline and moves the offset behind it. At the end of the
    // data it returns what is left, and the offset ends up beyond the size.
    auto line = [&](std::size_t& at)
    {
        std::string text;
        while (at < b.size() && b[at] != '\n')
        {
            text += static_cast<char>(b[at++]);
        }
        ++at;
        return text;
    };
    std::size_t at = 0;
    const std::string magic = line(at);
    if (magic != "#?RADIANCE" && magic != "#?RGBE")
    {
        // 0 can mean failure because a successful read always ends behind the magic line.
        return 0;
    }
    bool rgbe = false;
    for (std::string text = line(at); !text.empty(); text = line(at))
    {
        rgbe = rgbe || text == "FORMAT=32-bit_rle_rgbe";
        // The data ended before the blank line that closes the header.
        if (at >= b.size())
        {
            return 0;
        }
    }
    unsigned height = 0;
    unsigned width = 0;
    char tail = 0;
    const std::string resolution = line(at);
    // The trailing %c detects leftovers: "-Y 256 +X 512" converts two values, but with any
    // character after it three, which is refused.
    if (!rgbe || std::sscanf(resolution.c_str(), "-Y %u +X %u%c", &height, &width, &tail) != 2)
    {
        return 0;
    }
    info.width = width;
    info.height = height;
    return at;
}

ImageFileInfo InspectHdr(const std::vector<std::uint8_t>& b)
{
    ImageFileInfo info;
    std::size_t at = HdrHeader(b, info);
    // The width limit matches the run-length row header, which has 15 bits for the width.
    if (at == 0 || info.width == 0 || info.height == 0 || info.width > 32767)
    {
        return Fail("not a Radiance RGBE file with a -Y h +X w resolution");
    }
    info.format = "RGBE";
    info.bitsPerPixel = 32;
    for (std::uint32_t row = 0; row < info.height; ++row)
    {
        // Both kinds of row need at least four bytes here: a row header or the first pixel.
        if (at + 4 > b.size())
        {
            return Fail("HDR ends before row " + std::to_string(row));
        }
        // A run-length row starts with 2, 2 and a byte below 128. Without that mark the row is
        // measured as plain pixels of 4 bytes.
        const bool runLength = info.width >= 8 && b[at] == 2 && b[at + 1] == 2 && (b[at + 2] & 0x80) == 0;
        if (!runLength)
        {
            at += 4 * static_cast<std::size_t>(info.width);
            continue;
        }
        if ((b[at + 2] << 8 | b[at + 3]) != static_cast<int>(info.width))
        {
            return Fail("HDR row " + std::to_string(row) + " announces another width");
        }
        at += 4;
        // The four channels of a row are stored one after the other, and each must fill exactly
        // the width.
        for (int channel = 0; channel < 4; ++channel)
        {
            for (std::uint32_t done = 0; done < info.width;)
            {
                if (at >= b.size())
                {
                    return Fail("HDR run-length data ends early");
                }
                const unsigned code = b[at++];
                // A code above 128 is a run: 130 means one value byte repeated for 2 pixels.
                // Otherwise the code counts literal bytes: 5 is followed by 5 of them. A count of
                // 0 is refused because it would fill no pixels.
                const unsigned count = code > 128 ? code - 128 : code;
                if (count == 0 || done + count > info.width)
                {
                    return Fail("HDR run of bad length in row " + std::to_string(row));
                }
                at += code > 128 ? 1 : count;
                done += count;
            }
        }
    }
    // Plain rows and literal runs move the offset without testing it against the size, so this is
    // where data that is too short at the very end is found.
    if (at != b.size())
    {
        return Fail("HDR holds " + std::to_string(b.size()) + " bytes, its rows need " + std::to_string(at));
    }
    return info;
}
} // namespace

// Counts the halvings of the larger side down to 1, plus the full size: 300 x 20 goes 300, 150,
// 75, 37, 18, 9, 4, 2, 1 and gives 9. The result is at least 1, even for a size of 0.
std::uint32_t ImageFileInfo::FullChainLevels() const
{
    std::uint32_t levels = 1;
    for (std::uint32_t size = std::max(width, height); size > 1; size >>= 1)
    {
        ++levels;
    }
    return levels;
}

// The extension includes its dot and must be in lower case; anything else comes back as an error.
ImageFileInfo InspectImageFile(const std::vector<std::uint8_t>& bytes, const std::string& extension)
{
    if (extension == ".dds")
    {
        return InspectDds(bytes);
    }
    if (extension == ".tga")
    {
        return InspectTga(bytes);
    }
    if (extension == ".png")
    {
        return InspectPng(bytes);
    }
    if (extension == ".hdr")
    {
        return InspectHdr(bytes);
    }
    return Fail("no reader for the extension '" + extension + "'");
}
} // namespace assets
