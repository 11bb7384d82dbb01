/*
 * Drives a particle system from the controller chain of its target. Update works out the
 * controller time and passes it to the system's UpdateParticles, unless the update can be skipped
 * or the target is no particle system. SetTarget relinks the chain so that this controller comes
 * last. The class streams no data of its own.
 */
#include "engine/particle/NiPSysUpdateCtlr.h"

#include "engine/main/NiObjectNET.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiParticleSystem.h"

NiImplementRTTI(NiPSysUpdateCtlr, NiTimeController);
NiImplementCreateObject(NiPSysUpdateCtlr)

    NiPSysUpdateCtlr::NiPSysUpdateCtlr()
{
    SetLoKeyTime(0.0f);
    SetHiKeyTime(0.0f);
}

NiPSysUpdateCtlr::~NiPSysUpdateCtlr() = default;

void NiPSysUpdateCtlr::Update(float fTime)
{
    // The controller time over an unlimited key range.
    SetLoKeyTime(-FLT_MAX);
    SetHiKeyTime(FLT_MAX);
    SetCycleType(CLAMP);
    // Needs the wide range set above, since clamping to 0 to 0 would pin the time. The result is
    // kept because the range is put back before it is used.
    const bool bSkip = CanSkipUpdate(fTime);
    SetLoKeyTime(0.0f);
    SetHiKeyTime(0.0f);
    NiParticleSystem* pkSystem = NiDynamicCast(NiParticleSystem, GetTarget());
    if (pkSystem && !bSkip)
        pkSystem->UpdateParticles(GetScaledTime());
}

void NiPSysUpdateCtlr::SetTarget(NiObjectNET* pkTarget)
{
    NiTimeController::SetTarget(pkTarget);
    // Attaching puts the controller at the head of the chain; it moves to the tail.
    if (!pkTarget || pkTarget->GetControllers() != this)
        return;
    NiTimeController* pkLast = this;
    while (pkLast->GetNext())
        pkLast = pkLast->GetNext();
    if (pkLast == this)
        return;
    // Keeps this object referenced while the chain's links change.
    NiTimeControllerPtr spThis = this;
    // The order matters: from this, A, B the link first closes a ring, then the head moves to A,
    // and clearing the next link leaves A, B, this. Clearing it earlier would lose A.
    pkLast->SetNext(this);
    pkTarget->SetControllerHead(GetNext());
    SetNext(nullptr);
}

bool NiPSysUpdateCtlr::TargetIsRequiredType() const
{
    return NiIsKindOf(NiParticleSystem, GetTarget());
}

NiObject* NiPSysUpdateCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysUpdateCtlr* pkClone = new NiPSysUpdateCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysUpdateCtlr::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
}

void NiPSysUpdateCtlr::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
}

bool NiPSysUpdateCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiTimeController::RegisterStreamables(kStream);
}

void NiPSysUpdateCtlr::SaveBinary(NifStream& kStream)
{
    NiTimeController::SaveBinary(kStream);
}

bool NiPSysUpdateCtlr::IsEqual(NiObject* pkObject)
{
    return NiTimeController::IsEqual(pkObject);
}

void NiPSysUpdateCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysUpdateCtlr::ms_RTTI.GetName()));
}
