/*
 * Assembles root signature descriptions for the layout tests. Table, Constants and Descriptor each
 * append one root parameter, so the order of calls gives the parameter index, and Build then ties
 * the tables to their ranges. The description points into the builder, which must outlive its use
 * and take no further parameters meanwhile.
 */
#pragma once

#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <vector>

// Builds root signature descriptions whose tables point at ranges this object owns.
class RootSignatureBuilder
{
public:
    // The range pointer stays null until Build sets it. An empty list still makes a parameter, a
    // table with no ranges.
    RootSignatureBuilder& Table(std::vector<D3D12_DESCRIPTOR_RANGE1> tableRanges)
    {
        ranges.push_back(std::move(tableRanges));
        D3D12_ROOT_PARAMETER1 parameter = {};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        parameters.push_back(parameter);
        tableIndex.push_back(ranges.size() - 1);
        return *this;
    }

    RootSignatureBuilder& Constants(UINT shaderRegister, UINT count)
    {
        D3D12_ROOT_PARAMETER1 parameter = {};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
        // The middle value is the register space.
        parameter.Constants = {shaderRegister, 0, count};
        parameters.push_back(parameter);
        tableIndex.push_back(SIZE_MAX);
        return *this;
    }

    RootSignatureBuilder& Descriptor(D3D12_ROOT_PARAMETER_TYPE type, UINT shaderRegister)
    {
        D3D12_ROOT_PARAMETER1 parameter = {};
        parameter.ParameterType = type;
        parameter.Descriptor = {shaderRegister, 0, D3D12_ROOT_DESCRIPTOR_FLAG_NONE};
        parameters.push_back(parameter);
        tableIndex.push_back(SIZE_MAX);
        return *this;
    }

    D3D12_ROOT_SIGNATURE_DESC1 Build()
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            if (tableIndex[i] != SIZE_MAX)
            {
                std::vector<D3D12_DESCRIPTOR_RANGE1>& tableRanges = ranges[tableIndex[i]];
                parameters[i].DescriptorTable.NumDescriptorRanges = static_cast<UINT>(tableRanges.size());
                parameters[i].DescriptorTable.pDescriptorRanges =
                    tableRanges.empty() ? nullptr : tableRanges.data();
            }
        }
        D3D12_ROOT_SIGNATURE_DESC1 desc = {};
        desc.NumParameters = static_cast<UINT>(parameters.size());
        desc.pParameters = parameters.data();
        return desc;
    }

private:
    std::vector<std::vector<D3D12_DESCRIPTOR_RANGE1>> ranges;
    std::vector<D3D12_ROOT_PARAMETER1> parameters;
    // Runs parallel to parameters: the index into ranges for a table, SIZE_MAX for other kinds.
    // Constants followed by Table gives {SIZE_MAX, 0}.
    std::vector<size_t> tableIndex;
};

inline D3D12_DESCRIPTOR_RANGE1 Range(D3D12_DESCRIPTOR_RANGE_TYPE type, UINT count, UINT baseRegister)
{
    D3D12_DESCRIPTOR_RANGE1 range = {};
    range.RangeType = type;
    range.NumDescriptors = count;
    range.BaseShaderRegister = baseRegister;
    // The range follows directly on the one before it in its table, so callers need not work out
    // offsets.
    range.OffsetInDescriptorsFromTableStart = D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND;
    return range;
}
