/*
 * Takes the place of a real view in tests of the logic: it draws nothing and keeps what it was
 * called with in public fields for a test to read afterwards. Attach, restore and update also add
 * a line of text to a log, which several views can share so that the order of calls between them
 * shows. Those lines carry the id given at attach, which is -1 until then.
 */
#pragma once

#include "logic/IEngineView.h"

#include <functional>
#include <string>
#include <vector>

// A view that records what the logic asks of it, in order.
class TestView : public IEngineView
{
public:
    // A shared log is held by reference, so it must outlive the view; without one the view writes
    // to its own.
    explicit TestView(int32_t type = kHumanView, std::vector<std::string>* sharedLog = nullptr)
        : type(type), log(sharedLog != nullptr ? *sharedLog : ownLog)
    {
    }

    int32_t OnRestore() override
    {
        log.push_back("restore " + std::to_string(viewId));
        return 0;
    }
    int32_t OnLostDevice() override { return 0; }
    void OnRender(const GameTimerDelta&, std::shared_ptr<CommandList>) override {}
    void OnUpdate(const GameTimerDelta& delta) override
    {
        log.push_back("update " + std::to_string(viewId));
        updates.push_back(delta);
        // Runs after the update is recorded, so the callback already sees it. Calling an empty
        // std::function would throw, hence the test.
        if (onUpdate)
        {
            onUpdate();
        }
    }
    int32_t GetType() const override { return type; }
    const std::string& GetTypeName() const override { return typeName; }
    int32_t GetViewId() const override { return viewId; }
    void OnAttach(int32_t id, ActorId actor) override
    {
        viewId = id;
        actorId = actor;
        log.push_back("attach " + std::to_string(id));
    }
    LRESULT MsgProc(HWND, uint32_t, WPARAM, LPARAM) override { return 0; }
    void SetSceneFlag(int32_t value) override { sceneFlags.push_back(value); }
    void SetRenderingEnabled(bool enabled) override { renderingEnabled = enabled; }
    bool LoadGameDelegate(pugi::xml_node node) override
    {
        // A pugixml document node has no name, so it is given one here.
        loadedNodeNames.push_back(node.type() == pugi::node_document ? "#document" : node.name());
        // A missing element or attribute reads as an empty string, so both lists grow by one per
        // load.
        loadedCameraNames.push_back(node.child("Scene").child("Camera").attribute("name").value());
        return true;
    }

    void ApplyWorldSettings(pugi::xml_node node) override { appliedWorldSettings.push_back(node.name()); }

    const std::vector<std::string>& Log() const { return log; }

    int32_t viewId = -1;
    ActorId actorId = 0;
    bool renderingEnabled = true;
    std::vector<int32_t> sceneFlags;
    std::vector<std::string> loadedNodeNames;
    std::vector<std::string> loadedCameraNames;
    std::vector<std::string> appliedWorldSettings;
    std::vector<GameTimerDelta> updates;
    std::function<void()> onUpdate;

private:
    int32_t type;
    std::string typeName = "Test";
    std::vector<std::string> ownLog;
    std::vector<std::string>& log;
};
