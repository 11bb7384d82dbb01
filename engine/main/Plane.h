#pragma once
// The plane {p : normal . p = constant}. Constructors that compute the normal make it unit
// length.
#include "engine/main/NiPoint3.h"

#include <cstdint>

class Plane
{
public:
    // Side of a plane, as WhichSide reports it (and BoundingSphere::WhichSide).
    enum : int32_t
    {
        NO_SIDE = 0,
        POSITIVE_SIDE = 1,
        NEGATIVE_SIDE = 2
    };

    NiPoint3 m_Normal;
    float m_fConstant = 0.0f;

    // Stream form: the normal (three f32), then the constant.
    static constexpr uint32_t STREAM_SIZE = 16;

    constexpr Plane() = default;
    constexpr Plane(const NiPoint3& kNormal, float fConstant)
        : m_Normal(kNormal), m_fConstant(fConstant)
    {
    }
    // Through kPoint with the given unit normal.
    Plane(const NiPoint3& kUnitNormal, const NiPoint3& kPoint)
        : m_Normal(kUnitNormal), m_fConstant(kUnitNormal.Dot(kPoint))
    {
    }
    Plane(const NiPoint3& kP0, const NiPoint3& kP1, const NiPoint3& kP2)
    {
        FromPoints(kP0, kP1, kP2);
    }

    // normal = unit cross of (p1 - p0) and (p2 - p1), constant = normal . p0.
    void FromPoints(const NiPoint3& kP0, const NiPoint3& kP1, const NiPoint3& kP2);

    const NiPoint3& GetNormal() const { return m_Normal; }
    void SetNormal(const NiPoint3& kNormal) { m_Normal = kNormal; }
    float GetConstant() const { return m_fConstant; }
    void SetConstant(float fConstant) { m_fConstant = fConstant; }

    // normal . p - constant
    float Distance(const NiPoint3& kPoint) const { return m_Normal.Dot(kPoint) - m_fConstant; }
    // NEGATIVE_SIDE below the plane, POSITIVE_SIDE above, NO_SIDE on it.
    int32_t WhichSide(const NiPoint3& kPoint) const
    {
        const float fDistance = Distance(kPoint);
        if (fDistance < 0.0f)
            return NEGATIVE_SIDE;
        if (fDistance > 0.0f)
            return POSITIVE_SIDE;
        return NO_SIDE;
    }

    bool operator==(const Plane& kP) const
    {
        return m_Normal == kP.m_Normal && m_fConstant == kP.m_fConstant;
    }
    bool operator!=(const Plane& kP) const { return !(*this == kP); }

    void ReadFromBytes(const uint8_t* pIn);
    void WriteToBytes(uint8_t* pOut) const;

    // "(nx,ny,nz), constant" as a heap text (delete[] frees it).
    char* FormatViewerString() const;
};
