// Replays the inputs kept under tests/data/logic/replay (the actor XML fuzzer's minimised corpus and its
// findings) through the factory with the demo's components: each must keep the promise the fuzzer checks.
#include "tests/logic/fuzz/ActorXmlPromise.h"

#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
TEST(ActorXmlReplay, EveryKeptInputGivesWholeActorsOrNone)
{
    const std::filesystem::path folder = std::filesystem::path(SKYVALE_TEST_DATA_DIR) / "logic" / "replay";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("skyvale_replay_actor_" + std::to_string(getpid()) + ".xml");
    size_t replayed = 0;
    {
        ScopedCurrentDirectory sourceRoot(std::filesystem::path(SKYVALE_TEST_DATA_DIR) / ".." / "..");
        ActorXmlReader reader(scratch);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            EXPECT_STREQ(reader.BrokenPromise(bytes.data(), bytes.size()), nullptr) << entry.path();
            ++replayed;
        }
    }
    std::filesystem::remove(scratch);
    EXPECT_GT(replayed, 0u);
}
} // namespace
