/*
 * Creates render-target textures, flat and cube, by filling in size and format preferences and
 * then asking the renderer for the target. A texture is returned only if that succeeds, and its
 * destructor undoes the link to the renderer.
 */
#include "engine/main/NiRenderedTexture.h"

#include "engine/main/NiRenderer.h"

#include <bit>

NiImplementRTTI(NiRenderedTexture, NiTexture);
NiImplementRTTI(NiRenderedCubeMap, NiRenderedTexture);

namespace
{
// The new texture when the renderer made its data, else null (the texture, never counted,
// deleted).
template <class TTexture> TTexture* KeepIfMade(TTexture* pkTexture, bool bMade)
{
    if (bMade)
        return pkTexture;
    // The destructor runs here too, so the current renderer is asked to purge a texture whose data
    // was not made.
    delete pkTexture;
    return nullptr;
}
} // namespace

NiRenderedTexture* NiRenderedTexture::Create(uint32_t uiWidth, uint32_t uiHeight,
                                             NiRenderer* pkRenderer,
                                             const TextureFormatPrefs& kPrefs)
{
    // has_single_bit is false for 0, so one test rejects both 0 and sizes such as 300, while 256
    // passes.
    if (!pkRenderer || !std::has_single_bit(uiWidth) || !std::has_single_bit(uiHeight))
        return nullptr;

    NiRenderedTexture* pkTexture = new NiRenderedTexture;
    pkTexture->m_uiWidth = uiWidth;
    pkTexture->m_uiHeight = uiHeight;
    pkTexture->m_kPrefs = kPrefs;
    // Size and preferences are set first because the renderer receives nothing but the texture.
    return KeepIfMade(pkTexture, pkRenderer->CreateRenderedTextureData(pkTexture));
}

NiRenderedTexture::~NiRenderedTexture()
{
    SetRendererData(nullptr);
    if (NiRenderer* pkRenderer = NiRenderer::GetRenderer())
        pkRenderer->PurgeTextureRendererData(this);
}

void NiRenderedTexture::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTexture::GetViewerStrings(pkStrings);
}

NiRenderedCubeMap* NiRenderedCubeMap::Create(uint32_t uiEdge, NiRenderer* pkRenderer,
                                             const TextureFormatPrefs& kPrefs)
{
    if (!pkRenderer || !std::has_single_bit(uiEdge))
        return nullptr;

    NiRenderedCubeMap* pkCube = new NiRenderedCubeMap;
    pkCube->m_uiWidth = uiEdge;
    pkCube->m_uiHeight = uiEdge;
    pkCube->m_kPrefs = kPrefs;
    return KeepIfMade(pkCube, pkRenderer->CreateRenderedCubeMapData(pkCube));
}
