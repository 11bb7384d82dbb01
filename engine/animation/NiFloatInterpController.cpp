/*
 * Supplies what controllers of a single float have in common, leaving it to derived classes to
 * read and apply the value. Poses are taken from GetTargetFloatValue, and UpdateValue fetches the
 * animated value for a derived Update to use. LoadLegacyData and LinkLegacyData turn the key data
 * link of old files into an interpolator.
 */
#include "engine/animation/NiFloatInterpController.h"

#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiFloatInterpController, NiSingleInterpController);

namespace
{
constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);
}

NiFloatInterpController::NiFloatInterpController() = default;

NiFloatInterpController::~NiFloatInterpController() = default;

NiInterpolator* NiFloatInterpController::CreatePoseInterpolator(uint16_t)
{
    // Stays 0.0 if the derived class does not set it.
    float kValue = 0.0f;
    GetTargetFloatValue(kValue);
    return new NiFloatInterpolator(kValue);
}

void NiFloatInterpController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    NiFloatInterpolator* pkPose = NiDynamicCast(NiFloatInterpolator, pkInterpolator);
    if (!pkPose)
        return;
    float kValue = 0.0f;
    GetTargetFloatValue(kValue);
    pkPose->SetPoseValue(kValue);
}

NiBlendInterpolator* NiFloatInterpController::CreateBlendInterpolator(uint16_t,
                                                                      bool bManagerControlled, bool,
                                                                      float fWeightThreshold,
                                                                      uint8_t ucArraySize)
{
    return new NiBlendFloatInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

bool NiFloatInterpController::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                       uint16_t) const
{
    return pkInterpolator && pkInterpolator->SupportsFloat();
}

// On false the caller must not apply rkValue; NiFlipController::Update, for one, returns at once.
bool NiFloatInterpController::UpdateValue(float fTime, float& rkValue)
{
    if (!BeginUpdate(fTime, m_spInterpolator) || !m_spInterpolator)
        return false;
    return m_spInterpolator->UpdateFloat(GetScaledTime(), GetTarget(), rkValue);
}

bool NiFloatInterpController::HasLegacyData(const NifStream& kStream)
{
    return kStream.GetFileVersion() < kVersionInterpolators;
}

// To be called from a derived LoadBinary at the point where old files hold the link, with
// LinkLegacyData at the matching point of LinkObject. One ID read must be paired with one
// resolved. NiFlipController calls neither, as its old form holds times instead of a key data
// link.
void NiFloatInterpController::LoadLegacyData(NifStream& kStream)
{
    if (HasLegacyData(kStream))
        kStream.ReadLinkID();
}

void NiFloatInterpController::LinkLegacyData(NifStream& kStream)
{
    if (!HasLegacyData(kStream))
        return;
    NiFloatData* pkData = static_cast<NiFloatData*>(kStream.ResolveNextLink(&NiFloatData::ms_RTTI));
    NiFloatInterpolator* pkInterpolator = new NiFloatInterpolator(pkData);
    // Stored before CollapseKeys is called, so the interpolator is already owned by then.
    m_spInterpolator = pkInterpolator;
    pkInterpolator->CollapseKeys();
}

void NiFloatInterpController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiSingleInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiFloatInterpController::ms_RTTI.GetName()));
}
