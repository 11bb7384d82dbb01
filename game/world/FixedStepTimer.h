#pragma once
// Advances its owner in fixed steps up to a target time and keeps the fraction of a step left
// over (the base of the world and of the water simulation).
class FixedStepTimer
{
public:
    FixedStepTimer(float step = 1.0f) : m_Step(step), m_InvStep(1.0f / step) {}
    virtual ~FixedStepTimer() = default;

    // m_Target = target; while m_Time + m_Step < target: m_Time += m_Step, m_Blend = 0, Step.
    // Then m_Blend = (target - m_Time) x m_InvStep. True when at least one step ran.
    bool Advance(float target);
    // (time - m_Time) x m_InvStep, changing nothing.
    float GetStepFraction(float time) const { return (time - m_Time) * m_InvStep; }

    float m_Time = 0.0f;
    float m_Step;
    float m_InvStep;
    float m_Blend = 0.0f;
    float m_Target = 0.0f;

protected:
    virtual void Step() = 0;
};
