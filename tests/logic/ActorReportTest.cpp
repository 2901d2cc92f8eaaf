/*
 * Builds four actors from inline XML, hands them to WriteActorReport and compares the whole text
 * at once, so order, scaling and rounding are checked together.
 */
#include "logic/ActorReport.h"

#include "actors/Actor.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <sstream>
#include <unordered_map>

namespace
{
// A null transformXml leaves the actor without a transform, while "<T/>" gives it one at the
// origin; the report words the two differently.
std::shared_ptr<Actor> MakeActor(ActorId id, const std::string& name, const char* transformXml)
{
    auto actor = std::make_shared<Actor>(id);
    actor->SetName(name);
    if (transformXml != nullptr)
    {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(transformXml));
        auto transform = std::make_shared<TransformComponent>();
        EXPECT_TRUE(transform->Init(document.first_child()));
        actor->AddComponent(transform);
        transform->SetOwner(actor);
    }
    return actor;
}

TEST(ActorReportTest, OneLinePerActorByIdWithParticlesInUnitsPerSecond)
{
    // The ids go in as 12, 3, 7, 20 and an unordered_map promises no order, so the expected 3, 7,
    // 12, 20 must come from sorting.
    std::unordered_map<ActorId, std::shared_ptr<Actor>> actors;
    actors[12] = MakeActor(12, "drone_1", "<T><Position x='-9.25' y='8.5' z='-7'/></T>");
    actors[3] = MakeActor(3, "planet", "<T/>");
    actors[7] = MakeActor(7, "marker", nullptr);
    auto particle = std::make_shared<ParticleComponent>();
    actors[12]->AddComponent(particle);
    // Printed per second, 0.0015 becomes 1.5000, a factor of 1000; -0.00000001 becomes -0.00001,
    // which rounds to zero at four decimals and must appear without a minus sign.
    particle->GetParticle()->velocity = {0.0015f, -0.00000001f, 0.0f};
    actors[20] = MakeActor(20, "rock", "<T><Position x='0' y='10.14' z='0'/></T>");
    auto resting = std::make_shared<ParticleComponent>();
    actors[20]->AddComponent(resting);
    resting->GetParticle()->SetAwake(false);

    std::ostringstream out;
    // Differs from the report's four decimals, so a format left behind would show in the last
    // check.
    out.precision(2);
    WriteActorReport(out, actors);
    EXPECT_EQ(out.str(),
              "# actors at the end of the run: id name x y z, and a particle's velocity (units per "
              "second) and state\n"
              "3 planet 0.0000 0.0000 0.0000\n"
              "7 marker (no transform)\n"
              "12 drone_1 -9.2500 8.5000 -7.0000 velocity 1.5000 0.0000 0.0000 awake\n"
              "20 rock 0.0000 10.1400 0.0000 velocity 0.0000 0.0000 0.0000 asleep\n");
    EXPECT_EQ(out.precision(), 2) << "the stream's own format is given back";
}
} // namespace
