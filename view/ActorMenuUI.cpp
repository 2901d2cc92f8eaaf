/*
 * Runs the debug windows once per drawn frame and carries out what they ask for. OnRender records
 * the frame time, lets the inspector draw, takes over the selection it returns and then performs a
 * requested save, whose outcome goes back to the inspector for its next drawing. The selected
 * actor's name and transform are copies, refreshed by SelectActor each time the actor window is
 * drawn.
 */
#include "view/ActorMenuUI.h"

#include "actors/Actor.h"
#include "actors/IEngineLogic.h"
#include "actors/TransformComponent.h"
#include "logic/BaseEngineLogic.h"
#include "logic/WorldWriter.h"
#include "view/IGuiLayer.h"

#include <imgui.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

ActorMenuUI::ActorMenuUI(ProcessManager* processManager, std::shared_ptr<IGuiLayer> gui,
                         FrameStatsSource statsSource, FreeCameraSource freeCamera)
    : processManager(processManager), gui(std::move(gui)), statsSource(std::move(statsSource)),
      freeCamera(std::move(freeCamera))
{
    SelectActor(0);
}

void ActorMenuUI::SelectActor(ActorId id)
{
    // The record is reset before the lookup, so an actor that cannot be found keeps its id but
    // shows no name or transform of the one before.
    selectedActorId = id;
    hasTransform = false;
    transform = Mat4::Identity();
    actorName.clear();
    if (id == 0)
        return;
    const auto logic = IEngineLogic::GetCurrent();
    const std::shared_ptr<Actor> actor = logic ? logic->GetActor(id).lock() : nullptr;
    if (!actor)
        return;
    actorName = actor->GetName();
    if (const auto component = LockComponent<TransformComponent>(actor))
    {
        transform = component->GetTransform();
        hasTransform = true;
    }
}

int32_t ActorMenuUI::OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList>)
{
    // Measured between totals: 100 then 116 gives 16. The first frame has no predecessor, as
    // lastTotal is -1, and uses the delta passed in.
    const int64_t frameTime =
        lastTotal >= 0 && delta.total > lastTotal ? delta.total - lastTotal : delta.delta;
    lastTotal = delta.total;
    frameTimes.Add(delta.total, frameTime);
    // Windows go into the GUI's frame, which the view starts before the elements draw.
    if (!gui || !ImGui::GetCurrentContext())
        return 0;
    // Without a logic of this type the actor window is left out, while the statistics window is
    // still drawn.
    const auto logic = std::dynamic_pointer_cast<BaseEngineLogic>(IEngineLogic::GetCurrent());
    if (logic)
    {
        const ActorId shown = inspector.DrawActorsWindow(logic->GetActors(), selectedActorId);
        // The record follows the selection and the edits made to it this frame.
        SelectActor(shown);
        if (inspector.TakeSaveRequest())
            SaveWorldNow(*logic);
    }
    const ViewStatus status{freeCamera && freeCamera(), logic && logic->IsPaused()};
    inspector.DrawStatsWindow(frameTimes, statsSource ? statsSource() : FrameStats{}, status);
    return 0;
}

void ActorMenuUI::SaveWorldNow(const BaseEngineLogic& logic)
{
    const WorldWriteResult saved = SaveWorld(logic, logic.GetWorldFiles().savedWorlds, std::time(nullptr));
    if (!saved.error.empty())
    {
        std::fprintf(stderr, "Save world: %s\n", saved.error.c_str());
        inspector.SetSaveStatus("not saved", saved.error);
        return;
    }
    std::error_code error;
    // The error_code overload reports failure without throwing; the path is then shown as the save
    // returned it.
    std::filesystem::path shown = std::filesystem::absolute(saved.worldFile, error);
    if (error)
        shown = saved.worldFile;
    std::printf("Saved the world to %s\n", shown.c_str());
    std::fflush(stdout);
    inspector.SetSaveStatus("saved", shown.string());
}

LRESULT ActorMenuUI::MsgProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return gui && gui->MsgProc(window, message, wParam, lParam) != 0 ? 1 : 0;
}
