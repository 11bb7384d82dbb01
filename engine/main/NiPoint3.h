#pragma once
// A point or vector of three f32. Plain value: copied freely, no ownership.
#include "engine/main/NiMath.h"

#include <cstdint>

class NiPoint3
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Stream form: x, y, z as little-endian f32.
    static constexpr uint32_t STREAM_SIZE = 12;

    static const NiPoint3 ZERO;
    static const NiPoint3 UNIT_X;
    static const NiPoint3 UNIT_Y;
    static const NiPoint3 UNIT_Z;
    static const NiPoint3 UNIT_ALL;

    constexpr NiPoint3() = default;
    constexpr NiPoint3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    NiPoint3 operator+(const NiPoint3& kP) const { return NiPoint3(x + kP.x, y + kP.y, z + kP.z); }
    NiPoint3 operator-(const NiPoint3& kP) const { return NiPoint3(x - kP.x, y - kP.y, z - kP.z); }
    NiPoint3 operator-() const { return NiPoint3(-x, -y, -z); }
    NiPoint3 operator*(float fS) const { return NiPoint3(x * fS, y * fS, z * fS); }
    // Division multiplies by the reciprocal.
    NiPoint3 operator/(float fS) const
    {
        const float fInv = 1.0f / fS;
        return NiPoint3(x * fInv, y * fInv, z * fInv);
    }
    NiPoint3& operator+=(const NiPoint3& kP)
    {
        x += kP.x;
        y += kP.y;
        z += kP.z;
        return *this;
    }
    NiPoint3& operator-=(const NiPoint3& kP)
    {
        x -= kP.x;
        y -= kP.y;
        z -= kP.z;
        return *this;
    }
    NiPoint3& operator*=(float fS)
    {
        x *= fS;
        y *= fS;
        z *= fS;
        return *this;
    }

    bool operator==(const NiPoint3& kP) const { return x == kP.x && y == kP.y && z == kP.z; }
    bool operator!=(const NiPoint3& kP) const { return !(*this == kP); }

    float Dot(const NiPoint3& kP) const { return x * kP.x + y * kP.y + z * kP.z; }
    NiPoint3 Cross(const NiPoint3& kP) const
    {
        return NiPoint3(y * kP.z - z * kP.y, z * kP.x - x * kP.z, x * kP.y - y * kP.x);
    }
    // The cross product divided by its length; (0, 0, 0) when that length is not above 1e-6.
    NiPoint3 UnitCross(const NiPoint3& kP) const;

    float SquaredLength() const { return x * x + y * y + z * z; }
    float Length() const { return NiSqrt(x * x + y * y + z * z); }
    // Table square root of the squared length; 0 for the zero vector.
    float FastLength() const { return FastSqrt(SquaredLength()); }

    // Divides by the length and returns it when the length is above 1e-6; otherwise sets
    // (0, 0, 0) and returns 0.
    float Normalize();
    // In place: v * (1 / FastSqrt(v.v)); the zero vector stays zero.
    void NormalizeFast();

    // Batch helpers over arrays of points.
    // NormalizeFast on uiCount vectors spaced uiStride bytes apart (interleaved buffers).
    static void NormalizeArrayFast(NiPoint3* pkVectors, uint32_t uiCount, uint32_t uiStride);
    // pkDest[i] += fFactor * pkSource[i]
    static void AddScaledArray(NiPoint3* pkDest, float fFactor, const NiPoint3* pkSource,
                               uint32_t uiCount);
    // pkDest[i] = fFactor * pkDest[i] + (1 - fFactor) * pkSource[i]
    static void BlendArray(NiPoint3* pkDest, float fFactor, const NiPoint3* pkSource,
                           uint32_t uiCount);

    void ReadFromBytes(const uint8_t* pIn);
    void WriteToBytes(uint8_t* pOut) const;

    // "<label> = (x,y,z)" as a heap text (delete[] frees it).
    char* FormatViewerString(const char* pcLabel) const;
};

inline NiPoint3 operator*(float fS, const NiPoint3& kP)
{
    return kP * fS;
}

inline constexpr NiPoint3 NiPoint3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr NiPoint3 NiPoint3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr NiPoint3 NiPoint3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr NiPoint3 NiPoint3::UNIT_Z{0.0f, 0.0f, 1.0f};
inline constexpr NiPoint3 NiPoint3::UNIT_ALL{1.0f, 1.0f, 1.0f};
