#pragma once

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A statement of an OBJ material library belongs to the material the last "newmtl" opened. assimp's reader
// (5.2) fills no material before the first one and crashes on some statements there (texture maps among
// them), so a model one of whose libraries has any statement ahead of its first material is refused, as one
// assimp cannot read.

// What is wrong with the text of one material library, naming it, or nothing when its first statement opens
// a material. Its lines end where assimp's do: at a line feed, carriage return, form feed or zero byte.
std::optional<std::string> FindMaterialLibraryFault(std::string_view text, const std::string& library);

// assimp's file system for a source import. Which files the OBJ reader takes for libraries is its own affair
// ("mtllib" names, its fallback to the model's name with "mtl", its path repairs), so the guard does not
// predict it: every file the reader opens while it has the model's folder pushed is a library. The guard
// reads it whole, checks it and hands assimp the very bytes it checked, or nothing when they fail (assimp
// goes on without that library) and keeps the fault. Files of models that are no OBJ files pass unchecked.
class MaterialLibraryGuard final : public Assimp::DefaultIOSystem
{
public:
    explicit MaterialLibraryGuard(const std::filesystem::path& model);

    using DefaultIOSystem::Open;
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;
    using DefaultIOSystem::Exists;
    bool Exists(const char* file) const override;

    // The first library refused since the guard was made.
    const std::optional<std::string>& GetFault() const { return fault_; }
    // The libraries the reader looked for and did not find or could not open, each once, in the order asked.
    const std::vector<std::string>& GetUnopened() const { return unopened_; }

private:
    void NoteUnopened(const char* file) const;

    bool objModel_;
    std::optional<std::string> fault_;
    // Exists is const in assimp's interface; what it notes is a record of the reads, not of the guard.
    mutable std::vector<std::string> unopened_;
};

// Reads a source model with the program's flags and properties, its libraries through a guard: the scene,
// or nullptr when assimp refuses the model or the guard refused one of its libraries (the reason, when there
// is one of ours, in *fault). The libraries the reader could not find or open are listed in *unopened. The
// importer keeps the scene until its next read.
const aiScene* ReadSourceModel(Assimp::Importer& importer, const std::filesystem::path& model,
                               std::optional<std::string>* fault = nullptr,
                               std::vector<std::string>* unopened = nullptr);
