/*
 * Writes an interpolated float into the extra data that the base class found by name. Update runs
 * from the interpolator to the extra data, while the pose methods go the other way and read the
 * present value through GetTargetValue. Since the lookup goes by name alone, the class of the
 * extra data is checked at each use. Old files link to key data instead of an interpolator, and
 * LinkObject builds one from it.
 */
#include "engine/animation/NiFloatExtraDataController.h"

#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiFloatExtraDataController, NiExtraDataController);
NiImplementCreateObject(NiFloatExtraDataController)

    NiFloatExtraDataController::NiFloatExtraDataController() = default;

NiFloatExtraDataController::NiFloatExtraDataController(const char* pcName)
    : NiExtraDataController(pcName)
{
}

NiFloatExtraDataController::~NiFloatExtraDataController() = default;

float NiFloatExtraDataController::GetTargetValue() const
{
    const NiFloatExtraData* pkData =
        NiDynamicCast(NiFloatExtraData, static_cast<NiExtraData*>(m_spExtraData));
    // An extra data of another class is treated like a missing one and reads as 0.0.
    return pkData ? pkData->GetValue() : 0.0f;
}

void NiFloatExtraDataController::Update(float fTime)
{
    // BeginUpdate has to come first: fTime goes in here, and the interpolator is then given
    // GetScaledTime().
    if (!BeginUpdate(fTime, m_spInterpolator) || !m_spInterpolator)
        return;
    float kValue = 0.0f;
    // When the interpolator yields no value, the extra data keeps the one it has.
    if (!m_spInterpolator->UpdateFloat(GetScaledTime(), GetTarget(), kValue))
        return;
    if (NiFloatExtraData* pkData =
            NiDynamicCast(NiFloatExtraData, static_cast<NiExtraData*>(m_spExtraData)))
        pkData->SetValue(kValue);
}

NiInterpolator* NiFloatExtraDataController::CreatePoseInterpolator(uint16_t)
{
    return new NiFloatInterpolator(GetTargetValue());
}

void NiFloatExtraDataController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    // Interpolators of other kinds are left untouched.
    if (NiFloatInterpolator* pkPose = NiDynamicCast(NiFloatInterpolator, pkInterpolator))
        pkPose->SetPoseValue(GetTargetValue());
}

NiBlendInterpolator*
NiFloatExtraDataController::CreateBlendInterpolator(uint16_t, bool bManagerControlled, bool,
                                                    float fWeightThreshold, uint8_t ucArraySize)
{
    return new NiBlendFloatInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

bool NiFloatExtraDataController::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                          uint16_t) const
{
    return pkInterpolator && pkInterpolator->SupportsFloat();
}

NiObject* NiFloatExtraDataController::CreateClone(CloningProcess& kCloning)
{
    NiFloatExtraDataController* pkClone = new NiFloatExtraDataController;
    // This brings over the name but not the extra data pointer, which the base class's
    // ProcessClone sets.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiFloatExtraDataController::LoadBinary(NifStream& kStream)
{
    NiExtraDataController::LoadBinary(kStream);
    // The link ID follows the name read by the base class. LinkObject resolves it under the same
    // version test; if the two tests differed, later links would be matched to the wrong objects.
    if (HasLegacyData(kStream))
        kStream.ReadLinkID();
}

void NiFloatExtraDataController::LinkObject(NifStream& kStream)
{
    NiExtraDataController::LinkObject(kStream);
    if (!HasLegacyData(kStream))
        return;
    NiFloatData* pkData = static_cast<NiFloatData*>(kStream.ResolveNextLink(&NiFloatData::ms_RTTI));
    NiFloatInterpolator* pkInterpolator = new NiFloatInterpolator(pkData);
    // The member takes its reference before CollapseKeys runs, so the new interpolator already has
    // an owner.
    m_spInterpolator = pkInterpolator;
    pkInterpolator->CollapseKeys();
}

bool NiFloatExtraDataController::RegisterStreamables(NifStream& kStream)
{
    return NiExtraDataController::RegisterStreamables(kStream);
}

void NiFloatExtraDataController::SaveBinary(NifStream& kStream)
{
    NiExtraDataController::SaveBinary(kStream);
}

bool NiFloatExtraDataController::IsEqual(NiObject* pkObject)
{
    return NiExtraDataController::IsEqual(pkObject);
}

void NiFloatExtraDataController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraDataController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiFloatExtraDataController::ms_RTTI.GetName()));
}
