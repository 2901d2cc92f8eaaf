#pragma once

#include "actors/ActorFactory.h"
#include "events/EventManager.h"
#include "events/SceneEvents.h"
#include "render/components/CameraComponent.h"
#include "render/components/LightComponent.h"
#include "render/components/MeshComponent.h"
#include "render/components/ShadowCameraComponent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// One scene-component event as a listener received it.
struct SceneEventRecord
{
    EventType type;
    ActorId actorId;
    ComponentId componentId;
    std::weak_ptr<SceneNode> node;
};

// A global event manager that records the three scene-component events (triggered ones at once, queued ones
// when Dispatch runs the queue).
class SceneEventLog
{
public:
    SceneEventLog()
    {
        for (const EventType type :
             {EvtData_New_Scene_Component::kEventType, EvtData_Modified_Scene_Component::kEventType,
              EvtData_Destroy_Scene_Component::kEventType})
        {
            manager.AddListener(MakeDelegate(this, &SceneEventLog::OnEvent), type);
        }
    }

    void OnEvent(IEventDataPtr event)
    {
        const auto& data = static_cast<const SceneComponentEventData&>(*event);
        records.push_back(
            {event->GetEventType(), data.GetActorId(), data.GetComponentId(), data.GetSceneNode()});
    }

    void Dispatch() { manager.Update(); }

    std::vector<SceneEventRecord> Of(EventType type, ComponentId componentId) const
    {
        std::vector<SceneEventRecord> found;
        for (const SceneEventRecord& record : records)
        {
            if (record.type == type && record.componentId == componentId)
            {
                found.push_back(record);
            }
        }
        return found;
    }

    EventManager manager{"Scene component test", true};
    std::vector<SceneEventRecord> records;
};

// The actor factory as the engine logic makes it: its own classes plus the four scene-node components.
inline std::unique_ptr<ActorFactory> MakeSceneComponentFactory()
{
    auto factory = std::make_unique<ActorFactory>();
    factory->RegisterComponent(MeshComponent::kName, [] { return std::make_unique<MeshComponent>(); });
    factory->RegisterComponent(CameraComponent::kName, [] { return std::make_unique<CameraComponent>(); });
    factory->RegisterComponent(ShadowCameraComponent::kName,
                               [] { return std::make_unique<ShadowCameraComponent>(); });
    factory->RegisterComponent(LightComponent::kName, [] { return std::make_unique<LightComponent>(); });
    return factory;
}

// Actor files written into a folder of their own, removed with the object.
class ActorFiles
{
public:
    ActorFiles()
        : folder(std::filesystem::temp_directory_path() /
                 ("skyvale_scene_components_" + std::to_string(::getpid()) + "_" + std::to_string(++serial)))
    {
        std::filesystem::create_directories(folder);
    }
    ~ActorFiles() { std::filesystem::remove_all(folder); }
    ActorFiles(const ActorFiles&) = delete;
    ActorFiles& operator=(const ActorFiles&) = delete;

    // An actor file whose Actor element holds the given component elements.
    std::string Write(const std::string& name, const std::string& components) const
    {
        const std::filesystem::path path = folder / (name + ".xml");
        std::ofstream(path) << "<Actor type=\"Test\" resource=\"" << name << "\">" << components
                            << "</Actor>";
        return path.string();
    }

    const std::filesystem::path folder;

private:
    inline static int serial = 0;
};

// Creates the actor of an actor file under a name, the way a world file places it.
inline std::shared_ptr<Actor> CreateNamedActor(ActorFactory& factory, const std::string& file,
                                               const std::string& name)
{
    pugi::xml_document overrides;
    pugi::xml_node placement = overrides.append_child("Actor");
    placement.append_attribute("name") = name.c_str();
    return factory.CreateActor(file, placement, nullptr, 0);
}
