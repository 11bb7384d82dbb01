/*
 * Ties a controller to one shared float track and keeps the controller's key range in step when
 * the keys are replaced through it. ReplaceKeys passes the new keys to the data, then reads them
 * back through GetKeys to set the range. For streaming, LoadBinary reads a single link ID that
 * LinkObject later resolves to the track.
 */
#include "engine/animation/NiFloatController.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiFloatController, NiTimeController);

NiFloatController::NiFloatController() = default;

NiFloatController::~NiFloatController() = default;

AnimationKey* NiFloatController::GetKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const
{
    // Zeroed first, so the caller gets defined values even when there is no data to ask.
    ruiCount = 0;
    ruiType = 0;
    rucStride = 0;
    return m_spFloatData ? m_spFloatData->GetKeys(ruiCount, ruiType, rucStride) : nullptr;
}

void NiFloatController::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (!m_spFloatData)
        m_spFloatData = new NiFloatData;
    m_spFloatData->ReplaceKeys(pkKeys, uiCount, uiType);
    // The hint is an index into the old keys and may lie past the end of the new ones.
    m_uiLastIdx = 0;
    uint32_t uiNewCount, uiNewType;
    uint8_t ucStride;
    AnimationKey* pkNew = GetKeys(uiNewCount, uiNewType, ucStride);
    // Keys at 0.5, 1.0 and 3.0 set the range to 0.5 through 3.0. Without keys the previous range
    // stays.
    if (pkNew && uiNewCount > 0)
    {
        SetLoKeyTime(pkNew->m_fTime);
        SetHiKeyTime(AnimationKeys::GetKeyAt(pkNew, uiNewCount - 1, ucStride)->m_fTime);
    }
}

void NiFloatController::CopyMembers(NiFloatController* pkDest, CloningProcess& kCloning)
{
    NiTimeController::CopyMembers(pkDest, kCloning);
    // The clone shares the data object, so replacing the keys through one controller changes the
    // track of both.
    pkDest->m_spFloatData = m_spFloatData;
}

void NiFloatController::ProcessClone(CloningProcess& kCloning)
{
    NiTimeController::ProcessClone(kCloning);
    if (m_spFloatData)
        m_spFloatData->ProcessClone(kCloning);
}

void NiFloatController::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
    kStream.ReadLinkID();
}

void NiFloatController::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
    // The cast depends on the type handed to ResolveNextLink, so the two must name the same class.
    m_spFloatData = static_cast<NiFloatData*>(kStream.ResolveNextLink(&NiFloatData::ms_RTTI));
}

bool NiFloatController::RegisterStreamables(NifStream& kStream)
{
    if (!NiTimeController::RegisterStreamables(kStream))
        return false;
    if (m_spFloatData)
        m_spFloatData->RegisterStreamables(kStream);
    return true;
}

void NiFloatController::SaveBinary(NifStream& kStream)
{
    NiTimeController::SaveBinary(kStream);
    kStream.SaveLinkID(m_spFloatData);
}

bool NiFloatController::IsEqual(NiObject* pkObject)
{
    if (!NiTimeController::IsEqual(pkObject))
        return false;
    NiFloatController* pkOther = static_cast<NiFloatController*>(pkObject);
    // The tracks are compared only when both exist; a single missing one means unequal.
    if (!m_spFloatData || !pkOther->m_spFloatData)
        return !m_spFloatData && !pkOther->m_spFloatData;
    return m_spFloatData->IsEqual(pkOther->m_spFloatData);
}

void NiFloatController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiFloatController::ms_RTTI.GetName()));
}
