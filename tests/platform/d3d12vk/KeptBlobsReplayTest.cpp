// Replays the inputs kept under tests/data/platform/d3d12vk/replay (the root-signature and SPIR-V
// fuzzers' minimised corpora and their findings): each must keep the promise its fuzzer checks.
#include "tests/support/ReplayTestSupport.h"
#include "tests/platform/d3d12vk/fuzz/RootSignaturePromise.h"
#include "tests/platform/d3d12vk/fuzz/SpirvPromise.h"

#include <gtest/gtest.h>

namespace
{
using Promise = const char* (*)(const uint8_t*, std::size_t);

struct Corpus
{
    const char* folder;
    Promise broken;
};

TEST(KeptBlobsReplay, EveryKeptInputKeepsItsReadersPromise)
{
    const std::filesystem::path root =
        std::filesystem::path(SKYVALE_TEST_DATA_DIR) / "platform" / "d3d12vk" / "replay";
    const Corpus corpora[] = {{"root_signature", BrokenRootSignaturePromise}, {"spirv", BrokenSpirvPromise}};
    for (const Corpus& corpus : corpora)
    {
        ReplayKeptInputs(root / corpus.folder, [&](const std::vector<uint8_t>& bytes)
                         { return corpus.broken(bytes.data(), bytes.size()); });
    }
}
} // namespace
