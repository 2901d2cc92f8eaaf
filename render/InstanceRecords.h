#pragma once

#include "math/Matrix.h"

#include <cstddef>
#include <cstdint>

class MeshNode;

// One element of "gInstanceData". A shader reading the matrices column by column (HLSL's default packing)
// sees the model matrix at offset 0 and the inverse transpose of the model matrix at offset 64.
struct InstanceData
{
    Mat4 ModelTransposed;
    Mat4 InverseModel;
    Mat4 Identity;
};

// One element of "gInstanceIndexData": record k of a group's visible list is drawn as instance k.
struct InstanceIndex
{
    uint32_t Index = 0;
    uint32_t Padding[3] = {};
};

static_assert(sizeof(InstanceData) == 192);
static_assert(offsetof(InstanceData, InverseModel) == 64);
static_assert(offsetof(InstanceData, Identity) == 128);
static_assert(sizeof(InstanceIndex) == 16);

// The model matrix both visitors and the instancing records use: the node's cached world matrix followed by
// its world scale, so the world translation is scaled as well.
Mat4 InstanceModelMatrix(const MeshNode& node);
// The record of node: its model matrix transposed, the inverse of the model matrix, the identity.
InstanceData MakeInstanceData(const MeshNode& node);
