/*
 * Publishes the update time on the target as a named float that shader constants can read.
 * SetTarget finds or creates that float and keeps a reference, and Update writes into it, so
 * nothing is written before a target is set.
 */
#include "engine/shaders/NiD3DTimeSyncController.h"

#include "engine/main/NiGeometry.h"
#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiD3DTimeSyncController, NiD3DController);

namespace
{
const char* const kUpdateTimeName = "VAV_UpdateTime";
} // namespace

NiD3DTimeSyncController::NiD3DTimeSyncController() = default;

NiD3DTimeSyncController::~NiD3DTimeSyncController()
{
    m_spTime = nullptr;
}

void NiD3DTimeSyncController::SetTarget(NiObjectNET* pkTarget)
{
    NiTimeController::SetTarget(pkTarget);
    if (!pkTarget)
        return;
    // An existing float of this name is shared rather than duplicated. The cast also gives null
    // for an entry of another type, which then leads to a new float below.
    if (auto* pkFound = NiDynamicCast(NiFloatExtraData, pkTarget->GetExtraData(kUpdateTimeName)))
    {
        m_spTime = pkFound;
        return;
    }
    m_spTime = new NiFloatExtraData(0.0f);
    m_spTime->SetName(kUpdateTimeName);
    pkTarget->AddExtraData(m_spTime);
}

void NiD3DTimeSyncController::Update(float fTime)
{
    if (!GetTarget() || !m_spTime)
        return;
    if (CanSkipUpdate(fTime))
        return;
    m_spTime->SetValue(fTime);
}

bool NiD3DTimeSyncController::TargetIsRequiredType() const
{
    return GetTarget() && NiIsKindOf(NiGeometry, GetTarget());
}

NiObject* NiD3DTimeSyncController::CreateClone(CloningProcess& kCloning)
{
    // The float is not handed over here; the clone obtains one through its own SetTarget.
    auto* pkClone = new NiD3DTimeSyncController;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiD3DTimeSyncController::LoadBinary(NifStream&) {}

void NiD3DTimeSyncController::LinkObject(NifStream&) {}

bool NiD3DTimeSyncController::RegisterStreamables(NifStream& kStream)
{
    // This controller does not register itself, but it must pass the call on, or the streamable
    // controllers behind it would be left out.
    if (NiTimeController* pkNext = GetNextStreamable())
        pkNext->RegisterStreamables(kStream);
    return true;
}

void NiD3DTimeSyncController::SaveBinary(NifStream&) {}

bool NiD3DTimeSyncController::IsEqual(NiObject* pkObject)
{
    return NiTimeController::IsEqual(pkObject);
}

void NiD3DTimeSyncController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    pkStrings->Add(FormatViewerTitle(NiD3DTimeSyncController::ms_RTTI.GetName()));
}
