#pragma once

#include "events/Types.h"
#include "math/Vector.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Actor;
class EnemyComponent;
class FrameTimeHistory;
class IEngineLogic;
struct FrameStats;
struct ParticleState;

// What the statistics window says of the view beyond the frame: the camera and a paused world.
struct ViewStatus
{
    bool freeCamera = false;
    bool paused = false;
};

// The statistics window's title: "Frame" with the free camera and a paused world named when they are so; the
// window keeps one identity whatever it says.
std::string StatsWindowTitle(const ViewStatus& status);

// Writes the position through the actor's TransformComponent, so its scene node follows on the next update.
// A particle on the actor is moved there too, and woken, or it would take the actor back at the next tick.
// False, with nothing changed, for an actor without a transform.
bool SetActorPosition(Actor& actor, const Vec3& position);
// (yaw, pitch, roll) in degrees through the actor's TransformComponent; the position stays. False without a
// transform.
bool SetActorYawPitchRoll(Actor& actor, const Vec3& degrees);
// (yaw, pitch, roll) in degrees as the transform holds them; zeros without a transform.
Vec3 GetActorYawPitchRoll(const Actor& actor);
// What the inspector shows of a particle: velocity and speed in units per second, awake or asleep, mass and
// radius, one line each.
std::vector<std::string> DescribeParticle(const ParticleState& particle);
// What it shows of an enemy: the target's name with its distance from the actor, or that the logic has no
// actor of that name, and the force.
std::vector<std::string> DescribeEnemy(const EnemyComponent& enemy, const Actor& actor, IEngineLogic* logic);
// The actors whose name contains filter (ignoring case; every actor for an empty filter), by ascending id.
std::vector<std::shared_ptr<Actor>>
ListActors(const std::unordered_map<ActorId, std::shared_ptr<Actor>>& actors, const std::string& filter);

// The debug windows of the actor menu: the logic's actors with a name filter and the selected actor's
// components (transform editable), and the frame statistics. Draws into the current ImGui frame.
class ActorInspector
{
public:
    // Places of the two windows in the frame, clear of the planet in the middle of the demo's picture.
    static constexpr float kActorsX = 0.0f;
    static constexpr float kActorsY = 0.0f;
    static constexpr float kActorsWidth = 188.0f;
    static constexpr float kActorsHeight = 372.0f;
    static constexpr float kStatsWidth = 236.0f;
    static constexpr float kStatsHeight = 150.0f;

    // Returns the selection after this frame's clicks: selected, or the actor clicked in the list. Below the
    // list, the "Save world" button (also Ctrl+S) and what the latest save gave.
    ActorId DrawActorsWindow(const std::unordered_map<ActorId, std::shared_ptr<Actor>>& actors,
                             ActorId selected);
    void DrawStatsWindow(const FrameTimeHistory& history, const FrameStats& stats, const ViewStatus& status);

    // Whether "Save world" was asked for since the last call.
    bool TakeSaveRequest();
    // Shown beside the button: a short text, with the detail (the path, or why nothing was saved) when the
    // mouse rests on it.
    void SetSaveStatus(std::string text, std::string detail);

private:
    void DrawComponents(Actor& actor);
    void DrawSaveWorld();

    char filter[64] = {};
    bool saveRequested = false;
    std::string saveStatus;
    std::string saveDetail;
};
