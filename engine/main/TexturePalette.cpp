/*
 * Answers texture requests by file name from the palette's own map first and, if allowed, from the
 * textures alive in the process.
 */
#include "engine/main/TexturePalette.h"

#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTMap.h"

#include <strings.h>

TexturePalette::TexturePalette()
    : m_pkHash(std::make_unique<NiTStringPointerMap<NiObjectPtr>>(37, true))
{
}

TexturePalette::~TexturePalette() = default;

NiObject* TexturePalette::GetTexture(const char* pcFileName, NiObject* pkRequester)
{
    if (!pcFileName)
        return nullptr;
    NiObjectPtr spTexture;
    // The result is returned uncounted; the map's own reference keeps it alive once spTexture is
    // gone.
    if (m_pkHash->GetAt(pcFileName, spTexture))
        return spTexture;
    if (!m_bSearchAll)
        return nullptr;
    // The first other source texture of the process that was read from a file of that name.
    NiObject* pkFound = nullptr;
    NiTexture::ForEachTexture([&](NiTexture* pkTexture) {
        // Returning true continues the walk. The requester is skipped so that it cannot be given
        // itself.
        if (pkTexture == pkRequester)
            return true;
        auto* pkSource = NiDynamicCast(NiSourceTexture, pkTexture);
        if (pkSource && pkSource->GetFileName() &&
            ::strcasecmp(pkSource->GetFileName(), pcFileName) == 0)
        {
            pkFound = pkSource;
            return false;
        }
        return true;
    });
    // A texture found this way is not stored, so the next request searches again unless SetTexture
    // is called.
    return pkFound;
}

void TexturePalette::SetTexture(const char* pcFileName, NiObject* pkTexture)
{
    if (pcFileName)
        m_pkHash->SetAt(pcFileName, pkTexture);
}
