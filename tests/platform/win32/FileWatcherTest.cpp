#include "platform/win32/FileWatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

namespace
{

// Long enough for a loaded machine; a watcher that works answers at once.
constexpr auto kPatience = std::chrono::seconds(10);

// Collects what the watcher's thread reports; the test thread waits for it.
class ChangeLog
{
public:
    void Add(const std::string& path)
    {
        {
            const std::lock_guard lock(mutex);
            paths.push_back(path);
        }
        changed.notify_all();
    }

    // Whether the path was reported within the patience.
    bool WaitFor(const std::string& path)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience,
                                [&] { return std::find(paths.begin(), paths.end(), path) != paths.end(); });
    }

    std::vector<std::string> Paths()
    {
        const std::lock_guard lock(mutex);
        return paths;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> paths;
};

class FileWatcherTest : public testing::Test
{
protected:
    FileWatcherTest()
    {
        std::filesystem::create_directories(folder / "inner");
        std::filesystem::create_directories(outside);
    }
    ~FileWatcherTest() override
    {
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(outside);
    }

    static void Write(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path) << text;
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("skyvale_file_watcher_" + std::to_string(getpid()));
    std::filesystem::path outside =
        std::filesystem::temp_directory_path() / ("skyvale_file_watcher_outside_" + std::to_string(getpid()));
    ChangeLog log;
};

// A file written and closed, and one moved in (as editors save), are reported with their folder as it was
// watched; a file in a subfolder or in a folder not watched is not.
TEST_F(FileWatcherTest, ReportsFilesWrittenOrMovedIntoAWatchedFolder)
{
    FileWatcher watcher([this](const std::string& path) { log.Add(path); });
    ASSERT_TRUE(watcher.IsWatching());
    ASSERT_TRUE(watcher.Watch(folder.string()));
    EXPECT_TRUE(watcher.Watch(folder.string())) << "a folder watched twice is still watched";

    Write(folder / "inner" / "unwatched.xml", "not reported: the subfolder is not watched");
    Write(outside / "other.xml", "not reported either");
    Write(folder / "written.xml", "<Actor/>");
    EXPECT_TRUE(log.WaitFor((folder / "written.xml").string()));

    Write(outside / "moved.tga", "made elsewhere");
    std::filesystem::rename(outside / "moved.tga", folder / "moved.tga");
    EXPECT_TRUE(log.WaitFor((folder / "moved.tga").string()));

    for (const std::string& path : log.Paths())
    {
        EXPECT_TRUE(path == (folder / "written.xml").string() || path == (folder / "moved.tga").string())
            << path;
    }
}

TEST_F(FileWatcherTest, FoldersThatCannotBeWatchedAreRefusedAndRemadeOnesAreWatchedAgain)
{
    FileWatcher watcher([this](const std::string& path) { log.Add(path); });
    EXPECT_FALSE(watcher.Watch((folder / "missing").string()));
    Write(folder / "file.xml", "a file, not a folder");
    EXPECT_FALSE(watcher.Watch((folder / "file.xml").string()));

    const std::filesystem::path inner = folder / "inner";
    ASSERT_TRUE(watcher.Watch(inner.string()));
    std::filesystem::remove_all(inner);
    std::filesystem::create_directories(inner);
    ASSERT_TRUE(watcher.Watch(inner.string()));
    Write(inner / "again.xml", "x");
    EXPECT_TRUE(log.WaitFor((inner / "again.xml").string()));
}

// The destructor ends the thread while changes keep coming, and nothing is reported after it.
TEST_F(FileWatcherTest, NothingIsReportedOnceTheWatcherIsGone)
{
    {
        FileWatcher watcher([this](const std::string& path) { log.Add(path); });
        ASSERT_TRUE(watcher.Watch(folder.string()));
        for (int i = 0; i < 20; ++i)
            Write(folder / ("burst" + std::to_string(i) + ".xml"), "x");
        EXPECT_TRUE(log.WaitFor((folder / "burst19.xml").string()));
        for (int i = 0; i < 20; ++i)
            Write(folder / ("late" + std::to_string(i) + ".xml"), "x");
    }
    const size_t reported = log.Paths().size();
    Write(folder / "after.xml", "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(log.Paths().size(), reported);
}

} // namespace
