/*
 * Lets a float controller drive how fast a field modifier's force falls off with distance. It
 * reads and writes the attenuation of the NiPSysFieldModifier in m_pkModifier, and the field picks
 * up the new value at its next Update. Stream methods forward to the base, as the class has no
 * data to save.
 */
#include "engine/particle/NiPSysFieldAttenuationCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysFieldModifier.h"

NiImplementRTTI(NiPSysFieldAttenuationCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysFieldAttenuationCtlr)

    NiPSysFieldAttenuationCtlr::NiPSysFieldAttenuationCtlr() = default;

NiPSysFieldAttenuationCtlr::NiPSysFieldAttenuationCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysFieldAttenuationCtlr::~NiPSysFieldAttenuationCtlr() = default;

// Tests for the common field base, so one controller class serves the different field modifiers.
// Both casts below depend on this type.
bool NiPSysFieldAttenuationCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysFieldModifier, pkModifier);
}

float NiPSysFieldAttenuationCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysFieldModifier*>(m_pkModifier)->GetAttenuation();
}

// In NiPSysGravityFieldModifier, writing 2 makes a particle at distance 4 get 1/16 of the full
// push, while writing 0 turns the falloff off.
void NiPSysFieldAttenuationCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysFieldModifier*>(m_pkModifier)->SetAttenuation(fValue);
}

NiObject* NiPSysFieldAttenuationCtlr::CreateClone(CloningProcess& kCloning)
{
    // The clone has no link to a modifier of its own choosing; whatever it holds comes from
    // CopyMembers.
    NiPSysFieldAttenuationCtlr* pkClone = new NiPSysFieldAttenuationCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysFieldAttenuationCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysFieldAttenuationCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysFieldAttenuationCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysFieldAttenuationCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysFieldAttenuationCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysFieldAttenuationCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysFieldAttenuationCtlr::ms_RTTI.GetName()));
}
