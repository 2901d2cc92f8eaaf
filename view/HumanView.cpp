/*
 * Joins the player's screen, input and camera for one world. The constructor sets up the optional
 * debug menu and listens for scene nodes to add or remove; LoadGameDelegate then applies the
 * world's settings, pushes the scene element and installs the movement controller. Drawing walks
 * the screen elements in ascending order, while messages walk them in reverse until one takes the
 * message, and only what is left reaches the keyboard and pointer handlers. Actors and cameras are
 * locked on use, so one that has gone is simply passed over.
 */
#include "view/HumanView.h"

#include "actors/Actor.h"
#include "actors/IEngineLogic.h"
#include "app/Application.h"
#include "d3d12/IRenderer.h"
#include "events/IEventManager.h"
#include "events/ProcessManager.h"
#include "events/SceneEvents.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Mouse.h"
#include "render/IScreenElement.h"
#include "render/Scene.h"
#include "render/ScreenElementScene.h"
#include "render/components/CameraComponent.h"
#include "scene/BasicCameraNode.h"
#include "view/ActorMenuUI.h"
#include "view/IGuiLayer.h"
#include "view/IKeyboardHandler.h"
#include "view/IPointerHandler.h"
#include "view/MovementController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{
// A colour channel that is missing or empty keeps 1.0. One that is not a number keeps 1.0 as well, with a
// line on stderr naming the element and the value: a typing error in a world file must not stop the world.
float ReadColorChannel(pugi::xml_node element, const char* channel)
{
    const pugi::xml_attribute attribute = element.attribute(channel);
    const std::string text = attribute.value();
    if (text.empty())
        return 1.0f;
    try
    {
        const float value = std::stof(text);
        // stof also accepts "nan" and "inf"; neither is finite, so both fall through to the same
        // report as text it cannot read.
        if (std::isfinite(value))
            return value;
    }
    catch (const std::logic_error&)
    {
        // invalid_argument and out_of_range alike: reported below.
    }
    std::fprintf(stderr, "Scene settings: %s %s=\"%s\" is not a number, keeping 1.0\n", element.name(),
                 channel, text.c_str());
    return 1.0f;
}

// Alpha is fixed at 1.0 and not read from the element. A missing element has no attributes either,
// so it yields opaque white.
Vec4 ReadColor(pugi::xml_node element)
{
    return {ReadColorChannel(element, "r"), ReadColorChannel(element, "g"), ReadColorChannel(element, "b"),
            1.0f};
}

// The element's text as the C library reads a decimal number, narrowed to float; 0 without element or text.
float ReadNumberText(pugi::xml_node element)
{
    return static_cast<float>(std::strtod(element.child_value(), nullptr));
}
} // namespace

HumanView::HumanView(std::shared_ptr<IRenderer> renderer, std::shared_ptr<IScreenElement> sceneElement,
                     std::shared_ptr<Scene> scene)
    : renderer(std::move(renderer)), processManager(std::make_unique<ProcessManager>()),
      sceneElement(std::move(sceneElement)), scene(std::move(scene))
{
    const Application* application = Application::Get();
    // Without an application there are no options to read and the debug menu stays off.
    debugUI = application && application->GetOptions().DebugUI;
    if (debugUI)
    {
        gui = GuiLayerSlot::Create();
        // Taken from the member, because the parameter of the same name has already been moved
        // from. The weak pointer keeps the menu's callback from holding the scene element alive;
        // if the element has gone or is of another type, the counts are all default.
        const std::weak_ptr<ScreenElementScene> sceneStats =
            std::dynamic_pointer_cast<ScreenElementScene>(this->sceneElement);
        actorMenu = std::make_shared<ActorMenuUI>(
            processManager.get(), gui,
            [sceneStats]()
            {
                const auto frame = sceneStats.lock();
                return frame ? frame->GetFrameStats() : FrameStats{};
            },
            [this] { return IsFreeCameraActive(); });
        // The menu enters the list before the scene element, which LoadGameDelegate pushes later;
        // the sort in OnRender puts them in drawing order.
        PushElement(actorMenu);
    }
    if (IEventManager* events = IEventManager::Get())
    {
        // The delegates are bound to this object, so the destructor has to take them off again.
        events->AddListener(MakeDelegate(this, &HumanView::OnNewSceneComponent),
                            EvtData_New_Scene_Component::kEventType);
        events->AddListener(MakeDelegate(this, &HumanView::OnDestroySceneComponent),
                            EvtData_Destroy_Scene_Component::kEventType);
    }
}

HumanView::~HumanView()
{
    // The delegates are built from the same object and methods as in the constructor. Left
    // registered, they would call into a destroyed view at the next scene event.
    if (IEventManager* events = IEventManager::Get())
    {
        events->RemoveListener(MakeDelegate(this, &HumanView::OnNewSceneComponent),
                               EvtData_New_Scene_Component::kEventType);
        events->RemoveListener(MakeDelegate(this, &HumanView::OnDestroySceneComponent),
                               EvtData_Destroy_Scene_Component::kEventType);
    }
}

const std::string& HumanView::GetTypeName() const
{
    // Static, so the returned reference stays valid after the call.
    static const std::string name = "Level";
    return name;
}

int32_t HumanView::OnRestore()
{
    int32_t result = 0;
    for (const auto& element : screenElements)
    {
        // The first negative result ends the loop, and later elements are not restored. Otherwise
        // the last element's result is returned, or 0 for an empty list.
        result = element->OnRestore();
        if (result < 0)
            return result;
    }
    return result;
}

int32_t HumanView::OnLostDevice()
{
    for (const auto& element : screenElements)
    {
        const int32_t result = element->OnLostDevice();
        if (result < 0)
            return result;
    }
    return 0;
}

void HumanView::OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList> commandList)
{
    currentTick = delta.total;
    // A second paint at the same running time draws nothing.
    if (currentTick == lastDraw || !renderingEnabled)
        return;
    const double sinceLastDraw = static_cast<double>(currentTick) - static_cast<double>(lastDraw);
    // Unless running at full speed, a frame that comes too early is skipped; an interval exactly
    // equal to the minimum still counts as too early.
    if (!runFullSpeed && !(sinceLastDraw > kMinimumDrawInterval))
        return;
    // Must come before the elements draw, because the debug menu builds its ImGui windows inside
    // its own OnRender.
    if (gui)
        gui->NewFrame();
    // Returning here leaves lastDraw as it was, so the frame does not count as drawn and the next
    // call measures from the last completed one.
    if (renderer && !renderer->PreRender(commandList))
        return;

    // Elements that compare equal keep their existing order, so layers on the same level do not
    // swap from frame to frame. MsgProc relies on this order too.
    std::stable_sort(screenElements.begin(), screenElements.end(),
                     [](const std::shared_ptr<IScreenElement>& a, const std::shared_ptr<IScreenElement>& b)
                     { return *a < *b; });
    // Elements may push or remove elements while drawing; walk this frame's list.
    const auto elements = screenElements;
    for (const auto& element : elements)
    {
        // Visibility is asked just before each draw, so an element hidden by an earlier one is
        // skipped in this same frame.
        if (element->IsVisible())
            element->OnRender(delta, commandList);
    }
    RenderText();
    // The GUI goes last and so lies over every element. It needs a render target to draw into and
    // is left out without one.
    if (gui && renderer && renderer->GetRenderTarget())
        gui->Render(commandList, *renderer->GetRenderTarget());

    lastDraw = currentTick;
    if (renderer)
        renderer->PostRender();
}

void HumanView::OnUpdate(const GameTimerDelta& delta)
{
    // Processes run first, then the elements, hidden ones included, and the movement controller
    // last.
    processManager->UpdateProcesses(delta);
    const auto elements = screenElements;
    for (const auto& element : elements)
        element->OnUpdate(delta);
    if (movementController)
        movementController->OnUpdate(delta);
}

void HumanView::OnAttach(int32_t id, ActorId actorId)
{
    viewId = id;
    // Id 0 attaches the view without an actor and leaves the actor member untouched.
    if (actorId == 0)
        return;
    if (const auto logic = IEngineLogic::GetCurrent())
        actor = logic->GetActor(actorId);
}

LRESULT HumanView::MsgProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Highest z-order first, as the last frame sorted them.
    for (auto it = screenElements.rbegin(); it != screenElements.rend(); ++it)
    {
        // The copy keeps the element alive through its own handler, even if the list lets go of it
        // meanwhile.
        const std::shared_ptr<IScreenElement> element = *it;
        // A nonzero answer ends the walk, so a key the GUI claims neither quits the program nor
        // moves the camera.
        if (element->IsVisible() && element->MsgProc(window, message, wParam, lParam) != 0)
            return 1;
    }
    // Escape asks the message loop to quit but is still passed on to the key handlers below.
    if (message == WM_KEYDOWN && wParam == static_cast<WPARAM>(VK_ESCAPE))
        PostQuitMessage(0);
    PassToHandlers(window, message, wParam, lParam);
    return 0;
}

void HumanView::PassToHandlers(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Virtual-key codes fit in one byte, so the low byte of wParam is the whole key.
    const auto key = static_cast<uint8_t>(wParam & 0xFF);
    // Mouse messages pack x into the low 16 bits and y into the next 16: 0x00640032 is x 50, y
    // 100. For other messages these values mean nothing and go unused.
    const uint32_t x = LOWORD(static_cast<uint64_t>(lParam));
    const uint32_t y = HIWORD(static_cast<uint64_t>(lParam));
    const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP;
    const std::string button = left ? "PointerLeft" : "PointerRight";
    switch (message)
    {
    case WM_KEYDOWN:
        for (const auto& handler : keyboardHandlers)
            handler->OnKeyDown(key);
        break;
    case WM_KEYUP:
        for (const auto& handler : keyboardHandlers)
            handler->OnKeyUp(key);
        break;
    case WM_MOUSEMOVE:
        for (const auto& handler : pointerHandlers)
            handler->OnPointerMove(x, y, 1);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Capture keeps mouse messages coming to this window while a drag leaves it, so the
        // button's release is still seen. It is taken only when some handler is there to follow
        // the drag.
        if (!pointerHandlers.empty())
            SetCapture(window);
        for (const auto& handler : pointerHandlers)
            handler->OnPointerButtonDown(x, y, 1, button);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (!pointerHandlers.empty())
            ReleaseCapture();
        for (const auto& handler : pointerHandlers)
            handler->OnPointerButtonUp(x, y, 1, button);
        break;
    case WM_MOUSEWHEEL:
        // Converted to notches: one step of 120 gives 1.0, half a step 0.5, and turning the wheel
        // toward the user gives negative values.
        for (const auto& handler : pointerHandlers)
            handler->OnPointerWheel(static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA);
        break;
    default:
        break;
    }
}

void HumanView::PushElement(std::shared_ptr<IScreenElement> element)
{
    // Appended at the end; the element finds its place at the sort of the next drawn frame.
    screenElements.push_back(std::move(element));
}

void HumanView::RemoveElement(const std::shared_ptr<IScreenElement>& element)
{
    // Removes every entry equal to this pointer, and does nothing if there is none.
    std::erase(screenElements, element);
}

void HumanView::SetSceneFlag(int32_t value)
{
    if (scene)
        scene->SetSceneFlag(value);
}

void HumanView::SetCameraByName(const std::string& name)
{
    const auto logic = IEngineLogic::GetCurrent();
    if (!logic)
        return;
    const std::shared_ptr<Actor> named = logic->GetActorByName(name).lock();
    // Both failures, an unknown name and an actor without a camera, end in the same report and
    // leave the current camera in place.
    const auto component = named ? LockComponent<CameraComponent>(named) : nullptr;
    if (!component)
    {
        std::fprintf(stderr, "Scene settings: Camera names \"%s\", %s; the view keeps its camera\n",
                     name.c_str(), named ? "an actor without a camera" : "which is no actor of the world");
        return;
    }
    // The camera node itself: it sits below the actor's base node, so its world is the actor's transform.
    if (const auto node = component->GetCameraNode())
    {
        // The node and its actor change together, so cameraActor belongs to the camera in use when
        // LoadGameDelegate hands it on.
        cameraNode = node;
        cameraActor = named;
    }
}

void HumanView::SetControlledActor(const std::shared_ptr<Actor>& actor)
{
    controlledActor = actor;
    // All handlers go, including those for an earlier actor; the new controller becomes the only
    // one in both lists.
    pointerHandlers.clear();
    keyboardHandlers.clear();
    // The controller gets a function instead of a camera, so it sees later changes of actor or
    // camera whenever it asks. The function captures this view and must not be called after the
    // view is gone.
    movementController = std::make_shared<MovementController>([this] { return ControlledCamera(); });
    // One object sits in both lists, so mouse and keys act on the same controller state.
    pointerHandlers.push_back(movementController);
    keyboardHandlers.push_back(movementController);
}

std::shared_ptr<CameraNode> HumanView::ControlledCamera() const
{
    // The controlled actor's camera comes first. If the actor has gone, or has no camera component
    // or node, the view's own camera is used, which may itself be null.
    if (const auto component = LockComponent<CameraComponent>(controlledActor.lock()))
    {
        if (const auto node = component->GetCameraNode())
            return node;
    }
    return cameraNode.lock();
}

std::shared_ptr<CameraNode> HumanView::GetCameraNode() const
{
    // An active free camera replaces the world's camera only for as long as it is active;
    // cameraNode is kept and returns afterwards.
    if (IsFreeCameraActive())
        return movementController->GetCamera();
    return cameraNode.lock();
}

bool HumanView::IsFreeCameraActive() const
{
    // The controller is null until SetControlledActor first runs, and the debug menu may ask
    // before that. GetCameraNode relies on this check before it dereferences the controller.
    return movementController && movementController->IsActive();
}

bool HumanView::LoadGameDelegate(pugi::xml_node node)
{
    // The settings come first because a Camera element sets cameraActor, which the controller
    // setup below reads. In the other order the world's choice would be missed.
    ApplyWorldSettings(node);
    if (sceneElement)
        PushElement(sceneElement);
    // The handler lists start again, with the free camera taking over from the camera the world chose.
    SetControlledActor(cameraActor.lock());
    if (sceneElement)
        sceneElement->OnRestore();
    return true;
}

void HumanView::ApplyWorldSettings(pugi::xml_node node)
{
    // A world without a Scene element leaves the camera, background and fog as they are.
    if (const pugi::xml_node sceneSettings = node.child("Scene"))
        ApplySceneSettings(sceneSettings);
}

void HumanView::ApplySceneSettings(pugi::xml_node sceneSettings)
{
    for (pugi::xml_node setting = sceneSettings.first_child(); setting; setting = setting.next_sibling())
    {
        // XML comments and stray text are nodes too; unless skipped, they would be reported below
        // as unknown settings.
        if (setting.type() != pugi::node_element)
            continue;
        const std::string name = setting.name();
        if (name == "Camera")
        {
            SetCameraByName(setting.child_value("SelectName"));
        }
        else if (name == "BackgroundColor")
        {
            // Read even without a renderer, so a mistyped channel is still reported.
            const Vec4 color = ReadColor(setting);
            if (renderer)
                renderer->SetBackgroundColorF(color.x, color.y, color.z, 1.0f);
        }
        else if (name == "Fog")
        {
            if (scene)
            {
                // Parts left out are still written: a Fog element without children sets a white
                // colour and a start and range of 0.
                scene->SetFogColor(ReadColor(setting.child("FogColor")));
                scene->SetFogStart(ReadNumberText(setting.child("FogStart")));
                scene->SetFogRange(ReadNumberText(setting.child("FogRange")));
            }
        }
        else
        {
            // Most likely a misspelt setting: ignored, but never without a word.
            std::fprintf(stderr, "Scene settings: the element %s is not a setting; it is ignored\n",
                         name.c_str());
        }
    }
}

void HumanView::OnNewSceneComponent(IEventDataPtr event)
{
    // An event of another type casts to null and is ignored, as is any event while the view has no
    // scene.
    const auto data = std::dynamic_pointer_cast<SceneComponentEventData>(event);
    if (!data || !scene)
        return;
    // The event holds the node weakly; one that died before delivery is not added.
    if (const std::shared_ptr<SceneNode> node = data->GetSceneNode().lock())
        scene->AddChild(node);
}

void HumanView::OnDestroySceneComponent(IEventDataPtr event)
{
    const auto data = std::dynamic_pointer_cast<SceneComponentEventData>(event);
    if (!data || !scene)
        return;
    // A node that has already expired needs no removal call from here.
    if (const std::shared_ptr<SceneNode> node = data->GetSceneNode().lock())
        scene->RemoveChild(node);
}
