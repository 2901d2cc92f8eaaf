#pragma once

#include <cstdint>

// Takes the keys the human view passes on: the low 8 bits of the virtual-key code of every key going down
// (auto-repeats included) and up.
class IKeyboardHandler
{
public:
    virtual ~IKeyboardHandler() = default;
    virtual void OnKeyDown(uint8_t key) = 0;
    virtual void OnKeyUp(uint8_t key) = 0;
};
