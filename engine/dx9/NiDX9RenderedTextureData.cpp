/*
 * Creates and tears down the device textures that the program renders into, along with the targets
 * on their surfaces. Creation picks a format from the renderer's table, makes a one-level texture,
 * builds the target or six face targets, and registers with the engine texture as the last step,
 * so a failure can simply delete the half-built data. Destruction releases the texture, moves
 * drawing away from the targets and then deletes them. The cube-map class reuses the format choice
 * and the unbinding but keeps its own texture and targets, leaving the base's pointers null.
 */
#include "engine/dx9/NiDX9RenderedTextureData.h"

#include "engine/dx9/D3DResultName.h"
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9RenderTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9Trace.h"
#include "engine/main/NiRenderedTexture.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

namespace
{
// Render-target table entries: 0 X1R5G5B5, 1 R5G6B5, 2 X8R8G8B8, 3 A1R5G5B5, 4 A4R4G4B4,
// 5 A8R8G8B8.
constexpr uint32_t kHighColorOrder[2] = {1, 0};
// From A8R8G8B8 through the 16-bit alpha formats, A4R4G4B4 before A1R5G5B5, down to the formats
// without alpha as a last resort.
constexpr uint32_t kAlphaOrder[6] = {5, 4, 3, 2, 1, 0};
// X8R8G8B8 first, then A8R8G8B8, so a 32-bit format wins over the 16-bit ones, and the 16-bit
// formats with alpha come last.
constexpr uint32_t kPlainOrder[6] = {2, 5, 1, 0, 4, 3};
} // namespace

const NiDX9FormatDesc* NiDX9RenderedTextureData::ChooseFormat(const NiDX9Renderer* pkRenderer,
                                                              uint32_t uiTable,
                                                              uint32_t uiPixelLayout,
                                                              uint32_t uiAlphaFormat)
{
    if (!pkRenderer)
        return nullptr;
    // When neither 16-bit entry is present, control falls through to the general orders below. A
    // high-colour request without alpha then tries entry 2 first, so the result can be a 32-bit
    // format.
    if (uiPixelLayout == TextureFormatPrefs::PIX_HIGH_COLOR_16)
        for (uint32_t uiIndex : kHighColorOrder)
            if (const NiDX9FormatDesc* pkFormat = pkRenderer->GetTextureFormat(uiTable, uiIndex))
                return pkFormat;
    const bool bAlpha = uiAlphaFormat == TextureFormatPrefs::ALPHA_BINARY ||
                        uiAlphaFormat == TextureFormatPrefs::ALPHA_SMOOTH;
    for (uint32_t uiIndex : bAlpha ? kAlphaOrder : kPlainOrder)
        if (const NiDX9FormatDesc* pkFormat = pkRenderer->GetTextureFormat(uiTable, uiIndex))
            return pkFormat;
    return nullptr;
}

IDirect3DBaseTexture9* NiDX9RenderedTextureData::GetD3DTexture() const
{
    return m_pkD3DTexture;
}

// The level count matches the single level requested when the texture is created.
void NiDX9RenderedTextureData::KeepFormat(const NiDX9FormatDesc& kEntry, uint32_t uiWidth,
                                          uint32_t uiHeight)
{
    m_kFormat = kEntry;
    m_uiWidth = uiWidth;
    m_uiHeight = uiHeight;
    m_uiLevels = 1;
}

// Needs a renderer with a device, which Create checks beforehand. The returned entry belongs to
// the renderer's table, so the caller does not delete it.
const NiDX9FormatDesc* NiDX9RenderedTextureData::CreateSurf(NiRenderedTexture* pkTexture)
{
    const TextureFormatPrefs& kPrefs = pkTexture->GetFormatPrefs();
    const NiDX9FormatDesc* pkFormat = ChooseFormat(m_pkRenderer, NiDX9Renderer::RENDERTARGET_TABLE,
                                                   kPrefs.m_uiPixelLayout, kPrefs.m_uiAlphaFormat);
    if (!pkFormat)
        return nullptr;
    const uint32_t uiWidth = pkTexture->GetWidth();
    const uint32_t uiHeight = pkTexture->GetHeight();
    // Direct3D 9 allows render-target usage only in the default pool. Default-pool resources must
    // be released before a device reset, which is why this data has to be made again afterwards.
    const HRESULT hr = m_pkRenderer->GetD3DDevice()->CreateTexture(
        uiWidth, uiHeight, 1, D3DUSAGE_RENDERTARGET, pkFormat->GetD3DFormat(), D3DPOOL_DEFAULT,
        &m_pkD3DTexture);
    if (FAILED(hr))
    {
        // The destructor releases any non-null pointer, so a failed call must leave null here.
        m_pkD3DTexture = nullptr;
        NiDX9Trace("NiDX9RenderedTextureData::CreateSurf> Failed CreateImageSurface - %s",
                   D3DResultName(hr));
        return nullptr;
    }
    KeepFormat(*pkFormat, uiWidth, uiHeight);
    return pkFormat;
}

NiDX9RenderedTextureData* NiDX9RenderedTextureData::Create(NiRenderedTexture* pkTexture,
                                                           NiDX9Renderer* pkRenderer)
{
    if (!pkTexture || !pkRenderer || !pkRenderer->GetD3DDevice())
        return nullptr;
    IDirect3DDevice9* pkDevice = pkRenderer->GetD3DDevice();
    auto* pkData = new NiDX9RenderedTextureData(pkTexture, pkRenderer);
    const NiDX9FormatDesc* pkFormat = pkData->CreateSurf(pkTexture);
    if (!pkFormat)
    {
        delete pkData;
        return nullptr;
    }

    // The depth format: the bound depth surface's, else the one chosen for the format.
    D3DFORMAT eDepth = pkRenderer->GetRenderTargetDepthFormat(pkFormat->GetFormatIndex());
    // Matching the bound depth surface's format takes priority, and the renderer's choice stays in
    // force if there is none or its description cannot be read. GetDepthStencilSurface adds a
    // reference, which the Release below gives back.
    IDirect3DSurface9* pkDepth = nullptr;
    if (SUCCEEDED(pkDevice->GetDepthStencilSurface(&pkDepth)) && pkDepth)
    {
        D3DSURFACE_DESC kDesc{};
        if (SUCCEEDED(pkDepth->GetDesc(&kDesc)))
            eDepth = kDesc.Format;
        pkDepth->Release();
    }

    // Null here means the colour surface could not be had. A missing depth surface does not fail
    // the creation.
    pkData->m_pkTarget = NiDX9TextureRenderTarget::Create(pkData->m_pkD3DTexture, eDepth, pkDevice);
    if (!pkData->m_pkTarget)
    {
        delete pkData;
        return nullptr;
    }
    // Comes last, so the texture never links to data that lacks its target.
    pkTexture->SetRendererData(pkData);
    return pkData;
}

void NiDX9RenderedTextureData::LeaveTarget(NiDX9TextureRenderTarget* pkTarget)
{
    m_pkRenderer->SetRenderTarget(nullptr);
    ForgetTarget(pkTarget);
}

// Must run while the target still holds its colour surface, since slots 1 to 3 are matched by that
// surface's address. Slot 0 is covered through the renderer's current target.
void NiDX9RenderedTextureData::ForgetTarget(NiDX9TextureRenderTarget* pkTarget)
{
    // Inside a frame targets cannot be chosen; when this one is current the back buffer is
    // bound anyway, so that the renderer never draws into a deleted target.
    if (m_pkRenderer->GetCurrentRenderTarget() == pkTarget)
        m_pkRenderer->SetCurrentRenderTarget(nullptr);
    // Nor does it stay bound at another index.
    for (uint32_t uiSlot = 1; uiSlot < NiDX9RenderTarget::kMaxSlots; ++uiSlot)
        if (pkTarget->GetColorSurface() &&
            NiDX9RenderTarget::GetBoundColorSurface(uiSlot) == pkTarget->GetColorSurface())
            NiDX9RenderTarget::ClearRenderTarget(m_pkRenderer->GetD3DDevice(), uiSlot);
}

NiDX9RenderedTextureData::~NiDX9RenderedTextureData()
{
    if (m_pkD3DTexture)
    {
        // The texture goes before the target, but the target holds its own reference, so the
        // surface is still valid while LeaveTarget compares and unbinds it.
        IDirect3DBaseTexture9* pkBase = m_pkD3DTexture;
        ReleaseD3DTexture(pkBase);
        m_pkD3DTexture = nullptr;
    }
    if (m_pkTarget)
    {
        LeaveTarget(m_pkTarget);
        delete m_pkTarget;
        m_pkTarget = nullptr;
    }
    // Only the texture's own data leaves the map: the texture deletes its data through its
    // link, which is already clear by now.
    if (m_pkTexture && !m_pkTexture->GetRendererData())
        m_pkRenderer->RemoveRenderedTexture(m_pkTexture);
}

// ---------------------------------------------------------------------------------------------
// Cube maps

IDirect3DBaseTexture9* NiDX9RenderedCubeMapData::GetD3DTexture() const
{
    return m_pkCubeTexture;
}

// Cube faces are square, so the width alone gives the edge and is recorded as both width and
// height.
const NiDX9FormatDesc* NiDX9RenderedCubeMapData::CreateCubeSurf(NiRenderedCubeMap* pkCubeMap)
{
    const TextureFormatPrefs& kPrefs = pkCubeMap->GetFormatPrefs();
    const NiDX9FormatDesc* pkFormat =
        ChooseFormat(m_pkRenderer, NiDX9Renderer::RENDERTARGET_CUBE_TABLE, kPrefs.m_uiPixelLayout,
                     kPrefs.m_uiAlphaFormat);
    if (!pkFormat)
        return nullptr;
    const uint32_t uiEdge = pkCubeMap->GetWidth();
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
    KeepFormat(*pkFormat, uiEdge, uiEdge);
    return pkFormat;
}

NiDX9RenderedCubeMapData* NiDX9RenderedCubeMapData::Create(NiRenderedCubeMap* pkCubeMap,
                                                           NiDX9Renderer* pkRenderer)
{
    if (!pkCubeMap || !pkRenderer || !pkRenderer->GetD3DDevice())
        return nullptr;
    IDirect3DDevice9* pkDevice = pkRenderer->GetD3DDevice();
    auto* pkData = new NiDX9RenderedCubeMapData(pkCubeMap, pkRenderer);
    if (!pkData->CreateCubeSurf(pkCubeMap))
    {
        delete pkData;
        return nullptr;
    }
    for (uint32_t uiFace = 0; uiFace < 6; ++uiFace)
    {
        // Face 0 passes no target to share with and gets a new D16 depth surface, and faces 1 to 5
        // take a reference to it. If face 0 ended up without depth, each later face tries to make
        // its own. The loop index serves as the face constant because the Direct3D values run from
        // 0 to 5.
        pkData->m_apkFaces[uiFace] = NiDX9TextureRenderTarget::CreateCubeFace(
            pkData->m_pkCubeTexture, static_cast<D3DCUBEMAP_FACES>(uiFace),
            uiFace == 0 ? nullptr : pkData->m_apkFaces[0], pkDevice);
        if (!pkData->m_apkFaces[uiFace])
        {
            // Faces not reached yet are still null, so the destructor copes with a partly filled
            // array.
            delete pkData;
            return nullptr;
        }
    }
    pkCubeMap->SetRendererData(pkData);
    return pkData;
}

NiDX9RenderedCubeMapData::~NiDX9RenderedCubeMapData()
{
    if (m_pkCubeTexture)
    {
        IDirect3DBaseTexture9* pkBase = m_pkCubeTexture;
        ReleaseD3DTexture(pkBase);
        m_pkCubeTexture = nullptr;
    }
    // Faces are filled in order, so face 0 exists whenever another one does. One return to the
    // back buffer covers all six, and the loop then needs only ForgetTarget for each.
    if (m_apkFaces[0])
        m_pkRenderer->SetRenderTarget(nullptr);
    // Iterating by reference clears the array entries themselves. The base destructor runs
    // afterwards and finds its own texture and target pointers null, as a cube map never sets
    // them.
    for (NiDX9TextureRenderTarget*& pkFace : m_apkFaces)
    {
        if (pkFace)
            ForgetTarget(pkFace);
        delete pkFace;
        pkFace = nullptr;
    }
    if (m_pkTexture && !m_pkTexture->GetRendererData())
        m_pkRenderer->RemoveRenderedCubeMap(m_pkTexture);
}

// The cast relies on Create, the one caller of the private constructor, passing a
// NiRenderedCubeMap. The current face is used directly as an index, so it must lie between 0 and
// 5.
NiDX9TextureRenderTarget* NiDX9RenderedCubeMapData::GetRenderTarget() const
{
    if (!m_pkTexture)
        return m_apkFaces[0];
    return m_apkFaces[static_cast<const NiRenderedCubeMap*>(m_pkTexture)->GetCurrentFace()];
}

// Unlike GetRenderTarget, this takes any number and gives null from 6 upward.
NiDX9TextureRenderTarget* NiDX9RenderedCubeMapData::GetFaceTarget(uint32_t uiFace) const
{
    return uiFace < 6 ? m_apkFaces[uiFace] : nullptr;
}
