#pragma once

#include "events/GameTimerDelta.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <memory>

class CommandList;

// A layer a human view draws every frame and offers window input to, in z-order.
class IScreenElement
{
public:
    virtual ~IScreenElement() = default;
    // Negative results mean failure.
    virtual int32_t OnRestore() = 0;
    virtual int32_t OnLostDevice() = 0;
    virtual int32_t OnRender(const GameTimerDelta& delta, std::shared_ptr<CommandList> commandList) = 0;
    virtual void OnUpdate(const GameTimerDelta& delta) = 0;
    virtual int32_t GetZOrder() const = 0;
    virtual void SetZOrder(int32_t zOrder) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    // Nonzero when the element consumed the message.
    virtual LRESULT MsgProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) = 0;

    bool operator<(const IScreenElement& other) const { return GetZOrder() < other.GetZOrder(); }
};
