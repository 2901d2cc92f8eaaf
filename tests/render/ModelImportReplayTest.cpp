// Replays the inputs kept under tests/data/render/replay (the model import fuzzer's minimised corpus and
// its findings) through assimp with the program's flags and our mesh and material building: each must
// keep the promise the fuzzer checks.
#include "tests/support/ReplayTestSupport.h"
#include "tests/render/fuzz/ModelImportPromise.h"

#include <gtest/gtest.h>

namespace
{
TEST(ModelImportReplay, EveryKeptInputIsRefusedWithAReasonOrBuildsWholeMeshes)
{
    const std::filesystem::path textures =
        std::filesystem::path(SKYVALE_TEST_DATA_DIR) / ".." / ".." / "data" / "textures";
    ReplayKeptInputs(std::filesystem::path(SKYVALE_TEST_DATA_DIR) / "render" / "replay",
                     [&](const std::vector<uint8_t>& bytes)
                     { return BrokenModelImportPromise(bytes.data(), bytes.size(), textures); });
}
} // namespace
