/*
 * Keeps a private copy of an integer array together with its count, and clones, streams, compares
 * and lists it. The methods share one invariant: the count is 0 exactly when the array pointer is
 * null. SetArray and LoadBinary are the places that change the size, and they set both members
 * together; the accessors and the loops trust the count as their bound.
 */
#include "engine/main/NiIntegersExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cstdio>

NiImplementRTTI(NiIntegersExtraData, NiExtraData);
NiImplementCreateObject(NiIntegersExtraData)

    NiIntegersExtraData::NiIntegersExtraData(uint32_t uiCount, const int32_t* piValues)
{
    SetArray(uiCount, piValues);
}

NiIntegersExtraData::~NiIntegersExtraData() = default;

void NiIntegersExtraData::SetArray(uint32_t uiCount, const int32_t* piValues)
{
    if (!piValues || uiCount == 0)
    {
        m_piValues.reset();
        m_uiCount = 0;
        return;
    }
    // The copy is finished before the old array is let go, so the source may be this object's own
    // array: with 5, 7, 9 stored, SetArray(2, GetArray()) leaves 5, 7. If the allocation throws,
    // the old values stay.
    std::unique_ptr<int32_t[]> spCopy(new int32_t[uiCount]);
    std::copy(piValues, piValues + uiCount, spCopy.get());
    m_piValues = std::move(spCopy);
    m_uiCount = uiCount;
}

// Changes an existing element only; growing the array takes SetArray.
bool NiIntegersExtraData::SetValue(uint32_t uiIndex, int32_t iValue)
{
    if (uiIndex >= m_uiCount)
        return false;
    m_piValues[uiIndex] = iValue;
    return true;
}

// A stored 0 looks the same as an index out of range, so compare with GetCount where that matters.
int32_t NiIntegersExtraData::GetValue(uint32_t uiIndex) const
{
    return uiIndex < m_uiCount ? m_piValues[uiIndex] : 0;
}

NiObject* NiIntegersExtraData::CreateClone(CloningProcess& kCloning)
{
    NiIntegersExtraData* pkClone = new NiIntegersExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiIntegersExtraData::CopyMembers(NiIntegersExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    // An empty source leaves pkDest untouched, which suits the freshly made, empty clone it gets
    // from CreateClone.
    if (m_uiCount && m_piValues)
        pkDest->SetArray(m_uiCount, m_piValues.get());
}

void NiIntegersExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    uint32_t uiCount = 0;
    // Old values are dropped before the count is read, so a failed or zero count leaves the object
    // empty.
    m_piValues.reset();
    m_uiCount = 0;
    if (!kStream.ReadCount(uiCount, sizeof(int32_t)) || uiCount == 0)
        return;
    m_piValues.reset(new int32_t[uiCount]);
    m_uiCount = uiCount;
    kStream.ReadValues(m_piValues.get(), uiCount);
}

void NiIntegersExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiIntegersExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiIntegersExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    // The count goes first because LoadBinary needs it to size the array; an empty object writes
    // the count alone.
    kStream.WriteValue(m_uiCount);
    if (m_uiCount)
        kStream.WriteValues(m_piValues.get(), m_uiCount);
}

bool NiIntegersExtraData::IsEqual(NiObject* pkObject)
{
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    const NiIntegersExtraData* pkOther = static_cast<const NiIntegersExtraData*>(pkObject);
    // Equal counts are settled here, so the element comparison below can use one count for both
    // arrays.
    if (m_uiCount != pkOther->m_uiCount || !m_piValues != !pkOther->m_piValues)
        return false;
    return !m_piValues ||
           std::equal(m_piValues.get(), m_piValues.get() + m_uiCount, pkOther->m_piValues.get());
}

void NiIntegersExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiIntegersExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiSize", m_uiCount));
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        // The longest label has 10 characters before the index, 10 digits and a bracket, 22 bytes
        // with the terminator, so it fits.
        char acLabel[32];
        std::snprintf(acLabel, sizeof(acLabel), "m_piValue[%u]", i);
        pkStrings->Add(FormatViewerInt(acLabel, m_piValues[i]));
    }
}
