/*
 * Draws the scene into off-screen colour and depth targets and copies the result to the renderer's
 * own. A frame first settles target size, camera and instance records, then records the shadow
 * pass, then the opaque main pass, and ends with the copy. The order matters: culling needs the
 * fitted camera, and the main pass samples the copy that the shadow pass leaves in
 * shadowCopyTexture. Between frames, an event listener marks instance data as stale when a drawn
 * instance moves.
 */
#include "render/ScreenElementScene.h"

#include "actors/IEngineLogic.h"
#include "d3d12/CommandList.h"
#include "d3d12/D3DRenderer12.h"
#include "d3d12/Device.h"
#include "d3d12/Texture.h"
#include "events/IEventManager.h"
#include "events/SceneEvents.h"
#include "render/FrameSteps.h"
#include "render/LightManager.h"
#include "render/MeshManager.h"
#include "render/RenderContext.h"
#include "render/SceneVisitor.h"
#include "render/ShadowManager.h"
#include "render/ShadowSceneVisitor.h"
#include "render/effects/EffectInstancedPSO.h"
#include "render/effects/EffectPSO.h"
#include "render/effects/EffectShadowInstancedPSO.h"
#include "render/effects/EffectShadowPSO.h"
#include "scene/BasicCameraNode.h"
#include "scene/MeshNode.h"
#include "scene/QualifierNode.h"
#include "scene/ShadowCameraNode.h"

#include <directx/d3dx12.h>

#include <algorithm>
#include <stdexcept>

namespace
{
// The off-screen colour target's own clear value; each frame clears to the world's background instead.
constexpr float kColorClearValue[4] = {0.4f, 0.6f, 0.9f, 1.0f};

// Runs inside the base-class initialiser, so a missing renderer or device throws before any
// manager is built.
std::shared_ptr<D3DRenderer12> RequireRenderer(std::shared_ptr<D3DRenderer12> renderer)
{
    if (!renderer || !renderer->GetDevice())
        throw std::invalid_argument("ScreenElementScene needs an initialised renderer.");
    return renderer;
}

// Compares width and height only, not format. That lets a D32_FLOAT shadow map match its R32_FLOAT
// copy; callers must make sure by other means that the formats can be copied.
bool SameSize(const Texture& a, const Texture& b)
{
    const D3D12_RESOURCE_DESC descA = a.GetD3D12ResourceDesc();
    const D3D12_RESOURCE_DESC descB = b.GetD3D12ResourceDesc();
    return descA.Width == descB.Width && descA.Height == descB.Height;
}

// An instanced mesh node that the mesh manager draws: its move changes the instance records.
bool IsDrawnInstance(const std::shared_ptr<SceneNode>& node, const MeshManager& meshManager)
{
    const auto mesh = std::dynamic_pointer_cast<MeshNode>(node);
    return mesh && mesh->IsInstanced() && meshManager.HasGroup(mesh);
}

// Reads what culling left in the mesh manager, so it must follow CullInstances. Two groups with 3
// and 5 visible instances give visibleInstances = 8, however few draw calls they took.
FrameStats CountFrame(MeshManager& meshManager, const LightManager& lightManager, uint32_t drawCalls)
{
    FrameStats stats;
    stats.drawCalls = drawCalls;
    for (const auto& [group, visible] : meshManager.GetVisibleInstances())
        stats.visibleInstances += static_cast<uint32_t>(visible.size());
    stats.lights =
        static_cast<uint32_t>(lightManager.GetDirectionalLights().size() +
                              lightManager.GetPointLights().size() + lightManager.GetSpotLights().size());
    return stats;
}
} // namespace

// The Scene base is initialised before the members, so it gets its device from a copy of
// sceneRenderer; only afterwards is the pointer moved into renderer. The body therefore uses
// renderer, as sceneRenderer is empty by then.
ScreenElementScene::ScreenElementScene(std::shared_ptr<D3DRenderer12> sceneRenderer)
    : Scene(RequireRenderer(sceneRenderer)->GetDevice()), renderer(std::move(sceneRenderer))
{
    const std::shared_ptr<Device> device = renderer->GetDevice();
    const std::shared_ptr<Texture> backBuffer =
        renderer->GetRenderTarget()->GetTexture(AttachmentPoint::Color0);
    // The off-screen colour target takes the back buffer's format because CopyResource converts
    // nothing. The fixed format serves only when no back buffer is attached yet.
    colorFormat = backBuffer ? backBuffer->GetD3D12ResourceDesc().Format : DXGI_FORMAT_R8G8B8A8_UNORM;
    width = renderer->GetWidth();
    height = renderer->GetHeight();
    // Needs colorFormat, width and height, which have no initialisers of their own and are set
    // just above.
    CreateTargets();

    litEffect = std::make_shared<EffectPSO>(device, true, false);
    litInstancedEffect = std::make_shared<EffectInstancedPSO>(device, colorFormat, depthFormat);

    if (IEventManager* events = IEventManager::Get())
    {
        events->AddListener(MakeDelegate(this, &ScreenElementScene::OnModifiedSceneComponent),
                            EvtData_Modified_Scene_Component::kEventType);
    }
}

ScreenElementScene::~ScreenElementScene()
{
    // The listener was registered with this, so it has to go before the object does. The delegate
    // is built again from the same object and method to name the one to remove.
    if (IEventManager* events = IEventManager::Get())
    {
        events->RemoveListener(MakeDelegate(this, &ScreenElementScene::OnModifiedSceneComponent),
                               EvtData_Modified_Scene_Component::kEventType);
    }
    shadowCopyTexture.reset();
    shadowInstancedEffect.reset();
    shadowEffect.reset();
    litInstancedEffect.reset();
    litEffect.reset();
    for (uint32_t i = 0; i < static_cast<uint32_t>(AttachmentPoint::NumAttachmentPoints); ++i)
        renderTarget.AttachTexture(static_cast<AttachmentPoint>(i), nullptr);
}

void ScreenElementScene::CreateTargets()
{
    const std::shared_ptr<Device> device = renderer->GetDevice();
    D3D12_CLEAR_VALUE colorClear = {};
    colorClear.Format = colorFormat;
    std::copy(std::begin(kColorClearValue), std::end(kColorClearValue), colorClear.Color);
    // One array slice, one mip level and one sample. CopyResource needs both textures to have the
    // same layout, and a mip count of 0 would ask for a full chain.
    const D3D12_RESOURCE_DESC colorDesc = CD3DX12_RESOURCE_DESC::Tex2D(
        colorFormat, width, height, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    const std::shared_ptr<Texture> colorTexture = device->CreateTexture(colorDesc, &colorClear);
    colorTexture->SetName(L"Color Render Target");

    D3D12_CLEAR_VALUE depthClear = {};
    depthClear.Format = depthFormat;
    // The same depth, 1.0, that OnRender clears to; D3D12 clears fastest when the value equals the
    // one given at creation.
    depthClear.DepthStencil = {1.0f, 0};
    const D3D12_RESOURCE_DESC depthDesc = CD3DX12_RESOURCE_DESC::Tex2D(
        depthFormat, width, height, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    const std::shared_ptr<Texture> depthTexture = device->CreateTexture(depthDesc, &depthClear);
    depthTexture->SetName(L"Depth Render Target");

    renderTarget.AttachTexture(AttachmentPoint::Color0, colorTexture);
    renderTarget.AttachTexture(AttachmentPoint::DepthStencil, depthTexture);
    viewport = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
}

void ScreenElementScene::KeepTargetsSized()
{
    // Going from 1280×720 to 1920×1080 rebuilds both targets and the viewport once; the next frame
    // finds the sizes equal and returns here.
    if (renderer->GetWidth() == width && renderer->GetHeight() == height)
        return;
    width = renderer->GetWidth();
    height = renderer->GetHeight();
    // Frames still in flight keep the old textures alive through their command lists.
    CreateTargets();
}

int32_t ScreenElementScene::OnRestore()
{
    if (GetRoot())
        GetRoot()->OnRestore();
    return 0;
}

int32_t ScreenElementScene::OnLostDevice()
{
    if (GetRoot())
        GetRoot()->OnLostDevice();
    return 0;
}

void ScreenElementScene::OnUpdate(const GameTimerDelta&)
{
    if (GetRoot())
        GetRoot()->OnUpdate();
}

int32_t ScreenElementScene::OnRender(const GameTimerDelta& timer, std::shared_ptr<CommandList> commandList)
{
    // Comes before the texture references below are taken, since a resize replaces both textures.
    KeepTargetsSized();
    const std::shared_ptr<SceneNode> group = GetRoot() ? GetRoot()->GetDefaultGroup() : nullptr;
    if (!group || !commandList)
        return 0;
    CommandList& list = *commandList;

    // Done before the view is read, so that the drift shows in this frame.
    if (const auto logic = IEngineLogic::GetCurrent())
        FrameSteps::DriftCamera(*logic, timer);

    const Texture& colorTexture = *renderTarget.GetTexture(AttachmentPoint::Color0);
    const Texture& depthTexture = *renderTarget.GetTexture(AttachmentPoint::DepthStencil);
    const RendererColor background = renderer->GetBackgroundColor();
    const float clearColor[4] = {background.r, background.g, background.b, background.a};

    // Without a camera there is nothing to look through: the picture is the background alone.
    const auto camera = std::dynamic_pointer_cast<BasicCameraNode>(RenderContext::GetCamera());
    if (!camera)
    {
        list.ClearTexture(colorTexture, clearColor);
        // The depth target was not cleared on this path and may hold an earlier frame, so only
        // colour is copied. frameStats also keeps its earlier counts.
        TransferToBackBuffer(list, false);
        return 0;
    }
    // Must precede the reading of projection and the culling, or a resized window would be culled
    // and drawn with the old aspect.
    FrameSteps::FitCameraAspect(*camera, width, height);
    const Mat4& view = camera->GetView();
    const Mat4& projection = camera->GetProjection();

    // Instance records changed since the last frame go up before anything reads them.
    GetMeshManager()->UploadPendingGroups(list);
    FrameSteps::CullInstances(*GetMeshManager(), camera->GetFrustum());
    GetLightManager()->UpdateLights(view);
    // Taken before the shadow pass, so the frame's count covers both passes. With 10 draws on the
    // list here, 4 for shadows and 16 for the main pass, the list ends at 30 and drawCalls is 20.
    const uint32_t drawsBefore = list.GetNumDraws();

    // Sets its own viewport, scissor and render target, which is why the main pass binds all of
    // its own afterwards.
    const bool shadowed = RenderShadowPass(list, timer);
    // A shadow copy or transform left from a camera that is gone is not shown.
    const std::shared_ptr<Texture> shadowMap = shadowed ? shadowCopyTexture : nullptr;
    // RenderShadowPass sets these two values itself when it succeeds. The non-instanced effect
    // gets its shadow map through the visitor, mesh by mesh.
    if (!shadowed)
    {
        litEffect->SetShadowMatrix(Mat4::Identity());
        litInstancedEffect->SetShadowMap(nullptr);
    }

    litEffect->SetFogProperties(GetFogColor(), GetFogStart(), GetFogRange());
    litInstancedEffect->SetFogProperties(GetFogColor(), GetFogStart(), GetFogRange());
    litEffect->SetLightManager(GetLightManager());
    litInstancedEffect->SetLightManager(GetLightManager());
    litInstancedEffect->SetShadowManager(GetShadowManager());
    litInstancedEffect->SetMeshManager(GetMeshManager());
    litInstancedEffect->SetViewMatrix(view);
    litInstancedEffect->SetProjectionMatrix(projection);
    litInstancedEffect->SetDepthRange(camera->GetNear(), camera->GetFar());
    litInstancedEffect->SetRenderTargetSize(static_cast<float>(width), static_cast<float>(height));
    // The false selects the opaque pass: meshes with a transparent material are skipped. The
    // visitor keeps a reference to litEffect and applies it during the walk, so settings made
    // after this line still count, but they must be complete before Accept.
    SceneVisitor visitor(list, camera, *litEffect, false, shadowMap);
    litEffect->SetViewMatrix(view);
    litEffect->SetProjectionMatrix(projection);

    list.ClearTexture(colorTexture, clearColor);
    list.ClearDepthStencilTexture(depthTexture, 1.0f);
    list.SetViewport(viewport);
    list.SetScissorRect(scissorRect);
    list.SetRenderTarget(renderTarget);
    // The visitor passes over instanced nodes and the instanced effect draws those afterwards into
    // the same targets, so the shared depth buffer sorts out which surface is in front.
    group->Accept(visitor);
    litInstancedEffect->DrawInstances(list, timer);
    frameStats = CountFrame(*GetMeshManager(), *GetLightManager(), list.GetNumDraws() - drawsBefore);

    TransferToBackBuffer(list, true);
    return 0;
}

bool ScreenElementScene::RenderShadowPass(CommandList& commandList, const GameTimerDelta& timer)
{
    const std::shared_ptr<ShadowManager>& shadows = GetShadowManager();
    const std::shared_ptr<ShadowCameraNode> camera = shadows->GetShadowCamera();
    const std::shared_ptr<Texture> shadowMap = shadows->GetShadowMap();
    const std::shared_ptr<SceneNode> group = GetRoot()->GetDefaultGroup();
    // Leaves before anything is recorded or any effect is created. The default group is not tested
    // here, because OnRender has already returned without one.
    if (!camera || !shadowMap || !shadowMap->IsValid())
        return false;

    const std::shared_ptr<Device> device = renderer->GetDevice();
    // Both shadow effects are built on the first frame that has a shadow camera and are kept from
    // then on, even while no camera is present.
    if (!shadowEffect)
        shadowEffect = std::make_shared<EffectShadowPSO>(device, shadows);
    if (!shadowInstancedEffect)
        shadowInstancedEffect = std::make_shared<EffectShadowInstancedPSO>(device, shadows);

    shadowInstancedEffect->SetMeshManager(GetMeshManager());
    shadowInstancedEffect->SetViewMatrix(camera->GetView());
    shadowInstancedEffect->SetProjectionMatrix(camera->GetProjection());
    shadowInstancedEffect->SetDepthRange(0.0f, camera->GetBoundingBox().Extents.z);
    shadowInstancedEffect->SetRenderTargetSize(static_cast<float>(camera->GetWidth()),
                                               static_cast<float>(camera->GetHeight()));
    shadowEffect->SetViewMatrix(camera->GetView());
    shadowEffect->SetProjectionMatrix(camera->GetProjection());
    ShadowSceneVisitor visitor(commandList, camera, *shadowEffect);

    commandList.ClearDepthStencilTexture(*shadowMap, 1.0f);
    commandList.SetViewport(shadows->GetViewport());
    commandList.SetScissorRect(shadows->GetScissorRect());
    commandList.SetRenderTarget(shadows->GetRenderTarget());
    group->Accept(visitor);
    shadowInstancedEffect->DrawInstances(commandList, timer);

    // Lit shading needs the transform and the depth copy from the same camera, so both are set in
    // this pass.
    litEffect->SetShadowMatrix(camera->GetShadowTransform());
    // Must come before the copy: on the first shadow pass there is no destination texture yet.
    KeepShadowCopySized(*shadowMap);
    commandList.CopyResource(*shadowCopyTexture, *shadowMap);
    litInstancedEffect->SetShadowMap(shadowCopyTexture);
    return true;
}

void ScreenElementScene::KeepShadowCopySized(const Texture& shadowMap)
{
    // A new shadow map of the same size reuses the copy, since each shadow pass overwrites it
    // whole. A change from 1024×1024 to 2048×2048 makes a new one.
    if (shadowCopyTexture && SameSize(*shadowCopyTexture, shadowMap))
        return;
    const D3D12_RESOURCE_DESC mapDesc = shadowMap.GetD3D12ResourceDesc();
    // R32_FLOAT belongs to the same format family as the map's D32_FLOAT, so D3D12 can copy
    // between them, and shaders can sample it as an ordinary texture.
    const D3D12_RESOURCE_DESC copyDesc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_R32_FLOAT, mapDesc.Width, mapDesc.Height, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_NONE);
    shadowCopyTexture = renderer->GetDevice()->CreateTexture(copyDesc);
    shadowCopyTexture->SetName(L"Shadow Texture");
}

void ScreenElementScene::TransferToBackBuffer(CommandList& commandList, bool withDepth)
{
    // One sample per pixel, so a copy (a multisampled target would be resolved instead).
    RenderTarget* target = renderer->GetRenderTarget();
    const std::shared_ptr<Texture> backBuffer = target->GetTexture(AttachmentPoint::Color0);
    const std::shared_ptr<Texture>& colorTexture = renderTarget.GetTexture(AttachmentPoint::Color0);
    // The off-screen targets follow the renderer's size at the start of the frame; a back buffer of another
    // size keeps the renderer's own clear rather than take a copy that does not fit.
    if (backBuffer && SameSize(*backBuffer, *colorTexture))
        commandList.CopyResource(*backBuffer, *colorTexture);
    const std::shared_ptr<Texture> depthBuffer = target->GetTexture(AttachmentPoint::DepthStencil);
    const std::shared_ptr<Texture>& depthTexture = renderTarget.GetTexture(AttachmentPoint::DepthStencil);
    // Tested apart from colour, so either copy can happen without the other.
    if (withDepth && depthBuffer && SameSize(*depthBuffer, *depthTexture))
        commandList.CopyResource(*depthBuffer, *depthTexture);
}

void ScreenElementScene::OnModifiedSceneComponent(IEventDataPtr event)
{
    const auto data = std::dynamic_pointer_cast<SceneComponentEventData>(event);
    // The event holds the node weakly; a node destroyed before delivery, or an event of another
    // type, ends the handler here.
    const std::shared_ptr<SceneNode> node = data ? data->GetSceneNode().lock() : nullptr;
    if (!node)
        return;
    const MeshManager& meshes = *GetMeshManager();
    // The event names a component's base node; its mesh tree hangs directly below it.
    const bool moved = IsDrawnInstance(node, meshes) ||
                       std::any_of(node->GetChildren().begin(), node->GetChildren().end(),
                                   [&meshes](const auto& child) { return IsDrawnInstance(child, meshes); });
    // One matching node refreshes all instances, not just its own. HasGroup limits this to nodes
    // that this scene's mesh manager draws. OnRender uploads pending groups before it culls.
    if (moved)
        GetMeshManager()->UpdateAllInstances();
}
