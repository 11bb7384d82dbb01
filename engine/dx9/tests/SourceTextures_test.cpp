// Source textures and cube maps on the recording device: format, pixels, skip levels, updates,
// error images, direct loading of image files, wrapped device textures, default textures, blit
// sources and screen shots.
#include "DX9TestSupport.h"
#include "TextureTestSupport.h"

#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9ImageDecoder.h"
#include "engine/dx9/NiDX9SourceTextureData.h"
#include "engine/dx9/NiDX9TextureFormatChoice.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/NiBltSource.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiSourceCubeMap.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/PlaceholderPixelData.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;
using textest::MakeRgba;
using textest::TestConverter;

namespace
{
// The arguments go in the order layout, mipmaps, alpha, so Prefs(2, 0, 3) asks for pixel layout 2,
// mipmap setting 0 and alpha format 3.
TextureFormatPrefs Prefs(uint32_t uiLayout, uint32_t uiMip, uint32_t uiAlpha)
{
    TextureFormatPrefs k;
    k.m_uiPixelLayout = uiLayout;
    k.m_uiMipMapped = uiMip;
    k.m_uiAlphaFormat = uiAlpha;
    return k;
}

// Builds the description from the four channel masks and the bit count of the device format, so it
// suits formats whose channels are plain bit fields.
PixelFormatDesc DeviceFormat(D3DFORMAT e)
{
    NiDX9FormatDesc k;
    k.SetFromD3DFormat(e);
    PixelFormatDesc kDesc;
    kDesc.InitFromLayout(k.GetRedMask(), k.GetGreenMask(), k.GetBlueMask(), k.GetAlphaMask(),
                         k.GetBitsPerPixel());
    return kDesc;
}

// The value a pixel (RGBA32 bytes) has in a packed device format.
uint32_t InFormat(const uint8_t* pucRgba, D3DFORMAT e)
{
    // Four bytes hold one pixel of up to 32 bits. For a 16-bit format just two of them are copied
    // into v, which starts at zero, so the upper half stays zero and the result compares directly
    // with SurfacePixel.
    uint8_t auc[4] = {};
    const PixelFormatDesc kTarget = DeviceFormat(e);
    // The conversion goes through a common ARGB value: the bytes 03 00 40 FF become 0xFF030040 in
    // A8R8G8B8.
    textest::WriteArgb(kTarget, auc, textest::ReadArgb(PixelFormatDesc::RGBA32(), pucRgba));
    uint32_t v = 0;
    std::memcpy(&v, auc, kTarget.GetBitsPerPixel() / 8);
    return v;
}

// The value a placeholder's pixel has in a packed device format.
uint32_t PlaceholderInFormat(const NiPixelData& kImage, uint32_t x, uint32_t y, D3DFORMAT e)
{
    const PixelFormatDesc& kFormat = kImage.GetPixelFormat();
    uint8_t aucRgba[4] = {};
    // Two steps: the placeholder's own format to RGBA32 bytes, then InFormat to the wanted one.
    // The pixel's offset counts whole rows of width pixels with no padding, unlike a device
    // surface, where SurfacePixel has to use the pitch.
    textest::WriteArgb(PixelFormatDesc::RGBA32(), aucRgba,
                       textest::ReadArgb(kFormat, kImage.GetPixels(0) +
                                                      (y * kImage.GetWidth(0) + x) *
                                                          (kFormat.GetBitsPerPixel() / 8)));
    return InFormat(aucRgba, e);
}

// Reads one pixel straight from the recorded bytes of a surface. Rows are pitch bytes apart, which
// may be more than width times pixel size. A 16-bit pixel lands in the low half of the result, the
// rest is zero.
uint32_t SurfacePixel(RecordingSurface* pkSurface, uint32_t x, uint32_t y)
{
    const uint32_t uiBytes = NiDX9Renderer::GetD3DFormatBitCount(pkSurface->Desc().Format) / 8;
    uint32_t v = 0;
    std::memcpy(&v, pkSurface->Bytes().data() + size_t(y) * pkSurface->Pitch() + x * uiBytes,
                uiBytes);
    return v;
}

// The resource type is checked before the cast, so a cube texture or a null pointer gives null
// instead of a wrongly typed object. The cast goes down through the 2D interface to the recording
// class.
RecordingTexture* AsTexture(IDirect3DBaseTexture9* pk)
{
    return pk && pk->GetType() == D3DRTYPE_TEXTURE
               ? static_cast<RecordingTexture*>(static_cast<IDirect3DTexture9*>(pk))
               : nullptr;
}

RecordingCubeTexture* AsCube(IDirect3DBaseTexture9* pk)
{
    return pk && pk->GetType() == D3DRTYPE_CUBETEXTURE
               ? static_cast<RecordingCubeTexture*>(static_cast<IDirect3DCubeTexture9*>(pk))
               : nullptr;
}

// Fixture that swaps two process-wide settings, the image converter and the prepare-at-once flag,
// for the length of one test. A test makes a texture, calls Prepare to get it onto the device,
// then reads the recorded surfaces to see what arrived.
class SourceTextures : public dx9test::DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        m_pkConverter = new TestConverter;
        // The converter in use has to be fetched before the test's own is installed, otherwise
        // TearDown would have nothing to put back.
        m_spPrevious = NiImageConverter::GetImageConverter();
        NiImageConverter::SetImageConverter(m_pkConverter);
        m_bPrepare = NiSourceTexture::GetPrepareAtOnce();
        // With the flag off, a test chooses the moment of preparation itself by calling Prepare.
        NiSourceTexture::SetPrepareAtOnce(false);
        ASSERT_NE(Create(Windowed()), nullptr);
    }

    void TearDown() override
    {
        // The renderer can be null here: TearDown also runs when creation failed in SetUp, or when
        // a test dropped its renderer and could not make another. The skip level goes back to 0
        // because SkipLevelsLeaveOutTopLevels ends with 3.
        if (renderer)
            renderer->SetMipmapSkipLevel(0);
        NiSourceTexture::SetPrepareAtOnce(m_bPrepare);
        NiImageConverter::SetImageConverter(m_spPrevious);
        m_spPrevious = nullptr;
        // The folder is made by the first WriteFile call, so an empty path means that this test
        // wrote no files.
        if (!m_kFolder.empty())
            std::filesystem::remove_all(m_kFolder);
        DX9Test::TearDown();
    }

    // The argument must really be a NiSourceTexture, since the cast is unchecked. A failed
    // precache is reported but does not stop the test, so the returned data can be null and most
    // callers assert on it before use.
    NiDX9SourceTextureData* Prepare(NiTexture* pkTexture)
    {
        EXPECT_TRUE(renderer->PrecacheTexture(static_cast<NiSourceTexture*>(pkTexture)));
        return static_cast<NiDX9SourceTextureData*>(pkTexture->GetRendererData());
    }

    // Writes a file into a folder of this test process and returns its full path, which also
    // serves as the key for the test converter's files. The process id in the folder name keeps
    // test runs in parallel processes apart.
    std::string WriteFile(const std::string& kName, const std::vector<uint8_t>& kBytes)
    {
        if (m_kFolder.empty())
        {
            m_kFolder = std::filesystem::temp_directory_path() /
                        ("textures_test_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_kFolder);
        }
        const std::string kPath = (m_kFolder / kName).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path reaches code that opens the file.
        std::ofstream(kPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(kBytes.data()), std::streamsize(kBytes.size()));
        return kPath;
    }

    // Tests put images under a file name into m_kFiles and look in m_kReads for the names the
    // converter was asked to read.
    TestConverter* m_pkConverter = nullptr;
    NiImageConverterPtr m_spPrevious;
    bool m_bPrepare = true;
    std::filesystem::path m_kFolder;
};

// A DDS file: header, then the given pixel bytes.
std::vector<uint8_t> Dds(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiMips, uint32_t uiFourCC,
                         uint32_t uiBits, const uint32_t auiMasks[4], uint32_t uiCaps2,
                         uint32_t uiDepth, size_t uiPixelBytes)
{
    // 128 bytes come before the pixels: the 4-byte magic and a header of 124 bytes. Fields that
    // are not set below stay zero.
    std::vector<uint8_t> k(128 + uiPixelBytes, 0);
    auto put = [&k](size_t uiAt, uint32_t v) { std::memcpy(k.data() + uiAt, &v, 4); };
    std::memcpy(k.data(), "DDS ", 4);
    put(4, 124);
    // The mipmap-count flag is set just for files with more than one level. The other flags
    // announce the fields each file has: caps, height, width and pixel format.
    put(8, 0x1007 | (uiMips > 1 ? 0x20000u : 0u));
    put(12, uiHeight);
    put(16, uiWidth);
    put(24, uiDepth);
    put(28, uiMips);
    put(76, 32);
    // A four-character code marks a compressed format. Without one the file is plain RGB, and a
    // nonzero alpha mask adds the alpha flag, so kArgbMasks gives 0x41.
    put(80, uiFourCC ? 0x4u : (0x40u | (auiMasks && auiMasks[3] ? 0x1u : 0u)));
    put(84, uiFourCC);
    put(88, uiBits);
    // Compressed files pass null masks, and the condition then skips the loop and leaves the mask
    // fields zero.
    for (int i = 0; auiMasks && i < 4; ++i)
        put(92 + 4 * i, auiMasks[i]);
    put(112, uiCaps2);
    // Each pixel byte is its file offset times 7, cut to 8 bits, so a test can work out what any
    // position must hold. The first one, at offset 128, is 896 mod 256 = 0x80. As 7 is odd, the
    // pattern repeats after 256 bytes and no sooner.
    for (size_t ui = 128; ui < k.size(); ++ui)
        k[ui] = uint8_t(ui * 7);
    return k;
}

// In the order red, green, blue, alpha, as Dds writes them; the last entry also decides its alpha
// flag.
const uint32_t kArgbMasks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// ---------------------------------------------------------------------------------------------

TEST_F(SourceTextures, ReachTheDeviceInTheChosenFormat)
{
    NiSourceTexturePtr spTexture =
        NiSourceTexture::CreateFromPixelData(MakeRgba(256, 128), Prefs(2, 0, 3));
    NiDX9SourceTextureData* pkData = Prepare(spTexture);
    ASSERT_NE(pkData, nullptr);
    EXPECT_FALSE(pkData->IsReplaced());
    EXPECT_EQ(pkData->GetPixelFormat().GetD3DFormat(), D3DFMT_A8R8G8B8);
    // One level of 256 x 128 pixels with 4 bytes each, 131072 bytes.
    EXPECT_EQ(pkData->GetTotalBytes(), 256u * 128u * 4u);
    EXPECT_EQ(spTexture->GetWidth(), 256u);
    RecordingTexture* pkTexture = AsTexture(pkData->GetD3DTexture());
    ASSERT_NE(pkTexture, nullptr);
    EXPECT_EQ(pkTexture->GetLevelCount(), 1u);
    const D3DSURFACE_DESC& kDesc = pkTexture->Level(0)->Desc();
    EXPECT_EQ(kDesc.Width, 256u);
    EXPECT_EQ(kDesc.Height, 128u);
    EXPECT_EQ(kDesc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(kDesc.Pool, D3DPOOL_MANAGED);
    // Pixel i of the image is (r = i, g = 0, b = 0x40).
    EXPECT_EQ(SurfacePixel(pkTexture->Level(0), 3, 0), 0xFF030040u);
    // This is pixel i = 256 + 5 = 261. Red is a single byte, so it wraps to 5, the same as in the
    // row above.
    EXPECT_EQ(SurfacePixel(pkTexture->Level(0), 5, 1), 0xFF050040u);

    // 16-bit colour with smooth alpha: 4-4-4-4.
    NiSourceTexturePtr spHigh =
        NiSourceTexture::CreateFromPixelData(MakeRgba(4, 4), Prefs(1, 0, 2));
    pkData = Prepare(spHigh);
    ASSERT_NE(AsTexture(pkData->GetD3DTexture()), nullptr);
    EXPECT_EQ(AsTexture(pkData->GetD3DTexture())->Level(0)->Desc().Format, D3DFMT_A4R4G4B4);
    // Each channel keeps its upper four bits: alpha 0xFF becomes F, red and green stay 0, and blue
    // 0x40 becomes 4.
    EXPECT_EQ(SurfacePixel(AsTexture(pkData->GetD3DTexture())->Level(0), 0, 0), 0xF004u);
}

TEST_F(SourceTextures, RowsFollowThePitchOfTheSurface)
{
    // The renderer from SetUp is dropped first, and the padding is set before the next one is
    // created, so that everything this renderer makes already has the wider rows.
    renderer = nullptr;
    driver.Description().surfacePitchPadding = 12;
    ASSERT_NE(Create(Windowed()), nullptr);
    NiSourceTexturePtr spTexture =
        NiSourceTexture::CreateFromPixelData(MakeRgba(8, 8), Prefs(2, 0, 3));
    RecordingTexture* pkTexture = AsTexture(Prepare(spTexture)->GetD3DTexture());
    ASSERT_NE(pkTexture, nullptr);
    // Both checked pixels lie below the first row. A copy that ignored the padding would still get
    // row 0 right and shift the rows after it.
    EXPECT_EQ(SurfacePixel(pkTexture->Level(0), 7, 7), 0xFF3F0040u); // i = 63
    EXPECT_EQ(SurfacePixel(pkTexture->Level(0), 0, 3), 0xFF180040u); // i = 24
}

TEST_F(SourceTextures, PlaceholdersAreMadeInTheDefaultRenderTargetFormat)
{
    const NiDX9FormatDesc* pkTarget = renderer->GetTextureFormat(
        NiDX9Renderer::RENDERTARGET_TABLE, renderer->GetDefaultRenderTargetFormat());
    ASSERT_NE(pkTarget, nullptr);
    const NiPixelData* pkImage = GetPlaceholderPixelData(nullptr, PLACEHOLDER_FACE_MISMATCH);
    ASSERT_NE(pkImage, nullptr);
    EXPECT_EQ(pkImage->GetPixelFormat().GetBitsPerPixel(), pkTarget->GetBitsPerPixel());
    // An equal bit count is not enough, as 5-6-5 and 1-5-5-5 both have 16 bits; the four channel
    // masks settle it.
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_EQ(pkImage->GetPixelFormat().GetMask(c),
                  NiDX9TextureFormatChoice::ToPixelFormat(*pkTarget).GetMask(c));
}

TEST_F(SourceTextures, EachFailureShowsItsErrorImage)
{
    m_pkConverter->m_kFiles["known.tga"] = MakeRgba(16, 16);
    // The sizes fail because 100 and 48 are not powers of two; in the second case the width of 64
    // is fine and the height alone is at fault. "missing.tga" is unknown to the converter, while
    // "known.tga" is found and fails on its bump-map layout.
    struct Case
    {
        NiSourceTexture* pkTexture;
        uint32_t uiCode;
    } kCases[] = {
        {NiSourceTexture::CreateFromPixelData(MakeRgba(100, 100), Prefs(2, 0, 3)),
         PLACEHOLDER_BAD_SIZE},
        {NiSourceTexture::CreateFromPixelData(MakeRgba(64, 48), Prefs(2, 0, 3)),
         PLACEHOLDER_BAD_SIZE},
        {NiSourceTexture::CreateFromFile("missing.tga", Prefs(2, 0, 3)), PLACEHOLDER_NO_IMAGE},
        // The test converter makes no bump formats.
        {NiSourceTexture::CreateFromFile("known.tga", Prefs(4, 0, 3)), PLACEHOLDER_NO_FORMAT},
    };
    for (const Case& k : kCases)
    {
        // The smart pointer takes over the raw pointer from the table, so the texture goes away at
        // the end of its round.
        NiSourceTexturePtr spTexture = k.pkTexture;
        NiDX9SourceTextureData* pkData = Prepare(spTexture);
        ASSERT_NE(pkData, nullptr);
        EXPECT_TRUE(pkData->IsReplaced()) << std::hex << k.uiCode;
        RecordingTexture* pkTexture = AsTexture(pkData->GetD3DTexture());
        ASSERT_NE(pkTexture, nullptr);
        // The error image in the default format (5-6-5 on this device).
        RecordingSurface* pkLevel = pkTexture->Level(0);
        EXPECT_EQ(pkLevel->Desc().Format, D3DFMT_R5G6B5);
        // The error image brings its own size, whatever the source had: 100, 64 or 16 pixels of
        // width.
        EXPECT_EQ(pkLevel->Desc().Width, 8u);
        const NiPixelData* pkError = GetPlaceholderPixelData(nullptr, k.uiCode);
        ASSERT_NE(pkError, nullptr);
        EXPECT_EQ(SurfacePixel(pkLevel, 0, 0), PlaceholderInFormat(*pkError, 0, 0, D3DFMT_R5G6B5))
            << std::hex << k.uiCode;
        // Together with the first pixel, one further along the row and the last pixel of the image
        // show that whole rows and all eight of them were copied.
        EXPECT_EQ(SurfacePixel(pkLevel, 4, 0), PlaceholderInFormat(*pkError, 4, 0, D3DFMT_R5G6B5));
        EXPECT_EQ(SurfacePixel(pkLevel, 7, 7), PlaceholderInFormat(*pkError, 7, 7, D3DFMT_R5G6B5));

        // Update never overwrites the error image.
        if (NiPixelData* pkPixels = spTexture->GetSourcePixelData())
            pkPixels->RaiseRevision();
        // A raised revision normally causes a new upload, which locks the surface. An unchanged
        // lock count therefore proves that the error image was left alone. The missing file has no
        // pixel data, hence the null check above.
        const uint32_t uiLocks = driver.CallCount("Surface.LockRect");
        renderer->PrepareTexture(spTexture, 0, 0);
        EXPECT_EQ(driver.CallCount("Surface.LockRect"), uiLocks);
    }
    // Different codes, different images.
    EXPECT_NE(
        std::memcmp(GetPlaceholderPixelData(nullptr, PLACEHOLDER_NO_IMAGE)->GetPixels(0),
                    GetPlaceholderPixelData(nullptr, PLACEHOLDER_BAD_SIZE)->GetPixels(0),
                    4),
        0);
    // Codes without an image give null, both zero and a value that has the high bit set.
    EXPECT_EQ(GetPlaceholderPixelData(nullptr, 0), nullptr);
    EXPECT_EQ(GetPlaceholderPixelData(nullptr, 0x80000007), nullptr);
}

TEST_F(SourceTextures, SkipLevelsLeaveOutTopLevels)
{
    EXPECT_TRUE(renderer->SetMipmapSkipLevel(2));
    NiSourceTexturePtr spTexture =
        NiSourceTexture::CreateFromPixelData(MakeRgba(256, 256, 9), Prefs(2, 1, 3));
    NiDX9SourceTextureData* pkData = Prepare(spTexture);
    RecordingTexture* pkTexture = AsTexture(pkData->GetD3DTexture());
    ASSERT_NE(pkTexture, nullptr);
    // Nine levels less the two skipped leave seven, and the top one is 256 / 4 = 64 pixels wide.
    EXPECT_EQ(pkTexture->GetLevelCount(), 7u);
    EXPECT_EQ(pkTexture->Level(0)->Desc().Width, 64u);
    EXPECT_EQ(pkData->GetSkippedLevels(), 2u);
    EXPECT_EQ(pkData->GetWidth(), 64u);
    // Device level i holds pixel level i + 2 (green = the level).
    EXPECT_EQ(SurfacePixel(pkTexture->Level(0), 0, 0), 0xFF000240u);
    // The last device level, 6, holds pixel level 8, the 1 x 1 end of the chain, so green is 8.
    EXPECT_EQ(SurfacePixel(pkTexture->Level(6), 0, 0), 0xFF000840u);

    // More skipped levels than there are: only the smallest level stays.
    EXPECT_TRUE(renderer->SetMipmapSkipLevel(20));
    NiSourceTexturePtr spSmall =
        NiSourceTexture::CreateFromPixelData(MakeRgba(8, 8, 4), Prefs(2, 1, 3));
    pkTexture = AsTexture(Prepare(spSmall)->GetD3DTexture());
    ASSERT_NE(pkTexture, nullptr);
    // The 8 x 8 image has four levels, so the skip of 20 is held at 3. What remains is pixel level
    // 3, one pixel with green 3.
    EXPECT_EQ(pkTexture->GetLevelCount(), 1u);
    EXPECT_EQ(pkTexture->Level(0)->Desc().Width, 1u);
    EXPECT_EQ(SurfacePixel(pkTexture->Level(0), 0, 0), 0xFF000340u);

    // A narrow texture keeps at least one pixel per side.
    EXPECT_TRUE(renderer->SetMipmapSkipLevel(3));
    NiSourceTexturePtr spNarrow =
        NiSourceTexture::CreateFromPixelData(MakeRgba(256, 2, 9), Prefs(2, 1, 3));
    pkTexture = AsTexture(Prepare(spNarrow)->GetD3DTexture());
    ASSERT_NE(pkTexture, nullptr);
    // Skipping three levels halves each side three times: 256 becomes 32, while 2 would become 0
    // and is kept at 1.
    EXPECT_EQ(pkTexture->Level(0)->Desc().Width, 32u);
    EXPECT_EQ(pkTexture->Level(0)->Desc().Height, 1u);
}

TEST_F(SourceTextures, PixelAndPaletteRevisionsUploadAgain)
{
    // The test keeps its own pointer to the pixels so that it can change them behind the texture's
    // back.
    NiPixelDataPtr spPixels = MakeRgba(4, 4);
    NiSourceTexturePtr spTexture = NiSourceTexture::CreateFromPixelData(spPixels, Prefs(2, 0, 3));
    NiDX9SourceTextureData* pkData = Prepare(spTexture);
    // This surface is read again after later uploads, so the checks also need those uploads to
    // reuse the same device texture.
    RecordingSurface* pkLevel = AsTexture(pkData->GetD3DTexture())->Level(0);
    // Each copy to the device has to lock a surface, so comparing this count before and after
    // shows whether an upload took place.
    auto Locks = [this] { return driver.CallCount("Surface.LockRect"); };

    // Nothing changed: nothing is copied.
    uint32_t uiLocks = Locks();
    EXPECT_TRUE(renderer->PrepareTexture(spTexture, 0, 0));
    EXPECT_EQ(Locks(), uiLocks);

    // New pixels with a new revision.
    spPixels->GetPixels(0)[0] = 0x77;
    // Raised after the bytes are written, because the renderer compares revisions and not
    // contents. A change without it goes unnoticed, as the 0x55 write below shows.
    spPixels->RaiseRevision();
    renderer->PrepareTexture(spTexture, 0, 0);
    EXPECT_EQ(SurfacePixel(pkLevel, 0, 0), 0xFF770040u);
    EXPECT_EQ(pkData->GetPixelRevision(), spPixels->GetRevisionID());

    // Only the palette's revision changes: uploaded again with the same pixel revision.
    NiPalettePtr spPalette = new NiPalette(false, 16);
    spPixels->SetPalette(spPalette);
    // This call lets the texture data take note of the new palette, so that the later calls start
    // from a known state.
    renderer->PrepareTexture(spTexture, 0, 0);
    EXPECT_EQ(pkData->GetPalette(), spPalette);
    spPixels->GetPixels(0)[0] = 0x55; // no pixel revision
    uiLocks = Locks();
    renderer->PrepareTexture(spTexture, 0, 0);
    EXPECT_EQ(Locks(), uiLocks);
    // The 0x55 written above is still missing on the device. Raising the palette's revision brings
    // a full upload, which is why red turns to 0x55 although the pixel revision stayed the same.
    spPalette->RaiseRevision();
    renderer->PrepareTexture(spTexture, 0, 0);
    EXPECT_GT(Locks(), uiLocks);
    EXPECT_EQ(SurfacePixel(pkLevel, 0, 0), 0xFF550040u);
}

TEST_F(SourceTextures, CubeMapFacesInTheCubeFormat)
{
    NiPixelData* apkFaces[6];
    for (uint32_t f = 0; f < 6; ++f)
    {
        apkFaces[f] = MakeRgba(16, 16);
        // The blue byte of the first pixel marks the face, 0x00 to 0x50, so swapped faces would be
        // noticed.
        apkFaces[f]->GetPixels(0)[2] = uint8_t(0x10 * f);
    }
    NiSourceCubeMapPtr spCube = NiSourceCubeMap::Create(apkFaces, renderer, Prefs(2, 0, 3));
    ASSERT_NE(spCube, nullptr);
    // The renderer was passed to Create, so the data is there at once and no Prepare call is
    // needed.
    auto* pkData = static_cast<NiDX9SourceCubeMapData*>(spCube->GetRendererData());
    ASSERT_NE(pkData, nullptr);
    EXPECT_FALSE(pkData->IsReplaced());
    RecordingCubeTexture* pkCube = AsCube(pkData->GetD3DTexture());
    ASSERT_NE(pkCube, nullptr);
    EXPECT_EQ(pkCube->Face(0, 0)->Desc().Width, 16u);
    EXPECT_EQ(pkCube->Face(0, 0)->Desc().Format, D3DFMT_A8R8G8B8);
    for (uint32_t f = 0; f < 6; ++f)
        EXPECT_EQ(SurfacePixel(pkCube->Face(f, 0), 0, 0), 0xFF000000u | (0x10 * f)) << f;
    // Six faces of 16 x 16 pixels with 4 bytes each, 6144 bytes.
    EXPECT_EQ(pkData->GetTotalBytes(), 6u * 16u * 16u * 4u);

    // A changed face is uploaded again, alone.
    apkFaces[4]->GetPixels(0)[0] = 0x99;
    apkFaces[4]->RaiseRevision();
    const uint32_t uiLocks = driver.CallCount("Surface.LockRect");
    renderer->PrepareTexture(spCube, 0, 0);
    // Exactly one more lock: the five unchanged faces are not touched.
    EXPECT_EQ(driver.CallCount("Surface.LockRect"), uiLocks + 1);
    // Red is the new 0x99; blue is still the mark of face 4, 0x10 * 4 = 0x40.
    EXPECT_EQ(SurfacePixel(pkCube->Face(4, 0), 0, 0), 0xFF990040u);
}

TEST_F(SourceTextures, OneBadFaceReplacesAllSix)
{
    // Face 5 has a valid size of its own but differs from the others, face 0 is not square, and
    // face 3 has the right size in another pixel format. Each bad face sits at a different index,
    // including the first and the last.
    struct Case
    {
        uint32_t uiBadFace;
        NiPixelData* pkBad; // null: missing
        uint32_t uiCode;
    } kCases[] = {
        {2, nullptr, PLACEHOLDER_NO_IMAGE},
        {5, MakeRgba(8, 8), PLACEHOLDER_BAD_SIZE},
        {0, MakeRgba(16, 8), PLACEHOLDER_BAD_SIZE},
        {3, new NiPixelData(16, 16, PixelFormatDesc::RGB24(), 1), PLACEHOLDER_FACE_MISMATCH},
    };
    for (const Case& k : kCases)
    {
        // Holds the bad face's pixels for the whole round; for the missing face it is simply null.
        NiPixelDataPtr spBad = k.pkBad;
        NiPixelData* apkFaces[6];
        for (uint32_t f = 0; f < 6; ++f)
            apkFaces[f] = f == k.uiBadFace ? k.pkBad : MakeRgba(16, 16);
        NiSourceCubeMapPtr spCube = NiSourceCubeMap::Create(apkFaces, renderer, Prefs(2, 0, 3));
        ASSERT_NE(spCube, nullptr);
        auto* pkData = static_cast<NiDX9SourceCubeMapData*>(spCube->GetRendererData());
        EXPECT_TRUE(pkData->IsReplaced());
        RecordingCubeTexture* pkCube = AsCube(pkData->GetD3DTexture());
        ASSERT_NE(pkCube, nullptr);
        // Six faces of the error image's size, each converted into the cube's format.
        EXPECT_EQ(pkCube->Face(0, 0)->Desc().Width, 8u);
        EXPECT_EQ(pkCube->Face(0, 0)->Desc().Format, D3DFMT_A8R8G8B8);
        for (uint32_t f = 0; f < 6; ++f)
        {
            // The bad face shows its own error and the five good ones show the mismatch image, so
            // the picture tells which face is to blame. In the last case both codes are the same.
            const uint32_t uiCode = f == k.uiBadFace ? k.uiCode : PLACEHOLDER_FACE_MISMATCH;
            EXPECT_EQ(SurfacePixel(pkCube->Face(f, 0), 0, 0),
                      PlaceholderInFormat(*GetPlaceholderPixelData(nullptr, uiCode), 0, 0,
                                          D3DFMT_A8R8G8B8))
                << "bad face " << k.uiBadFace << ", face " << f;
        }
        // The total follows the 8 x 8 error faces, 1536 bytes, and not the 6144 bytes that the
        // requested 16 x 16 faces would take.
        EXPECT_EQ(pkData->GetTotalBytes(), 6u * 8u * 8u * 4u);
    }
}

TEST_F(SourceTextures, DirectLoadOfImageFilesAndItsFallBacks)
{
    // A 2D DXT1 file with its mipmaps, read by the texture-file layer itself.
    D3DXSetImageDecoder(nullptr);
    // DXT1 stores a 4 x 4 block in 8 bytes. The 8 x 8 level takes four blocks and each smaller
    // level one, so 32 + 8 + 8 + 8 = 56 bytes. The upper-case extension checks that its case does
    // not matter.
    const std::string kDxt =
        WriteFile("plain.DDS", Dds(8, 8, 4, D3DFMT_DXT1, 0, nullptr, 0, 0, 56));
    NiSourceTexturePtr spTexture =
        NiSourceTexture::CreateFromFile(kDxt.c_str(), Prefs(2, 2, 3), true);
    NiDX9SourceTextureData* pkData = Prepare(spTexture);
    ASSERT_NE(pkData, nullptr);
    RecordingTexture* pkTexture = AsTexture(pkData->GetD3DTexture());
    ASSERT_NE(pkTexture, nullptr);
    EXPECT_EQ(pkTexture->GetLevelCount(), 4u);
    EXPECT_EQ(pkTexture->Level(0)->Desc().Format, D3DFMT_DXT1);
    EXPECT_EQ(pkData->GetPixelFormat().GetD3DFormat(), D3DFMT_DXT1);
    EXPECT_TRUE(pkData->IsMipmapped());
    EXPECT_FALSE(pkData->IsReplaced());
    // The first pixel byte sits at file offset 128 in the Dds pattern; finding it unchanged shows
    // that the blocks were copied without being decoded.
    EXPECT_EQ(pkTexture->Level(0)->Bytes()[0], uint8_t(128 * 7));
    EXPECT_TRUE(m_pkConverter->m_kReads.empty());

    // A bump-map preference refuses the DXT1 file: the image converter reads it instead.
    m_pkConverter->m_kFiles[kDxt] = new NiPixelData(4, 4, PixelFormatDesc::BUMP16(), 1);
    NiSourceTexturePtr spBump = NiSourceTexture::CreateFromFile(kDxt.c_str(), Prefs(4, 0, 3), true);
    pkData = Prepare(spBump);
    // The first direct load left the list of reads empty, so this one entry comes from the
    // bump-map texture.
    ASSERT_EQ(m_pkConverter->m_kReads.size(), 1u);
    EXPECT_EQ(m_pkConverter->m_kReads[0], kDxt);
    EXPECT_EQ(AsTexture(pkData->GetD3DTexture())->Level(0)->Desc().Format, D3DFMT_V8U8);

    // Other kinds of file are never loaded directly.
    const std::string kPng =
        WriteFile("image.png", Dds(8, 8, 1, D3DFMT_DXT1, 0, nullptr, 0, 0, 32));
    // The .png file really holds valid DDS bytes. Loading by content would give a DXT1 texture, so
    // the A8R8G8B8 result below shows that the converter's image was used.
    m_pkConverter->m_kFiles[kPng] = MakeRgba(4, 4);
    NiSourceTexturePtr spPng = NiSourceTexture::CreateFromFile(kPng.c_str(), Prefs(2, 0, 3), true);
    pkData = Prepare(spPng);
    EXPECT_EQ(m_pkConverter->m_kReads.back(), kPng);
    EXPECT_EQ(AsTexture(pkData->GetD3DTexture())->Level(0)->Desc().Format, D3DFMT_A8R8G8B8);

    // A cube-map file becomes a cube texture of the data.
    const std::string kCubeFile =
        WriteFile("sky.dds", Dds(4, 4, 1, 0, 32, kArgbMasks, 0x200 | 0xFC00, 0, 6 * 4 * 4 * 4));
    // The header marks a cube map with all six faces present, and 6 * 4 * 4 * 4 = 384 pixel bytes
    // follow.
    NiSourceTexturePtr spSky =
        NiSourceTexture::CreateFromFile(kCubeFile.c_str(), Prefs(2, 2, 3), true);
    // The data is still that of an ordinary source texture; just the device texture inside it is a
    // cube.
    pkData = Prepare(spSky);
    RecordingCubeTexture* pkCube = AsCube(pkData->GetD3DTexture());
    ASSERT_NE(pkCube, nullptr);
    EXPECT_EQ(pkData->GetWidth(), 4u);
    EXPECT_EQ(pkData->GetTotalBytes(), 6u * 4u * 4u * 4u);
    EXPECT_EQ(pkCube->Face(1, 0)->Bytes()[0], uint8_t((128 + 64) * 7)); // face 1 starts 64 bytes in

    // A damaged file (more levels than the chain has) falls back to the converter as well.
    const std::string kBad = WriteFile("bad.dds", Dds(8, 8, 9, D3DFMT_DXT1, 0, nullptr, 0, 0, 200));
    // An 8 x 8 image has four levels, but the header claims nine. The converter is asked next and
    // has no image under this name, so the texture ends up with an error image.
    NiSourceTexturePtr spBad = NiSourceTexture::CreateFromFile(kBad.c_str(), Prefs(2, 0, 3), true);
    pkData = Prepare(spBad);
    EXPECT_EQ(m_pkConverter->m_kReads.back(), kBad);
    EXPECT_TRUE(pkData->IsReplaced());
    // Puts back the decoder that was switched off at the start of this test, so that tests running
    // afterwards in the same process find it again.
    NiDX9ImageDecoder::Install();
}

TEST_F(SourceTextures, TexturesWrapDeviceTextures)
{
    IDirect3DTexture9* pkD3D = nullptr;
    ASSERT_EQ(renderer->GetD3DDevice()->CreateTexture(32, 16, 2, 0, D3DFMT_A8R8G8B8,
                                                      D3DPOOL_MANAGED, &pkD3D),
              D3D_OK);
    NiPointer<NiDX9Direct3DTexture> spTexture;
    // On success the new texture takes over the caller's reference, which is why pkD3D is not
    // released in this test. The refused texture further down is.
    renderer->CreateTextureFromD3D(spTexture, pkD3D);
    ASSERT_NE(spTexture, nullptr);
    EXPECT_EQ(spTexture->GetWidth(), 32u);
    EXPECT_EQ(spTexture->GetHeight(), 16u);
    EXPECT_EQ(spTexture->GetFormatPrefs(), TextureFormatPrefs{});
    auto* pkData = static_cast<NiDX9TextureData*>(spTexture->GetRendererData());
    EXPECT_EQ(pkData->GetD3DTexture(), pkD3D);
    EXPECT_EQ(pkData->GetLevels(), 2u);
    EXPECT_EQ(pkData->GetPixelFormat().GetD3DFormat(), D3DFMT_A8R8G8B8);
    // Wrapping nothing gives no texture at all, not an empty one.
    EXPECT_EQ(NiDX9Direct3DTexture::Create(nullptr), nullptr);

    // Replacing the device texture; a palettised one is refused and stays the caller's.
    IDirect3DTexture9* pkOther = nullptr;
    ASSERT_EQ(renderer->GetD3DDevice()->CreateTexture(8, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED,
                                                      &pkOther),
              D3D_OK);
    EXPECT_TRUE(renderer->ReplaceD3DTexture(spTexture, pkOther));
    // The size is taken over from the new device texture, so it changes from 32 to 8.
    EXPECT_EQ(spTexture->GetWidth(), 8u);
    NiSourceTexturePtr spSource =
        NiSourceTexture::CreateFromPixelData(MakeRgba(4, 4), Prefs(2, 0, 3));
    // A source texture owns pixels of its own and cannot have its device texture swapped. pkOther
    // is unaffected and still belongs to spTexture.
    EXPECT_FALSE(renderer->ReplaceD3DTexture(spSource, pkOther));
    IDirect3DTexture9* pkPalettised = nullptr;
    // The scratch pool is free of the device's format limits, so a P8 texture can be made even
    // where the device does not offer that format.
    ASSERT_EQ(renderer->GetD3DDevice()->CreateTexture(8, 8, 1, 0, D3DFMT_P8, D3DPOOL_SCRATCH,
                                                      &pkPalettised),
              D3D_OK);
    NiPointer<NiDX9Direct3DTexture> spNone;
    renderer->CreateTextureFromD3D(spNone, pkPalettised);
    EXPECT_EQ(spNone, nullptr);
    // Zero references are left after this release, so the refused call did not keep one of its
    // own.
    EXPECT_EQ(pkPalettised->Release(), 0u);
}

TEST_F(SourceTextures, PurgingReleasesTheDeviceTextures)
{
    // Counted against a starting value, because the renderer may hold textures of its own.
    const uint32_t uiBefore = driver.LiveObjectCount("Texture");
    NiSourceTexturePtr spA = NiSourceTexture::CreateFromPixelData(MakeRgba(4, 4), Prefs(2, 0, 3));
    NiSourceTexturePtr spB = NiSourceTexture::CreateFromPixelData(MakeRgba(8, 8), Prefs(2, 0, 3));
    Prepare(spA);
    Prepare(spB);
    EXPECT_EQ(driver.LiveObjectCount("Texture"), uiBefore + 2);
    // A texture bound to a stage is unbound before it goes.
    renderer->GetRenderStateManager()->SetTexture(
        0, static_cast<NiDX9TextureData*>(spA->GetRendererData())->GetD3DTexture());
    // Purging one texture must leave the other in place, so the count drops by exactly one.
    EXPECT_TRUE(renderer->PurgeTextureRendererData(spB));
    EXPECT_EQ(spB->GetRendererData(), nullptr);
    EXPECT_EQ(driver.LiveObjectCount("Texture"), uiBefore + 1);
    EXPECT_TRUE(renderer->PurgeAllTextures(true));
    EXPECT_EQ(spA->GetRendererData(), nullptr);
    // Asks the device itself rather than the state manager, so a purge that merely cleared a
    // cached state would be caught.
    EXPECT_EQ(Device()->Texture(0), nullptr);
    EXPECT_EQ(driver.LiveObjectCount("Texture"), uiBefore);
}

TEST_F(SourceTextures, DefaultPixelDataAndDefaultTexture)
{
    // 5-6-5 is this device's default 2D format.
    NiPixelData* pkDefault = renderer->GetDefaultPixelData(NiDX9Renderer::TEXTURE_TABLE);
    ASSERT_NE(pkDefault, nullptr);
    EXPECT_EQ(pkDefault->GetWidth(0), 4u);
    EXPECT_EQ(pkDefault->GetHeight(0), 4u);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormat(pkDefault->GetPixelFormat()), D3DFMT_R5G6B5);
    // All bytes at 0xFF make every channel full, which is white in 5-6-5. The level has 4 * 4 * 2
    // = 32 bytes.
    for (uint32_t ui = 0; ui < pkDefault->GetSizeInBytes(0); ++ui)
        EXPECT_EQ(pkDefault->GetPixels(0)[ui], 0xFF);

    NiSourceTexture* pkTexture = renderer->GetDefaultTexture();
    ASSERT_NE(pkTexture, nullptr);
    EXPECT_EQ(pkTexture->GetFormatPrefs(), Prefs(6, 0, 0));
    NiPixelData* pkPixels = pkTexture->GetSourcePixelData();
    ASSERT_NE(pkPixels, nullptr);
    EXPECT_EQ(pkPixels->GetWidth(0), 2u);
    EXPECT_EQ(pkPixels->GetHeight(0), 1u);
    // An OR of 0 means that both bytes are 0, and the AND in the next check gives 0xFF just when
    // both of its bytes are 0xFF.
    EXPECT_EQ(pkPixels->GetPixels(0)[0] | pkPixels->GetPixels(0)[1], 0);
    EXPECT_EQ(pkPixels->GetPixels(0)[2] & pkPixels->GetPixels(0)[3], 0xFF);

    // Without 16-bit formats the default is 32-bit.
    renderer = nullptr;
    // The formats are removed while no renderer exists, so the next one is created on a device
    // that lacks them.
    for (D3DFORMAT e : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4})
        Hal().RemoveFormat(e);
    ASSERT_NE(Create(Windowed()), nullptr);
    pkDefault = renderer->GetDefaultPixelData(NiDX9Renderer::TEXTURE_TABLE);
    ASSERT_NE(pkDefault, nullptr);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormat(pkDefault->GetPixelFormat()), D3DFMT_X8R8G8B8);
}

TEST_F(SourceTextures, FindClosestPixelFormatUsesThe2DTable)
{
    const PixelFormatDesc* pk = renderer->FindClosestPixelFormat(Prefs(1, 0, 0));
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormat(*pk), D3DFMT_R5G6B5);
    pk = renderer->FindClosestPixelFormat(Prefs(2, 0, 1));
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormat(*pk), D3DFMT_A8R8G8B8);
    // The same preferences give A8R8G8B8 for a texture with pixel data in the tests above. Here
    // there is no image to consult, and alpha format 3 gets no answer.
    EXPECT_EQ(renderer->FindClosestPixelFormat(Prefs(2, 0, 3)), nullptr);
}

TEST_F(SourceTextures, BlitSourcesAndScreenShots)
{
    renderer = nullptr;
    NiDX9Renderer::CreationArguments k = Windowed();
    // The screen shots below read the back buffer, so this test needs one that can be locked.
    k.m_uiMultisample = NiDX9Renderer::FBMULTISAMPLES_LOCKABLE;
    ASSERT_NE(Create(k), nullptr);

    NiBltSourcePtr spSource = NiBltSource::Create(MakeRgba(8, 4));
    ASSERT_NE(spSource, nullptr);
    ASSERT_TRUE(renderer->CreateBltSourceData(spSource));
    EXPECT_EQ(spSource->GetWidth(), 8u);
    EXPECT_EQ(spSource->GetHeight(), 4u);
    // The log is cleared after the source data is made, so that the count below covers the copy
    // alone.
    driver.ClearLog();
    renderer->CopyBltSourceToTarget(spSource, nullptr, 10, 20);
    EXPECT_EQ(driver.CallCount("UpdateSurface"), 1u);

    // The screen shot holds the copied pixels in the back buffer's format.
    const NiRect<uint32_t> kRect(10, 17, 20, 23);
    // The rectangle is given as left, right, top, bottom with both ends included: 17 - 10 + 1 = 8
    // columns and 23 - 20 + 1 = 4 rows, exactly the area the 8 x 4 source was copied to.
    NiPixelDataPtr spShot = renderer->TakeScreenShot(&kRect);
    ASSERT_NE(spShot, nullptr);
    EXPECT_EQ(spShot->GetWidth(0), 8u);
    EXPECT_EQ(spShot->GetHeight(0), 4u);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormat(spShot->GetPixelFormat()), D3DFMT_X8R8G8B8);
    uint32_t uiPixel = 0;
    std::memcpy(&uiPixel, spShot->GetPixelPointer(3, 1, 0), 4);
    // Pixel (3, 1) of the source is i = 1 * 8 + 3 = 11, or 0x0B in red. The top byte is masked
    // off, since X8R8G8B8 gives it no meaning.
    EXPECT_EQ(uiPixel & 0xFFFFFF, 0x0B0040u); // i = 11
    const NiRect<uint32_t> kOutside(640, 700, 0, 10);
    EXPECT_EQ(renderer->TakeScreenShot(&kOutside), nullptr);
    // Left lies beyond right, and such a rectangle gives null just like one outside the buffer.
    const NiRect<uint32_t> kReversed(20, 10, 0, 10);
    EXPECT_EQ(renderer->CaptureBackBuffer(&kReversed), nullptr);
    NiPixelDataPtr spAll = renderer->CaptureBackBuffer(nullptr);
    ASSERT_NE(spAll, nullptr);
    EXPECT_EQ(spAll->GetWidth(0), renderer->GetWidth());
    EXPECT_EQ(spAll->GetHeight(0), renderer->GetHeight());
    EXPECT_EQ(spAll->GetNumMipmapLevels(), 1u);
    // The source was placed at (10, 20), so its pixel (3, 1) is found at (13, 21) of the full
    // buffer.
    std::memcpy(&uiPixel, spAll->GetPixelPointer(13, 21, 0), 4);
    EXPECT_EQ(uiPixel & 0xFFFFFF, 0x0B0040u); // the same pixel of the whole buffer

    renderer->PurgeAllBltSourceData();
    // The purge removes the renderer's data while the source object itself lives on.
    EXPECT_EQ(spSource->GetRendererData(), nullptr);
}
} // namespace

namespace
{
TEST_F(SourceTextures, DirectLoadDecodesBmpAndTgaThroughTheEngineReaders)
{
    // Replaces the fixture's test converter with the engine's own for this test; TearDown puts the
    // earlier one back.
    NiImageConverter::SetImageConverter(new NiDevImageConverter);
    // 2 x 2, 24 bits, top-down TGA: blue, green, red bytes per pixel.
    std::vector<uint8_t> kTga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
    // The high digit names the channel (1 blue, 2 green, 3 red) and the low digit the pixel, 0 to
    // 3 from the top left. The first pixel is therefore 0x302010 and the last one 0x332313.
    for (uint8_t uc : {0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x12, 0x22, 0x32, 0x13, 0x23, 0x33})
        kTga.push_back(uc);
    // 2 x 2, 24 bits, bottom-up BMP: rows padded to 4 bytes, the last row first.
    std::vector<uint8_t> kBmp(14 + 40, 0);
    // Takes the byte count because the BMP header mixes 4-byte and 2-byte fields; a 4-byte write
    // to a short field would run into the next one.
    auto put = [&kBmp](size_t uiAt, uint32_t v, size_t uiBytes)
    { std::memcpy(kBmp.data() + uiAt, &v, uiBytes); };
    kBmp[0] = 'B';
    kBmp[1] = 'M';
    // The file size: 14 and 40 bytes of headers plus two rows of 8 bytes, each row being 6 bytes
    // of pixels padded to a multiple of 4.
    put(2, 14 + 40 + 16, 4);
    put(10, 14 + 40, 4);
    put(14, 40, 4);
    put(18, 2, 4);
    // A positive height means that the bottom row is stored first, so the bytes below begin with
    // pixels 2 and 3, followed by two bytes of padding.
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (uint8_t uc :
         {0x12, 0x22, 0x32, 0x13, 0x23, 0x33, 0, 0, 0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0, 0})
        kBmp.push_back(uc);

    // Both files hold the same picture in opposite row order, so one set of checks serves for
    // both.
    for (const std::string& kName : {WriteFile("top.tga", kTga), WriteFile("bottom.bmp", kBmp)})
    {
        NiSourceTexturePtr spTexture =
            NiSourceTexture::CreateFromFile(kName.c_str(), Prefs(2, 0, 3), true);
        NiDX9SourceTextureData* pkData = Prepare(spTexture);
        ASSERT_NE(pkData, nullptr);
        EXPECT_FALSE(pkData->IsReplaced()) << kName;
        RecordingTexture* pkTexture = AsTexture(pkData->GetD3DTexture());
        ASSERT_NE(pkTexture, nullptr) << kName;
        EXPECT_EQ(pkTexture->Level(0)->Desc().Format, D3DFMT_A8R8G8B8);
        // With the rows upside down this pixel would read 0x322212, so the check catches a missed
        // flip in either format. Alpha is masked off because the files carry none.
        EXPECT_EQ(SurfacePixel(pkTexture->Level(0), 0, 0) & 0xFFFFFF, 0x302010u) << kName;
        EXPECT_EQ(SurfacePixel(pkTexture->Level(0), 1, 1) & 0xFFFFFF, 0x332313u) << kName;
    }

    // A damaged file is refused by the reader; the converter cannot read it either.
    kTga.resize(kTga.size() - 5);
    // The cut leaves 25 of 30 bytes: the 18-byte header is whole, but just 7 of the 12 pixel bytes
    // remain.
    const std::string kShort = WriteFile("short.tga", kTga);
    NiSourceTexturePtr spShort =
        NiSourceTexture::CreateFromFile(kShort.c_str(), Prefs(2, 0, 3), true);
    NiDX9SourceTextureData* pkData = Prepare(spShort);
    ASSERT_NE(pkData, nullptr);
    EXPECT_TRUE(pkData->IsReplaced());
}
} // namespace

namespace
{
TEST_F(SourceTextures, TheDeviceFormatsDecideTheChoice)
{
    // All formats: 16-bit alpha for high colour, bump formats for bump images.
    NiSourceTexturePtr spHigh =
        NiSourceTexture::CreateFromPixelData(MakeRgba(4, 4), Prefs(1, 0, 1));
    NiSourceTexturePtr spBump = NiSourceTexture::CreateFromPixelData(
        new NiPixelData(4, 4, PixelFormatDesc::BUMP16(), 1), Prefs(6, 0, 3));
    // Alpha format 1 leads to the format with a single alpha bit, whereas 2 gave 4-4-4-4 in the
    // first test.
    EXPECT_EQ(Prepare(spHigh)->GetPixelFormat().GetD3DFormat(), D3DFMT_A1R5G5B5);
    EXPECT_EQ(Prepare(spBump)->GetPixelFormat().GetD3DFormat(), D3DFMT_V8U8);
    EXPECT_FALSE(static_cast<NiDX9SourceTextureData*>(spBump->GetRendererData())->IsReplaced());

    // A device without 16-bit and bump formats.
    spHigh = nullptr;
    // Both textures are let go before the renderer, as they hold data that it made.
    spBump = nullptr;
    renderer = nullptr;
    // The first four are the 16-bit colour formats and the last three the bump formats, so neither
    // request below can be met as asked.
    for (D3DFORMAT e : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                        D3DFMT_V8U8, D3DFMT_L6V5U5, D3DFMT_X8L8V8U8})
        Hal().RemoveFormat(e);
    ASSERT_NE(Create(Windowed()), nullptr);
    spHigh = NiSourceTexture::CreateFromPixelData(MakeRgba(4, 4), Prefs(1, 0, 1));
    spBump = NiSourceTexture::CreateFromPixelData(
        new NiPixelData(4, 4, PixelFormatDesc::BUMP16(), 1), Prefs(6, 0, 3));
    // High colour falls back to 32 bits and keeps its alpha channel, so this is still a proper
    // upload and not an error image.
    EXPECT_EQ(Prepare(spHigh)->GetPixelFormat().GetD3DFormat(), D3DFMT_A8R8G8B8);
    NiDX9SourceTextureData* pkData = Prepare(spBump);
    // Bump pixels have no such fallback to a colour format, so the texture gets an error image.
    EXPECT_TRUE(pkData->IsReplaced());
    EXPECT_EQ(pkData->GetPixelFormat().GetD3DFormat(), D3DFMT_X8R8G8B8); // the default format
}
} // namespace
