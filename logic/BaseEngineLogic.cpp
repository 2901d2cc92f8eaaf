/*
 * Owns the actors and views of a running game, builds them from XML world files and advances them
 * frame by frame. OnUpdate drives it all: the first update adds a view and enters the main menu
 * state, which loads the world and goes on to running if there is physics. Actors pass through
 * CreateActor and RegisterActor into the id, name, component and source indices, and DestroyActor
 * takes them out again. The same source records let ReloadChangedFile rebuild just what a changed
 * file affects. Loading failures travel through loadError, which the callers print or return.
 */
#include "logic/BaseEngineLogic.h"

#include "actors/IParticleSystem.h"
#include "actors/TransformComponent.h"
#include "app/Application.h"
#include "events/ActorEvents.h"
#include "events/DelayProcess.h"
#include "events/EventTypeRegistry.h"
#include "events/ExecProcess.h"
#include "events/IEventManager.h"
#include "platform/win32/MessageQueue.h"
#include "render/components/CameraComponent.h"
#include "render/components/LightComponent.h"
#include "render/components/MeshComponent.h"
#include "render/components/ShadowCameraComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace
{

constexpr const char* kNoName = "NoName";
constexpr int64_t kWorldLoadingDelay = 2000000000;
// The particle system never steps more than one 60 Hz frame at once.
constexpr int64_t kMaxPhysicsStep = 16000000;

// The parser's own words; the offset only where there was text to parse.
std::string DescribeLoadFailure(const pugi::xml_parse_result& result)
{
    std::string reason = result.description();
    if (result.status != pugi::status_file_not_found && result.status != pugi::status_io_error &&
        result.status != pugi::status_out_of_memory)
    {
        reason += " at offset " + std::to_string(result.offset);
    }
    return reason;
}

// A text as one short line: trimmed, its line breaks as spaces, cut after 40 characters.
std::string ShortText(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    const size_t first = text.find_first_not_of(' ');
    // A text of nothing but blanks and line breaks has no first character to cut from and gives an
    // empty string.
    if (first == std::string::npos)
    {
        return {};
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}

// A world file names its actor files relative to its own folder (a saved world keeps them in an actors/
// folder beside it); a name not found there is taken as given, relative to the current directory, as a copy
// of the program's own world file elsewhere names the run folder's actor files.
std::string ResolveActorFile(const std::string& worldFile, const std::string& resource)
{
    const std::filesystem::path folder = std::filesystem::path(worldFile).parent_path();
    // With no folder in the world file's path, the name is already relative to the right place,
    // and an absolute name needs no folder at all.
    if (folder.empty() || resource.empty() || std::filesystem::path(resource).is_absolute())
    {
        return resource;
    }
    const std::filesystem::path beside = folder / resource;
    std::error_code error;
    // For worlds/a.xml naming actors/b.xml this tries worlds/actors/b.xml first and falls back to
    // actors/b.xml. The error code keeps the check from throwing, so a path that cannot be
    // examined counts as not found.
    return std::filesystem::is_regular_file(beside, error) ? beside.string() : resource;
}

template <class T> void RegisterSceneNodeComponent(ActorFactory& factory)
{
    factory.RegisterComponent(T::kName, [] { return std::make_unique<T>(); });
}

} // namespace

BaseEngineLogic::BaseEngineLogic()
    : processManager(std::make_unique<ProcessManager>()), random(std::random_device{}())
{
}

// Views go first, then the actors and the physics, while the factory and the processes are still
// there. Components are cleared explicitly because another holder of a shared pointer could keep
// an actor alive beyond the map.
BaseEngineLogic::~BaseEngineLogic()
{
    views.clear();
    for (const auto& [id, actor] : actors)
    {
        actor->ClearComponents();
    }
    actors.clear();
    names.clear();
    componentIndex.clear();
    physics.reset();
    // The delegates carry a pointer to this object, so each pair added in RegisterListeners has to
    // be removed here, or the event manager would go on calling into a destroyed object. The
    // manager may already be gone, in which case there is nothing to remove from.
    if (IEventManager* events = IEventManager::Get())
    {
        events->RemoveListener(MakeDelegate(this, &BaseEngineLogic::RequestDestroyActorDelegate),
                               EvtData_Request_Destroy_Actor::kEventType);
        events->RemoveListener(MakeDelegate(this, &BaseEngineLogic::RequestNewActorDelegate),
                               EvtData_Request_New_Actor::kEventType);
        events->RemoveListener(MakeDelegate(this, &BaseEngineLogic::MoveActorDelegate),
                               EvtData_Move_Actor::kEventType);
        events->RemoveListener(MakeDelegate(this, &BaseEngineLogic::EnvironmentLoadedDelegate),
                               EvtData_Environment_Loaded::kEventType);
    }
    actorFactory.reset();
    processManager.reset();
}

// Without an event manager this does nothing, and the logic then simply receives no requests by
// event. A listener added here needs its matching removal in the destructor.
void BaseEngineLogic::RegisterListeners()
{
    IEventManager* events = IEventManager::Get();
    if (events == nullptr)
    {
        return;
    }
    events->AddListener(MakeDelegate(this, &BaseEngineLogic::RequestDestroyActorDelegate),
                        EvtData_Request_Destroy_Actor::kEventType);
    events->AddListener(MakeDelegate(this, &BaseEngineLogic::RequestNewActorDelegate),
                        EvtData_Request_New_Actor::kEventType);
    events->AddListener(MakeDelegate(this, &BaseEngineLogic::MoveActorDelegate),
                        EvtData_Move_Actor::kEventType);
    events->AddListener(MakeDelegate(this, &BaseEngineLogic::EnvironmentLoadedDelegate),
                        EvtData_Environment_Loaded::kEventType);
}

void BaseEngineLogic::RegisterEventTypes()
{
    RegisterEventType<EvtData_Request_New_Actor>();
}

std::unique_ptr<ActorFactory> BaseEngineLogic::CreateActorFactory()
{
    // The scene-node components live above the actors, so the factory cannot name them itself; they join
    // its own classes here, in the order the factory keeps for the eight.
    auto factory = std::make_unique<ActorFactory>();
    RegisterSceneNodeComponent<MeshComponent>(*factory);
    RegisterSceneNodeComponent<CameraComponent>(*factory);
    RegisterSceneNodeComponent<ShadowCameraComponent>(*factory);
    RegisterSceneNodeComponent<LightComponent>(*factory);
    return factory;
}

// The result is weak so that a caller who keeps it does not hold a destroyed actor alive. An
// unknown id gives an empty pointer, so lock it and test before use.
std::weak_ptr<Actor> BaseEngineLogic::GetActor(ActorId id)
{
    const auto found = actors.find(id);
    if (found == actors.end())
    {
        return {};
    }
    return found->second;
}

// Actors that carry the placeholder name are not in this index, and when two actors share a name
// the one registered first is found.
std::weak_ptr<Actor> BaseEngineLogic::GetActorByName(const std::string& name)
{
    const auto found = names.find(name);
    if (found == names.end())
    {
        return {};
    }
    return found->second;
}

// A null result means the factory made no actor. A non-null one does not prove that the actor is
// registered: if its id was taken, the actor is still returned but stands in no index, which is
// why CreateActors looks it up again.
std::shared_ptr<Actor> BaseEngineLogic::CreateActor(const std::string& resource, pugi::xml_node overrides,
                                                    const Mat4* initialTransform, ActorId serverActorId)
{
    if (!actorFactory)
    {
        return nullptr;
    }
    std::shared_ptr<Actor> actor =
        actorFactory->CreateActor(resource, overrides, initialTransform, serverActorId);
    if (!actor)
    {
        // The world goes on without this actor, but the user is told which file and why.
        std::fprintf(stderr, "Actor file %s is refused: %s; the actor is not created\n",
                     resource.empty() ? "(none named)" : resource.c_str(),
                     actorFactory->GetCreateError().c_str());
        return nullptr;
    }
    if (!RegisterActor(actor, resource, overrides))
    {
        std::fprintf(stderr, "Actor file %s: the actor id %u is taken; the new actor is left out\n",
                     resource.c_str(), static_cast<unsigned>(actor->GetId()));
    }
    return actor;
}

bool BaseEngineLogic::RegisterActor(const std::shared_ptr<Actor>& actor, const std::string& resource,
                                    pugi::xml_node overrides)
{
    // An id that is taken (a server id can repeat one) keeps its actor; the newcomer is left out of every
    // index, so that the indices only ever describe registered actors.
    if (!actors.try_emplace(actor->GetId(), actor).second)
    {
        return false;
    }
    // The placeholder name is tested first, so unnamed actors never compete for one entry. A clash
    // of names is only reported: the actor stays registered and can be found by its id and its
    // components.
    if (actor->GetName() != kNoName && !names.try_emplace(actor->GetName(), actor).second)
    {
        std::fprintf(stderr,
                     "Actor file %s: the name \"%s\" is already another actor's; this one is not found "
                     "by it\n",
                     resource.c_str(), actor->GetName().c_str());
    }
    for (const auto& [componentId, component] : actor->GetComponentsMap())
    {
        componentIndex[componentId].insert(actor->GetId());
    }
    // The placing element is recorded with the file so that RemakeActors can later build the actor
    // again with the same overrides.
    actorSources.Record(actor->GetId(), resource, overrides);
    return true;
}

// Passing a matrix here means there is one to apply; the pointer form takes null for an actor that
// keeps the placement its files give it.
std::shared_ptr<Actor> BaseEngineLogic::CreateActor(const std::string& resource, pugi::xml_node overrides,
                                                    const Mat4& initialTransform, ActorId serverActorId)
{
    const Mat4 transform = initialTransform;
    return CreateActor(resource, overrides, &transform, serverActorId);
}

void BaseEngineLogic::DestroyActor(ActorId id)
{
    const auto found = actors.find(id);
    if (found == actors.end())
    {
        return;
    }
    // Keep the actor alive until its entries are gone: erasing the map entry may release the last reference.
    const std::shared_ptr<Actor> actor = found->second;
    if (actor->GetName() != kNoName)
    {
        names.erase(actor->GetName());
    }
    // The component map must be read before ClearComponents below. A set that becomes empty stays
    // in the index, so GetActorsWithComponent then returns an empty set and does not throw.
    for (const auto& [componentId, component] : actor->GetComponentsMap())
    {
        componentIndex[componentId].erase(id);
    }
    actor->ClearComponents();
    actors.erase(found);
    actorSources.Forget(id);
}

void BaseEngineLogic::ModifyActor(ActorId id, pugi::xml_node overrides)
{
    if (!actorFactory)
    {
        return;
    }
    const auto found = actors.find(id);
    if (found == actors.end())
    {
        return;
    }
    actorFactory->ModifyActor(found->second, overrides);
}

// A null transform, an unknown id and an actor without a transform component are all ignored
// silently, so a late move event for a destroyed actor does no harm.
void BaseEngineLogic::MoveActor(ActorId id, const Mat4* transform)
{
    if (transform == nullptr)
    {
        return;
    }
    const auto found = actors.find(id);
    if (found == actors.end())
    {
        return;
    }
    if (const std::shared_ptr<TransformComponent> component =
            LockComponent<TransformComponent>(*found->second))
    {
        component->SetTransform(*transform);
    }
}

void BaseEngineLogic::MoveActor(ActorId id, const Mat4& transform)
{
    const Mat4 copy = transform;
    MoveActor(id, &copy);
}

std::shared_ptr<IParticleSystem> BaseEngineLogic::GetPhysics()
{
    return physics;
}

// Throws for a component id that no registered actor has ever had, so ask HasComponentIndex first.
// The reference is to the live set: creating or destroying actors while walking it changes it, so
// copy it before doing that.
const BaseEngineLogic::ActorIdSet& BaseEngineLogic::GetActorsWithComponent(ComponentId id) const
{
    const auto found = componentIndex.find(id);
    if (found == componentIndex.end())
    {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second;
}

// Stays true after the last actor with the component is destroyed, because its emptied set is
// kept.
bool BaseEngineLogic::HasComponentIndex(ComponentId id) const
{
    return componentIndex.contains(id);
}

void BaseEngineLogic::CreateActors(pugi::xml_node actorsNode, const std::string& worldFile)
{
    for (const pugi::xml_node element : actorsNode.children())
    {
        // Neither can make an actor; each is named, with the world file, rather than dropped.
        if (element.type() != pugi::node_element)
        {
            std::fprintf(stderr,
                         "World file %s: the text \"%s\" among the actors is not an actor; it is ignored\n",
                         worldFile.c_str(), ShortText(element.value()).c_str());
            continue;
        }
        if (!element.attribute("resource"))
        {
            std::fprintf(
                stderr,
                "World file %s: the %s element names no actor file (no resource attribute); the actor is "
                "not created\n",
                worldFile.c_str(), element.name());
            continue;
        }
        // The whole element is handed over as the overrides, and it also becomes the recorded
        // placement. No matrix is passed, so the position has to come from the XML.
        const std::shared_ptr<Actor> actor =
            CreateActor(ResolveActorFile(worldFile, element.attribute("resource").value()), element, nullptr,
                        kInvalidActorId);
        // If the id was taken, the actor returned is not the registered one, and setting the world
        // by id would alter the record of the actor that holds it.
        if (actor && GetActor(actor->GetId()).lock() == actor)
        {
            actorSources.SetWorld(actor->GetId(), worldFile);
        }
    }
}

// The returned node points into the caller's document, so that document must live as long as the
// node is used. An empty node means failure, with the reason in loadError.
pugi::xml_node BaseEngineLogic::ReadWorld(const std::string& path, pugi::xml_document& document)
{
    loadError.clear();
    // The parser would size a folder as an impossible buffer and report running out of memory.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
    {
        loadError = "it is a folder, not a file";
        return {};
    }
    if (const pugi::xml_parse_result result = document.load_file(path.c_str()); !result)
    {
        loadError = DescribeLoadFailure(result);
        return {};
    }
    const pugi::xml_node world = document.child("World");
    if (!world)
    {
        loadError = "no World element at the top of the document";
    }
    return world;
}

// The steps build on each other: the physics is settled before actors exist, and the actors exist
// before the human views read the world. A failure in the first two returns before the path, the
// document or any actor has changed. Actors already present are kept; ReloadWorld is the one that
// removes old ones.
bool BaseEngineLogic::LoadGame(const std::string& path)
{
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_node world = ReadWorld(path, *document);
    if (!world)
    {
        return false;
    }
    if (!ApplyPhysics(world))
    {
        return false;
    }
    // Kept for its scene settings and for loading it again; the nodes stay where the parser put them.
    worldPath = path;
    worldDocument = std::move(document);
    if (const pugi::xml_node actorsNode = world.child("Actors"))
    {
        CreateActors(actorsNode, path);
    }
    // A copy: a view may attach or remove views while it reads the world.
    const std::list<std::shared_ptr<IEngineView>> viewsCopy = views;
    for (const std::shared_ptr<IEngineView>& view : viewsCopy)
    {
        if (view->GetType() == IEngineView::kHumanView)
        {
            view->LoadGameDelegate(world);
        }
    }
    return LoadGameDelegate(world);
}

// A world without a Physics element is accepted and leaves the present physics as it is. On
// failure loadError is set and the settings in use are untouched, which ReloadWorld relies on.
bool BaseEngineLogic::ApplyPhysics(pugi::xml_node world)
{
    const pugi::xml_node physicsNode = world.child("Physics");
    if (!physicsNode)
    {
        return true;
    }
    std::string error;
    std::optional<ParticleSystem::Settings> settings = ParticleSystem::ReadSettings(physicsNode, error);
    if (!settings)
    {
        loadError = "Physics: " + error;
        return false;
    }
    // Checked before any actor is made, so that a refused world leaves nothing behind: a body is an actor
    // that exists or one the world names.
    const pugi::xml_node actorsNode = world.child("Actors");
    for (const ParticleSystem::Body& body : settings->bodies)
    {
        if (!names.contains(body.actorName) &&
            !actorsNode.find_child_by_attribute("name", body.actorName.c_str()))
        {
            loadError = "Physics: the body \"" + body.actorName + "\" is not an actor of the world";
            return false;
        }
    }
    // An existing system gets new settings and is not replaced, so pointers handed out by
    // GetPhysics keep referring to the system in use.
    if (physics)
    {
        physics->SetSettings(std::move(*settings));
    }
    else
    {
        physics = std::make_shared<ParticleSystem>(std::move(*settings));
    }
    return true;
}

// Unlike LoadGame, this expects Actors as the top element and leaves worldDocument alone. The
// document ends with this call, so the view must take what it needs during LoadGameDelegate and
// keep no nodes. The view may be null.
bool BaseEngineLogic::LoadActorsForView(const std::string& path, const std::shared_ptr<IEngineView>& view)
{
    loadError.clear();
    pugi::xml_document document;
    if (const pugi::xml_parse_result result = document.load_file(path.c_str()); !result)
    {
        loadError = DescribeLoadFailure(result);
        return false;
    }
    if (const pugi::xml_node actorsNode = document.child("Actors"))
    {
        CreateActors(actorsNode, path);
    }
    if (view)
    {
        view->LoadGameDelegate(document);
    }
    return LoadGameDelegate(document);
}

// Accepts any world; what it returns becomes the result of LoadGame and LoadActorsForView.
bool BaseEngineLogic::LoadGameDelegate(pugi::xml_node world)
{
    (void)world;
    return true;
}

float BaseEngineLogic::GetRandomFloat()
{
    // One 32-bit draw per value. Rounding to float may reach 1 for the largest draws; keep the range open.
    const float value = static_cast<float>(static_cast<double>(random()) / 4294967296.0);
    // The largest draw, 4294967295, divides to about 0.9999999998, which as a float is 1; it is
    // returned as about 0.99999994 instead.
    return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

void BaseEngineLogic::OnUpdate(const GameTimerDelta& delta)
{
    // The world's time: the frame's while running; while paused none, or one step when asked for.
    const bool moves = !paused || stepRequested;
    const GameTimerDelta world = paused ? GameTimerDelta{moves ? kStepNanoseconds : 0, delta.total} : delta;
    // A request is good for one update, so holding the pause and stepping again needs a new
    // request.
    stepRequested = false;
    worldDelta = world.delta;
    // Sums the real time that the world did not live through: a paused 20 ms frame adds 20 ms, and
    // one with a step adds 20 ms less the step.
    if (paused)
        timeHeld += delta.delta - world.delta;
    if (moves)
    {
        lifetime += static_cast<uint64_t>(world.delta);
        processManager->UpdateProcesses(world);
    }

    // The view is added before the state changes because entering the main menu loads the world at
    // once, and LoadGame hands it only to views already in the list. This branch also runs while
    // paused.
    if (state == kStarting)
    {
        if (const std::shared_ptr<IEngineView> view = MakeHumanView())
        {
            AddView(view, kInvalidActorId);
        }
        ChangeState(kMainMenu);
    }
    else if (state == kRunning && moves)
    {
        if (const std::shared_ptr<IParticleSystem> physics = GetPhysics())
        {
            // A 50 ms frame moves the particles by 16 ms, and the other 34 ms are not made up
            // later. Processes and actors still get the full 50 ms.
            const GameTimerDelta step =
                world.delta > kMaxPhysicsStep ? GameTimerDelta{kMaxPhysicsStep, kMaxPhysicsStep} : world;
            physics->Update(step);
            physics->PostUpdate();
        }
    }

    if (moves)
    {
        UpdateActors(world);
    }

    // The views run on real time: a paused world can still be looked at from a moving camera.
    const std::list<std::shared_ptr<IEngineView>> viewsCopy = views;
    // Walking a copy lets a view add or remove views during its update. One added now gets its
    // first update in the next frame.
    for (const std::shared_ptr<IEngineView>& view : viewsCopy)
    {
        view->OnUpdate(delta);
    }
}

// Works from copied shared pointers, because a component's update may create or destroy actors,
// which would upset a walk over the maps themselves. A new actor is first updated in the next
// frame. The two lists are members, so their memory is reused, but this also means that no
// component may call back into this method.
void BaseEngineLogic::UpdateActors(const GameTimerDelta& delta)
{
    updateActors.clear();
    for (const auto& [id, actor] : actors)
    {
        updateActors.push_back(actor);
    }
    for (const std::shared_ptr<Actor>& actor : updateActors)
    {
        updateComponents.clear();
        for (const auto& [componentId, component] : actor->GetComponentsMap())
        {
            updateComponents.push_back(component);
        }
        for (const std::shared_ptr<ActorComponent>& component : updateComponents)
        {
            component->Update(delta);
        }
    }
    // Emptied at once so that the lists do not keep destroyed actors and components alive until
    // the next frame.
    updateComponents.clear();
    updateActors.clear();
}

void BaseEngineLogic::ChangeState(int32_t newState)
{
    // Running without physics is refused, and the state stays what it was. Callers get no result,
    // so they have to check the state if it matters.
    if (newState == kRunning && !GetPhysics())
    {
        return;
    }
    // Set before the work below, because loading can call this method again: after a request for
    // the main menu the state may already be running on return.
    state = newState;
    if (newState == kMainMenu)
    {
        // Without its world the demo would run its whole time showing nothing: say why and end as a failure.
        if (!LoadGame(worldFiles.mainMenu))
        {
            std::fprintf(stderr, "Error: cannot load the world %s: %s\n", worldFiles.mainMenu.c_str(),
                         loadError.c_str());
            // This only posts the message; the call returns normally and the state remains the
            // main menu until the message loop ends.
            PostQuitMessage(kExitWorldNotLoaded);
        }
        else if (GetPhysics())
        {
            // A world that asks for physics is played, not shown: its particles and enemies act from now on.
            ChangeState(kRunning);
        }
    }
    else if (newState == kLoadingWorld)
    {
        StartWorldLoadingChain();
    }
}

// Loading is handed to the process manager and not done here, so this returns at once. The
// processes advance only in OnUpdate while the world's time moves, so a pause holds them up too.
// They capture this object, which is sound because the destructor drops the process manager.
void BaseEngineLogic::StartWorldLoadingChain()
{
    auto hideScene = std::make_shared<ExecProcess>(
        [this]
        {
            for (const std::shared_ptr<IEngineView>& view : views)
            {
                // Only the first human view in the list is hidden; the loop stops there.
                if (view->GetType() == IEngineView::kHumanView)
                {
                    view->SetSceneFlag(0);
                    break;
                }
            }
            return true;
        });
    auto wait =
        std::make_shared<DelayProcess>(kWorldLoadingDelay, [](const GameTimerDelta&, float) { return true; });
    auto loadWorld = std::make_shared<ExecProcess>(
        [this]
        {
            // The new view receives its actors before it joins the list, and its rendering is
            // switched off before AddView attaches it. A failed load is reported, but the view is
            // added all the same and the process still succeeds.
            const std::shared_ptr<IEngineView> view = MakeHumanView();
            if (!LoadActorsForView(worldFiles.play, view))
            {
                std::fprintf(stderr, "World file %s cannot be loaded: %s; the view shows no actors of it\n",
                             worldFiles.play.c_str(), loadError.c_str());
            }
            if (view)
            {
                view->SetRenderingEnabled(false);
                AddView(view, kInvalidActorId);
            }
            return true;
        });
    auto announce = std::make_shared<ExecProcess>(
        []
        {
            if (Application* application = Application::Get())
            {
                // The timer is reset before the event goes out, so its listeners begin with a
                // fresh timer.
                application->GetTimer().Reset();
            }
            if (IEventManager* events = IEventManager::Get())
            {
                events->TriggerEvent(std::make_shared<EvtData_Environment_Loaded>());
            }
            return true;
        });
    hideScene->AttachChild(wait);
    hideScene->AttachChild(loadWorld);
    hideScene->AttachChild(announce);
    processManager->AttachProcess(hideScene);
}

// Gives null when no creator has been set; OnUpdate and the loading process both allow for that.
std::shared_ptr<IEngineView> BaseEngineLogic::MakeHumanView() const
{
    if (!humanViewCreator)
    {
        return nullptr;
    }
    return humanViewCreator();
}

void BaseEngineLogic::AddView(const std::shared_ptr<IEngineView>& view, ActorId actorId)
{
    if (!view)
    {
        return;
    }
    // The id is the number of views before this one, so the first gets 0. The view is in the list
    // before its callbacks run, so code called from them already finds it there.
    const auto viewId = static_cast<int32_t>(views.size());
    views.push_back(view);
    view->OnAttach(viewId, actorId);
    view->OnRestore();
}

void BaseEngineLogic::RemoveView(const std::shared_ptr<IEngineView>& view)
{
    views.remove(view);
}

// The cast is unchecked. It holds because this delegate is registered for this one event type
// only, and the same goes for the other delegates here.
void BaseEngineLogic::RequestDestroyActorDelegate(IEventDataPtr event)
{
    const auto data = std::static_pointer_cast<EvtData_Request_Destroy_Actor>(event);
    DestroyActor(data->GetActorId());
}

void BaseEngineLogic::RequestNewActorDelegate(IEventDataPtr event)
{
    const auto data = std::static_pointer_cast<EvtData_Request_New_Actor>(event);
    // The pointer leads into the event's own data, which the local shared pointer keeps alive
    // during the call. Actors made this way have no placing element and no world, so reloading the
    // world leaves them in place.
    const Mat4* transform = data->HasInitialTransform() ? &data->GetInitialTransform() : nullptr;
    CreateActor(data->GetActorResource(), pugi::xml_node(), transform, data->GetServerActorId());
}

void BaseEngineLogic::MoveActorDelegate(IEventDataPtr event)
{
    const auto data = std::static_pointer_cast<EvtData_Move_Actor>(event);
    MoveActor(data->GetActorId(), data->GetTransform());
}

void BaseEngineLogic::EnvironmentLoadedDelegate(IEventDataPtr event)
{
    (void)event;
}

// Empty until a world has been loaded. The node belongs to worldDocument, which ReloadWorld
// replaces, so fetch it again after a reload and do not store it.
pugi::xml_node BaseEngineLogic::GetSceneSettings() const
{
    return worldDocument ? worldDocument->child("World").child("Scene") : pugi::xml_node();
}

pugi::xml_node BaseEngineLogic::GetPhysicsSettings() const
{
    return worldDocument ? worldDocument->child("World").child("Physics") : pugi::xml_node();
}

// The world file is tried first, then the files that actors were made from. Paths are compared as
// files on disk, so different spellings of one path match. A file that nothing here uses gives a
// default result.
BaseEngineLogic::FileReload BaseEngineLogic::ReloadChangedFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (!worldPath.empty() && std::filesystem::equivalent(file, worldPath, error))
    {
        return ReloadWorld();
    }
    const std::vector<ActorId> ids = actorSources.MadeFrom(file);
    if (ids.empty())
    {
        return {};
    }
    return RemakeActors(ids);
}

BaseEngineLogic::FileReload BaseEngineLogic::ReloadWorld()
{
    FileReload reload;
    reload.used = true;
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_node world = ReadWorld(worldPath, *document);
    // Both checks come before anything is destroyed, so a world file saved half-finished or with
    // bad physics leaves the old actors and document in place.
    if (!world || !ApplyPhysics(world))
    {
        reload.error = loadError;
        return reload;
    }
    // Only actors placed by this world file go; those made on request stay. The ids come as a
    // separate list, so destroying actors does not disturb the loop.
    for (const ActorId id : actorSources.PlacedBy(worldPath))
    {
        DestroyActor(id);
    }
    worldDocument = std::move(document);
    // Counted after the removal, so the difference is what the new file made. With 10 actors, 8 of
    // them placed by the world, this is 2; if the file now makes 9, the total is 11 and 9 are
    // reported.
    const size_t before = actors.size();
    if (const pugi::xml_node actorsNode = world.child("Actors"))
    {
        CreateActors(actorsNode, worldPath);
    }
    reload.actors = actors.size() - before;
    reload.world = true;
    ApplyWorldSettingsToViews();
    return reload;
}

BaseEngineLogic::FileReload BaseEngineLogic::RemakeActors(const std::vector<ActorId>& ids)
{
    FileReload reload;
    reload.used = true;
    // Every actor is made before any old one goes, so that a file that cannot be read changes nothing.
    std::vector<std::pair<ActorSources::Source, std::shared_ptr<Actor>>> made;
    for (const ActorId id : ids)
    {
        // A copy, because DestroyActor erases the record further down. It shares the placement
        // document, which therefore survives the erasure. The ids come from MadeFrom, so each has
        // a record.
        const ActorSources::Source source = *actorSources.Find(id);
        std::shared_ptr<Actor> actor =
            actorFactory
                ? actorFactory->CreateActor(source.resource, source.Placement(), nullptr, kInvalidActorId)
                : nullptr;
        if (!actor)
        {
            reload.error = actorFactory ? actorFactory->GetCreateError() : "the logic has no actor factory";
            // The actors made so far were never registered, so they are released with the list and
            // the old ones carry on.
            return reload;
        }
        made.emplace_back(source, std::move(actor));
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const auto& [source, actor] = made[i];
        // The old actor goes first to free its name; otherwise the new one would be reported as a
        // duplicate and not be found by name.
        DestroyActor(ids[i]);
        RegisterActor(actor, source.resource, source.Placement());
        // Registering starts a fresh record without a world, so it is put back here. Without it
        // the next ReloadWorld would not remove this actor and would place a second one beside it.
        actorSources.SetWorld(actor->GetId(), source.world);
    }
    reload.actors = made.size();
    ApplyWorldSettingsToViews();
    return reload;
}

// Called after the actors have been replaced, so a human view reads the settings with the new
// actors already there. It does nothing until LoadGame has kept a document.
void BaseEngineLogic::ApplyWorldSettingsToViews()
{
    if (!worldDocument)
    {
        return;
    }
    const pugi::xml_node world = worldDocument->child("World");
    const std::list<std::shared_ptr<IEngineView>> viewsCopy = views;
    for (const std::shared_ptr<IEngineView>& view : viewsCopy)
    {
        if (view->GetType() == IEngineView::kHumanView)
        {
            view->ApplyWorldSettings(world);
        }
    }
}
