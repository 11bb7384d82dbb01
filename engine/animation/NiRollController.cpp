/*
 * Evaluates a float track at the controller's scaled time and multiplies the angle, as a Z
 * rotation, onto the target's current rotation. It adds no stored state, so cloning and streaming
 * rest on NiFloatController.
 */
#include "engine/animation/NiRollController.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiRollController, NiFloatController);
NiImplementCreateObject(NiRollController)

NiRollController::NiRollController() = default;

NiRollController::~NiRollController() = default;

void NiRollController::Update(float fTime)
{
    NiAVObject* pkTarget = NiDynamicCast(NiAVObject, GetTarget());
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    AnimationKey* pkKeys = GetKeys(uiCount, uiType, ucStride);
    // fTime goes to CanSkipUpdate and nowhere else, so the argument-free GetScaledTime below
    // depends on this call having come first. It stands last, so it does not run without a target
    // or keys.
    if (!pkTarget || !pkKeys || uiCount == 0 || CanSkipUpdate(fTime))
        return;
    const float fRoll =
        AnimationKeys::GenerateFloatValue(GetScaledTime(), pkKeys, uiType, uiCount, m_uiLastIdx, ucStride);
    Matrix33 kZ;
    kZ.MakeZRotation(-fRoll);
    // Multiplying on the right turns the object about its own Z axis. The result is stored back,
    // so two updates at 0.1 with no reset between them turn it by 0.2 in all.
    pkTarget->SetRotate(pkTarget->GetRotate() * kZ);
}

bool NiRollController::TargetIsRequiredType() const
{
    return NiIsKindOf(NiAVObject, GetTarget());
}

NiObject* NiRollController::CreateClone(CloningProcess& kCloning)
{
    NiRollController* pkClone = new NiRollController;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiRollController::LoadBinary(NifStream& kStream)
{
    NiFloatController::LoadBinary(kStream);
}

void NiRollController::LinkObject(NifStream& kStream)
{
    NiFloatController::LinkObject(kStream);
}

bool NiRollController::RegisterStreamables(NifStream& kStream)
{
    return NiFloatController::RegisterStreamables(kStream);
}

void NiRollController::SaveBinary(NifStream& kStream)
{
    NiFloatController::SaveBinary(kStream);
}

bool NiRollController::IsEqual(NiObject* pkObject)
{
    return NiFloatController::IsEqual(pkObject);
}

void NiRollController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiFloatController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiRollController::ms_RTTI.GetName()));
}
