#pragma once

#include <filesystem>
#include <string>

// The file names one model import works with, all derived from the model path as the mesh component gives it.
// Narrow names are UTF-8, the file system's encoding here.
class ModelPaths
{
public:
    explicit ModelPaths(const std::wstring& modelPath);

    const std::filesystem::path& GetModel() const { return model; }
    // The model's name with the extension "assbin", in the model's directory.
    const std::filesystem::path& GetCache() const { return cache; }
    // Relative texture names are taken from here: the model's directory, or the current directory for a
    // bare file name.
    const std::filesystem::path& GetTextureDirectory() const { return textureDirectory; }
    // Every node of the model is named with this prefix, which is what groups the clones of one model.
    const std::string& GetNodeNamePrefix() const { return nodeNamePrefix; }

    // The cache is read when it is a regular file not older than the model, or when the model is gone; an
    // older cache stands for an edited model and is rebuilt from it.
    bool IsCacheUsable() const;

    // A texture name stored in the model: the name itself when it names a file from the current directory (or
    // is absolute), otherwise the name taken relative to textureDirectory.
    static std::filesystem::path ResolveTexturePath(const std::filesystem::path& textureDirectory,
                                                    const std::string& storedName);

    // Whether path is a regular file. A missing entry or an unusable name is a plain no; any other failure of
    // the query throws std::filesystem::filesystem_error with the operation "status".
    static bool IsRegularFile(const std::filesystem::path& path);

private:
    std::filesystem::path model;
    std::filesystem::path cache;
    std::filesystem::path textureDirectory;
    std::string nodeNamePrefix;
};
