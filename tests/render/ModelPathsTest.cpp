/*
 * Checks the paths ModelPaths derives from a model's wide path, and the decisions it takes by
 * looking at the disk: which file a texture name means and whether the cache can be used. The
 * first tests only compare paths and need no files. The others run in a fixture that creates a
 * temporary folder and makes it the current directory, so relative names in them resolve there.
 * The current directory belongs to the whole process, which is why the fixture restores it
 * afterwards.
 */
#include "render/model/ModelPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
TEST(ModelPaths, CacheBesideTheModelWithTheBinaryExtension)
{
    // Only the last extension is replaced, so ship.v2.obj keeps its .v2, and a name without one
    // gets it appended. Wide characters come out as UTF-8: U+8239 becomes the bytes e8 88 b9.
    const struct
    {
        std::wstring model;
        std::string cache;
    } cases[] = {
        {L"data/models/ship.obj", "data/models/ship.assbin"},
        {L"ship.obj", "ship.assbin"},
        {L"/srv/models/ship.v2.obj", "/srv/models/ship.v2.assbin"},
        {L"models/noextension", "models/noextension.assbin"},
        {L"mod\u00e8les/\u8239.obj", "mod\xc3\xa8les/\xe8\x88\xb9.assbin"},
    };
    for (const auto& each : cases)
    {
        EXPECT_EQ(ModelPaths(each.model).GetCache().string(), each.cache);
    }
}

TEST(ModelPaths, TextureDirectoryIsTheModelsOrTheCurrentOne)
{
    EXPECT_EQ(ModelPaths(L"data/models/ship.obj").GetTextureDirectory(), fs::path("data/models"));
    EXPECT_EQ(ModelPaths(L"/srv/ship.obj").GetTextureDirectory(), fs::path("/srv"));
    EXPECT_EQ(ModelPaths(L"ship.obj").GetTextureDirectory(), fs::current_path());
}

TEST(ModelPaths, NodeNamePrefixIsTheModelPathAsGiven)
{
    EXPECT_EQ(ModelPaths(L"data/models/ship.obj").GetNodeNamePrefix(), "data/models/ship.obj");
    // The prefix is not normalised; the leading "./" stays.
    EXPECT_EQ(ModelPaths(L"./ship.obj").GetNodeNamePrefix(), "./ship.obj");
    EXPECT_EQ(ModelPaths(L"\u8239.obj").GetNodeNamePrefix(), "\xe8\x88\xb9.obj");
}

class ModelFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("skyvale_model_paths_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left.
        fs::remove_all(folder);
        fs::create_directories(folder / "models");
        fs::current_path(folder);
    }

    void TearDown() override
    {
        // The folder has to be left before it is deleted, or the process would be without a valid
        // current directory.
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // caller sets its time.
    static void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

    fs::path previous;
    fs::path folder;
};

TEST_F(ModelFiles, TextureNameThatNamesAFileWinsOverTheJoin)
{
    Touch("beside_the_program.png");
    Touch("models/beside_the_program.png");
    Touch("models/beside_the_model.png");
    // The name exists in the current directory but is no regular file, so it must not win over the
    // file in the texture directory.
    fs::create_directory("directory.png");
    Touch("models/directory.png");
    const fs::path textures = folder / "models";

    // Files of this name exist in both places; the one relative to the current directory wins, and
    // the name is returned as given.
    EXPECT_EQ(ModelPaths::ResolveTexturePath(textures, "beside_the_program.png"), "beside_the_program.png");
    EXPECT_EQ(ModelPaths::ResolveTexturePath(textures, "beside_the_model.png"),
              textures / "beside_the_model.png");
    EXPECT_EQ(ModelPaths::ResolveTexturePath(textures, "directory.png"), textures / "directory.png");
    // With no file in either place the joined path is still returned, so the result does not tell
    // whether the texture exists.
    EXPECT_EQ(ModelPaths::ResolveTexturePath(textures, "missing.png"), textures / "missing.png");
    const fs::path absolute = folder / "models" / "beside_the_model.png";
    EXPECT_EQ(ModelPaths::ResolveTexturePath("/elsewhere", absolute.string()), absolute);
    // An absolute name replaces the directory even when nothing is there.
    EXPECT_EQ(ModelPaths::ResolveTexturePath("/elsewhere", "/nowhere/missing.png"), "/nowhere/missing.png");
}

TEST_F(ModelFiles, CacheIsUsedWhenNotOlderThanTheModel)
{
    const fs::path model = folder / "models" / "ship.obj";
    const fs::path cache = folder / "models" / "ship.assbin";
    // One object serves all the cases while the files change under it, so the answer must come
    // from the disk at each call.
    const ModelPaths paths(model.wstring());
    const fs::file_time_type now = fs::file_time_type::clock::now();
    const struct
    {
        const char* what;
        bool model;
        bool cache;
        std::chrono::seconds cacheAge; // how much older the cache is than the model
        bool usable;
    } cases[] = {
        {"no cache", true, false, std::chrono::seconds(0), false},
        {"cache newer", true, true, std::chrono::seconds(-10), true},
        {"same time", true, true, std::chrono::seconds(0), true},
        {"model edited after the cache", true, true, std::chrono::seconds(10), false},
        {"model gone", false, true, std::chrono::seconds(10), true},
        {"neither", false, false, std::chrono::seconds(0), false},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.what);
        // Removing a file that is not there is no error, so each case can start from a clean
        // state.
        fs::remove(model);
        fs::remove(cache);
        if (each.model)
        {
            Touch(model);
            fs::last_write_time(model, now);
        }
        if (each.cache)
        {
            Touch(cache);
            // Both times are set from the same instant, so the result does not depend on how fast
            // the files are written. An age of 10 puts the cache ten seconds before the model, and
            // -10 ten seconds after it.
            fs::last_write_time(cache, now - each.cacheAge);
        }
        EXPECT_EQ(paths.IsCacheUsable(), each.usable);
    }
}

TEST_F(ModelFiles, CacheThatIsNotARegularFileIsIgnored)
{
    const fs::path model = folder / "models" / "ship.obj";
    Touch(model);
    fs::create_directory(folder / "models" / "ship.assbin");
    EXPECT_FALSE(ModelPaths(model.wstring()).IsCacheUsable());
    // With the model gone, a regular cache file would be usable; a directory in its place still is
    // not.
    fs::remove(model);
    EXPECT_FALSE(ModelPaths(model.wstring()).IsCacheUsable());
}

TEST_F(ModelFiles, OnlyUnexpectedQueryFailuresThrow)
{
    Touch("plain.txt");
    EXPECT_TRUE(ModelPaths::IsRegularFile("plain.txt"));
    EXPECT_FALSE(ModelPaths::IsRegularFile("models"));
    EXPECT_FALSE(ModelPaths::IsRegularFile("missing.txt"));
    EXPECT_FALSE(ModelPaths::IsRegularFile("plain.txt/below")) << "a file used as a directory";
    EXPECT_FALSE(ModelPaths::IsRegularFile(std::string(5000, 'n'))) << "a name too long";

    // Each link points to the other, so following either never ends and the status query fails
    // with an error that does not mean the file is absent.
    fs::create_symlink("loop_b", "loop_a");
    fs::create_symlink("loop_a", "loop_b");
    try
    {
        ModelPaths::IsRegularFile("loop_a");
        // Reached only if nothing was thrown.
        ADD_FAILURE() << "a symbolic link loop is no ordinary absence";
    }
    catch (const fs::filesystem_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("status"), std::string::npos) << error.what();
        // The exception names the path that was asked about, not the other link of the loop.
        EXPECT_EQ(error.path1(), "loop_a");
    }
}
} // namespace
