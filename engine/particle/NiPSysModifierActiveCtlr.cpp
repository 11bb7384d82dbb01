/*
 * Connects the boolean controller to a modifier's active flag. The base classes find the modifier
 * by name and evaluate the interpolator; the code here only reads and writes the flag. The
 * controller has no data of its own, so cloning and streaming pass straight to the bases.
 */
#include "engine/particle/NiPSysModifierActiveCtlr.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysModifier.h"

NiImplementRTTI(NiPSysModifierActiveCtlr, NiPSysModifierBoolCtlr);
NiImplementCreateObject(NiPSysModifierActiveCtlr)

    NiPSysModifierActiveCtlr::NiPSysModifierActiveCtlr() = default;

NiPSysModifierActiveCtlr::NiPSysModifierActiveCtlr(const char* pcModifierName)
    : NiPSysModifierBoolCtlr(pcModifierName)
{
}

NiPSysModifierActiveCtlr::~NiPSysModifierActiveCtlr() = default;

bool NiPSysModifierActiveCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    // The active flag belongs to NiPSysModifier itself, so a modifier of any derived kind
    // qualifies.
    return NiIsKindOf(NiPSysModifier, pkModifier);
}

bool NiPSysModifierActiveCtlr::ReadTargetValue() const
{
    // There is no null test here: the callers in NiPSysModifierBoolCtlr check m_pkModifier first,
    // and a new caller must do so too.
    return m_pkModifier->GetActive();
}

void NiPSysModifierActiveCtlr::WriteTargetValue(bool bValue)
{
    // SetActive is virtual, so it is called only on a real change: keys giving true, true, false
    // on an active modifier cause one call, not three.
    if (m_pkModifier->GetActive() != bValue)
        m_pkModifier->SetActive(bValue);
}

NiObject* NiPSysModifierActiveCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysModifierActiveCtlr* pkClone = new NiPSysModifierActiveCtlr;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysModifierActiveCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierBoolCtlr::LoadBinary(kStream);
}

void NiPSysModifierActiveCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierBoolCtlr::LinkObject(kStream);
}

bool NiPSysModifierActiveCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifierBoolCtlr::RegisterStreamables(kStream);
}

void NiPSysModifierActiveCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierBoolCtlr::SaveBinary(kStream);
}

bool NiPSysModifierActiveCtlr::IsEqual(NiObject* pkObject)
{
    // Compares what NiPSysModifierCtlr holds, the linked modifier and its name, as this class has
    // nothing to add.
    return NiPSysModifierCtlr::IsEqual(pkObject);
}

void NiPSysModifierActiveCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierBoolCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysModifierActiveCtlr::ms_RTTI.GetName()));
}
