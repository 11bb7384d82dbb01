#include "engine/dx9/NiDX9RenderedTextureData.h"

#include "engine/dx9/D3DResultName.h"
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9RenderTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9Trace.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

namespace
{
// Render-target table entries: 0 X1R5G5B5, 1 R5G6B5, 2 X8R8G8B8, 3 A1R5G5B5, 4 A4R4G4B4,
// 5 A8R8G8B8.
constexpr uint32_t kHighColorOrder[2] = {1, 0};
constexpr uint32_t kAlphaOrder[6] = {5, 4, 3, 2, 1, 0};
constexpr uint32_t kPlainOrder[6] = {2, 5, 1, 0, 4, 3};

// Sends drawing back to the back buffer before a target goes; when that is refused (inside a
// frame) and the target is current, the back buffer is bound anyway, so that the renderer never
// draws into a deleted target.
void LeaveTarget(NiDX9Renderer* pkRenderer, NiDX9TextureRenderTarget* pkTarget)
{
    pkRenderer->SetRenderTarget(nullptr);
    if (pkRenderer->GetCurrentRenderTarget() == pkTarget)
        pkRenderer->SetCurrentRenderTarget(nullptr);
}
} // namespace

const NiDX9FormatDesc* NiDX9RenderedTextureData::ChooseFormat(const NiDX9Renderer* pkRenderer,
                                                              uint32_t uiTable,
                                                              uint32_t uiPixelLayout,
                                                              uint32_t uiAlphaFormat)
{
    if (!pkRenderer)
        return nullptr;
    if (uiPixelLayout == kLayoutHighColor16)
        for (uint32_t uiIndex : kHighColorOrder)
            if (const NiDX9FormatDesc* pkFormat = pkRenderer->GetTextureFormat(uiTable, uiIndex))
                return pkFormat;
    const bool bAlpha = uiAlphaFormat == kAlphaBinary || uiAlphaFormat == kAlphaSmooth;
    for (uint32_t uiIndex : bAlpha ? kAlphaOrder : kPlainOrder)
        if (const NiDX9FormatDesc* pkFormat = pkRenderer->GetTextureFormat(uiTable, uiIndex))
            return pkFormat;
    return nullptr;
}

const NiDX9FormatDesc* NiDX9RenderedTextureData::CreateSurf(uint32_t uiWidth, uint32_t uiHeight,
                                                            uint32_t uiPixelLayout,
                                                            uint32_t uiAlphaFormat)
{
    const NiDX9FormatDesc* pkFormat =
        ChooseFormat(m_pkRenderer, NiDX9Renderer::RENDERTARGET_TABLE, uiPixelLayout, uiAlphaFormat);
    if (!pkFormat)
        return nullptr;
    const HRESULT hr = m_pkRenderer->GetD3DDevice()->CreateTexture(
        uiWidth, uiHeight, 1, D3DUSAGE_RENDERTARGET, pkFormat->GetD3DFormat(), D3DPOOL_DEFAULT,
        &m_pkD3DTexture);
    if (FAILED(hr))
    {
        m_pkD3DTexture = nullptr;
        NiDX9Trace("NiDX9RenderedTextureData::CreateSurf> Failed CreateImageSurface - %s",
                   D3DResultName(hr));
        return nullptr;
    }
    m_uiWidth = uiWidth;
    m_uiHeight = uiHeight;
    return pkFormat;
}

NiDX9RenderedTextureData* NiDX9RenderedTextureData::Create(uint32_t uiWidth, uint32_t uiHeight,
                                                           uint32_t uiPixelLayout,
                                                           uint32_t uiAlphaFormat,
                                                           NiDX9Renderer* pkRenderer)
{
    if (!pkRenderer || !pkRenderer->GetD3DDevice())
        return nullptr;
    IDirect3DDevice9* pkDevice = pkRenderer->GetD3DDevice();
    auto* pkData = new NiDX9RenderedTextureData(pkRenderer);
    pkData->m_pkFormat = pkData->CreateSurf(uiWidth, uiHeight, uiPixelLayout, uiAlphaFormat);
    if (!pkData->m_pkFormat)
    {
        delete pkData;
        return nullptr;
    }

    // The depth format: the bound depth surface's, else the one chosen for the format.
    D3DFORMAT eDepth = pkRenderer->GetRenderTargetDepthFormat(pkData->m_pkFormat->GetFormatIndex());
    IDirect3DSurface9* pkDepth = nullptr;
    if (SUCCEEDED(pkDevice->GetDepthStencilSurface(&pkDepth)) && pkDepth)
    {
        D3DSURFACE_DESC kDesc{};
        if (SUCCEEDED(pkDepth->GetDesc(&kDesc)))
            eDepth = kDesc.Format;
        pkDepth->Release();
    }

    pkData->m_pkTarget = NiDX9TextureRenderTarget::Create(pkData->m_pkD3DTexture, eDepth, pkDevice);
    if (!pkData->m_pkTarget)
    {
        delete pkData;
        return nullptr;
    }
    return pkData;
}

void NiDX9RenderedTextureData::ReleaseTexture()
{
    if (!m_pkD3DTexture)
        return;
    if (NiDX9RenderStateManager* pkState = m_pkRenderer->GetRenderStateManager())
        pkState->RemoveTexture(m_pkD3DTexture);
    m_pkD3DTexture->Release();
    m_pkD3DTexture = nullptr;
}

NiDX9RenderedTextureData::~NiDX9RenderedTextureData()
{
    ReleaseTexture();
    if (m_pkTarget)
    {
        LeaveTarget(m_pkRenderer, m_pkTarget);
        delete m_pkTarget;
        m_pkTarget = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Cube maps

const NiDX9FormatDesc* NiDX9RenderedCubeMapData::CreateCubeSurf(uint32_t uiEdge,
                                                                uint32_t uiPixelLayout,
                                                                uint32_t uiAlphaFormat)
{
    const NiDX9FormatDesc* pkFormat = ChooseFormat(
        m_pkRenderer, NiDX9Renderer::RENDERTARGET_CUBE_TABLE, uiPixelLayout, uiAlphaFormat);
    if (!pkFormat)
        return nullptr;
    const HRESULT hr = m_pkRenderer->GetD3DDevice()->CreateCubeTexture(
        uiEdge, 1, D3DUSAGE_RENDERTARGET, pkFormat->GetD3DFormat(), D3DPOOL_DEFAULT,
        &m_pkCubeTexture);
    if (FAILED(hr))
    {
        m_pkCubeTexture = nullptr;
        NiDX9Trace("NiDX9RenderedCubeMapData::CreateSurf> Failed CreateImageSurface - %s",
                   D3DResultName(hr));
        return nullptr;
    }
    m_uiWidth = uiEdge;
    m_uiHeight = uiEdge;
    return pkFormat;
}

NiDX9RenderedCubeMapData* NiDX9RenderedCubeMapData::Create(uint32_t uiEdge, uint32_t uiPixelLayout,
                                                           uint32_t uiAlphaFormat,
                                                           NiDX9Renderer* pkRenderer)
{
    if (!pkRenderer || !pkRenderer->GetD3DDevice())
        return nullptr;
    IDirect3DDevice9* pkDevice = pkRenderer->GetD3DDevice();
    auto* pkData = new NiDX9RenderedCubeMapData(pkRenderer);
    pkData->m_pkFormat = pkData->CreateCubeSurf(uiEdge, uiPixelLayout, uiAlphaFormat);
    if (!pkData->m_pkFormat)
    {
        delete pkData;
        return nullptr;
    }
    for (uint32_t uiFace = 0; uiFace < 6; ++uiFace)
    {
        pkData->m_apkFaces[uiFace] = NiDX9TextureRenderTarget::CreateCubeFace(
            pkData->m_pkCubeTexture, static_cast<D3DCUBEMAP_FACES>(uiFace),
            uiFace == 0 ? nullptr : pkData->m_apkFaces[0], pkDevice);
        if (!pkData->m_apkFaces[uiFace])
        {
            delete pkData;
            return nullptr;
        }
    }
    return pkData;
}

NiDX9RenderedCubeMapData::~NiDX9RenderedCubeMapData()
{
    if (m_pkCubeTexture)
    {
        if (NiDX9RenderStateManager* pkState = m_pkRenderer->GetRenderStateManager())
            pkState->RemoveTexture(m_pkCubeTexture);
        m_pkCubeTexture->Release();
        m_pkCubeTexture = nullptr;
    }
    for (NiDX9TextureRenderTarget*& pkFace : m_apkFaces)
    {
        if (pkFace && m_pkRenderer->GetCurrentRenderTarget() == pkFace)
            LeaveTarget(m_pkRenderer, pkFace);
        delete pkFace;
        pkFace = nullptr;
    }
}

NiDX9TextureRenderTarget* NiDX9RenderedCubeMapData::GetRenderTarget() const
{
    return m_apkFaces[m_uiCurrentFace];
}

NiDX9TextureRenderTarget* NiDX9RenderedCubeMapData::GetFaceTarget(uint32_t uiFace) const
{
    return uiFace < 6 ? m_apkFaces[uiFace] : nullptr;
}
