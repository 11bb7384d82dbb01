/*
 * Copies an interpolator's output into the local translation, rotation and scale of a scene
 * object. The inherited timing decides whether Update does any work, the interpolator fills a
 * NiQuatTransform, and just the parts marked valid reach the target. In the other direction,
 * PoseOf reads the target's present transform so that pose interpolators can start from it. Files
 * from before interpolators are converted while linking, so Update needs no special case for them.
 */
#include "engine/animation/NiTransformController.h"

#include "engine/animation/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/NiBlendTransformInterpolator.h"
#include "engine/animation/NiTransformData.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cmath>

NiImplementRTTI(NiTransformController, NiSingleInterpController);
NiImplementCreateObject(NiTransformController)

namespace
{
constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);

// Builds a pose from all three parts of the local transform, turning the rotation matrix into a
// quaternion on the way. The caller must pass a non-null object.
NiQuatTransform PoseOf(const NiAVObject* pkObject)
{
    Quaternion kRotate;
    kRotate.FromRotation(pkObject->GetRotate());
    return NiQuatTransform(pkObject->GetTranslate(), kRotate, pkObject->GetScale());
}
} // namespace

NiTransformController::NiTransformController() = default;

NiTransformController::~NiTransformController() = default;

bool NiTransformController::IsCompatibleTarget(NiObjectNET* pkTarget) const
{
    return NiIsKindOf(NiAVObject, pkTarget);
}

// The index is ignored: the same test holds for whatever slot is asked about, and null is refused.
bool NiTransformController::IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t) const
{
    return pkInterpolator && pkInterpolator->SupportsTransform();
}

void NiTransformController::Update(float fTime)
{
    // BeginUpdate comes first in the condition, so it runs even when there is no interpolator.
    if (!BeginUpdate(fTime, m_spInterpolator) || !m_spInterpolator)
        return;
    NiAVObject* pkTarget = NiDynamicCast(NiAVObject, GetTarget());
    NiQuatTransform kValue;
    // The interpolator is evaluated before the target is tested, so it still advances when the
    // target is not an NiAVObject.
    if (!m_spInterpolator->UpdateTransform(GetScaledTime(), GetTarget(), kValue) || !pkTarget)
        return;
    // Each part is tested by itself: a part that is neither keyed nor posed leaves the object's
    // own value in place.
    if (kValue.IsTranslateValid())
        pkTarget->SetTranslate(kValue.GetTranslate());
    if (kValue.IsRotateValid())
        pkTarget->SetRotate(kValue.GetRotate().ToRotationMatrix());
    // The sign of the scale is dropped, so a sampled -2 is applied as 2.
    if (kValue.IsScaleValid())
        pkTarget->SetScale(std::fabs(kValue.GetScale()));
}

NiInterpolator* NiTransformController::CreatePoseInterpolator(uint16_t)
{
    // Without a usable target there is no pose to read, so the result is an interpolator with
    // neither pose nor keys.
    const NiAVObject* pkTarget = NiDynamicCast(NiAVObject, GetTarget());
    if (!pkTarget)
        return new NiTransformInterpolator;
    return new NiTransformInterpolator(PoseOf(pkTarget));
}

// Refreshes an existing pose from the target. SetPoseValue also drops the keys of each channel it
// sets, so this is meant for pose interpolators, not for keyed ones. Another interpolator class,
// or a target that is not an NiAVObject, is left untouched.
void NiTransformController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    NiTransformInterpolator* pkPose = NiDynamicCast(NiTransformInterpolator, pkInterpolator);
    const NiAVObject* pkTarget = NiDynamicCast(NiAVObject, GetTarget());
    if (pkPose && pkTarget)
        pkPose->SetPoseValue(PoseOf(pkTarget));
}

NiBlendInterpolator* NiTransformController::CreateBlendInterpolator(uint16_t, bool bManagerControlled,
                                                                    bool bAccumulate,
                                                                    float fWeightThreshold,
                                                                    uint8_t ucArraySize)
{
    if (bAccumulate)
        return new NiBlendAccumTransformInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
    return new NiBlendTransformInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

NiObject* NiTransformController::CreateClone(CloningProcess& kCloning)
{
    NiTransformController* pkClone = new NiTransformController;
    // The class adds no fields of its own, so the inherited copy is enough.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiTransformController::LoadBinary(NifStream& kStream)
{
    NiSingleInterpController::LoadBinary(kStream);
    if (kStream.GetFileVersion() < kVersionInterpolators)
        kStream.ReadLinkID(); // the keys of older files
}

void NiTransformController::LinkObject(NifStream& kStream)
{
    // The base resolves its links first, matching the order in which LoadBinary read them.
    NiSingleInterpController::LinkObject(kStream);
    if (kStream.GetFileVersion() < kVersionInterpolators)
    {
        NiTransformData* pkData =
            static_cast<NiTransformData*>(kStream.ResolveNextLink(&NiTransformData::ms_RTTI));
        NiTransformInterpolator* pkInterpolator = new NiTransformInterpolator(pkData);
        // The smart pointer takes its reference before CollapseKeys runs. A null data link still
        // gives an interpolator, and CollapseKeys then returns at once.
        m_spInterpolator = pkInterpolator;
        pkInterpolator->CollapseKeys();
    }
}

bool NiTransformController::RegisterStreamables(NifStream& kStream)
{
    return NiSingleInterpController::RegisterStreamables(kStream);
}

void NiTransformController::SaveBinary(NifStream& kStream)
{
    NiSingleInterpController::SaveBinary(kStream);
}

bool NiTransformController::IsEqual(NiObject* pkObject)
{
    return NiSingleInterpController::IsEqual(pkObject);
}

void NiTransformController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiSingleInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTransformController::ms_RTTI.GetName()));
}
