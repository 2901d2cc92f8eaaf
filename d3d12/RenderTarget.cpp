/*
 * Keeps one texture slot per attachment point, indexed by the enum's value, and a size refreshed
 * on each attachment of a texture that has a resource.
 */
#include "d3d12/RenderTarget.h"

#include "d3d12/Texture.h"

RenderTarget::RenderTarget() : textures(static_cast<size_t>(AttachmentPoint::NumAttachmentPoints)) {}

void RenderTarget::AttachTexture(AttachmentPoint attachmentPoint, std::shared_ptr<Texture> texture)
{
    // A null or resourceless texture still fills its slot but leaves the earlier size standing.
    if (texture && texture->IsValid())
    {
        const D3D12_RESOURCE_DESC desc = texture->GetD3D12ResourceDesc();
        size = {static_cast<uint32_t>(desc.Width), desc.Height};
    }
    textures[static_cast<size_t>(attachmentPoint)] = std::move(texture);
}

std::shared_ptr<Texture> RenderTarget::GetTexture(AttachmentPoint attachmentPoint) const
{
    return textures[static_cast<size_t>(attachmentPoint)];
}
