#pragma once
// Rotation, translation and uniform scale. A point p maps to rotate * (scale * p) + translate:
// scale, then rotate, then translate. The default is the identity transform.
#include "engine/main/Matrix33.h"
#include "engine/main/NiPoint3.h"

class SpatialTransform
{
public:
    Matrix33 m_Rotate = Matrix33::IDENTITY;
    NiPoint3 m_Translate;
    float m_fScale = 1.0f;

    constexpr SpatialTransform() = default;
    constexpr SpatialTransform(const Matrix33& kRotate, const NiPoint3& kTranslate, float fScale)
        : m_Rotate(kRotate), m_Translate(kTranslate), m_fScale(fScale)
    {
    }

    // A * B: rotate = A.rotate * B.rotate, scale = A.scale * B.scale,
    // translate = A.translate + A.scale * (A.rotate * B.translate). World = parent * local.
    static SpatialTransform Compose(const SpatialTransform& kA, const SpatialTransform& kB)
    {
        return SpatialTransform(kA.m_Rotate * kB.m_Rotate,
                                kA.m_Translate + (kA.m_Rotate * kB.m_Translate) * kA.m_fScale,
                                kA.m_fScale * kB.m_fScale);
    }
    SpatialTransform operator*(const SpatialTransform& kB) const { return Compose(*this, kB); }

    // rotate * (scale * p) + translate
    NiPoint3 operator*(const NiPoint3& kP) const
    {
        return m_Rotate * (kP * m_fScale) + m_Translate;
    }

    // rotate^T, 1 / scale, (1 / scale) * (rotate^T * -translate)
    SpatialTransform Invert() const;

    bool operator==(const SpatialTransform& kB) const
    {
        return m_Rotate == kB.m_Rotate && m_Translate == kB.m_Translate && m_fScale == kB.m_fScale;
    }
    bool operator!=(const SpatialTransform& kB) const { return !(*this == kB); }
};
