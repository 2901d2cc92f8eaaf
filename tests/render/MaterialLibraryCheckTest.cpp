/*
 * Tests the check that refuses a broken material library before assimp's OBJ reader parses it. The
 * first test passes library text straight to FindMaterialLibraryFault. The others write models and
 * libraries to a temporary folder and load them through ReadSourceModel, which returns the scene
 * or null and reports a fault and the unopened libraries through optional pointers. The
 * table-driven ones rebuild the folder for each case, so no file of one case can serve another.
 */
#include "render/model/MaterialLibraryCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
TEST(MaterialLibraryText, StatementsBeforeTheFirstMaterialAreFaults)
{
    // A fault is anything but blank lines and comments ahead of the first newmtl. In "#
    // comment\0map_Kd x" the zero byte ends the comment, so map_Kd stands before a material. In "
    // newmtl A" at the very start nothing skips the space, so the line does not count as newmtl,
    // whereas after "# c\n" the same indentation is harmless.
    const struct
    {
        const char* name;
        // A std::string with the s suffix keeps the text after a zero byte; a plain C string would
        // end there.
        std::string text;
        bool fault;
    } cases[] = {
        {"sound library", "# made by hand\n\n  \t# indented\nnewmtl A\nmap_Kd a.tga\n", false},
        {"empty", "", false},
        {"comments only", "# a\r\n#b", false},
        {"texture map first", "map_Kd a.tga\nnewmtl A\n", true},
        {"colour first, after comments", "# c\r\n\r\nKd 1 1 1\r\nnewmtl A\r\n", true},
        {"garbage glued to newmtl", ")newmtl A\nKa 1 1 1\n", true},
        {"statements only", "bump h.tga", true},
        {"indented material after a line end", "# c\n \t newmtl A\nmap_Kd a.tga\n", false},
        // assimp ends lines at zero bytes, carriage returns and form feeds too, skips spaces and tabs only
        // after a line end, and a vertical tab is no space to it.
        {"zero byte ends a comment", "# comment\0map_Kd x\nnewmtl A\n"s, true},
        {"form feed ends a comment", "# comment\fmap_Kd x\nnewmtl A\n", true},
        {"carriage return ends the material line", "newmtl A\rmap_Kd a.tga", false},
        {"vertical tab before newmtl", "\vnewmtl\0map_Ks\n"s, true},
        {"space at the very start", " newmtl A\nmap_Kd a.tga\n", true},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        const std::optional<std::string> fault = FindMaterialLibraryFault(each.text, "lib.mtl");
        EXPECT_EQ(fault.has_value(), each.fault) << fault.value_or("");
        if (fault)
        {
            // The name passed in has no bearing on the verdict; it has to appear quoted in the
            // message so that a user can find the file.
            EXPECT_NE(fault->find("\"lib.mtl\""), std::string::npos) << *fault;
        }
    }
}

class MaterialLibraryGuardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("skyvale_mtl_" + std::to_string(getpid()));
        // Clears what an aborted run with the same process id may have left behind.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path Write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps line ends and zero bytes exactly as the case wrote them. The temporary
        // stream closes at the end of the statement, so the file is complete before its path is
        // returned.
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    fs::path folder;
};

// Every case would take assimp down if the broken library reached it.
TEST_F(MaterialLibraryGuardTest, EveryLibraryTheReaderOpensIsChecked)
{
    // One face is enough for the reader to return a scene, so a null scene below means the model
    // was refused.
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl A\nf 1 2 3\n";
    // The table covers the ways a library gets chosen. With gone.mtl missing, model.mtl is read in
    // its place because it shares the model's name. In "second library broken" a.mtl is sound, so
    // the check has to go on to b.mtl. model.obj as its own library is at fault because its mtllib
    // line comes before any newmtl.
    const struct
    {
        const char* name;
        std::string objText;
        std::string libraryName; // written when not empty
        std::string libraryText;
        bool refused;
    } cases[] = {
        {"sound library", "mtllib a.mtl\n" + triangle, "a.mtl", "# by hand\nnewmtl A\nmap_Kd a.tga\n", false},
        {"texture map first", "mtllib a.mtl\n" + triangle, "a.mtl", "map_Kd a.tga\nnewmtl A\n", true},
        {"name with spaces, CRLF", "mtllib my lib.mtl\r\n" + triangle, "my lib.mtl", "norm n.tga\r\n", true},
        {"missing library, the model's own name as fallback", "mtllib gone.mtl\n" + triangle, "model.mtl",
         "disp d.tga\n", true},
        {"missing library and no fallback", "mtllib gone.mtl\n" + triangle, "", "", false},
        {"second library broken", "mtllib a.mtl\nmtllib b.mtl\n" + triangle, "b.mtl", "map_d o.tga\n", true},
        {"library named after a zero byte", "o a\0mtllib b.mtl\n"s + triangle, "b.mtl", "map_Ks s.tga\n",
         true},
        {"the model as its own library", "mtllib model.obj\n" + triangle, "model.obj", "", true},
        {"a folder for a library", "mtllib dir\n" + triangle, "", "", false},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        fs::remove_all(folder);
        fs::create_directories(folder / "dir");
        // A sound library by default; a case that has its own text for a.mtl overwrites it further
        // down, so this must come first.
        Write("a.mtl", "newmtl A\n");
        const fs::path model = Write("model.obj", each.objText);
        // model.obj is already on disk, and writing the empty library text over it would wipe the
        // model.
        if (!each.libraryName.empty() && each.libraryName != "model.obj")
        {
            Write(each.libraryName, each.libraryText);
        }
        // The importer owns the scene it returns, so it has to live as long as the pointer is
        // used. A new one per case also starts with an empty error string.
        Assimp::Importer importer;
        std::optional<std::string> fault;
        const aiScene* scene = ReadSourceModel(importer, model, &fault);
        EXPECT_EQ(fault.has_value(), each.refused) << fault.value_or("");
        EXPECT_EQ(scene == nullptr, each.refused) << importer.GetErrorString();
        if (fault)
        {
            // The message must give the path of the library that is broken, which in the fallback
            // case is model.mtl and not the missing gone.mtl.
            EXPECT_NE(fault->find((folder / each.libraryName).string()), std::string::npos) << *fault;
        }
    }
}

// A library the model names but the reader cannot have is listed, so that the import can say so; one it reads
// is not.
TEST_F(MaterialLibraryGuardTest, LibrariesTheReaderCannotOpenAreListed)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl A\nf 1 2 3\n";
    const struct
    {
        const char* name;
        std::string objText;
        const char* listed; // a part of the one name listed; nullptr for none
    } cases[] = {
        {"sound library", "mtllib a.mtl\n" + triangle, nullptr},
        {"no library named", triangle, nullptr},
        {"missing library", "mtllib gone.mtl\n" + triangle, "gone.mtl"},
        {"a folder for a library", "mtllib dir\n" + triangle, "dir"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        fs::remove_all(folder);
        fs::create_directories(folder / "dir");
        Write("a.mtl", "newmtl A\n");
        const fs::path model = Write("model.obj", each.objText);
        Assimp::Importer importer;
        std::vector<std::string> unopened;
        // The scene must load in each case: a library that cannot be opened is reported but does
        // not stop the import. Passing null for the fault shows that this result is optional.
        EXPECT_NE(ReadSourceModel(importer, model, nullptr, &unopened), nullptr) << importer.GetErrorString();
        if (each.listed == nullptr)
        {
            // The streamed message is evaluated only when the check fails, so front() is never
            // called on an empty list here.
            EXPECT_TRUE(unopened.empty()) << unopened.front();
            continue;
        }
        // Has to end the test on failure, since the next line calls front().
        ASSERT_FALSE(unopened.empty());
        EXPECT_NE(unopened.front().find(each.listed), std::string::npos) << unopened.front();
    }
}

TEST_F(MaterialLibraryGuardTest, OnlyObjModelsHaveTheirFilesChecked)
{
    // The library is broken for both models, so only the file extension can make the difference,
    // and it is matched without regard to case.
    Write("a.mtl", "map_Kd a.tga\n");
    for (const char* name : {"model.x", "upper.OBJ"})
    {
        SCOPED_TRACE(name);
        const fs::path model = Write(name, "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        Assimp::Importer importer;
        std::optional<std::string> fault;
        // The scene is left unchecked because OBJ text is not a valid .x model and may fail for
        // that reason alone.
        ReadSourceModel(importer, model, &fault);
        EXPECT_EQ(fault.has_value(), name == std::string("upper.OBJ")) << fault.value_or("");
    }
    Assimp::Importer importer;
    std::optional<std::string> fault;
    // A model that does not exist gives a null scene without a fault, so callers cannot take null
    // alone as a sign of a broken library.
    EXPECT_EQ(ReadSourceModel(importer, folder / "missing.obj", &fault), nullptr);
    EXPECT_FALSE(fault);
}
} // namespace
