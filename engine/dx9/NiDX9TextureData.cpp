/*
 * Reads size, level count and format from a device texture and ties the reference held on it to
 * the life of the renderer data. Create fills the description first, then stores the pointer,
 * copies the size to the wrapping texture and registers the data there. The destructor hands the
 * pointer to ReleaseD3DTexture, so teardown also goes through the render-state manager.
 */
#include "engine/dx9/NiDX9TextureData.h"

#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TextureFormatChoice.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

NiImplementRTTI(NiDX9Direct3DTexture, NiTexture);

// ---------------------------------------------------------------------------------------------
// NiDX9TextureData

PixelFormatDesc NiDX9TextureData::GetEnginePixelFormat() const
{
    return NiDX9TextureFormatChoice::ToPixelFormat(m_kFormat);
}

// The pointer is taken by reference so that clearing it reaches the caller's member; a second call
// then stops at the null test instead of releasing twice.
void NiDX9TextureData::ReleaseD3DTexture(IDirect3DBaseTexture9*& pkTexture)
{
    if (!pkTexture)
        return;
    // The manager is told first, while the reference still keeps the object alive; Release may
    // destroy it, and a pointer still recorded there would dangle.
    if (m_pkRenderer && m_pkRenderer->GetRenderStateManager())
        m_pkRenderer->GetRenderStateManager()->RemoveTexture(pkTexture);
    pkTexture->Release();
    pkTexture = nullptr;
}

bool NiDX9TextureData::InitializeFromD3DTexture(IDirect3DBaseTexture9* pkTexture)
{
    if (!pkTexture)
        return false;
    const uint32_t uiLevels = pkTexture->GetLevelCount();
    uint32_t uiWidth = 0, uiHeight = 0;
    D3DFORMAT eFormat = D3DFMT_UNKNOWN;
    // GetLevelDesc belongs to the derived interfaces, so the type has to be known before the cast.
    // Level 0 is the largest level and gives the full size.
    switch (pkTexture->GetType())
    {
    case D3DRTYPE_TEXTURE:
    {
        D3DSURFACE_DESC kDesc{};
        if (FAILED(static_cast<IDirect3DTexture9*>(pkTexture)->GetLevelDesc(0, &kDesc)))
            return false;
        uiWidth = kDesc.Width;
        uiHeight = kDesc.Height;
        eFormat = kDesc.Format;
        break;
    }
    case D3DRTYPE_CUBETEXTURE:
    {
        D3DSURFACE_DESC kDesc{};
        if (FAILED(static_cast<IDirect3DCubeTexture9*>(pkTexture)->GetLevelDesc(0, &kDesc)))
            return false;
        // Cube faces are square, so one edge serves for both.
        uiWidth = uiHeight = kDesc.Width;
        eFormat = kDesc.Format;
        break;
    }
    case D3DRTYPE_VOLUMETEXTURE:
    {
        D3DVOLUME_DESC kDesc{};
        if (FAILED(static_cast<IDirect3DVolumeTexture9*>(pkTexture)->GetLevelDesc(0, &kDesc)))
            return false;
        uiWidth = kDesc.Width;
        uiHeight = kDesc.Height;
        eFormat = kDesc.Format;
        break;
    }
    default:
        return true;
    }
    // Refusal comes before the members are written, so a failed call leaves the earlier
    // description untouched.
    if (eFormat == D3DFMT_A8P8 || eFormat == D3DFMT_P8)
        return false;
    m_uiLevels = uiLevels;
    m_uiWidth = uiWidth;
    m_uiHeight = uiHeight;
    m_kFormat.SetFromD3DFormat(eFormat);
    return true;
}

// ---------------------------------------------------------------------------------------------
// NiDX9Direct3DTextureData

NiDX9Direct3DTextureData* NiDX9Direct3DTextureData::Create(NiDX9Direct3DTexture* pkTexture,
                                                           NiDX9Renderer* pkRenderer,
                                                           IDirect3DBaseTexture9* pkD3DTexture)
{
    if (!pkTexture || !pkD3DTexture)
        return nullptr;
    NiDX9Direct3DTextureData* pkData = new NiDX9Direct3DTextureData(pkTexture, pkRenderer);
    if (!pkData->InitializeFromD3DTexture(pkD3DTexture))
    {
        // m_pkD3DTexture is still null here, so the destructor releases nothing and the caller
        // keeps its reference.
        delete pkData;
        return nullptr;
    }
    pkData->m_pkD3DTexture = pkD3DTexture;
    pkTexture->SetWidth(pkData->GetWidth());
    pkTexture->SetHeight(pkData->GetHeight());
    pkTexture->SetRendererData(pkData);
    return pkData;
}

NiDX9Direct3DTextureData::~NiDX9Direct3DTextureData()
{
    ReleaseD3DTexture(m_pkD3DTexture);
}

// ---------------------------------------------------------------------------------------------
// NiDX9Direct3DTexture

NiDX9Direct3DTexture::NiDX9Direct3DTexture()
{
    TextureFormatPrefs kPrefs;
    kPrefs.m_uiPixelLayout = TextureFormatPrefs::PIX_DEFAULT;
    kPrefs.m_uiMipMapped = TextureFormatPrefs::MIP_DEFAULT;
    kPrefs.m_uiAlphaFormat = TextureFormatPrefs::ALPHA_DEFAULT;
    SetFormatPrefs(kPrefs);
}

NiDX9Direct3DTexture::~NiDX9Direct3DTexture() = default;

NiDX9Direct3DTexture* NiDX9Direct3DTexture::Create(NiDX9Renderer* pkRenderer)
{
    // The renderer is only tested for null, not stored; the device texture is attached separately,
    // through NiDX9Direct3DTextureData::Create.
    return pkRenderer ? new NiDX9Direct3DTexture : nullptr;
}
