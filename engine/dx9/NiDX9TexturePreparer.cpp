/*
 * Gets the device texture, readiness or format index of an engine texture, letting the renderer
 * create whatever data is still absent. Each method reads the renderer data again after such a
 * call, because the call may have created it. The object counts a reference on the device but not
 * on the renderer, which must therefore outlive it.
 */
#include "engine/dx9/NiDX9TexturePreparer.h"

#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TextureData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexture.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

NiDX9TexturePreparer::NiDX9TexturePreparer(NiDX9Renderer* pkRenderer)
    : m_pkDevice(pkRenderer ? pkRenderer->GetD3DDevice() : nullptr), m_pkRenderer(pkRenderer)
{
    if (m_pkDevice)
        m_pkDevice->AddRef();
}

NiDX9TexturePreparer::~NiDX9TexturePreparer()
{
    if (m_pkDevice)
        m_pkDevice->Release();
}

IDirect3DBaseTexture9* NiDX9TexturePreparer::PrepareTexture(NiTexture* pkTexture, bool& bChanged,
                                                            bool& bMultiLevel)
{
    bChanged = false;
    bMultiLevel = false;
    if (!pkTexture || !m_pkRenderer)
        return nullptr;
    auto* pkData = static_cast<NiDX9TextureData*>(pkTexture->GetRendererData());
    // A rendered target hands out its device texture as it is.
    if (pkData && pkData->GetAsRenderedTextureData())
    {
        bMultiLevel = pkData->GetLevels() > 1;
        return pkData->GetD3DTexture();
    }
    // Sampled before the renderer is called, since that call may create the device texture and
    // hide the difference.
    const bool bHadTexture = pkData && pkData->HasD3DTexture();
    // The renderer makes the data of a source texture under its texture-data lock on first
    // use and refreshes it; other textures without data have nothing to bind.
    if (!m_pkRenderer->PrepareTexture(pkTexture, 0, 0) && !pkTexture->GetRendererData())
        return nullptr;
    pkData = static_cast<NiDX9TextureData*>(pkTexture->GetRendererData());
    if (!pkData)
        return nullptr;
    // Reports only that a device texture was absent before; a refresh of an existing one leaves
    // this false.
    bChanged = !bHadTexture;
    bMultiLevel = pkData->GetLevels() > 1;
    return pkData->GetD3DTexture();
}

bool NiDX9TexturePreparer::PrecacheTexture(NiTexture* pkTexture)
{
    if (!pkTexture || !m_pkRenderer)
        return false;
    // This test also makes the cast below valid: a texture without data gets past it only as a
    // source texture.
    if (!pkTexture->GetRendererData() && !NiIsKindOf(NiSourceTexture, pkTexture))
        return false;
    if (!pkTexture->GetRendererData())
        m_pkRenderer->PrecacheTexture(static_cast<NiSourceTexture*>(pkTexture));
    auto* pkData = static_cast<NiDX9TextureData*>(pkTexture->GetRendererData());
    if (!pkData)
        return false;
    // Rendered textures must already have their device texture; for other kinds the existence of
    // data is enough.
    if (pkData->GetAsRenderedTextureData())
        return pkData->HasD3DTexture();
    return true;
}

uint32_t NiDX9TexturePreparer::GetTextureFormat(NiTexture* pkTexture)
{
    if (!pkTexture || !m_pkRenderer)
        return NiDX9Renderer::kFormatCount;
    // The result is ignored because the data is tested afterwards; kFormatCount, one past the last
    // index, means no format.
    if (!pkTexture->GetRendererData())
        m_pkRenderer->PrepareTexture(pkTexture, 0, 0);
    auto* pkData = static_cast<NiDX9TextureData*>(pkTexture->GetRendererData());
    return pkData ? pkData->GetPixelFormat().GetFormatIndex() : NiDX9Renderer::kFormatCount;
}
