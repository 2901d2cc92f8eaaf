#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class Texture;

enum class AttachmentPoint : uint32_t
{
    Color0,
    Color1,
    Color2,
    Color3,
    Color4,
    Color5,
    Color6,
    Color7,
    DepthStencil,
    NumAttachmentPoints
};

struct RenderTargetSize
{
    uint32_t width = 0;
    uint32_t height = 0;
};

// Up to eight colour textures and one depth-stencil texture drawn into together.
class RenderTarget
{
public:
    RenderTarget();

    void AttachTexture(AttachmentPoint attachmentPoint, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(AttachmentPoint attachmentPoint) const;
    const std::vector<std::shared_ptr<Texture>>& GetTextures() const { return textures; }
    // The size of the last texture attached that had a resource.
    RenderTargetSize GetSize() const { return size; }

private:
    std::vector<std::shared_ptr<Texture>> textures;
    RenderTargetSize size;
};
