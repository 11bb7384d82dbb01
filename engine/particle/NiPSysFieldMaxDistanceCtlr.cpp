/*
 * Lets a float controller move the distance limit of a field modifier. Reads return the plain
 * distance, while writes go through SetMaxDistance, which also refreshes the squared distance that
 * field updates compare with. The class keeps no data, so its stream methods hand over to the
 * base.
 */
#include "engine/particle/NiPSysFieldMaxDistanceCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysFieldModifier.h"

NiImplementRTTI(NiPSysFieldMaxDistanceCtlr, NiPSysModifierFloatCtlr);
NiImplementCreateObject(NiPSysFieldMaxDistanceCtlr)

    NiPSysFieldMaxDistanceCtlr::NiPSysFieldMaxDistanceCtlr() = default;

NiPSysFieldMaxDistanceCtlr::NiPSysFieldMaxDistanceCtlr(const char* pcModifierName)
    : NiPSysModifierFloatCtlr(pcModifierName)
{
}

NiPSysFieldMaxDistanceCtlr::~NiPSysFieldMaxDistanceCtlr() = default;

// A modifier must derive from NiPSysFieldModifier to pass, which is what makes the casts in the
// read and write methods valid.
bool NiPSysFieldMaxDistanceCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysFieldModifier, pkModifier);
}

float NiPSysFieldMaxDistanceCtlr::ReadTargetValue() const
{
    return static_cast<const NiPSysFieldModifier*>(m_pkModifier)->GetMaxDistance();
}

// Writing 5 stores 5 and 25, so both forms stay in step. This does not switch the limit on:
// NiPSysGravityFieldModifier ignores the distance while m_bUseMaxDistance is false.
void NiPSysFieldMaxDistanceCtlr::WriteTargetValue(float fValue)
{
    static_cast<NiPSysFieldModifier*>(m_pkModifier)->SetMaxDistance(fValue);
}

NiObject* NiPSysFieldMaxDistanceCtlr::CreateClone(CloningProcess& kCloning)
{
    // Only inherited state exists, so CopyMembers completes the clone.
    NiPSysFieldMaxDistanceCtlr* pkClone = new NiPSysFieldMaxDistanceCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysFieldMaxDistanceCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LoadBinary(kStream);
}

void NiPSysFieldMaxDistanceCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::LinkObject(kStream);
}

bool NiPSysFieldMaxDistanceCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierFloatCtlr::RegisterStreamables(kStream);
}

void NiPSysFieldMaxDistanceCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierFloatCtlr::SaveBinary(kStream);
}

bool NiPSysFieldMaxDistanceCtlr::IsEqual(NiObject* pkObject)
{
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysFieldMaxDistanceCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierFloatCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysFieldMaxDistanceCtlr::ms_RTTI.GetName()));
}
