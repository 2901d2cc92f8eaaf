#include "render/model/MaterialLibraryCheck.h"

#include "render/model/ModelPaths.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>

namespace fs = std::filesystem;

namespace
{
constexpr std::string_view kSpaces = " \t\r\f\v";

std::string_view Trimmed(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(kSpaces);
    if (first == std::string_view::npos)
    {
        return {};
    }
    return line.substr(first, line.find_last_not_of(kSpaces) - first + 1);
}

std::string_view FirstToken(std::string_view line)
{
    return line.substr(0, line.find_first_of(kSpaces));
}

bool IsObjFile(const fs::path& model)
{
    std::string extension = model.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".obj";
}

std::optional<std::string> FindStatementBeforeFirstMaterial(const fs::path& library)
{
    std::ifstream in(library, std::ios::binary);
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number)
    {
        const std::string_view statement = Trimmed(line);
        if (statement.empty() || statement.front() == '#')
        {
            continue;
        }
        if (FirstToken(statement) == "newmtl")
        {
            return std::nullopt;
        }
        return "the material library \"" + library.string() +
               "\" has a statement before its first newmtl (line " + std::to_string(number) + ")";
    }
    return std::nullopt;
}
} // namespace

std::optional<std::string> FindMaterialLibraryFault(const fs::path& model)
{
    if (!IsObjFile(model))
    {
        return std::nullopt;
    }
    std::ifstream in(model, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
    {
        const std::string_view statement = Trimmed(line);
        if (FirstToken(statement) != "mtllib")
        {
            continue;
        }
        const std::string_view name = Trimmed(statement.substr(std::string_view("mtllib").size()));
        if (name.empty())
        {
            continue;
        }
        fs::path library = model.parent_path() / fs::path(std::string(name));
        if (!ModelPaths::IsRegularFile(library))
        {
            library = fs::path(model).replace_extension("mtl");
            if (!ModelPaths::IsRegularFile(library))
            {
                continue;
            }
        }
        if (std::optional<std::string> fault = FindStatementBeforeFirstMaterial(library))
        {
            return fault;
        }
    }
    return std::nullopt;
}
