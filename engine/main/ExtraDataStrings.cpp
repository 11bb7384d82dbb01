/*
 * Owns an array of texts, any of which may be null, and fills, compares, streams and lists it.
 * SetArray and Load both empty the object first and then set array and count together. GetAt
 * checks the count, so the comparing, saving and listing code can pass it an index without looking
 * at the array.
 */
#include "engine/main/ExtraDataStrings.h"

#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstdio>

void ExtraDataStrings::SetArray(uint32_t uiCount, const char* const* ppcTexts)
{
    // The old texts are freed before the new ones are copied, so ppcTexts must not point into this
    // object.
    Clear();
    if (!ppcTexts || uiCount == 0)
        return;
    m_ppcTexts.reset(new std::unique_ptr<char[]>[uiCount]);
    for (uint32_t i = 0; i < uiCount; ++i)
        m_ppcTexts[i] = NiCopyText(ppcTexts[i]);
    m_uiCount = uiCount;
}

void ExtraDataStrings::Clear()
{
    m_ppcTexts.reset();
    m_uiCount = 0;
}

const char* ExtraDataStrings::GetAt(uint32_t uiIndex) const
{
    return uiIndex < m_uiCount ? m_ppcTexts[uiIndex].get() : nullptr;
}

bool ExtraDataStrings::IsEqual(const ExtraDataStrings& kOther) const
{
    if (m_uiCount != kOther.m_uiCount || HasArray() != kOther.HasArray())
        return false;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        if (!NiTextEqual(GetAt(i), kOther.GetAt(i)))
            return false;
    }
    return true;
}

void ExtraDataStrings::Load(NifStream& kStream)
{
    Clear();
    uint32_t uiCount = 0;
    // Each string costs at least its length.
    if (!kStream.ReadCount(uiCount, sizeof(uint32_t)) || uiCount == 0)
        return;
    // The entries start out null, so those left unread after a failed load read as null texts.
    m_ppcTexts.reset(new std::unique_ptr<char[]>[uiCount]);
    m_uiCount = uiCount;
    for (uint32_t i = 0; i < uiCount && !kStream.HasLoadFailed(); ++i)
        m_ppcTexts[i] = kStream.ReadString();
}

void ExtraDataStrings::Save(NifStream& kStream) const
{
    kStream.WriteValue(m_uiCount);
    for (uint32_t i = 0; i < m_uiCount; ++i)
        kStream.WriteString(GetAt(i));
}

void ExtraDataStrings::GetViewerStrings(NiViewerStringsArray* pkStrings) const
{
    pkStrings->Add(FormatViewerUnsigned("m_uiSize", m_uiCount));
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        // The longest label has 11 + 10 + 1 characters and the terminator, 23 bytes.
        char acLabel[32];
        std::snprintf(acLabel, sizeof(acLabel), "m_ppcValue[%u]", i);
        pkStrings->Add(FormatViewerString(acLabel, GetAt(i)));
    }
}
