/*
 * Connects a float controller to the strength of a gravity modifier. IsCompatibleModifier decides
 * which modifiers qualify, and ReadTargetValue and WriteTargetValue then cast m_pkModifier on the
 * strength of that decision. The class has no fields of its own, so cloning and streaming pass
 * straight through to the inherited code.
 */
#include "engine/particle/NiPSysGravityStrengthCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysGravityModifier.h"

NiImplementRTTI(NiPSysGravityStrengthCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysGravityStrengthCtlr)

    NiPSysGravityStrengthCtlr::NiPSysGravityStrengthCtlr() = default;

NiPSysGravityStrengthCtlr::NiPSysGravityStrengthCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysGravityStrengthCtlr::~NiPSysGravityStrengthCtlr() = default;

bool NiPSysGravityStrengthCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    // Accepts classes derived from NiPSysGravityModifier too. The unchecked casts in
    // ReadTargetValue and WriteTargetValue depend on this test, so widening it would make them
    // invalid.
    return NiIsKindOf(NiPSysGravityModifier, pkModifier);
}

float NiPSysGravityStrengthCtlr::ReadTargetValue() const
{
    // Needs m_pkModifier to be set and compatible; neither is tested here.
    return static_cast<const NiPSysGravityModifier*>(m_pkModifier)->GetStrength();
}

void NiPSysGravityStrengthCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysGravityModifier*>(m_pkModifier)->SetStrength(fValue);
}

NiObject* NiPSysGravityStrengthCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysGravityStrengthCtlr* pkClone = new NiPSysGravityStrengthCtlr;
    // The inherited copy is enough because there is no field to add; a new field would have to be
    // copied here as well.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysGravityStrengthCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysGravityStrengthCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysGravityStrengthCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysGravityStrengthCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysGravityStrengthCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysGravityStrengthCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysGravityStrengthCtlr::ms_RTTI.GetName()));
}
