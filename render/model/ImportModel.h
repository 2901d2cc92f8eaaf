#pragma once

#include <memory>
#include <string>

class CommandList;
class SceneNode;

// Reads a model file into a tree of MeshNodes holding its meshes and materials; empty when neither the model
// nor its cache can be read, with the reason in *failure when one is given. The first import writes the
// processed scene beside the model as "<name>.assbin", which later imports read instead while it is not older
// than the model. A cache that fails its check or that assimp cannot read is refused with one line on stderr;
// the model is then read as if there were no cache, and a sound cache is written over the refused one. Every
// upload is recorded into commandList: the caller executes it and waits before the meshes are drawn. A
// texture that is missing or cannot be read leaves its material slot clear, with one line on stderr.
// File-system failures other than a missing entry throw std::filesystem::filesystem_error.
std::shared_ptr<SceneNode> ImportModel(CommandList& commandList, const std::wstring& modelPath,
                                       bool invertNormalY, std::string* failure = nullptr);
