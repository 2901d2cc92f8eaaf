/*
 * Turns root signature descriptions into a RootSignatureLayout, and layouts into a byte blob and
 * back. Version 1.0 descriptions are first rewritten in the 1.1 form so that one routine copies
 * both kinds, and Check applies the same rules whether a layout came from a description or a blob.
 * The blob holds bare values without field names, so the serializer and the deserializer must walk
 * the same fields in the same order. A change to that order or to a record's size also affects the
 * minimum sizes that bound the counts, and calls for a new kFormatVersion.
 */
#include "platform/d3d12vk/RootSignatureFormat.h"

#include <cstring>

namespace d3d12vk
{
namespace
{

// Stored low byte first, so a blob begins with the bytes 53 4B 52 53, which read S, K, R, S.
constexpr std::uint32_t kTag = 0x53524B53; // "SKRS"
constexpr std::uint32_t kFormatVersion = 1;
// Direct3D 12's limit on a root signature's size: 64 DWORDs.
constexpr std::uint32_t kMaxRootCost = 64;

// Appends values as 32-bit words, low byte first on any machine: 0x01020304 becomes 04 03 02 01.
class Writer
{
public:
    void U32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    void F32(float value)
    {
        // Copies the bit pattern instead of converting the number, so 1.0f is stored as 0x3F800000
        // and comes back bit for bit.
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }
    std::vector<std::uint8_t> bytes;
};

// Walks a borrowed byte range, which must outlive the reader. position never passes size, and that
// keeps the subtractions in U32 and Remaining from wrapping.
class Reader
{
public:
    Reader(const void* data, std::size_t size) : data(static_cast<const std::uint8_t*>(data)), size(size) {}
    bool U32(std::uint32_t& value)
    {
        // Compares what is left instead of computing position + 4, which could wrap. With 6 bytes
        // in all, the first read leaves 2 and the second fails, with position and value unchanged.
        if (size - position < 4)
        {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            value |= static_cast<std::uint32_t>(data[position + i]) << (8 * i);
        }
        position += 4;
        return true;
    }
    // Reads an enumeration value, refusing anything above `max` before it becomes the enum type.
    template <typename E> bool Enum(E& value, std::uint32_t max)
    {
        std::uint32_t raw = 0;
        if (!U32(raw) || raw > max)
        {
            return false;
        }
        value = static_cast<E>(raw);
        return true;
    }
    bool F32(float& value)
    {
        // Starting from zero means a failed read sets value to 0.0f and not to indeterminate bits.
        std::uint32_t bits = 0;
        const bool ok = U32(bits);
        std::memcpy(&value, &bits, 4);
        return ok;
    }
    bool AtEnd() const { return position == size; }
    std::size_t Remaining() const { return size - position; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// The enum field of a description is filled in by the application, so it can hold an integer that
// is none of the four range types.
bool IsRangeType(D3D12_DESCRIPTOR_RANGE_TYPE type)
{
    return type == D3D12_DESCRIPTOR_RANGE_TYPE_SRV || type == D3D12_DESCRIPTOR_RANGE_TYPE_UAV ||
           type == D3D12_DESCRIPTOR_RANGE_TYPE_CBV || type == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
}

// Adds up the root cost in DWORDs: a table takes 1 however many ranges it has, constants take 1
// per value, and a root CBV, SRV or UAV takes 2. One table, 4 constants and one CBV come to 1 + 4
// + 2 = 7. Static samplers add nothing.
bool Check(const RootSignatureLayout& layout, std::string& error)
{
    std::uint32_t cost = 0;
    for (std::size_t i = 0; i < layout.parameters.size(); ++i)
    {
        const RootSignatureLayout::Parameter& parameter = layout.parameters[i];
        switch (parameter.type)
        {
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE:
            cost += 1;
            for (const D3D12_DESCRIPTOR_RANGE1& range : parameter.ranges)
            {
                // The only count refused is 0; UINT_MAX, which Direct3D 12 uses for an unbounded
                // range, passes.
                if (!IsRangeType(range.RangeType) || range.NumDescriptors == 0)
                {
                    error = "root parameter " + std::to_string(i) + " has an invalid descriptor range";
                    return false;
                }
            }
            break;
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS:
            cost += parameter.constants.Num32BitValues;
            break;
        case D3D12_ROOT_PARAMETER_TYPE_CBV:
        case D3D12_ROOT_PARAMETER_TYPE_SRV:
        case D3D12_ROOT_PARAMETER_TYPE_UAV:
            cost += 2;
            break;
        default:
            error = "root parameter " + std::to_string(i) + " has an unknown type";
            return false;
        }
    }
    if (cost > kMaxRootCost)
    {
        error = "the root signature takes " + std::to_string(cost) + " DWORDs, more than 64";
        return false;
    }
    return true;
}

// A version 1.0 description in the 1.1 form, with 1.0's default flags: volatile descriptors and
// volatile data. The arrays the 1.1 description points to are owned by this object.
class ConvertedDesc
{
public:
    // Fills desc with pointers into this object's vectors and, for the static samplers, into the
    // source's own array, so both must stay alive while Desc() is in use.
    bool Convert(const D3D12_ROOT_SIGNATURE_DESC& source, std::string& error)
    {
        if ((source.NumParameters && !source.pParameters) ||
            (source.NumStaticSamplers && !source.pStaticSamplers))
        {
            error = "the description has counts without arrays";
            return false;
        }
        ranges.resize(source.NumParameters);
        parameters.resize(source.NumParameters);
        for (UINT i = 0; i < source.NumParameters; ++i)
        {
            const D3D12_ROOT_PARAMETER& in = source.pParameters[i];
            D3D12_ROOT_PARAMETER1& out = parameters[i];
            out.ParameterType = in.ParameterType;
            out.ShaderVisibility = in.ShaderVisibility;
            if (in.ParameterType == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
            {
                if (in.DescriptorTable.NumDescriptorRanges && !in.DescriptorTable.pDescriptorRanges)
                {
                    error = "a descriptor table has a range count without ranges";
                    return false;
                }
                for (UINT r = 0; r < in.DescriptorTable.NumDescriptorRanges; ++r)
                {
                    const D3D12_DESCRIPTOR_RANGE& range = in.DescriptorTable.pDescriptorRanges[r];
                    ranges[i].push_back({range.RangeType, range.NumDescriptors, range.BaseShaderRegister,
                                         range.RegisterSpace,
                                         D3D12_DESCRIPTOR_RANGE_FLAG_DESCRIPTORS_VOLATILE,
                                         range.OffsetInDescriptorsFromTableStart});
                }
                // The pointer is taken after the last push_back for this parameter, since growing
                // the vector could move its elements and leave the pointer dangling.
                out.DescriptorTable = {static_cast<UINT>(ranges[i].size()), ranges[i].data()};
            }
            else if (in.ParameterType == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS)
            {
                out.Constants = in.Constants;
            }
            else
            {
                // An unknown parameter type lands here as well; its type was carried over
                // unchanged, and Check refuses it later.
                out.Descriptor = {in.Descriptor.ShaderRegister, in.Descriptor.RegisterSpace,
                                  D3D12_ROOT_DESCRIPTOR_FLAG_DATA_VOLATILE};
            }
        }
        desc = {source.NumParameters, parameters.data(), source.NumStaticSamplers, source.pStaticSamplers,
                source.Flags};
        return true;
    }

    const D3D12_ROOT_SIGNATURE_DESC1& Desc() const { return desc; }

private:
    // desc points into these vectors, so a copy of a ConvertedDesc would still refer to the arrays
    // of the object it was copied from.
    std::vector<std::vector<D3D12_DESCRIPTOR_RANGE1>> ranges;
    std::vector<D3D12_ROOT_PARAMETER1> parameters;
    D3D12_ROOT_SIGNATURE_DESC1 desc{};
};

// Copies the arrays the description points to, so layout does not depend on them afterwards.
// Parameters are appended, which is why the caller clears layout first.
bool ReadRootSignatureDesc1_1(const D3D12_ROOT_SIGNATURE_DESC1& source, RootSignatureLayout& layout,
                              std::string& error)
{
    if ((source.NumParameters && !source.pParameters) ||
        (source.NumStaticSamplers && !source.pStaticSamplers))
    {
        error = "the description has counts without arrays";
        return false;
    }
    layout.flags = source.Flags;
    for (UINT i = 0; i < source.NumParameters; ++i)
    {
        const D3D12_ROOT_PARAMETER1& in = source.pParameters[i];
        RootSignatureLayout::Parameter out;
        out.type = in.ParameterType;
        out.visibility = in.ShaderVisibility;
        if (in.ParameterType == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
        {
            if (in.DescriptorTable.NumDescriptorRanges && !in.DescriptorTable.pDescriptorRanges)
            {
                error = "a descriptor table has a range count without ranges";
                return false;
            }
            out.ranges.assign(in.DescriptorTable.pDescriptorRanges,
                              in.DescriptorTable.pDescriptorRanges + in.DescriptorTable.NumDescriptorRanges);
        }
        else if (in.ParameterType == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS)
        {
            out.constants = in.Constants;
        }
        else
        {
            // Unknown types take this branch too and are turned down by Check at the end.
            out.descriptor = in.Descriptor;
        }
        layout.parameters.push_back(std::move(out));
    }
    // A zero count may come with a null pointer; both iterators are then null and the list is
    // empty.
    layout.staticSamplers.assign(source.pStaticSamplers, source.pStaticSamplers + source.NumStaticSamplers);
    return Check(layout, error);
}

} // namespace

// Layout is cleared before the version is looked at, but a failure further on can leave it partly
// filled, so its contents count only when the result is true.
bool ReadRootSignatureDesc(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc, RootSignatureLayout& layout,
                           std::string& error)
{
    layout = {};
    switch (desc.Version)
    {
    case D3D_ROOT_SIGNATURE_VERSION_1_0:
    {
        // This has to live through the second call, which reads through its pointers. If the
        // conversion fails, && skips that call and the conversion's error stands.
        ConvertedDesc converted;
        return converted.Convert(desc.Desc_1_0, error) &&
               ReadRootSignatureDesc1_1(converted.Desc(), layout, error);
    }
    case D3D_ROOT_SIGNATURE_VERSION_1_1:
        return ReadRootSignatureDesc1_1(desc.Desc_1_1, layout, error);
    default:
        error = "root signature version " + std::to_string(desc.Version) + " is not supported";
        return false;
    }
}

// Writes a 16-byte header (tag, version, flags, parameter count), the parameters, a sampler count
// and the samplers. An empty layout takes 16 + 4 = 20 bytes; one table with a single range takes
// 16 + 12 + 24 + 4 = 56. Fields are written one by one, so struct padding never reaches the blob
// and equal layouts give equal bytes. Nothing is validated here.
std::vector<std::uint8_t> SerializeRootSignature(const RootSignatureLayout& layout)
{
    Writer out;
    out.U32(kTag);
    out.U32(kFormatVersion);
    out.U32(layout.flags);
    out.U32(static_cast<std::uint32_t>(layout.parameters.size()));
    for (const RootSignatureLayout::Parameter& parameter : layout.parameters)
    {
        out.U32(parameter.type);
        out.U32(parameter.visibility);
        switch (parameter.type)
        {
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE:
            out.U32(static_cast<std::uint32_t>(parameter.ranges.size()));
            for (const D3D12_DESCRIPTOR_RANGE1& range : parameter.ranges)
            {
                out.U32(range.RangeType);
                out.U32(range.NumDescriptors);
                out.U32(range.BaseShaderRegister);
                out.U32(range.RegisterSpace);
                out.U32(range.Flags);
                out.U32(range.OffsetInDescriptorsFromTableStart);
            }
            break;
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS:
            out.U32(parameter.constants.ShaderRegister);
            out.U32(parameter.constants.RegisterSpace);
            out.U32(parameter.constants.Num32BitValues);
            break;
        // Root CBVs, SRVs and UAVs share this form; the type written above tells them apart on
        // reading.
        default:
            out.U32(parameter.descriptor.ShaderRegister);
            out.U32(parameter.descriptor.RegisterSpace);
            out.U32(parameter.descriptor.Flags);
            break;
        }
    }
    out.U32(static_cast<std::uint32_t>(layout.staticSamplers.size()));
    for (const D3D12_STATIC_SAMPLER_DESC& sampler : layout.staticSamplers)
    {
        out.U32(sampler.Filter);
        out.U32(sampler.AddressU);
        out.U32(sampler.AddressV);
        out.U32(sampler.AddressW);
        out.F32(sampler.MipLODBias);
        out.U32(sampler.MaxAnisotropy);
        out.U32(sampler.ComparisonFunc);
        out.U32(sampler.BorderColor);
        out.F32(sampler.MinLOD);
        out.F32(sampler.MaxLOD);
        out.U32(sampler.ShaderRegister);
        out.U32(sampler.RegisterSpace);
        out.U32(sampler.ShaderVisibility);
    }
    return out.bytes;
}

bool DeserializeRootSignature(const void* data, std::size_t size, RootSignatureLayout& layout,
                              std::string& error)
{
    layout = {};
    if (!data)
    {
        error = "the root signature blob is null";
        return false;
    }
    // Read aside: a refused blob leaves the caller's layout empty, not half read.
    RootSignatureLayout read;
    Reader in(data, size);
    std::uint32_t readTag = 0;
    std::uint32_t readVersion = 0;
    // The tests short-circuit, so the version is read only after the tag has matched. A blob
    // shorter than these 8 bytes gets the same error.
    if (!in.U32(readTag) || readTag != kTag || !in.U32(readVersion) || readVersion != kFormatVersion)
    {
        error = "the blob is not a root signature serialized by this layer";
        return false;
    }
    std::uint32_t parameterCount = 0;
    // 4095 is 0xFFF: any combination of the low twelve flag bits is accepted, and a higher bit is
    // refused.
    bool ok = in.Enum(read.flags, 4095) && in.U32(parameterCount);
    // Every parameter takes at least 12 bytes, which bounds the count before anything is reserved.
    if (!ok || parameterCount > in.Remaining() / 12)
    {
        error = "the root signature blob is truncated";
        return false;
    }
    for (std::uint32_t i = 0; ok && i < parameterCount; ++i)
    {
        RootSignatureLayout::Parameter parameter;
        ok = in.Enum(parameter.type, D3D12_ROOT_PARAMETER_TYPE_UAV) &&
             in.Enum(parameter.visibility, D3D12_SHADER_VISIBILITY_MESH);
        // The branches below assign ok afresh. Without this exit, a value refused for being too
        // large could be followed by reads that succeed, and the failure would be lost.
        if (!ok)
        {
            break;
        }
        if (parameter.type == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
        {
            std::uint32_t rangeCount = 0;
            // A range is six 4-byte fields, 24 bytes. Dividing the bytes left avoids the overflow
            // that multiplying rangeCount could cause: with 50 bytes left, at most 2 ranges are
            // accepted.
            ok = in.U32(rangeCount) && rangeCount <= in.Remaining() / 24;
            for (std::uint32_t r = 0; ok && r < rangeCount; ++r)
            {
                D3D12_DESCRIPTOR_RANGE1 range{};
                // The && chain reads the fields in the order they were written and stops at the
                // first failure. The range is pushed even then, which has no effect outside
                // because read is discarded when ok is false.
                ok = in.Enum(range.RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER) &&
                     in.U32(range.NumDescriptors) && in.U32(range.BaseShaderRegister) &&
                     in.U32(range.RegisterSpace) && in.Enum(range.Flags, 0x1FFFF) &&
                     in.U32(range.OffsetInDescriptorsFromTableStart);
                parameter.ranges.push_back(range);
            }
        }
        else if (parameter.type == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS)
        {
            ok = in.U32(parameter.constants.ShaderRegister) && in.U32(parameter.constants.RegisterSpace) &&
                 in.U32(parameter.constants.Num32BitValues);
        }
        else
        {
            ok = in.U32(parameter.descriptor.ShaderRegister) && in.U32(parameter.descriptor.RegisterSpace) &&
                 in.Enum(parameter.descriptor.Flags, 15);
        }
        read.parameters.push_back(std::move(parameter));
    }
    std::uint32_t samplerCount = 0;
    // Thirteen 4-byte fields make 52 bytes per sampler. After a failed parameter, ok is already
    // false and nothing more is read.
    ok = ok && in.U32(samplerCount) && samplerCount <= in.Remaining() / 52;
    for (std::uint32_t i = 0; ok && i < samplerCount; ++i)
    {
        D3D12_STATIC_SAMPLER_DESC sampler{};
        ok = in.Enum(sampler.Filter, D3D12_FILTER_MAXIMUM_ANISOTROPIC) &&
             in.Enum(sampler.AddressU, D3D12_TEXTURE_ADDRESS_MODE_MIRROR_ONCE) &&
             in.Enum(sampler.AddressV, D3D12_TEXTURE_ADDRESS_MODE_MIRROR_ONCE) &&
             in.Enum(sampler.AddressW, D3D12_TEXTURE_ADDRESS_MODE_MIRROR_ONCE) &&
             in.F32(sampler.MipLODBias) && in.U32(sampler.MaxAnisotropy) &&
             in.Enum(sampler.ComparisonFunc, D3D12_COMPARISON_FUNC_ALWAYS) &&
             in.Enum(sampler.BorderColor, D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE_UINT) &&
             in.F32(sampler.MinLOD) && in.F32(sampler.MaxLOD) && in.U32(sampler.ShaderRegister) &&
             in.U32(sampler.RegisterSpace) && in.Enum(sampler.ShaderVisibility, D3D12_SHADER_VISIBILITY_MESH);
        read.staticSamplers.push_back(sampler);
    }
    // The blob must be used up exactly: the 20 bytes of an empty layout with one more byte added
    // are refused.
    if (!ok || !in.AtEnd())
    {
        error = "the root signature blob is truncated or has trailing bytes";
        return false;
    }
    // The reads above bound values one at a time; the total root cost and ranges with no
    // descriptors are caught only here.
    if (!Check(read, error))
    {
        return false;
    }
    layout = std::move(read);
    return true;
}

} // namespace d3d12vk
