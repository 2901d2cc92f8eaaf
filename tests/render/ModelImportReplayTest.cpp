// Replays the inputs kept under tests/data/render/replay (the model import fuzzer's minimised corpus and
// its findings) through assimp with the program's flags and our mesh and material building: each must
// keep the promise the fuzzer checks.
#include "tests/render/fuzz/ModelImportPromise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
TEST(ModelImportReplay, EveryKeptInputIsRefusedWithAReasonOrBuildsWholeMeshes)
{
    const std::filesystem::path folder = std::filesystem::path(SKYVALE_TEST_DATA_DIR) / "render" / "replay";
    const std::filesystem::path textures =
        std::filesystem::path(SKYVALE_TEST_DATA_DIR) / ".." / ".." / "data" / "textures";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        EXPECT_STREQ(BrokenModelImportPromise(bytes.data(), bytes.size(), textures), nullptr) << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0u);
}
} // namespace
