#pragma once

#include <ctime>
#include <filesystem>
#include <string>

class Actor;
class BaseEngineLogic;

// Where a world was written, or why it could not be (then nothing of it is left behind).
struct WorldWriteResult
{
    std::filesystem::path worldFile;
    std::string error;
};

// The name of the world file in a saved world's folder, and of the folder beside it that holds its actors.
inline constexpr const char* kSavedWorldFileName = "world.xml";
inline constexpr const char* kSavedActorsFolderName = "actors";

// Writes the logic's world so that loading it gives the same actors again: for every actor (by ascending id)
// an actor file in folder/actors/ with its type, its resource and every component's element with the current
// values, and the world file folder/world.xml that places each by its name, naming its file relative to
// itself, followed by the scene settings of the world the logic loaded, as they were read. folder must exist.
WorldWriteResult WriteWorld(const BaseEngineLogic& logic, const std::filesystem::path& folder);

// Writes the world into a new folder under savedWorlds (made when missing) named after the local time now,
// "YYYY-MM-DD_HH-MM-SS", with "_2", "_3", ... when that name is taken: nothing that exists is written into.
WorldWriteResult SaveWorld(const BaseEngineLogic& logic, const std::filesystem::path& savedWorlds,
                           std::time_t now);

// The actor's file name in a saved world: its id and its name, with every character of the name other than
// letters, digits, '-' and '_' replaced by '_', so that no name can lead the file out of its folder.
std::string SavedActorFileName(const Actor& actor);
