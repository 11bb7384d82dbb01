/*
 * Scrolls and tiles one texture coordinate set of a geometry by rewriting the coordinates in
 * place. Update only marks work as pending, and PreDisplay does it, so several updates before a
 * display cost one pass over the vertices. The offsets and tilings last applied are kept in the
 * NiUVData, and each pass transforms from those to the newly sampled ones. The applied values and
 * the coordinates must therefore change together.
 */
#include "engine/animation/NiUVController.h"

#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cmath>

NiImplementRTTI(NiUVController, NiTimeController);
NiImplementCreateObject(NiUVController)

    NiUVController::NiUVController() = default;

NiUVController::~NiUVController() = default;

bool NiUVController::TargetIsRequiredType() const
{
    return NiIsKindOf(NiGeometry, GetTarget());
}

// The last-key indices refer to the old arrays and start again at 0, and the key time range is
// taken from the new data. Null is accepted and leaves no keys.
void NiUVController::SetUVData(NiUVData* pkData)
{
    m_spUVData = pkData;
    std::fill(std::begin(m_auiLastIdx), std::end(m_auiLastIdx), 0u);
    ResetKeyTimeRange();
}

void NiUVController::ReplaceKeys(uint32_t uiChannel, AnimationKey* pkKeys, uint32_t uiCount,
                                 uint32_t uiType, bool bResetRange)
{
    // An unknown channel is refused before the array is handed on, so the caller still owns it.
    if (uiChannel >= NiUVData::CHANNEL_COUNT)
        return;
    if (!m_spUVData)
        m_spUVData = new NiUVData;
    m_spUVData->ReplaceKeys(uiChannel, pkKeys, uiCount, uiType);
    m_auiLastIdx[uiChannel] = 0;
    // With bResetRange false the old range stays, which lets a caller replace several channels and
    // recompute the range once at the end.
    if (bResetRange)
        ResetKeyTimeRange();
}

void NiUVController::ResetKeyTimeRange()
{
    // Starts inverted so that the first keyed channel sets both ends. Offset keys from 0 to 2 and
    // tiling keys from 1 to 4 give 0 to 4. Without any keys the inverted pair itself is stored.
    // Only the first and last key of a channel are read, so keys must be sorted by time.
    float fLo = FLT_MAX;
    float fHi = -FLT_MAX;
    for (uint32_t i = 0; m_spUVData && i < NiUVData::CHANNEL_COUNT; ++i)
    {
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        uint8_t ucStride = 0;
        AnimationKey* pkKeys = m_spUVData->GetKeys(i, uiCount, uiType, ucStride);
        if (!pkKeys || uiCount == 0)
            continue;
        fLo = std::min(fLo, pkKeys->m_fTime);
        fHi = std::max(fHi, AnimationKeys::GetKeyAt(pkKeys, uiCount - 1, ucStride)->m_fTime);
    }
    SetLoKeyTime(fLo);
    SetHiKeyTime(fHi);
}

void NiUVController::SetTarget(NiObjectNET* pkTarget)
{
    // The applied values describe the coordinates of the previous geometry, so they are reset
    // before the new target is set.
    if (m_spUVData)
        m_spUVData->ResetAppliedValues();
    NiTimeController::SetTarget(pkTarget);
}

void NiUVController::Update(float fTime)
{
    if (!CanSkipUpdate(fTime))
        m_bUpdatePending = true;
}

void NiUVController::PreDisplay()
{
    // The early returns below leave the flag set, so the work is tried again at the next call once
    // the geometry has the wanted set.
    if (!m_bUpdatePending)
        return;
    NiGeometry* pkGeometry = NiDynamicCast(NiGeometry, GetTarget());
    NiGeometryData* pkData = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    if (!pkData || m_usTextureSet >= pkData->GetTextureSetCount())
        return;
    NiPoint2* pkTexture = pkData->GetTextureSet(m_usTextureSet);
    if (!pkTexture)
        return;

    // Channels without keys use offset 0 and tiling 1, which change nothing. The order follows the
    // channel numbers.
    static const float s_afDefaults[NiUVData::CHANNEL_COUNT] = {0.0f, 0.0f, 1.0f, 1.0f};
    float afValue[NiUVData::CHANNEL_COUNT];
    const float fTime = GetScaledTime();
    for (uint32_t i = 0; i < NiUVData::CHANNEL_COUNT; ++i)
    {
        afValue[i] = s_afDefaults[i];
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        uint8_t ucStride = 0;
        AnimationKey* pkKeys =
            m_spUVData ? m_spUVData->GetKeys(i, uiCount, uiType, ucStride) : nullptr;
        if (pkKeys && uiCount > 0)
            afValue[i] = AnimationKeys::GenerateFloatValue(fTime, pkKeys, uiType, uiCount,
                                                           m_auiLastIdx[i], ucStride);
    }
    // Without a data object the applied values equal the defaults, so the ratios come out as 1,
    // the shifts as 0, and the coordinates keep their values.
    float afApplied[NiUVData::CHANNEL_COUNT] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (m_spUVData)
    {
        for (uint32_t i = 0; i < NiUVData::CHANNEL_COUNT; ++i)
            afApplied[i] = m_spUVData->GetAppliedValue(i);
    }
    // A tiling of 0 would fold every coordinate onto one point, and the next frame would divide
    // by it: such a tiling (or one that is not finite) keeps the scale last applied.
    for (uint32_t i : {uint32_t(NiUVData::U_TILING), uint32_t(NiUVData::V_TILING)})
    {
        if (afValue[i] == 0.0f || !std::isfinite(afValue[i]) ||
            !std::isfinite(afValue[i] / afApplied[i]))
            afValue[i] = afApplied[i];
    }
    const float fOu = afValue[NiUVData::U_OFFSET];
    const float fOv = afValue[NiUVData::V_OFFSET];
    const float fSu = afValue[NiUVData::U_TILING];
    const float fSv = afValue[NiUVData::V_TILING];

    // From the coordinates as last applied to the new offsets and tilings.
    const float fRu = fSu / afApplied[NiUVData::U_TILING];
    const float fRv = fSv / afApplied[NiUVData::V_TILING];
    // Tiling works around 0.5, and the U offset is subtracted while the V offset is added. From
    // offset 0 and tiling 1 to offset 0.25 and tiling 2, fRu is 2 and fAu is -0.5 - 0.25 = -0.75,
    // so u = 0.5 becomes 0.25. For V the same change gives fAv = -0.25, and v = 0.5 becomes 0.75.
    const float fAu = (1.0f - fRu) * 0.5f - (fOu - fRu * afApplied[NiUVData::U_OFFSET]);
    const float fAv = fOv - fRv * afApplied[NiUVData::V_OFFSET] + (1.0f - fRv) * 0.5f;
    const uint16_t usVertices = pkData->GetVertexCount();
    for (uint16_t i = 0; i < usVertices; ++i)
    {
        pkTexture[i].x = fRu * pkTexture[i].x + fAu;
        pkTexture[i].y = fRv * pkTexture[i].y + fAv;
    }

    if (m_spUVData)
    {
        // Stores the values really used, including a tiling that was held back above, since the
        // next pass divides by them.
        for (uint32_t i = 0; i < NiUVData::CHANNEL_COUNT; ++i)
            m_spUVData->SetAppliedValue(i, afValue[i]);
    }
    // Marks the texture coordinates as changed, because they were written directly through the
    // pointer.
    pkData->FlagAsChanged(NiGeometryData::TEXTURE_MASK);
    m_bUpdatePending = false;
}

NiObject* NiUVController::CreateClone(CloningProcess& kCloning)
{
    NiUVController* pkClone = new NiUVController;
    CopyMembers(pkClone, kCloning);
    pkClone->m_usTextureSet = m_usTextureSet;
    // The clone refers to the same key data; going through SetUVData also starts its indices at 0
    // and sets its key time range.
    pkClone->SetUVData(m_spUVData);
    return pkClone;
}

void NiUVController::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
    kStream.ReadValue(m_usTextureSet);
    // The link is resolved later by LinkObject, so links must be read here in the order in which
    // they are resolved there.
    kStream.ReadLinkID();
}

void NiUVController::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
    // Assigned directly and not through SetUVData, so the key time range is not recomputed from
    // the keys.
    m_spUVData = static_cast<NiUVData*>(kStream.ResolveNextLink(&NiUVData::ms_RTTI));
}

bool NiUVController::RegisterStreamables(NifStream& kStream)
{
    if (!NiTimeController::RegisterStreamables(kStream))
        return false;
    if (m_spUVData)
        m_spUVData->RegisterStreamables(kStream);
    return true;
}

void NiUVController::SaveBinary(NifStream& kStream)
{
    NiTimeController::SaveBinary(kStream);
    kStream.WriteValue(m_usTextureSet);
    kStream.SaveLinkID(m_spUVData);
}

bool NiUVController::IsEqual(NiObject* pkObject)
{
    if (!NiTimeController::IsEqual(pkObject))
        return false;
    const NiUVController* pkOther = static_cast<NiUVController*>(pkObject);
    if (m_usTextureSet != pkOther->m_usTextureSet)
        return false;
    // Missing data equals only missing data; past this test both pointers can be used.
    if (!m_spUVData || !pkOther->m_spUVData)
        return !m_spUVData && !pkOther->m_spUVData;
    return m_spUVData->IsEqual(pkOther->m_spUVData);
}

void NiUVController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiUVController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUShort("m_usTextureSet", m_usTextureSet));
    pkStrings->Add(FormatViewerPointer("m_spUVData", m_spUVData));
}
