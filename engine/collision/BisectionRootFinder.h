#pragma once
// Turns a gap function of time into the time of first contact. The function is positive
// while two shapes are apart and negative while they overlap; every comparison allows the
// tolerance 0.001. The root is the latest sampled time that does not penetrate by more than
// the tolerance, so contacts come at or just before touching.
#include <cstdint>

class BisectionRootFinder
{
public:
    using Function = float (*)(float fTime, void* pvUserData);

    static constexpr float TOLERANCE = 0.001f;

    BisectionRootFinder(Function pfnFunction, uint32_t uiBracketDepth, uint32_t uiSteps,
                        void* pvUserData)
        : m_pfnFunction(pfnFunction), m_uiBracketDepth(uiBracketDepth), m_uiSteps(uiSteps),
          m_pvUserData(pvUserData)
    {
    }

    // The root on [t0, t1] given f(t0) and f(t1). False when the interval holds none that the
    // bracket search finds within its depth.
    bool Find(float fT0, float fF0, float fT1, float fF1, float& fRoot) const;

    Function m_pfnFunction;
    uint32_t m_uiBracketDepth;
    uint32_t m_uiSteps;
    void* m_pvUserData;

private:
    // Narrows [t0, t1] to the first half-interval (left before right) whose left value is
    // not penetrating and whose right value is not apart.
    bool FindBracket(float& fT0, float& fF0, float& fT1, float& fF1, uint32_t uiDepth) const;
};
