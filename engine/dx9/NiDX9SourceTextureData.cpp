/*
 * Builds device textures from a source texture's pixels or directly from an image file, and
 * refreshes them when the pixels change. Create chooses a format from the renderer's table,
 * converts the pixels to it and copies the mipmap levels into a managed texture; a missing image,
 * bad size or missing format sends a placeholder image down the same path. Cube maps do this for
 * six faces that must agree in size, levels and format. Update compares the stored revision
 * numbers with the current ones and converts again only on a difference.
 */
#include "engine/dx9/NiDX9SourceTextureData.h"

#include "engine/dx9/D3DResultName.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TextureFormatChoice.h"
#include "engine/dx9/NiDX9Trace.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/PlaceholderPixelData.h"
#include "engine/main/NiSourceCubeMap.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"
#include "engine/system/PathParts.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <strings.h>
#include <vector>

using namespace platform;

namespace
{
// The renderer's table as an array for the format choice.
void GetTable(const NiDX9Renderer* pkRenderer, uint32_t uiTable,
              const NiDX9FormatDesc* apkTable[NiDX9TextureFormatChoice::kTableSize])
{
    // Slots may be null; the cube map path counts on this to detect a table without formats.
    for (uint32_t ui = 0; ui < NiDX9TextureFormatChoice::kTableSize; ++ui)
        apkTable[ui] = pkRenderer->GetTextureFormat(uiTable, ui);
}

const NiDX9FormatDesc* DefaultTextureFormat(const NiDX9Renderer* pkRenderer)
{
    // The default is looked up in the plain texture table, also when a cube map asks for it, and
    // callers check the result for null.
    return pkRenderer->GetTextureFormat(
        NiDX9Renderer::TEXTURE_TABLE,
        pkRenderer->GetDefaultTextureFormat(NiDX9Renderer::TEXTURE_TABLE));
}

bool WantsMipmaps(const TextureFormatPrefs& kPrefs)
{
    // An explicit YES wins and MIP_DEFAULT follows the global setting; any other preference means
    // no mipmaps.
    return kPrefs.m_uiMipMapped == TextureFormatPrefs::YES ||
           (kPrefs.m_uiMipMapped == TextureFormatPrefs::MIP_DEFAULT &&
            NiTexture::GetMipmapByDefault());
}

NiPixelData* ReadImage(const char* pcFileName)
{
    NiImageConverter* pkConverter = NiImageConverter::GetImageConverter();
    // Null when there is no converter or no name. Callers turn that into PLACEHOLDER_NO_IMAGE.
    return pkConverter && pcFileName ? pkConverter->ReadImage(pcFileName, nullptr) : nullptr;
}

const char* PlatformName(NiSourceTexture* pkTexture)
{
    // The platform-specific file name takes precedence; the general name is used when there is
    // none.
    return pkTexture->GetPlatformFileName() ? pkTexture->GetPlatformFileName()
                                            : pkTexture->GetFileName();
}

// The whole file, or empty when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const char* pcFileName)
{
    std::vector<uint8_t> kBytes;
    std::unique_ptr<BinaryStream> spFile = OpenEngineFile(pcFileName, 0, 0x8000);
    if (!spFile || !spFile->IsGood())
        return kBytes;
    uint8_t aucChunk[0x8000];
    for (;;)
    {
        // The length is not known beforehand, so chunks are appended until a read returns 0. Only
        // uiRead bytes are added, since the last chunk is usually short.
        const uint32_t uiRead = spFile->Read(aucChunk, sizeof(aucChunk));
        if (uiRead == 0)
            break;
        kBytes.insert(kBytes.end(), aucChunk, aucChunk + uiRead);
    }
    return kBytes;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Source textures

NiDX9SourceTextureData::~NiDX9SourceTextureData()
{
    ReleaseD3DTexture(m_pkD3DTexture);
}

void NiDX9SourceTextureData::SetFormat(const NiDX9FormatDesc& kEntry)
{
    // Rebuilds the description from the entry's parts, with 0 for the argument before the Direct3D
    // format instead of a value from the entry.
    m_kFormat = NiDX9FormatDesc(kEntry.GetKind(), kEntry.GetBitsPerPixel(), kEntry.GetRedMask(),
                                kEntry.GetGreenMask(), kEntry.GetBlueMask(), kEntry.GetAlphaMask(),
                                0, kEntry.GetD3DFormat());
}

NiPixelData* NiDX9SourceTextureData::Convert(NiPixelData& kPixels, bool bShared) const
{
    NiImageConverter* pkConverter = NiImageConverter::GetImageConverter();
    if (!pkConverter)
        return nullptr;
    // The target format and the mipmap flag come from this object, so both must be settled before
    // Convert is called. For placeholder images the callers set bShared, and the source is then
    // not passed on as the third argument.
    return pkConverter->ConvertPixelData(kPixels, GetEnginePixelFormat(),
                                         bShared ? nullptr : &kPixels, m_bMipmapped);
}

NiDX9SourceTextureData* NiDX9SourceTextureData::Create(NiSourceTexture* pkTexture,
                                                       NiDX9Renderer* pkRenderer)
{
    // Null comes back for missing arguments or a missing device. Past the cube map branch the
    // result is never null, though it may hold no device texture.
    if (!pkTexture || !pkRenderer || !pkRenderer->GetD3DDevice())
        return nullptr;
    // 1. Cube maps.
    if (NiIsKindOf(NiSourceCubeMap, pkTexture))
        return NiDX9SourceCubeMapData::Create(static_cast<NiSourceCubeMap*>(pkTexture), pkRenderer);

    // 2. and 3. The data and the pixels.
    NiDX9SourceTextureData* pkData = new NiDX9SourceTextureData(pkTexture, pkRenderer);
    // The smart pointer keeps the pixels alive until the copy is done, whether they come from the
    // texture, a file or the placeholder.
    NiPixelDataPtr spPixels = pkTexture->GetSourcePixelData();
    if (!spPixels)
    {
        // Direct loading is tried only when the texture holds no pixels in memory. On success
        // conversion is skipped, because the device texture already exists.
        if (pkTexture->GetLoadDirect() &&
            pkData->LoadDirect(PlatformName(pkTexture), pkRenderer, pkTexture->GetFormatPrefs()))
        {
            pkTexture->SetRendererData(pkData);
            return pkData;
        }
        // Reached when direct loading is not wanted or has failed; the image converter then reads
        // the same file.
        spPixels = ReadImage(PlatformName(pkTexture));
    }

    // 4. The failure code, if any, and the format.
    uint32_t uiError = 0;
    const NiDX9FormatDesc* pkEntry = nullptr;
    if (!spPixels)
    {
        uiError = PLACEHOLDER_NO_IMAGE;
    }
    else if (!std::has_single_bit(spPixels->GetWidth(0)) ||
             !std::has_single_bit(spPixels->GetHeight(0)))
    {
        // Each side must be a power of two: 256 x 64 passes, 300 x 256 does not, and neither does
        // a side of 0.
        uiError = PLACEHOLDER_BAD_SIZE;
    }
    else
    {
        const NiDX9FormatDesc* apkTable[NiDX9TextureFormatChoice::kTableSize];
        GetTable(pkRenderer, NiDX9Renderer::TEXTURE_TABLE, apkTable);
        pkEntry = NiDX9TextureFormatChoice::ChooseTextureFormat(
            spPixels->GetPixelFormat(), pkTexture->GetFormatPrefs(), apkTable);
        if (!pkEntry)
            uiError = PLACEHOLDER_NO_FORMAT;
    }
    // Must be set before the loop, because Convert reads it.
    pkData->m_bMipmapped = WantsMipmaps(pkTexture->GetFormatPrefs());

    // 5. to 8. The image (or the error image) converted into the chosen format. A conversion the
    // converter refuses shows the error image of a missing format.
    NiPixelDataPtr spConverted;
    // The second pass exists for a refused conversion: pass 0 fails with the real pixels, uiError
    // becomes PLACEHOLDER_NO_FORMAT, and pass 1 converts the placeholder. If the placeholder
    // itself is refused the loop ends, as there is nothing further to fall back on.
    for (int iAttempt = 0; iAttempt < 2 && !spConverted; ++iAttempt)
    {
        if (uiError)
        {
            spPixels = GetPlaceholderPixelData(pkTexture, uiError);
            pkEntry = DefaultTextureFormat(pkRenderer);
            // Marks the data as showing an error image, which makes Update leave it alone and
            // Convert treat the pixels as shared.
            pkData->m_bReplaced = true;
            if (!pkEntry || !spPixels)
                break;
        }
        // Remembers which revision was converted; Update compares against this number.
        pkData->m_uiPixelRevision = spPixels->GetRevisionID();
        pkData->SetFormat(*pkEntry);
        // The full size of the base level. CreateSurf replaces it with the reduced size when
        // levels are skipped.
        pkData->m_uiWidth = spPixels->GetWidth(0);
        pkData->m_uiHeight = spPixels->GetHeight(0);
        spConverted = pkData->Convert(*spPixels, pkData->m_bReplaced);
        if (!spConverted && !uiError)
            uiError = PLACEHOLDER_NO_FORMAT;
        else if (!spConverted)
            break;
    }

    // 9. to 12. The device texture, the palette, the size; registration.
    if (spConverted)
    {
        if (!pkData->m_pkD3DTexture)
            pkData->CreateSurf(*spConverted);
        if (pkData->m_pkD3DTexture)
            pkData->CopyDataToSurface(*spConverted);
        // The palette is taken from the source pixels, not from the converted ones.
        if (spPixels->GetPalette())
            pkData->SetPalette(spPixels->GetPalette());
        pkData->m_uiTotalBytes = spConverted->GetTotalSizeInBytes();
    }
    // Registered even when no device texture could be made, so the caller still gets a data
    // object.
    pkTexture->SetRendererData(pkData);
    return pkData;
}

bool NiDX9SourceTextureData::CreateSurf(const NiPixelData& kPixels)
{
    IDirect3DDevice9* pkDevice = m_pkRenderer ? m_pkRenderer->GetD3DDevice() : nullptr;
    if (!pkDevice)
        return false;
    const D3DFORMAT eFormat = NiDX9TextureFormatChoice::GetD3DFormat(GetEnginePixelFormat());
    // At least one level is assumed, and the skip count is limited so that one level remains. A
    // 256 x 256 image with 9 levels and a skip of 2 becomes 64 x 64 with 7 levels; a skip of 10 is
    // cut to 8 and leaves 1 x 1 with one level.
    const uint32_t uiLevels = std::max(kPixels.GetNumMipmapLevels(), 1u);
    const uint32_t uiSkip = std::min(m_pkRenderer->GetMipmapSkipLevel(), uiLevels - 1);
    // A side never shrinks below one pixel (a 256 x 1 texture skipping 3 levels is 32 x 1).
    m_uiWidth = std::max(kPixels.GetWidth(0) >> uiSkip, 1u);
    m_uiHeight = std::max(kPixels.GetHeight(0) >> uiSkip, 1u);
    // CopyDataToSurface needs this number to start at the matching source level.
    m_uiSkippedLevels = uiSkip;
    m_uiLevels = uiLevels - uiSkip;

    IDirect3DTexture9* pkTexture = nullptr;
    // In the managed pool Direct3D keeps a system-memory copy, so the texture can be locked for
    // writing and survives a device reset.
    const HRESULT hr = pkDevice->CreateTexture(m_uiWidth, m_uiHeight, m_uiLevels, 0, eFormat,
                                               D3DPOOL_MANAGED, &pkTexture);
    if (FAILED(hr) || !pkTexture)
    {
        NiDX9Trace("NiDX9SourceTextureData::CreateSurf> Failed CreateImageSurface - %s\n",
                   D3DResultName(hr));
        return false;
    }
    m_pkD3DTexture = pkTexture;
    return true;
}

// Copies one source level into one locked surface, for plain textures and cube faces alike. The
// source must already be in the surface's format, as only bytes are moved; pcClass serves just the
// trace messages.
void NiDX9SourceTextureData::CopyLevel(IDirect3DSurface9* pkSurface, const NiPixelData& kPixels,
                                       uint32_t uiLevel, const char* pcClass)
{
    D3DSURFACE_DESC kDesc{};
    HRESULT hr = pkSurface->GetDesc(&kDesc);
    if (FAILED(hr))
    {
        NiDX9Trace("%s::CopyDataToSurface> Failed GetDesc - %s", pcClass, D3DResultName(hr));
        return;
    }
    D3DLOCKED_RECT kLocked{};
    hr = pkSurface->LockRect(&kLocked, nullptr, 0);
    if (FAILED(hr))
    {
        NiDX9Trace("%s::CopyDataToSurface> Failed GetSurfaceLevel - %s", pcClass,
                   D3DResultName(hr));
        return;
    }
    const uint8_t* pucSource = kPixels.GetPixels(uiLevel);
    auto* pucDest = static_cast<uint8_t*>(kLocked.pBits);
    // A negative pitch counts as 0, and then no bytes are copied.
    const uint32_t uiPitch = kLocked.Pitch > 0 ? uint32_t(kLocked.Pitch) : 0;
    const uint32_t uiWidth = kPixels.GetWidth(uiLevel);
    const uint32_t uiHeight = kPixels.GetHeight(uiLevel);
    const uint32_t uiKind = kPixels.GetPixelFormat().GetKind();
    size_t uiRowBytes = 0;
    uint32_t uiRows = 0;
    // The test relies on the DXT kinds being consecutive. They are stored as 4 x 4 pixel blocks,
    // so a row here is a row of blocks.
    if (uiKind >= PixelFormatDesc::DXT1 && uiKind <= PixelFormatDesc::DXT5)
    {
        // A DXT1 block takes 8 bytes and the others 16. A 64 x 64 DXT1 level has 16 rows of 16 * 8
        // = 128 bytes; a 2 x 2 level still needs one whole block, which is why the sides are
        // rounded up.
        const size_t uiBlockBytes = uiKind == PixelFormatDesc::DXT1 ? 8 : 16;
        uiRowBytes = size_t((uiWidth + 3) / 4) * uiBlockBytes;
        uiRows = std::min((uiHeight + 3) / 4, (kDesc.Height + 3) / 4);
    }
    else
    {
        // Uncompressed rows are tightly packed in the source: 64 pixels of 4 bytes make 256 bytes.
        uiRowBytes = size_t(uiWidth) * kPixels.GetPixelStride();
        uiRows = std::min(uiHeight, kDesc.Height);
    }
    // Never read past the level.
    const size_t uiLevelBytes = kPixels.GetSizeInBytes(uiLevel);
    // With rows of 128 bytes and a level of 1024 bytes at most 8 rows are copied. The check for 0
    // guards the division.
    if (uiRowBytes)
        uiRows = uint32_t(std::min<size_t>(uiRows, uiLevelBytes / uiRowBytes));
    if (pucSource && pucDest && uiRows)
    {
        // With equal row lengths one copy covers everything. Otherwise the driver pads its rows,
        // and each row has to start at its own multiple of the pitch.
        if (uiRowBytes == uiPitch)
        {
            std::memcpy(pucDest, pucSource, uiRowBytes * uiRows);
        }
        else
        {
            // The smaller of the two lengths keeps the copy inside both the source row and the
            // surface row.
            const size_t uiCopy = std::min<size_t>(uiPitch, uiRowBytes);
            for (uint32_t uiRow = 0; uiRow < uiRows; ++uiRow)
                std::memcpy(pucDest + size_t(uiRow) * uiPitch, pucSource + uiRow * uiRowBytes,
                            uiCopy);
        }
    }
    // Each successful lock needs this call; the paths that return early have not locked anything.
    pkSurface->UnlockRect();
}

void NiDX9SourceTextureData::CopyDataToSurface(const NiPixelData& kPixels)
{
    // The member is a base pointer that can also hold a cube or volume texture after LoadDirect,
    // so the type is checked before the cast.
    if (!m_pkD3DTexture || m_pkD3DTexture->GetType() != D3DRTYPE_TEXTURE)
        return;
    auto* pkTexture = static_cast<IDirect3DTexture9*>(m_pkD3DTexture);
    const uint32_t uiLevels = kPixels.GetNumMipmapLevels();
    if (m_uiSkippedLevels >= uiLevels)
        return;
    // Device level 0 receives the first source level that was not skipped: with 2 of 9 levels
    // skipped, source levels 2 to 8 go to device levels 0 to 6.
    for (uint32_t ui = 0; ui < uiLevels - m_uiSkippedLevels; ++ui)
    {
        IDirect3DSurface9* pkSurface = nullptr;
        const HRESULT hr = pkTexture->GetSurfaceLevel(ui, &pkSurface);
        if (FAILED(hr) || !pkSurface)
        {
            NiDX9Trace("NiDX9SourceTextureData::CopyDataToSurface> Failed GetSurfaceLevel (%d)- %s",
                       int(ui), D3DResultName(hr));
            return;
        }
        CopyLevel(pkSurface, kPixels, ui + m_uiSkippedLevels, "NiDX9SourceTextureData");
        // GetSurfaceLevel adds a reference, which has to be given back for each level.
        pkSurface->Release();
    }
}

// Creates the device texture from the file's bytes through D3DX, without the engine's converter.
// False at any step makes Create fall back to ReadImage, so a refusal here is not yet an error.
bool NiDX9SourceTextureData::LoadDirect(const char* pcFileName, NiDX9Renderer* pkRenderer,
                                        const TextureFormatPrefs& kPrefs)
{
    // 1. Only BMP, TGA and DDS files.
    IDirect3DDevice9* pkDevice = pkRenderer ? pkRenderer->GetD3DDevice() : nullptr;
    if (!pkDevice || !pcFileName)
        return false;
    PathParts kParts;
    kParts.Split(pcFileName);
    const char* pcExtension = kParts.extension.c_str();
    // The comparison ignores case and includes the dot.
    if (strcasecmp(pcExtension, ".bmp") != 0 && strcasecmp(pcExtension, ".tga") != 0 &&
        strcasecmp(pcExtension, ".dds") != 0)
        return false;

    // 2. The whole file.
    std::vector<uint8_t> kFile = ReadWholeFile(pcFileName);
    // An empty file and an unreadable one look the same here, and both are refused.
    if (kFile.empty())
        return false;

    // 3. and 4. What it holds; bump maps only in bump formats.
    D3DXIMAGE_INFO kInfo{};
    // Reads only the image's description, so an unsuitable file is turned down before a device
    // texture is made.
    if (FAILED(D3DXGetImageInfoFromFileInMemory(kFile.data(), uint32_t(kFile.size()), &kInfo)))
        return false;
    if (kPrefs.m_uiPixelLayout == TextureFormatPrefs::PIX_BUMPMAP)
    {
        // These formats hold signed direction data. A bump map stored in any other format goes
        // back to Create, where the format choice can convert it.
        switch (kInfo.Format)
        {
        case D3DFMT_V8U8:
        case D3DFMT_L6V5U5:
        case D3DFMT_X8L8V8U8:
        case D3DFMT_Q8W8V8U8:
        case D3DFMT_V16U16:
        case D3DFMT_A2W10V10U10:
        case D3DFMT_Q16W16V16U16:
        case D3DFMT_CxV8U8:
            break;
        default:
            return false;
        }
    }

    // 5. The device texture of the file's kind.
    IDirect3DBaseTexture9* pkTexture = nullptr;
    // Starts as a failure, so a resource type without a case below is refused by the check after
    // the switch.
    HRESULT hr = D3DERR_INVALIDCALL;
    switch (kInfo.ResourceType)
    {
    case D3DRTYPE_TEXTURE:
    {
        // D3DX writes through a pointer of the exact texture type, hence the typed local in each
        // case before the assignment to the base pointer.
        IDirect3DTexture9* pk = nullptr;
        hr = D3DXCreateTextureFromFileInMemory(pkDevice, kFile.data(), uint32_t(kFile.size()), &pk);
        pkTexture = pk;
        break;
    }
    case D3DRTYPE_CUBETEXTURE:
    {
        IDirect3DCubeTexture9* pk = nullptr;
        hr = D3DXCreateCubeTextureFromFileInMemory(pkDevice, kFile.data(), uint32_t(kFile.size()),
                                                   &pk);
        pkTexture = pk;
        break;
    }
    case D3DRTYPE_VOLUMETEXTURE:
    {
        IDirect3DVolumeTexture9* pk = nullptr;
        hr = D3DXCreateVolumeTextureFromFileInMemory(pkDevice, kFile.data(), uint32_t(kFile.size()),
                                                     &pk);
        pkTexture = pk;
        break;
    }
    default:
        break;
    }

    // 6. The data from the texture.
    kFile.clear();
    if (FAILED(hr) || !pkTexture)
        return false;
    // On success the reference from D3DX passes to this object. On refusal nobody else holds it,
    // so it is released here.
    if (!InitializeFromD3DTexture(pkTexture))
    {
        pkTexture->Release();
        return false;
    }
    return true;
}

bool NiDX9SourceTextureData::InitializeFromD3DTexture(IDirect3DBaseTexture9* pkTexture)
{
    // The base class goes first, since the code below reads m_uiLevels and m_kFormat.
    if (!NiDX9TextureData::InitializeFromD3DTexture(pkTexture))
        return false;
    m_bMipmapped = m_uiLevels != 1;
    // The size is summed per level as bits * width * height / 8: a 256 x 256 level at 32 bits
    // counts 262144 bytes. The sum is 64 bits wide so that large textures do not overflow it.
    const uint32_t uiBits = NiDX9Renderer::GetD3DFormatBitCount(m_kFormat.GetD3DFormat());
    uint64_t uiTotal = 0;
    for (uint32_t ui = 0; ui < m_uiLevels; ++ui)
    {
        switch (pkTexture->GetType())
        {
        case D3DRTYPE_TEXTURE:
        case D3DRTYPE_CUBETEXTURE:
        {
            D3DSURFACE_DESC kDesc{};
            const HRESULT hr =
                pkTexture->GetType() == D3DRTYPE_TEXTURE
                    ? static_cast<IDirect3DTexture9*>(pkTexture)->GetLevelDesc(ui, &kDesc)
                    : static_cast<IDirect3DCubeTexture9*>(pkTexture)->GetLevelDesc(ui, &kDesc);
            if (SUCCEEDED(hr))
                uiTotal += uint64_t(uiBits) * kDesc.Width * kDesc.Height / 8;
            break;
        }
        case D3DRTYPE_VOLUMETEXTURE:
        {
            D3DVOLUME_DESC kDesc{};
            // Volume levels also multiply by their depth, which shrinks from level to level as
            // well.
            if (SUCCEEDED(
                    static_cast<IDirect3DVolumeTexture9*>(pkTexture)->GetLevelDesc(ui, &kDesc)))
                uiTotal += uint64_t(uiBits) * kDesc.Width * kDesc.Height * kDesc.Depth / 8;
            break;
        }
        default:
            break;
        }
    }
    // The level description of a cube texture covers one face.
    if (pkTexture->GetType() == D3DRTYPE_CUBETEXTURE)
        uiTotal *= 6;
    // A total beyond 32 bits is held at the largest value instead of wrapping round.
    m_uiTotalBytes = uint32_t(std::min<uint64_t>(uiTotal, 0xFFFFFFFFu));
    // Takes over the caller's reference without adding one. The comparison matters: releasing
    // first when both pointers are the same would drop the texture that is about to be kept.
    if (m_pkD3DTexture != pkTexture)
    {
        ReleaseD3DTexture(m_pkD3DTexture);
        m_pkD3DTexture = pkTexture;
    }
    return true;
}

// Records the palette and its revision, and returns true only when one of them changed. The
// revision is needed because a palette can be edited in place while the pointer stays the same; no
// palette counts as revision 0.
bool NiDX9SourceTextureData::SetPalette(NiPalette* pkPalette)
{
    const uint32_t uiRevision = pkPalette ? pkPalette->GetRevision() : 0;
    if (pkPalette == m_spPalette && uiRevision == m_uiPaletteRevision)
        return false;
    m_spPalette = pkPalette;
    m_uiPaletteRevision = uiRevision;
    return true;
}

void NiDX9SourceTextureData::Update()
{
    // An error image has no link to the source pixels, so there is nothing to refresh.
    if (m_bReplaced)
        return;
    auto* pkTexture = static_cast<NiSourceTexture*>(m_pkTexture);
    NiPixelDataPtr spPixels = pkTexture ? pkTexture->GetSourcePixelData() : nullptr;
    // Without pixels in memory, as after a direct load, the device texture stays as it is.
    if (!spPixels)
        return;
    // Called before the test and not inside it: SetPalette also stores the new state, and a
    // short-circuited condition could skip that and cause a needless conversion next time.
    const bool bPaletteChanged = SetPalette(spPixels->GetPalette());
    if (spPixels->GetRevisionID() == m_uiPixelRevision && !bPaletteChanged)
        return;
    NiPixelDataPtr spConverted = Convert(*spPixels, false);
    // Stored whether or not the conversion worked, so a refused revision is not tried again on
    // each Update.
    m_uiPixelRevision = spPixels->GetRevisionID();
    if (spConverted && m_pkD3DTexture)
        CopyDataToSurface(*spConverted);
}

// ---------------------------------------------------------------------------------------------
// Source cube maps

NiDX9SourceCubeMapData* NiDX9SourceCubeMapData::Create(NiSourceCubeMap* pkCubeMap,
                                                       NiDX9Renderer* pkRenderer)
{
    // Unlike the plain texture path, this one returns null on several failures and then registers
    // nothing with the cube map.
    if (!pkCubeMap || !pkRenderer || !pkRenderer->GetD3DDevice())
        return nullptr;

    // 1. Cube formats at all.
    const NiDX9FormatDesc* apkTable[NiDX9TextureFormatChoice::kTableSize];
    GetTable(pkRenderer, NiDX9Renderer::CUBE_TABLE, apkTable);
    if (std::none_of(apkTable, apkTable + NiDX9TextureFormatChoice::kTableSize,
                     [](const NiDX9FormatDesc* pk) { return pk != nullptr; }))
    {
        NiDX9Trace("NiDX9SourceCubeMapData::Create> No Cube Map texture formats supported\n");
        return nullptr;
    }

    // 2. The faces, measured against the first face that has an image.
    NiDX9SourceCubeMapData* pkData = new NiDX9SourceCubeMapData(pkCubeMap, pkRenderer);
    // These smart pointers keep the faces alive; pkFirst is a plain pointer to one of them.
    NiPixelDataPtr aspFaces[kFaces];
    uint32_t auiErrors[kFaces] = {};
    const NiPixelData* pkFirst = nullptr;
    for (uint32_t uiFace = 0; uiFace < kFaces; ++uiFace)
    {
        aspFaces[uiFace] = pkCubeMap->GetFacePixelData(uiFace);
        // Each face can come from memory or from its own file, independently of the others.
        if (!aspFaces[uiFace])
            aspFaces[uiFace] = ReadImage(pkCubeMap->GetFaceFileName(uiFace));
        NiPixelData* pkFace = aspFaces[uiFace];
        if (!pkFace)
        {
            auiErrors[uiFace] = PLACEHOLDER_NO_IMAGE;
            continue;
        }
        pkData->m_auiFaceRevisions[uiFace] = pkFace->GetRevisionID();
        // The reference face must be square with a power-of-two edge. If face 0 is 300 x 300 it is
        // marked as bad and face 1 is tried as the reference.
        if (!pkFirst)
        {
            const uint32_t uiEdge = pkFace->GetWidth(0);
            if (uiEdge != pkFace->GetHeight(0) || !std::has_single_bit(uiEdge))
            {
                auiErrors[uiFace] = PLACEHOLDER_BAD_SIZE;
                continue;
            }
            pkFirst = pkFace;
        }
        else if (pkFace->GetWidth(0) != pkFirst->GetWidth(0) ||
                 pkFace->GetHeight(0) != pkFirst->GetHeight(0) ||
                 pkFace->GetNumMipmapLevels() != pkFirst->GetNumMipmapLevels())
        {
            // Later faces need the reference's size and number of levels, because one cube texture
            // has a single edge length and level count.
            auiErrors[uiFace] = PLACEHOLDER_BAD_SIZE;
        }
        else if (pkFace->GetPixelFormat() != pkFirst->GetPixelFormat())
        {
            // A differing pixel format is reported apart from a wrong size, and so shows a
            // different error image.
            auiErrors[uiFace] = PLACEHOLDER_FACE_MISMATCH;
        }
    }

    // 3. The format, from the first face.
    const NiDX9FormatDesc* pkEntry =
        pkFirst ? NiDX9TextureFormatChoice::ChooseTextureFormat(
                      pkFirst->GetPixelFormat(), pkCubeMap->GetFormatPrefs(), apkTable)
                : nullptr;
    // Covers both cases: no face was usable, or no table entry suits the first face. Faces with an
    // error of their own keep it and the rest get PLACEHOLDER_FACE_MISMATCH, so every face is
    // replaced further down.
    if (!pkEntry)
    {
        for (uint32_t& uiError : auiErrors)
            if (!uiError)
                uiError = PLACEHOLDER_FACE_MISMATCH;
        pkEntry = DefaultTextureFormat(pkRenderer);
    }
    if (!pkEntry)
    {
        // The object is not registered yet, so it has to be deleted here.
        delete pkData;
        return nullptr;
    }
    pkData->SetFormat(*pkEntry);

    // 4. Mipmaps only where the device filters cube maps by level.
    pkData->m_bMipmapped =
        WantsMipmaps(pkCubeMap->GetFormatPrefs()) && pkRenderer->GetMipmapCubeMaps();

    // 5. The faces that are still good, converted.
    NiPixelDataPtr aspConverted[kFaces];
    for (uint32_t uiFace = 0; uiFace < kFaces; ++uiFace)
    {
        // Faces with an error may have no pixels at all, so they must not reach Convert.
        if (auiErrors[uiFace])
            continue;
        aspConverted[uiFace] = pkData->Convert(*aspFaces[uiFace], false);
        if (!aspConverted[uiFace])
            auiErrors[uiFace] = PLACEHOLDER_NO_FORMAT;
    }

    // 6. One replaced face replaces all, so that the six match. Error images are converted to
    // the cube's format like every face (as raw error pixels they would not match it).
    const bool bReplaced =
        std::any_of(auiErrors, auiErrors + kFaces, [](uint32_t uiError) { return uiError != 0; });
    if (bReplaced)
    {
        pkData->m_bReplaced = true;
        for (uint32_t uiFace = 0; uiFace < kFaces; ++uiFace)
        {
            // A good face gets the mismatch code, while a bad one keeps the code that tells what
            // was wrong with it.
            if (!auiErrors[uiFace])
                auiErrors[uiFace] = PLACEHOLDER_FACE_MISMATCH;
            aspFaces[uiFace] = GetPlaceholderPixelData(pkCubeMap, auiErrors[uiFace]);
            if (!aspFaces[uiFace])
            {
                // A replacement callback that makes no image leaves nothing to show.
                delete pkData;
                return nullptr;
            }
            aspConverted[uiFace] = pkData->Convert(*aspFaces[uiFace], true);
            if (!aspConverted[uiFace])
                aspConverted[uiFace] = aspFaces[uiFace];
        }
    }
    pkData->m_uiWidth = pkData->m_uiHeight = aspConverted[0]->GetWidth(0);
    // This product stands only for a replaced cube; otherwise the sizes of the six faces are added
    // up below.
    pkData->m_uiTotalBytes = aspConverted[0]->GetTotalSizeInBytes() * kFaces;
    if (!bReplaced)
    {
        pkData->m_uiTotalBytes = 0;
        for (const NiPixelDataPtr& sp : aspConverted)
            pkData->m_uiTotalBytes += sp->GetTotalSizeInBytes();
    }

    // 7. The cube texture.
    const uint32_t uiLevels =
        pkRenderer->GetMipmapCubeMaps() ? std::max(aspConverted[0]->GetNumMipmapLevels(), 1u) : 1;
    // Stored for CopyFaceToSurface, which never writes more levels than the cube has. Without cube
    // mipmapping on the device this is 1.
    pkData->m_uiLevels = uiLevels;
    IDirect3DCubeTexture9* pkCube = nullptr;
    const HRESULT hr = pkRenderer->GetD3DDevice()->CreateCubeTexture(
        pkData->m_uiWidth, uiLevels, 0,
        NiDX9TextureFormatChoice::GetD3DFormat(pkData->GetEnginePixelFormat()), D3DPOOL_MANAGED,
        &pkCube);
    if (FAILED(hr) || !pkCube)
    {
        NiDX9Trace("NiDX9SourceCubeMapData::CreateSurf> Failed CreateImageSurface - %s\n",
                   D3DResultName(hr));
        delete pkData;
        return nullptr;
    }
    // From here on the data owns the cube texture, and its destructor releases it.
    pkData->m_pkD3DTexture = pkCube;

    // 8. and 9. The faces' pixels, the first face's palette, registration.
    for (uint32_t uiFace = 0; uiFace < kFaces; ++uiFace)
        pkData->CopyFaceToSurface(*aspConverted[uiFace], uiFace);
    // The cube has one palette, and here it comes from face 0.
    if (aspFaces[0] && aspFaces[0]->GetPalette())
        pkData->SetPalette(aspFaces[0]->GetPalette());
    pkCubeMap->SetRendererData(pkData);
    return pkData;
}

// Works like CopyDataToSurface, but without an offset between source and device levels, as the
// cube path skips no levels.
void NiDX9SourceCubeMapData::CopyFaceToSurface(const NiPixelData& kPixels, uint32_t uiFace)
{
    if (!m_pkD3DTexture || m_pkD3DTexture->GetType() != D3DRTYPE_CUBETEXTURE)
        return;
    auto* pkCube = static_cast<IDirect3DCubeTexture9*>(m_pkD3DTexture);
    // The smaller count keeps the loop inside both the cube texture and the face's pixels.
    const uint32_t uiLevels = std::min(m_uiLevels, kPixels.GetNumMipmapLevels());
    for (uint32_t uiLevel = 0; uiLevel < uiLevels; ++uiLevel)
    {
        IDirect3DSurface9* pkSurface = nullptr;
        // The face number is used directly as the Direct3D face, so faces must be stored in the
        // order +X, -X, +Y, -Y, +Z, -Z.
        const HRESULT hr = pkCube->GetCubeMapSurface(D3DCUBEMAP_FACES(uiFace), uiLevel, &pkSurface);
        if (FAILED(hr) || !pkSurface)
        {
            NiDX9Trace("NiDX9SourceCubeMapData::CopyDataToSurface> Failed GetSurfaceLevel (%d)- %s",
                       int(uiLevel), D3DResultName(hr));
            return;
        }
        CopyLevel(pkSurface, kPixels, uiLevel, "NiDX9SourceCubeMapData");
        pkSurface->Release();
    }
}

void NiDX9SourceCubeMapData::Update()
{
    // A replaced cube shows error images on all six faces and is not refreshed.
    if (m_bReplaced)
        return;
    auto* pkCubeMap = static_cast<NiSourceCubeMap*>(m_pkTexture);
    if (!pkCubeMap)
        return;
    bool bPaletteChanged = false;
    bool bPaletteJudged = false;
    for (uint32_t uiFace = 0; uiFace < kFaces; ++uiFace)
    {
        NiPixelData* pkFace = pkCubeMap->GetFacePixelData(uiFace);
        // Only the first face with pixels is compared. Passing each face's palette to SetPalette
        // would report a change every time if the faces had separate palettes.
        if (pkFace && !bPaletteJudged)
        {
            bPaletteChanged = SetPalette(pkFace->GetPalette());
            bPaletteJudged = true;
        }
    }
    for (uint32_t uiFace = 0; uiFace < kFaces; ++uiFace)
    {
        NiPixelDataPtr spFace = pkCubeMap->GetFacePixelData(uiFace);
        // Each face is judged by its own revision, so changing one converts only that one. A
        // changed palette affects all faces that have pixels.
        if (!spFace || (spFace->GetRevisionID() == m_auiFaceRevisions[uiFace] && !bPaletteChanged))
            continue;
        NiPixelDataPtr spConverted = Convert(*spFace, false);
        // As for plain textures, the revision is stored even if the conversion was refused.
        m_auiFaceRevisions[uiFace] = spFace->GetRevisionID();
        if (spConverted && m_pkD3DTexture)
            CopyFaceToSurface(*spConverted, uiFace);
    }
}
