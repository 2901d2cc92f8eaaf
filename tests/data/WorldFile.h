#pragma once

#include <pugixml.hpp>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A world file as the engine logic reads it: the elements that place actors, each with the actor
// file it names, and the scene settings.
namespace assets
{
struct PlacedActor
{
    std::string name;
    std::string resource;
    pugi::xml_node placement; // the world's element; its children override the actor file's components
    std::shared_ptr<pugi::xml_document> actorFile; // empty when the file is missing or malformed

    // The component element that decides a value: the placement's override, else the actor file's.
    pugi::xml_node Component(const char* name) const;
    bool Has(const char* component) const;
    std::array<double, 3> Position() const;
};

struct WorldFile
{
    std::string error; // empty when the document and its actor list were found
    std::unique_ptr<pugi::xml_document> document;
    pugi::xml_node actors;
    pugi::xml_node scene;
    std::vector<PlacedActor> placed;

    const PlacedActor* Find(const std::string& name) const;
};

// actorsUnderWorld: "main_menu.xml" holds World/Actors and World/Scene; "World.xml" holds Actors
// and Scene at the top level. Actor files are read from runDir.
WorldFile LoadWorldFile(const std::filesystem::path& path, bool actorsUnderWorld,
                        const std::filesystem::path& runDir);
} // namespace assets
