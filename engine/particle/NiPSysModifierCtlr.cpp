/*
 * Ties a controller to one modifier of its target system through a stored name and a cached
 * pointer. The name is what gets copied, loaded and saved; the pointer is derived from it by
 * ResolveModifier, or mapped to the cloned modifier by ProcessClone. Since the pointer is not
 * counted, it is cleared before the target changes, and derived controllers must test it for null
 * before use.
 */
#include "engine/particle/NiPSysModifierCtlr.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysModifier.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleLinks.h"

#include <cstring>

NiImplementRTTI(NiPSysModifierCtlr, NiSingleInterpController);

NiPSysModifierCtlr::NiPSysModifierCtlr() = default;

NiPSysModifierCtlr::NiPSysModifierCtlr(const char* pcModifierName)
{
    AssignModifierName(pcModifierName);
}

NiPSysModifierCtlr::~NiPSysModifierCtlr() = default;

void NiPSysModifierCtlr::AssignModifierName(const char* pcName)
{
    m_spModifierName.reset();
    if (!pcName)
        return;
    const size_t uiLength = std::strlen(pcName);
    m_spModifierName = std::make_unique<char[]>(uiLength + 1);
    std::memcpy(m_spModifierName.get(), pcName, uiLength + 1);
}

void NiPSysModifierCtlr::ResolveModifier()
{
    // Cleared first, so a target of another kind, a missing name or a failed search leaves null
    // and not the previous modifier.
    m_pkModifier = nullptr;
    const NiParticleSystem* pkSystem = NiDynamicCast(NiParticleSystem, GetTarget());
    if (pkSystem && m_spModifierName)
        m_pkModifier = pkSystem->FindModifier(m_spModifierName.get());
}

void NiPSysModifierCtlr::OnSystemReset() {}

bool NiPSysModifierCtlr::IsCompatibleModifier(const NiPSysModifier*) const
{
    return true;
}

bool NiPSysModifierCtlr::IsCompatibleTarget(NiObjectNET* pkTarget) const
{
    const NiParticleSystem* pkSystem = NiDynamicCast(NiParticleSystem, pkTarget);
    if (!pkSystem || !m_spModifierName || !GetTarget())
        return false;
    // The search runs in the candidate system, not in the current target, so the cached modifier
    // plays no part and is not changed.
    const NiPSysModifier* pkModifier = pkSystem->FindModifier(m_spModifierName.get());
    return pkModifier && IsCompatibleModifier(pkModifier);
}

void NiPSysModifierCtlr::SetTarget(NiObjectNET* pkTarget)
{
    // The cached modifier belongs to the old target, so it is dropped before the base switches;
    // with a null target it stays null.
    m_pkModifier = nullptr;
    NiSingleInterpController::SetTarget(pkTarget);
    if (GetTarget())
        ResolveModifier();
}

const char* NiPSysModifierCtlr::GetControllerID()
{
    // Returns the internal buffer, which is valid until the name is assigned again, and null for
    // an unnamed controller.
    return m_spModifierName.get();
}

void NiPSysModifierCtlr::CopyMembers(NiPSysModifierCtlr* pkDest, CloningProcess& kCloning)
{
    NiSingleInterpController::CopyMembers(pkDest, kCloning);
    // The cached modifier is not copied, as it belongs to the source's system; ProcessClone fills
    // it in.
    pkDest->AssignModifierName(m_spModifierName.get());
}

void NiPSysModifierCtlr::ProcessClone(CloningProcess& kCloning)
{
    NiSingleInterpController::ProcessClone(kCloning);
    NiPSysModifierCtlr* pkClone = ParticleLinks::CloneOf<NiPSysModifierCtlr>(kCloning, this);
    if (!pkClone || !GetTarget() || !pkClone->GetTarget())
        return;
    NiObject* pkModifierClone = nullptr;
    // Ends up as the clone of the source's modifier, or null if that modifier was not cloned in
    // this process, so it does not point back to the source's modifier.
    pkClone->m_pkModifier = nullptr;
    if (m_pkModifier && kCloning.GetCloneMap().GetAt(m_pkModifier, pkModifierClone))
        pkClone->m_pkModifier = static_cast<NiPSysModifier*>(pkModifierClone);
}

void NiPSysModifierCtlr::PostLinkObject(NifStream& kStream)
{
    NiSingleInterpController::PostLinkObject(kStream);
    // Waits for this stage because the lookup needs both the target and that system's modifier
    // list to be linked.
    if (GetTarget())
        ResolveModifier();
}

void NiPSysModifierCtlr::LoadBinary(NifStream& kStream)
{
    NiSingleInterpController::LoadBinary(kStream);
    m_spModifierName = kStream.ReadString();
}

void NiPSysModifierCtlr::LinkObject(NifStream& kStream)
{
    NiSingleInterpController::LinkObject(kStream);
}

bool NiPSysModifierCtlr::RegisterStreamables(NifStream& kStream)
{
    return NiSingleInterpController::RegisterStreamables(kStream);
}

void NiPSysModifierCtlr::SaveBinary(NifStream& kStream)
{
    NiSingleInterpController::SaveBinary(kStream);
    kStream.WriteString(m_spModifierName.get());
}

bool NiPSysModifierCtlr::IsEqual(NiObject* pkObject)
{
    if (!NiSingleInterpController::IsEqual(pkObject))
        return false;
    const NiPSysModifierCtlr* pkOther = static_cast<NiPSysModifierCtlr*>(pkObject);
    if (!ParticleLinks::LinksEqual(m_pkModifier, pkOther->m_pkModifier))
        return false;
    const char* pcA = m_spModifierName.get();
    const char* pcB = pkOther->m_spModifierName.get();
    // At least one name is null here, so the pointers match only if both are: null and null are
    // equal, null and "Wind" are not.
    if (!pcA || !pcB)
        return pcA == pcB;
    return std::strcmp(pcA, pcB) == 0;
}

void NiPSysModifierCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiSingleInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysModifierCtlr::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("Modifier Name", m_spModifierName.get()));
}
