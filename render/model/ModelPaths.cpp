/*
 * Derives the cache name, texture directory and node prefix from one model path, then answers
 * questions about them by querying the disk on each call. QueryStatus turns a missing or over-long
 * name into an ordinary status, which IsRegularFile and IsCacheUsable read as a plain no; other
 * errors are thrown.
 */
#include "render/model/ModelPaths.h"

#include "platform/win32/WideText.h"
#include "render/model/ModelImportSettings.h"

#include <system_error>

namespace fs = std::filesystem;

namespace
{
// A status query that only throws for failures other than "there is nothing usable under this name".
fs::file_status QueryStatus(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error && status.type() != fs::file_type::not_found && error != std::errc::filename_too_long)
    {
        throw fs::filesystem_error("status", path, error);
    }
    return status;
}

fs::file_time_type LastWriteTime(const fs::path& path)
{
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error)
    {
        throw fs::filesystem_error("last_write_time", path, error);
    }
    return time;
}
} // namespace

ModelPaths::ModelPaths(const std::wstring& modelPath)
    : model(NarrowFromWide(modelPath)), cache(model), nodeNamePrefix(model.string())
{
    // replace_extension adds the dot itself, so "a/ship.fbx" becomes "a/ship.assbin".
    cache.replace_extension(kModelCacheExtension);
    textureDirectory = model.parent_path();
    if (textureDirectory.empty())
    {
        std::error_code error;
        textureDirectory = fs::current_path(error);
        if (error)
        {
            throw fs::filesystem_error("current_path()", error);
        }
    }
}

bool ModelPaths::IsCacheUsable() const
{
    if (!IsRegularFile(cache))
    {
        return false;
    }
    // A missing model is settled here because LastWriteTime would throw for it; equal times below
    // still count as a fresh cache.
    if (!fs::exists(QueryStatus(model)))
    {
        return true;
    }
    return LastWriteTime(cache) >= LastWriteTime(model);
}

fs::path ModelPaths::ResolveTexturePath(const fs::path& textureDirectory, const std::string& storedName)
{
    const fs::path stored(storedName);
    // An absolute name that is no regular file also comes back unchanged, as path's / lets an
    // absolute right side replace the left.
    return IsRegularFile(stored) ? stored : textureDirectory / stored;
}

bool ModelPaths::IsRegularFile(const fs::path& path)
{
    return fs::is_regular_file(QueryStatus(path));
}
