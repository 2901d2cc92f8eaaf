#pragma once

#include "d3d12/Shader.h"

#include <string>
#include <vector>

// A vertex shader with the input layout and primitive topology type its pipelines use.
class VertexShader : public Shader
{
public:
    VertexShader(Microsoft::WRL::ComPtr<ID3DBlob> blob, const std::string& entryPoint,
                 const std::string& fileName);

    // Copies the element descriptions and their semantic names, so the caller's may go away.
    void SetInputLayout(const D3D12_INPUT_LAYOUT_DESC& layoutDesc);
    const D3D12_INPUT_LAYOUT_DESC& GetInputLayout() const { return inputLayout; }
    // 0: lines, 1: points, anything else: triangles.
    void SetTopologyType(int value) { topologyType = value; }
    D3D12_PRIMITIVE_TOPOLOGY_TYPE GetPrimitiveTopologyType() const;

private:
    std::vector<std::string> semanticNames;
    std::vector<D3D12_INPUT_ELEMENT_DESC> inputElements;
    D3D12_INPUT_LAYOUT_DESC inputLayout = {nullptr, 0};
    int topologyType = 2;
};
