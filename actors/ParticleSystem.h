#pragma once

#include "actors/IParticleSystem.h"
#include "events/EventData.h"
#include "events/Types.h"
#include "math/Vector.h"

#include <pugixml.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The particle system of a running world. It keeps the particle states their components announce (owning
// none of them), moves every particle that no enemy component integrates in the tick, pulls the particles it
// moves toward the world's bodies, keeps every particle out of those bodies, and hands the new positions to
// the actors. Time is in milliseconds, as for ParticleState::Integrate: speeds are units per millisecond.
class ParticleSystem : public IParticleSystem
{
public:
    // A sphere around an actor's position, read every tick: particles bounce off it or rest on it.
    struct Body
    {
        std::string actorName;
        float radius = 0.0f;
        // Acceleration toward the centre, in units per ms², of the particles this system integrates.
        float gravity = 0.0f;
    };

    struct Settings
    {
        // The share of the closing speed a bounce gives back, from 0 to 1.
        float restitution = 0.5f;
        // A contact whose bounce would leave slower than this (units per ms) comes to rest instead.
        float restingSpeed = 0.001f;
        std::vector<Body> bodies;
    };

    // The settings of a world file's Physics element: Restitution, RestingSpeed and one Body element
    // (ActorName, Radius, Gravity) per body. Empty, with the reason in error, when a value is missing, not a
    // number, out of its range, or an element is unknown.
    static std::optional<Settings> ReadSettings(pugi::xml_node physics, std::string& error);

    // Takes the particles announced by EvtData_New_Particle_Component on the global event manager from now
    // until it is destroyed.
    explicit ParticleSystem(Settings settings);
    ~ParticleSystem() override;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // A state already kept, or none, is ignored. A particle added during Update or PostUpdate first moves in
    // the next tick.
    void AddParticle(ActorId actor, ParticleState* particle);
    // Also safe during Update and PostUpdate (an actor may be destroyed by whoever hears of a move).
    void RemoveParticle(ParticleState* particle) override;
    // One step of the clamped frame delta: gravity and integration for every particle no enemy integrates
    // this tick (an asleep one that gravity pulls and nothing supports is woken first), then the contacts of
    // every particle with the bodies.
    void Update(const GameTimerDelta& delta) override;
    // Each particle whose position is not its actor's position moves the actor there: EvtData_Move_Actor,
    // triggered at once, carries the actor's transform with the particle's position, and the logic's
    // MoveActor writes it into the TransformComponent.
    void PostUpdate() override;

    void SetSettings(Settings newSettings) { settings = std::move(newSettings); }
    const Settings& GetSettings() const { return settings; }
    std::size_t GetParticleCount() const;

    void NewParticleDelegate(IEventDataPtr event);

private:
    struct Entry
    {
        ActorId actor;
        ParticleState* particle; // null once removed during a walk
    };
    // A body where its actor stands this tick.
    struct PlacedBody
    {
        Vec3 centre;
        const Body* body;
    };

    std::vector<PlacedBody> PlaceBodies() const;
    void Advance(ParticleState& particle, float duration, const std::vector<PlacedBody>& bodies) const;
    void ResolveContacts(ParticleState& particle, const std::vector<PlacedBody>& bodies) const;
    template <class Step> void Walk(Step step);

    Settings settings;
    std::vector<Entry> particles;
    int walks = 0;
    bool removedDuringWalk = false;
};
