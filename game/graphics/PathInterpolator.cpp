/*
 * Samples a cloned transform track into a position and Euler angles. Update is the one route from
 * track to pose: it fills the current pose, and the constructor runs it twice to capture the end
 * and start poses. The clone is counted by hand, taken in TakeClone and given back in the
 * destructor.
 */
#include "game/graphics/PathInterpolator.h"

#include "engine/animation/NiBSplineCompTransformInterpolator.h"
#include "engine/animation/NiInterpolator.h"
#include "engine/animation/NiQuatTransform.h"
#include "engine/animation/NiTransformInterpolator.h"

PathInterpolator::PathInterpolator() = default;

PathInterpolator::PathInterpolator(NiInterpolator* source, float endTime, uint32_t flag)
    : m_Flag(flag)
{
    TakeClone(source);
    if (!m_Interpolator)
        return;
    // The end comes first so that the object is left at time 0, ready to be played from its start.
    Update(endTime);
    m_EndPosition = m_Position;
    m_EndAngles = m_Angles;
    m_EndTime = endTime;
    Update(0.0f);
    m_StartPosition = m_Position;
    m_StartAngles = m_Angles;
}

PathInterpolator::PathInterpolator(const PathInterpolator& other)
    : NiRefObject(other), m_Flag(other.m_Flag), m_StartPosition(other.m_StartPosition),
      m_StartAngles(other.m_StartAngles), m_EndPosition(other.m_EndPosition),
      m_EndAngles(other.m_EndAngles), m_EndTime(other.m_EndTime), m_Position(other.m_Position),
      m_Angles(other.m_Angles), m_LastTime(other.m_LastTime)
{
    // A clone of its own lets the two paths be sampled at different times without sharing
    // interpolator state.
    TakeClone(other.m_Interpolator);
}

PathInterpolator::~PathInterpolator()
{
    if (m_Interpolator)
        m_Interpolator->DecRefCount();
}

bool PathInterpolator::Accepts(const NiInterpolator* interpolator)
{
    return interpolator && (NiIsKindOf(NiTransformInterpolator, interpolator) ||
                            NiIsKindOf(NiBSplineCompTransformInterpolator, interpolator));
}

void PathInterpolator::TakeClone(NiInterpolator* source)
{
    if (!Accepts(source))
        return;
    m_Interpolator = static_cast<NiInterpolator*>(source->Clone());
    if (m_Interpolator)
        m_Interpolator->IncRefCount();
}

NiInterpolator* PathInterpolator::GetInterpolator() const
{
    return m_Interpolator;
}

void PathInterpolator::Update(float time)
{
    // m_LastTime starts at -1, so a first Update at 0 is not mistaken for a repeat.
    if (!m_Interpolator || time == m_LastTime)
        return;
    // Stored before the evaluation: a time that gives no value is not tried again on the next
    // call, and the previous pose stays.
    m_LastTime = time;
    NiQuatTransform value;
    if (!m_Interpolator->UpdateTransform(time, nullptr, value))
        return;
    m_Position = value.GetTranslate();
    const Matrix33 rotation = value.GetRotate().ToRotationMatrix();
    rotation.ToEulerAnglesXYZ(m_Angles.x, m_Angles.y, m_Angles.z);
}
