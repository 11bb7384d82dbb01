/*
 * Connects the float controller base to an emitter's speed. The value passes through GetSpeed and
 * SetSpeed on the inherited m_pkModifier, after a type test that fits both casts. Nothing is
 * stored here, so the stream methods only forward to the base and the saved layout is the base's.
 */
#include "engine/particle/NiPSysEmitterSpeedCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysEmitter.h"

NiImplementRTTI(NiPSysEmitterSpeedCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysEmitterSpeedCtlr)

    NiPSysEmitterSpeedCtlr::NiPSysEmitterSpeedCtlr() = default;

NiPSysEmitterSpeedCtlr::NiPSysEmitterSpeedCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysEmitterSpeedCtlr::~NiPSysEmitterSpeedCtlr() = default;

// Classes derived from NiPSysEmitter pass too. Accepting another type here would make the
// static_cast in the read and write methods invalid.
bool NiPSysEmitterSpeedCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysEmitter, pkModifier);
}

float NiPSysEmitterSpeedCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysEmitter*>(m_pkModifier)->GetSpeed();
}

// Needs m_pkModifier to be set already, as it is used directly. The value is handed on without
// clamping.
void NiPSysEmitterSpeedCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysEmitter*>(m_pkModifier)->SetSpeed(fValue);
}

NiObject* NiPSysEmitterSpeedCtlr::CreateClone(CloningProcess& kCloning)
{
    // A member added to this class would have to be copied here as well, since CopyMembers
    // receives only inherited state.
    NiPSysEmitterSpeedCtlr* pkClone = new NiPSysEmitterSpeedCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysEmitterSpeedCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysEmitterSpeedCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysEmitterSpeedCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysEmitterSpeedCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysEmitterSpeedCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysEmitterSpeedCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysEmitterSpeedCtlr::ms_RTTI.GetName()));
}
