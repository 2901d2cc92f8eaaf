/*
 * Decides whether a material counts as transparent and records a mesh's draw into a command list.
 * The two functions are independent: DrawMesh does not look at the material, so callers must
 * filter and bind materials themselves.
 */
#include "render/MeshDraw.h"

#include "d3d12/CommandList.h"
#include "d3d12/IndexBuffer.h"
#include "d3d12/VertexBuffer.h"
#include "render/model/Material.h"
#include "render/model/Mesh.h"
#include "render/model/TextureType.h"

bool IsTransparent(const Material& material)
{
    const MaterialProperties& properties = material.GetMaterialProperties();
    return properties.Opacity < 1.0f || (properties.TextureFlags & TextureFlagBit(TextureType::Opacity)) != 0;
}

void DrawMesh(CommandList& commandList, const Mesh& mesh, uint32_t instanceCount)
{
    // Topology and vertex buffers are set before the counts are known, so a mesh with nothing to
    // draw still changes the list's state.
    commandList.SetPrimitiveTopology(mesh.GetPrimitiveTopology());
    for (const auto& [slot, vertexBuffer] : mesh.GetVertexBuffers())
    {
        commandList.SetVertexBuffer(slot, vertexBuffer);
    }

    const std::shared_ptr<IndexBuffer>& indexBuffer = mesh.GetIndexBuffer();
    // An index buffer holding no indices counts as absent, which leads to the non-indexed draw.
    const size_t indexCount = indexBuffer ? indexBuffer->GetNumIndices() : 0;
    const Mesh::VertexBufferMap& vertexBuffers = mesh.GetVertexBuffers();
    // A null buffer in the lowest slot gives 0 vertices, even if higher slots hold some.
    const size_t vertexCount = !vertexBuffers.empty() && vertexBuffers.begin()->second
                                   ? vertexBuffers.begin()->second->GetNumVertices()
                                   : 0;

    if (indexCount > 0)
    {
        commandList.SetIndexBuffer(indexBuffer);
        commandList.DrawIndexed(static_cast<uint32_t>(indexCount), instanceCount);
    }
    else if (vertexCount > 0)
    {
        commandList.Draw(static_cast<uint32_t>(vertexCount), instanceCount);
    }
}
