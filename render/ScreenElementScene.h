#pragma once

#include "d3d12/RenderTarget.h"
#include "events/EventData.h"
#include "render/FrameStats.h"
#include "render/IScreenElement.h"
#include "render/Scene.h"

#include <directx/d3d12.h>

#include <cstdint>
#include <memory>

class D3DRenderer12;
class EffectInstancedPSO;
class EffectPSO;
class EffectShadowInstancedPSO;
class EffectShadowPSO;
class Texture;

// The human view's 3D layer, and the scene itself. Each frame it moves "camera1", culls the instances
// against the camera, updates the lights, renders the shadow map, draws the opaque meshes into its
// off-screen colour and depth targets and copies them into the back buffer and the depth buffer.
class ScreenElementScene : public IScreenElement, public Scene
{
public:
    explicit ScreenElementScene(std::shared_ptr<D3DRenderer12> renderer);
    ~ScreenElementScene() override;

    int32_t OnRestore() override;
    int32_t OnLostDevice() override;
    int32_t OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList> commandList) override;
    void OnUpdate(const GameTimerDelta& delta) override;
    int32_t GetZOrder() const override { return 0; }
    void SetZOrder(int32_t) override {}
    bool IsVisible() const override { return visible != 0; }
    void SetVisible(bool value) override { visible = value ? 1 : 0; }
    LRESULT MsgProc(HWND, uint32_t, WPARAM, LPARAM) override { return 0; }

    // Listener of EvtData_Modified_Scene_Component: an instanced node that moved asks for new instance data.
    void OnModifiedSceneComponent(IEventDataPtr event);

    const RenderTarget& GetRenderTarget() const { return renderTarget; }
    // The counts of the latest frame drawn with a camera.
    const FrameStats& GetFrameStats() const { return frameStats; }
    // The R32_FLOAT copy of the shadow map the lit effects read; empty before the first shadow pass.
    const std::shared_ptr<Texture>& GetShadowCopyTexture() const { return shadowCopyTexture; }

private:
    // The colour and depth targets and the viewport at width × height.
    void CreateTargets();
    // The off-screen targets take the renderer's size when the window was resized.
    void KeepTargetsSized();
    // The shadow pass of the first shadow camera; false (nothing recorded) without one.
    bool RenderShadowPass(CommandList& commandList, const GameTimerDelta& timer);
    // The shadow copy matches the shadow map, which is rebuilt whenever the first shadow camera changes.
    void KeepShadowCopySized(const Texture& shadowMap);
    // The colour texture (and the depth texture when given) into the renderer's target, when sizes agree.
    void TransferToBackBuffer(CommandList& commandList, bool withDepth);

    std::shared_ptr<D3DRenderer12> renderer;
    int32_t visible = 1;
    RenderTarget renderTarget;
    DXGI_FORMAT colorFormat;
    DXGI_FORMAT depthFormat = DXGI_FORMAT_D32_FLOAT;
    uint32_t width;
    uint32_t height;
    std::shared_ptr<EffectPSO> litEffect;
    std::shared_ptr<EffectInstancedPSO> litInstancedEffect;
    std::shared_ptr<EffectShadowPSO> shadowEffect;
    std::shared_ptr<EffectShadowInstancedPSO> shadowInstancedEffect;
    std::shared_ptr<Texture> shadowCopyTexture;
    D3D12_VIEWPORT viewport;
    D3D12_RECT scissorRect{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
    FrameStats frameStats;
};
