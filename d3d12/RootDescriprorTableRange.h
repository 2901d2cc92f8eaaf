/*
 * Pairs a descriptor range with the register kind that its bindings are recorded under. The four
 * derived classes add no state; each only fixes the kind passed to the base, so code handling a
 * range can read the kind without switching on the range type again.
 */
#pragma once

#include "d3d12/RootBinding.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <cstdint>

// One range of a descriptor table together with the register kind it binds.
class RootDescriprorTableRange
{
public:
    // The kind is stored as given and not compared with the range's own type, so the caller has to
    // choose the matching one.
    RootDescriprorTableRange(const D3D12_DESCRIPTOR_RANGE1& range, uint8_t kind) : range(range), kind(kind) {}
    virtual ~RootDescriprorTableRange() = default;

    const D3D12_DESCRIPTOR_RANGE1& GetRange() const { return range; }
    uint8_t GetKind() const { return kind; }

    // The kind of register a range type binds.
    static uint8_t KindOf(D3D12_DESCRIPTOR_RANGE_TYPE type);

private:
    // Held by value, so the object does not depend on the description it was built from.
    D3D12_DESCRIPTOR_RANGE1 range;
    uint8_t kind;
};

class CBDescriptorTableRange : public RootDescriprorTableRange
{
public:
    explicit CBDescriptorTableRange(const D3D12_DESCRIPTOR_RANGE1& range)
        : RootDescriprorTableRange(range, RootBinding::kConstantBuffer)
    {
    }
};

class SRDescriptorTableRange : public RootDescriprorTableRange
{
public:
    explicit SRDescriptorTableRange(const D3D12_DESCRIPTOR_RANGE1& range)
        : RootDescriprorTableRange(range, RootBinding::kShaderResource)
    {
    }
};

class UADescriptorTableRange : public RootDescriprorTableRange
{
public:
    explicit UADescriptorTableRange(const D3D12_DESCRIPTOR_RANGE1& range)
        : RootDescriprorTableRange(range, RootBinding::kUnorderedAccess)
    {
    }
};

class SamplerDescriptorTableRange : public RootDescriprorTableRange
{
public:
    explicit SamplerDescriptorTableRange(const D3D12_DESCRIPTOR_RANGE1& range)
        : RootDescriprorTableRange(range, RootBinding::kSampler)
    {
    }
};
