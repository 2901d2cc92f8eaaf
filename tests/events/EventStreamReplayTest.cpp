// Replays the inputs kept under tests/data/events/replay (the stream fuzzer's minimised corpus and its
// findings): each must keep the promise the fuzzer checks.
#include "tests/events/fuzz/EventStreamPromise.h"
#include "tests/support/ReplayTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(EventStreamReplay, EveryKeptInputKeepsTheEventWhole)
{
    ReplayKeptInputs(std::filesystem::path(SKYVALE_TEST_DATA_DIR) / "events" / "replay",
                     [](const std::vector<uint8_t>& bytes)
                     { return BrokenStreamPromise(bytes.data(), bytes.size()); });
}
} // namespace
