/*
 * Connects the float controller base to the spread of an air field modifier. IsCompatibleModifier
 * decides by run-time type whether a modifier can be a target, and ReadTargetValue and
 * WriteTargetValue reach that target through m_pkModifier. The class has no data of its own, so
 * cloning and streaming are left to the base classes.
 */
#include "engine/particle/NiPSysAirFieldSpreadCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysAirFieldModifier.h"

NiImplementRTTI(NiPSysAirFieldSpreadCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysAirFieldSpreadCtlr)

    NiPSysAirFieldSpreadCtlr::NiPSysAirFieldSpreadCtlr() = default;

NiPSysAirFieldSpreadCtlr::NiPSysAirFieldSpreadCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysAirFieldSpreadCtlr::~NiPSysAirFieldSpreadCtlr() = default;

bool NiPSysAirFieldSpreadCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysAirFieldModifier, pkModifier);
}

float NiPSysAirFieldSpreadCtlr::ReadTargetValue() const
{
    // The static_cast does no check, so m_pkModifier must be non-null and of a type that
    // IsCompatibleModifier accepts.
    return static_cast<const NiPSysAirFieldModifier*>(m_pkModifier)->GetSpread();
}

void NiPSysAirFieldSpreadCtlr::WriteTargetValue(float fValue)
{
    // Goes through the setter, so the modifier's own limits apply to animated values too.
    static_cast<NiPSysAirFieldModifier*>(m_pkModifier)->SetSpread(fValue);
}

NiObject* NiPSysAirFieldSpreadCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysAirFieldSpreadCtlr* pkClone = new NiPSysAirFieldSpreadCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysAirFieldSpreadCtlr::LoadBinary(NifStream& kStream)
{
    // Reads nothing beyond the base data, matching SaveBinary; a field added to one must be added
    // to the other at the same place.
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysAirFieldSpreadCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysAirFieldSpreadCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysAirFieldSpreadCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysAirFieldSpreadCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysAirFieldSpreadCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysAirFieldSpreadCtlr::ms_RTTI.GetName()));
}
