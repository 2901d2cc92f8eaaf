/*
 * Keeps one program-wide GUI creator that SetCreator replaces and Create runs.
 */
#include "view/IGuiLayer.h"

#include <utility>

namespace
{
GuiLayerSlot::Creator& InstalledCreator()
{
    static GuiLayerSlot::Creator creator;
    return creator;
}
} // namespace

void GuiLayerSlot::SetCreator(Creator creator)
{
    InstalledCreator() = std::move(creator);
}

std::shared_ptr<IGuiLayer> GuiLayerSlot::Create()
{
    const Creator& creator = InstalledCreator();
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    return creator ? creator() : nullptr;
}
