/*
 * Rewrites the controllers of an old scene tree in place. ConvertLegacyControllers checks the file
 * version and hands the root to ConvertTree, which converts an object's own controllers and then
 * goes down to its children. Path and look-at controllers give way to a NiTransformController with
 * the matching interpolator, either one already on the object or a new one put at the same place
 * in the chain. A roll has no controller of its own afterwards: it becomes part of a converted
 * look-at, so look-ats must be converted first.
 */
#include "engine/animation/LegacyControllerConversion.h"

#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiLookAtController.h"
#include "engine/animation/NiLookAtInterpolator.h"
#include "engine/animation/NiPathController.h"
#include "engine/animation/NiPathInterpolator.h"
#include "engine/animation/NiPoint3Interpolator.h"
#include "engine/animation/NiRollController.h"
#include "engine/animation/NiTransformController.h"
#include "engine/animation/NiTransformData.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"

namespace
{
constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);

// Carries over the low five flag bits, frequency, phase and key time range, and leaves the other
// flags of pkTo alone.
void CopyTiming(NiTimeController* pkFrom, NiTimeController* pkTo)
{
    constexpr uint16_t kTimingBits = 0x001F;
    // With flags 0x0048 in pkTo and 0x000D in pkFrom, 0x0040 is kept and 0x000D added, which gives
    // 0x004D.
    pkTo->SetFlags(static_cast<uint16_t>((pkTo->GetFlags() & ~kTimingBits) | (pkFrom->GetFlags() & kTimingBits)));
    pkTo->SetFrequency(pkFrom->GetFrequency());
    pkTo->SetPhase(pkFrom->GetPhase());
    pkTo->SetLoKeyTime(pkFrom->GetLoKeyTime());
    pkTo->SetHiKeyTime(pkFrom->GetHiKeyTime());
}

// Returns the first match in chain order, classes derived from NiTransformController included, or
// null.
NiTransformController* FirstTransformController(NiAVObject* pkTarget)
{
    for (NiTimeController* pk = pkTarget->GetControllers(); pk; pk = pk->GetNext())
    {
        if (NiIsKindOf(NiTransformController, pk))
            return static_cast<NiTransformController*>(pk);
    }
    return nullptr;
}

// Puts the new controller into the old one's place in the target's chain.
void ReplaceInChain(NiAVObject* pkTarget, NiTimeController* pkOld, NiTimeController* pkNew)
{
    // Keeps the old controller alive while it is unlinked, since the chain may hold the last
    // reference.
    NiTimeControllerPtr spHold = pkOld;
    // A chain A, old, B first becomes A, old, new, B; taking out the old one then leaves A, new,
    // B.
    pkNew->SetNext(pkOld->GetNext());
    pkOld->SetNext(pkNew);
    pkTarget->RemoveController(pkOld);
    pkNew->SetTarget(pkTarget);
}

// Builds a fresh path interpolator from the old one's data and settings, then finds a transform
// controller to carry it.
void ConvertPath(NiAVObject* pkTarget, NiPathController* pkOld)
{
    NiPathInterpolator* pkSource = pkOld->GetPath();
    NiPathInterpolatorPtr spPath = new NiPathInterpolator(pkSource->GetPathData(), pkSource->GetProgressData());
    spPath->SetCurveFrame(pkSource->GetCurveFrame());
    spPath->SetBank(pkSource->GetBank());
    spPath->SetBankDir(pkSource->GetBankDir());
    spPath->SetConstantSpeed(pkSource->GetConstantSpeed());
    spPath->SetFollow(pkSource->GetFollow());
    spPath->SetMaxBankAngle(pkSource->GetMaxBankAngle());
    spPath->SetSmoothing(pkSource->GetSmoothing());
    spPath->SetFollowAxis(pkSource->GetFollowAxis());
    spPath->SetFlip(pkSource->GetFlip());
    spPath->SetOpenCurve(pkSource->GetOpenCurve());

    NiTransformController* pkExisting = FirstTransformController(pkTarget);
    // A transform controller that already has an interpolator keeps it, and the path gets a
    // controller of its own in the old one's place.
    if (!pkExisting || pkExisting->GetInterpolator())
    {
        NiTransformControllerPtr spNew = new NiTransformController;
        spNew->SetInterpolator(spPath);
        CopyTiming(pkOld, spNew);
        ReplaceInChain(pkTarget, pkOld, spNew);
    }
    else
    {
        pkExisting->SetInterpolator(spPath);
        CopyTiming(pkOld, pkExisting);
        // The caller still holds a reference to pkOld, so it outlives its removal.
        pkTarget->RemoveController(pkOld);
    }
    spPath->CollapseKeys();
}

// Reuses the first transform controller if it has a NiTransformInterpolator, whose position and
// scale keys move to the look-at; its rotation keys are not taken over. A reused controller keeps
// its own timing, while a new one gets that of pkOld.
void ConvertLookAt(NiAVObject* pkTarget, NiLookAtController* pkOld)
{
    NiTimeControllerPtr spHold = pkOld;
    NiTransformControllerPtr spController = FirstTransformController(pkTarget);
    NiTransformInterpolator* pkOldInterp =
        spController ? NiDynamicCast(NiTransformInterpolator, spController->GetInterpolator()) : nullptr;
    const bool bNew = !pkOldInterp;
    if (bNew)
    {
        spController = new NiTransformController;
        CopyTiming(pkOld, spController);
    }
    NiLookAtInterpolatorPtr spLookAt = new NiLookAtInterpolator(pkOld->GetLookAt(), pkOld->GetAxis(), pkOld->GetFlip());
    if (pkOldInterp && pkOldInterp->GetTransformData())
    {
        NiTransformData* pkData = pkOldInterp->GetTransformData();
        uint32_t uiCount, uiType;
        uint8_t ucStride;
        if (AnimationKey* pkKeys = pkData->GetPosKeys(uiCount, uiType, ucStride); pkKeys && uiCount > 0)
        {
            NiPoint3InterpolatorPtr spTranslate = new NiPoint3Interpolator;
            spTranslate->SetKeys(pkKeys, uiCount, uiType);
            // Detaches the array from the old data, so that two objects do not both hold it as
            // their own. The scale keys below are moved the same way.
            pkData->SetPosKeys(nullptr, 0, 0);
            spLookAt->SetTranslateInterpolator(spTranslate);
        }
        if (AnimationKey* pkKeys = pkData->GetScaleKeys(uiCount, uiType, ucStride); pkKeys && uiCount > 0)
        {
            NiFloatInterpolatorPtr spScale = new NiFloatInterpolator;
            spScale->SetKeys(pkKeys, uiCount, uiType);
            pkData->SetScaleKeys(nullptr, 0, 0);
            spLookAt->SetScaleInterpolator(spScale);
        }
    }
    // This may release the last reference to pkOldInterp, so its keys have to be moved before.
    spController->SetInterpolator(spLookAt);
    spLookAt->CollapseKeys();
    if (bNew)
        ReplaceInChain(pkTarget, pkOld, spController);
    else
        pkTarget->RemoveController(pkOld);
}

// Gives the roll data to the first look-at interpolator on the target, and the carrying controller
// takes the roll's timing. If there is no such interpolator, the roll is dropped.
void ConvertRoll(NiAVObject* pkTarget, NiRollController* pkOld)
{
    NiTimeControllerPtr spHold = pkOld;
    for (NiTimeController* pk = pkTarget->GetControllers(); pk; pk = pk->GetNext())
    {
        NiTransformController* pkTransform = NiDynamicCast(NiTransformController, pk);
        NiLookAtInterpolator* pkLookAt =
            pkTransform ? NiDynamicCast(NiLookAtInterpolator, pkTransform->GetInterpolator()) : nullptr;
        if (!pkLookAt)
            continue;
        pkLookAt->SetRollInterpolator(new NiFloatInterpolator(pkOld->GetFloatData()));
        CopyTiming(pkOld, pkTransform);
        float fBegin = 0.0f, fEnd = 0.0f;
        pkLookAt->GetKeyTimeRange(fBegin, fEnd);
        pkLookAt->EnsureKeysAtRange(fBegin, fEnd);
        pkTransform->ResetKeyTimeRange();
        pkLookAt->CollapseKeys();
        break;
    }
    // Runs whether or not a look-at was found; the loop in ConvertTree that asks for the next roll
    // ends only because each one is removed.
    pkTarget->RemoveController(pkOld);
}

void ConvertTree(NiAVObject* pkObject, uint32_t uiDepth)
{
    // Deeper than any scene: a damaged tree is left as it is.
    if (uiDepth > 1024)
        return;
    NiTimeControllerPtr spController = pkObject->GetControllers();
    bool bLookAtPending = false;
    while (spController)
    {
        // Fetched before the conversion, which unlinks the current controller. Controllers put in
        // its place are therefore not visited.
        NiTimeControllerPtr spNext = spController->GetNext();
        if (NiRollController* pkRoll = NiDynamicCast(NiRollController, spController.operator NiTimeController*()))
        {
            // A roll before its look-at waits until the look-at has been converted.
            NiTimeController* pkLook = pkObject->GetController(&NiLookAtController::ms_RTTI);
            if (pkLook)
                bLookAtPending = true;
            else
                ConvertRoll(pkObject, pkRoll);
        }
        else if (NiLookAtController* pkLookAt = NiDynamicCast(NiLookAtController, spController.operator NiTimeController*()))
            ConvertLookAt(pkObject, pkLookAt);
        else if (NiPathController* pkPath = NiDynamicCast(NiPathController, spController.operator NiTimeController*()))
            ConvertPath(pkObject, pkPath);
        spController = spNext;
    }
    if (bLookAtPending)
    {
        // By now the pass above has been through the chain, so the look-ats these rolls waited for
        // have become interpolators.
        while (NiTimeController* pkRoll = pkObject->GetController(&NiRollController::ms_RTTI))
            ConvertRoll(pkObject, static_cast<NiRollController*>(pkRoll));
    }
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
    {
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        {
            // Child slots can be empty.
            if (NiAVObject* pkChild = pkNode->GetChildAt(i))
                ConvertTree(pkChild, uiDepth + 1);
        }
    }
}
} // namespace

void ConvertLegacyControllers(NifStream& kStream, NiObject* pkObject)
{
    if (kStream.GetFileVersion() >= kVersionInterpolators)
        return;
    // Objects that are not a NiAVObject are left as they are.
    if (NiAVObject* pkAV = NiDynamicCast(NiAVObject, pkObject))
        ConvertTree(pkAV, 0);
}
