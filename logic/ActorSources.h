#pragma once

#include "events/Types.h"

#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Where each of the logic's actors came from: the actor file it was made from, a copy of the element that
// placed it (the world file's actor element; none for an actor made on request) and the world file that
// placed it, so that the actor can be made again when a file changes on disk.
class ActorSources
{
public:
    struct Source
    {
        std::string resource;
        std::string world;
        // The placing element as its document's only child; empty when there was none.
        std::shared_ptr<pugi::xml_document> placement;

        pugi::xml_node Placement() const { return placement ? placement->first_child() : pugi::xml_node(); }
    };

    // Replaces what was recorded for the id.
    void Record(ActorId id, const std::string& resource, pugi::xml_node placement);
    void SetWorld(ActorId id, const std::string& world);
    void Forget(ActorId id);
    // Null for an id without a record.
    const Source* Find(ActorId id) const;
    // The actors made from that file (the same file on disk, however the paths are written), by ascending id.
    std::vector<ActorId> MadeFrom(const std::filesystem::path& file) const;
    // The actors the world file placed, by ascending id.
    std::vector<ActorId> PlacedBy(const std::string& world) const;

private:
    std::unordered_map<ActorId, Source> sources;
};
