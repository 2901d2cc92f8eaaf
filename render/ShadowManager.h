#pragma once

#include "d3d12/RenderTarget.h"

#include <directx/d3d12.h>

#include <memory>
#include <string>
#include <unordered_map>

class Device;
class SceneNode;
class ShadowCameraNode;
class Texture;

// Keeps the scene's shadow cameras and owns the shadow map: a D32_FLOAT texture sized for the first shadow
// camera, the render target it is the depth attachment of, and the viewport and scissor of the shadow pass.
class ShadowManager
{
public:
    // Without a device (tests of the bookkeeping) cameras are kept but no shadow map is made.
    explicit ShadowManager(std::shared_ptr<Device> device);

    // Registers node when it is a ShadowCameraNode (a later camera with the same name replaces an earlier
    // one) and rebuilds the shadow map for the first camera. Other nodes are ignored.
    void AddShadowCamera(const std::shared_ptr<SceneNode>& node);
    // Drops the camera; the shadow pass stops once none is left.
    void RemoveShadowCamera(const std::shared_ptr<SceneNode>& node);
    // The first camera of the table in iteration order; empty without any.
    std::shared_ptr<ShadowCameraNode> GetShadowCamera() const;

    DXGI_FORMAT GetDepthFormat() const { return DXGI_FORMAT_D32_FLOAT; }
    const RenderTarget& GetRenderTarget() const { return renderTarget; }
    std::shared_ptr<Texture> GetShadowMap() const;
    const D3D12_VIEWPORT& GetViewport() const { return viewport; }
    const D3D12_RECT& GetScissorRect() const { return scissorRect; }

private:
    void CreateShadowMap();

    std::shared_ptr<Device> device;
    std::unordered_map<std::string, std::shared_ptr<ShadowCameraNode>> shadowCameras;
    RenderTarget renderTarget;
    D3D12_VIEWPORT viewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    D3D12_RECT scissorRect{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
};
