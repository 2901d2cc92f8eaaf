/*
 * Keeps one record per actor id, so that a changed file can be traced back to the actors that
 * depend on it. Record starts a record with no world; SetWorld fills that in afterwards and
 * ignores an id that has no record.
 */
#include "logic/ActorSources.h"

#include <algorithm>
#include <system_error>

void ActorSources::Record(ActorId id, const std::string& resource, pugi::xml_node placement)
{
    Source source;
    source.resource = resource;
    if (placement)
    {
        // The copy belongs to the record, so it outlives the document the element came from.
        source.placement = std::make_shared<pugi::xml_document>();
        source.placement->append_copy(placement);
    }
    sources[id] = std::move(source);
}

void ActorSources::SetWorld(ActorId id, const std::string& world)
{
    if (const auto found = sources.find(id); found != sources.end())
    {
        found->second.world = world;
    }
}

void ActorSources::Forget(ActorId id)
{
    sources.erase(id);
}

const ActorSources::Source* ActorSources::Find(ActorId id) const
{
    const auto found = sources.find(id);
    return found == sources.end() ? nullptr : &found->second;
}

std::vector<ActorId> ActorSources::MadeFrom(const std::filesystem::path& file) const
{
    std::vector<ActorId> ids;
    for (const auto& [id, source] : sources)
    {
        // With an error code the comparison does not throw; a path that cannot be compared counts
        // as no match.
        std::error_code error;
        if (!source.resource.empty() && std::filesystem::equivalent(file, source.resource, error))
        {
            ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<ActorId> ActorSources::PlacedBy(const std::string& world) const
{
    std::vector<ActorId> ids;
    for (const auto& [id, source] : sources)
    {
        if (!world.empty() && source.world == world)
        {
            ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}
