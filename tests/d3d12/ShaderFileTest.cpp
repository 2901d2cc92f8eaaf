/*
 * Checks the messages that the pixel, vertex and compute shader loads throw for an empty file, a
 * missing file and a folder. The paths lie in a temporary folder that is removed at the end, and
 * messageOf turns each load's exception into text to compare.
 */
#include "d3d12/ShaderFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace
{

// A shader file that cannot hold bytecode ends the load with a message naming it, for every stage.
TEST(ShaderFile, EmptyOrMissingFilesThrow)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "skyvale_shader_file_test";
    std::filesystem::create_directories(folder);
    const std::string empty = (folder / "Empty_PS.cso").string();
    // Opening the stream creates the file with no bytes in it; the missing path is never opened
    // for writing.
    std::ofstream(empty).close();
    const std::string missing = (folder / "Missing_VS.cso").string();

    const auto messageOf = [](const auto& load)
    {
        try
        {
            load();
        }
        catch (const std::exception& error)
        {
            return std::string(error.what());
        }
        // A load that wrongly succeeds gives this text, so the comparison fails with a readable
        // reason.
        return std::string("(nothing thrown)");
    };
    EXPECT_EQ(messageOf([&] { LoadPixelShader(empty, false); }),
              "The shader file \"" + empty + "\" is empty.");
    EXPECT_EQ(messageOf([&] { LoadVertexShader(empty); }), "The shader file \"" + empty + "\" is empty.");
    EXPECT_EQ(messageOf([&] { LoadComputeShader(empty); }), "The shader file \"" + empty + "\" is empty.");
    // The folder exists but cannot be read as a file, so it must end in the same message as a
    // missing one.
    for (const std::string& message : {messageOf([&] { LoadPixelShader(missing, false); }),
                                       messageOf([&] { LoadVertexShader(folder.string()); })})
    {
        EXPECT_EQ(message.rfind("The shader file \"", 0), 0u) << message;
        EXPECT_NE(message.find(" cannot be read: "), std::string::npos) << message;
    }
    EXPECT_NE(messageOf([&] { LoadPixelShader(missing, false); }).find(missing), std::string::npos);
    std::filesystem::remove_all(folder);
}

} // namespace
