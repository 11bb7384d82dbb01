/*
 * Wraps an ExtraDataStrings member as extra data. Storage, file format, comparison and printing of
 * the texts are left to that member, while the methods here add the NiExtraData part and the type
 * check. The constructor and cloning both fill the object through SetArray.
 */
#include "engine/main/NiStringsExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <vector>

NiImplementRTTI(NiStringsExtraData, NiExtraData);
NiImplementCreateObject(NiStringsExtraData)

    NiStringsExtraData::NiStringsExtraData(uint32_t uiCount, const char* const* ppcTexts)
{
    SetArray(uiCount, ppcTexts);
}

NiStringsExtraData::~NiStringsExtraData() = default;

void NiStringsExtraData::SetArray(uint32_t uiCount, const char* const* ppcTexts)
{
    m_kStrings.SetArray(uiCount, ppcTexts);
}

NiObject* NiStringsExtraData::CreateClone(CloningProcess& kCloning)
{
    NiStringsExtraData* pkClone = new NiStringsExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiStringsExtraData::CopyMembers(NiStringsExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    // Gathers borrowed pointers in the array form SetArray takes. Null texts are passed on as
    // null. The vector may go away afterwards because SetArray copies the texts. With no texts the
    // count is 0 and the clone stays empty.
    std::vector<const char*> kTexts(m_kStrings.GetCount());
    for (uint32_t i = 0; i < m_kStrings.GetCount(); ++i)
        kTexts[i] = m_kStrings.GetAt(i);
    pkDest->SetArray(m_kStrings.GetCount(), kTexts.data());
}

void NiStringsExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    m_kStrings.Load(kStream);
}

void NiStringsExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiStringsExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiStringsExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    m_kStrings.Save(kStream);
}

bool NiStringsExtraData::IsEqual(NiObject* pkObject)
{
    // Null or an object of another exact type is unequal. After this check the cast is valid, and
    // the texts alone decide.
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    return m_kStrings.IsEqual(static_cast<NiStringsExtraData*>(pkObject)->m_kStrings);
}

void NiStringsExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiStringsExtraData::ms_RTTI.GetName()));
    m_kStrings.GetViewerStrings(pkStrings);
}
