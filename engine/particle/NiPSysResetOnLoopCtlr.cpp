/*
 * Watches the controller's scaled time and asks the target particle system for a reset when that
 * time runs backwards, which is how a finished loop shows up. The only state is the time seen at
 * the previous update, which starts out as a marker for unset.
 */
#include "engine/particle/NiPSysResetOnLoopCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiParticleSystem.h"

NiImplementRTTI(NiPSysResetOnLoopCtlr, NiTimeController);
NiImplementCreateObject(NiPSysResetOnLoopCtlr)

    NiPSysResetOnLoopCtlr::NiPSysResetOnLoopCtlr() = default;

NiPSysResetOnLoopCtlr::~NiPSysResetOnLoopCtlr() = default;

void NiPSysResetOnLoopCtlr::Update(float fTime)
{
    // Always looping, whatever a file says.
    SetCycleType(LOOP);
    NiParticleSystem* pkSystem = NiDynamicCast(NiParticleSystem, GetTarget());
    // A skipped update leaves the stored time alone, so the next one compares across the gap.
    if (!pkSystem || CanSkipUpdate(fTime))
        return;
    const float fNow = GetScaledTime();
    // The first update has no earlier time to compare with, so it takes the current one and asks
    // for no reset.
    if (m_fLastControllerTime == -3.4028235e38f)
        m_fLastControllerTime = fNow;
    // Going from 1.9 to 0.1 asks for a reset; going from 0.1 to 0.3 does not.
    if (m_fLastControllerTime > fNow)
        pkSystem->RequestReset(); // the loop wrapped
    m_fLastControllerTime = fNow;
}

bool NiPSysResetOnLoopCtlr::TargetIsRequiredType() const
{
    return NiIsKindOf(NiParticleSystem, GetTarget());
}

NiObject* NiPSysResetOnLoopCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysResetOnLoopCtlr* pkClone = new NiPSysResetOnLoopCtlr;
    // The last time is not copied, so the clone starts unset and its first update asks for no
    // reset.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysResetOnLoopCtlr::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
}

void NiPSysResetOnLoopCtlr::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
}

bool NiPSysResetOnLoopCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiTimeController::RegisterStreamables(kStream);
}

void NiPSysResetOnLoopCtlr::SaveBinary(NifStream& kStream)
{
    NiTimeController::SaveBinary(kStream);
}

bool NiPSysResetOnLoopCtlr::IsEqual(NiObject* pkObject)
{
    return NiTimeController::IsEqual(pkObject);
}

void NiPSysResetOnLoopCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysResetOnLoopCtlr::ms_RTTI.GetName()));
}
