/*
 * Holds the state that particle modifiers share (name, order, active flag and a link to the owning
 * system) and carries it through copying, cloning, saving and comparing. The link is not counted
 * and is not restored from the file here. CopyMembers leaves it out too, and ProcessClone sets it
 * on the clone once the clone map can be consulted.
 */
#include "engine/particle/NiPSysModifier.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiParticleSystem.h"

#include <cstring>

NiImplementRTTI(NiPSysModifier, NiObject);

NiPSysModifier::NiPSysModifier() = default;

NiPSysModifier::NiPSysModifier(const char* pcName, uint32_t uiOrder) : m_uiOrder(uiOrder)
{
    SetName(pcName);
}

NiPSysModifier::~NiPSysModifier() = default;

void NiPSysModifier::SetName(const char* pcName)
{
    if (!pcName)
    {
        m_spName.reset();
        return;
    }
    // The length includes the terminator, so "Wind" takes 5 bytes. The copy is finished before the
    // old name is released, so passing the result of GetName() works.
    const size_t uiLen = std::strlen(pcName) + 1;
    std::unique_ptr<char[]> spCopy(new char[uiLen]);
    std::memcpy(spCopy.get(), pcName, uiLen);
    m_spName = std::move(spCopy);
}

// Empty default, so that only modifiers that prepare something for a new particle need to override
// it.
void NiPSysModifier::OnParticleBorn(NiPSysData*, uint16_t) {}

void NiPSysModifier::OnSystemRestart() {}

void NiPSysModifier::SetActive(bool bActive)
{
    m_bActive = bActive;
}

void NiPSysModifier::CopyMembers(NiPSysModifier* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
    pkDest->SetName(GetName());
    pkDest->m_uiOrder = m_uiOrder;
    pkDest->m_bActive = m_bActive;
}

void NiPSysModifier::ProcessClone(CloningProcess& kCloning)
{
    NiObject::ProcessClone(kCloning);
    NiObject* pkClone = nullptr;
    if (!kCloning.GetCloneMap().GetAt(this, pkClone) || !pkClone)
        return;
    NiObject* pkSystemClone = nullptr;
    // Starts from the source's own system: a modifier cloned without its system stays attached to
    // the original one, while a clone of the whole system gets the cloned system.
    NiParticleSystem* pkSystem = m_pkTarget;
    if (m_pkTarget && kCloning.GetCloneMap().GetAt(m_pkTarget, pkSystemClone) && pkSystemClone)
        pkSystem = static_cast<NiParticleSystem*>(pkSystemClone);
    static_cast<NiPSysModifier*>(pkClone)->m_pkTarget = pkSystem;
}

void NiPSysModifier::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_spName = kStream.ReadString();
    kStream.ReadValue(m_uiOrder);
    // The ID has to be read even though it is not kept, as the active flag follows it in the
    // stream.
    kStream.ReadLinkID(); // the owning system: it sets itself when it links its modifiers
    kStream.ReadBool(m_bActive);
}

void NiPSysModifier::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    // Uses up the system link read by LoadBinary and drops the result; skipping it would hand that
    // link to the derived class as its own first one.
    kStream.ResolveNextLink();
}

bool NiPSysModifier::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiPSysModifier::SaveBinary(NifStream& kStream)
{
    // The fields go out in exactly the order in which LoadBinary reads them.
    NiObject::SaveBinary(kStream);
    kStream.WriteString(GetName());
    kStream.WriteValue(m_uiOrder);
    kStream.SaveLinkID(m_pkTarget);
    kStream.WriteBool(m_bActive);
}

bool NiPSysModifier::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiPSysModifier* pkOther = static_cast<NiPSysModifier*>(pkObject);
    // Two unnamed modifiers compare equal (a clone of an unnamed modifier equals its source).
    const char* pcA = GetName();
    const char* pcB = pkOther->GetName();
    if ((pcA == nullptr) != (pcB == nullptr) || (pcA && std::strcmp(pcA, pcB) != 0))
        return false;
    // The owning system is left out of the comparison, so equal modifiers of two different systems
    // count as equal.
    return m_uiOrder == pkOther->m_uiOrder && m_bActive == pkOther->m_bActive;
}

void NiPSysModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("Name", GetName()));
    pkStrings->Add(FormatViewerUnsigned("Order", m_uiOrder));
    pkStrings->Add(FormatViewerBool("Active", m_bActive));
}
