#pragma once

#include "events/EventData.h"
#include "logic/IEngineView.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Actor;
class ActorMenuUI;
class CameraNode;
class IGuiLayer;
class IKeyboardHandler;
class IPointerHandler;
class IRenderer;
class IScreenElement;
class MovementController;
class ProcessManager;
class Scene;

// The view a person looks through: it owns the 3D scene (through its scene element), an ordered list of
// screen elements it draws every frame and offers window input to, its own process manager and the camera
// the scene is seen through. It also applies the scene settings of a world file.
class HumanView : public IEngineView
{
public:
    // The interval below which a second frame is not drawn: 16,000 ns (16 microseconds).
    static constexpr double kMinimumDrawInterval = 16000.0;

    // sceneElement and scene are one object in the program (a ScreenElementScene); the view draws the first
    // and adds scene nodes to the second. The scene element joins the element list with the first world.
    // With the application's DebugUI on, the view gets the GUI the installed creator makes (GuiLayerSlot) and
    // the actor menu, first in its element list; with it off there is neither.
    HumanView(std::shared_ptr<IRenderer> renderer, std::shared_ptr<IScreenElement> sceneElement,
              std::shared_ptr<Scene> scene);
    template <class SceneElement>
    requires std::derived_from<SceneElement, IScreenElement> && std::derived_from<SceneElement, Scene>
    HumanView(std::shared_ptr<IRenderer> renderer, const std::shared_ptr<SceneElement>& sceneElement)
        : HumanView(std::move(renderer), std::shared_ptr<IScreenElement>(sceneElement),
                    std::shared_ptr<Scene>(sceneElement))
    {
    }
    ~HumanView() override;
    HumanView(const HumanView&) = delete;
    HumanView& operator=(const HumanView&) = delete;

    int32_t OnRestore() override;
    int32_t OnLostDevice() override;
    void OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList> commandList) override;
    void OnUpdate(const GameTimerDelta& delta) override;
    int32_t GetType() const override { return kHumanView; }
    const std::string& GetTypeName() const override;
    int32_t GetViewId() const override { return viewId; }
    void OnAttach(int32_t id, ActorId actorId) override;
    LRESULT MsgProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) override;

    virtual void PushElement(std::shared_ptr<IScreenElement> element);
    // Removes every entry that refers to element.
    virtual void RemoveElement(const std::shared_ptr<IScreenElement>& element);
    void SetSceneFlag(int32_t value) override;
    void SetRenderingEnabled(bool enabled) override { renderingEnabled = enabled; }
    // Gives the view its movement controller, the free camera, as its one keyboard and pointer handler; the
    // free camera starts from actor's camera (the view's camera when actor has none). Loading a world hands
    // it the actor whose camera the world chose.
    virtual void SetControlledActor(const std::shared_ptr<Actor>& actor);
    // The camera the scene is seen through: the free camera while it is on, else the one the world chose.
    // Empty when no camera was chosen or its node is gone.
    virtual std::shared_ptr<CameraNode> GetCameraNode() const;
    virtual std::shared_ptr<Scene> GetScene() const { return scene; }
    // The camera of the logic's actor of that name; an unknown name or an actor without a camera leaves the
    // camera as it was.
    virtual void SetCameraByName(const std::string& name);
    // Applies the settings of the node's first Scene child, then puts the scene element on screen.
    bool LoadGameDelegate(pugi::xml_node node) override;
    // The settings of the node's first Scene child (camera, background, fog), without putting the scene
    // element on screen again.
    void ApplyWorldSettings(pugi::xml_node node) override;
    virtual void RenderText() {}

    // Draw every frame, without the minimum interval.
    void SetRunFullSpeed(bool value) { runFullSpeed = value; }
    bool IsRenderingEnabled() const { return renderingEnabled; }
    int64_t GetCurrentTick() const { return currentTick; }
    int64_t GetLastDraw() const { return lastDraw; }
    const std::vector<std::shared_ptr<IScreenElement>>& GetScreenElements() const { return screenElements; }
    const std::shared_ptr<IScreenElement>& GetSceneElement() const { return sceneElement; }
    std::shared_ptr<Actor> GetActor() const { return actor.lock(); }
    bool HasDebugUI() const { return debugUI; }
    const std::shared_ptr<ActorMenuUI>& GetActorMenu() const { return actorMenu; }
    const std::shared_ptr<IGuiLayer>& GetGui() const { return gui; }
    std::shared_ptr<Actor> GetControlledActor() const { return controlledActor.lock(); }
    const std::shared_ptr<MovementController>& GetMovementController() const { return movementController; }
    bool IsFreeCameraActive() const;

    // Listeners of EvtData_New_Scene_Component and EvtData_Destroy_Scene_Component.
    void OnNewSceneComponent(IEventDataPtr event);
    void OnDestroySceneComponent(IEventDataPtr event);

private:
    void ApplySceneSettings(pugi::xml_node sceneSettings);
    // The handlers' part of MsgProc.
    void PassToHandlers(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
    // Where the free camera starts: the controlled actor's camera, else the world's.
    std::shared_ptr<CameraNode> ControlledCamera() const;

    int32_t viewId = -1;
    std::weak_ptr<Actor> actor;
    int64_t currentTick = 0;
    int64_t lastDraw = 0;
    bool runFullSpeed = false;
    bool renderingEnabled = true;
    std::shared_ptr<IRenderer> renderer;
    std::unique_ptr<ProcessManager> processManager;
    std::vector<std::shared_ptr<IScreenElement>> screenElements;
    std::shared_ptr<IScreenElement> sceneElement;
    std::shared_ptr<Scene> scene;
    std::weak_ptr<CameraNode> cameraNode;
    std::weak_ptr<Actor> cameraActor;
    std::weak_ptr<Actor> controlledActor;
    std::vector<std::shared_ptr<IPointerHandler>> pointerHandlers;
    std::vector<std::shared_ptr<IKeyboardHandler>> keyboardHandlers;
    std::shared_ptr<MovementController> movementController;
    bool debugUI = false;
    std::shared_ptr<ActorMenuUI> actorMenu;
    std::shared_ptr<IGuiLayer> gui;
};
