/*
 * Drives one element of an NiFloatsExtraData from a float interpolator. Update asks the
 * interpolator for a value at the scaled time and writes it to the element at
 * m_iFloatsExtraDataIndex, while the pose methods go the other way and read that element into a
 * constant interpolator. The controller ID is built from the name and the index and kept until the
 * index is set again. Files with a legacy data link are converted while linking, so the rest of
 * the class works with an interpolator only.
 */
#include "engine/animation/NiFloatsExtraDataController.h"

#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiFloatsExtraDataController, NiExtraDataController);
NiImplementCreateObject(NiFloatsExtraDataController)

    NiFloatsExtraDataController::NiFloatsExtraDataController() = default;

NiFloatsExtraDataController::NiFloatsExtraDataController(const char* pcName, int32_t iIndex)
    : NiExtraDataController(pcName), m_iFloatsExtraDataIndex(iIndex)
{
}

NiFloatsExtraDataController::~NiFloatsExtraDataController() = default;

void NiFloatsExtraDataController::SetFloatsExtraDataIndex(int32_t iIndex)
{
    m_iFloatsExtraDataIndex = iIndex;
    // The index is part of the ID, so the cached text is dropped and GetControllerID builds it
    // anew.
    m_kControllerID.clear();
}

const char* NiFloatsExtraDataController::GetControllerID()
{
    if (m_kName.empty())
        return nullptr;
    // A name of "Glow" with index 2 gives "Glow[2]". The pointer returned belongs to
    // m_kControllerID and must not be kept across SetFloatsExtraDataIndex, which clears that
    // string.
    if (m_kControllerID.empty())
        m_kControllerID = m_kName + "[" + std::to_string(m_iFloatsExtraDataIndex) + "]";
    return m_kControllerID.c_str();
}

float NiFloatsExtraDataController::GetTargetValue() const
{
    const NiFloatsExtraData* pkData =
        NiDynamicCast(NiFloatsExtraData, static_cast<NiExtraData*>(m_spExtraData));
    // The default index -1 becomes 4294967295 in the cast, which lies outside the array and so
    // reads as 0.0.
    return pkData ? pkData->GetValue(static_cast<uint32_t>(m_iFloatsExtraDataIndex)) : 0.0f;
}

void NiFloatsExtraDataController::Update(float fTime)
{
    // BeginUpdate stands first so that it runs even when there is no interpolator.
    if (!BeginUpdate(fTime, m_spInterpolator) || !m_spInterpolator)
        return;
    float kValue = 0.0f;
    // When the interpolator has no value, the element keeps what it holds. Writing kValue anyway
    // would force it to 0.0.
    if (!m_spInterpolator->UpdateFloat(GetScaledTime(), GetTarget(), kValue))
        return;
    if (NiFloatsExtraData* pkData =
            NiDynamicCast(NiFloatsExtraData, static_cast<NiExtraData*>(m_spExtraData)))
        pkData->SetValue(static_cast<uint32_t>(m_iFloatsExtraDataIndex), kValue);
}

NiInterpolator* NiFloatsExtraDataController::CreatePoseInterpolator(uint16_t)
{
    return new NiFloatInterpolator(GetTargetValue());
}

void NiFloatsExtraDataController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    // An interpolator of another class is left alone. SetPoseValue releases key data, so a keyed
    // NiFloatInterpolator passed here becomes a constant.
    if (NiFloatInterpolator* pkPose = NiDynamicCast(NiFloatInterpolator, pkInterpolator))
        pkPose->SetPoseValue(GetTargetValue());
}

NiBlendInterpolator*
NiFloatsExtraDataController::CreateBlendInterpolator(uint16_t, bool bManagerControlled, bool,
                                                     float fWeightThreshold, uint8_t ucArraySize)
{
    return new NiBlendFloatInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

bool NiFloatsExtraDataController::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                           uint16_t) const
{
    // Accepts whatever can produce a float, blend interpolators included if they say so, and
    // refuses null.
    return pkInterpolator && pkInterpolator->SupportsFloat();
}

NiObject* NiFloatsExtraDataController::CreateClone(CloningProcess& kCloning)
{
    NiFloatsExtraDataController* pkClone = new NiFloatsExtraDataController;
    CopyMembers(pkClone, kCloning);
    pkClone->m_iFloatsExtraDataIndex = m_iFloatsExtraDataIndex;
    return pkClone;
}

void NiFloatsExtraDataController::LoadBinary(NifStream& kStream)
{
    NiExtraDataController::LoadBinary(kStream);
    kStream.ReadValue(m_iFloatsExtraDataIndex);
    // Only the link's ID is read here. LinkObject resolves it under the same condition, and the
    // two must stay in step or later links would be matched to the wrong objects.
    if (HasLegacyData(kStream))
        kStream.ReadLinkID();
}

void NiFloatsExtraDataController::LinkObject(NifStream& kStream)
{
    // The base goes first because links are resolved in the order they were read.
    NiExtraDataController::LinkObject(kStream);
    if (!HasLegacyData(kStream))
        return;
    NiFloatData* pkData = static_cast<NiFloatData*>(kStream.ResolveNextLink(&NiFloatData::ms_RTTI));
    // With a null link the interpolator has neither keys nor a constant, so Update writes nothing.
    // Otherwise CollapseKeys reduces constant keys to a pose.
    NiFloatInterpolator* pkInterpolator = new NiFloatInterpolator(pkData);
    m_spInterpolator = pkInterpolator;
    pkInterpolator->CollapseKeys();
}

bool NiFloatsExtraDataController::RegisterStreamables(NifStream& kStream)
{
    return NiExtraDataController::RegisterStreamables(kStream);
}

void NiFloatsExtraDataController::SaveBinary(NifStream& kStream)
{
    // No data link is written, since LinkObject has already turned legacy data into an
    // interpolator.
    NiExtraDataController::SaveBinary(kStream);
    kStream.WriteValue(m_iFloatsExtraDataIndex);
}

bool NiFloatsExtraDataController::IsEqual(NiObject* pkObject)
{
    if (!NiExtraDataController::IsEqual(pkObject))
        return false;
    return m_iFloatsExtraDataIndex ==
           static_cast<NiFloatsExtraDataController*>(pkObject)->m_iFloatsExtraDataIndex;
}

void NiFloatsExtraDataController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraDataController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiFloatsExtraDataController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerInt("m_iFloatsExtraDataIndex", m_iFloatsExtraDataIndex));
}
