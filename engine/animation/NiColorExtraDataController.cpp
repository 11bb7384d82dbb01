/*
 * Drives the colour stored in an NiColorExtraData from an interpolator. On an update the base
 * class decides whether to run and supplies the scaled time, the interpolator gives a colour, and
 * that colour is written into the extra data. The stored colour flows the other way when a pose
 * interpolator is made or synced. Legacy streams hold a direct link to key data, from which the
 * link pass builds the interpolator.
 */
#include "engine/animation/NiColorExtraDataController.h"

#include "engine/animation/NiBlendColorInterpolator.h"
#include "engine/animation/NiColorData.h"
#include "engine/animation/NiColorInterpolator.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiColorExtraDataController, NiExtraDataController);
NiImplementCreateObject(NiColorExtraDataController)

    NiColorExtraDataController::NiColorExtraDataController() = default;

NiColorExtraDataController::NiColorExtraDataController(const char* pcName)
    : NiExtraDataController(pcName)
{
}

NiColorExtraDataController::~NiColorExtraDataController() = default;

NiColorA NiColorExtraDataController::GetTargetValue() const
{
    const NiColorExtraData* pkData =
        NiDynamicCast(NiColorExtraData, static_cast<NiExtraData*>(m_spExtraData));
    // Extra data that is not an NiColorExtraData gives zero in all four components.
    return pkData ? pkData->GetValue() : NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
}

void NiColorExtraDataController::Update(float fTime)
{
    // BeginUpdate runs even without an interpolator; the second test guards the call below.
    if (!BeginUpdate(fTime, m_spInterpolator) || !m_spInterpolator)
        return;
    NiColorA kValue = NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
    // Without a valid colour the extra data keeps its last one and does not receive the zero set
    // above.
    if (!m_spInterpolator->UpdateColor(GetScaledTime(), GetTarget(), kValue))
        return;
    if (NiColorExtraData* pkData =
            NiDynamicCast(NiColorExtraData, static_cast<NiExtraData*>(m_spExtraData)))
        pkData->SetValue(kValue);
}

NiInterpolator* NiColorExtraDataController::CreatePoseInterpolator(uint16_t)
{
    return new NiColorInterpolator(GetTargetValue());
}

void NiColorExtraDataController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    // Only an NiColorInterpolator is changed, and setting its pose value also drops its keys.
    if (NiColorInterpolator* pkPose = NiDynamicCast(NiColorInterpolator, pkInterpolator))
        pkPose->SetPoseValue(GetTargetValue());
}

NiBlendInterpolator*
NiColorExtraDataController::CreateBlendInterpolator(uint16_t, bool bManagerControlled, bool,
                                                    float fWeightThreshold, uint8_t ucArraySize)
{
    return new NiBlendColorInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

bool NiColorExtraDataController::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                          uint16_t) const
{
    return pkInterpolator && pkInterpolator->SupportsColor();
}

NiObject* NiColorExtraDataController::CreateClone(CloningProcess& kCloning)
{
    NiColorExtraDataController* pkClone = new NiColorExtraDataController;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiColorExtraDataController::LoadBinary(NifStream& kStream)
{
    NiExtraDataController::LoadBinary(kStream);
    // The link is only queued here. LinkObject must resolve exactly one in turn under the same
    // condition, or later links would be matched to the wrong fields.
    if (HasLegacyData(kStream))
        kStream.ReadLinkID();
}

void NiColorExtraDataController::LinkObject(NifStream& kStream)
{
    NiExtraDataController::LinkObject(kStream);
    if (!HasLegacyData(kStream))
        return;
    NiColorData* pkData = static_cast<NiColorData*>(kStream.ResolveNextLink(&NiColorData::ms_RTTI));
    NiColorInterpolator* pkInterpolator = new NiColorInterpolator(pkData);
    m_spInterpolator = pkInterpolator;
    // Linear or step keys that all have one value shrink to a constant, so a legacy track that
    // does not change needs no key search.
    pkInterpolator->CollapseKeys();
}

bool NiColorExtraDataController::RegisterStreamables(NifStream& kStream)
{
    return NiExtraDataController::RegisterStreamables(kStream);
}

void NiColorExtraDataController::SaveBinary(NifStream& kStream)
{
    NiExtraDataController::SaveBinary(kStream);
}

bool NiColorExtraDataController::IsEqual(NiObject* pkObject)
{
    return NiExtraDataController::IsEqual(pkObject);
}

void NiColorExtraDataController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraDataController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiColorExtraDataController::ms_RTTI.GetName()));
}
