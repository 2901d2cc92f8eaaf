/*
 * Saves the live world as XML files that can be loaded again. SaveWorld finds an unused folder
 * name and hands the new folder to WriteWorld, which writes one file per actor and then the world
 * file that refers to them. Errors travel back as text, and an empty string means success. Actors
 * and components are sorted before writing, so the order of the output does not depend on the
 * containers they are held in.
 */
#include "logic/WorldWriter.h"

#include "actors/Actor.h"
#include "logic/BaseEngineLogic.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{

constexpr const char* kNoName = "NoName";
// The highest suffix SaveWorld tries for one time stamp, which bounds its search for a free name.
constexpr int kMostFoldersPerSecond = 1000;

// The order the factory registers the classes in; components of other classes follow by name.
constexpr std::array<std::string_view, 8> kComponentOrder = {
    "TransformComponent", "MeshComponent",   "ParticleComponent",     "OrientationRelationComponent",
    "EnemyComponent",     "CameraComponent", "ShadowCameraComponent", "LightComponent",
};

// The position in kComponentOrder: 0 for TransformComponent, 7 for LightComponent. A name not
// listed gives the end position, 8, and so sorts after all the listed ones.
size_t ComponentRank(const std::string& name)
{
    const auto found = std::find(kComponentOrder.begin(), kComponentOrder.end(), name);
    return static_cast<size_t>(found - kComponentOrder.begin());
}

std::vector<std::shared_ptr<ActorComponent>> OrderedComponents(const Actor& actor)
{
    std::vector<std::shared_ptr<ActorComponent>> components;
    for (const auto& [id, component] : actor.GetComponentsMap())
    {
        if (component)
        {
            components.push_back(component);
        }
    }
    std::sort(components.begin(), components.end(),
              [](const auto& a, const auto& b)
              {
                  const size_t rankA = ComponentRank(a->GetName());
                  const size_t rankB = ComponentRank(b->GetName());
                  return rankA != rankB ? rankA < rankB : a->GetName() < b->GetName();
              });
    return components;
}

std::string Save(const pugi::xml_document& document, const std::filesystem::path& path)
{
    // save_file reports only true or false. Clearing errno first keeps an older, unrelated error
    // out of the message; if it is still 0 afterwards, the general text is used.
    errno = 0;
    if (document.save_file(path.c_str(), "  ", pugi::format_default, pugi::encoding_utf8))
    {
        return {};
    }
    return "cannot write " + path.string() + ": " + (errno != 0 ? std::strerror(errno) : "write failed");
}

std::string WriteActorFile(const Actor& actor, const std::filesystem::path& path)
{
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("Actor");
    element.append_attribute("type").set_value(actor.GetType().c_str());
    element.append_attribute("resource").set_value(actor.GetResource().c_str());
    for (const std::shared_ptr<ActorComponent>& component : OrderedComponents(actor))
    {
        component->WriteXmlElement(element);
    }
    return Save(document, path);
}

// GetActors returns an unordered map, so its order can differ between runs. Null entries are
// dropped, which lets the sort and the caller dereference freely.
std::vector<std::shared_ptr<Actor>> ActorsById(const BaseEngineLogic& logic)
{
    std::vector<std::shared_ptr<Actor>> ordered;
    for (const auto& [id, actor] : logic.GetActors())
    {
        if (actor)
        {
            ordered.push_back(actor);
        }
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a->GetId() < b->GetId(); });
    return ordered;
}

// The text takes 19 characters and a terminator, which fits the buffer. localtime_r fills the
// local struct rather than a shared static one.
std::string LocalTimeText(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

} // namespace

// Actor 12 named "Big Door" gives "12_Big_Door.xml". The id in front keeps files apart when two
// names are equal or become equal after the replacement. The loop works on bytes, so a UTF-8
// character of several bytes turns into as many underscores.
std::string SavedActorFileName(const Actor& actor)
{
    std::string name = actor.GetName();
    for (char& c : name)
    {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        if (!kept)
        {
            c = '_';
        }
    }
    return std::to_string(actor.GetId()) + "_" + name + ".xml";
}

WorldWriteResult WriteWorld(const BaseEngineLogic& logic, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path actorsFolder = folder / kSavedActorsFolderName;
    // An existing folder is no error here, so the error code is tested and not the return value.
    std::filesystem::create_directory(actorsFolder, error);
    if (error)
    {
        return {{}, "cannot make the folder " + actorsFolder.string() + ": " + error.message()};
    }

    pugi::xml_document world;
    world.append_child(pugi::node_comment).set_value(" A world saved by Skyvale's Save world. ");
    pugi::xml_node worldElement = world.append_child("World");
    pugi::xml_node actorsElement = worldElement.append_child("Actors");
    for (const std::shared_ptr<Actor>& actor : ActorsById(logic))
    {
        const std::string fileName = SavedActorFileName(*actor);
        // The first failure ends the save and leaves the files written so far in place; SaveWorld
        // removes them with the whole folder.
        if (std::string failure = WriteActorFile(*actor, actorsFolder / fileName); !failure.empty())
        {
            return {{}, failure};
        }
        pugi::xml_node placed = actorsElement.append_child("Actor");
        placed.append_attribute("resource")
            .set_value((std::string(kSavedActorsFolderName) + "/" + fileName).c_str());
        // An actor called NoName is placed without a name attribute.
        if (actor->GetName() != kNoName)
        {
            placed.append_attribute("name").set_value(actor->GetName().c_str());
        }
    }
    if (const pugi::xml_node scene = logic.GetSceneSettings())
    {
        // append_copy makes a deep copy in the new document, so the logic's own world document
        // stays as it was.
        worldElement.append_copy(scene);
    }
    // A running world stays one: its particle system's settings go with it.
    if (const pugi::xml_node physics = logic.GetPhysicsSettings())
    {
        worldElement.append_copy(physics);
    }
    // Written last, so that a world file is only ever there with every actor file it names.
    const std::filesystem::path worldFile = folder / kSavedWorldFileName;
    if (std::string failure = Save(world, worldFile); !failure.empty())
    {
        return {{}, failure};
    }
    return {worldFile, {}};
}

WorldWriteResult SaveWorld(const BaseEngineLogic& logic, const std::filesystem::path& savedWorlds,
                           std::time_t now)
{
    std::error_code error;
    std::filesystem::create_directories(savedWorlds, error);
    if (error)
    {
        return {{}, "cannot make the folder " + savedWorlds.string() + ": " + error.message()};
    }
    const std::string stamp = LocalTimeText(now);
    for (int attempt = 1; attempt <= kMostFoldersPerSecond; ++attempt)
    {
        const std::filesystem::path folder =
            savedWorlds / (attempt == 1 ? stamp : stamp + "_" + std::to_string(attempt));
        // Only a folder made here and now is written into.
        if (!std::filesystem::create_directory(folder, error))
        {
            // False without an error means that the name is already taken, so the next suffix is
            // tried. A real error, such as a missing permission, would fail for every name and
            // ends the search.
            if (error)
            {
                return {{}, "cannot make the folder " + folder.string() + ": " + error.message()};
            }
            continue;
        }
        WorldWriteResult result = WriteWorld(logic, folder);
        if (!result.error.empty())
        {
            // The clean-up reuses the local error code, so a failure here does not replace the
            // reason already stored in the result.
            std::filesystem::remove_all(folder, error);
        }
        return result;
    }
    return {{}, "every folder name for " + stamp + " in " + savedWorlds.string() + " is taken"};
}
