/*
 * Drives a point value through a single interpolator. An update passes BeginUpdate, then samples
 * the interpolator at the scaled time, and a false result means there is no value to apply. Pose
 * interpolators hold a constant fetched through GetTargetPoint3Value, which the derived class
 * supplies. Old files load in two steps: LoadLegacyData reads a link ID, and LinkLegacyData later
 * resolves it and wraps the key data in an interpolator.
 */
#include "engine/animation/NiPoint3InterpController.h"

#include "engine/animation/NiBlendPoint3Interpolator.h"
#include "engine/animation/NiPoint3Interpolator.h"
#include "engine/animation/NiPosData.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiPoint3InterpController, NiSingleInterpController);

namespace
{
constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);
}

NiPoint3InterpController::NiPoint3InterpController() = default;

NiPoint3InterpController::~NiPoint3InterpController() = default;

NiInterpolator* NiPoint3InterpController::CreatePoseInterpolator(uint16_t)
{
    NiPoint3 kValue = NiPoint3(0.0f, 0.0f, 0.0f);
    GetTargetPoint3Value(kValue);
    return new NiPoint3Interpolator(kValue);
}

void NiPoint3InterpController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    NiPoint3Interpolator* pkPose = NiDynamicCast(NiPoint3Interpolator, pkInterpolator);
    if (!pkPose)
        return;
    NiPoint3 kValue = NiPoint3(0.0f, 0.0f, 0.0f);
    GetTargetPoint3Value(kValue);
    // SetPoseValue also releases key data, so a keyed NiPoint3Interpolator passed here becomes a
    // constant.
    pkPose->SetPoseValue(kValue);
}

NiBlendInterpolator* NiPoint3InterpController::CreateBlendInterpolator(uint16_t,
                                                                       bool bManagerControlled,
                                                                       bool, float fWeightThreshold,
                                                                       uint8_t ucArraySize)
{
    return new NiBlendPoint3Interpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

bool NiPoint3InterpController::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                        uint16_t) const
{
    return pkInterpolator && pkInterpolator->SupportsPoint3();
}

bool NiPoint3InterpController::UpdateValue(float fTime, NiPoint3& rkValue)
{
    // BeginUpdate comes first in the test, so it runs even without an interpolator.
    if (!BeginUpdate(fTime, m_spInterpolator) || !m_spInterpolator)
        return false;
    return m_spInterpolator->UpdatePoint3(GetScaledTime(), GetTarget(), rkValue);
}

bool NiPoint3InterpController::HasLegacyData(const NifStream& kStream)
{
    return kStream.GetFileVersion() < kVersionInterpolators;
}

void NiPoint3InterpController::LoadLegacyData(NifStream& kStream)
{
    // The version test must match the one in LinkLegacyData, because an ID read here is resolved
    // there and the two have to stay in step.
    if (HasLegacyData(kStream))
        kStream.ReadLinkID();
}

void NiPoint3InterpController::LinkLegacyData(NifStream& kStream)
{
    if (!HasLegacyData(kStream))
        return;
    NiPosData* pkData = static_cast<NiPosData*>(kStream.ResolveNextLink(&NiPosData::ms_RTTI));
    NiPoint3Interpolator* pkInterpolator = new NiPoint3Interpolator(pkData);
    // The smart pointer takes its reference before the keys are collapsed. With null data
    // CollapseKeys changes nothing, the value stays INVALID_POINT and UpdateValue returns false.
    m_spInterpolator = pkInterpolator;
    pkInterpolator->CollapseKeys();
}

void NiPoint3InterpController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiSingleInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPoint3InterpController::ms_RTTI.GetName()));
}
