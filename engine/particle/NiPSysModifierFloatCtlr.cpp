/*
 * Drives a float setting of a modifier from an interpolator. Each update goes from BeginUpdate
 * through the interpolator to WriteTargetValue of the concrete class, and is dropped if any stage
 * has nothing to offer. Pose interpolators take the opposite way and capture the current setting
 * through ReadTargetValue.
 */
#include "engine/particle/NiPSysModifierFloatCtlr.h"

#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiPSysModifierFloatCtlr, NiPSysModifierCtlr);

namespace
{
constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);
}

NiPSysModifierFloatCtlr::NiPSysModifierFloatCtlr() = default;

NiPSysModifierFloatCtlr::NiPSysModifierFloatCtlr(const char* pcModifierName)
    : NiPSysModifierCtlr(pcModifierName)
{
}

NiPSysModifierFloatCtlr::~NiPSysModifierFloatCtlr() = default;

void NiPSysModifierFloatCtlr::Update(float fTime)
{
    if (!BeginUpdate(fTime, m_spInterpolator) || !m_spInterpolator || !m_pkModifier)
        return;
    float fValue = 0.0f;
    // The write depends on the result, so a time without a value keeps the last setting instead of
    // forcing it to 0.
    if (m_spInterpolator->UpdateFloat(GetScaledTime(), GetTarget(), fValue))
        WriteTargetValue(fValue);
}

NiInterpolator* NiPSysModifierFloatCtlr::CreatePoseInterpolator(uint16_t)
{
    // Captures the present setting as a constant pose; with no modifier resolved, ReadTargetValue
    // must not be called.
    return m_pkModifier ? new NiFloatInterpolator(ReadTargetValue()) : new NiFloatInterpolator;
}

void NiPSysModifierFloatCtlr::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    NiFloatInterpolator* pkPose = NiDynamicCast(NiFloatInterpolator, pkInterpolator);
    // An interpolator of another class is left untouched, as only NiFloatInterpolator is given a
    // pose value here.
    if (pkPose && m_pkModifier)
        pkPose->SetPoseValue(ReadTargetValue());
}

NiBlendInterpolator* NiPSysModifierFloatCtlr::CreateBlendInterpolator(uint16_t,
                                                                      bool bManagerControlled, bool,
                                                                      float fWeightThreshold,
                                                                      uint8_t ucArraySize)
{
    return new NiBlendFloatInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

bool NiPSysModifierFloatCtlr::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                       uint16_t) const
{
    // The test asks for float support and not for a class, so blend interpolators can qualify as
    // well; null is refused.
    return pkInterpolator && pkInterpolator->SupportsFloat();
}

void NiPSysModifierFloatCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierCtlr::LoadBinary(kStream);
    // Reads the ID of the key data that LinkObject resolves under the same condition; changing
    // only one of the tests would shift the links that follow.
    if (kStream.GetFileVersion() < kVersionInterpolators)
        kStream.ReadLinkID();
}

void NiPSysModifierFloatCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierCtlr::LinkObject(kStream);
    if (kStream.GetFileVersion() < kVersionInterpolators)
    {
        NiFloatData* pkData =
            static_cast<NiFloatData*>(kStream.ResolveNextLink(&NiFloatData::ms_RTTI));
        // The key data gets an interpolator of its own, so Update needs no separate path for older
        // files.
        m_spInterpolator = new NiFloatInterpolator(pkData);
    }
}

void NiPSysModifierFloatCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysModifierFloatCtlr::ms_RTTI.GetName()));
}
