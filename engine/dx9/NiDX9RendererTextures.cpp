// NiDX9Renderer: texture renderer data, format choice, default textures, blit sources and
// screen shots.
#include "engine/dx9/NiDX9BltSourceData.h"
#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9RenderedTextureData.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9SourceTextureData.h"
#include "engine/dx9/NiDX9TextureFormatChoice.h"
#include "engine/main/NiBltSource.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiSourceCubeMap.h"
#include "engine/main/NiSourceTexture.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace platform;

namespace
{
// Guards the creation of texture and blit-source renderer data, which a loading thread may ask
// for while the main thread draws.
std::recursive_mutex g_kTextureDataLock;

// The entry of the format choice for the engine's format preferences, as an engine format.
// One descriptor per table index, shared by every renderer.
const PixelFormatDesc* PixelFormatOfIndex(const NiDX9FormatDesc& kEntry)
{
    // Guards the table and its flags, which are filled on first use and shared by all callers.
    static std::mutex s_kLock;
    static PixelFormatDesc s_akFormats[NiDX9TextureFormatChoice::kTableSize];
    static bool s_abMade[NiDX9TextureFormatChoice::kTableSize] = {};
    // An index outside the table has no slot, so the caller gets null.
    const uint32_t uiIndex = kEntry.GetFormatIndex();
    if (uiIndex >= NiDX9TextureFormatChoice::kTableSize)
        return nullptr;
    std::lock_guard<std::mutex> kGuard(s_kLock);
    // The first entry seen for an index decides the descriptor; later entries with the same index
    // get that one back unchanged.
    if (!s_abMade[uiIndex])
    {
        s_akFormats[uiIndex] = NiDX9TextureFormatChoice::ToPixelFormat(kEntry);
        s_abMade[uiIndex] = true;
    }
    // The pointer stays good after the lock is dropped, because the array is static and a slot is
    // written only once.
    return &s_akFormats[uiIndex];
}

// Bits of the pixel at (x, 0) set to all ones (16- and 32-bit formats; other sizes byte-wise).
void SetPixelBits(NiPixelData& kPixels, uint32_t uiX)
{
    uint8_t* puc = kPixels.GetPixelPointer(uiX, 0, 0);
    if (puc)
        std::memset(puc, 0xFF, kPixels.GetPixelStride());
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Formats

D3DFORMAT NiDX9Renderer::GetD3DFormat(const PixelFormatDesc& kFormat)
{
    return NiDX9TextureFormatChoice::GetD3DFormat(kFormat);
}

// Lines up the texture table's entries by index, nulls included, and lets the format chooser pick
// one. The result is a shared static descriptor that the caller must not free, or null when
// nothing fits.
const PixelFormatDesc* NiDX9Renderer::FindClosestPixelFormat(const TextureFormatPrefs& kPrefs) const
{
    const NiDX9FormatDesc* apkTable[NiDX9TextureFormatChoice::kTableSize];
    for (uint32_t ui = 0; ui < NiDX9TextureFormatChoice::kTableSize; ++ui)
        apkTable[ui] = GetTextureFormat(TEXTURE_TABLE, ui);
    const NiDX9FormatDesc* pkEntry =
        NiDX9TextureFormatChoice::FindClosestFormatForPreferences(kPrefs, apkTable);
    return pkEntry ? PixelFormatOfIndex(*pkEntry) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Default pixel data and default texture

void NiDX9Renderer::BuildDefaultTextures()
{
    // Drops the references of an earlier build first, so building again does not leak them.
    ReleaseDefaultTextures();
    for (uint32_t uiTable = 0; uiTable < TABLE_COUNT; ++uiTable)
    {
        const NiDX9FormatDesc* pkEntry =
            GetTextureFormat(uiTable, GetDefaultTextureFormat(uiTable));
        // A table without a default format keeps the null that the release above left in its slot.
        if (!pkEntry)
            continue;
        NiPixelData* pkPixels =
            new NiPixelData(4, 4, NiDX9TextureFormatChoice::ToPixelFormat(*pkEntry), 1);
        // Every byte of the single 4 by 4 level is set, so all channels are at their highest bit
        // pattern.
        if (uint8_t* puc = pkPixels->GetPixels(0))
            std::memset(puc, 0xFF, pkPixels->GetSizeInBytes(0));
        // The array holds raw pointers, so its reference is counted by hand and given back in
        // ReleaseDefaultTextures.
        pkPixels->IncRefCount();
        m_apkDefaultPixelData[uiTable] = pkPixels;
    }

    const NiDX9FormatDesc* pkEntry =
        GetTextureFormat(TEXTURE_TABLE, GetDefaultTextureFormat(TEXTURE_TABLE));
    if (!pkEntry)
        return;
    // Held by a smart pointer, unlike the table entries, because this function needs the pixels
    // only until the texture has been created from them.
    NiPixelDataPtr spPixels =
        new NiPixelData(2, 1, NiDX9TextureFormatChoice::ToPixelFormat(*pkEntry), 1);
    // Clears both pixels before the second is filled. In a 32-bit format the eight bytes end as
    // four of 0x00 followed by four of 0xFF.
    if (uint8_t* puc = spPixels->GetPixels(0))
        std::memset(puc, 0, spPixels->GetSizeInBytes(0));
    SetPixelBits(*spPixels, 1);
    TextureFormatPrefs kPrefs;
    kPrefs.m_uiPixelLayout = TextureFormatPrefs::PIX_DEFAULT;
    kPrefs.m_uiMipMapped = TextureFormatPrefs::NO;
    kPrefs.m_uiAlphaFormat = 0;
    m_pkDefaultTexture = NiSourceTexture::CreateFromPixelData(spPixels, kPrefs);
    // Another raw member with a hand-counted reference; if creation failed it stays null and
    // GetDefaultPixelData still works.
    if (m_pkDefaultTexture)
        m_pkDefaultTexture->IncRefCount();
}

void NiDX9Renderer::ReleaseDefaultTextures()
{
    // The loop variable is a reference to the slot itself, so the null is stored in the array and
    // a second call finds nothing to release.
    for (NiPixelData*& pkPixels : m_apkDefaultPixelData)
    {
        if (pkPixels)
            pkPixels->DecRefCount();
        pkPixels = nullptr;
    }
    if (m_pkDefaultTexture)
    {
        // Its device texture belongs to this renderer.
        m_pkDefaultTexture->SetRendererData(nullptr);
        // Others may still hold the texture, so this need not destroy it; that is why its renderer
        // data is cleared explicitly beforehand.
        m_pkDefaultTexture->DecRefCount();
        m_pkDefaultTexture = nullptr;
    }
}

// Returns a borrowed pointer without adding a reference; the next build or release gives up the
// renderer's own. A table number out of range yields null.
NiPixelData* NiDX9Renderer::GetDefaultPixelData(uint32_t uiTable) const
{
    return uiTable < TABLE_COUNT ? m_apkDefaultPixelData[uiTable] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Texture renderer data

bool NiDX9Renderer::PrecacheTexture(NiSourceTexture* pkTexture)
{
    if (!pkTexture)
        return false;
    // The test and the creation share one lock, so two threads asking for the same texture cannot
    // both create its data.
    std::lock_guard<std::recursive_mutex> kGuard(g_kTextureDataLock);
    if (pkTexture->GetRendererData())
        return true;
    return NiDX9SourceTextureData::Create(pkTexture, this) != nullptr;
}

bool NiDX9Renderer::PrecacheCubeMap(NiSourceCubeMap* pkCubeMap)
{
    return PrecacheTexture(pkCubeMap);
}

// Finds the texture's data, creating it only for source textures; other kinds must already have
// theirs or the call fails. Success means a device texture exists, not merely that data is
// attached.
bool NiDX9Renderer::PrepareTexture(NiTexture* pkTexture, uint32_t, uint32_t)
{
    if (!pkTexture)
        return false;
    NiDX9TextureData* pkData = nullptr;
    {
        // The lock covers lookup and creation only and is released before the update below.
        std::lock_guard<std::recursive_mutex> kGuard(g_kTextureDataLock);
        // The cast relies on all renderer data attached to textures being NiDX9TextureData.
        pkData = static_cast<NiDX9TextureData*>(pkTexture->GetRendererData());
        if (!pkData)
        {
            if (!NiIsKindOf(NiSourceTexture, pkTexture))
                return false;
            pkData = NiDX9SourceTextureData::Create(static_cast<NiSourceTexture*>(pkTexture), this);
            if (!pkData)
                return false;
        }
    }
    // Runs on every call, for data that already existed as well as for data just made, and before
    // the device texture is tested.
    if (NiDX9SourceTextureData* pkSource = pkData->GetAsSourceTextureData())
        pkSource->Update();
    return pkData->HasD3DTexture();
}

bool NiDX9Renderer::PurgeTextureRendererData(NiTexture* pkTexture)
{
    // Nothing to purge counts as success, unlike the null case in PrecacheTexture.
    if (!pkTexture)
        return true;
    if (pkTexture->GetRendererData())
        pkTexture->SetRendererData(nullptr);
    // A rendered texture whose data a failed reset left unmade is forgotten too.
    if (NiIsKindOf(NiRenderedTexture, pkTexture))
    {
        // Both maps are tried, since erasing a texture that a map does not list changes nothing.
        RemoveRenderedTexture(pkTexture);
        RemoveRenderedCubeMap(pkTexture);
    }
    return true;
}

bool NiDX9Renderer::PurgeAllTextures(bool)
{
    PurgeAllTextureRendererData();
    return true;
}

void NiDX9Renderer::PurgeAllTextureRendererData()
{
    // Held for the whole walk, so PrecacheTexture and PrepareTexture cannot attach new data on
    // another thread meanwhile.
    std::lock_guard<std::recursive_mutex> kGuard(g_kTextureDataLock);
    NiTexture::ForEachTexture(
        [](NiTexture* pkTexture)
        {
            pkTexture->SetRendererData(nullptr);
            return true;
        });
}

void NiDX9Renderer::CreateTextureFromD3D(NiPointer<NiDX9Direct3DTexture>& rspTexture,
                                         IDirect3DBaseTexture9* pkD3DTexture)
{
    // Cleared first, so each failure below leaves the caller with null and not with its former
    // texture.
    rspTexture = nullptr;
    if (!pkD3DTexture)
        return;
    NiPointer<NiDX9Direct3DTexture> spTexture = NiDX9Direct3DTexture::Create(this);
    // The texture is handed out only once its data exists; otherwise the local smart pointer lets
    // go of it.
    if (spTexture && NiDX9Direct3DTextureData::Create(spTexture, this, pkD3DTexture))
        rspTexture = spTexture;
}

bool NiDX9Renderer::ReplaceD3DTexture(NiTexture* pkTexture, IDirect3DBaseTexture9* pkD3DTexture)
{
    // Only textures made to wrap a device texture can take another one. The engine object stays
    // the same, so those who hold it need no update.
    if (!pkTexture || !pkD3DTexture || !NiIsKindOf(NiDX9Direct3DTexture, pkTexture))
        return false;
    return NiDX9Direct3DTextureData::Create(static_cast<NiDX9Direct3DTexture*>(pkTexture), this,
                                            pkD3DTexture) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Blit sources and screen shots

bool NiDX9Renderer::CreateBltSourceData(NiBltSource* pkSource)
{
    if (!pkSource)
        return false;
    // Same lock and same order as PrecacheTexture: existing data is accepted as it is, and
    // creation happens under the lock.
    std::lock_guard<std::recursive_mutex> kGuard(g_kTextureDataLock);
    if (pkSource->GetRendererData())
        return true;
    return NiDX9BltSourceData::Create(pkSource, this) != nullptr;
}

void NiDX9Renderer::PurgeAllBltSourceData()
{
    NiBltSource::ForEachBltSource(
        [](NiBltSource* pkSource)
        {
            pkSource->SetRendererData(nullptr);
            return true;
        });
}

void NiDX9Renderer::CopyBltSourceToTarget(NiBltSource* pkSource, const NiRect<uint32_t>* pkRect,
                                          uint32_t uiX, uint32_t uiY)
{
    if (!pkSource)
        return;
    // Creates nothing itself: the data must have been made earlier through CreateBltSourceData, or
    // the copy is silently skipped.
    auto* pkData = static_cast<NiDX9BltSourceData*>(pkSource->GetRendererData());
    if (!pkData || !pkData->GetSurface())
        return;
    CopyToRenderTarget(pkData->GetSurface(), pkData->GetWidth(), pkData->GetHeight(), pkRect, uiX,
                       uiY);
}

NiPixelData* NiDX9Renderer::TakeScreenShot(const NiRect<uint32_t>* pkRect)
{
    return CaptureBackBuffer(pkRect);
}

// Copies a rectangle of the back buffer, or all of it when pkRect is null, into new pixel data. No
// reference is taken on the result, so the caller must hold it. Null means no usable target, no
// pixel in range, or a failed lock.
NiPixelData* NiDX9Renderer::CaptureBackBuffer(const NiRect<uint32_t>* pkRect)
{
    if (!m_pkBackBufferTarget || !m_pkBackBufferTarget->GetColorSurface() ||
        !m_pkBackBufferTarget->GetPixelFormat())
        return nullptr;
    const uint32_t uiWidth = m_pkBackBufferTarget->GetWidth();
    const uint32_t uiHeight = m_pkBackBufferTarget->GetHeight();

    uint32_t uiLeft = 0, uiTop = 0, uiColumns = uiWidth, uiRows = uiHeight;
    if (pkRect)
    {
        // The top left corner must lie inside the buffer; right and bottom may go past it and are
        // clamped below.
        if (pkRect->m_left >= uiWidth || pkRect->m_top >= uiHeight)
            return nullptr;
        // A reversed rectangle holds no pixel.
        if (pkRect->m_right < pkRect->m_left || pkRect->m_bottom < pkRect->m_top)
            return nullptr;
        uiLeft = pkRect->m_left;
        uiTop = pkRect->m_top;
        // The right edge is inclusive: left 10 and right 19 give 19 + 1 - 10 = 10 columns. The sum
        // is done in 64 bits because a right edge of 0xFFFFFFFF would wrap to 0 in 32. With a
        // width of 800 that case is clamped to 790.
        uiColumns =
            uint32_t(std::min<uint64_t>(uint64_t(pkRect->m_right) + 1 - uiLeft, uiWidth - uiLeft));
        // Rows work the same way: top 500 and bottom 599 in a 600-row buffer give 100.
        uiRows =
            uint32_t(std::min<uint64_t>(uint64_t(pkRect->m_bottom) + 1 - uiTop, uiHeight - uiTop));
    }
    // Whole bytes only, so a format under 8 bits gives 0 and is refused here, before anything is
    // locked.
    const uint32_t uiBytesPerPixel = m_pkBackBufferTarget->GetPixelFormat()->GetBitsPerPixel() / 8;
    if (uiBytesPerPixel == 0 || uiColumns == 0 || uiRows == 0)
        return nullptr;

    IDirect3DSurface9* pkSurface = m_pkBackBufferTarget->GetColorSurface();
    // A RECT excludes its right and bottom edges, unlike pkRect, so the ends are start plus count
    // with nothing subtracted.
    const RECT kLockRect{int32_t(uiLeft), int32_t(uiTop), int32_t(uiLeft + uiColumns),
                         int32_t(uiTop + uiRows)};
    D3DLOCKED_RECT kLocked{};
    // Pixel data is allocated only after the lock succeeds, so this return has nothing to free.
    if (FAILED(pkSurface->LockRect(&kLocked, &kLockRect, D3DLOCK_READONLY)))
        return nullptr;
    NiPixelData* pkPixels = new NiPixelData(
        uiColumns, uiRows,
        NiDX9TextureFormatChoice::ToPixelFormat(*m_pkBackBufferTarget->GetPixelFormat()), 1);
    uint8_t* pucDest = pkPixels->GetPixels(0);
    const size_t uiSourceRow = size_t(uiColumns) * uiBytesPerPixel;
    const size_t uiDestRow = size_t(uiColumns) * pkPixels->GetPixelStride();
    // The two formats may differ in bytes per pixel; taking the smaller row keeps the copy inside
    // both buffers.
    const size_t uiCopy = std::min(uiSourceRow, uiDestRow);
    const auto* pucSource = static_cast<const uint8_t*>(kLocked.pBits);
    // The locked pointer already addresses the rectangle's top left pixel, so no offset is added.
    // Ten columns of 4 bytes copy 40 bytes per row, while the source advances by Pitch, which may
    // be larger. A null destination skips the copy but still reaches the unlock.
    for (uint32_t uiRow = 0; pucDest && uiRow < uiRows; ++uiRow)
        std::memcpy(pucDest + uiRow * uiDestRow, pucSource + size_t(uiRow) * size_t(kLocked.Pitch),
                    uiCopy);
    pkSurface->UnlockRect();
    return pkPixels;
}

// ---------------------------------------------------------------------------------------------
// Rendered textures and cube maps

namespace
{
using RenderedMap = std::vector<std::pair<NiTexture*, NiDX9RenderedTextureData*>>;

// Enters the data under the texture (replacing a null value the reset left).
void EnterRendered(RenderedMap& kMap, NiTexture* pkTexture, NiDX9RenderedTextureData* pkData)
{
    // A linear search that keeps one entry per texture: a known key has its value overwritten in
    // place, and only a new one is appended.
    for (auto& kEntry : kMap)
        if (kEntry.first == pkTexture)
        {
            kEntry.second = pkData;
            return;
        }
    kMap.emplace_back(pkTexture, pkData);
}

void EraseRendered(RenderedMap& kMap, NiTexture* pkTexture)
{
    std::erase_if(kMap, [pkTexture](const auto& kEntry) { return kEntry.first == pkTexture; });
}

// Destroys every value through its texture's link; the keys stay, with null values.
void ReleaseRendered(RenderedMap& kMap)
{
    // The keys are copied because clearing renderer data can remove entries from the map during
    // the walk.
    std::vector<NiTexture*> kKeys;
    for (const auto& kEntry : kMap)
        kKeys.push_back(kEntry.first);
    for (NiTexture* pkTexture : kKeys)
    {
        pkTexture->SetRendererData(nullptr); // the data leaves the map
        // Puts the key back if the line above removed it, so the texture is still known when data
        // is recreated after a reset.
        EnterRendered(kMap, pkTexture, nullptr);
    }
}
} // namespace

bool NiDX9Renderer::CreateRenderedTextureData(NiRenderedTexture* pkTexture)
{
    if (!pkTexture)
        return false;
    // Data that is already attached is kept and the map is left alone, so calling again is
    // harmless to the existing entry.
    if (pkTexture->GetRendererData())
        return true;
    NiDX9RenderedTextureData* pkData = NiDX9RenderedTextureData::Create(pkTexture, this);
    if (!pkData)
        return false;
    // Entered only after creation succeeded; after a reset this replaces the null stored under the
    // same key.
    EnterRendered(m_kRenderedTextures, pkTexture, pkData);
    return true;
}

bool NiDX9Renderer::CreateRenderedCubeMapData(NiRenderedCubeMap* pkCubeMap)
{
    if (!pkCubeMap)
        return false;
    if (pkCubeMap->GetRendererData())
        return true;
    NiDX9RenderedCubeMapData* pkData = NiDX9RenderedCubeMapData::Create(pkCubeMap, this);
    if (!pkData)
        return false;
    // Cube maps follow the same steps but have their own map, so that recreation can cast each key
    // to the right type.
    EnterRendered(m_kRenderedCubeMaps, pkCubeMap, pkData);
    return true;
}

void NiDX9Renderer::RemoveRenderedTexture(NiTexture* pkTexture)
{
    if (!pkTexture)
        return;
    // Erases the key itself, where ReleaseRendered would leave it with a null value, so
    // RecreateRenderedTextureData will not make data for this texture again.
    EraseRendered(m_kRenderedTextures, pkTexture);
    if (pkTexture->GetRendererData())
        pkTexture->SetRendererData(nullptr);
}

void NiDX9Renderer::RemoveRenderedCubeMap(NiTexture* pkCubeMap)
{
    if (!pkCubeMap)
        return;
    EraseRendered(m_kRenderedCubeMaps, pkCubeMap);
    // Skipped when the data is already gone, as it is when PurgeTextureRendererData cleared it
    // first.
    if (pkCubeMap->GetRendererData())
        pkCubeMap->SetRendererData(nullptr);
}

void NiDX9Renderer::ReleaseRenderedTextureData()
{
    // The onscreen targets have dropped their surfaces: drawing cannot be sent back to the back
    // buffer now, so it is made current here, as after the reset.
    m_pkCurrentRenderTarget = m_pkBackBufferTarget;
    // Both maps keep their keys with null values, and those keys are what
    // RecreateRenderedTextureData works from afterwards.
    ReleaseRendered(m_kRenderedTextures);
    ReleaseRendered(m_kRenderedCubeMaps);
}

void NiDX9Renderer::RecreateRenderedTextureData()
{
    // Creation may drop a key (its data failed): walk copies of the keys.
    std::vector<NiTexture*> kKeys;
    for (const auto& kEntry : m_kRenderedTextures)
        kKeys.push_back(kEntry.first);
    // The cast holds because CreateRenderedTextureData enters only rendered textures in this map.
    // A texture that still has its data returns early, and one failure does not stop the others.
    for (NiTexture* pkTexture : kKeys)
        CreateRenderedTextureData(static_cast<NiRenderedTexture*>(pkTexture));
    // The list is reused, so the first map's keys must go before the cube maps are added, or they
    // would be cast to the wrong type.
    kKeys.clear();
    for (const auto& kEntry : m_kRenderedCubeMaps)
        kKeys.push_back(kEntry.first);
    for (NiTexture* pkTexture : kKeys)
        CreateRenderedCubeMapData(static_cast<NiRenderedCubeMap*>(pkTexture));
}
