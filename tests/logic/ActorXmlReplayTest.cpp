// Replays the inputs kept under tests/data/logic/replay (the actor XML fuzzer's minimised corpus and its
// findings) through the factory with the demo's components: each must keep the promise the fuzzer checks.
#include "tests/logic/fuzz/ActorXmlPromise.h"
#include "tests/support/ReplayTestSupport.h"

#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{
TEST(ActorXmlReplay, EveryKeptInputGivesWholeActorsOrNone)
{
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("skyvale_replay_actor_" + std::to_string(getpid()) + ".xml");
    {
        ScopedCurrentDirectory sourceRoot(std::filesystem::path(SKYVALE_TEST_DATA_DIR) / ".." / "..");
        ActorXmlReader reader(scratch);
        ReplayKeptInputs(std::filesystem::path(SKYVALE_TEST_DATA_DIR) / "logic" / "replay",
                         [&](const std::vector<uint8_t>& bytes)
                         { return reader.BrokenPromise(bytes.data(), bytes.size()); });
    }
    std::filesystem::remove(scratch);
}
} // namespace
