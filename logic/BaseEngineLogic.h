#pragma once

#include "actors/Actor.h"
#include "actors/ActorFactory.h"
#include "actors/IEngineLogic.h"
#include "actors/ParticleSystem.h"
#include "events/EventData.h"
#include "events/ProcessManager.h"
#include "logic/ActorSources.h"
#include "logic/IEngineView.h"
#include "math/Matrix.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The simulation side of the engine: owns every actor and indexes it by id, name and component class, owns
// the actor factory and a process manager, keeps the attached views, loads world files and ticks processes,
// actors and views once per frame.
class BaseEngineLogic : public IEngineLogic
{
public:
    enum State : int32_t
    {
        kStarting = 1,     // the next update creates the human view and loads the main menu world
        kMainMenu = 2,     // the main menu world loaded
        kLoadingWorld = 3, // the chain that switches to the play world runs
        kRunning = IEngineLogic::kRunningState,
    };

    // The exit code of the quit message posted when the main menu world cannot be loaded.
    static constexpr int kExitWorldNotLoaded = 1;
    // How far one step moves a paused world: one frame at 60 Hz.
    static constexpr int64_t kStepNanoseconds = 16'666'667;

    using ViewCreator = std::function<std::shared_ptr<IEngineView>()>;
    using ActorIdSet = std::unordered_set<ActorId>;

    // The world files the states load, named by the program; unset names load nothing, so the main menu
    // state then ends the program as it does for a missing file. A world file names its actor files
    // relative to its own folder; a name not found there is taken relative to the current directory (the
    // run folder, where the program's own world files lie and both readings agree).
    struct WorldFiles
    {
        std::string mainMenu;    // loaded on entering kMainMenu
        std::string play;        // loaded for a new human view by the kLoadingWorld chain
        std::string savedWorlds; // the folder the debug interface saves worlds into
    };

    // What a file that changed on disk meant to the logic.
    struct FileReload
    {
        bool used = false;  // the file is the world file LoadGame read, or the actor file of live actors
        std::string error;  // why it could not be loaded again; what was loaded before stays
        size_t actors = 0;  // actors made again
        bool world = false; // the world was loaded again
    };

    BaseEngineLogic();
    ~BaseEngineLogic() override;
    BaseEngineLogic(const BaseEngineLogic&) = delete;
    BaseEngineLogic& operator=(const BaseEngineLogic&) = delete;

    std::weak_ptr<Actor> GetActor(ActorId id) override;
    // Empty when the factory fails. An id already taken keeps its actor, and the new one is returned without
    // being registered; a name already taken keeps its first actor.
    virtual std::shared_ptr<Actor> CreateActor(const std::string& resource, pugi::xml_node overrides,
                                               const Mat4* initialTransform, ActorId serverActorId);
    std::shared_ptr<Actor> CreateActor(const std::string& resource, pugi::xml_node overrides,
                                       const Mat4& initialTransform, ActorId serverActorId);
    // Unknown ids are ignored.
    virtual void DestroyActor(ActorId id);
    // Adds the actors of a World file; false, with nothing added, when the file cannot be read, has no World
    // element, or its Physics element is malformed or names a body that is not an actor (GetLoadError then
    // says why). A Physics element makes the particle system before the actors, so that particle components
    // can attach to it; a system made by an earlier world takes the new settings.
    virtual bool LoadGame(const std::string& path);
    virtual void OnUpdate(const GameTimerDelta& delta);
    // The running state needs a particle system; without one the request is ignored. A main menu world
    // that cannot be loaded is reported on stderr and ends the program with kExitWorldNotLoaded; one that
    // made a particle system starts running at once.
    virtual void ChangeState(int32_t newState);
    // Writes the matrix into the actor's transform; nothing happens without the actor or its transform.
    virtual void MoveActor(ActorId id, const Mat4* transform);
    void MoveActor(ActorId id, const Mat4& transform);
    // The particle system a world's Physics element made; empty until then.
    std::shared_ptr<IParticleSystem> GetPhysics() override;
    virtual void AddView(const std::shared_ptr<IEngineView>& view, ActorId actorId);
    virtual void RemoveView(const std::shared_ptr<IEngineView>& view);
    std::weak_ptr<Actor> GetActorByName(const std::string& name) override;
    // Throws std::out_of_range when no actor ever had the component; check HasComponentIndex first.
    virtual const ActorIdSet& GetActorsWithComponent(ComponentId id) const;
    virtual bool HasComponentIndex(ComponentId id) const;
    virtual void ModifyActor(ActorId id, pugi::xml_node overrides);
    // Adds the actors of the top-level Actors element and gives the view the document to read its scene.
    virtual bool LoadActorsForView(const std::string& path, const std::shared_ptr<IEngineView>& view);
    virtual std::unique_ptr<ActorFactory> CreateActorFactory();
    virtual bool LoadGameDelegate(pugi::xml_node world);
    virtual void RegisterEventTypes();

    // Subscribes the logic's handlers on the global event manager; the destructor unsubscribes them.
    void RegisterListeners();
    void SetActorFactory(std::unique_ptr<ActorFactory> factory) { actorFactory = std::move(factory); }
    // How the logic makes its human views (at start and when it switches worlds). Without a creator no
    // view is made and the world loads without one.
    void SetHumanViewCreator(ViewCreator creator) { humanViewCreator = std::move(creator); }
    void SetWorldFiles(WorldFiles files) { worldFiles = std::move(files); }
    const WorldFiles& GetWorldFiles() const { return worldFiles; }

    // Why the latest LoadGame or LoadActorsForView failed: the XML parser's reason with its offset, or
    // the missing element; empty after a success.
    const std::string& GetLoadError() const { return loadError; }
    int32_t GetState() const override { return state; }
    float GetRandomFloat() override;
    void SeedRandom(uint32_t seed) { random.seed(seed); }
    uint64_t GetLifetime() const { return lifetime; }

    // A paused world stands still: its processes, actors and particle system are not ticked and the logic's
    // time does not grow; the views still update and draw.
    void SetPaused(bool value) { paused = value; }
    bool IsPaused() const { return paused; }
    // While paused, the next update moves the world on by kStepNanoseconds; nothing while running.
    void StepOnce() { stepRequested = paused; }
    // How far the world moved in the latest update: its delta while running, 0 or one step while paused.
    int64_t GetWorldDelta() const { return worldDelta; }
    // The real time the world stood still while paused (less the steps it was moved on by).
    int64_t GetTimeHeld() const { return timeHeld; }
    const std::list<std::shared_ptr<IEngineView>>& GetViews() const { return views; }
    const std::unordered_map<ActorId, std::shared_ptr<Actor>>& GetActors() const { return actors; }
    ProcessManager& GetProcessManager() { return *processManager; }

    void RequestDestroyActorDelegate(IEventDataPtr event);
    void RequestNewActorDelegate(IEventDataPtr event);
    void MoveActorDelegate(IEventDataPtr event);
    void EnvironmentLoadedDelegate(IEventDataPtr event);

    // The world file LoadGame read last (as it was named) and the Scene and Physics elements it held, as
    // read; empty before a world was loaded.
    const std::string& GetWorldPath() const { return worldPath; }
    pugi::xml_node GetSceneSettings() const;
    pugi::xml_node GetPhysicsSettings() const;
    const ActorSources& GetActorSources() const { return actorSources; }
    // The file changed on disk. The world file LoadGame read: the actors it placed go and the new file's
    // actors are made, and the human views apply its scene settings again. An actor file: every live actor
    // made from it is made again from it and the element that placed it (as a new actor with a new id and
    // the same name), and the human views apply the world's scene settings again (their camera may have
    // been one of those actors). Nothing changes when the file cannot be read or an actor cannot be made
    // from it.
    FileReload ReloadChangedFile(const std::filesystem::path& file);

private:
    // The document's World element, or empty with loadError saying why.
    pugi::xml_node ReadWorld(const std::string& path, pugi::xml_document& document);
    void CreateActors(pugi::xml_node actorsNode, const std::string& worldFile);
    // Enters an actor the factory made into the actor map and the indices, and records where it came from.
    bool RegisterActor(const std::shared_ptr<Actor>& actor, const std::string& resource,
                       pugi::xml_node overrides);
    FileReload ReloadWorld();
    FileReload RemakeActors(const std::vector<ActorId>& ids);
    void ApplyWorldSettingsToViews();
    // The world's Physics element makes the particle system, or gives the existing one its settings. False,
    // with loadError set, when the element is malformed or names a body that is no actor; true without one.
    bool ApplyPhysics(pugi::xml_node world);
    // Every component of every actor, with the world's time.
    void UpdateActors(const GameTimerDelta& delta);
    std::shared_ptr<IEngineView> MakeHumanView() const;
    void StartWorldLoadingChain();

    uint64_t lifetime = 0;
    std::list<std::shared_ptr<IEngineView>> views;
    std::unique_ptr<ProcessManager> processManager;
    std::unique_ptr<ActorFactory> actorFactory;
    std::mt19937 random;
    std::unordered_map<ActorId, std::shared_ptr<Actor>> actors;
    std::unordered_map<ComponentId, ActorIdSet> componentIndex;
    std::unordered_map<std::string, std::shared_ptr<Actor>> names;
    std::shared_ptr<ParticleSystem> physics;
    int32_t state = kStarting;
    std::string loadError;
    ViewCreator humanViewCreator;
    WorldFiles worldFiles;
    std::string worldPath;
    std::unique_ptr<pugi::xml_document> worldDocument;
    ActorSources actorSources;
    // Reused every tick: the actors and components being updated, so that updates may create and
    // destroy actors without invalidating the walk.
    std::vector<std::shared_ptr<Actor>> updateActors;
    std::vector<std::shared_ptr<ActorComponent>> updateComponents;
    bool paused = false;
    bool stepRequested = false;
    int64_t worldDelta = 0;
    int64_t timeHeld = 0;
};
