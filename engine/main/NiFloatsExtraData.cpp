/*
 * Keeps a private heap copy of a float array together with its count, and streams, clones,
 * compares and lists it. The count and the pointer change together: an empty object has a count of
 * 0 and a null array, and the index checks in SetValue and GetValue rest on that. Cloning goes
 * through SetArray, so source and clone do not share storage.
 */
#include "engine/main/NiFloatsExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cstdio>

NiImplementRTTI(NiFloatsExtraData, NiExtraData);
NiImplementCreateObject(NiFloatsExtraData)

    NiFloatsExtraData::NiFloatsExtraData(uint32_t uiCount, const float* pfValues)
{
    SetArray(uiCount, pfValues);
}

NiFloatsExtraData::~NiFloatsExtraData() = default;

void NiFloatsExtraData::SetArray(uint32_t uiCount, const float* pfValues)
{
    if (!pfValues || uiCount == 0)
    {
        m_pfValues.reset();
        m_uiCount = 0;
        return;
    }
    // The copy is finished before the old array is let go, so pfValues may point into this
    // object's own array, for instance to shorten it to its first entries.
    std::unique_ptr<float[]> spCopy(new float[uiCount]);
    std::copy(pfValues, pfValues + uiCount, spCopy.get());
    m_pfValues = std::move(spCopy);
    m_uiCount = uiCount;
}

bool NiFloatsExtraData::SetValue(uint32_t uiIndex, float fValue)
{
    if (uiIndex >= m_uiCount)
        return false;
    m_pfValues[uiIndex] = fValue;
    return true;
}

float NiFloatsExtraData::GetValue(uint32_t uiIndex) const
{
    return uiIndex < m_uiCount ? m_pfValues[uiIndex] : 0;
}

NiObject* NiFloatsExtraData::CreateClone(CloningProcess& kCloning)
{
    NiFloatsExtraData* pkClone = new NiFloatsExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiFloatsExtraData::CopyMembers(NiFloatsExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    // An empty source leaves pkDest as it is, which is enough for CreateClone because its new
    // object starts empty.
    if (m_uiCount && m_pfValues)
        pkDest->SetArray(m_uiCount, m_pfValues.get());
}

void NiFloatsExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    uint32_t uiCount = 0;
    // Emptied before the count is read, so a failed or zero count leaves an empty object and not
    // the earlier values.
    m_pfValues.reset();
    m_uiCount = 0;
    if (!kStream.ReadCount(uiCount, sizeof(float)) || uiCount == 0)
        return;
    m_pfValues.reset(new float[uiCount]);
    m_uiCount = uiCount;
    kStream.ReadValues(m_pfValues.get(), uiCount);
}

void NiFloatsExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiFloatsExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiFloatsExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    kStream.WriteValue(m_uiCount);
    if (m_uiCount)
        kStream.WriteValues(m_pfValues.get(), m_uiCount);
}

bool NiFloatsExtraData::IsEqual(NiObject* pkObject)
{
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    const NiFloatsExtraData* pkOther = static_cast<const NiFloatsExtraData*>(pkObject);
    // Equal counts are needed before std::equal, which takes its length from this object's array
    // alone.
    if (m_uiCount != pkOther->m_uiCount || !m_pfValues != !pkOther->m_pfValues)
        return false;
    return !m_pfValues ||
           std::equal(m_pfValues.get(), m_pfValues.get() + m_uiCount, pkOther->m_pfValues.get());
}

void NiFloatsExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiFloatsExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiSize", m_uiCount));
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        // The longest label, with index 4294967295, takes 21 characters and the terminator, so 32
        // is enough.
        char acLabel[32];
        std::snprintf(acLabel, sizeof(acLabel), "m_pfValue[%u]", i);
        pkStrings->Add(FormatViewerFloat(acLabel, m_pfValues[i]));
    }
}
