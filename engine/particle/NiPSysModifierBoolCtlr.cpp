/*
 * Drives a boolean setting of a modifier from an interpolator. Update evaluates the interpolator
 * and passes the result to WriteTargetValue, which the concrete class defines, while
 * ReadTargetValue supplies the current setting for pose interpolators. For older files, LoadBinary
 * and LinkObject work as a pair that wraps linked key data in an interpolator.
 */
#include "engine/particle/NiPSysModifierBoolCtlr.h"

#include "engine/animation/NiBlendBoolInterpolator.h"
#include "engine/animation/NiBoolData.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiBoolTimelineInterpolator.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiPSysModifierBoolCtlr, NiPSysModifierCtlr);

namespace
{
constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);
}

NiPSysModifierBoolCtlr::NiPSysModifierBoolCtlr() = default;

NiPSysModifierBoolCtlr::NiPSysModifierBoolCtlr(const char* pcModifierName)
    : NiPSysModifierCtlr(pcModifierName)
{
}

NiPSysModifierBoolCtlr::~NiPSysModifierBoolCtlr() = default;

void NiPSysModifierBoolCtlr::Update(float fTime)
{
    // BeginUpdate stands first so that it runs on every call, even when the interpolator or the
    // modifier is missing.
    if (!BeginUpdate(fTime, m_spInterpolator) || !m_spInterpolator || !m_pkModifier)
        return;
    bool bValue = false;
    // When the interpolator yields no value the setting stays as it is; the initial false is never
    // written in its place.
    if (m_spInterpolator->UpdateBool(GetScaledTime(), GetTarget(), bValue))
        WriteTargetValue(bValue);
}

NiInterpolator* NiPSysModifierBoolCtlr::CreatePoseInterpolator(uint16_t)
{
    // Without a resolved modifier there is no setting to read, so the interpolator starts in its
    // default state.
    return m_pkModifier ? new NiBoolInterpolator(ReadTargetValue()) : new NiBoolInterpolator;
}

void NiPSysModifierBoolCtlr::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    NiBoolInterpolator* pkPose = NiDynamicCast(NiBoolInterpolator, pkInterpolator);
    if (pkPose && m_pkModifier)
        pkPose->SetPoseValue(ReadTargetValue());
}

NiBlendInterpolator* NiPSysModifierBoolCtlr::CreateBlendInterpolator(uint16_t,
                                                                     bool bManagerControlled, bool,
                                                                     float fWeightThreshold,
                                                                     uint8_t ucArraySize)
{
    return new NiBlendBoolInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

bool NiPSysModifierBoolCtlr::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                      uint16_t) const
{
    return pkInterpolator && pkInterpolator->SupportsBool();
}

void NiPSysModifierBoolCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierCtlr::LoadBinary(kStream);
    if (kStream.GetFileVersion() < kVersionInterpolators)
        kStream.ReadLinkID();
}

void NiPSysModifierBoolCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierCtlr::LinkObject(kStream);
    if (kStream.GetFileVersion() < kVersionInterpolators)
    {
        NiBoolData* pkData =
            static_cast<NiBoolData*>(kStream.ResolveNextLink(&NiBoolData::ms_RTTI));
        // Assigned after the base has linked, so this interpolator is the one that remains for an
        // older file.
        m_spInterpolator = new NiBoolTimelineInterpolator(pkData);
    }
}

void NiPSysModifierBoolCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysModifierBoolCtlr::ms_RTTI.GetName()));
}
