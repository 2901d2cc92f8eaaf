#pragma once

#include "render/IScreenElement.h"

#include <cstdint>
#include <utility>

// The state every UI layer of the human view shares: whether it is shown. The remaining fields are set at
// construction and kept for UI layers that place themselves; no layer of this program reads them.
class BaseUI : public IScreenElement
{
public:
    bool IsVisible() const override { return visible; }
    void SetVisible(bool value) override { visible = value; }

protected:
    bool visible = true;
    int32_t result = 0;
    std::pair<int32_t, int32_t> position{100, 100};
    int32_t width = 0;
    int32_t height = 1;
};
