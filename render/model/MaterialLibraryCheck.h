#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A statement of an OBJ material library belongs to the material the last "newmtl" opened. assimp's reader
// (5.2) fills no material before the first one and crashes on some statements there (texture maps among
// them), so the import refuses a model whose library has any statement ahead of its first material, as it
// refuses one assimp cannot read. The libraries are found as assimp finds them: every "mtllib" line names
// one, relative to the model's directory, and a missing one falls back to the model's own name with the
// extension "mtl".
//
// Returns what is wrong, naming the library, or nothing when every library the model names is sound, missing,
// or the model is no OBJ file.
std::optional<std::string> FindMaterialLibraryFault(const std::filesystem::path& model);
