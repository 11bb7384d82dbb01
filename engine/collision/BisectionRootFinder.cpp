/*
 * Halves a time interval, first to find a piece whose gap goes from apart to touching, then to
 * close in on the contact time. Find runs the bracket search only when the end value is not
 * clearly penetrating, and both stages call the same function with the same user data.
 */
#include "engine/collision/BisectionRootFinder.h"

#include <cmath>

bool BisectionRootFinder::FindBracket(float& fT0, float& fF0, float& fT1, float& fF1,
                                      uint32_t uiDepth) const
{
    if (fF0 >= -TOLERANCE && fF1 < TOLERANCE)
        return true;
    if (uiDepth == 0)
        return false;

    const float fMid = 0.5f * (fT0 + fT1);
    const float fFMid = m_pfnFunction(fMid, m_pvUserData);

    // The search works on copies, so the caller's interval is unchanged when both halves fail. The
    // left half goes first, so an earlier bracket wins.
    float fA0 = fT0, fFA0 = fF0, fA1 = fMid, fFA1 = fFMid;
    if (FindBracket(fA0, fFA0, fA1, fFA1, uiDepth - 1))
    {
        fT0 = fA0, fF0 = fFA0, fT1 = fA1, fF1 = fFA1;
        return true;
    }
    float fB0 = fMid, fFB0 = fFMid, fB1 = fT1, fFB1 = fF1;
    if (FindBracket(fB0, fFB0, fB1, fFB1, uiDepth - 1))
    {
        fT0 = fB0, fF0 = fFB0, fT1 = fB1, fF1 = fFB1;
        return true;
    }
    return false;
}

bool BisectionRootFinder::Find(float fT0, float fF0, float fT1, float fF1, float& fRoot) const
{
    if (fF1 >= -TOLERANCE && !FindBracket(fT0, fF0, fT1, fF1, m_uiBracketDepth))
        return false;

    if (std::fabs(fF0) <= TOLERANCE)
    {
        fRoot = fT0;
        return true;
    }
    if (std::fabs(fF1) <= TOLERANCE)
    {
        fRoot = fT1;
        return true;
    }

    if (!(fF0 >= -TOLERANCE && fF1 < TOLERANCE))
    {
        // Penetrating over the whole interval: in contact from the start.
        if (fF0 < TOLERANCE && fF1 < TOLERANCE)
        {
            fRoot = 0.0f;
            return true;
        }
        return false;
    }

    float fSafe = fT0;
    float fMid = fT0;
    float fFMid = fF0;
    // With f(t) = 0.6 - t on [0, 1] and 4 steps, the samples are 0.5, 0.75, 0.625 and 0.5625, and
    // the root is 0.5625.
    for (uint32_t i = 0; i < m_uiSteps; ++i)
    {
        fMid = 0.5f * (fT0 + fT1);
        fFMid = m_pfnFunction(fMid, m_pvUserData);
        if (fFMid < TOLERANCE)
            fT1 = fMid;
        else
            fT0 = fMid;
        if (fFMid >= -TOLERANCE)
            fSafe = fMid;
    }
    fRoot = (fFMid < TOLERANCE) ? fSafe : fMid;
    return true;
}
