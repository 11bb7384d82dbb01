#pragma once
// A pair of floats: a texture coordinate (u, v) or a point of the screen plane.
class NiPoint2
{
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr NiPoint2() = default;
    constexpr NiPoint2(float fX, float fY) : x(fX), y(fY) {}

    bool operator==(const NiPoint2& kP) const { return x == kP.x && y == kP.y; }
    bool operator!=(const NiPoint2& kP) const { return !(*this == kP); }
};
