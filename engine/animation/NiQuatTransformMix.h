#pragma once
// The weighted mix of transforms the transform blend interpolators share: translations and
// scales are averaged over the items that have them, rotations are summed in one hemisphere
// and normalised. A part no item had stays absent.
#include "engine/main/NiPoint3.h"
#include "engine/main/Quaternion.h"

class NiQuatTransform;

class NiQuatTransformMix
{
public:
    // An item's transform with its normalised weight.
    void Add(const NiQuatTransform& kValue, float fWeight);
    // An item with a weight that gave no transform.
    void Skip(float fWeight);

    bool HasValue() const { return m_bTranslate || m_bRotate || m_bScale; }
    // Sets the parts of rkValue the mix has; the others are left as they are.
    void Apply(NiQuatTransform& rkValue) const;

private:
    NiPoint3 m_kTranslate{0.0f, 0.0f, 0.0f};
    float m_fTranslateRemaining = 1.0f;
    Quaternion m_kRotate{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fScale = 0.0f;
    float m_fScaleRemaining = 1.0f;
    bool m_bTranslate = false;
    bool m_bRotate = false;
    bool m_bScale = false;
};
