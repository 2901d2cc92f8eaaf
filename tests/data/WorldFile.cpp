/*
 * Loads a world document and pairs each placing element with the actor file it names. Lookups then
 * prefer the world's own element and fall back to the actor file. The stored nodes are handles
 * into the parsed documents, so those documents must outlive them.
 */
#include "WorldFile.h"

namespace assets
{
// The override replaces the whole component: nothing is merged from the actor file. When neither
// side has it, the result is an empty node.
pugi::xml_node PlacedActor::Component(const char* name) const
{
    const pugi::xml_node overriding = placement.child(name);
    if (overriding || !actorFile)
    {
        return overriding;
    }
    return actorFile->child("Actor").child(name);
}

bool PlacedActor::Has(const char* component) const
{
    return static_cast<bool>(Component(component));
}

std::array<double, 3> PlacedActor::Position() const
{
    // An override's Transform re-initialises the file's one; a missing Position keeps the file's.
    pugi::xml_node position = placement.child("TransformComponent").child("Position");
    if (!position && actorFile)
    {
        position = actorFile->child("Actor").child("TransformComponent").child("Position");
    }
    // A missing attribute or node reads as 0, so an actor without any Position ends up at the
    // origin.
    return {position.attribute("x").as_double(), position.attribute("y").as_double(),
            position.attribute("z").as_double()};
}

// Returns the first match in document order. The pointer refers into the placed list and holds
// only while that list lives unchanged.
const PlacedActor* WorldFile::Find(const std::string& name) const
{
    for (const PlacedActor& actor : placed)
    {
        if (actor.name == name)
        {
            return &actor;
        }
    }
    return nullptr;
}

WorldFile LoadWorldFile(const std::filesystem::path& path, bool actorsUnderWorld,
                        const std::filesystem::path& runDir)
{
    WorldFile world;
    world.document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result parsed = world.document->load_file(path.c_str());
    if (!parsed)
    {
        world.error = path.string() + ": " + parsed.description();
        return world;
    }
    const pugi::xml_node top = actorsUnderWorld ? world.document->child("World") : world.document->root();
    world.actors = top.child("Actors");
    world.scene = top.child("Scene");
    // Only the actor list is required; a missing Scene leaves an empty node and sets no error.
    if (!top || !world.actors)
    {
        world.error = path.string() + ": no Actors element where the engine looks for it";
        return world;
    }
    for (const pugi::xml_node& node : world.actors.children())
    {
        PlacedActor actor;
        actor.name = node.attribute("name").value();
        actor.resource = node.attribute("resource").value();
        actor.placement = node;
        auto file = std::make_shared<pugi::xml_document>();
        // An actor file that cannot be loaded is not an error here: the actor is still listed,
        // with actorFile left empty.
        if (!actor.resource.empty() && file->load_file((runDir / actor.resource).c_str()))
        {
            actor.actorFile = file;
        }
        world.placed.push_back(actor);
    }
    return world;
}
} // namespace assets
