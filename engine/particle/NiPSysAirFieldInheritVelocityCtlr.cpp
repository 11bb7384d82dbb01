/*
 * Lets a float controller animate how much of the field object's own motion an air field adds to
 * its wind. Timing, interpolation and the modifier link belong to the base classes, while the
 * overrides here name the accepted modifier type and reach the property.
 */
#include "engine/particle/NiPSysAirFieldInheritVelocityCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysAirFieldModifier.h"

NiImplementRTTI(NiPSysAirFieldInheritVelocityCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysAirFieldInheritVelocityCtlr)

    NiPSysAirFieldInheritVelocityCtlr::NiPSysAirFieldInheritVelocityCtlr() = default;

NiPSysAirFieldInheritVelocityCtlr::NiPSysAirFieldInheritVelocityCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysAirFieldInheritVelocityCtlr::~NiPSysAirFieldInheritVelocityCtlr() = default;

// Derived air field modifiers pass too. Widening this test would break the unchecked casts in the
// two methods below.
bool NiPSysAirFieldInheritVelocityCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysAirFieldModifier, pkModifier);
}

// Needs m_pkModifier to be set and compatible; neither is tested here.
float NiPSysAirFieldInheritVelocityCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysAirFieldModifier*>(m_pkModifier)->GetInheritVelocity();
}

// The setter limits the share, so an animated -0.2 is stored as 0. A share above 0 also moves the
// air field's Update off its shorter path.
void NiPSysAirFieldInheritVelocityCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysAirFieldModifier*>(m_pkModifier)->SetInheritVelocity(fValue);
}

NiObject* NiPSysAirFieldInheritVelocityCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysAirFieldInheritVelocityCtlr* pkClone = new NiPSysAirFieldInheritVelocityCtlr;
    // The inherited copy is enough, because the class has no state of its own.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysAirFieldInheritVelocityCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysAirFieldInheritVelocityCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysAirFieldInheritVelocityCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysAirFieldInheritVelocityCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysAirFieldInheritVelocityCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysAirFieldInheritVelocityCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysAirFieldInheritVelocityCtlr::ms_RTTI.GetName()));
}
