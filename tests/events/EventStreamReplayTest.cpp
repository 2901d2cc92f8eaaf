// Replays the inputs kept under tests/data/events/replay (the stream fuzzer's minimised corpus and its
// findings): each must keep the promise the fuzzer checks.
#include "tests/events/fuzz/EventStreamPromise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
TEST(EventStreamReplay, EveryKeptInputKeepsTheEventWhole)
{
    const std::filesystem::path folder = std::filesystem::path(SKYVALE_TEST_DATA_DIR) / "events" / "replay";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        EXPECT_STREQ(BrokenStreamPromise(bytes.data(), bytes.size()), nullptr) << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0u);
}
} // namespace
