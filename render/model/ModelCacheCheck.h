#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

// Walks a model cache (assimp's binary scene dump, as the import writes it) without building anything, so
// that a damaged or hand-made cache never reaches assimp's reader: that reader trusts every count, string
// length and chunk in the file, allocates what the counts say before reading the items, and recurses once per
// node level. The walk checks the header (signature, format 1.0, not shortened, not compressed, which the
// import never writes), then every chunk it reads: the right identifier, its size inside its parent's and
// exactly filled by its content, names no longer than assimp's strings hold, counts that the bytes left can
// back, and nodes no deeper than kModelCacheDeepestNode.
//
// Returns what is wrong, in words, or nothing for a cache assimp can read safely.
std::optional<std::string> FindModelCacheFault(std::span<const std::byte> cache);

// Node levels a cache may have: far beyond any real model's, well inside the stack the readers of the tree
// (assimp's, the import's, the scene's) need for them.
inline constexpr std::size_t kModelCacheDeepestNode = 1024;
