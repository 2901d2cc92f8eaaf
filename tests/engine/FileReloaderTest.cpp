// Loading again what changes on disk, without a renderer: the watcher's thread queues the change, the event
// manager's update on this thread hands it to the logic, which makes the actors of the file again.
#include "engine/FileReloader.h"

#include "actors/EnemyComponent.h"
#include "events/EventManager.h"
#include "logic/BaseEngineLogic.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace
{

constexpr int32_t kIdleState = 17;
// Long enough for a loaded machine; a reloader that works is done within a frame or two.
constexpr auto kPatience = std::chrono::seconds(10);

std::string Hunter(const char* force)
{
    return std::string(R"(<Actor type="Hunter"><EnemyComponent><EnemyForce>)") + force +
           "</EnemyForce></EnemyComponent></Actor>";
}

class FileReloaderTest : public testing::Test
{
protected:
    FileReloaderTest()
    {
        Write("world.xml", R"(<World><Actors><Actor resource="actors/hunter.xml" name="hunter"/>
            <Actor resource="actors/marker.xml" name="marker"/></Actors></World>)");
        Write("actors/hunter.xml", Hunter("5"));
        Write("actors/marker.xml", Hunter("1"));
        logic->SetActorFactory(logic->CreateActorFactory());
        logic->ChangeState(kIdleState);
        IEngineLogic::SetCurrent(logic);
        EXPECT_TRUE(logic->LoadGame((folder / "world.xml").string()));
    }
    ~FileReloaderTest() override
    {
        IEngineLogic::SetCurrent({});
        std::filesystem::remove_all(folder);
    }

    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << text;
    }

    // Runs the event manager's updates, as frames do, until the condition holds or patience runs out.
    bool UpdateUntil(const std::function<bool()>& done)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!done())
        {
            if (std::chrono::steady_clock::now() - start > kPatience)
                return false;
            events.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    float ForceOf(const std::string& name)
    {
        const auto enemy = LockComponent<EnemyComponent>(logic->GetActorByName(name).lock());
        return enemy ? enemy->GetForce() : -1.0f;
    }

    EventManager events{"Test", true};
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("skyvale_file_reloader_" + std::to_string(getpid()));
    std::shared_ptr<BaseEngineLogic> logic = std::make_shared<BaseEngineLogic>();
};

TEST_F(FileReloaderTest, AnActorFileWrittenWhileRunningMakesItsActorAgain)
{
    FileReloader reloader(logic, nullptr, folder, "saved_worlds");
    // The actors announce themselves in the first update; from then on their files' folder is watched.
    events.Update();
    testing::internal::CaptureStdout();
    Write("actors/hunter.xml", Hunter("9"));
    EXPECT_TRUE(UpdateUntil([&] { return ForceOf("hunter") == 9.0f; }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reloaded actors/hunter.xml: 1 actor made again\n");

    // A broken file leaves its actor as it was, with one line that names it. The marker's change, reported
    // after it, shows when the broken one has been handled.
    testing::internal::CaptureStderr();
    Write("actors/hunter.xml", "<Actor><EnemyComponent>");
    Write("actors/marker.xml", Hunter("2"));
    EXPECT_TRUE(UpdateUntil([&] { return ForceOf("marker") == 2.0f; }));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ForceOf("hunter"), 9.0f);
    EXPECT_EQ(errors.rfind("Reload of actors/hunter.xml failed: ", 0), 0u) << errors;
    EXPECT_NE(errors.find("; what was loaded before stays in use\n"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

} // namespace
