#pragma once
// The array of owned texts (each may be null) of NiStringsExtraData and
// NiSwitchStringExtraData, with the parts of their streaming, equality and viewer lines that
// the two share.
#include "engine/main/NiObject.h"

#include <cstdint>
#include <memory>

class ExtraDataStrings
{
public:
    // Copies of the texts (a null entry stays null); a null array or a count of 0 empties.
    void SetArray(uint32_t uiCount, const char* const* ppcTexts);
    void Clear();

    uint32_t GetCount() const { return m_uiCount; }
    bool HasArray() const { return m_ppcTexts != nullptr; }
    // Null for an index not below the count.
    const char* GetAt(uint32_t uiIndex) const;

    // Same count, arrays both absent or both present, texts pairwise both null or equal.
    bool IsEqual(const ExtraDataStrings& kOther) const;

    // u32 count, then count strings (a string of length 0 leaves its entry null).
    void Load(NifStream& kStream);
    void Save(NifStream& kStream) const;
    // "m_uiSize" and one "m_ppcValue[i]" line per entry.
    void GetViewerStrings(NiViewerStringsArray* pkStrings) const;

private:
    uint32_t m_uiCount = 0;
    std::unique_ptr<std::unique_ptr<char[]>[]> m_ppcTexts;
};
