#pragma once

#include "events/Types.h"
#include "math/Matrix.h"
#include "render/FrameStats.h"
#include "view/ActorInspector.h"
#include "view/BaseUI.h"
#include "view/FrameTimeHistory.h"

#include <functional>
#include <memory>
#include <string>

class BaseEngineLogic;
class IGuiLayer;
class ProcessManager;

// The human view's debug layer, present when the options' DebugUI is on. It hands window input to the GUI
// before the scene sees it, and draws the actor inspector and frame statistics windows into the GUI's frame.
// It keeps a record of the selected actor: its id, name and transform.
class ActorMenuUI : public BaseUI
{
public:
    using FrameStatsSource = std::function<FrameStats()>;
    using FreeCameraSource = std::function<bool()>;

    // processManager is the owning view's, which outlives the menu. gui may be empty: the menu then passes no
    // message on and draws nothing. statsSource gives the scene's counts of its latest frame, freeCamera
    // whether the view looks through its free camera.
    ActorMenuUI(ProcessManager* processManager, std::shared_ptr<IGuiLayer> gui,
                FrameStatsSource statsSource = {}, FreeCameraSource freeCamera = {});

    int32_t OnRestore() override { return 0; }
    int32_t OnLostDevice() override { return 0; }
    // Builds the debug windows in the GUI's current frame; the GUI draws them after every element. The frame
    // times plotted are the real ones between drawn frames, also while the world is paused (its delta is
    // then the world's).
    int32_t OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList> commandList) override;
    void OnUpdate(const GameTimerDelta&) override {}
    // 1: drawn after the scene element (0), offered input before it.
    int32_t GetZOrder() const override { return 1; }
    void SetZOrder(int32_t) override {}
    // Nonzero exactly when the GUI's message handler wants the message.
    LRESULT MsgProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // Makes id the selected actor and copies its name and transform from the logic (nothing for id 0 or an
    // actor the logic does not have).
    void SelectActor(ActorId id);
    ActorId GetSelectedActorId() const { return selectedActorId; }
    bool HasTransform() const { return hasTransform; }
    const Mat4& GetTransform() const { return transform; }
    const std::string& GetActorName() const { return actorName; }
    const FrameTimeHistory& GetFrameTimes() const { return frameTimes; }

private:
    // Saves the logic's world into its saved-worlds folder and says where (stdout and the inspector), or why
    // not (stderr and the inspector).
    void SaveWorldNow(const BaseEngineLogic& logic);

    ProcessManager* processManager;
    ActorId selectedActorId = 0;
    bool hasTransform = false;
    Mat4 transform = Mat4::Identity();
    std::string actorName;
    std::shared_ptr<IGuiLayer> gui;
    FrameStatsSource statsSource;
    FreeCameraSource freeCamera;
    FrameTimeHistory frameTimes;
    int64_t lastTotal = -1;
    ActorInspector inspector;
};
