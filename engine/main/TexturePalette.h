#pragma once
// Shares textures by file name while a scene-graph file is read: the first texture of a file
// name is stored here and later requests for the same name get it.
//
// TODO: the textures (NiSourceTexture) are not built yet, so the palette holds them as engine
// objects, and the search-all lookup over the process-wide texture list (the first other
// source texture whose file name equals the name, ignoring case) answers nothing until the
// texture classes and their list exist.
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
