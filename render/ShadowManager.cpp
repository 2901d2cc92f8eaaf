/*
 * Keeps shadow cameras by name and a depth-only render target sized for the first of them. Adding
 * a camera, or removing one while others remain, rebuilds the map; removing the last detaches it.
 * The scene's shadow pass reads camera, map, viewport and scissor from here each frame.
 */
#include "render/ShadowManager.h"

#include "d3d12/Device.h"
#include "d3d12/Texture.h"
#include "scene/ShadowCameraNode.h"

#include <directx/d3dx12.h>

#include <utility>

ShadowManager::ShadowManager(std::shared_ptr<Device> device) : device(std::move(device)) {}

void ShadowManager::AddShadowCamera(const std::shared_ptr<SceneNode>& node)
{
    auto camera = std::dynamic_pointer_cast<ShadowCameraNode>(node);
    if (!camera)
    {
        return;
    }
    // A camera of the same name is replaced. std::move is only a cast here; the pointer empties
    // during the assignment, after GetName has been called.
    shadowCameras[camera->GetName()] = std::move(camera);
    CreateShadowMap();
}

void ShadowManager::RemoveShadowCamera(const std::shared_ptr<SceneNode>& node)
{
    const auto camera = std::dynamic_pointer_cast<ShadowCameraNode>(node);
    if (!camera)
    {
        return;
    }
    // Only this very camera: a later one registered under the same name has replaced it and stays.
    const auto found = shadowCameras.find(camera->GetName());
    if (found == shadowCameras.end() || found->second != camera)
    {
        return;
    }
    shadowCameras.erase(found);
    if (shadowCameras.empty())
    {
        // Releases the map along with the last camera, so GetShadowMap no longer returns a texture
        // nobody renders to.
        renderTarget.AttachTexture(AttachmentPoint::DepthStencil, nullptr);
        viewport = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    CreateShadowMap();
}

std::shared_ptr<ShadowCameraNode> ShadowManager::GetShadowCamera() const
{
    return shadowCameras.empty() ? nullptr : shadowCameras.begin()->second;
}

std::shared_ptr<Texture> ShadowManager::GetShadowMap() const
{
    return renderTarget.GetTexture(AttachmentPoint::DepthStencil);
}

void ShadowManager::CreateShadowMap()
{
    const std::shared_ptr<ShadowCameraNode> camera = GetShadowCamera();
    if (!camera)
    {
        return;
    }
    // The size is read only here, so a camera resized later keeps its old map until the next
    // rebuild.
    const auto width = static_cast<UINT64>(camera->GetWidth());
    const auto height = static_cast<UINT>(camera->GetHeight());
    viewport = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    scissorRect = {0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
    // Without a device the viewport and scissor are still set, but no map is attached.
    if (!device)
    {
        return;
    }
    const D3D12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_D32_FLOAT, width, height, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    // Matches the 1.0 that the shadow pass clears to, the farthest depth.
    const CD3DX12_CLEAR_VALUE clearValue(DXGI_FORMAT_D32_FLOAT, 1.0f, 0);
    std::shared_ptr<Texture> shadowMap = device->CreateTexture(desc, &clearValue);
    shadowMap->SetName(L"Shadow Render Target");
    renderTarget.AttachTexture(AttachmentPoint::DepthStencil, std::move(shadowMap));
}
