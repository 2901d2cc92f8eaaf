#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// World files name their actor files relative to the current directory, as the run folder does.
class ScopedCurrentDirectory
{
public:
    explicit ScopedCurrentDirectory(const std::filesystem::path& directory)
        : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory);
    }
    ~ScopedCurrentDirectory() { std::filesystem::current_path(previous); }

private:
    std::filesystem::path previous;
};

inline std::filesystem::path FixtureDirectory()
{
    return std::filesystem::path(SKYVALE_TEST_DATA_DIR) / "actors_logic";
}
