#pragma once
// Owned texts that may be null, as the engine's named objects keep them.
#include <cstring>
#include <memory>

// A heap copy of the text; null for null.
inline std::unique_ptr<char[]> NiCopyText(const char* pcText)
{
    if (!pcText)
        return nullptr;
    const size_t uiLength = std::strlen(pcText) + 1;
    std::unique_ptr<char[]> spCopy(new char[uiLength]);
    std::memcpy(spCopy.get(), pcText, uiLength);
    return spCopy;
}

// Both null, or both present and equal byte by byte.
inline bool NiTextEqual(const char* pcA, const char* pcB)
{
    if (!pcA || !pcB)
        return pcA == pcB;
    return std::strcmp(pcA, pcB) == 0;
}
