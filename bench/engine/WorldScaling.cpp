/*
 * Multiplies the instanced actors of a world file in place. The originals are collected first,
 * then each gets its copies, turned about the origin by a random rotation, and the file is saved
 * over itself. A second run on the same folder would count the earlier copies as originals.
 */
#include "WorldScaling.h"

#include <pugixml.hpp>

#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// How far a copy may be turned away from its original around the origin: the copies of one actor spread
// over a patch of the planet's surface instead of piling up in one place.
constexpr double kMaxTurnRadians = 0.6;

// An actor file that cannot be loaded counts as not instanced, so its actors stay single.
bool IsInstancedActorFile(const fs::path& file)
{
    pugi::xml_document actor;
    if (!actor.load_file(file.c_str()))
        return false;
    return actor.child("Actor").child("MeshComponent").child("IsInstanced").text().as_int() == 1;
}

// Rodrigues' rotation of p about the unit axis by angle.
void Turn(double p[3], const double axis[3], double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dot = p[0] * axis[0] + p[1] * axis[1] + p[2] * axis[2];
    const double cross[3] = {axis[1] * p[2] - axis[2] * p[1], axis[2] * p[0] - axis[0] * p[2],
                             axis[0] * p[1] - axis[1] * p[0]};
    // The dot and cross products were taken before p changes, so each component is computed from
    // the old point. Turning (1, 0, 0) about (0, 0, 1) by a quarter turn gives (0, 1, 0). A unit
    // axis keeps the distance from the origin.
    for (int i = 0; i < 3; ++i)
        p[i] = p[i] * c + cross[i] * s + axis[i] * dot * (1.0 - c);
}
} // namespace

int32_t MultiplyInstancedActors(const fs::path& runFolder, int32_t factor, std::string& error)
{
    const fs::path worldFile = runFolder / "main_menu.xml";
    pugi::xml_document world;
    const pugi::xml_parse_result parsed = world.load_file(worldFile.c_str());
    pugi::xml_node actors = world.child("World").child("Actors");
    if (!parsed || !actors)
    {
        error = worldFile.string() + " is not a world file with an Actors element";
        return -1;
    }
    // Remembers the answer per resource, so an actor file shared by many actors is parsed once.
    std::map<std::string, bool> instancedFiles;
    std::vector<pugi::xml_node> originals;
    for (pugi::xml_node actor : actors.children("Actor"))
    {
        const std::string resource = actor.attribute("resource").value();
        const auto known = instancedFiles.find(resource);
        const bool instanced = known != instancedFiles.end()
                                   ? known->second
                                   : (instancedFiles[resource] = IsInstancedActorFile(runFolder / resource));
        if (instanced)
            originals.push_back(actor);
    }
    // A fixed seed: every run of the benchmark draws the same world.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const pugi::xml_node original : originals)
    {
        // Moves on to the newest copy, so the copies follow their original in ascending order.
        pugi::xml_node after = original;
        for (int32_t copy = 1; copy < factor; ++copy)
        {
            pugi::xml_node clone = actors.insert_copy_after(original, after);
            after = clone;
            clone.attribute("name").set_value(
                (std::string(original.attribute("name").value()) + "_x" + std::to_string(copy)).c_str());
            pugi::xml_node position = clone.child("TransformComponent").child("Position");
            // Without a Position the copy stays in the world, just not moved.
            if (!position)
                continue;
            double p[3] = {position.attribute("x").as_double(), position.attribute("y").as_double(),
                           position.attribute("z").as_double()};
            double axis[3] = {unit(random), unit(random), unit(random)};
            const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            // An axis this short cannot be normalised reliably; the copy then keeps its original's
            // place.
            if (length < 1e-6)
                continue;
            for (double& a : axis)
                a /= length;
            Turn(p, axis, kMaxTurnRadians * unit(random));
            position.attribute("x").set_value(p[0]);
            position.attribute("y").set_value(p[1]);
            position.attribute("z").set_value(p[2]);
        }
    }
    if (!world.save_file(worldFile.c_str()))
    {
        error = worldFile.string() + " cannot be written";
        return -1;
    }
    // Originals included: 5 actors with factor 3 give 15.
    return static_cast<int32_t>(originals.size()) * factor;
}
