#pragma once
// Shares textures by file name while a scene-graph file is read: the first texture of a file
// name is stored here and later requests for the same name get it.
// With search-all set, a name the palette does not hold is looked up in the process-wide
// texture list: the first other source texture read from a file of that name (any case).
// Textures are held as engine objects so that the stream needs no texture header.
#include "engine/main/NiObject.h"
#include "engine/main/NiRefObject.h"

#include <memory>

template <class TVal> class NiTStringPointerMap;

class TexturePalette : public NiRefObject
{
public:
    TexturePalette();
    ~TexturePalette() override;

    // The texture stored under the name; with none and search-all set, a matching texture of
    // the process-wide texture list other than the requester; else null.
    virtual NiObject* GetTexture(const char* pcFileName, NiObject* pkRequester);
    // Stores the texture under the name (counted; a replaced texture is released).
    virtual void SetTexture(const char* pcFileName, NiObject* pkTexture);
    virtual void SetSearchAllTextures(bool bSearchAll) { m_bSearchAll = bSearchAll; }
    virtual bool GetSearchAllTextures() const { return m_bSearchAll; }

private:
    // Keys copied.
    std::unique_ptr<NiTStringPointerMap<NiObjectPtr>> m_pkHash;
    bool m_bSearchAll = false;
};
