#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <memory>

class CommandList;
class RenderTarget;

// What the human view needs of the immediate-mode GUI renderer, which lives above it (gui/): start a frame
// before the screen elements build their windows, draw the frame after them, and see window messages.
class IGuiLayer
{
public:
    virtual ~IGuiLayer() = default;
    // Makes the GUI's context current and starts the platform and library frame.
    virtual void NewFrame() = 0;
    // Finishes the frame and draws it into renderTarget.
    virtual void Render(const std::shared_ptr<CommandList>& commandList,
                        const RenderTarget& renderTarget) = 0;
    // The platform backend's message handler: nonzero when the GUI wants the message for itself.
    virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// How a human view gets its GUI: the engine installs a creator at start-up; without one (tests, programs
// without a renderer) a view has no GUI.
namespace GuiLayerSlot
{
using Creator = std::function<std::shared_ptr<IGuiLayer>()>;
void SetCreator(Creator creator);
// Empty without a creator or when the creator makes none.
std::shared_ptr<IGuiLayer> Create();
} // namespace GuiLayerSlot
