/*
 * Turns an actor XML file into a finished actor. CreateActor checks and parses the file, has
 * CreateComponent make and initialise a component per child element, lays the overrides over the
 * result through ModifyActor, places the actor, and only then runs PostInit and queues the
 * new-actor event. Creators are found by the hash of the element name, so a class must be
 * registered before a file that names it is loaded. A bad component in the actor file fails the
 * whole creation, while a bad override is only reported on stderr.
 */
#include "actors/ActorFactory.h"

#include "actors/EnemyComponent.h"
#include "actors/OrientationRelationComponent.h"
#include "actors/ParticleComponent.h"
#include "actors/TransformComponent.h"
#include "events/ActorEvents.h"
#include "events/IEventManager.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

// T::kName must be the text that T's GetName returns: creators are found by the hash of the first,
// the actor files components by the hash of the second, and LockComponent casts on that match
// without a check.
template <class T> void RegisterComponentClass(ActorFactory& factory)
{
    factory.RegisterComponent(T::kName, [] { return std::make_unique<T>(); });
}

} // namespace

ActorFactory::ActorFactory()
{
    // Classes register in a fixed order: TransformComponent, MeshComponent, ParticleComponent,
    // OrientationRelationComponent, EnemyComponent, CameraComponent, ShadowCameraComponent, LightComponent.
    // The scene-node components (mesh, camera, shadow camera, light) live in render/, above this folder: the
    // engine logic's CreateActorFactory registers them after these four, keeping that order among them.
    RegisterComponentClass<TransformComponent>(*this);
    RegisterComponentClass<ParticleComponent>(*this);
    RegisterComponentClass<OrientationRelationComponent>(*this);
    RegisterComponentClass<EnemyComponent>(*this);
}

bool ActorFactory::RegisterComponent(const std::string& name, ComponentCreator creator)
{
    const ComponentId id = ComponentIdFromName(name);
    // Two different names with the same 32-bit hash count as one class here, so the second is
    // refused.
    if (!creator || componentCreators.contains(id))
    {
        return false;
    }
    componentCreators.emplace(id, std::move(creator));
    componentNames.emplace(id, name);
    return true;
}

std::shared_ptr<Actor> ActorFactory::CreateActor(const std::string& resource, pugi::xml_node overrides,
                                                 const Mat4* initialTransform, ActorId actorId)
{
    createError.clear();
    // The parser sizes a file by seeking to its end, which for a directory asks for an impossible buffer.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(resource, error);
    if (!std::filesystem::exists(status))
    {
        return Fail(resource.empty() ? "no actor file is named" : "there is no such file");
    }
    if (!std::filesystem::is_regular_file(status))
    {
        return Fail("not a file that can be read");
    }
    pugi::xml_document document;
    if (const pugi::xml_parse_result result = document.load_file(resource.c_str()); !result)
    {
        return Fail(std::string(result.description()) + " at offset " + std::to_string(result.offset));
    }
    const pugi::xml_node actorElement = document.child("Actor");
    if (!actorElement)
    {
        return Fail("no Actor element at the top of the document");
    }
    if (actorId == kInvalidActorId)
    {
        // Counting up before use makes the first id handed out 1, so 0 stays free to mean that no
        // id was given.
        actorId = ++lastActorId;
    }

    auto actor = std::make_shared<Actor>(actorId);
    actor->RegisterEventTypes();
    actor->SetName("NoName");
    actor->SetType(actorElement.attribute("type").value());
    actor->SetResource(actorElement.attribute("resource").value());

    // Stray text between the elements is a child too and fails the creation; XML comments do not,
    // since pugixml drops them under its default parse flags.
    for (const pugi::xml_node child : actorElement.children())
    {
        const std::shared_ptr<ActorComponent> component = CreateComponent(child);
        if (!component)
        {
            return Fail(DescribeComponentFailure(child));
        }
        actor->AddComponent(component);
        component->SetOwner(actor);
    }

    if (overrides)
    {
        // Overrides come before PostInit so that components they add get that call along with
        // those from the file.
        ModifyActor(actor, overrides);
    }

    if (initialTransform != nullptr)
    {
        if (const std::shared_ptr<TransformComponent> transform = LockComponent<TransformComponent>(*actor))
        {
            Mat4 placed = transform->GetTransform();
            placed.r[3] = initialTransform->r[3];
            transform->SetTransform(placed);
        }
    }

    // PostInit waits until the components are filed, owned and placed, because ParticleComponent
    // copies the transform's position in it. The map has no set order, so one PostInit must not
    // count on another having run, and none may add a component to the map being walked.
    for (const auto& [id, component] : actor->GetComponentsMap())
    {
        component->PostInit();
    }

    if (IEventManager* events = IEventManager::Get())
    {
        events->QueueEvent(std::make_shared<EvtData_New_Actor>(actor->GetId(), kNoViewId));
    }
    return actor;
}

std::shared_ptr<Actor> ActorFactory::Fail(std::string reason)
{
    createError = std::move(reason);
    return nullptr;
}

// Works the reason out afterwards from the element alone, as CreateComponent returns only an empty
// pointer. The tests must match the ones there: an unregistered name is ruled out first, and what
// remains is a failed Init.
std::string ActorFactory::DescribeComponentFailure(pugi::xml_node child) const
{
    if (child.type() != pugi::node_element)
    {
        // The text itself, trimmed and cut short, so that the user finds it in the file.
        std::string text = child.value();
        // For " stray \n" first is 1 and the last kept character is at 5, so 5 characters remain.
        // Blank text must be caught, as substr at npos would throw.
        const size_t first = text.find_first_not_of(" \t\r\n");
        text = first == std::string::npos ? std::string()
                                          : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
        if (text.size() > 40)
        {
            text = text.substr(0, 40) + "...";
        }
        return "the text \"" + text + "\" where a component element belongs";
    }
    const std::string name = child.name();
    if (!componentCreators.contains(ComponentIdFromName(name)))
    {
        return "no component class is named " + name;
    }
    return "the " + name + " element cannot be read";
}

std::shared_ptr<ActorComponent> ActorFactory::CreateComponent(pugi::xml_node node)
{
    const auto creator = componentCreators.find(ComponentIdFromName(node.name()));
    if (creator == componentCreators.end())
    {
        return nullptr;
    }
    std::shared_ptr<ActorComponent> component = creator->second();
    if (!component || !component->Init(node))
    {
        return nullptr;
    }
    return component;
}

void ActorFactory::ModifyActor(const std::shared_ptr<Actor>& actor, pugi::xml_node overrides)
{
    if (!actor)
    {
        return;
    }
    // The name is set first so that the notes below show the new one.
    if (const pugi::xml_attribute name = overrides.attribute("name"))
    {
        actor->SetName(name.value());
    }
    // What an override cannot change is left as the actor file made it, and named: the actor itself stands.
    const auto note = [&actor](const std::string& what)
    {
        const std::string& file = actor->GetResource();
        std::fprintf(stderr, "Actor \"%s\" (%s): in the overrides, %s\n", actor->GetName().c_str(),
                     file.empty() ? "no resource" : file.c_str(), what.c_str());
    };
    for (const pugi::xml_node child : overrides.children())
    {
        if (child.type() != pugi::node_element)
        {
            note(DescribeComponentFailure(child) + "; it is ignored");
            continue;
        }
        if (const std::shared_ptr<ActorComponent> existing =
                actor->GetComponent(ComponentIdFromName(child.name())).lock())
        {
            if (!existing->Init(child))
            {
                note("the " + std::string(child.name()) +
                     " element cannot be read; the component keeps what it took of it");
            }
            // Runs even after a failed Init, which may already have changed some values.
            existing->OnChanged();
            continue;
        }
        if (const std::shared_ptr<ActorComponent> component = CreateComponent(child))
        {
            actor->AddComponent(component);
            component->SetOwner(actor);
        }
        else
        {
            note(DescribeComponentFailure(child) + "; it is ignored");
        }
    }
}
