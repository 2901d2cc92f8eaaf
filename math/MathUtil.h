#pragma once

constexpr float kPi = 3.141592654f;
constexpr float kTwoPi = 6.283185307f;
constexpr float kPiOver2 = 1.570796327f;

// XML angles are degrees; the engine stores radians. The factor is the one the data files were tuned with.
constexpr float DegreesToRadians(float degrees)
{
    return degrees * 0.017453292f;
}

constexpr float RadiansToDegrees(float radians)
{
    return radians * 57.29577951f;
}
