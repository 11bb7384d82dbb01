#pragma once
// The transform value of the animation library: a translation, a rotation and a uniform scale,
// each of which may be absent. An absent part holds -FLT_MAX in its tested component (the
// translation's x, the rotation's x, the scale); a new transform has every part absent.
// Interpolators fill the parts they animate and receivers apply only the parts present.
#include "engine/main/NiPoint3.h"
#include "engine/main/Quaternion.h"

#include <cfloat>

class NifStream;
template <class T> class NiTPrimitiveArray;

class NiQuatTransform
{
public:
    // All four components -FLT_MAX.
    static const Quaternion INVALID_ROTATION;

    // Every part absent (all eight components -FLT_MAX).
    NiQuatTransform();
    NiQuatTransform(const NiPoint3& kTranslate, const Quaternion& kRotate, float fScale);

    bool IsTranslateValid() const { return m_kTranslate.x != -FLT_MAX; }
    bool IsRotateValid() const { return m_kRotate.x != -FLT_MAX; }
    bool IsScaleValid() const { return m_fScale != -FLT_MAX; }
    bool IsInvalid() const { return !IsTranslateValid() && !IsRotateValid() && !IsScaleValid(); }
    // False writes the sentinel into the tested component only; true does nothing.
    void SetTranslateValid(bool bValid)
    {
        if (!bValid)
            m_kTranslate.x = -FLT_MAX;
    }
    void SetRotateValid(bool bValid)
    {
        if (!bValid)
            m_kRotate.x = -FLT_MAX;
    }
    void SetScaleValid(bool bValid)
    {
        if (!bValid)
            m_fScale = -FLT_MAX;
    }
    void MakeInvalid();

    const NiPoint3& GetTranslate() const { return m_kTranslate; }
    void SetTranslate(const NiPoint3& kTranslate) { m_kTranslate = kTranslate; }
    const Quaternion& GetRotate() const { return m_kRotate; }
    void SetRotate(const Quaternion& kRotate) { m_kRotate = kRotate; }
    float GetScale() const { return m_fScale; }
    void SetScale(float fScale) { m_fScale = fScale; }

    bool operator==(const NiQuatTransform& kOther) const;
    bool operator!=(const NiQuatTransform& kOther) const { return !(*this == kOther); }

    // this o other: a parent transform followed by a child's.
    NiQuatTransform Compose(const NiQuatTransform& kOther) const;
    // Part by part: translations added, rotations multiplied, scales multiplied.
    NiQuatTransform ComposeAdditive(const NiQuatTransform& kOther) const;
    // Part by part: -t, conjugate, 1/s.
    NiQuatTransform InvertParts() const;
    // The inverse under Compose.
    NiQuatTransform HierarchicalInverse() const;

    // Stream form: translation, rotation (w, x, y, z), scale; files up to 10.1.0.109 add three
    // valid bytes.
    void LoadBinary(NifStream& kStream);
    void SaveBinary(NifStream& kStream);
    void GetViewerStrings(NiTPrimitiveArray<char*>* pkStrings) const;

    NiPoint3 m_kTranslate;
    Quaternion m_kRotate;
    float m_fScale;
};
