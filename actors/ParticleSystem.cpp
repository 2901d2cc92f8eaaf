#include "actors/ParticleSystem.h"

#include "actors/Actor.h"
#include "actors/EnemyComponent.h"
#include "actors/IEngineLogic.h"
#include "actors/ParticleState.h"
#include "actors/TransformComponent.h"
#include "actors/XmlValues.h"
#include "events/ActorEvents.h"
#include "events/IEventManager.h"
#include "math/Matrix.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace
{
// A particle within this share of its contact distance from a body touches it: pushing a particle out of a
// body leaves it a rounding step or two away from the exact distance.
constexpr float kTouchTolerance = 1.0e-4f;
// The way out of a body for a particle at its very centre.
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};

// Where a particle stands against one body.
struct Contact
{
    Vec3 normal;    // from the body's centre toward the particle
    float distance; // between the centres
    float limit;    // the distance at which the surfaces meet
    bool touching;
};

Contact ContactWith(const ParticleState& particle, const Vec3& centre, float bodyRadius)
{
    const Vec3 offset = particle.position - centre;
    const float distance = Length3(offset);
    const float limit = bodyRadius + std::max(particle.radius, 0.0f);
    return {distance > 0.0f ? offset / distance : kUp, distance, limit,
            distance <= limit * (1.0f + kTouchTolerance)};
}

bool DrivenByEnemy(ActorId id)
{
    const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
    const std::shared_ptr<EnemyComponent> enemy =
        LockComponent<EnemyComponent>(logic ? logic->GetActor(id).lock() : nullptr);
    return enemy && enemy->IntegratesParticle();
}

enum class Range
{
    UnitInterval,
    NotNegative,
    Positive
};

bool InRange(float value, Range range)
{
    switch (range)
    {
    case Range::UnitInterval:
        return value >= 0.0f && value <= 1.0f;
    case Range::NotNegative:
        return value >= 0.0f;
    case Range::Positive:
        return value > 0.0f;
    }
    return false;
}

const char* DescribeRange(Range range)
{
    switch (range)
    {
    case Range::UnitInterval:
        return "a number from 0 to 1";
    case Range::NotNegative:
        return "a number of 0 or more";
    case Range::Positive:
        return "a number above 0";
    }
    return "a number";
}

// False, with the reason after where, when the child is there but not a number in the range, or is missing
// though required. An absent optional child leaves value as it is.
bool ReadSetting(pugi::xml_node parent, const char* name, Range range, bool required,
                 const std::string& where, float& value, std::string& error)
{
    float read = value;
    const XmlValue result = ReadXmlWholeNumber(parent, name, read);
    if (result == XmlValue::Absent)
    {
        if (required)
        {
            error = where + "has no " + name;
        }
        return !required;
    }
    if (result == XmlValue::Malformed || !InRange(read, range))
    {
        error =
            where + name + " \"" + XmlElementText(parent.child(name)) + "\" is not " + DescribeRange(range);
        return false;
    }
    value = read;
    return true;
}

// The first child element whose name is not one of known; empty when there is none.
pugi::xml_node UnknownChild(pugi::xml_node parent, std::initializer_list<std::string_view> known)
{
    for (const pugi::xml_node child : parent.children())
    {
        if (child.type() == pugi::node_element &&
            std::find(known.begin(), known.end(), std::string_view(child.name())) == known.end())
        {
            return child;
        }
    }
    return {};
}

std::optional<ParticleSystem::Body> ReadBody(pugi::xml_node element, int number, std::string& error)
{
    ParticleSystem::Body body;
    std::string where = "Body " + std::to_string(number) + " ";
    if (!ReadXmlText(element, "ActorName", body.actorName) || body.actorName.empty())
    {
        error = where + "has no ActorName";
        return std::nullopt;
    }
    where += "(" + body.actorName + "): ";
    if (const pugi::xml_node unknown = UnknownChild(element, {"ActorName", "Radius", "Gravity"}))
    {
        error = where + "unknown element " + unknown.name();
        return std::nullopt;
    }
    if (!ReadSetting(element, "Radius", Range::Positive, true, where, body.radius, error) ||
        !ReadSetting(element, "Gravity", Range::NotNegative, false, where, body.gravity, error))
    {
        return std::nullopt;
    }
    return body;
}
} // namespace

std::optional<ParticleSystem::Settings> ParticleSystem::ReadSettings(pugi::xml_node physics,
                                                                     std::string& error)
{
    Settings read;
    if (const pugi::xml_node unknown = UnknownChild(physics, {"Restitution", "RestingSpeed", "Body"}))
    {
        error = std::string("unknown element ") + unknown.name();
        return std::nullopt;
    }
    if (!ReadSetting(physics, "Restitution", Range::UnitInterval, false, "", read.restitution, error) ||
        !ReadSetting(physics, "RestingSpeed", Range::NotNegative, false, "", read.restingSpeed, error))
    {
        return std::nullopt;
    }
    int number = 0;
    for (const pugi::xml_node element : physics.children("Body"))
    {
        std::optional<Body> body = ReadBody(element, ++number, error);
        if (!body)
        {
            return std::nullopt;
        }
        read.bodies.push_back(std::move(*body));
    }
    return read;
}

ParticleSystem::ParticleSystem(Settings settings) : settings(std::move(settings))
{
    if (IEventManager* events = IEventManager::Get())
    {
        events->AddListener(MakeDelegate(this, &ParticleSystem::NewParticleDelegate),
                            EvtData_New_Particle_Component::kEventType);
    }
}

ParticleSystem::~ParticleSystem()
{
    if (IEventManager* events = IEventManager::Get())
    {
        events->RemoveListener(MakeDelegate(this, &ParticleSystem::NewParticleDelegate),
                               EvtData_New_Particle_Component::kEventType);
    }
}

void ParticleSystem::NewParticleDelegate(IEventDataPtr event)
{
    const auto data = std::static_pointer_cast<EvtData_New_Particle_Component>(event);
    AddParticle(data->GetActorId(), data->GetParticleState());
}

void ParticleSystem::AddParticle(ActorId actor, ParticleState* particle)
{
    if (particle == nullptr || std::any_of(particles.begin(), particles.end(),
                                           [particle](const Entry& e) { return e.particle == particle; }))
    {
        return;
    }
    particles.push_back({actor, particle});
}

void ParticleSystem::RemoveParticle(ParticleState* particle)
{
    const auto found = std::find_if(particles.begin(), particles.end(),
                                    [particle](const Entry& e) { return e.particle == particle; });
    if (particle == nullptr || found == particles.end())
    {
        return;
    }
    if (walks > 0)
    {
        // The walk holds indices into the list: blank the entry, and let the walk close the gap.
        found->particle = nullptr;
        removedDuringWalk = true;
        return;
    }
    particles.erase(found);
}

std::size_t ParticleSystem::GetParticleCount() const
{
    return static_cast<std::size_t>(std::count_if(particles.begin(), particles.end(),
                                                  [](const Entry& e) { return e.particle != nullptr; }));
}

template <class Step> void ParticleSystem::Walk(Step step)
{
    ++walks;
    // Particles added during the walk wait for the next one; each entry is copied before its step, which may
    // add particles and so move the list.
    const std::size_t count = particles.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const Entry entry = particles[i];
        if (entry.particle != nullptr)
        {
            step(entry);
        }
    }
    if (--walks == 0 && removedDuringWalk)
    {
        std::erase_if(particles, [](const Entry& e) { return e.particle == nullptr; });
        removedDuringWalk = false;
    }
}

std::vector<ParticleSystem::PlacedBody> ParticleSystem::PlaceBodies() const
{
    std::vector<PlacedBody> placed;
    const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
    if (!logic)
    {
        return placed;
    }
    for (const Body& body : settings.bodies)
    {
        if (const auto transform =
                LockComponent<TransformComponent>(logic->GetActorByName(body.actorName).lock()))
        {
            placed.push_back({transform->GetPosition(), &body});
        }
    }
    return placed;
}

void ParticleSystem::Update(const GameTimerDelta& delta)
{
    const float duration = static_cast<float>(delta.delta) / 1000000.0f;
    if (!(duration > 0.0f))
    {
        return;
    }
    const std::vector<PlacedBody> bodies = PlaceBodies();
    Walk(
        [&](const Entry& entry)
        {
            ParticleState& particle = *entry.particle;
            if (!DrivenByEnemy(entry.actor))
            {
                Advance(particle, duration, bodies);
            }
            ResolveContacts(particle, bodies);
        });
}

void ParticleSystem::Advance(ParticleState& particle, float duration,
                             const std::vector<PlacedBody>& bodies) const
{
    Vec3 pull{0.0f, 0.0f, 0.0f};
    for (const PlacedBody& placed : bodies)
    {
        if (placed.body->gravity > 0.0f)
        {
            pull = pull + Normalize3(placed.centre - particle.position) * placed.body->gravity;
        }
    }
    // A body the particle rests on holds it up: the part of the pull into that body is taken away.
    bool supported = false;
    for (const PlacedBody& placed : bodies)
    {
        const Contact contact = ContactWith(particle, placed.centre, placed.body->radius);
        if (contact.touching && Dot3(particle.velocity, contact.normal) <= settings.restingSpeed)
        {
            supported = true;
            const float into = Dot3(pull, contact.normal);
            if (into < 0.0f)
            {
                pull = pull - contact.normal * into;
            }
        }
    }
    const bool pulled = LengthSq3(pull) > 0.0f;
    if (!particle.awake)
    {
        if (!pulled)
        {
            return;
        }
        // Nothing holds it up any more.
        particle.SetAwake(true);
    }
    if (particle.inverseMass <= ParticleState::kImmovableInverseMass)
    {
        return;
    }
    particle.forceAccumulator = particle.forceAccumulator + pull / particle.inverseMass;
    // A particle settles only where it could stay: on a body that holds it, or where nothing pulls it. Else
    // the slow top of a bounce, or the first step of a fall, would stop it in the air.
    const bool canSleep = particle.canSleep;
    particle.canSleep = canSleep && (supported || !pulled);
    particle.Integrate(duration);
    particle.canSleep = canSleep;
}

void ParticleSystem::ResolveContacts(ParticleState& particle, const std::vector<PlacedBody>& bodies) const
{
    for (const PlacedBody& placed : bodies)
    {
        const Contact contact = ContactWith(particle, placed.centre, placed.body->radius);
        if (!contact.touching)
        {
            continue;
        }
        if (contact.distance < contact.limit)
        {
            particle.position = placed.centre + contact.normal * contact.limit;
        }
        const float normalSpeed = Dot3(particle.velocity, contact.normal);
        if (normalSpeed >= 0.0f)
        {
            continue;
        }
        const float rebound = -normalSpeed * settings.restitution;
        const float leaving = rebound > settings.restingSpeed ? rebound : 0.0f;
        particle.velocity = particle.velocity + contact.normal * (leaving - normalSpeed);
    }
}

void ParticleSystem::PostUpdate()
{
    IEventManager* events = IEventManager::Get();
    const std::shared_ptr<IEngineLogic> logic = IEngineLogic::GetCurrent();
    if (events == nullptr || !logic)
    {
        return;
    }
    Walk(
        [&](const Entry& entry)
        {
            const auto transform = LockComponent<TransformComponent>(logic->GetActor(entry.actor).lock());
            if (!transform || transform->GetPosition() == entry.particle->position)
            {
                return;
            }
            Mat4 moved = transform->GetTransform();
            moved.r[3] = ToVec4(entry.particle->position, 1.0f);
            // Whoever hears of the move may destroy actors, this particle's among them: nothing of the entry
            // is used after the event.
            events->TriggerEvent(std::make_shared<EvtData_Move_Actor>(entry.actor, moved));
        });
}
