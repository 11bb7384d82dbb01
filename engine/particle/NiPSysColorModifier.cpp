/*
 * Sets particle colours by looking up colour keys at age divided by life span. SetColorData caches
 * the first and last key times, and Update clamps each particle's fraction to that range before
 * interpolating. The key data is shared by pointer with clones, and the cached times are derived
 * from it, so they are neither saved nor compared.
 */
#include "engine/particle/NiPSysColorModifier.h"

#include "engine/animation/AnimationKeys.h"
#include "engine/animation/NiColorData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/ParticleLinks.h"

NiImplementRTTI(NiPSysColorModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysColorModifier)

    NiPSysColorModifier::NiPSysColorModifier() = default;

NiPSysColorModifier::NiPSysColorModifier(const char* pcName, NiColorData* pkColorData)
    : NiPSysModifier(pcName, ORDER_GENERAL)
{
    SetColorData(pkColorData);
}

NiPSysColorModifier::~NiPSysColorModifier() = default;

NiColorData* NiPSysColorModifier::GetColorData() const
{
    return m_spColorData;
}

// The times are a snapshot: if the keys are changed afterwards, this has to be called again. They
// serve as a range only when the keys are in ascending time order. Null data or an empty key list
// leaves both at 0.
void NiPSysColorModifier::SetColorData(NiColorData* pkColorData)
{
    m_spColorData = pkColorData;
    m_fLoKeyTime = 0.0f;
    m_fHiKeyTime = 0.0f;
    if (!m_spColorData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spColorData->GetKeys(uiCount, uiType, ucStride);
    if (pkKeys && uiCount)
    {
        // Keys are reached through the stride because their size depends on the key type.
        m_fLoKeyTime = AnimationKeys::GetKeyAt(pkKeys, 0, ucStride)->m_fTime;
        m_fHiKeyTime = AnimationKeys::GetKeyAt(pkKeys, uiCount - 1, ucStride)->m_fTime;
    }
}

void NiPSysColorModifier::Update(float, NiPSysData* pkData)
{
    NiColorA* pkColors = pkData->GetColors();
    const NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    if (!pkColors || !pkRecords || !m_spColorData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spColorData->GetKeys(uiCount, uiType, ucStride);
    if (!pkKeys || uiCount == 0)
        return;
    for (uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i)
    {
        // Age 0.5 of a life span of 2 gives 0.25. With keys from 0 to 1, age 3 of 2 gives 1.5 and
        // is clamped to 1.
        float fX = pkRecords[i].m_fAge / pkRecords[i].m_fLifeSpan;
        // Written as a negated test so that NaN, which 0 / 0 yields for a new particle with no
        // life span, also lands on the first key. A positive age over a zero life span is infinite
        // and lands on the last.
        if (!(fX > m_fLoKeyTime))
            fX = m_fLoKeyTime;
        else if (fX > m_fHiKeyTime)
            fX = m_fHiKeyTime;
        // Starts at 0 for each particle, since life fractions follow no order from slot to slot
        // and a key index from the previous one would be no guide.
        uint32_t uiLast = 0;
        pkColors[i] =
            AnimationKeys::GenerateColorValue(fX, pkKeys, uiType, uiCount, uiLast, ucStride);
    }
}

NiObject* NiPSysColorModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysColorModifier* pkClone = new NiPSysColorModifier;
    CopyMembers(pkClone, kCloning);
    // Assigned directly, not through SetColorData, so the key times have to be copied along with
    // the pointer.
    pkClone->m_spColorData = m_spColorData;
    pkClone->m_fLoKeyTime = m_fLoKeyTime;
    pkClone->m_fHiKeyTime = m_fHiKeyTime;
    return pkClone;
}

void NiPSysColorModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    kStream.ReadLinkID();
}

void NiPSysColorModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
    // Goes through SetColorData to rebuild the key times, which the stream does not hold. This
    // needs the colour data to have read its keys before the link pass.
    SetColorData(static_cast<NiColorData*>(kStream.ResolveNextLink(&NiColorData::ms_RTTI)));
}

bool NiPSysColorModifier::RegisterStreamables(NifStream& kStream)
{
    if (!NiPSysModifier::RegisterStreamables(kStream))
        return false;
    if (m_spColorData)
        m_spColorData->RegisterStreamables(kStream);
    return true;
}

void NiPSysColorModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.SaveLinkID(m_spColorData);
}

bool NiPSysColorModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    return ParticleLinks::LinksEqual(m_spColorData,
                                     static_cast<NiPSysColorModifier*>(pkObject)->m_spColorData);
}

void NiPSysColorModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysColorModifier::ms_RTTI.GetName()));
}
