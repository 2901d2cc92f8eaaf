#pragma once

// The inputs a fuzzer kept (its minimised corpus and its findings, committed under
// tests/data/<folder>/replay), replayed through the check the fuzzer makes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <vector>

// Hands every file of `folder` to `broken`, which returns null when the input keeps its promise and what
// broke it otherwise. A missing or empty folder fails too: a replay of nothing checks nothing.
inline void ReplayKeptInputs(const std::filesystem::path& folder,
                             const std::function<const char*(const std::vector<uint8_t>&)>& broken)
{
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t replayed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        EXPECT_STREQ(broken(bytes), nullptr) << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0u) << folder;
}
