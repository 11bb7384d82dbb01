#include "engine/particle/NiPSysEmitterDeclinationCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysEmitter.h"

NiImplementRTTI(NiPSysEmitterDeclinationCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysEmitterDeclinationCtlr)

    NiPSysEmitterDeclinationCtlr::NiPSysEmitterDeclinationCtlr() = default;

NiPSysEmitterDeclinationCtlr::NiPSysEmitterDeclinationCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysEmitterDeclinationCtlr::~NiPSysEmitterDeclinationCtlr() = default;

bool NiPSysEmitterDeclinationCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysEmitter, pkModifier);
}

float NiPSysEmitterDeclinationCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysEmitter*>(m_pkModifier)->GetDeclination();
}

void NiPSysEmitterDeclinationCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysEmitter*>(m_pkModifier)->SetDeclination(fValue);
}

NiObject* NiPSysEmitterDeclinationCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysEmitterDeclinationCtlr* pkClone = new NiPSysEmitterDeclinationCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysEmitterDeclinationCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysEmitterDeclinationCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysEmitterDeclinationCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysEmitterDeclinationCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysEmitterDeclinationCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysEmitterDeclinationCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysEmitterDeclinationCtlr::ms_RTTI.GetName()));
}
