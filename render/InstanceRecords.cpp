/*
 * Builds an instance's GPU record from its node's current transform, with one model matrix feeding
 * both transpose and inverse.
 */
#include "render/InstanceRecords.h"

#include "scene/MeshNode.h"

Mat4 InstanceModelMatrix(const MeshNode& node)
{
    const Vec3& scale = node.GetWorldScale();
    return node.GetWorld() * MatrixScaling(scale);
}

InstanceData MakeInstanceData(const MeshNode& node)
{
    const Mat4 model = InstanceModelMatrix(node);
    return {Transpose(model), Inverse(model), Mat4::Identity()};
}
