#include "game/world/FixedStepTimer.h"

bool FixedStepTimer::Advance(float target)
{
    m_Target = target;
    bool stepped = false;
    // A step that no longer moves the clock (a step of 0 or one lost in the clock's rounding)
    // would never end the loop.
    while (m_Time + m_Step < target && m_Time + m_Step > m_Time)
    {
        m_Time += m_Step;
        m_Blend = 0.0f;
        stepped = true;
        Step();
    }
    m_Blend = (target - m_Time) * m_InvStep;
    return stepped;
}
