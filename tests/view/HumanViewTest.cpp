#include "view/HumanView.h"

#include "actors/Actor.h"
#include "actors/TransformComponent.h"
#include "d3d12/IRenderer.h"
#include "events/EventManager.h"
#include "events/SceneEvents.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageQueue.h"
#include "render/IScreenElement.h"
#include "render/LightManager.h"
#include "render/MeshManager.h"
#include "render/Scene.h"
#include "render/components/CameraComponent.h"
#include "scene/BasicCameraNode.h"
#include "scene/IVisitor.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/QualifierNode.h"
#include "tests/actors/FakeEngineLogic.h"
#include "tests/math/MathTestSupport.h"
#include "view/MovementController.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Records what the view asks of the renderer; PreRender answers as told.
class FakeRenderer final : public IRenderer
{
public:
    bool Initialize(std::shared_ptr<IWindow>) override { return true; }
    void SetBackgroundColor(uint8_t, uint8_t, uint8_t, uint8_t) override {}
    void SetBackgroundColorF(float r, float g, float b, float a) override
    {
        backgrounds.push_back({r, g, b, a});
    }
    RendererColor GetBackgroundColor() const override
    {
        return backgrounds.empty() ? RendererColor{0.4f, 0.6f, 0.9f, 1.0f} : backgrounds.back();
    }
    int PostInitialize() override { return 0; }
    void Reserved() override {}
    bool PreRender(std::shared_ptr<CommandList>) override
    {
        log->push_back("PreRender");
        return preRenderResult;
    }
    bool Present() override { return true; }
    bool PostRender() override
    {
        log->push_back("PostRender");
        return true;
    }
    std::shared_ptr<IWindow> GetWindow() const override { return nullptr; }
    RenderTarget* GetRenderTarget() override { return nullptr; }
    uint32_t GetWidth() const override { return 64; }
    uint32_t GetHeight() const override { return 48; }

    std::vector<std::string>* log = nullptr;
    bool preRenderResult = true;
    std::vector<RendererColor> backgrounds;
};

// A screen element that notes its calls in a shared log under its name.
class LoggingElement : public IScreenElement
{
public:
    LoggingElement(std::string name, int32_t zOrder, std::vector<std::string>& log)
        : name(std::move(name)), zOrder(zOrder), log(log)
    {
    }
    int32_t OnRestore() override
    {
        log.push_back("restore " + name);
        return restoreResult;
    }
    int32_t OnLostDevice() override { return 0; }
    int32_t OnRender(const GameTimerDelta&, std::shared_ptr<CommandList>) override
    {
        log.push_back("render " + name);
        return 0;
    }
    void OnUpdate(const GameTimerDelta&) override { log.push_back("update " + name); }
    int32_t GetZOrder() const override { return zOrder; }
    void SetZOrder(int32_t value) override { zOrder = value; }
    bool IsVisible() const override { return visible; }
    void SetVisible(bool value) override { visible = value; }
    LRESULT MsgProc(HWND, uint32_t, WPARAM, LPARAM) override
    {
        log.push_back("message " + name);
        return consumes ? 1 : 0;
    }

    std::string name;
    int32_t zOrder;
    bool visible = true;
    bool consumes = false;
    int32_t restoreResult = 0;
    std::vector<std::string>& log;
};

// The scene layer without a GPU: the bookkeeping Scene with a logging element on top.
class FakeSceneElement : public LoggingElement, public Scene
{
public:
    explicit FakeSceneElement(std::vector<std::string>& log) : LoggingElement("scene", 0, log), Scene(nullptr)
    {
    }
};

class HumanViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageQueue::Get().Clear();
        renderer->log = &log;
        view = std::make_shared<HumanView>(renderer, sceneElement);
    }
    void TearDown() override
    {
        view.reset();
        MessageQueue::Get().Clear();
    }

    std::vector<std::string> Rendered() const
    {
        std::vector<std::string> rendered;
        for (const std::string& entry : log)
        {
            if (entry.rfind("render ", 0) == 0)
                rendered.push_back(entry.substr(7));
        }
        return rendered;
    }

    bool Load(const char* xml)
    {
        EXPECT_TRUE(document.load_string(xml)) << xml;
        return view->LoadGameDelegate(document.child("World"));
    }

    static std::optional<int> PostedQuitCode()
    {
        MSG msg{};
        if (!PeekMessageW(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE))
            return std::nullopt;
        return static_cast<int>(msg.wParam);
    }

    EventManager events{"HumanViewTest", true};
    ScopedFakeLogic logic;
    std::vector<std::string> log;
    std::shared_ptr<FakeRenderer> renderer = std::make_shared<FakeRenderer>();
    std::shared_ptr<FakeSceneElement> sceneElement = std::make_shared<FakeSceneElement>(log);
    std::shared_ptr<HumanView> view;
    pugi::xml_document document;
};

TEST_F(HumanViewTest, ElementsAreDrawnByZOrderKeepingTheOrderOfEqualOnesAndSkippingHiddenOnes)
{
    const struct
    {
        const char* name;
        int32_t zOrder;
        bool visible;
    } elements[] = {{"a", 1, true},  {"b", 0, true},  {"c", 1, true}, {"d", 0, true},
                    {"e", -1, true}, {"f", 0, false}, {"g", 1, true}};
    for (const auto& e : elements)
    {
        auto element = std::make_shared<LoggingElement>(e.name, e.zOrder, log);
        element->SetVisible(e.visible);
        view->PushElement(element);
    }

    view->OnRender({1, 100000}, nullptr);

    EXPECT_EQ(Rendered(), (std::vector<std::string>{"e", "b", "d", "a", "c", "g"}));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "PreRender");
    EXPECT_EQ(log.back(), "PostRender");
    std::vector<std::string> sortedNames;
    for (const auto& element : view->GetScreenElements())
        sortedNames.push_back(static_cast<LoggingElement&>(*element).name);
    EXPECT_EQ(sortedNames, (std::vector<std::string>{"e", "b", "d", "f", "a", "c", "g"}))
        << "the list itself stays sorted, so input reaches the highest first";
}

TEST_F(HumanViewTest, DrawsOnlyANewTickPastTheMinimumIntervalWhileEnabled)
{
    struct Step
    {
        int64_t total;
        bool drawn;
    };
    const struct
    {
        const char* name;
        bool runFullSpeed;
        bool enabled;
        bool preRender;
        std::vector<Step> steps;
    } cases[] = {
        {"interval",
         false,
         true,
         true,
         {{0, false},
          {16000, false},
          {16001, true},
          {16001, false},
          {32001, false},
          {32002, true},
          {100000, true}}},
        {"full speed", true, true, true, {{0, false}, {1, true}, {1, false}, {2, true}, {3, true}}},
        {"disabled", false, false, true, {{100000, false}, {200000, false}}},
        {"PreRender refuses", false, true, false, {{100000, false}, {200000, false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_shared<HumanView>(renderer, sceneElement);
        fresh->SetRunFullSpeed(c.runFullSpeed);
        fresh->SetRenderingEnabled(c.enabled);
        renderer->preRenderResult = c.preRender;
        fresh->PushElement(std::make_shared<LoggingElement>("x", 0, log));
        int64_t lastDraw = 0;
        for (const Step& step : c.steps)
        {
            log.clear();
            fresh->OnRender({1, step.total}, nullptr);
            EXPECT_EQ(Rendered().size(), step.drawn ? 1u : 0u) << "total " << step.total;
            if (step.drawn)
                lastDraw = step.total;
            EXPECT_EQ(fresh->GetLastDraw(), lastDraw) << "total " << step.total;
            EXPECT_EQ(fresh->GetCurrentTick(), step.total);
        }
    }
}

TEST_F(HumanViewTest, SceneSettingsSetBackgroundAndFogAndMendColoursThatAreNoNumbers)
{
    struct Expected
    {
        std::vector<RendererColor> backgrounds;
        Vec4 fogColor;
        float fogStart;
        float fogRange;
        std::vector<std::string> messageParts; // empty: nothing on stderr
    };
    const struct
    {
        const char* name;
        const char* xml;
        Expected expected;
    } cases[] = {
        {"the second background wins",
         R"(<World><Scene><BackgroundColor r="0.1" g="0.2" b="0.3"/><Unknown/>
            <BackgroundColor r="0.5" g="0.6" b="0.7"/></Scene></World>)",
         {{{0.1f, 0.2f, 0.3f, 1.0f}, {0.5f, 0.6f, 0.7f, 1.0f}},
          {1, 1, 1, 1},
          1.0f,
          100.0f,
          {"Scene settings: the element Unknown is not a setting; it is ignored"}}},
        {"only r",
         R"(<World><Scene><BackgroundColor r="0.25"/></Scene></World>)",
         {{{0.25f, 1.0f, 1.0f, 1.0f}}, {1, 1, 1, 1}, 1.0f, 100.0f, {}}},
        {"empty g",
         R"(<World><Scene><BackgroundColor r="0" g="" b="0"/></Scene></World>)",
         {{{0.0f, 1.0f, 0.0f, 1.0f}}, {1, 1, 1, 1}, 1.0f, 100.0f, {}}},
        {"malformed g",
         R"(<World><Scene><BackgroundColor r="0.2" g="green" b="0.3"/></Scene></World>)",
         {{{0.2f, 1.0f, 0.3f, 1.0f}}, {1, 1, 1, 1}, 1.0f, 100.0f, {"BackgroundColor", "g", "green"}}},
        {"out of range b",
         R"(<World><Scene><BackgroundColor r="0" g="0" b="1e999"/></Scene></World>)",
         {{{0.0f, 0.0f, 1.0f, 1.0f}}, {1, 1, 1, 1}, 1.0f, 100.0f, {"BackgroundColor", "b", "1e999"}}},
        {"fog",
         R"(<World><Scene><Fog><FogColor r="0.3" g="0.4" b="0.5"/><FogRange>80.5</FogRange>
            <FogStart>12</FogStart></Fog></Scene></World>)",
         {{}, {0.3f, 0.4f, 0.5f, 1.0f}, 12.0f, 80.5f, {}}},
        {"fog without numbers",
         R"(<World><Scene><Fog><FogColor r="0.3"/></Fog></Scene></World>)",
         {{}, {0.3f, 1.0f, 1.0f, 1.0f}, 0.0f, 0.0f, {}}},
        {"fog colour malformed",
         R"(<World><Scene><Fog><FogColor r="x1" g="0.4" b="0.5"/><FogRange>9</FogRange></Fog></Scene></World>)",
         {{}, {1.0f, 0.4f, 0.5f, 1.0f}, 0.0f, 9.0f, {"FogColor", "r", "x1"}}},
        {"no Scene", R"(<World><Actors/></World>)", {{}, {1, 1, 1, 1}, 1.0f, 100.0f, {}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderer->backgrounds.clear();
        sceneElement->SetFogColor({1, 1, 1, 1});
        sceneElement->SetFogStart(1.0f);
        sceneElement->SetFogRange(100.0f);

        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(Load(c.xml));
        const std::string messages = ::testing::internal::GetCapturedStderr();

        ASSERT_EQ(renderer->backgrounds.size(), c.expected.backgrounds.size());
        for (size_t i = 0; i < c.expected.backgrounds.size(); ++i)
        {
            EXPECT_FLOAT_EQ(renderer->backgrounds[i].r, c.expected.backgrounds[i].r);
            EXPECT_FLOAT_EQ(renderer->backgrounds[i].g, c.expected.backgrounds[i].g);
            EXPECT_FLOAT_EQ(renderer->backgrounds[i].b, c.expected.backgrounds[i].b);
            EXPECT_FLOAT_EQ(renderer->backgrounds[i].a, c.expected.backgrounds[i].a);
        }
        const Vec4& fog = sceneElement->GetFogColor();
        EXPECT_FLOAT_EQ(fog.x, c.expected.fogColor.x);
        EXPECT_FLOAT_EQ(fog.y, c.expected.fogColor.y);
        EXPECT_FLOAT_EQ(fog.z, c.expected.fogColor.z);
        EXPECT_FLOAT_EQ(fog.w, 1.0f);
        EXPECT_FLOAT_EQ(sceneElement->GetFogStart(), c.expected.fogStart);
        EXPECT_FLOAT_EQ(sceneElement->GetFogRange(), c.expected.fogRange);
        if (c.expected.messageParts.empty())
        {
            EXPECT_EQ(messages, "");
        }
        else
        {
            EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
            for (const std::string& part : c.expected.messageParts)
                EXPECT_NE(messages.find(part), std::string::npos) << part << " missing in: " << messages;
        }
    }
}

TEST_F(HumanViewTest, LoadingAWorldPutsTheSceneOnScreenAndRestoresIt)
{
    EXPECT_TRUE(view->GetScreenElements().empty()) << "the scene joins the list with the first world";
    EXPECT_TRUE(Load("<World/>"));
    ASSERT_EQ(view->GetScreenElements().size(), 1u);
    EXPECT_EQ(view->GetScreenElements()[0], view->GetSceneElement());
    EXPECT_EQ(log, std::vector<std::string>{"restore scene"});
    EXPECT_EQ(view->GetScene().get(), static_cast<Scene*>(sceneElement.get()));
}

// A world loaded again applies its settings again, but its scene is on screen once.
TEST_F(HumanViewTest, ApplyingTheWorldsSettingsAgainLeavesTheSceneOnScreenOnce)
{
    EXPECT_TRUE(Load(R"(<World><Scene><BackgroundColor r="0.1" g="0.2" b="0.3"/></Scene></World>)"));
    pugi::xml_document again;
    ASSERT_TRUE(again.load_string(R"(<World><Scene><BackgroundColor r="0.5" g="0.6" b="0.7"/>
        <Fog><FogStart>3</FogStart></Fog></Scene></World>)"));
    view->ApplyWorldSettings(again.child("World"));
    ASSERT_EQ(view->GetScreenElements().size(), 1u);
    EXPECT_EQ(log, std::vector<std::string>{"restore scene"});
    ASSERT_EQ(renderer->backgrounds.size(), 2u);
    EXPECT_FLOAT_EQ(renderer->backgrounds[1].r, 0.5f);
    EXPECT_FLOAT_EQ(sceneElement->GetFogStart(), 3.0f);
}

TEST_F(HumanViewTest, RestoreStopsAtTheFirstFailureAndReturnsTheLastResult)
{
    auto first = std::make_shared<LoggingElement>("first", 0, log);
    auto second = std::make_shared<LoggingElement>("second", 0, log);
    auto third = std::make_shared<LoggingElement>("third", 0, log);
    for (const auto& element : {first, second, third})
        view->PushElement(element);

    third->restoreResult = 7;
    EXPECT_EQ(view->OnRestore(), 7);
    second->restoreResult = -3;
    log.clear();
    EXPECT_EQ(view->OnRestore(), -3);
    EXPECT_EQ(log, (std::vector<std::string>{"restore first", "restore second"}));

    view->RemoveElement(second);
    view->RemoveElement(third);
    EXPECT_EQ(view->OnRestore(), 0);
    view->RemoveElement(first);
    EXPECT_EQ(view->OnRestore(), 0) << "no elements";
}

TEST_F(HumanViewTest, CameraIsChosenByActorNameAndKeptWhenTheNameFindsNoCamera)
{
    auto makeActor = [&](const char* name, ActorId id, bool withCamera)
    {
        auto actor = std::make_shared<Actor>(id);
        actor->SetName(name);
        if (withCamera)
        {
            auto camera = std::make_shared<CameraComponent>();
            pugi::xml_document element;
            element.load_string("<CameraComponent><Fov>60</Fov></CameraComponent>");
            EXPECT_TRUE(camera->Init(element.first_child()));
            camera->SetOwner(actor);
            actor->AddComponent(camera);
            camera->PostInit();
        }
        logic.logic->actors[name] = actor;
        return actor;
    };
    const auto first = makeActor("cam", 1, true);
    const auto second = makeActor("cam2", 2, true);
    makeActor("plain", 3, false);
    const auto cameraOf = [](const std::shared_ptr<Actor>& actor)
    { return static_cast<CameraNode*>(LockComponent<CameraComponent>(actor)->GetCameraNode().get()); };

    EXPECT_EQ(view->GetCameraNode(), nullptr);
    const struct
    {
        const char* settings;
        CameraNode* expected;
        const char* message; // the one line on stderr; empty for none
    } steps[] = {
        {"<Camera><SelectName>cam2</SelectName></Camera>", cameraOf(second), ""},
        {"<Camera><SelectName>plain</SelectName></Camera>", cameraOf(second),
         "Scene settings: Camera names \"plain\", an actor without a camera; the view keeps its camera\n"},
        {"<Camera><SelectName>nobody</SelectName></Camera>", cameraOf(second),
         "Scene settings: Camera names \"nobody\", which is no actor of the world; the view keeps its "
         "camera\n"},
        {"<Camera/>", cameraOf(second),
         "Scene settings: Camera names \"\", which is no actor of the world; the view keeps its camera\n"},
        {"<Camera><SelectName>cam</SelectName></Camera>", cameraOf(first), ""},
    };
    for (const auto& step : steps)
    {
        const std::string xml = std::string("<World><Scene>") + step.settings + "</Scene></World>";
        ::testing::internal::CaptureStderr();
        Load(xml.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), step.message);
        EXPECT_EQ(view->GetCameraNode().get(), step.expected) << step.settings;
    }
    ASSERT_NE(view->GetCameraNode(), nullptr);

    logic.logic->actors.clear();
    first->ClearComponents();
    EXPECT_EQ(view->GetCameraNode(), nullptr) << "the camera goes with its component";
}

// An actor named name with a camera of its own, placed at position, known to the fake logic.
std::shared_ptr<Actor> AddCameraActor(FakeEngineLogic& logic, const char* name, ActorId id,
                                      const Vec3& position)
{
    auto actor = std::make_shared<Actor>(id);
    actor->SetName(name);
    auto camera = std::make_shared<CameraComponent>();
    pugi::xml_document element;
    element.load_string("<CameraComponent><Fov>60</Fov></CameraComponent>");
    EXPECT_TRUE(camera->Init(element.first_child()));
    camera->SetOwner(actor);
    actor->AddComponent(camera);
    camera->PostInit();
    camera->GetCameraNode()->SetTransform(MatrixTranslation(position));
    logic.actors[name] = actor;
    return actor;
}

TEST_F(HumanViewTest, AWorldsCameraActorIsControlledByTheFreeCameraTheOneKeyboardAndPointerHandler)
{
    const auto actor = AddCameraActor(*logic.logic, "cam", 1, {4.0f, 0.0f, 0.0f});
    const std::shared_ptr<CameraNode> worldCamera = LockComponent<CameraComponent>(actor)->GetCameraNode();
    EXPECT_EQ(view->GetMovementController(), nullptr) << "no handler before a world is loaded";
    Load("<World><Scene><Camera><SelectName>cam</SelectName></Camera></Scene></World>");
    ASSERT_NE(view->GetMovementController(), nullptr);
    EXPECT_EQ(view->GetControlledActor(), actor);
    EXPECT_EQ(view->GetCameraNode(), worldCamera);

    struct Step
    {
        UINT message;
        WPARAM key;
        bool freeCamera;
    };
    const Step steps[] = {
        {WM_KEYDOWN, 'C', true}, {WM_KEYDOWN, 'C', true}, // held: one switch
        {WM_KEYUP, 'C', true},   {WM_KEYDOWN, 'X', true}, {WM_KEYDOWN, 'C', false}, {WM_KEYUP, 'C', false},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(view->MsgProc(0, step.message, step.key, 0), 0);
        EXPECT_EQ(view->IsFreeCameraActive(), step.freeCamera) << step.message << " " << step.key;
        EXPECT_EQ(view->GetCameraNode(),
                  step.freeCamera ? view->GetMovementController()->GetCamera() : worldCamera);
    }

    // Switched on, it starts at the world camera and flies on the view's update.
    view->MsgProc(0, WM_KEYDOWN, 'C', 0);
    view->MsgProc(0, WM_KEYUP, 'C', 0);
    ExpectVec3Near(view->GetMovementController()->GetPosition(), {4.0f, 0.0f, 0.0f});
    view->MsgProc(0, WM_KEYDOWN, 'W', 0);
    view->OnUpdate({1'000'000'000, 1'000'000'000});
    ExpectVec3Near(view->GetMovementController()->GetPosition(), {4.0f, 0.0f, 5.0f});
}

TEST_F(HumanViewTest, PointerMessagesReachTheFreeCameraUnlessAnElementTakesThem)
{
    AddCameraActor(*logic.logic, "cam", 1, {0.0f, 0.0f, 0.0f});
    auto menu = std::make_shared<LoggingElement>("menu", 1, log);
    view->PushElement(menu);
    Load("<World><Scene><Camera><SelectName>cam</SelectName></Camera></Scene></World>");
    MovementController& controller = *view->GetMovementController();
    view->MsgProc(0, WM_KEYDOWN, 'C', 0);
    view->MsgProc(0, WM_KEYUP, 'C', 0);

    view->MsgProc(0, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    view->MsgProc(0, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(110, 10));
    EXPECT_NEAR(controller.GetYaw(), 100 * MovementController::kRadiansPerPixel, 1e-5f);
    view->MsgProc(0, WM_RBUTTONUP, 0, MAKELPARAM(110, 10));
    view->MsgProc(0, WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA) << 16, 0);
    EXPECT_NEAR(controller.GetSpeed(), MovementController::kDefaultSpeed * 1.25f, 1e-4f);

    // The debug GUI gets the mouse first: what it takes turns nothing and keeps the speed.
    menu->consumes = true;
    EXPECT_EQ(view->MsgProc(0, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10)), 1);
    EXPECT_EQ(view->MsgProc(0, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(300, 10)), 1);
    EXPECT_EQ(view->MsgProc(0, WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA) << 16, 0), 1);
    EXPECT_EQ(view->MsgProc(0, WM_KEYDOWN, 'C', 0), 1);
    EXPECT_NEAR(controller.GetYaw(), 100 * MovementController::kRadiansPerPixel, 1e-5f);
    EXPECT_NEAR(controller.GetSpeed(), MovementController::kDefaultSpeed * 1.25f, 1e-4f);
    EXPECT_TRUE(view->IsFreeCameraActive());
}

TEST_F(HumanViewTest, TheFreeCameraStartsFromTheControlledActorsCamera)
{
    AddCameraActor(*logic.logic, "cam", 1, {1.0f, 0.0f, 0.0f});
    const auto other = AddCameraActor(*logic.logic, "cam2", 2, {0.0f, 9.0f, 0.0f});
    Load("<World><Scene><Camera><SelectName>cam</SelectName></Camera></Scene></World>");
    view->SetControlledActor(other);
    EXPECT_EQ(view->GetControlledActor(), other);
    view->MsgProc(0, WM_KEYDOWN, 'C', 0);
    ExpectVec3Near(view->GetMovementController()->GetPosition(), {0.0f, 9.0f, 0.0f});

    // An actor without a camera leaves the start at the world's camera.
    view->SetControlledActor(std::make_shared<Actor>(3));
    EXPECT_FALSE(view->IsFreeCameraActive()) << "a new controller starts switched off";
    view->MsgProc(0, WM_KEYDOWN, 'C', 0);
    ExpectVec3Near(view->GetMovementController()->GetPosition(), {1.0f, 0.0f, 0.0f});
}

TEST_F(HumanViewTest, EscapePostsTheQuitMessageUnlessAnElementTookTheKey)
{
    auto low = std::make_shared<LoggingElement>("low", 0, log);
    auto high = std::make_shared<LoggingElement>("high", 2, log);
    auto hidden = std::make_shared<LoggingElement>("hidden", 5, log);
    hidden->SetVisible(false);
    hidden->consumes = true;
    view->PushElement(high);
    view->PushElement(low);
    view->PushElement(hidden);
    view->OnRender({1, 100000}, nullptr); // sorts: low, high, hidden

    struct Case
    {
        UINT message;
        WPARAM key;
        bool highConsumes;
        LRESULT result;
        std::optional<int> quit;
    };
    const Case cases[] = {
        {WM_KEYDOWN, VK_ESCAPE, false, 0, 0},
        {WM_KEYDOWN, 'A', false, 0, std::nullopt},
        {WM_KEYUP, VK_ESCAPE, false, 0, std::nullopt},
        {WM_KEYDOWN, VK_ESCAPE, true, 1, std::nullopt},
    };
    for (const Case& c : cases)
    {
        log.clear();
        high->consumes = c.highConsumes;
        EXPECT_EQ(view->MsgProc(0, c.message, c.key, 0), c.result);
        EXPECT_EQ(PostedQuitCode(), c.quit) << "message " << c.message << " key " << c.key;
        const std::vector<std::string> asked = c.highConsumes
                                                   ? std::vector<std::string>{"message high"}
                                                   : std::vector<std::string>{"message high", "message low"};
        EXPECT_EQ(log, asked) << "highest z-order first, hidden elements skipped";
    }
}

TEST_F(HumanViewTest, SceneComponentEventsAddTheNodeAndDestroyTakesItOutOfTreeAndManagers)
{
    auto base = std::make_shared<SceneNode>("actor");
    auto light = std::make_shared<LightNode>("light", Mat4::Identity(), LightParameters{});
    base->AddChild(light);
    const std::shared_ptr<LightManager>& lights = sceneElement->GetLightManager();

    EXPECT_TRUE(events.TriggerEvent(std::make_shared<EvtData_New_Scene_Component>(7, 1, base)));
    const std::shared_ptr<SceneNode> group = sceneElement->GetRoot()->GetDefaultGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_NE(std::find(group->GetChildren().begin(), group->GetChildren().end(), base),
              group->GetChildren().end());
    EXPECT_TRUE(lights->IsRegistered(light));

    EXPECT_TRUE(events.TriggerEvent(std::make_shared<EvtData_Destroy_Scene_Component>(7, 1, base)));
    EXPECT_EQ(std::find(group->GetChildren().begin(), group->GetChildren().end(), base),
              group->GetChildren().end());
    EXPECT_FALSE(lights->IsRegistered(light));

    // An event whose node is already gone changes nothing.
    std::weak_ptr<SceneNode> expired;
    {
        auto gone = std::make_shared<SceneNode>("gone");
        expired = gone;
    }
    const size_t children = group->GetChildren().size();
    events.TriggerEvent(std::make_shared<EvtData_New_Scene_Component>(8, 1, expired));
    EXPECT_EQ(group->GetChildren().size(), children);

    view.reset();
    EXPECT_FALSE(events.TriggerEvent(std::make_shared<EvtData_New_Scene_Component>(7, 1, base)))
        << "a destroyed view no longer listens";
}

// Every node a walk of the scene's default group reaches, as the frame's visitors reach them.
class ReachedNodes : public IVisitor
{
public:
    void Visit(const std::shared_ptr<SceneNode>& node) override { reached.push_back(node); }
    bool Holds(const std::shared_ptr<SceneNode>& node) const
    {
        return std::find(reached.begin(), reached.end(), node) != reached.end();
    }
    std::vector<std::shared_ptr<SceneNode>> reached;
};

TEST_F(HumanViewTest, TwoViewsOnOneEventManagerEachGetTheWholeWorld)
{
    // The view that loads a world beside the first (the world-loading state of the logic).
    std::vector<std::string> secondLog;
    const auto secondScene = std::make_shared<FakeSceneElement>(secondLog);
    auto second = std::make_shared<HumanView>(renderer, secondScene);

    auto base = std::make_shared<SceneNode>("actor", MatrixTranslation(3.0f, 0.0f, 0.0f));
    auto plain = std::make_shared<MeshNode>("rock", MatrixTranslation(0.0f, 1.0f, 0.0f));
    auto instanced = std::make_shared<MeshNode>("tree", Mat4::Identity());
    instanced->SetInstanced(true);
    auto light = std::make_shared<LightNode>("light", Mat4::Identity(), LightParameters{});
    base->AddChild(plain);
    base->AddChild(instanced);
    base->AddChild(light);
    EXPECT_TRUE(events.TriggerEvent(std::make_shared<EvtData_New_Scene_Component>(7, 1, base)));

    const struct
    {
        const char* name;
        Scene& scene;
    } scenes[] = {{"first view", *sceneElement}, {"second view", *secondScene}};
    for (const auto& each : scenes)
    {
        SCOPED_TRACE(each.name);
        ReachedNodes walk;
        each.scene.GetRoot()->GetDefaultGroup()->Accept(walk);
        EXPECT_TRUE(walk.Holds(base));
        EXPECT_TRUE(walk.Holds(plain)) << "a plain mesh is drawn by the walk of the tree";
        EXPECT_TRUE(each.scene.GetLightManager()->IsRegistered(light));
        EXPECT_TRUE(each.scene.GetMeshManager()->HasGroup(instanced));
    }
    // The node stays where the first view put it: its world is the same seen from either tree.
    EXPECT_EQ(base->GetParent(), sceneElement->GetRoot()->GetDefaultGroup());
    ExpectMatrixNear(plain->GetWorld(), MatrixTranslation(3.0f, 1.0f, 0.0f));

    EXPECT_TRUE(events.TriggerEvent(std::make_shared<EvtData_Destroy_Scene_Component>(7, 1, base)));
    for (const auto& each : scenes)
    {
        SCOPED_TRACE(each.name);
        ReachedNodes walk;
        each.scene.GetRoot()->GetDefaultGroup()->Accept(walk);
        EXPECT_FALSE(walk.Holds(base));
        EXPECT_FALSE(each.scene.GetLightManager()->IsRegistered(light));
        const auto& groups = each.scene.GetMeshManager()->GetGroups();
        EXPECT_TRUE(!groups.contains("tree") || groups.at("tree").empty());
    }
    EXPECT_EQ(base->GetParent(), nullptr);
}

TEST_F(HumanViewTest, AttachStoresTheViewIdAndTheActorOfANonZeroId)
{
    auto actor = std::make_shared<Actor>(5);
    actor->SetName("pilot");
    logic.logic->actors["pilot"] = actor;
    EXPECT_EQ(view->GetViewId(), -1);
    view->OnAttach(3, 0);
    EXPECT_EQ(view->GetViewId(), 3);
    EXPECT_EQ(view->GetActor(), nullptr);
    view->OnAttach(4, 5);
    EXPECT_EQ(view->GetViewId(), 4);
    EXPECT_EQ(view->GetActor(), actor);
    EXPECT_EQ(view->GetType(), IEngineView::kHumanView);
    EXPECT_EQ(view->GetTypeName(), "Level");
}

TEST_F(HumanViewTest, UpdateTicksEveryElementInListOrderAndSceneFlagReachesTheScene)
{
    view->PushElement(std::make_shared<LoggingElement>("b", 3, log));
    view->PushElement(std::make_shared<LoggingElement>("a", 1, log));
    view->OnUpdate({5, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"update b", "update a"}));
    view->SetSceneFlag(0);
    EXPECT_EQ(sceneElement->GetSceneFlag(), 0);
}
} // namespace
