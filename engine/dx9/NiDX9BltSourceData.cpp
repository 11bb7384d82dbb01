/*
 * Turns the image of a blit source into a lockable surface that matches the back buffer. Create
 * finds the pixels, converts them, makes the data object and registers it with the source, while
 * CreateSurf makes the surface and copies the rows. The size has to be set between these two
 * steps, because CreateSurf takes the surface dimensions from the members and not from the pixel
 * data.
 */
#include "engine/dx9/NiDX9BltSourceData.h"

#include "engine/dx9/D3DResultName.h"
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TextureFormatChoice.h"
#include "engine/dx9/NiDX9Trace.h"
#include "engine/main/NiBltSource.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiPixelData.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstring>

using namespace platform;

NiDX9BltSourceData* NiDX9BltSourceData::Create(NiBltSource* pkSource, NiDX9Renderer* pkRenderer)
{
    // The back buffer's pixel format is the target of the conversion, so nothing can be built
    // until the renderer has a device and a back buffer.
    if (!pkSource || !pkRenderer || !pkRenderer->GetD3DDevice() ||
        !pkRenderer->GetBackBufferTarget() || !pkRenderer->GetBackBufferTarget()->GetPixelFormat())
        return nullptr;
    NiImageConverter* pkConverter = NiImageConverter::GetImageConverter();
    NiPixelDataPtr spPixels = pkSource->GetSourcePixelData();
    // Pixels already held by the source win; the file is read only when there are none and the
    // source has a file name.
    if (!spPixels && pkConverter && pkSource->GetPlatformFileName())
        spPixels = pkConverter->ReadImage(pkSource->GetPlatformFileName(), nullptr);
    if (!spPixels || !pkConverter)
        return nullptr;

    const NiDX9FormatDesc& kTarget = *pkRenderer->GetBackBufferTarget()->GetPixelFormat();
    NiPixelDataPtr spConverted = pkConverter->ConvertPixelData(
        *spPixels, NiDX9TextureFormatChoice::ToPixelFormat(kTarget), nullptr, false);
    if (!spConverted)
        return nullptr;

    NiDX9BltSourceData* pkData = new NiDX9BltSourceData(pkSource, pkRenderer);
    // Width and height come from level 0 of the image before conversion, and must be set before
    // CreateSurf uses them.
    pkData->m_uiWidth = spPixels->GetWidth(0);
    pkData->m_uiHeight = spPixels->GetHeight(0);
    if (!pkData->m_pkSurface)
        pkData->CreateSurf(*spConverted, kTarget.GetD3DFormat());
    pkSource->SetRendererData(pkData);
    return pkData;
}

NiDX9BltSourceData::~NiDX9BltSourceData()
{
    if (m_pkSurface)
        m_pkSurface->Release();
}

// Works on a local surface pointer and stores it in m_pkSurface only after the copy, so a failure
// leaves the member unchanged. The failure paths after creation release the local surface.
bool NiDX9BltSourceData::CreateSurf(const NiPixelData& kPixels, D3DFORMAT eFormat)
{
    IDirect3DDevice9* pkDevice = m_pkRenderer ? m_pkRenderer->GetD3DDevice() : nullptr;
    if (!pkDevice)
        return false;
    IDirect3DSurface9* pkSurface = nullptr;
    // A surface in the system-memory pool can be locked by the CPU and does not have to be
    // released for a device reset.
    HRESULT hr = pkDevice->CreateOffscreenPlainSurface(m_uiWidth, m_uiHeight, eFormat,
                                                       D3DPOOL_SYSTEMMEM, &pkSurface);
    if (FAILED(hr) || !pkSurface)
    {
        NiDX9Trace("NiDX9BltSourceData::CreateSurf> Failed CreateImageSurface - %s",
                   D3DResultName(hr));
        return false;
    }
    // The description supplies the real surface height, which limits the number of rows copied
    // below.
    D3DSURFACE_DESC kDesc{};
    hr = pkSurface->GetDesc(&kDesc);
    if (FAILED(hr))
    {
        NiDX9Trace("NiDX9BltSourceData::CreateSurf> Failed GetDesc - %s", D3DResultName(hr));
        pkSurface->Release();
        return false;
    }
    D3DLOCKED_RECT kLocked{};
    hr = pkSurface->LockRect(&kLocked, nullptr, 0);
    if (FAILED(hr))
    {
        NiDX9Trace("NiDX9BltSourceData::CreateSurf> Failed kLockRect - %s", D3DResultName(hr));
        pkSurface->Release();
        return false;
    }
    // Rows of the top level; never past the level, the row or the pitch.
    const size_t uiRowBytes = size_t(kPixels.GetWidth(0)) * kPixels.GetPixelStride();
    // A pitch that is not positive becomes 0, which makes every row copy below zero bytes long.
    const size_t uiPitch = kLocked.Pitch > 0 ? size_t(kLocked.Pitch) : 0;
    // The row count is the smaller of the surface height and the whole rows in the source. A 64 x
    // 32 image with 4 bytes per pixel has 256-byte rows and 8192 bytes, so 32 rows. A row size of
    // 0 gives no rows and avoids dividing by zero.
    const uint32_t uiRows = uint32_t(
        std::min<size_t>(kDesc.Height, uiRowBytes ? kPixels.GetSizeInBytes(0) / uiRowBytes : 0));
    const uint8_t* pucSource = kPixels.GetPixels(0);
    auto* pucDest = static_cast<uint8_t*>(kLocked.pBits);
    // Source rows are tightly packed while surface rows are a pitch apart. With 400-byte rows and
    // a pitch of 512, row 2 is read at byte 800 and written at byte 1024.
    if (pucSource && pucDest)
        for (uint32_t uiRow = 0; uiRow < uiRows; ++uiRow)
            std::memcpy(pucDest + uiRow * uiPitch, pucSource + uiRow * uiRowBytes,
                        std::min(uiRowBytes, uiPitch));
    pkSurface->UnlockRect();
    m_pkSurface = pkSurface;
    return true;
}
