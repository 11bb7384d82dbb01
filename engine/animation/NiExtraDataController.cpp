/*
 * Keeps a name and a pointer to the extra data that this name finds on the controller's target,
 * ready for derived controllers to write to. This class streams only the name; FindExtraData sets
 * the pointer again from PostLinkObject after loading and from SetTarget. Cloning takes two steps
 * as well: CopyMembers carries the name over, and ProcessClone sets the pointer through the clone
 * map.
 */
#include "engine/animation/NiExtraDataController.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiObjectNET.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiExtraDataController, NiSingleInterpController);

namespace
{
constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);
}

NiExtraDataController::NiExtraDataController() = default;

NiExtraDataController::NiExtraDataController(const char* pcName) : m_kName(pcName ? pcName : "") {}

NiExtraDataController::~NiExtraDataController() = default;

void NiExtraDataController::SetExtraDataName(const char* pcName)
{
    m_kName = pcName ? pcName : "";
}

bool NiExtraDataController::HasLegacyData(const NifStream& kStream)
{
    return kStream.GetFileVersion() < kVersionInterpolators;
}

void NiExtraDataController::FindExtraData()
{
    // Cleared first, so that a missing target or an empty name cannot leave the previous extra
    // data in place.
    m_spExtraData = nullptr;
    NiObjectNET* pkTarget = GetTarget();
    if (pkTarget && !m_kName.empty())
        m_spExtraData = pkTarget->GetExtraData(m_kName.c_str());
}

void NiExtraDataController::SetTarget(NiObjectNET* pkTarget)
{
    m_spExtraData = nullptr;
    NiSingleInterpController::SetTarget(pkTarget);
    // Asks GetTarget() and not the argument, so the lookup follows the target the base class has
    // actually stored.
    if (GetTarget())
        FindExtraData();
}

bool NiExtraDataController::IsCompatibleTarget(NiObjectNET* pkTarget) const
{
    return pkTarget && !m_kName.empty() && pkTarget->GetExtraData(m_kName.c_str()) != nullptr;
}

const char* NiExtraDataController::GetControllerID()
{
    return GetExtraDataName();
}

void NiExtraDataController::CopyMembers(NiExtraDataController* pkDest, CloningProcess& kCloning)
{
    NiSingleInterpController::CopyMembers(pkDest, kCloning);
    pkDest->m_kName = m_kName;
}

void NiExtraDataController::ProcessClone(CloningProcess& kCloning)
{
    NiSingleInterpController::ProcessClone(kCloning);
    NiObject* pkObject = nullptr;
    if (!GetTarget() || !kCloning.GetCloneMap().GetAt(this, pkObject) || !pkObject)
        return;
    NiExtraDataController* pkClone = static_cast<NiExtraDataController*>(pkObject);
    NiObject* pkDataClone = nullptr;
    // The clone must point at the cloned extra data, not at the original's. When the clone map has
    // no entry for it, the clone's pointer is left as it was.
    if (pkClone->GetTarget() && m_spExtraData &&
        kCloning.GetCloneMap().GetAt(m_spExtraData, pkDataClone))
        pkClone->m_spExtraData = NiDynamicCast(NiExtraData, pkDataClone);
}

void NiExtraDataController::LoadBinary(NifStream& kStream)
{
    NiSingleInterpController::LoadBinary(kStream);
    kStream.ReadString(m_kName);
}

void NiExtraDataController::LinkObject(NifStream& kStream)
{
    NiSingleInterpController::LinkObject(kStream);
}

void NiExtraDataController::PostLinkObject(NifStream& kStream)
{
    NiSingleInterpController::PostLinkObject(kStream);
    // The lookup goes through the target, so it waits until the base class has finished its own
    // linking.
    if (GetTarget())
        FindExtraData();
}

void NiExtraDataController::SaveBinary(NifStream& kStream)
{
    NiSingleInterpController::SaveBinary(kStream);
    kStream.WriteString(m_kName);
}

bool NiExtraDataController::IsEqual(NiObject* pkObject)
{
    if (!NiSingleInterpController::IsEqual(pkObject))
        return false;
    const NiExtraDataController* pkOther = static_cast<NiExtraDataController*>(pkObject);
    if (m_kName != pkOther->m_kName)
        return false;
    // Exactly one missing extra data makes the controllers unequal; two missing ones make them
    // equal. Past this test both pointers can be followed.
    if (!m_spExtraData || !pkOther->m_spExtraData)
        return !m_spExtraData && !pkOther->m_spExtraData;
    return m_spExtraData->IsEqual(pkOther->m_spExtraData);
}

void NiExtraDataController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiSingleInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiExtraDataController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("Extra Data Name", GetExtraDataName()));
}
