#include "engine/main/TexturePalette.h"

#include "engine/main/NiTMap.h"

TexturePalette::TexturePalette()
    : m_pkHash(std::make_unique<NiTStringPointerMap<NiObjectPtr>>(37, true))
{
}

TexturePalette::~TexturePalette() = default;

NiObject* TexturePalette::GetTexture(const char* pcFileName, NiObject*)
{
    if (!pcFileName)
        return nullptr;
    NiObjectPtr spTexture;
    if (m_pkHash->GetAt(pcFileName, spTexture))
        return spTexture;
    // TODO: with search-all set, walk the process-wide texture list under its lock once the
    // texture classes exist.
    return nullptr;
}

void TexturePalette::SetTexture(const char* pcFileName, NiObject* pkTexture)
{
    if (pcFileName)
        m_pkHash->SetAt(pcFileName, pkTexture);
}
