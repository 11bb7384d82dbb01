#include "engine/main/NiRenderedTexture.h"

#include "engine/main/NiRenderer.h"

NiImplementRTTI(NiRenderedTexture, NiTexture);
NiImplementRTTI(NiRenderedCubeMap, NiRenderedTexture);

NiRenderedTexture* NiRenderedTexture::Create(uint32_t uiWidth, uint32_t uiHeight,
                                             NiRenderer* pkRenderer,
                                             const TextureFormatPrefs& kPrefs)
{
    if (!pkRenderer || !IsPowerOfTwo(uiWidth) || !IsPowerOfTwo(uiHeight))
        return nullptr;

    NiRenderedTexture* pkTexture = new NiRenderedTexture;
    pkTexture->m_uiWidth = uiWidth;
    pkTexture->m_uiHeight = uiHeight;
    pkTexture->m_kPrefs = kPrefs;
    if (!pkRenderer->CreateRenderedTextureData(pkTexture))
    {
        delete pkTexture; // never counted
        return nullptr;
    }
    return pkTexture;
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
    if (!pkRenderer || !IsPowerOfTwo(uiEdge))
        return nullptr;

    NiRenderedCubeMap* pkCube = new NiRenderedCubeMap;
    pkCube->m_uiWidth = uiEdge;
    pkCube->m_uiHeight = uiEdge;
    pkCube->m_kPrefs = kPrefs;
    if (!pkRenderer->CreateRenderedCubeMapData(pkCube))
    {
        delete pkCube; // never counted
        return nullptr;
    }
    return pkCube;
}
