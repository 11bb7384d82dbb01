/*
 * Connects a bool property of the controller's target to an interpolator. In one direction the
 * target's present value is read through GetTargetBoolValue to make or refresh a constant pose; in
 * the other UpdateValue asks the interpolator for the value at the scaled time and hands it back
 * to the caller. For older files, LoadLegacyData has to run before LinkLegacyData, which builds
 * the interpolator from the linked key data.
 */
#include "engine/animation/NiBoolInterpController.h"

#include "engine/animation/NiBlendBoolInterpolator.h"
#include "engine/animation/NiBoolData.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBoolInterpController, NiSingleInterpController);

namespace
{
constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);
}

NiBoolInterpController::NiBoolInterpController() = default;

NiBoolInterpController::~NiBoolInterpController() = default;

NiInterpolator* NiBoolInterpController::CreatePoseInterpolator(uint16_t)
{
    bool kValue = false;
    GetTargetBoolValue(kValue);
    return new NiBoolInterpolator(kValue);
}

void NiBoolInterpController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    // Interpolators of another class are left untouched. SetPoseValue also drops key data, so a
    // keyed NiBoolInterpolator passed in here becomes a constant.
    NiBoolInterpolator* pkPose = NiDynamicCast(NiBoolInterpolator, pkInterpolator);
    if (!pkPose)
        return;
    bool kValue = false;
    GetTargetBoolValue(kValue);
    pkPose->SetPoseValue(kValue);
}

NiBlendInterpolator* NiBoolInterpController::CreateBlendInterpolator(uint16_t,
                                                                     bool bManagerControlled, bool,
                                                                     float fWeightThreshold,
                                                                     uint8_t ucArraySize)
{
    return new NiBlendBoolInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

bool NiBoolInterpController::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                      uint16_t) const
{
    return pkInterpolator && pkInterpolator->SupportsBool();
}

bool NiBoolInterpController::UpdateValue(float fTime, bool& rkValue)
{
    // BeginUpdate runs even without an interpolator, and the second test then keeps the call below
    // from using a null pointer.
    if (!BeginUpdate(fTime, m_spInterpolator) || !m_spInterpolator)
        return false;
    return m_spInterpolator->UpdateBool(GetScaledTime(), GetTarget(), rkValue);
}

bool NiBoolInterpController::HasLegacyData(const NifStream& kStream)
{
    return kStream.GetFileVersion() < kVersionInterpolators;
}

void NiBoolInterpController::LoadLegacyData(NifStream& kStream)
{
    // The ID itself is not kept here: LinkLegacyData collects the object with ResolveNextLink.
    // Both methods use the same version test, so that one link is resolved for each link read.
    if (HasLegacyData(kStream))
        kStream.ReadLinkID();
}

void NiBoolInterpController::LinkLegacyData(NifStream& kStream)
{
    if (!HasLegacyData(kStream))
        return;
    NiBoolData* pkData = static_cast<NiBoolData*>(kStream.ResolveNextLink(&NiBoolData::ms_RTTI));
    NiBoolInterpolator* pkInterpolator = new NiBoolInterpolator(pkData);
    m_spInterpolator = pkInterpolator;
    // A single key, or step keys that all agree, turns into a constant here and the loaded data is
    // let go.
    pkInterpolator->CollapseKeys();
}

void NiBoolInterpController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiSingleInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBoolInterpController::ms_RTTI.GetName()));
}
