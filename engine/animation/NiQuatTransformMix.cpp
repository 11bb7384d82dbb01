/*
 * Accumulates weighted parts through Add and Skip, then Apply turns the sums into averages. The
 * remaining weights start at 1 and lose the share of each item without that part.
 */
#include "engine/animation/NiQuatTransformMix.h"

#include "engine/animation/NiQuatTransform.h"

void NiQuatTransformMix::Add(const NiQuatTransform& kValue, float fWeight)
{
    if (kValue.IsTranslateValid())
    {
        m_kTranslate += kValue.GetTranslate() * fWeight;
        m_bTranslate = true;
    }
    else
    {
        m_fTranslateRemaining -= fWeight;
    }
    if (kValue.IsRotateValid())
    {
        Quaternion kR = kValue.GetRotate();
        // A quaternion and its negative are the same rotation; without the flip, opposite signs
        // would cancel in the sum.
        if (m_bRotate && kR.Dot(m_kRotate) < 0.0f)
            kR = -kR;
        m_kRotate = m_kRotate + kR * fWeight;
        m_bRotate = true;
    }
    if (kValue.IsScaleValid())
    {
        m_fScale += kValue.GetScale() * fWeight;
        m_bScale = true;
    }
    else
    {
        m_fScaleRemaining -= fWeight;
    }
}

void NiQuatTransformMix::Skip(float fWeight)
{
    m_fTranslateRemaining -= fWeight;
    m_fScaleRemaining -= fWeight;
}

void NiQuatTransformMix::Apply(NiQuatTransform& rkValue) const
{
    if (m_bTranslate)
        rkValue.SetTranslate(m_kTranslate / m_fTranslateRemaining);
    if (m_bRotate)
    {
        Quaternion kRotate = m_kRotate;
        kRotate.Normalize();
        rkValue.SetRotate(kRotate);
    }
    if (m_bScale)
        rkValue.SetScale(m_fScale / m_fScaleRemaining);
}
