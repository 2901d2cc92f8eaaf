/*
 * Keeps a vertex shader's input layout in storage of its own, copying names and elements into two
 * vectors that the layout then points into, and maps a topology number to the D3D12 type.
 */
#include "d3d12/VertexShader.h"

VertexShader::VertexShader(Microsoft::WRL::ComPtr<ID3DBlob> blob, const std::string& entryPoint,
                           const std::string& fileName)
    : Shader(std::move(blob), entryPoint, fileName, ShaderType::Vertex)
{
}

void VertexShader::SetInputLayout(const D3D12_INPUT_LAYOUT_DESC& layoutDesc)
{
    // Each call replaces the earlier layout, so name and element pointers taken from it are no
    // longer valid.
    semanticNames.clear();
    inputElements.clear();
    semanticNames.reserve(layoutDesc.NumElements);
    for (UINT i = 0; i < layoutDesc.NumElements; ++i)
    {
        semanticNames.emplace_back(layoutDesc.pInputElementDescs[i].SemanticName);
        inputElements.push_back(layoutDesc.pInputElementDescs[i]);
    }
    // Point at our copies of the names: the reserve above keeps them in place.
    for (size_t i = 0; i < inputElements.size(); ++i)
    {
        inputElements[i].SemanticName = semanticNames[i].c_str();
    }
    // An empty layout gets a null pointer and a count of 0.
    inputLayout = {inputElements.empty() ? nullptr : inputElements.data(),
                   static_cast<UINT>(inputElements.size())};
}

D3D12_PRIMITIVE_TOPOLOGY_TYPE VertexShader::GetPrimitiveTopologyType() const
{
    switch (topologyType)
    {
    case 0:
        return D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE;
    case 1:
        return D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
    default:
        return D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    }
}
