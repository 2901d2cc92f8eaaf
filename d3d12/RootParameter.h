#pragma once

#include "d3d12/RootBinding.h"
#include "d3d12/RootDescriprorTableRange.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <vector>

// A root parameter as the root signature keeps it: the platform description and the registers
// it covers.
class RootParameter
{
public:
    explicit RootParameter(const D3D12_ROOT_PARAMETER1& parameter) : parameter(parameter) {}
    virtual ~RootParameter() = default;

    const D3D12_ROOT_PARAMETER1& GetParameter() const { return parameter; }
    const std::vector<RootBinding>& GetBindings() const { return bindings; }

protected:
    D3D12_ROOT_PARAMETER1 parameter;
    std::vector<RootBinding> bindings;
};

class RootConstantsParameter : public RootParameter
{
public:
    explicit RootConstantsParameter(const D3D12_ROOT_PARAMETER1& parameter);
};

// A root CBV, SRV or UAV.
class RootDescriptorParameter : public RootParameter
{
public:
    explicit RootDescriptorParameter(const D3D12_ROOT_PARAMETER1& parameter);
};

// A descriptor table keeps its own copy of the ranges, and its description points at that copy,
// so the caller's range arrays need not outlive the root signature.
class RootDescriptorTableParameter : public RootParameter
{
public:
    explicit RootDescriptorTableParameter(const D3D12_ROOT_PARAMETER1& parameter);
    RootDescriptorTableParameter(const RootDescriptorTableParameter&) = delete;
    RootDescriptorTableParameter& operator=(const RootDescriptorTableParameter&) = delete;

    void AddRange(const RootDescriprorTableRange& range);
    const std::vector<D3D12_DESCRIPTOR_RANGE1>& GetRanges() const { return ranges; }

private:
    std::vector<D3D12_DESCRIPTOR_RANGE1> ranges;
};
