#include "logic/WorldWriter.h"

#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"
#include "events/EventManager.h"
#include "logic/BaseEngineLogic.h"
#include "math/Matrix.h"
#include "math/Quaternion.h"
#include "tests/math/MathTestSupport.h"

#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

// A state the logic attaches no action to: the tests load their worlds themselves.
constexpr int32_t kWriterIdleState = 17;

std::string Text(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

std::string WrittenText(const ActorComponent& component)
{
    pugi::xml_document document;
    component.WriteXmlElement(document);
    return Text(document);
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

class WorldWriterTest : public testing::Test
{
protected:
    WorldWriterTest() { std::filesystem::create_directories(folder); }
    ~WorldWriterTest() override
    {
        IEngineLogic::SetCurrent({});
        std::filesystem::remove_all(folder);
    }

    // A logic with the program's actor factory, current for the components, not loading anything by itself.
    static std::shared_ptr<BaseEngineLogic> MakeLogic()
    {
        auto made = std::make_shared<BaseEngineLogic>();
        made->SetActorFactory(made->CreateActorFactory());
        made->ChangeState(kWriterIdleState);
        IEngineLogic::SetCurrent(made);
        return made;
    }

    EventManager events{"Test", true};
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("skyvale_world_writer_" + std::to_string(getpid()));
    std::shared_ptr<BaseEngineLogic> logic = MakeLogic();
};

// The demo world, two actors moved as the inspector moves them, saved and loaded again by another logic: the
// same actors with the same components and values, the moved ones where they were left, the scene settings
// as the demo's world file has them.
TEST_F(WorldWriterTest, SavedDemoWorldLoadsBackWithEveryActorWhereItWasLeft)
{
    ScopedCurrentDirectory run(SKYVALE_RUN_DIR);
    ASSERT_TRUE(logic->LoadGame("main_menu.xml")) << logic->GetLoadError();
    // A few ticks first, as in a run: the orientation relation has turned the actors on the planet.
    for (int64_t tick = 1; tick <= 3; ++tick)
        logic->OnUpdate({16000000, tick * 16000000});
    const Vec3 moonPlace{20.5f, 5.25f, -6.125f};
    const Vec3 satellitePlace{-9.75f, 10.0f, -8.0f};
    LockComponent<TransformComponent>(logic->GetActorByName("moon").lock())->SetPosition(moonPlace);
    LockComponent<TransformComponent>(logic->GetActorByName("satellite").lock())
        ->SetTransform(MatrixRotationQuaternion(QuaternionRotationRollPitchYaw(0.25f, -1.5f, 0.0f)) *
                       MatrixTranslation(satellitePlace));

    const WorldWriteResult saved = WriteWorld(*logic, folder);
    ASSERT_EQ(saved.error, "");
    EXPECT_EQ(saved.worldFile, folder / "world.xml");

    const std::shared_ptr<BaseEngineLogic> loaded = MakeLogic();
    ASSERT_TRUE(loaded->LoadGame(saved.worldFile.string())) << loaded->GetLoadError();
    EXPECT_EQ(Text(loaded->GetSceneSettings()), Text(logic->GetSceneSettings()));
    EXPECT_NE(Text(loaded->GetSceneSettings()).find("<SelectName>camera1</SelectName>"), std::string::npos);
    ASSERT_EQ(loaded->GetActors().size(), logic->GetActors().size());
    for (const auto& [id, actor] : logic->GetActors())
    {
        SCOPED_TRACE(actor->GetName());
        const std::shared_ptr<Actor> copy = loaded->GetActorByName(actor->GetName()).lock();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetType(), actor->GetType());
        EXPECT_EQ(copy->GetResource(), actor->GetResource());
        ASSERT_EQ(copy->GetComponentsMap().size(), actor->GetComponentsMap().size());
        for (const auto& [componentId, component] : actor->GetComponentsMap())
        {
            const std::shared_ptr<ActorComponent> copied = copy->GetComponent(componentId).lock();
            ASSERT_NE(copied, nullptr) << component->GetName();
            if (componentId != TransformComponent::kId)
            {
                EXPECT_EQ(WrittenText(*copied), WrittenText(*component));
            }
        }
        const auto transform = LockComponent<TransformComponent>(actor);
        const auto copiedTransform = LockComponent<TransformComponent>(copy);
        EXPECT_EQ(copiedTransform->GetPosition(), transform->GetPosition());
        EXPECT_EQ(copiedTransform->GetScale(), transform->GetScale());
        ExpectVec3Near(copiedTransform->GetYawPitchRoll(), transform->GetYawPitchRoll(), 1e-5f);
    }
    EXPECT_EQ(LockComponent<TransformComponent>(loaded->GetActorByName("moon").lock())->GetPosition(),
              moonPlace);
    const auto satellite = LockComponent<TransformComponent>(loaded->GetActorByName("satellite").lock());
    EXPECT_EQ(satellite->GetPosition(), satellitePlace);
    ExpectVec3Near(satellite->GetYawPitchRoll(), {-1.5f, 0.25f, 0.0f}, 1e-5f);
}

// A running world stays one: its Physics element goes with it, without which no particle component could be
// made again, and the particles read back as they were written.
TEST_F(WorldWriterTest, SavedRunningWorldKeepsItsPhysicsAndParticles)
{
    ScopedCurrentDirectory run(SKYVALE_RUN_DIR);
    ASSERT_TRUE(logic->LoadGame("running_world.xml")) << logic->GetLoadError();
    ASSERT_NE(logic->GetPhysics(), nullptr);
    const WorldWriteResult saved = WriteWorld(*logic, folder);
    ASSERT_EQ(saved.error, "");

    const std::shared_ptr<BaseEngineLogic> loaded = MakeLogic();
    ASSERT_TRUE(loaded->LoadGame(saved.worldFile.string())) << loaded->GetLoadError();
    EXPECT_NE(loaded->GetPhysics(), nullptr);
    EXPECT_EQ(Text(loaded->GetPhysicsSettings()), Text(logic->GetPhysicsSettings()));
    const std::shared_ptr<Actor> rock = logic->GetActorByName("falling_rock_1").lock();
    const std::shared_ptr<Actor> rockCopy = loaded->GetActorByName("falling_rock_1").lock();
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(rockCopy, nullptr);
    EXPECT_EQ(WrittenText(*rockCopy->GetComponent(ParticleComponent::kId).lock()),
              WrittenText(*rock->GetComponent(ParticleComponent::kId).lock()));
}

// Each save gets a folder of its own, named after the time; a folder that is there already is left alone.
TEST_F(WorldWriterTest, EverySaveMakesANewFolderAndWritesIntoNothingThatExists)
{
    ScopedCurrentDirectory fixture(FixtureDirectory());
    ASSERT_TRUE(logic->LoadGame("main_menu.xml"));
    const std::time_t now = 1800000000;
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d_%H-%M-%S", &local);
    const std::filesystem::path savedWorlds = folder / "saved_worlds";
    WriteFile(savedWorlds / stamp / "world.xml", "somebody's own file");

    const WorldWriteResult first = SaveWorld(*logic, savedWorlds, now);
    const WorldWriteResult second = SaveWorld(*logic, savedWorlds, now);
    ASSERT_EQ(first.error, "");
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(first.worldFile, savedWorlds / (std::string(stamp) + "_2") / "world.xml");
    EXPECT_EQ(second.worldFile, savedWorlds / (std::string(stamp) + "_3") / "world.xml");
    EXPECT_EQ(ReadFile(savedWorlds / stamp / "world.xml"), "somebody's own file");
    std::set<std::string> actorFiles;
    for (const auto& entry : std::filesystem::directory_iterator(first.worldFile.parent_path() / "actors"))
        actorFiles.insert(entry.path().filename().string());
    EXPECT_EQ(actorFiles,
              (std::set<std::string>{"1_planet.xml", "2_walker.xml", "3_hunter.xml", "4_NoName.xml"}));

    // Where the folder cannot be made, nothing is written and the reason names it.
    WriteFile(folder / "not_a_folder", "a file");
    const WorldWriteResult refused = SaveWorld(*logic, folder / "not_a_folder", now);
    EXPECT_TRUE(refused.worldFile.empty());
    EXPECT_NE(refused.error.find("not_a_folder"), std::string::npos) << refused.error;
}

TEST_F(WorldWriterTest, ActorFileNamesStayInsideTheirFolder)
{
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"moon", "7_moon.xml"},
        {"../../etc/passwd", "7_______etc_passwd.xml"},
        {"camera 1/b\\c", "7_camera_1_b_c.xml"},
        {"", "7_.xml"},
        {"house_1-old", "7_house_1-old.xml"},
    };
    for (const auto& c : cases)
    {
        Actor actor(7);
        actor.SetName(c.name);
        EXPECT_EQ(SavedActorFileName(actor), c.file) << c.name;
    }
}

// A world file names its actor files relative to its own folder; a name not found there is taken relative to
// the current folder, as a copy of the program's world file elsewhere names the run folder's actor files.
TEST_F(WorldWriterTest, ActorFilesAreFoundBesideTheWorldFileFirst)
{
    const std::filesystem::path world = folder / "elsewhere" / "world.xml";
    WriteFile(world, R"(<World><Actors>
        <Actor resource="actors/beside.xml" name="beside"/>
        <Actor resource="actors/both.xml" name="both"/>
        <Actor resource="actors/current.xml" name="current"/>
        </Actors></World>)");
    WriteFile(folder / "elsewhere" / "actors" / "beside.xml", R"(<Actor type="Beside"/>)");
    WriteFile(folder / "elsewhere" / "actors" / "both.xml", R"(<Actor type="Beside"/>)");
    WriteFile(folder / "run" / "actors" / "both.xml", R"(<Actor type="Current"/>)");
    WriteFile(folder / "run" / "actors" / "current.xml", R"(<Actor type="Current"/>)");
    ScopedCurrentDirectory run(folder / "run");
    ASSERT_TRUE(logic->LoadGame(world.string())) << logic->GetLoadError();
    EXPECT_EQ(logic->GetActorByName("beside").lock()->GetType(), "Beside");
    EXPECT_EQ(logic->GetActorByName("both").lock()->GetType(), "Beside");
    EXPECT_EQ(logic->GetActorByName("current").lock()->GetType(), "Current");
}

} // namespace
