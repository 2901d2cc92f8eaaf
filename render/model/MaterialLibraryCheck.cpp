/*
 * Loads a source model through assimp and checks its OBJ material libraries as they are opened.
 * ReadSourceModel installs a guard as the importer's file system, and during ReadFile assimp calls
 * back into Open and Exists, which record the first fault and the missing names. These records are
 * complete only once ReadFile returns, and a fault then discards the scene. The importer owns the
 * guard, so the raw pointer is good only while that handler stays installed.
 */
#include "render/model/MaterialLibraryCheck.h"

#include "render/model/ModelImportSettings.h"

#include <assimp/MemoryIOWrapper.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace
{
// The length is explicit because a view built from the bare literal would stop at the zero byte
// and lose it.
constexpr std::string_view kLineEnds("\n\r\f\0", 4);
constexpr std::string_view kSpaces = " \t";

bool IsObjFile(const fs::path& model)
{
    std::string extension = model.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".obj";
}
} // namespace

std::optional<std::string> FindMaterialLibraryFault(std::string_view text, const std::string& library)
{
    // Lines as assimp walks them: a statement is told by its first characters, spaces and tabs are skipped
    // after a line end but not at the start of the text, and every line end ends a line.
    for (std::size_t number = 1; !text.empty(); ++number)
    {
        if (number > 1)
        {
            // With only blanks left the search gives npos; min turns that into the whole length,
            // as remove_prefix must not exceed the size.
            text.remove_prefix(std::min(text.find_first_not_of(kSpaces), text.size()));
        }
        const std::size_t end = std::min(text.find_first_of(kLineEnds), text.size());
        const std::string_view statement = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (statement.empty() || statement.front() == '#')
        {
            continue;
        }
        if (statement.starts_with("newmtl"))
        {
            return std::nullopt;
        }
        return "the material library \"" + library + "\" has a statement before its first newmtl (line " +
               std::to_string(number) + ")";
    }
    return std::nullopt;
}

MaterialLibraryGuard::MaterialLibraryGuard(const fs::path& model) : objModel_(IsObjFile(model)) {}

Assimp::IOStream* MaterialLibraryGuard::Open(const char* file, const char* mode)
{
    // The model itself is opened before its folder is pushed, and so passes.
    if (!objModel_ || StackSize() == 0)
    {
        return DefaultIOSystem::Open(file, mode);
    }
    std::error_code error;
    std::ifstream in(file, std::ios::binary);
    // A directory can open as a stream on some platforms, hence the second test; the error code
    // keeps it from throwing.
    if (!in || fs::is_directory(file, error))
    {
        NoteUnopened(file);
        return nullptr;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
    {
        NoteUnopened(file);
        return nullptr;
    }
    if (std::optional<std::string> fault = FindMaterialLibraryFault(text, file))
    {
        if (!fault_)
        {
            fault_ = std::move(fault);
        }
        return nullptr;
    }
    auto bytes = std::make_unique<uint8_t[]>(text.size());
    std::copy(text.begin(), text.end(), bytes.get());
    // The stream outlives text, so it gets its own copy; true makes it delete the array.
    return new Assimp::MemoryIOStream(bytes.release(), text.size(), true);
}

bool MaterialLibraryGuard::Exists(const char* file) const
{
    const bool exists = DefaultIOSystem::Exists(file);
    if (!exists && objModel_ && StackSize() != 0)
    {
        NoteUnopened(file);
    }
    return exists;
}

void MaterialLibraryGuard::NoteUnopened(const char* file) const
{
    // Compares the text, not the pointers, so a file noted by both Exists and Open is listed once.
    if (std::find(unopened_.begin(), unopened_.end(), file) == unopened_.end())
    {
        unopened_.emplace_back(file);
    }
}

const aiScene* ReadSourceModel(Assimp::Importer& importer, const fs::path& model,
                               std::optional<std::string>* fault, std::vector<std::string>* unopened)
{
    // The OBJ reader pushes the model's folder only when the name it is given has one.
    const fs::path path = model.has_parent_path() ? model : fs::path(".") / model;
    auto* guard = new MaterialLibraryGuard(path);
    importer.SetIOHandler(guard); // the importer owns it from here
    ConfigureModelImporter(importer);
    const aiScene* scene = importer.ReadFile(path.string(), kModelImportFlags);
    if (fault)
    {
        *fault = guard->GetFault();
    }
    if (unopened)
    {
        *unopened = guard->GetUnopened();
    }
    // The read can succeed without the refused library, so a non-null scene alone does not mean
    // the model is accepted.
    if (guard->GetFault())
    {
        importer.FreeScene();
        return nullptr;
    }
    return scene;
}
