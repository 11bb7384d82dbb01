#include "engine/particle/NiPSysEmitterLifeSpanCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysEmitter.h"

NiImplementRTTI(NiPSysEmitterLifeSpanCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysEmitterLifeSpanCtlr)

    NiPSysEmitterLifeSpanCtlr::NiPSysEmitterLifeSpanCtlr() = default;

NiPSysEmitterLifeSpanCtlr::NiPSysEmitterLifeSpanCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysEmitterLifeSpanCtlr::~NiPSysEmitterLifeSpanCtlr() = default;

bool NiPSysEmitterLifeSpanCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysEmitter, pkModifier);
}

float NiPSysEmitterLifeSpanCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysEmitter*>(m_pkModifier)->GetLifeSpan();
}

void NiPSysEmitterLifeSpanCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysEmitter*>(m_pkModifier)->SetLifeSpan(fValue);
}

NiObject* NiPSysEmitterLifeSpanCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysEmitterLifeSpanCtlr* pkClone = new NiPSysEmitterLifeSpanCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysEmitterLifeSpanCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysEmitterLifeSpanCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysEmitterLifeSpanCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysEmitterLifeSpanCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysEmitterLifeSpanCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysEmitterLifeSpanCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysEmitterLifeSpanCtlr::ms_RTTI.GetName()));
}
