#include "render/model/MaterialLibraryCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class MaterialLibraryCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("skyvale_mtl_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    fs::path folder;
};

TEST_F(MaterialLibraryCheck, StatementsBeforeTheFirstMaterialRefuseTheModel)
{
    const struct
    {
        const char* name;
        std::string objText;
        std::string libraryName; // written when not empty
        std::string libraryText;
        bool refused;
    } cases[] = {
        {"sound library", "mtllib a.mtl\nusemtl A\n", "a.mtl",
         "# made by hand\n\n  \t# indented\nnewmtl A\nmap_Kd a.tga\n", false},
        {"texture map first", "mtllib a.mtl\n", "a.mtl", "map_Kd a.tga\nnewmtl A\n", true},
        {"colour first, after comments", "mtllib a.mtl\n", "a.mtl", "# c\r\n\r\nKd 1 1 1\r\nnewmtl A\r\n",
         true},
        {"garbage glued to newmtl", "mtllib a.mtl\n", "a.mtl", ")newmtl A\nKa 1 1 1\n", true},
        {"statements only", "mtllib a.mtl\n", "a.mtl", "bump h.tga", true},
        {"empty library", "mtllib a.mtl\n", "a.mtl", "", false},
        {"name with spaces, CRLF", "  mtllib  my lib.mtl \r\n", "my lib.mtl", "norm n.tga\r\n", true},
        {"missing library, the model's own as fallback", "mtllib gone.mtl\n", "model.mtl", "disp d.tga\n",
         true},
        {"missing library and no fallback", "mtllib gone.mtl\n", "", "", false},
        {"second library broken", "mtllib a.mtl\nmtllib b.mtl\n", "b.mtl", "map_d o.tga\n", true},
        {"mtllib without a name", "mtllib\nmtllib   \n", "", "", false},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        Write("a.mtl", "newmtl A\n");
        const fs::path model = Write("model.obj", each.objText);
        if (!each.libraryName.empty())
        {
            Write(each.libraryName, each.libraryText);
        }
        const std::optional<std::string> fault = FindMaterialLibraryFault(model);
        EXPECT_EQ(fault.has_value(), each.refused) << fault.value_or("");
        if (fault)
        {
            EXPECT_NE(fault->find(each.libraryName), std::string::npos) << *fault;
        }
    }
}

TEST_F(MaterialLibraryCheck, OnlyObjModelsNameLibraries)
{
    Write("a.mtl", "map_Kd a.tga\n");
    EXPECT_FALSE(FindMaterialLibraryFault(Write("model.x", "mtllib a.mtl\n")));
    EXPECT_TRUE(FindMaterialLibraryFault(Write("upper.OBJ", "mtllib a.mtl\n")));
    EXPECT_FALSE(FindMaterialLibraryFault(folder / "missing.obj"));
}
} // namespace
