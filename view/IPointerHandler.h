#pragma once

#include <cstdint>
#include <string>

// Takes the pointer input the human view passes on: client positions as the window message carries them (16
// bits each, unsigned), a radius of 1, the buttons named "PointerLeft" and "PointerRight", and the wheel in
// notches (positive away from the user).
class IPointerHandler
{
public:
    virtual ~IPointerHandler() = default;
    virtual void OnPointerMove(uint32_t x, uint32_t y, int radius) = 0;
    virtual void OnPointerButtonDown(uint32_t x, uint32_t y, int radius, const std::string& buttonName) = 0;
    virtual void OnPointerButtonUp(uint32_t x, uint32_t y, int radius, const std::string& buttonName) = 0;
    virtual void OnPointerWheel(float notches) = 0;
};
