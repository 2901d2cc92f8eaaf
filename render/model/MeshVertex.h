#pragma once

#include "math/Vector.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>

#include <array>
#include <cstddef>

// The one vertex format of every imported mesh. The effects' input layout below reads it field by field, so
// its size and offsets are fixed.
struct MeshVertex
{
    Vec3 Position;
    Vec3 Normal;
    Vec3 Tangent;
    Vec3 Bitangent;
    Vec3 TexCoord;
};

static_assert(sizeof(MeshVertex) == 60);
static_assert(offsetof(MeshVertex, Position) == 0);
static_assert(offsetof(MeshVertex, Normal) == 12);
static_assert(offsetof(MeshVertex, Tangent) == 24);
static_assert(offsetof(MeshVertex, Bitangent) == 36);
static_assert(offsetof(MeshVertex, TexCoord) == 48);

// Shared by every effect that draws imported meshes; each element directly follows the previous one.
inline constexpr std::array<D3D12_INPUT_ELEMENT_DESC, 5> kMeshVertexInputLayout = {{
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"BITANGENT", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D12_APPEND_ALIGNED_ELEMENT,
     D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
}};
