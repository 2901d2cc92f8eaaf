/*
 * Parses DDS files into a ScratchImage, with support for the older mask and FourCC pixel formats
 * as well as the DX10 header. LoadDds reads the headers into a TexMetadata and a PixelSource,
 * which says what format comes out and whether the texels need rewriting on the way. It then
 * validates the shape, adds up the bytes that the images take in the file and compares them with
 * what is there. Only after that does it allocate, and it copies or converts image by image in
 * file order. A lookup that finds no match returns an unknown format, which LoadDds turns into an
 * error.
 */
#include "image/DdsReader.h"

#include "image/DdsLayout.h"
#include "image/FormatUtil.h"
#include "image/ImageErrors.h"
#include "image/ImageFile.h"
#include "image/ImageLimits.h"
#include "image/ImageReport.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The pixel data after the headers (image/DdsLayout.h) is tightly packed: for arrays item by item with each
// item's mip chain; for volumes mip by mip with each level's depth slices.
namespace
{
constexpr uint32_t kDdpfAlpha = 0x2;
constexpr uint32_t kDdpfRgb = 0x40;
constexpr uint32_t kDdpfLuminance = 0x20000;
constexpr uint32_t kDdpfBumpDuDv = 0x80000;

constexpr uint32_t kDdsCaps2Cubemap = 0x200;
// The six face bits, 0x400 to 0x8000, taken together; a cube map must have all of them set.
constexpr uint32_t kDdsCaps2CubemapAllFaces = 0xFC00;
constexpr uint32_t kDdsCaps2Volume = 0x200000;

constexpr uint32_t kResourceDimensionTexture1D = 2;
constexpr uint32_t kResourceDimensionTexture3D = 4;
constexpr uint32_t kResourceMiscTextureCube = 0x4;

// The first letter goes into the lowest byte, as it lies in the file: DXT1 becomes 0x31545844. The
// casts to uint8_t keep a negative char from spreading its sign into the other bytes. Being
// constexpr, the result can serve as a case label.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// memcpy is used because the pointer need not be aligned. The value takes the machine's byte
// order, so this reads DDS fields correctly on little-endian machines.
uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// How legacy pixels that have no DXGI twin become the DXGI format chosen for them.
enum class Conversion
{
    None,
    Bgr24ToRgba,
    BgraToRgba,
    BgrxToRgba,
    RgbxToRgba,
    X1ToA1,
    X4ToA4,
    SwapRedBlue10,
};

// Answer of the format lookups. The default, an unknown format, means that the file's pixels are
// not supported.
struct PixelSource
{
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    Conversion conversion = Conversion::None;
    size_t sourceBits = 0; // per texel in the file, when a conversion changes it
    TEX_ALPHA_MODE alphaMode = TEX_ALPHA_MODE_UNKNOWN;
};

// The fields stand in the order of the file's pixel format block after its size field; LoadDds
// fills them by position, so the order must not change.
struct PixelFormat
{
    uint32_t flags, fourCC, bits, r, g, b, a;

    bool Masks(uint32_t rm, uint32_t gm, uint32_t bm, uint32_t am) const
    {
        return r == rm && g == gm && b == bm && a == am;
    }
};

// For pixels that can be copied as they are: sourceBits stays 0 because the pitch then follows
// from the DXGI format.
PixelSource Plain(DXGI_FORMAT format, TEX_ALPHA_MODE alpha = TEX_ALPHA_MODE_UNKNOWN)
{
    return {format, Conversion::None, 0, alpha};
}

// For pixels that ConvertRow rewrites. sourceBits describes the file and not the result: 24 for
// BGR texels that become 32 bits wide.
PixelSource Converted(DXGI_FORMAT format, Conversion conversion, size_t sourceBits, TEX_ALPHA_MODE alpha)
{
    return {format, conversion, sourceBits, alpha};
}

PixelSource FromFourCC(uint32_t code)
{
    switch (code)
    {
    case FourCC('D', 'X', 'T', '1'):
        return Plain(DXGI_FORMAT_BC1_UNORM);
    // DXT2 and DXT4 have the same blocks as DXT3 and DXT5 but colours already multiplied by alpha.
    // Only the alpha mode carries that difference on, since the DXGI formats are the same.
    case FourCC('D', 'X', 'T', '2'):
        return Plain(DXGI_FORMAT_BC2_UNORM, TEX_ALPHA_MODE_PREMULTIPLIED);
    case FourCC('D', 'X', 'T', '3'):
        return Plain(DXGI_FORMAT_BC2_UNORM);
    case FourCC('D', 'X', 'T', '4'):
        return Plain(DXGI_FORMAT_BC3_UNORM, TEX_ALPHA_MODE_PREMULTIPLIED);
    case FourCC('D', 'X', 'T', '5'):
        return Plain(DXGI_FORMAT_BC3_UNORM);
    case FourCC('A', 'T', 'I', '1'):
    case FourCC('B', 'C', '4', 'U'):
        return Plain(DXGI_FORMAT_BC4_UNORM);
    case FourCC('B', 'C', '4', 'S'):
        return Plain(DXGI_FORMAT_BC4_SNORM);
    case FourCC('A', 'T', 'I', '2'):
    case FourCC('B', 'C', '5', 'U'):
        return Plain(DXGI_FORMAT_BC5_UNORM);
    case FourCC('B', 'C', '5', 'S'):
        return Plain(DXGI_FORMAT_BC5_SNORM);
    case FourCC('R', 'G', 'B', 'G'):
        return Plain(DXGI_FORMAT_R8G8_B8G8_UNORM);
    case FourCC('G', 'R', 'G', 'B'):
        return Plain(DXGI_FORMAT_G8R8_G8B8_UNORM);
    case FourCC('Y', 'U', 'Y', '2'):
        return Plain(DXGI_FORMAT_YUY2);
    // Direct3D 9 format numbers stored in the FourCC field.
    case 36: // A16B16G16R16
        return Plain(DXGI_FORMAT_R16G16B16A16_UNORM);
    case 110: // Q16W16V16U16
        return Plain(DXGI_FORMAT_R16G16B16A16_SNORM);
    case 111: // R16F
        return Plain(DXGI_FORMAT_R16_FLOAT);
    case 112: // G16R16F
        return Plain(DXGI_FORMAT_R16G16_FLOAT);
    case 113: // A16B16G16R16F
        return Plain(DXGI_FORMAT_R16G16B16A16_FLOAT);
    case 114: // R32F
        return Plain(DXGI_FORMAT_R32_FLOAT);
    case 115: // G32R32F
        return Plain(DXGI_FORMAT_R32G32_FLOAT);
    case 116: // A32B32G32R32F
        return Plain(DXGI_FORMAT_R32G32B32A32_FLOAT);
    default:
        return {};
    }
}

// Both the bit count and all four masks must match exactly. forceRgb matters only for the two
// 32-bit layouts with blue in the lowest byte, which otherwise have a DXGI format of their own and
// are copied unchanged.
PixelSource FromRgbMasks(const PixelFormat& pf, bool forceRgb)
{
    switch (pf.bits)
    {
    case 32:
        if (pf.Masks(0xff, 0xff00, 0xff0000, 0xff000000))
            return Plain(DXGI_FORMAT_R8G8B8A8_UNORM);
        if (pf.Masks(0xff0000, 0xff00, 0xff, 0xff000000))
            return forceRgb ? Converted(DXGI_FORMAT_R8G8B8A8_UNORM, Conversion::BgraToRgba, 32,
                                        TEX_ALPHA_MODE_UNKNOWN)
                            : Plain(DXGI_FORMAT_B8G8R8A8_UNORM);
        if (pf.Masks(0xff0000, 0xff00, 0xff, 0))
            return forceRgb ? Converted(DXGI_FORMAT_R8G8B8A8_UNORM, Conversion::BgrxToRgba, 32,
                                        TEX_ALPHA_MODE_OPAQUE)
                            : Plain(DXGI_FORMAT_B8G8R8X8_UNORM);
        // DXGI has no RGBX format with red first, so this one is converted even without forceRgb,
        // filling the unused byte with full alpha.
        if (pf.Masks(0xff, 0xff00, 0xff0000, 0))
            return Converted(DXGI_FORMAT_R8G8B8A8_UNORM, Conversion::RgbxToRgba, 32, TEX_ALPHA_MODE_OPAQUE);
        if (pf.Masks(0x3ff, 0xffc00, 0x3ff00000, 0xc0000000))
            return Plain(DXGI_FORMAT_R10G10B10A2_UNORM);
        // Red sits in the top ten colour bits here while R10G10B10A2 wants it in the lowest ten,
        // so the two fields are exchanged.
        if (pf.Masks(0x3ff00000, 0xffc00, 0x3ff, 0xc0000000))
            return Converted(DXGI_FORMAT_R10G10B10A2_UNORM, Conversion::SwapRedBlue10, 32,
                             TEX_ALPHA_MODE_UNKNOWN);
        if (pf.Masks(0xffff, 0xffff0000, 0, 0))
            return Plain(DXGI_FORMAT_R16G16_UNORM);
        // Masks cannot say whether a channel is a float; a single 32-bit channel is taken as R32F,
        // the one such format in Direct3D 9.
        if (pf.Masks(0xffffffff, 0, 0, 0))
            return Plain(DXGI_FORMAT_R32_FLOAT);
        break;
    case 24:
        // There is no 24-bit DXGI format, so these texels grow to 32 bits whatever the flags say.
        if (pf.Masks(0xff0000, 0xff00, 0xff, 0))
            return Converted(DXGI_FORMAT_R8G8B8A8_UNORM, Conversion::Bgr24ToRgba, 24, TEX_ALPHA_MODE_OPAQUE);
        break;
    case 16:
        if (pf.Masks(0x7c00, 0x3e0, 0x1f, 0x8000))
            return Plain(DXGI_FORMAT_B5G5R5A1_UNORM);
        if (pf.Masks(0xf800, 0x7e0, 0x1f, 0))
            return Plain(DXGI_FORMAT_B5G6R5_UNORM);
        // Without an alpha mask the top bit is undefined, and the DXGI format would read it as
        // alpha. The conversion sets it, so the texture comes out opaque.
        if (pf.Masks(0x7c00, 0x3e0, 0x1f, 0))
            return Converted(DXGI_FORMAT_B5G5R5A1_UNORM, Conversion::X1ToA1, 16, TEX_ALPHA_MODE_OPAQUE);
        if (pf.Masks(0xf00, 0xf0, 0xf, 0xf000))
            return Plain(DXGI_FORMAT_B4G4R4A4_UNORM);
        if (pf.Masks(0xf00, 0xf0, 0xf, 0))
            return Converted(DXGI_FORMAT_B4G4R4A4_UNORM, Conversion::X4ToA4, 16, TEX_ALPHA_MODE_OPAQUE);
        break;
    case 8:
        if (pf.Masks(0xff, 0, 0, 0))
            return Plain(DXGI_FORMAT_R8_UNORM);
        break;
    default:
        break;
    }
    return {};
}

// Luminance lands in the red channel, and an alpha stored beside it in green, so a shader has to
// spread them itself.
PixelSource FromLuminanceMasks(const PixelFormat& pf)
{
    if (pf.bits == 8 && pf.Masks(0xff, 0, 0, 0))
        return Plain(DXGI_FORMAT_R8_UNORM);
    if (pf.bits == 16 && pf.Masks(0xffff, 0, 0, 0))
        return Plain(DXGI_FORMAT_R16_UNORM);
    if (pf.bits == 16 && pf.Masks(0xff, 0, 0, 0xff00))
        return Plain(DXGI_FORMAT_R8G8_UNORM);
    return {};
}

// Bump map channels are signed, hence the SNORM formats for masks that would mean UNORM among the
// RGB ones.
PixelSource FromBumpMasks(const PixelFormat& pf)
{
    if (pf.bits == 16 && pf.Masks(0xff, 0xff00, 0, 0))
        return Plain(DXGI_FORMAT_R8G8_SNORM);
    if (pf.bits == 32 && pf.Masks(0xff, 0xff00, 0xff0000, 0xff000000))
        return Plain(DXGI_FORMAT_R8G8B8A8_SNORM);
    if (pf.bits == 32 && pf.Masks(0xffff, 0xffff0000, 0, 0))
        return Plain(DXGI_FORMAT_R16G16_SNORM);
    return {};
}

// The first flag that matches decides. If its table has no entry, the others are not tried, so a
// file with the RGB flag and odd masks is refused even if the luminance flag is set too.
PixelSource FromLegacyPixelFormat(const PixelFormat& pf, bool forceRgb)
{
    if (pf.flags & kDdpfFourCc)
        return FromFourCC(pf.fourCC);
    if (pf.flags & kDdpfRgb)
        return FromRgbMasks(pf, forceRgb);
    if (pf.flags & kDdpfLuminance)
        return FromLuminanceMasks(pf);
    if (pf.flags & kDdpfBumpDuDv)
        return FromBumpMasks(pf);
    if ((pf.flags & kDdpfAlpha) && pf.bits == 8 && pf.Masks(0, 0, 0, 0xff))
        return Plain(DXGI_FORMAT_A8_UNORM);
    return {};
}

// Bytes one image takes in the file; differs from the output only where a conversion widens texels.
HRESULT SourcePitch(const PixelSource& source, size_t width, size_t height, size_t& slicePitch)
{
    if (source.conversion == Conversion::None)
    {
        size_t rowPitch = 0;
        return ComputePitch(source.format, width, height, rowPitch, slicePitch);
    }
    // Rows are packed to whole bytes. A 5 x 2 image at 24 bits takes (120 + 7) / 8 = 15 bytes a
    // row and 30 in all, while its RGBA result takes 40.
    slicePitch = (width * source.sourceBits + 7) / 8 * height;
    return S_OK;
}

// Converts one row of texels. Source and target must be separate buffers: the swaps write dst[0]
// before they read src[0], and 24-bit texels grow as they go.
void ConvertRow(Conversion conversion, const uint8_t* src, uint8_t* dst, size_t width)
{
    switch (conversion)
    {
    // Not reached from LoadDds, which copies unconverted images whole.
    case Conversion::None:
        break;
    case Conversion::Bgr24ToRgba:
        for (size_t x = 0; x < width; ++x, src += 3, dst += 4)
        {
            // Bytes 10 20 30 in the file, blue first, become 30 20 10 ff.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 0xff;
        }
        break;
    case Conversion::BgraToRgba:
    case Conversion::BgrxToRgba:
        for (size_t x = 0; x < width; ++x, src += 4, dst += 4)
        {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            // One loop serves both layouts: the fourth byte is kept where the file defines it as
            // alpha and replaced by full alpha where it is padding.
            dst[3] = conversion == Conversion::BgraToRgba ? src[3] : 0xff;
        }
        break;
    case Conversion::RgbxToRgba:
        for (size_t x = 0; x < width; ++x, src += 4, dst += 4)
        {
            std::memcpy(dst, src, 3);
            dst[3] = 0xff;
        }
        break;
    case Conversion::X1ToA1:
    case Conversion::X4ToA4:
    {
        // The alpha bits of the target format: the top bit of B5G5R5A1 or the top four of
        // B4G4R4A4. Colours stay untouched, as the bits are only added.
        const uint16_t alpha = conversion == Conversion::X1ToA1 ? 0x8000 : 0xf000;
        for (size_t x = 0; x < width; ++x, src += 2, dst += 2)
        {
            uint16_t v;
            std::memcpy(&v, src, 2);
            v |= alpha;
            std::memcpy(dst, &v, 2);
        }
        break;
    }
    case Conversion::SwapRedBlue10:
        for (size_t x = 0; x < width; ++x, src += 4, dst += 4)
        {
            const uint32_t v = Read32(src);
            // 0xc00ffc00 keeps alpha and green in place, while the lowest ten bits and bits 20 to
            // 29 change places. A texel of 0x000003ff, pure blue in the file, becomes 0x3ff00000.
            const uint32_t swapped = (v & 0xc00ffc00) | (v & 0x3ff) << 20 | (v >> 20 & 0x3ff);
            std::memcpy(dst, &swapped, 4);
        }
        break;
    }
}

// Files without the DX10 header cannot state an array size, so the result is one texture, one
// volume or one cube. Width, height and mip count are already in m.
HRESULT ReadLegacyShape(const uint8_t* header, TexMetadata& m)
{
    const uint32_t caps2 = Read32(header + 108);
    m.depth = 1;
    m.arraySize = 1;
    m.dimension = TEX_DIMENSION_TEXTURE2D;
    // Tested before the cube flag, so a file that sets both is read as a volume.
    if (caps2 & kDdsCaps2Volume)
    {
        m.dimension = TEX_DIMENSION_TEXTURE3D;
        m.depth = Read32(header + 20);
        if (m.depth == 0)
            return ImageFail(HRESULT_E_INVALID_DATA, "volume texture with depth 0");
    }
    else if (caps2 & kDdsCaps2Cubemap)
    {
        // Missing faces would shift the later ones, as the data has no gaps for them, so a partial
        // cube is refused.
        if ((caps2 & kDdsCaps2CubemapAllFaces) != kDdsCaps2CubemapAllFaces)
            return ImageFail(HRESULT_E_NOT_SUPPORTED, "cube map without all six faces (caps2 0x%x)", caps2);
        m.arraySize = 6;
        m.miscFlags |= TEX_MISC_TEXTURECUBE;
    }
    return S_OK;
}

HRESULT ReadDx10Header(const uint8_t* header, const uint8_t* dx10, TexMetadata& m)
{
    const uint32_t format = Read32(dx10);
    const uint32_t dimension = Read32(dx10 + 4);
    const uint32_t misc = Read32(dx10 + 8);
    const uint32_t arraySize = Read32(dx10 + 12);
    const uint32_t misc2 = Read32(dx10 + 16);

    m.format = static_cast<DXGI_FORMAT>(format);
    // A size of 0 bits marks a format number that the library does not know, which also catches
    // arbitrary values from the file. Planar formats are refused as well, since the reader handles
    // one plane per image.
    if (BitsPerPixel(m.format) == 0 || IsPlanar(m.format))
        return ImageFail(HRESULT_E_NOT_SUPPORTED, "DXGI format %u is not supported", format);
    if (arraySize == 0)
        return ImageFail(HRESULT_E_INVALID_DATA, "array size 0");
    // The modes are numbered without gaps up to CUSTOM, so one comparison finds the undefined
    // ones. Other bits of the field are dropped.
    if ((misc2 & kTexMisc2AlphaModeMask) > TEX_ALPHA_MODE_CUSTOM)
        return ImageFail(HRESULT_E_INVALID_DATA, "unknown alpha mode %u", misc2 & kTexMisc2AlphaModeMask);
    m.miscFlags2 = misc2 & kTexMisc2AlphaModeMask;
    m.arraySize = arraySize;
    m.depth = 1;

    switch (dimension)
    {
    case kResourceDimensionTexture1D:
        // m.height holds the header's value at this point; 0 and 1 are both accepted and stored as
        // 1.
        if (m.height > 1 || (misc & kResourceMiscTextureCube))
            return ImageFail(HRESULT_E_INVALID_DATA, "1D texture with height %zu or a cube flag", m.height);
        m.height = 1;
        m.dimension = TEX_DIMENSION_TEXTURE1D;
        break;
    case kResourceDimensionTexture2D:
        m.dimension = TEX_DIMENSION_TEXTURE2D;
        if (misc & kResourceMiscTextureCube)
        {
            // Checked by division before the product is formed, so a huge count from the file is
            // refused first.
            if (arraySize > kMaxArraySize / 6)
                return ImageFail(HRESULT_E_NOT_SUPPORTED, "%u cubes are too many", arraySize);
            // The file counts cubes while the metadata counts faces: 2 cubes make an array of 12.
            m.arraySize = size_t(arraySize) * 6;
            m.miscFlags |= TEX_MISC_TEXTURECUBE;
        }
        break;
    case kResourceDimensionTexture3D:
        // Some writers leave DDSD_DEPTH out of the flags; the depth field itself decides.
        if (Read32(header + 20) == 0)
            return ImageFail(HRESULT_E_INVALID_DATA, "volume texture without a depth");
        if (arraySize != 1)
            return ImageFail(HRESULT_E_NOT_SUPPORTED, "volume texture arrays are not supported");
        m.depth = Read32(header + 20);
        m.dimension = TEX_DIMENSION_TEXTURE3D;
        break;
    default:
        return ImageFail(HRESULT_E_INVALID_DATA, "unknown resource dimension %u", dimension);
    }
    return S_OK;
}

HRESULT LoadDds(const uint8_t* data, size_t size, DDS_FLAGS flags, TexMetadata* metadata, ScratchImage& image)
{
    if (!data && size > 0)
        return ImageFail(E_INVALIDARG, "no source");
    if (flags & ~DDS_FLAGS_FORCE_RGB)
        return ImageFail(E_INVALIDARG, "unknown DDS flags 0x%x", static_cast<unsigned>(flags));
    // Magic and header make 128 bytes; with that many present, the fixed offsets read below stay
    // inside the file.
    if (size < 4 + kDdsHeaderSize)
        return ImageFail(HRESULT_E_HANDLE_EOF, "%zu bytes are too few for a DDS header", size);
    if (Read32(data) != kDdsMagic)
        return ImageFail(HRESULT_E_INVALID_DATA, "not a DDS file (no \"DDS \" magic)");
    const uint8_t* header = data + 4;
    // Both structures carry their own size. Checking the two also shows that the fields lie where
    // the offsets below expect them.
    if (Read32(header) != kDdsHeaderSize || Read32(header + 72) != kDdsPixelFormatSize)
        return ImageFail(HRESULT_E_INVALID_DATA, "DDS header sizes %u/%u, expected 124/32", Read32(header),
                         Read32(header + 72));

    TexMetadata m;
    m.width = Read32(header + 12);
    m.height = Read32(header + 8);
    m.mipLevels = Read32(header + 24);
    // Writers may leave the count at 0 when there is only the base level.
    if (m.mipLevels == 0)
        m.mipLevels = 1;

    const PixelFormat pf{Read32(header + 76), Read32(header + 80), Read32(header + 84), Read32(header + 88),
                         Read32(header + 92), Read32(header + 96), Read32(header + 100)};
    size_t offset = 4 + kDdsHeaderSize;
    PixelSource source;
    HRESULT hr = S_OK;
    // The code DX10 says that a second header follows and holds the real format, so the masks are
    // not looked at.
    if ((pf.flags & kDdpfFourCc) && pf.fourCC == FourCC('D', 'X', '1', '0'))
    {
        if (size < offset + kDdsDx10HeaderSize)
            return ImageFail(HRESULT_E_HANDLE_EOF, "DDS file ends inside its DX10 header");
        hr = ReadDx10Header(header, data + offset, m);
        offset += kDdsDx10HeaderSize;
        // Such files are passed on unconverted, so DDS_FLAGS_FORCE_RGB does not change them:
        // B8G8R8A8 stays as it is. If the header was refused, hr stops the load below before this
        // is used.
        source = Plain(m.format, static_cast<TEX_ALPHA_MODE>(m.miscFlags2));
    }
    else
    {
        source = FromLegacyPixelFormat(pf, (flags & DDS_FLAGS_FORCE_RGB) != 0);
        if (source.format == DXGI_FORMAT_UNKNOWN)
            return ImageFail(HRESULT_E_NOT_SUPPORTED,
                             "legacy pixel format not supported (flags 0x%x, FourCC 0x%08x, %u bits, masks "
                             "%08x %08x %08x %08x)",
                             pf.flags, pf.fourCC, pf.bits, pf.r, pf.g, pf.b, pf.a);
        m.format = source.format;
        m.SetAlphaMode(source.alphaMode);
        hr = ReadLegacyShape(header, m);
    }
    if (FAILED(hr))
        return hr;
    // Runs before the size sum, so that loop works only on dimensions and mip counts that passed
    // validation.
    hr = ValidateTexMetadata(m);
    if (FAILED(hr))
        return hr;

    // Every byte the images need must be in the file before anything is allocated for them.
    const bool volume = m.dimension == TEX_DIMENSION_TEXTURE3D;
    size_t perItem = 0;
    // Adds up one array item, or the whole volume. For 4 x 2 RGBA with three levels: 32 bytes,
    // then 2 x 1 with 8 and 1 x 1 with 4, together 44. A side that reaches 1 stays there while the
    // other goes on halving.
    for (size_t mip = 0, w = m.width, h = m.height, d = m.depth; mip < m.mipLevels; ++mip)
    {
        size_t slicePitch = 0;
        hr = SourcePitch(source, w, h, slicePitch);
        if (FAILED(hr))
            return ImageFail(hr, "no pitch for format %d", m.format);
        // A volume stores d slices at each level, and d halves along with the sides.
        perItem += slicePitch * (volume ? d : 1);
        w = std::max<size_t>(1, w >> 1);
        h = std::max<size_t>(1, h >> 1);
        d = std::max<size_t>(1, d >> 1);
    }
    const size_t available = size - offset;
    // Division avoids a product that could overflow. With 5,500 bytes available and 1,000 per
    // item, 5 items pass and 6 are refused. The first test covers the case where not even one item
    // fits.
    if (perItem > available || m.arraySize > available / perItem)
        return ImageFail(HRESULT_E_HANDLE_EOF, "truncated DDS: the images need more than the %zu data bytes",
                         available);

    hr = image.Initialize(m);
    if (FAILED(hr))
        return hr;
    const uint8_t* src = data + offset;
    // src only moves forward, so GetImages must list the images in the order in which the file
    // stores them.
    for (size_t i = 0; i < image.GetImageCount(); ++i)
    {
        const Image& dst = image.GetImages()[i];
        if (source.conversion == Conversion::None)
        {
            // Copies by the image's slice pitch, while the check above used ComputePitch. Both
            // must agree for the reads to stay within the checked range.
            std::memcpy(dst.pixels, src, dst.slicePitch);
            src += dst.slicePitch;
            continue;
        }
        // The header's pitch field is not used; rows are taken as tightly packed, the same rule as
        // in SourcePitch, so the bytes read match the bytes counted.
        const size_t sourceRow = (dst.width * source.sourceBits + 7) / 8;
        for (size_t y = 0; y < dst.height; ++y, src += sourceRow)
            ConvertRow(source.conversion, src, dst.pixels + y * dst.rowPitch, dst.width);
    }
    // Written last, so the caller's metadata changes only when the load succeeded; null is
    // allowed.
    if (metadata)
        *metadata = m;
    return S_OK;
}
} // namespace

// The lambda refers to this call's arguments, so it may run only before this function returns.
HRESULT LoadFromDDSMemory(const void* source, size_t size, DDS_FLAGS flags, TexMetadata* metadata,
                          ScratchImage& image)
{
    return RunImageReader("DDS", source, size, image,
                          [&](const uint8_t* bytes, size_t count)
                          { return LoadDds(bytes, count, flags, metadata, image); });
}

// Ends in the same LoadDds as the memory version; only the way the bytes are obtained differs.
HRESULT LoadFromDDSFile(const wchar_t* file, DDS_FLAGS flags, TexMetadata* metadata, ScratchImage& image)
{
    return RunImageFileReader("DDS", file, image,
                              [&](const uint8_t* bytes, size_t count)
                              { return LoadDds(bytes, count, flags, metadata, image); });
}
