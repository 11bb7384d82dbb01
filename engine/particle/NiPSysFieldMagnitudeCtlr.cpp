/*
 * Lets a float controller drive the strength of a field modifier's force. The value goes to and
 * from the magnitude of the NiPSysFieldModifier in m_pkModifier, which the field reads when it
 * next updates. There is no state beyond the base's, so cloning and streaming rely on the base for
 * all data.
 */
#include "engine/particle/NiPSysFieldMagnitudeCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysFieldModifier.h"

NiImplementRTTI(NiPSysFieldMagnitudeCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysFieldMagnitudeCtlr)

    NiPSysFieldMagnitudeCtlr::NiPSysFieldMagnitudeCtlr() = default;

NiPSysFieldMagnitudeCtlr::NiPSysFieldMagnitudeCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysFieldMagnitudeCtlr::~NiPSysFieldMagnitudeCtlr() = default;

// The magnitude lives in NiPSysFieldModifier, so that is the type to test for; the read and write
// methods cast to it unchecked.
bool NiPSysFieldMagnitudeCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysFieldModifier, pkModifier);
}

float NiPSysFieldMagnitudeCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysFieldModifier*>(m_pkModifier)->GetMagnitude();
}

// The sign is kept: in NiPSysGravityFieldModifier a negative value pushes against the direction,
// and 0 makes Update return before it touches a particle.
void NiPSysFieldMagnitudeCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysFieldModifier*>(m_pkModifier)->SetMagnitude(fValue);
}

NiObject* NiPSysFieldMagnitudeCtlr::CreateClone(CloningProcess& kCloning)
{
    // CopyMembers needs an object of this class to fill, hence the default constructor here.
    NiPSysFieldMagnitudeCtlr* pkClone = new NiPSysFieldMagnitudeCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysFieldMagnitudeCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysFieldMagnitudeCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysFieldMagnitudeCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysFieldMagnitudeCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysFieldMagnitudeCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysFieldMagnitudeCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysFieldMagnitudeCtlr::ms_RTTI.GetName()));
}
