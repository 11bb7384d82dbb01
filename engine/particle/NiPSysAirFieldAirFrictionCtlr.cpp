/*
 * Connects a float controller to the air friction of an air field modifier. The base class
 * supplies the animated value and the link to the modifier; the overrides here check the
 * modifier's type and read or write the one property.
 */
#include "engine/particle/NiPSysAirFieldAirFrictionCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysAirFieldModifier.h"

NiImplementRTTI(NiPSysAirFieldAirFrictionCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysAirFieldAirFrictionCtlr)

    NiPSysAirFieldAirFrictionCtlr::NiPSysAirFieldAirFrictionCtlr() = default;

NiPSysAirFieldAirFrictionCtlr::NiPSysAirFieldAirFrictionCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysAirFieldAirFrictionCtlr::~NiPSysAirFieldAirFrictionCtlr() = default;

// Accepts air field modifiers and kinds derived from them, which is what the casts in
// ReadTargetValue and WriteTargetValue depend on.
bool NiPSysAirFieldAirFrictionCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysAirFieldModifier, pkModifier);
}

// The cast is unchecked, so m_pkModifier must be set and must be a modifier that
// IsCompatibleModifier accepts.
float NiPSysAirFieldAirFrictionCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysAirFieldModifier*>(m_pkModifier)->GetAirFriction();
}

// Goes through the setter, which limits the value: an animated 1.4 is stored as 1, and
// ReadTargetValue then returns 1.
void NiPSysAirFieldAirFrictionCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysAirFieldModifier*>(m_pkModifier)->SetAirFriction(fValue);
}

NiObject* NiPSysAirFieldAirFrictionCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysAirFieldAirFrictionCtlr* pkClone = new NiPSysAirFieldAirFrictionCtlr;
    // No fields are added by this class, so the inherited copy completes the clone.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysAirFieldAirFrictionCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysAirFieldAirFrictionCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysAirFieldAirFrictionCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysAirFieldAirFrictionCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysAirFieldAirFrictionCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysAirFieldAirFrictionCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysAirFieldAirFrictionCtlr::ms_RTTI.GetName()));
}
