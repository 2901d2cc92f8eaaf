#pragma once

// What reading actor XML through the factory promises on any input, with the demo's components
// registered as the program registers them, checked after each fuzzed read and on each kept input the
// unit tests replay. A kept input is one byte that says how the rest is read (its value modulo 3: 0 as an
// actor file, 1 as a world file, 2 as a view's actor list; the last two name the demo's actor files),
// then the XML text.

#include "events/EventManager.h"
#include "logic/BaseEngineLogic.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class ActorXmlReader
{
public:
    // World files name actor files relative to the current directory: the caller makes it the source
    // folder, where the demo's live under data/. The XML under test is written to scratchFile, since the
    // factory reads files.
    explicit ActorXmlReader(std::filesystem::path scratchFile) : scratchFile(std::move(scratchFile))
    {
        logic->SetActorFactory(logic->CreateActorFactory());
        // A state the logic attaches no action to: updates only tick the components.
        logic->ChangeState(kIdleState);
        IEngineLogic::SetCurrent(logic);
    }
    ~ActorXmlReader() { IEngineLogic::SetCurrent({}); }
    ActorXmlReader(const ActorXmlReader&) = delete;
    ActorXmlReader& operator=(const ActorXmlReader&) = delete;

    // The promise a read broke, in words, or nullptr when it kept it: a refused file leaves no actor
    // behind (and a refused world says why); every actor made holds components it owns, which survive a
    // tick of the logic; nothing outlives the read.
    const char* BrokenPromise(const uint8_t* data, std::size_t size)
    {
        if (size == 0)
        {
            return nullptr;
        }
        std::ofstream(scratchFile, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        const char* broken = data[0] % 3 == 0 ? ReadActor() : ReadWorld(data[0] % 3 == 1);
        if (broken == nullptr)
        {
            logic->OnUpdate(GameTimerDelta{16000000, 16000000});
        }
        std::vector<ActorId> ids;
        for (const auto& [id, actor] : logic->GetActors())
        {
            ids.push_back(id);
        }
        for (const ActorId id : ids)
        {
            logic->DestroyActor(id);
        }
        events.Update();
        if (broken == nullptr && !logic->GetActors().empty())
        {
            return "an actor outlived its destruction";
        }
        return broken;
    }

private:
    static constexpr int32_t kIdleState = 17;

    const char* ReadActor()
    {
        const std::shared_ptr<Actor> actor = logic->CreateActor(scratchFile.string(), {}, nullptr, 0);
        if (!actor)
        {
            return logic->GetActors().empty() ? nullptr : "a refused actor file left an actor behind";
        }
        if (logic->GetActors().size() != 1 || logic->GetActors().begin()->second != actor)
        {
            return "the actor made is not the one the logic holds";
        }
        return BrokenOwnership();
    }

    const char* ReadWorld(bool wholeWorld)
    {
        if (!(wholeWorld ? logic->LoadGame(scratchFile.string())
                         : logic->LoadActorsForView(scratchFile.string(), nullptr)))
        {
            if (logic->GetLoadError().empty())
            {
                return "a refused world gave no reason";
            }
            return logic->GetActors().empty() ? nullptr : "a refused world left actors behind";
        }
        return BrokenOwnership();
    }

    const char* BrokenOwnership() const
    {
        for (const auto& [id, actor] : logic->GetActors())
        {
            if (actor->GetId() != id)
            {
                return "an actor is held under another id";
            }
            for (const auto& [componentId, component] : actor->GetComponentsMap())
            {
                if (!component || component->GetOwner().lock() != actor)
                {
                    return "an actor holds a component it does not own";
                }
                if (component->GetComponentId() != componentId)
                {
                    return "a component is held under another id";
                }
            }
        }
        return nullptr;
    }

    std::filesystem::path scratchFile;
    EventManager events{"ActorXml", true};
    std::shared_ptr<BaseEngineLogic> logic = std::make_shared<BaseEngineLogic>();
};

// For the fuzzer: stops at the first broken promise, saying which.
inline void AbortOnBrokenActorXmlPromise(ActorXmlReader& reader, const uint8_t* data, std::size_t size)
{
    if (const char* broken = reader.BrokenPromise(data, size))
    {
        std::fprintf(stderr, "%s\n", broken);
        std::abort();
    }
}
