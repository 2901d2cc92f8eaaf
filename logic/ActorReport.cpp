/*
 * Prints a listing of actors to a stream in a stable order, whatever order the hash map holds them
 * in. The entry point collects the non-null actors, sorts them by id, then looks up the transform
 * and the particle of each and writes what it finds. Both components are optional, so a line can
 * lack either part.
 */
#include "logic/ActorReport.h"

#include "actors/Actor.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"

#include <algorithm>
#include <cmath>
#include <ios>
#include <ostream>
#include <vector>

namespace
{
// Particles keep their velocity per millisecond; the report gives it per second.
constexpr float kMillisecondsPerSecond = 1000.0f;

// Values that round to zero are written as 0, not as -0.0000.
float Clean(float value)
{
    // Four decimals are printed, so the limit is half of the last digit: -0.00004 becomes 0, while
    // -0.00006 is kept and prints as -0.0001.
    return std::abs(value) < 0.00005f ? 0.0f : value;
}

void WriteVector(std::ostream& out, const Vec3& v)
{
    out << ' ' << Clean(v.x) << ' ' << Clean(v.y) << ' ' << Clean(v.z);
}
} // namespace

void WriteActorReport(std::ostream& out, const std::unordered_map<ActorId, std::shared_ptr<Actor>>& actors)
{
    std::vector<std::shared_ptr<Actor>> sorted;
    for (const auto& [id, actor] : actors)
    {
        if (actor)
        {
            sorted.push_back(actor);
        }
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a->GetId() < b->GetId(); });

    // The stream is the caller's and keeps its format settings after this call, so both are saved
    // here and restored at the end.
    const std::ios_base::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision(4);
    out << std::fixed;
    out << "# actors at the end of the run: id name x y z, and a particle's velocity (units per second) and "
           "state\n";
    for (const std::shared_ptr<Actor>& actor : sorted)
    {
        out << actor->GetId() << ' ' << actor->GetName();
        if (const auto transform = LockComponent<TransformComponent>(*actor))
        {
            WriteVector(out, transform->GetPosition());
        }
        else
        {
            out << " (no transform)";
        }
        if (const auto particle = LockComponent<ParticleComponent>(*actor))
        {
            const ParticleState& state = *particle->GetParticle();
            out << " velocity";
            WriteVector(out, state.velocity * kMillisecondsPerSecond);
            out << (state.awake ? " awake" : " asleep");
        }
        out << '\n';
    }
    out.flags(flags);
    out.precision(precision);
}
