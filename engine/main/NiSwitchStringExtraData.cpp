/*
 * Keeps a list of texts together with an index that either names one of them or is -1.
 * Construction, cloning and loading put the texts in place first and then pass the index through
 * one shared range check. Saving writes the base data, the texts and the index, and loading reads
 * them back in that order.
 */
#include "engine/main/NiSwitchStringExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <vector>

NiImplementRTTI(NiSwitchStringExtraData, NiExtraData);
NiImplementCreateObject(NiSwitchStringExtraData)

    NiSwitchStringExtraData::NiSwitchStringExtraData(uint32_t uiCount, const char* const* ppcTexts,
                                                     int32_t iIndex)
{
    SetArray(uiCount, ppcTexts, iIndex);
}

NiSwitchStringExtraData::~NiSwitchStringExtraData() = default;

void NiSwitchStringExtraData::SetArray(uint32_t uiCount, const char* const* ppcTexts,
                                       int32_t iIndex)
{
    // The texts go in first, because SetIndex measures the index against their new count.
    m_kStrings.SetArray(uiCount, ppcTexts);
    SetIndex(iIndex);
}

void NiSwitchStringExtraData::SetIndex(int32_t iIndex)
{
    // With three texts, 2 is kept while 3 and -5 become -1; with no texts every index does.
    const bool bValid = iIndex >= 0 && static_cast<uint32_t>(iIndex) < m_kStrings.GetCount();
    m_iIndex = bValid ? iIndex : -1;
}

NiObject* NiSwitchStringExtraData::CreateClone(CloningProcess& kCloning)
{
    NiSwitchStringExtraData* pkClone = new NiSwitchStringExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiSwitchStringExtraData::CopyMembers(NiSwitchStringExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    // These pointers are borrowed from this object's texts; SetArray gives the clone its own
    // copies, so the vector is needed only for the call.
    std::vector<const char*> kTexts(m_kStrings.GetCount());
    for (uint32_t i = 0; i < m_kStrings.GetCount(); ++i)
        kTexts[i] = m_kStrings.GetAt(i);
    pkDest->SetArray(m_kStrings.GetCount(), kTexts.data(), m_iIndex);
}

void NiSwitchStringExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    m_kStrings.Load(kStream);
    int32_t iIndex = -1;
    kStream.ReadValue(iIndex);
    SetIndex(iIndex);
}

void NiSwitchStringExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiSwitchStringExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiSwitchStringExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    m_kStrings.Save(kStream);
    kStream.WriteValue(m_iIndex);
}

bool NiSwitchStringExtraData::IsEqual(NiObject* pkObject)
{
    // The run-time types must match exactly, so an object of a derived class is unequal; this also
    // makes the cast below valid.
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    const NiSwitchStringExtraData* pkOther = static_cast<NiSwitchStringExtraData*>(pkObject);
    return m_iIndex == pkOther->m_iIndex && m_kStrings.IsEqual(pkOther->m_kStrings);
}

void NiSwitchStringExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSwitchStringExtraData::ms_RTTI.GetName()));
    m_kStrings.GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerInt("m_iIndex", m_iIndex));
}
