#pragma once

#include "events/GameTimerDelta.h"
#include "events/Types.h"
#include "platform/win32/WinTypes.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

class CommandList;

// A view presents the logic's world to someone. The logic attaches views, ticks them and lets them draw.
class IEngineView
{
public:
    // The view type of a human view.
    static constexpr int32_t kHumanView = 0;

    // Negative results mean failure.
    virtual int32_t OnRestore() = 0;
    virtual int32_t OnLostDevice() = 0;
    virtual void OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList> commandList) = 0;
    virtual void OnUpdate(const GameTimerDelta& delta) = 0;
    virtual int32_t GetType() const = 0;
    virtual const std::string& GetTypeName() const = 0;
    virtual int32_t GetViewId() const = 0;
    virtual void OnAttach(int32_t viewId, ActorId actorId) = 0;
    // Nonzero when the view consumed the message.
    virtual LRESULT MsgProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
    virtual ~IEngineView() = default;

    // What the logic asks of a human view (type kHumanView) when it loads worlds.
    virtual void SetSceneFlag(int32_t value) = 0;
    virtual void SetRenderingEnabled(bool enabled) = 0;
    // Reads the scene settings from the first Scene child of the node.
    virtual bool LoadGameDelegate(pugi::xml_node node) = 0;
    // Applies those settings again, for a world whose actors were made again from files changed on disk;
    // nothing else of LoadGameDelegate is repeated.
    virtual void ApplyWorldSettings(pugi::xml_node node) { (void)node; }
};
