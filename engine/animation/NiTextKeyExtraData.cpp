/*
 * Stores an owned array of timed texts together with its count, and copies, streams, compares and
 * lists it key by key. The constructor and SetKeys keep the count at 0 whenever the array is null,
 * so loops over the count need no separate null test. Keys stay in the order given; nothing here
 * sorts them by time.
 */
#include "engine/animation/NiTextKeyExtraData.h"

#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstdio>

NiImplementRTTI(NiTextKeyExtraData, NiExtraData);
NiImplementCreateObject(NiTextKeyExtraData)

NiTextKey::NiTextKey(float fTime, const char* pcText) : m_fTime(fTime), m_pcText(NiCopyText(pcText)) {}

void NiTextKey::SetText(const char* pcText)
{
    // The key owns its copy, so the caller may free its text afterwards, as LoadBinary does.
    m_pcText = NiCopyText(pcText);
}

NiTextKeyExtraData::NiTextKeyExtraData() = default;

// m_uiNumKeys is declared before m_pkKeys and so initialised first, while pkKeys still holds the
// array. With the members swapped, the test would see a moved-from null and the count would be 0.
NiTextKeyExtraData::NiTextKeyExtraData(std::unique_ptr<NiTextKey[]> pkKeys, uint32_t uiNumKeys)
    : m_uiNumKeys(pkKeys ? uiNumKeys : 0), m_pkKeys(std::move(pkKeys))
{
}

NiTextKeyExtraData::~NiTextKeyExtraData() = default;

void NiTextKeyExtraData::SetKeys(std::unique_ptr<NiTextKey[]> pkKeys, uint32_t uiNumKeys)
{
    // The count must be set before the move, which empties pkKeys.
    m_uiNumKeys = pkKeys ? uiNumKeys : 0;
    m_pkKeys = std::move(pkKeys);
}

NiObject* NiTextKeyExtraData::CreateClone(CloningProcess& kCloning)
{
    NiTextKeyExtraData* pkClone = new NiTextKeyExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiTextKeyExtraData::CopyMembers(NiTextKeyExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    // For an object of a derived class only the NiExtraData part is copied here.
    if (!NiIsExactKindOf(NiTextKeyExtraData, this) || m_uiNumKeys == 0)
        return;
    std::unique_ptr<NiTextKey[]> pkKeys(new NiTextKey[m_uiNumKeys]);
    // Copied through the setters because a key holds a unique_ptr and cannot be assigned from
    // another; each clone key gets its own text.
    for (uint32_t i = 0; i < m_uiNumKeys; ++i)
    {
        pkKeys[i].SetTime(m_pkKeys[i].GetTime());
        pkKeys[i].SetText(m_pkKeys[i].GetText());
    }
    pkDest->SetKeys(std::move(pkKeys), m_uiNumKeys);
}

void NiTextKeyExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    uint32_t uiCount = 0;
    // Each key holds at least its time and its text's length.
    if (!kStream.ReadCount(uiCount, 8) || uiCount == 0)
    {
        // Drops keys from before the load, for a failed count as well as for zero.
        SetKeys(nullptr, 0);
        return;
    }
    std::unique_ptr<NiTextKey[]> pkKeys(new NiTextKey[uiCount]);
    // After a failed read the loop stops, and the remaining keys keep time 0 and a null text. The
    // full count still matches the array.
    for (uint32_t i = 0; i < uiCount && !kStream.HasLoadFailed(); ++i)
    {
        float fTime = 0.0f;
        kStream.ReadValue(fTime);
        pkKeys[i].SetTime(fTime);
        std::unique_ptr<char[]> pcText = kStream.ReadString();
        pkKeys[i].SetText(pcText.get());
    }
    SetKeys(std::move(pkKeys), uiCount);
}

void NiTextKeyExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiTextKeyExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiTextKeyExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    kStream.WriteValue(m_uiNumKeys);
    for (uint32_t i = 0; i < m_uiNumKeys; ++i)
    {
        kStream.WriteValue(m_pkKeys[i].GetTime());
        kStream.WriteString(m_pkKeys[i].GetText());
    }
}

bool NiTextKeyExtraData::IsEqual(NiObject* pkObject)
{
    // This exact class test makes the cast below valid; an object of a derived class counts as
    // different.
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    NiTextKeyExtraData* pkOther = static_cast<NiTextKeyExtraData*>(pkObject);
    if (m_uiNumKeys != pkOther->m_uiNumKeys)
        return false;
    for (uint32_t i = 0; i < m_uiNumKeys; ++i)
    {
        // Times are compared exactly, without tolerance, and the same keys in another order are
        // unequal.
        if (m_pkKeys[i].GetTime() != pkOther->m_pkKeys[i].GetTime() ||
            !NiTextEqual(m_pkKeys[i].GetText(), pkOther->m_pkKeys[i].GetText()))
            return false;
    }
    return true;
}

void NiTextKeyExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTextKeyExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumKeys", m_uiNumKeys));
    for (uint32_t i = 0; i < m_uiNumKeys; ++i)
    {
        char* pcTime = FormatViewerFloat("Time", m_pkKeys[i].GetTime());
        char* pcText = FormatViewerString("Text", m_pkKeys[i].GetText());
        // The 4 covers the three characters of " : " and the terminator: texts of 10 and 12
        // characters need 26 bytes.
        const size_t uiSize = std::strlen(pcTime) + std::strlen(pcText) + 4;
        std::unique_ptr<char[]> pcValue(new char[uiSize]);
        std::snprintf(pcValue.get(), uiSize, "%s : %s", pcTime, pcText);
        // These two strings are only parts of the joined line and are never handed to pkStrings,
        // so they are freed here.
        delete[] pcTime;
        delete[] pcText;
        pkStrings->Add(FormatViewerString("TextKey", pcValue.get()));
    }
}
