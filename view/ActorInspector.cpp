/*
 * Draws the actor list, the selected actor's component panels and the frame statistics as ImGui
 * windows, reading the live components anew each frame. Edits take effect at once: a drag in the
 * transform panel calls SetActorPosition or SetActorYawPitchRoll, which write through the actor's
 * components. Particle and enemy text is built as plain strings first, so those functions need no
 * ImGui frame; the window methods do, and must run while one is open. Saving is only requested
 * here: the button and the shortcut raise one flag, the owner collects it with TakeSaveRequest and
 * answers with SetSaveStatus.
 */
#include "view/ActorInspector.h"

#include "actors/Actor.h"
#include "actors/EnemyComponent.h"
#include "actors/IEngineLogic.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"
#include "math/Matrix.h"
#include "math/Quaternion.h"
#include "render/FrameStats.h"
#include "render/components/CameraComponent.h"
#include "render/components/LightComponent.h"
#include "render/components/MeshComponent.h"
#include "render/components/ShadowCameraComponent.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "view/FrameTimeHistory.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <numbers>
#include <utility>

namespace
{
// Multiplying by it turns radians into degrees and dividing goes back: 90 / 57.2958 is 1.5708.
constexpr float kDegreesPerRadian = 180.0f / std::numbers::pi_v<float>;
// Drag speeds are the change per pixel of mouse travel: 20 pixels move an actor by one unit, and
// 180 pixels turn it by 90 degrees.
constexpr float kPositionSpeed = 0.05f;
constexpr float kAngleSpeed = 0.5f;
constexpr float kListHeight = 110.0f;
// Particles keep their velocity per millisecond; the inspector shows it per second.
constexpr float kMillisecondsPerSecond = 1000.0f;

// printf-style formatting into a string, for lines built before they are drawn.
template <class... Values> std::string Format(const char* format, Values... values)
{
    // A longer line is cut to 159 characters plus the terminator. The values pass through C
    // varargs, so each must match its conversion: hand over c_str(), not a std::string.
    char line[160];
    std::snprintf(line, sizeof(line), format, values...);
    return line;
}
// With Ctrl, saves the world: the key's virtual-key code, which is how the GUI's platform side files keys.
constexpr int kSaveKey = 'S';

std::string Lowered(const std::string& text)
{
    std::string lowered = text;
    // Folds byte by byte. The lambda takes unsigned char because tolower is undefined for the
    // negative values a plain char can hold.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

const char* LightTypeName(LightType type)
{
    switch (type)
    {
    case LightType::Directional:
        return "directional";
    case LightType::Point:
        return "point";
    case LightType::Spot:
        return "spot";
    }
    // Reached only by a value outside the three enumerators. Without a default label, compilers
    // that check enum switches can point out a newly added type.
    return "unknown";
}

// Whether the first mesh node of the tree draws through instancing; nullptr when the tree has none.
const MeshNode* FirstMeshNode(const std::shared_ptr<SceneNode>& node)
{
    if (!node)
        return nullptr;
    // The node is tested before its children, so the search is depth first and the topmost mesh of
    // a branch wins. The pointer does not own the node and holds only while the tree lives.
    if (const auto* mesh = dynamic_cast<const MeshNode*>(node.get()))
        return mesh;
    for (const auto& child : node->GetChildren())
    {
        if (const MeshNode* mesh = FirstMeshNode(child))
            return mesh;
    }
    return nullptr;
}

void DrawTransform(Actor& actor, TransformComponent& transform)
{
    // A local copy that DragFloat3 edits in place as three consecutive floats, so x, y and z must
    // stay adjacent in Vec3. The call returns true only in frames where the value changed, so an
    // untouched field writes nothing back.
    Vec3 position = transform.GetPosition();
    if (ImGui::DragFloat3("Position", &position.x, kPositionSpeed))
        SetActorPosition(actor, position);
    Vec3 angles = GetActorYawPitchRoll(actor);
    if (ImGui::DragFloat3("Yaw/pitch/roll", &angles.x, kAngleSpeed))
        SetActorYawPitchRoll(actor, angles);
    const Vec3 scale = transform.GetScale();
    ImGui::Text("Scale %.3f %.3f %.3f", scale.x, scale.y, scale.z);
}

void DrawCamera(const CameraComponent& camera)
{
    ImGui::Text("Field of view %.2f deg", camera.GetFov() * kDegreesPerRadian);
    ImGui::Text("Near %.3f far %.1f", camera.GetNear(), camera.GetFar());
}

void DrawLight(const LightComponent& light)
{
    // A light component without a node leaves its panel empty under the header.
    if (!light.GetLightNode())
        return;
    const LightParameters& parameters = light.GetLightNode()->GetLightParameters();
    ImGui::Text("Type %s", LightTypeName(parameters.lightType));
    ImGui::Text("Strength %.2f %.2f %.2f", parameters.strength.x, parameters.strength.y,
                parameters.strength.z);
    ImGui::Text("Attenuation %.3f %.3f %.3f", parameters.attenuationConst, parameters.attenuationLinear,
                parameters.attenuationExp);
    ImGui::Text("Range %.2f spot %.2f", parameters.range, parameters.spot);
}

void DrawShadowCamera(const ShadowCameraComponent& shadowCamera)
{
    const ShadowCameraParameters& parameters = shadowCamera.GetParameters();
    ImGui::Text("Map %d x %d", parameters.width, parameters.height);
    ImGui::Text("Depth bias %d", parameters.depthBias);
    ImGui::Text("Clamp %.3f slope %.3f", parameters.depthBiasClamp, parameters.slopeScaledDepthBias);
}

void DrawLines(const std::vector<std::string>& lines)
{
    // Unformatted, so a percent sign in an actor's name is shown instead of being read as a
    // conversion.
    for (const std::string& line : lines)
        ImGui::TextUnformatted(line.c_str());
}

void DrawMesh(const MeshComponent& mesh)
{
    ImGui::TextWrapped("%s", mesh.GetMeshPath().c_str());
    // "(no mesh)" covers both a component without a node and a tree that holds no MeshNode.
    const MeshNode* node = FirstMeshNode(mesh.GetMeshNode());
    ImGui::Text("Instanced %s", node ? (node->IsInstanced() ? "yes" : "no") : "(no mesh)");
}
} // namespace

bool SetActorPosition(Actor& actor, const Vec3& position)
{
    const auto transform = LockComponent<TransformComponent>(actor);
    if (!transform)
        return false;
    transform->SetPosition(position);
    if (const auto particle = LockComponent<ParticleComponent>(actor))
    {
        // The reference goes into the particle's own state, so these writes reach it directly. The
        // velocity is not assigned here.
        ParticleState& state = *particle->GetParticle();
        state.position = position;
        state.SetAwake(true);
    }
    return true;
}

std::vector<std::string> DescribeParticle(const ParticleState& particle)
{
    // A stored 0.002 per millisecond is shown as 2.000 per second.
    const Vec3 velocity = particle.velocity * kMillisecondsPerSecond;
    // Zero marks an immovable particle and also avoids dividing by an inverse mass of zero. An
    // inverse mass of 0.25, above the threshold, gives a mass of 4.
    const float mass =
        particle.inverseMass <= ParticleState::kImmovableInverseMass ? 0.0f : 1.0f / particle.inverseMass;
    // The speed is the length of the velocity already scaled to seconds: (3, 0, 4) reads 5.000.
    return {Format("Velocity %.3f %.3f %.3f /s", velocity.x, velocity.y, velocity.z),
            Format("Speed %.3f /s, %s", Length3(velocity), particle.awake ? "awake" : "asleep"),
            mass > 0.0f ? Format("Mass %.3g radius %.3f", mass, particle.radius)
                        : Format("Immovable, radius %.3f", particle.radius)};
}

std::vector<std::string> DescribeEnemy(const EnemyComponent& enemy, const Actor& actor, IEngineLogic* logic)
{
    // Without a logic the target stays null, so the line reads the same as for a name the logic
    // does not know.
    const std::shared_ptr<Actor> target =
        logic ? logic->GetActorByName(enemy.GetTargetName()).lock() : nullptr;
    const auto targetTransform = LockComponent<TransformComponent>(target);
    const auto transform = LockComponent<TransformComponent>(actor);
    std::string targetLine = "Target " + enemy.GetTargetName();
    // Three outcomes: no target says so, two transforms add the distance as in "Target Ship, 12.50
    // away", and a target where either side lacks a transform leaves the bare name.
    if (!target)
        targetLine += " (no such actor)";
    else if (targetTransform && transform)
        targetLine +=
            Format(", %.2f away", Length3(targetTransform->GetPosition() - transform->GetPosition()));
    return {targetLine, Format("Force %.3g", enemy.GetForce())};
}

// degrees holds yaw in x, pitch in y and roll in z, but the quaternion call is given pitch first,
// so x and y swap places there: (90, 30, 0) goes in as 0.5236, 1.5708, 0.
bool SetActorYawPitchRoll(Actor& actor, const Vec3& degrees)
{
    const auto transform = LockComponent<TransformComponent>(actor);
    if (!transform)
        return false;
    // The component builds its matrix as rotation then translation; the scale is kept apart from it.
    const Quat rotation = QuaternionRotationRollPitchYaw(
        degrees.y / kDegreesPerRadian, degrees.x / kDegreesPerRadian, degrees.z / kDegreesPerRadian);
    // The new matrix replaces the old one whole, so the current position is read back into it; a
    // rotation alone would put the actor at the origin.
    transform->SetTransform(MatrixRotationQuaternion(rotation) * MatrixTranslation(transform->GetPosition()));
    return true;
}

Vec3 GetActorYawPitchRoll(const Actor& actor)
{
    const auto transform = LockComponent<TransformComponent>(actor);
    if (!transform)
        return {0.0f, 0.0f, 0.0f};
    // The same yaw, pitch, roll order that SetActorYawPitchRoll takes, so DrawTransform can hand
    // the edited vector straight back.
    const Vec3 radians = transform->GetYawPitchRoll();
    return {radians.x * kDegreesPerRadian, radians.y * kDegreesPerRadian, radians.z * kDegreesPerRadian};
}

std::vector<std::shared_ptr<Actor>>
ListActors(const std::unordered_map<ActorId, std::shared_ptr<Actor>>& actors, const std::string& filter)
{
    const std::string wanted = Lowered(filter);
    std::vector<std::shared_ptr<Actor>> listed;
    for (const auto& [id, actor] : actors)
    {
        // The match may start anywhere in the name: "net" finds "Planet". An empty filter is found
        // at position 0 of every name. Null entries are skipped, so the sort below can dereference
        // freely.
        if (actor && Lowered(actor->GetName()).find(wanted) != std::string::npos)
            listed.push_back(actor);
    }
    // The map's iteration order is unspecified and may change as actors come and go; sorting by id
    // keeps the rows from jumping.
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a->GetId() < b->GetId(); });
    return listed;
}

ActorId ActorInspector::DrawActorsWindow(const std::unordered_map<ActorId, std::shared_ptr<Actor>>& actors,
                                         ActorId selected)
{
    // The shortcut works wherever the keyboard is, even with the window collapsed.
    if (ImGui::GetIO().KeyCtrl && ImGui::IsKeyPressed(kSaveKey, false))
        saveRequested = true;
    // These defaults apply only while ImGui has no stored place for the window, so one the user
    // moved or resized stays put.
    ImGui::SetNextWindowPos(ImVec2(kActorsX, kActorsY), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(kActorsWidth, kActorsHeight), ImGuiCond_FirstUseEver);
    // False when the window is collapsed or clipped. ImGui wants End after every Begin, whatever
    // it returned, so the early exit calls it too.
    if (!ImGui::Begin("Actors"))
    {
        ImGui::End();
        return selected;
    }
    ImGui::InputText("Filter", filter, sizeof(filter));
    if (ImGui::BeginChild("ActorList", ImVec2(0.0f, kListHeight), true))
    {
        for (const std::shared_ptr<Actor>& actor : ListActors(actors, filter))
        {
            // ImGui derives a row's identity from its label. The leading id keeps two actors of
            // the same name apart as separate rows.
            const std::string label = std::to_string(actor->GetId()) + " " + actor->GetName();
            // The click changes selected during the loop, so the panels below already show the new
            // actor in this frame.
            if (ImGui::Selectable(label.c_str(), actor->GetId() == selected))
                selected = actor->GetId();
        }
    }
    // Like End, EndChild must be called even when BeginChild returned false, which is why it
    // stands outside the if.
    ImGui::EndChild();
    DrawSaveWorld();

    const auto found = actors.find(selected);
    // Id 0 or an actor that has gone draws no panels, yet the id is still returned unchanged.
    if (found != actors.end() && found->second)
    {
        Actor& actor = *found->second;
        ImGui::Text("%u %s", static_cast<unsigned>(actor.GetId()), actor.GetName().c_str());
        ImGui::TextDisabled("%s", actor.GetType().c_str());
        DrawComponents(actor);
    }
    ImGui::End();
    return selected;
}

void ActorInspector::DrawSaveWorld()
{
    // The button raises the same flag as the shortcut, so using both before the next
    // TakeSaveRequest gives one save.
    if (ImGui::Button("Save world"))
        saveRequested = true;
    if (saveStatus.empty())
        return;
    ImGui::SameLine();
    ImGui::TextDisabled("%s", saveStatus.c_str());
    // The hover test refers to the item drawn last, so it must directly follow the status text;
    // another widget between them would take over the tooltip.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", saveDetail.c_str());
}

bool ActorInspector::TakeSaveRequest()
{
    const bool requested = saveRequested;
    // Reading clears the flag, so one press leads to one save and not to one in every following
    // frame.
    saveRequested = false;
    return requested;
}

void ActorInspector::SetSaveStatus(std::string text, std::string detail)
{
    saveStatus = std::move(text);
    saveDetail = std::move(detail);
}

void ActorInspector::DrawComponents(Actor& actor)
{
    // The names are copied out first, both to sort them and so that edits made while drawing do
    // not run inside a walk over the actor's component map.
    std::vector<std::string> names;
    for (const auto& [id, component] : actor.GetComponentsMap())
    {
        if (component)
            names.push_back(component->GetName());
    }
    // The transform first, where the edits are, then the rest by name.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b)
              {
                  // If exactly one side is the transform, it goes first; otherwise the names
                  // decide. Two equal names compare false both ways, as std::sort requires.
                  const bool aFirst = a == TransformComponent::kName;
                  const bool bFirst = b == TransformComponent::kName;
                  return aFirst != bFirst ? aFirst : a < b;
              });
    for (const std::string& name : names)
    {
        if (!ImGui::CollapsingHeader(name.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
            continue;
        // Each branch needs both the component by type and the matching name, since the type
        // lookup alone would succeed under every header. The locked pointer keeps the component
        // alive while its panel is drawn. A component that matches no branch shows only its
        // header.
        if (const auto transform = LockComponent<TransformComponent>(actor);
            transform && name == TransformComponent::kName)
            DrawTransform(actor, *transform);
        else if (const auto camera = LockComponent<CameraComponent>(actor);
                 camera && name == CameraComponent::kName)
            DrawCamera(*camera);
        else if (const auto light = LockComponent<LightComponent>(actor);
                 light && name == LightComponent::kName)
            DrawLight(*light);
        else if (const auto shadow = LockComponent<ShadowCameraComponent>(actor);
                 shadow && name == ShadowCameraComponent::kName)
            DrawShadowCamera(*shadow);
        else if (const auto mesh = LockComponent<MeshComponent>(actor); mesh && name == MeshComponent::kName)
            DrawMesh(*mesh);
        else if (const auto particle = LockComponent<ParticleComponent>(actor);
                 particle && name == ParticleComponent::kName)
            DrawLines(DescribeParticle(*particle->GetParticle()));
        else if (const auto enemy = LockComponent<EnemyComponent>(actor);
                 enemy && name == EnemyComponent::kName)
            DrawLines(DescribeEnemy(*enemy, actor, IEngineLogic::GetCurrent().get()));
    }
}

std::string StatsWindowTitle(const ViewStatus& status)
{
    std::string title = "Frame";
    // The separator appears once, however many states follow: both flags give "Frame - free
    // camera, paused", neither gives plain "Frame".
    if (status.freeCamera || status.paused)
        title += " - ";
    if (status.freeCamera)
        title += status.paused ? "free camera, paused" : "free camera";
    else if (status.paused)
        title += "paused";
    // What follows ### names the window to ImGui and is not shown.
    return title + "###Frame";
}

void ActorInspector::DrawStatsWindow(const FrameTimeHistory& history, const FrameStats& stats,
                                     const ViewStatus& status)
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Starts in the top right corner: on a display 1280 wide, x is 1280 - 236 = 1044.
    ImGui::SetNextWindowPos(ImVec2(display.x - kStatsWidth, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(kStatsWidth, kStatsHeight), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin(StatsWindowTitle(status).c_str()))
    {
        ImGui::End();
        return;
    }
    const std::vector<float> milliseconds = history.GetMilliseconds();
    const float latest = milliseconds.empty() ? 0.0f : milliseconds.back();
    ImGui::Text("%.1f ms  %.1f fps", latest, history.GetFramesPerSecond());
    // The fallback of 1.0 keeps an empty history from dereferencing end() and still gives the plot
    // a scale.
    const float highest =
        milliseconds.empty() ? 1.0f : *std::max_element(milliseconds.begin(), milliseconds.end());
    // The top of the scale leaves a tenth of headroom: a slowest frame of 20 ms plots against 22.
    // The ## prefix gives the plot an identity without a visible label.
    ImGui::PlotLines("##frametimes", milliseconds.data(), static_cast<int>(milliseconds.size()), 0, nullptr,
                     0.0f, highest * 1.1f, ImVec2(0.0f, 40.0f));
    ImGui::Text("Draw calls %u", stats.drawCalls);
    ImGui::Text("Visible instances %u", stats.visibleInstances);
    ImGui::Text("Lights %u", stats.lights);
    ImGui::End();
}
