#include "engine/particle/NiPSysEmitterInitialRadiusCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysEmitter.h"

NiImplementRTTI(NiPSysEmitterInitialRadiusCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysEmitterInitialRadiusCtlr)

    NiPSysEmitterInitialRadiusCtlr::NiPSysEmitterInitialRadiusCtlr() = default;

NiPSysEmitterInitialRadiusCtlr::NiPSysEmitterInitialRadiusCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysEmitterInitialRadiusCtlr::~NiPSysEmitterInitialRadiusCtlr() = default;

bool NiPSysEmitterInitialRadiusCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysEmitter, pkModifier);
}

float NiPSysEmitterInitialRadiusCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysEmitter*>(m_pkModifier)->GetInitialRadius();
}

void NiPSysEmitterInitialRadiusCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysEmitter*>(m_pkModifier)->SetInitialRadius(fValue);
}

NiObject* NiPSysEmitterInitialRadiusCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysEmitterInitialRadiusCtlr* pkClone = new NiPSysEmitterInitialRadiusCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysEmitterInitialRadiusCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysEmitterInitialRadiusCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysEmitterInitialRadiusCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysEmitterInitialRadiusCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysEmitterInitialRadiusCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysEmitterInitialRadiusCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysEmitterInitialRadiusCtlr::ms_RTTI.GetName()));
}
