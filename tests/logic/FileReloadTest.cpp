// The logic loading again what changed on disk: the world file it read, and the actor files of its actors.
#include "logic/BaseEngineLogic.h"

#include "actors/EnemyComponent.h"
#include "actors/TransformComponent.h"
#include "events/EventManager.h"
#include "tests/math/MathTestSupport.h"

#include "LogicTestSupport.h"
#include "TestView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The fixture enters this state before it calls LoadGame itself. WorldWriterTest uses the same
// number for a state with no action attached, so the change of state loads no world of its own.
constexpr int32_t kReloadIdleState = 17;

// Two actors share hunter.xml, so one changed file has to make two actors again. Only the first is
// given a position here; second and rock take their transforms from their actor files.
constexpr const char* kWorld = R"(<World><Actors>
    <Actor resource="actors/hunter.xml" name="hunter">
        <TransformComponent><Position x="1" y="2" z="3"/></TransformComponent>
    </Actor>
    <Actor resource="actors/hunter.xml" name="second"/>
    <Actor resource="actors/rock.xml" name="rock"/>
    </Actors><Scene><Camera><SelectName>hunter</SelectName></Camera></Scene></World>)";

// The force is the one part that varies, so an actor's force tells which text of the file it was
// made from.
std::string Hunter(const char* force)
{
    return std::string(
               R"(<Actor type="Hunter"><TransformComponent/><EnemyComponent><EnemyTarget>rock</EnemyTarget>)"
               "<EnemyForce>") +
           force + "</EnemyForce></EnemyComponent></Actor>";
}

// GoogleTest builds a new fixture for each test, so a test may overwrite the files and replace
// actors without affecting the next one.
class FileReloadTest : public testing::Test
{
protected:
    FileReloadTest()
    {
        // The files must be on disk, and the factory set, before LoadGame below makes the actors.
        Write("world.xml", kWorld);
        Write("actors/hunter.xml", Hunter("5"));
        Write("actors/rock.xml", R"(<Actor type="Rock"><TransformComponent/></Actor>)");
        logic->SetActorFactory(logic->CreateActorFactory());
        logic->ChangeState(kReloadIdleState);
        IEngineLogic::SetCurrent(logic);
        logic->AddView(view, 0);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(logic->LoadGame((folder / "world.xml").string())) << logic->GetLoadError();
    }
    // The body runs before the members are destroyed, so the logic has stopped being the current
    // one before the fixture lets go of it.
    ~FileReloadTest() override
    {
        IEngineLogic::SetCurrent({});
        std::filesystem::remove_all(folder);
    }

    // Replaces the whole file, making its folder first if needed. The stream is a temporary that
    // closes at the end of the statement, so the text is on disk before a reload reads it.
    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << text;
    }

    std::shared_ptr<Actor> Named(const std::string& name) { return logic->GetActorByName(name).lock(); }
    // Gives 0 when no actor has the name.
    ActorId IdOf(const std::string& name) { return Named(name) ? Named(name)->GetId() : 0; }
    // Only for actors with an EnemyComponent, here hunter and second; rock has none.
    float ForceOf(const std::string& name) { return LockComponent<EnemyComponent>(Named(name))->GetForce(); }

    // Declared before the logic, so it is built first and destroyed after it.
    EventManager events{"Test", true};
    // The process id keeps test programs running at the same time out of each other's files.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("skyvale_file_reload_" + std::to_string(getpid()));
    std::shared_ptr<BaseEngineLogic> logic = std::make_shared<BaseEngineLogic>();
    std::shared_ptr<TestView> view = std::make_shared<TestView>();
};

TEST_F(FileReloadTest, AChangedActorFileMakesItsActorsAgainWhereTheWorldPlacedThem)
{
    // An actor made again gets a new id, so comparing with these shows which actors were replaced.
    const ActorId hunter = IdOf("hunter");
    const ActorId second = IdOf("second");
    const ActorId rock = IdOf("rock");
    Write("actors/hunter.xml", Hunter("9"));
    // The file named another way is the same file.
    const BaseEngineLogic::FileReload reload =
        logic->ReloadChangedFile(folder / "actors" / ".." / "actors" / "hunter.xml");
    EXPECT_TRUE(reload.used);
    EXPECT_EQ(reload.error, "");
    EXPECT_EQ(reload.actors, 2u);
    EXPECT_FALSE(reload.world);
    // Two new actors and the untouched rock: the old pair is gone, not kept beside the new one.
    EXPECT_EQ(logic->GetActors().size(), 3u);
    EXPECT_NE(IdOf("hunter"), hunter);
    EXPECT_NE(IdOf("second"), second);
    EXPECT_EQ(IdOf("rock"), rock) << "an actor of another file stays";
    EXPECT_EQ(ForceOf("hunter"), 9.0f);
    EXPECT_EQ(ForceOf("second"), 9.0f);
    // The actor file's TransformComponent is empty, so 1, 2, 3 can only come from the world file's
    // entry, applied again over the new file.
    ExpectVec3Near(LockComponent<TransformComponent>(Named("hunter"))->GetPosition(), {1, 2, 3});
    EXPECT_TRUE(logic->GetActor(hunter).expired());
    // The views choose their camera again: it may have been one of the actors made again.
    EXPECT_EQ(view->appliedWorldSettings, std::vector<std::string>{"World"});

    // Made again, the actors come from the file as before.
    Write("actors/hunter.xml", Hunter("2"));
    EXPECT_EQ(logic->ReloadChangedFile(folder / "actors" / "hunter.xml").actors, 2u);
    EXPECT_EQ(ForceOf("second"), 2.0f);
}

TEST_F(FileReloadTest, AnActorFileThatCannotBeReadChangesNothing)
{
    // Each reason is a fragment looked for in the error: XML cut short, an unknown component, a
    // Position lacking y and z, and a wrong root element.
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"<Actor><EnemyComponent>", "at offset"},
        {"<Actor><Nonsense/></Actor>", "no component class is named Nonsense"},
        {"<Actor><TransformComponent><Position x='1'/></TransformComponent></Actor>",
         "the TransformComponent element cannot be read"},
        {"<NotAnActor/>", "no Actor element"},
    };
    const ActorId hunter = IdOf("hunter");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Write("actors/hunter.xml", c.text);
        const BaseEngineLogic::FileReload reload = logic->ReloadChangedFile(folder / "actors" / "hunter.xml");
        // The file still belongs to the logic's actors, so it counts as used; the failure shows in
        // the error alone.
        EXPECT_TRUE(reload.used);
        EXPECT_NE(reload.error.find(c.reason), std::string::npos) << reload.error;
        EXPECT_EQ(IdOf("hunter"), hunter);
        // Still the 5 the fixture wrote, although the file on disk no longer holds it.
        EXPECT_EQ(ForceOf("second"), 5.0f);
        EXPECT_EQ(logic->GetActors().size(), 3u);
    }
    // After four failed reloads the view has not once been asked to apply settings.
    EXPECT_TRUE(view->appliedWorldSettings.empty());
}

TEST_F(FileReloadTest, AChangedWorldFileReplacesItsActorsAndAppliesItsSceneAgain)
{
    const ActorId rock = IdOf("rock");
    // An actor the world did not place stays.
    const std::shared_ptr<Actor> requested =
        logic->CreateActor((folder / "actors" / "rock.xml").string(), {}, nullptr, 0);
    // Against the first world, second is dropped, hunter moves and the camera selects rock.
    Write("world.xml", R"(<World><Actors>
        <Actor resource="actors/hunter.xml" name="hunter"><TransformComponent><Position x="4" y="5" z="6"/>
        </TransformComponent></Actor>
        <Actor resource="actors/rock.xml" name="rock"/></Actors>
        <Scene><Camera><SelectName>rock</SelectName></Camera></Scene></World>)");
    const BaseEngineLogic::FileReload reload = logic->ReloadChangedFile(folder / "world.xml");
    EXPECT_TRUE(reload.used);
    EXPECT_TRUE(reload.world);
    EXPECT_EQ(reload.error, "");
    // Counts the actors placed by the new world, not the requested one, which brings the total
    // below to 3.
    EXPECT_EQ(reload.actors, 2u);
    EXPECT_EQ(Named("second"), nullptr);
    // Its entry and file are unchanged, yet a world reload makes it again.
    EXPECT_NE(IdOf("rock"), rock);
    ExpectVec3Near(LockComponent<TransformComponent>(Named("hunter"))->GetPosition(), {4, 5, 6});
    EXPECT_EQ(logic->GetActors().size(), 3u);
    EXPECT_FALSE(logic->GetActor(requested->GetId()).expired());
    EXPECT_EQ(std::string(logic->GetSceneSettings().child("Camera").child_value("SelectName")), "rock");
    EXPECT_EQ(view->appliedWorldSettings, std::vector<std::string>{"World"});
    EXPECT_EQ(view->loadedNodeNames.size(), 1u) << "the scene is not put on screen a second time";
}

TEST_F(FileReloadTest, AWorldFileThatCannotBeReadChangesNothing)
{
    const ActorId hunter = IdOf("hunter");
    // The first text does not parse; the second parses but has no World element.
    for (const char* text : {"<World><Actors>", "<Actors/>"})
    {
        SCOPED_TRACE(text);
        Write("world.xml", text);
        const BaseEngineLogic::FileReload reload = logic->ReloadChangedFile(folder / "world.xml");
        EXPECT_TRUE(reload.used);
        EXPECT_FALSE(reload.error.empty());
        EXPECT_EQ(IdOf("hunter"), hunter);
        EXPECT_EQ(logic->GetActors().size(), 3u);
        // The scene settings also stay those of the last world that could be read.
        EXPECT_EQ(std::string(logic->GetSceneSettings().child("Camera").child_value("SelectName")), "hunter");
    }
}

TEST_F(FileReloadTest, FilesNoActorCameFromAreNotTheLogics)
{
    Write("actors/unused.xml", R"(<Actor type="Unused"/>)");
    const BaseEngineLogic::FileReload reload = logic->ReloadChangedFile(folder / "actors" / "unused.xml");
    // The file exists and is readable; it is not used because no actor was made from it.
    EXPECT_FALSE(reload.used);
    EXPECT_FALSE(logic->ReloadChangedFile(folder / "missing.xml").used);
    EXPECT_EQ(logic->GetActors().size(), 3u);
}

} // namespace
