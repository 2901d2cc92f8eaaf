// The debug layer of the human view without a GPU: with DebugUI on, the view has a GUI and the actor menu,
// the GUI frame wraps the screen elements and window messages reach the GUI before the scene; with DebugUI
// off none of it exists. Also the menu's selected-actor record, the inspector's edits and the frame-time
// history.
#include "view/ActorMenuUI.h"

#include "tests/math/MathTestSupport.h"

#include "actors/Actor.h"
#include "actors/EnemyComponent.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"
#include "app/Application.h"
#include "d3d12/IRenderer.h"
#include "events/EventManager.h"
#include "logic/BaseEngineLogic.h"
#include "math/Quaternion.h"
#include "platform/win32/MessageQueue.h"
#include "render/IScreenElement.h"
#include "render/Scene.h"
#include "tests/actors/FakeEngineLogic.h"
#include "view/ActorInspector.h"
#include "view/FrameTimeHistory.h"
#include "view/HumanView.h"
#include "view/IGuiLayer.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// Writes only PreRender and PostRender to the log; the other calls do nothing or return fixed
// values. The log is shared with the fake GUI and the scene, which makes the order of calls across
// the three objects testable.
class MenuFakeRenderer final : public IRenderer
{
public:
    explicit MenuFakeRenderer(Log& log) : log(log) {}
    bool Initialize(std::shared_ptr<IWindow>) override { return true; }
    void SetBackgroundColor(uint8_t, uint8_t, uint8_t, uint8_t) override {}
    void SetBackgroundColorF(float, float, float, float) override {}
    RendererColor GetBackgroundColor() const override { return {}; }
    int PostInitialize() override { return 0; }
    void Reserved() override {}
    bool PreRender(std::shared_ptr<CommandList>) override
    {
        log.push_back("PreRender");
        return true;
    }
    bool Present() override { return true; }
    bool PostRender() override
    {
        log.push_back("PostRender");
        return true;
    }
    std::shared_ptr<IWindow> GetWindow() const override { return nullptr; }
    // The address of a plain int, cast to the target type. It may be compared but must not be read
    // through.
    RenderTarget* GetRenderTarget() override { return reinterpret_cast<RenderTarget*>(&target); }
    uint32_t GetWidth() const override { return 64; }
    uint32_t GetHeight() const override { return 48; }

    // Held by reference, so the log has to outlive the renderer; the same goes for the other two
    // fakes.
    Log& log;
    // Stands for the renderer's target; the fake GUI only compares its address.
    int target = 0;
};

// Notes what the view asks of the GUI; claims the messages it is told to.
class FakeGui : public IGuiLayer
{
public:
    explicit FakeGui(Log& log) : log(log) {}
    void NewFrame() override { log.push_back("gui NewFrame"); }
    void Render(const std::shared_ptr<CommandList>&, const RenderTarget& renderTarget) override
    {
        log.push_back("gui Render");
        renderedInto = &renderTarget;
    }
    // A result of 1 claims the message and 0 lets it pass on to the next element.
    LRESULT MsgProc(HWND, UINT message, WPARAM, LPARAM) override
    {
        log.push_back("gui message " + std::to_string(message));
        return message == claimed ? 1 : 0;
    }

    Log& log;
    // No test sends WM_NULL, so by default every message passes through.
    UINT claimed = WM_NULL;
    const RenderTarget* renderedInto = nullptr;
};

// Is a screen element and a scene at once, so the view can be given it as its scene and also list,
// draw and send messages to it as an element.
class SceneElement : public IScreenElement, public Scene
{
public:
    explicit SceneElement(Log& log) : Scene(nullptr), log(log) {}
    int32_t OnRestore() override { return 0; }
    int32_t OnLostDevice() override { return 0; }
    int32_t OnRender(const GameTimerDelta&, std::shared_ptr<CommandList>) override
    {
        log.push_back("render scene");
        return 0;
    }
    void OnUpdate(const GameTimerDelta&) override {}
    // Fixed at 0 with the setter ignored, so the scene stays below the menu, whose z-order is 1.
    int32_t GetZOrder() const override { return 0; }
    void SetZOrder(int32_t) override {}
    bool IsVisible() const override { return true; }
    void SetVisible(bool) override {}
    LRESULT MsgProc(HWND, uint32_t message, WPARAM, LPARAM) override
    {
        log.push_back("scene message " + std::to_string(message));
        return 0;
    }

    Log& log;
};

// Prepares the process-wide state a view depends on and resets it afterwards. SetUp registers a
// creator that hands out a FakeGui; MakeView then starts the application with the wanted option
// and builds the view. A test calls MakeView once and then reads the shared log.
class DebugLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The message queue is a singleton, so messages left by an earlier test would still be in
        // it.
        MessageQueue::Get().Clear();
        // Must be registered before the view exists, because the view's constructor already makes
        // the menu that needs the GUI. The count shows whether the view asked for a GUI at all.
        GuiLayerSlot::SetCreator(
            [this]() -> std::shared_ptr<IGuiLayer>
            {
                ++guisCreated;
                gui = std::make_shared<FakeGui>(log);
                return gui;
            });
    }
    void TearDown() override
    {
        // The view goes first, while the log and the fakes it uses are still alive.
        view.reset();
        // The creator captured this fixture; left in the slot, it would point to a destroyed
        // object.
        GuiLayerSlot::SetCreator(nullptr);
        MessageQueue::Get().Clear();
    }

    void MakeView(bool debugUI)
    {
        ApplicationOptions options;
        options.DebugUI = debugUI;
        // The view gets no options of its own, so the application has to hold DebugUI before the
        // view is constructed.
        ASSERT_TRUE(application.Init(options));
        view = std::make_shared<HumanView>(renderer, scene);
        pugi::xml_document world;
        world.load_string("<World/>");
        view->LoadGameDelegate(world.child("World"));
    }

    Application application;
    ScopedFakeLogic logic;
    // Declared before the renderer and the scene: members are initialised in this order, and both
    // take a reference to the log.
    Log log;
    std::shared_ptr<MenuFakeRenderer> renderer = std::make_shared<MenuFakeRenderer>(log);
    std::shared_ptr<SceneElement> scene = std::make_shared<SceneElement>(log);
    std::shared_ptr<FakeGui> gui;
    int guisCreated = 0;
    std::shared_ptr<HumanView> view;
};

TEST_F(DebugLayerTest, WithDebugUIOnTheMenuComesFirstAndTheGuiFrameWrapsTheElements)
{
    MakeView(true);
    EXPECT_TRUE(view->HasDebugUI());
    ASSERT_EQ(guisCreated, 1);
    ASSERT_NE(view->GetActorMenu(), nullptr);
    EXPECT_EQ(view->GetGui(), gui);
    ASSERT_EQ(view->GetScreenElements().size(), 2u);
    EXPECT_EQ(view->GetScreenElements()[0], view->GetActorMenu()) << "pushed by the constructor, first";
    EXPECT_EQ(view->GetActorMenu()->GetZOrder(), 1);

    // Drops what building the view may have logged, so that the comparison covers this one frame.
    log.clear();
    view->OnRender({1, 100000}, nullptr);
    EXPECT_EQ(log, (Log{"gui NewFrame", "PreRender", "render scene", "gui Render", "PostRender"}));
    // The GUI has to draw into the same target as the scene, or its windows would not appear over
    // it.
    EXPECT_EQ(gui->renderedInto, renderer->GetRenderTarget());

    // After the frame's sort the menu (z-order 1) is offered input before the scene (z-order 0).
    log.clear();
    EXPECT_EQ(view->MsgProc(0, WM_MOUSEMOVE, 0, 0), 0);
    EXPECT_EQ(log, (Log{"gui message " + std::to_string(WM_MOUSEMOVE),
                        "scene message " + std::to_string(WM_MOUSEMOVE)}));
    log.clear();
    // From here the GUI claims button presses. Its 1 becomes the view's result, and the scene's
    // missing log entry shows that the message went no further.
    gui->claimed = WM_LBUTTONDOWN;
    EXPECT_EQ(view->MsgProc(0, WM_LBUTTONDOWN, 0, 0), 1);
    EXPECT_EQ(log, (Log{"gui message " + std::to_string(WM_LBUTTONDOWN)}))
        << "a message the GUI wants stops there";
}

TEST_F(DebugLayerTest, WithDebugUIOffThereIsNoGuiAndNoMessageReachesIt)
{
    MakeView(false);
    EXPECT_FALSE(view->HasDebugUI());
    EXPECT_EQ(guisCreated, 0);
    EXPECT_EQ(view->GetActorMenu(), nullptr);
    EXPECT_EQ(view->GetGui(), nullptr);
    ASSERT_EQ(view->GetScreenElements().size(), 1u);

    log.clear();
    view->OnRender({1, 100000}, nullptr);
    EXPECT_EQ(log, (Log{"PreRender", "render scene", "PostRender"})) << "the scene drawn as before";
    log.clear();
    for (const UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_KEYDOWN, WM_CHAR})
        view->MsgProc(0, message, 0, 0);
    // Searching backwards from position 0 matches only at the start, so npos means that the entry
    // does not begin with "gui".
    for (const std::string& entry : log)
        EXPECT_EQ(entry.rfind("gui", 0), std::string::npos) << entry;
    // One entry for each message sent: all four reached the scene, and the loop above did not pass
    // on an empty log.
    EXPECT_EQ(log.size(), 4u);
}

// An actor with a transform from XML, known to the fake logic by its name.
std::shared_ptr<Actor> MakeActor(FakeEngineLogic& logic, ActorId id, const std::string& name,
                                 const char* transformXml)
{
    auto actor = std::make_shared<Actor>(id);
    actor->SetName(name);
    // Null gives an actor without a transform component, which the tests use for the cases where
    // there is nothing to show.
    if (transformXml)
    {
        auto transform = std::make_shared<TransformComponent>();
        pugi::xml_document document;
        // An EXPECT rather than an ASSERT, because ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_TRUE(document.load_string(transformXml));
        EXPECT_TRUE(transform->Init(document.first_child()));
        transform->SetOwner(actor);
        actor->AddComponent(transform);
    }
    // Stored under the name, so a second actor with the same name would replace the first in the
    // logic.
    logic.actors[name] = actor;
    return actor;
}

TEST(ActorMenuUITest, TheSelectionRecordCopiesNameAndTransformOfTheLogicsActor)
{
    ScopedFakeLogic logic;
    const auto moon = MakeActor(*logic.logic, 7, "moon",
                                "<TransformComponent><Position x='1' y='2' z='3'/></TransformComponent>");
    MakeActor(*logic.logic, 8, "marker", nullptr);
    Log log;
    auto gui = std::make_shared<FakeGui>(log);
    ActorMenuUI menu(nullptr, gui);
    EXPECT_TRUE(menu.IsVisible());
    EXPECT_EQ(menu.GetZOrder(), 1);
    // Id 0 means that no actor is selected; the transform then reads as the identity.
    EXPECT_EQ(menu.GetSelectedActorId(), 0u);
    EXPECT_FALSE(menu.HasTransform());
    {
        SCOPED_TRACE("nothing selected");
        ExpectMatrixNear(menu.GetTransform(), Mat4::Identity(), 1e-4f);
    }

    menu.SelectActor(7);
    EXPECT_EQ(menu.GetActorName(), "moon");
    EXPECT_TRUE(menu.HasTransform());
    {
        SCOPED_TRACE("moon");
        ExpectMatrixNear(menu.GetTransform(), LockComponent<TransformComponent>(moon)->GetTransform(), 1e-4f);
    }

    // Selected right after an actor with a transform, so a flag left over from moon would show.
    menu.SelectActor(8);
    EXPECT_EQ(menu.GetActorName(), "marker");
    EXPECT_FALSE(menu.HasTransform()) << "an actor without a transform";
    // The unknown id is kept as the selection, but the name is emptied, so the previous actor's
    // record does not linger under the new id.
    menu.SelectActor(99);
    EXPECT_EQ(menu.GetSelectedActorId(), 99u);
    EXPECT_TRUE(menu.GetActorName().empty()) << "an id the logic does not know";

    gui->claimed = WM_CHAR;
    EXPECT_EQ(menu.MsgProc(0, WM_CHAR, 'a', 0), 1);
    EXPECT_EQ(menu.MsgProc(0, WM_KEYDOWN, 'A', 0), 0);
    EXPECT_EQ(ActorMenuUI(nullptr, nullptr).MsgProc(0, WM_CHAR, 'a', 0), 0)
        << "without a GUI nothing is claimed";
}

TEST(ActorInspectorTest, EditsGoThroughTheTransformComponent)
{
    ScopedFakeLogic logic;
    const auto actor = MakeActor(*logic.logic, 3, "house",
                                 "<TransformComponent><Position x='1' y='2' z='3'/>"
                                 "<YawPitchRoll x='30' y='10' z='0'/></TransformComponent>");
    const auto transform = LockComponent<TransformComponent>(actor);
    // Read after loading, so the check below counts the edit alone.
    const uint32_t changes = transform->GetChangeCount();

    // The position is written in one step: the count rises by one, not once for each axis.
    ASSERT_TRUE(SetActorPosition(*actor, {4.0f, -5.0f, 6.5f}));
    EXPECT_EQ(transform->GetChangeCount(), changes + 1) << "the scene node copies changed transforms";
    EXPECT_FLOAT_EQ(transform->GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(transform->GetPosition().y, -5.0f);
    EXPECT_FLOAT_EQ(transform->GetPosition().z, 6.5f);
    const Vec3 kept = GetActorYawPitchRoll(*actor);
    EXPECT_NEAR(kept.x, 30.0f, 1e-3f) << "moving keeps the angles";
    EXPECT_NEAR(kept.y, 10.0f, 1e-3f);

    ASSERT_TRUE(SetActorYawPitchRoll(*actor, {45.0f, -20.0f, 5.0f}));
    const Vec3 angles = GetActorYawPitchRoll(*actor);
    EXPECT_NEAR(angles.x, 45.0f, 1e-3f);
    EXPECT_NEAR(angles.y, -20.0f, 1e-3f);
    EXPECT_NEAR(angles.z, 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ(transform->GetPosition().x, 4.0f) << "turning keeps the position";
    // The same matrix the component builds from a file with these values.
    const auto fromFile = MakeActor(*logic.logic, 4, "twin",
                                    "<TransformComponent><Position x='4' y='-5' z='6.5'/>"
                                    "<YawPitchRoll x='45' y='-20' z='5'/></TransformComponent>");
    {
        SCOPED_TRACE("angles written by the inspector");
        // Reading angles back through the inspector could hide an error made the same way in both
        // directions. Comparing with a matrix built by the component's own loading also checks the
        // order of the rotations.
        ExpectMatrixNear(transform->GetTransform(),
                         LockComponent<TransformComponent>(fromFile)->GetTransform(), 1e-4f);
    }

    // Without a transform component both setters report false instead of creating one.
    Actor bare(9);
    EXPECT_FALSE(SetActorPosition(bare, {1, 2, 3}));
    EXPECT_FALSE(SetActorYawPitchRoll(bare, {1, 2, 3}));
}

TEST(ActorInspectorTest, MovingAnActorWithAParticleMovesAndWakesTheParticle)
{
    ScopedFakeLogic logic;
    const auto rock = MakeActor(*logic.logic, 5, "rock", "<TransformComponent/>");
    auto particle = std::make_shared<ParticleComponent>();
    rock->AddComponent(particle);
    particle->SetOwner(rock);
    ParticleState& state = *particle->GetParticle();
    // Put to sleep first, so that being awake at the end can only come from the move.
    state.SetAwake(false);

    ASSERT_TRUE(SetActorPosition(*rock, {0.0f, 14.0f, 0.0f}));
    EXPECT_EQ(state.position, (Vec3{0.0f, 14.0f, 0.0f})) << "else the particle takes the actor back";
    EXPECT_TRUE(state.awake) << "lifted off what held it, it must fall again";
}

TEST(ActorInspectorTest, ParticleAndEnemyLinesSayHowItMovesAndWhatItChases)
{
    ParticleState particle;
    // Stored per millisecond and shown per second: 0.003 and -0.004 become 3 and -4, and the speed
    // is sqrt(9 + 16) = 5. The inverse mass 0.5 is shown as mass 2.
    particle.velocity = {0.003f, 0.0f, -0.004f};
    particle.inverseMass = 0.5f;
    particle.radius = 0.35f;
    EXPECT_EQ(DescribeParticle(particle),
              (std::vector<std::string>{"Velocity 3.000 0.000 -4.000 /s", "Speed 5.000 /s, awake",
                                        "Mass 2 radius 0.350"}));
    // A sleeping particle reads as speed zero, though the test doesn't reset the velocity itself.
    // An inverse mass of 0 has no finite mass to print, so the line says "Immovable" instead.
    particle.SetAwake(false);
    particle.inverseMass = 0.0f;
    EXPECT_EQ(DescribeParticle(particle)[1], "Speed 0.000 /s, asleep");
    EXPECT_EQ(DescribeParticle(particle)[2], "Immovable, radius 0.350");

    ScopedFakeLogic logic;
    // The drone stands at the origin and the satellite at (3, 0, 4), hence the distance of 5.00
    // below.
    const auto drone = MakeActor(*logic.logic, 1, "drone", "<TransformComponent/>");
    MakeActor(*logic.logic, 2, "satellite",
              "<TransformComponent><Position x='3' y='0' z='4'/></TransformComponent>");
    EnemyComponent enemy;
    pugi::xml_document document;
    ASSERT_TRUE(
        document.load_string("<E><EnemyTarget>satellite</EnemyTarget><EnemyForce>0.004</EnemyForce></E>"));
    ASSERT_TRUE(enemy.Init(document.first_child()));
    EXPECT_EQ(DescribeEnemy(enemy, *drone, logic.logic.get()),
              (std::vector<std::string>{"Target satellite, 5.00 away", "Force 0.004"}));
    // The enemy knows its target by name, and the name is looked up at each description. An actor
    // that has gone and a missing logic therefore give the same line.
    logic.logic->actors.erase("satellite");
    EXPECT_EQ(DescribeEnemy(enemy, *drone, logic.logic.get())[0], "Target satellite (no such actor)");
    EXPECT_EQ(DescribeEnemy(enemy, *drone, nullptr)[0], "Target satellite (no such actor)");
}

TEST(ActorInspectorTest, TheListIsFilteredByNameIgnoringCaseAndSortedById)
{
    // An unordered map gives no order of its own, so the ascending ids expected below must come
    // from ListActors.
    std::unordered_map<ActorId, std::shared_ptr<Actor>> actors;
    for (const auto& [id, name] : std::vector<std::pair<ActorId, std::string>>{
             {12, "tree_pine_3"}, {2, "house_1"}, {30, "Moon"}, {5, "tree_broadleaf"}, {1, "planet"}})
    {
        actors[id] = std::make_shared<Actor>(id);
        actors[id]->SetName(name);
    }
    // An empty filter keeps every actor. "o" matches anywhere in a name: house_1, tree_broadleaf
    // and Moon, but not planet or tree_pine_3.
    const struct
    {
        const char* filter;
        std::vector<ActorId> ids;
    } cases[] = {{"", {1, 2, 5, 12, 30}}, {"tree", {5, 12}}, {"MOON", {30}}, {"o", {2, 5, 30}}, {"sun", {}}};
    for (const auto& c : cases)
    {
        std::vector<ActorId> ids;
        for (const auto& actor : ListActors(actors, c.filter))
            ids.push_back(actor->GetId());
        EXPECT_EQ(ids, c.ids) << "filter '" << c.filter << "'";
    }
}

TEST(ActorMenuUITest, ThePlotKeepsTheRealFrameTimesWhileThePausedWorldsDeltaIsNone)
{
    ActorMenuUI menu(nullptr, nullptr);
    // Running, then paused: the delta given is the world's, the totals still tell the time between frames.
    const GameTimerDelta frames[] = {
        {16'000'000, 16'000'000}, {0, 40'000'000}, {0, 90'000'000}, {20'000'000, 110'000'000}};
    // The times are nanoseconds, delta first and total second. The plot follows the totals: 40 -
    // 16 = 24 ms and 90 - 40 = 50 ms while the delta is 0, then 110 - 90 = 20 ms.
    for (const GameTimerDelta& frame : frames)
        menu.OnRender(frame, nullptr);
    EXPECT_EQ(menu.GetFrameTimes().GetMilliseconds(), (std::vector<float>{16.0f, 24.0f, 50.0f, 20.0f}));
}

TEST(ActorInspectorTest, TheStatisticsWindowNamesTheFreeCameraAndAPausedWorld)
{
    struct Case
    {
        ViewStatus status;
        const char* title;
    };
    // ImGui takes a window's identity from the part after "###" alone. The visible title can thus
    // change with the state while the window keeps its position and size.
    const Case cases[] = {
        {{false, false}, "Frame###Frame"},
        {{true, false}, "Frame - free camera###Frame"},
        {{false, true}, "Frame - paused###Frame"},
        {{true, true}, "Frame - free camera, paused###Frame"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatsWindowTitle(c.status), c.title);
}

TEST(FrameTimeHistoryTest, KeepsTheFramesOfTheWindowAndCountsFramesPerSecond)
{
    FrameTimeHistory history(2.0);
    // An empty history gives 0 instead of dividing by no elapsed time.
    EXPECT_EQ(history.GetFramesPerSecond(), 0.0f);
    constexpr int64_t kFrame = 50'000'000; // 20 frames per second
    // The totals run from 0.05 s to 5 s. The 2 s window reaches back to 3 s, which is frame 60,
    // and frames 60 to 100 are 41 entries with 40 intervals between them: 40 / 2 s = 20 per
    // second.
    for (int64_t i = 1; i <= 100; ++i)
        history.Add(i * kFrame, kFrame);
    EXPECT_EQ(history.GetCount(), 41u) << "2 s of 50 ms frames, both ends included";
    EXPECT_NEAR(history.GetFramesPerSecond(), 20.0f, 1e-3f);
    history.Add(100 * kFrame, kFrame);
    history.Add(99 * kFrame, kFrame);
    EXPECT_EQ(history.GetCount(), 41u) << "a repeated or earlier total is no new frame";

    // The total jumps to 5.25 s, which moves the start of the window to 3.25 s. The long frame is
    // added at the back while 50 ms frames remain at the front.
    history.Add(100 * kFrame + 250'000'000, 250'000'000);
    const std::vector<float> milliseconds = history.GetMilliseconds();
    ASSERT_FALSE(milliseconds.empty());
    EXPECT_FLOAT_EQ(milliseconds.back(), 250.0f);
    EXPECT_FLOAT_EQ(milliseconds.front(), 50.0f);
    EXPECT_EQ(milliseconds.size(), history.GetCount());
}
// Ctrl+S in the debug interface saves the logic's world into a new folder of its saved-worlds folder and says
// where on stdout; a frame without it saves nothing.
TEST(ActorMenuUITest, CtrlSSavesTheWorldAndSaysWhere)
{
    EventManager events{"Test", true};
    // The process id keeps test processes that run at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("skyvale_save_world_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "actors");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // CreateActor reads it.
    std::ofstream(folder / "actors" / "thing.xml") << "<Actor type='Thing'><TransformComponent/></Actor>";
    auto logic = std::make_shared<BaseEngineLogic>();
    logic->SetActorFactory(logic->CreateActorFactory());
    // The third entry is the folder for saved worlds. It is not created here, so its absence later
    // proves that nothing was saved.
    logic->SetWorldFiles({"", "", (folder / "saved").string()});
    IEngineLogic::SetCurrent(logic);
    ASSERT_NE(logic->CreateActor((folder / "actors" / "thing.xml").string(), {}, nullptr, 0), nullptr);

    // The GUI is a fake, but the menu makes real ImGui calls and these need a context. Before
    // NewFrame, ImGui requires a display size, a time step and a built font atlas.
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800.0f, 600.0f);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Called for its side effect of building the font atlas; the pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    Log log;
    ActorMenuUI menu(nullptr, std::make_shared<FakeGui>(log));
    const auto frame = [&](bool ctrlS)
    {
        // The keys are set before NewFrame, because that is where ImGui works out from the held
        // keys which were newly pressed.
        io.KeyCtrl = ctrlS;
        io.KeysDown[static_cast<int>('S')] = ctrlS;
        ImGui::NewFrame();
        menu.OnRender({16000000, 16000000}, nullptr);
        // Ends the frame without producing draw data, as nothing here would draw it.
        ImGui::EndFrame();
    };

    testing::internal::CaptureStdout();
    frame(false);
    EXPECT_FALSE(std::filesystem::exists(folder / "saved"));
    frame(true);
    frame(true); // held, not pressed again
    // Ends the capture before the checks, so that their own output is not swallowed or mixed into
    // the text compared below.
    const std::string said = testing::internal::GetCapturedStdout();
    ImGui::DestroyContext(context);
    // The current logic is global; cleared so that later tests do not find this one.
    IEngineLogic::SetCurrent({});

    std::vector<std::filesystem::path> saves;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "saved"))
        saves.push_back(entry.path());
    // Two frames with the keys down gave one folder. This has to be an ASSERT, since saves[0] is
    // read next.
    ASSERT_EQ(saves.size(), 1u);
    const std::filesystem::path world = saves[0] / "world.xml";
    EXPECT_TRUE(std::filesystem::is_regular_file(saves[0] / "actors" / "1_NoName.xml"));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(world.c_str()));
    // The path is relative to the save's own folder, so the world file refers to the actor file
    // saved beside it.
    EXPECT_STREQ(document.child("World").child("Actors").child("Actor").attribute("resource").value(),
                 "actors/1_NoName.xml");
    // Compares the whole output, so a second message or any other print would fail as well.
    EXPECT_EQ(said, "Saved the world to " + world.string() + "\n");
    std::filesystem::remove_all(folder);
}

} // namespace
