// Replays the inputs kept under tests/data/platform/d3d12vk/replay (the root-signature and SPIR-V
// fuzzers' minimised corpora and their findings): each must keep the promise its fuzzer checks.
#include "tests/platform/d3d12vk/fuzz/RootSignaturePromise.h"
#include "tests/platform/d3d12vk/fuzz/SpirvPromise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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
        ASSERT_TRUE(std::filesystem::is_directory(root / corpus.folder)) << (root / corpus.folder);
        size_t replayed = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root / corpus.folder))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            EXPECT_STREQ(corpus.broken(bytes.data(), bytes.size()), nullptr) << entry.path();
            ++replayed;
        }
        EXPECT_GT(replayed, 0u) << corpus.folder;
    }
}
} // namespace
