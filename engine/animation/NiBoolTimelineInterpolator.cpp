/*
 * Samples bool keys and also reports a value that was switched to and back between two updates.
 * UpdateBool finds the key for the new time and, when its value equals the previous sample, scans
 * the keys passed over. The search hint m_uiLastIdx, shared with the base class, also records
 * where the last update stopped, so the result depends on the order of calls as well as on the
 * time.
 */
#include "engine/animation/NiBoolTimelineInterpolator.h"

#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiBoolTimelineInterpolator, NiBoolInterpolator);

NiObject* NiBoolTimelineInterpolator::CreateObject()
{
    return new NiBoolTimelineInterpolator;
}

NiBoolTimelineInterpolator::NiBoolTimelineInterpolator() = default;

NiBoolTimelineInterpolator::NiBoolTimelineInterpolator(NiBoolData* pkData)
    : NiBoolInterpolator(pkData)
{
}

NiBoolTimelineInterpolator::NiBoolTimelineInterpolator(bool bPoseValue)
    : NiBoolInterpolator(bPoseValue)
{
}

NiBoolTimelineInterpolator::~NiBoolTimelineInterpolator() = default;

bool NiBoolTimelineInterpolator::UpdateBool(float fTime, NiObjectNET*, bool& rbValue)
{
    // A second call at the same time must not sample again: the key index would not have moved, so
    // a forced opposite value would be lost.
    if (fTime == m_fLastTime)
    {
        rbValue = m_bBoolValue == 1;
        return m_bBoolValue != INVALID_BOOL;
    }
    if (m_spBoolData && m_spBoolData->GetNumKeys() > 0)
    {
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        uint8_t ucStride = 0;
        AnimationKey* pkKeys = m_spBoolData->GetKeys(uiCount, uiType, ucStride);

        // Saved before the sampling below, which takes m_uiLastIdx by reference and can move it.
        m_uiPreviousIdx = m_uiLastIdx;
        const uint8_t ucCurrent =
            AnimationKeys::GenerateBoolValue(fTime, pkKeys, uiType, uiCount, m_uiLastIdx, ucStride)
                ? 1
                : 0;
        const uint32_t uiCurrentIdx = m_uiLastIdx;
        uint8_t ucOutput = ucCurrent;
        if (ucCurrent == m_bPreviousValue)
        {
            auto Opposite = [&](uint32_t uiIndex) {
                return static_cast<BoolKey*>(AnimationKeys::GetKeyAt(pkKeys, uiIndex, ucStride))
                           ->m_ucValue != ucCurrent;
            };
            bool bSwitched = false;
            if (uiCurrentIdx > m_uiPreviousIdx)
            {
                // Keys with values 0, 1, 0: going from index 0 to 2 samples 0 both times, but
                // index 1 holds 1, so this update gives 1.
                for (uint32_t i = m_uiPreviousIdx + 1; i < uiCurrentIdx && !bSwitched; ++i)
                    bSwitched = Opposite(i);
            }
            else if (uiCurrentIdx < m_uiPreviousIdx)
            {
                // The time wrapped to an earlier key, as in a looping cycle.
                for (uint32_t i = m_uiPreviousIdx + 1; i < uiCount && !bSwitched; ++i)
                    bSwitched = Opposite(i);
                // With 4 keys, going from index 2 to 1 tests index 3 and then index 0.
                for (uint32_t i = 0; i < uiCurrentIdx && !bSwitched; ++i)
                    bSwitched = Opposite(i);
            }
            if (bSwitched)
                ucOutput = ucCurrent ? 0 : 1;
        }
        m_bBoolValue = ucOutput;
        // Keeps the sampled value, not the forced one, so the next update compares against what
        // the keys really gave.
        m_bPreviousValue = ucCurrent;
    }
    if (m_bBoolValue == INVALID_BOOL)
    {
        rbValue = false;
        return false;
    }
    rbValue = m_bBoolValue == 1;
    m_fLastTime = fTime;
    return true;
}

NiObject* NiBoolTimelineInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBoolTimelineInterpolator* pkClone = new NiBoolTimelineInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBoolTimelineInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBoolInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBoolTimelineInterpolator::ms_RTTI.GetName()));
}
