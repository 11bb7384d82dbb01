// Textures from image files in memory on the recording device: DDS files of every resource type
// read here, other files through the installed decoder, and damaged files refused.
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3dx9/D3DXImageWriter.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace
{
// Builds a DDS file of a 128-byte header and uiPixelBytes of pixel data. The caller picks the
// amount of data freely and nothing here compares it with the sizes in the header, which is how
// the tests make files that contradict themselves. A format is given either as a FourCC or, with
// uiFourCC 0, as a bit count and channel masks.
std::vector<uint8_t> Dds(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiDepth, uint32_t uiMips,
                         uint32_t uiFourCC, uint32_t uiBits, std::vector<uint32_t> kMasks,
                         uint32_t uiCaps2, size_t uiPixelBytes)
{
    std::vector<uint8_t> k(128 + uiPixelBytes, 0);
    // Offsets count from the start of the file, so they include the 4 bytes of the magic. The
    // value is copied in host byte order, which matches the file on a little-endian machine.
    auto put = [&k](size_t uiAt, uint32_t v) { std::memcpy(k.data() + uiAt, &v, 4); };
    std::memcpy(k.data(), "DDS ", 4);
    put(4, 124);
    // The flags for a mip count and for a depth are set just when the value is above 1. The values
    // themselves are written below in any case, so a plain 2D file made with depth 0 carries a 0
    // there.
    put(8, 0x1007 | (uiMips > 1 ? 0x20000u : 0u) | (uiDepth > 1 ? 0x800000u : 0u));
    put(12, uiHeight);
    put(16, uiWidth);
    put(24, uiDepth);
    put(28, uiMips);
    put(76, 32);
    // Callers may leave masks out: three masks mean a format without alpha, and an empty list goes
    // with a FourCC. The missing ones become 0, so the reads of kMasks[3] and of the loop stay in
    // range.
    kMasks.resize(4, 0);
    put(80, uiFourCC ? 0x4u : (0x40u | (kMasks[3] ? 0x1u : 0u)));
    put(84, uiFourCC);
    put(88, uiBits);
    for (int i = 0; i < 4; ++i)
        put(92 + 4 * i, kMasks[i]);
    put(112, uiCaps2);
    // Each pixel byte holds its own offset from the end of the header, modulo 256. A test can thus
    // tell from one byte in a surface which part of the file was copied there: a 32 means offset
    // 32.
    for (size_t ui = 128; ui < k.size(); ++ui)
        k[ui] = uint8_t(ui - 128);
    return k;
}

// Masks in the order red, green, blue, alpha, matching 32-bit A8R8G8B8.
const std::vector<uint32_t> kArgb = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
// The cube bit together with the bits of all six faces, 0x400 to 0x8000. The refusal test passes
// 0x200 with a single face bit to get an incomplete cube.
constexpr uint32_t kCube = 0x200 | 0xFC00;
constexpr uint32_t kVolume = 0x200000;

// Gives each test its own recording driver and device, with no image decoder installed. Tests cast
// the interfaces they get to the Recording types to look at the stored bytes, which is valid
// because this driver made the objects.
class D3DXTexture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_kDriver.Install();
        Direct3DCreate9Function pfnCreate = LoadDirect3D9();
        ASSERT_NE(pfnCreate, nullptr);
        m_pkD3D = pfnCreate(D3D_SDK_VERSION);
        ASSERT_NE(m_pkD3D, nullptr);
        D3DPRESENT_PARAMETERS kParams{};
        kParams.BackBufferFormat = D3DFMT_UNKNOWN;
        kParams.BackBufferCount = 1;
        kParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
        kParams.hDeviceWindow = reinterpret_cast<HWND>(0x100);
        kParams.Windowed = true;
        ASSERT_EQ(m_pkD3D->CreateDevice(0, D3DDEVTYPE_HAL, kParams.hDeviceWindow,
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING, &kParams, &m_pkDevice),
                  D3D_OK);
        // The decoder is a setting shared by the whole process, so the present one is kept for
        // TearDown. Clearing it makes the tests start from the DDS reader alone; a test that needs
        // a decoder installs its own.
        m_pfnDecoder = D3DXGetImageDecoder();
        D3DXSetImageDecoder(nullptr);
    }

    void TearDown() override
    {
        // Whatever decoder a test installed is replaced by the one found in SetUp, so tests don't
        // influence each other.
        D3DXSetImageDecoder(m_pfnDecoder);
        // googletest runs TearDown even after a failed assertion in SetUp, so either pointer may
        // still be null. The device goes first, then the object that created it, and the library
        // is let go last.
        if (m_pkDevice)
            m_pkDevice->Release();
        if (m_pkD3D)
            m_pkD3D->Release();
        FreeDirect3D9();
        // Counted after the fixture has dropped its own objects, so what remains belongs to the
        // test: a texture or surface that was not released fails here. This is why the tests below
        // release even the objects they only looked at briefly.
        EXPECT_EQ(m_kDriver.LiveObjectCount(), 0u);
    }

    RecordingDriver m_kDriver;
    IDirect3D9* m_pkD3D = nullptr;
    IDirect3DDevice9* m_pkDevice = nullptr;
    D3DXImageDecoder m_pfnDecoder = nullptr;
};

// Covers a block-compressed 2D chain, a cube, a volume and a 16-bit format given by masks. Files
// made with depth 0 are expected to report a depth of 1.
TEST_F(D3DXTexture, DescribesDdsFilesOfEveryKind)
{
    struct Case
    {
        // The data sizes follow from the formats. DXT1 takes 8 bytes per 4 x 4 block, so 8 x 4
        // needs 16 bytes and the levels 4 x 2, 2 x 1 and 1 x 1 need one block each. The DXT5 cube
        // has one 16-byte block per face. The volume's levels hold 16, 2 and 1 texels, 76 bytes in
        // all, while the file carries 176, so spare bytes at the end must not make a file invalid.
        std::vector<uint8_t> kFile;
        // The expected answer in the order width, height, depth, levels, format, resource type,
        // file format.
        D3DXIMAGE_INFO kInfo;
    } kCases[] = {
        {Dds(8, 4, 0, 4, D3DFMT_DXT1, 0, {}, 0, 16 + 8 + 8 + 8),
         {8, 4, 1, 4, D3DFMT_DXT1, D3DRTYPE_TEXTURE, D3DXIFF_DDS}},
        {Dds(4, 4, 0, 1, D3DFMT_DXT5, 0, {}, kCube, 6 * 16),
         {4, 4, 1, 1, D3DFMT_DXT5, D3DRTYPE_CUBETEXTURE, D3DXIFF_DDS}},
        {Dds(4, 2, 2, 3, 0, 32, kArgb, kVolume, 4 * 4 * (8 + 2 + 1)),
         {4, 2, 2, 3, D3DFMT_A8R8G8B8, D3DRTYPE_VOLUMETEXTURE, D3DXIFF_DDS}},
        {Dds(2, 2, 0, 1, 0, 16, {0xF800, 0x7E0, 0x1F}, 0, 8),
         {2, 2, 1, 1, D3DFMT_R5G6B5, D3DRTYPE_TEXTURE, D3DXIFF_DDS}},
    };
    for (const Case& k : kCases)
    {
        D3DXIMAGE_INFO kInfo{};
        // An assertion rather than an expectation, since the fields compared below mean nothing
        // when the call fails.
        ASSERT_EQ(
            D3DXGetImageInfoFromFileInMemory(k.kFile.data(), uint32_t(k.kFile.size()), &kInfo),
            D3D_OK);
        EXPECT_EQ(kInfo.Width, k.kInfo.Width);
        EXPECT_EQ(kInfo.Height, k.kInfo.Height);
        EXPECT_EQ(kInfo.Depth, k.kInfo.Depth);
        EXPECT_EQ(kInfo.MipLevels, k.kInfo.MipLevels);
        EXPECT_EQ(kInfo.Format, k.kInfo.Format);
        EXPECT_EQ(kInfo.ResourceType, k.kInfo.ResourceType);
        EXPECT_EQ(kInfo.ImageFileFormat, k.kInfo.ImageFileFormat);
    }
}

// Every file in the table must be refused by the information call and by all three loaders. Most
// entries get ample data, so that the named defect decides and not a lack of bytes.
TEST_F(D3DXTexture, RefusesDamagedDdsFiles)
{
    const std::vector<uint8_t> kGood = Dds(8, 8, 0, 4, D3DFMT_DXT1, 0, {}, 0, 32 + 8 + 8 + 8);
    // One byte short of the 56 that the four levels need, so just the block of the last level is
    // incomplete.
    std::vector<uint8_t> kTruncated(kGood.begin(), kGood.end() - 1);
    std::vector<uint8_t> kBadMagic = kGood;
    kBadMagic[0] = 'X';
    // 100 bytes end inside the 128-byte header, before the reader can have all its fields.
    std::vector<uint8_t> kShortHeader(kGood.begin(), kGood.begin() + 100);
    // An 8 x 8 image has the levels 8, 4, 2 and 1, so a count of 5 is one too many. The cube of 4
    // x 8 faces has exactly its 128 bytes per face, which leaves the shape as the only fault. The
    // 4096 x 4096 image would need 64 MiB and brings 64 bytes, so its size has to be checked
    // against the data before any copying.
    const std::vector<uint8_t> kFiles[] = {
        kTruncated,
        kShortHeader,
        Dds(8, 8, 0, 5, D3DFMT_DXT1, 0, {}, 0, 1000),          // more levels than the chain
        Dds(0, 8, 0, 1, D3DFMT_DXT1, 0, {}, 0, 1000),          // no width
        Dds(8, 8, 0, 1, 0x31495858, 0, {}, 0, 1000),           // unknown FourCC
        Dds(8, 8, 0, 1, 0, 32, {0xFF, 0, 0, 0}, 0, 1000),      // unknown layout
        Dds(4, 4, 0, 1, 0, 32, kArgb, 0x200 | 0x0400, 6 * 64), // a cube with one face
        Dds(4, 8, 0, 1, 0, 32, kArgb, kCube, 6 * 128),         // a cube that is not square
        Dds(4096, 4096, 0, 1, 0, 32, kArgb, 0, 64),            // sizes beyond the bytes
        Dds(60000, 8, 0, 1, 0, 32, kArgb, 0, 64),              // a side beyond any device
    };
    for (const std::vector<uint8_t>& kFile : kFiles)
    {
        D3DXIMAGE_INFO kInfo{};
        EXPECT_NE(D3DXGetImageInfoFromFileInMemory(kFile.data(), uint32_t(kFile.size()), &kInfo),
                  D3D_OK);
        IDirect3DTexture9* pkTexture = nullptr;
        IDirect3DCubeTexture9* pkCube = nullptr;
        IDirect3DVolumeTexture9* pkVolume = nullptr;
        // Only failure is required, not a particular code, because the defects differ in kind.
        EXPECT_FALSE(SUCCEEDED(D3DXCreateTextureFromFileInMemory(
            m_pkDevice, kFile.data(), uint32_t(kFile.size()), &pkTexture)));
        EXPECT_FALSE(SUCCEEDED(D3DXCreateCubeTextureFromFileInMemory(
            m_pkDevice, kFile.data(), uint32_t(kFile.size()), &pkCube)));
        // A refused file must leave the caller's pointer at null, so nobody releases a texture
        // that was never made.
        EXPECT_EQ(pkTexture, nullptr);
        EXPECT_EQ(pkCube, nullptr);
        EXPECT_FALSE(SUCCEEDED(D3DXCreateVolumeTextureFromFileInMemory(
            m_pkDevice, kFile.data(), uint32_t(kFile.size()), &pkVolume)));
    }
    // Not a DDS file and no decoder: nothing can read it.
    const uint8_t aucTga[20] = {0, 0, 2};
    D3DXIMAGE_INFO kInfo{};
    // Bytes without the DDS magic would go to the decoder, and SetUp has removed it.
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(aucTga, sizeof aucTga, &kInfo), D3DXERR_INVALIDDATA);
    // Null data is an error of the caller and gets another code than bytes that can't be read.
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(nullptr, 0, &kInfo), D3DERR_INVALIDCALL);
}

// Checks where the loaders put each part of a file. The bytes made by Dds count up from 0, so the
// expected value at a place in a surface is the offset of that byte in the pixel data.
TEST_F(D3DXTexture, MakesTexturesOfTheFileLevels)
{
    // 2D with mipmaps: each level's bytes in its surface.
    const std::vector<uint8_t> kFile = Dds(8, 8, 0, 4, D3DFMT_DXT1, 0, {}, 0, 32 + 8 + 8 + 8);
    IDirect3DTexture9* pkTexture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(m_pkDevice, kFile.data(), uint32_t(kFile.size()),
                                                &pkTexture),
              D3D_OK);
    // The recording type gives direct access to the bytes of a level without locking it.
    auto* pkRecorded = static_cast<RecordingTexture*>(pkTexture);
    EXPECT_EQ(pkTexture->GetLevelCount(), 4u);
    EXPECT_EQ(pkRecorded->Level(0)->Desc().Format, D3DFMT_DXT1);
    // The short form of the loader takes no pool argument; the textures it makes are expected in
    // the managed pool.
    EXPECT_EQ(pkRecorded->Level(0)->Desc().Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(pkRecorded->Level(0)->Bytes()[0], 0);
    // Level 0 is four DXT1 blocks, offsets 0 to 31. Level 1 starts at 32, level 2 at 40 and level
    // 3 at 48, so the last byte of the chain is 48 + 7 = 55.
    EXPECT_EQ(pkRecorded->Level(1)->Bytes()[0], 32);
    EXPECT_EQ(pkRecorded->Level(3)->Bytes()[7], 48 + 7);
    pkTexture->Release();

    // Cube: the faces follow each other, each with its levels.
    const std::vector<uint8_t> kCubeFile = Dds(2, 2, 0, 2, 0, 32, kArgb, kCube, 6 * (16 + 4));
    IDirect3DCubeTexture9* pkCube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(m_pkDevice, kCubeFile.data(),
                                                    uint32_t(kCubeFile.size()), &pkCube),
              D3D_OK);
    auto* pkRecordedCube = static_cast<RecordingCubeTexture*>(pkCube);
    EXPECT_EQ(pkCube->GetLevelCount(), 2u);
    // A face takes 16 bytes for its 2 x 2 level and 4 for its 1 x 1 level. Face 1 therefore starts
    // at 20 and its second level at 36, and the last byte of face 5 is 100 + 16 + 3 = 119. A
    // loader that read level 0 of all faces first would find 16 at the start of face 1.
    EXPECT_EQ(pkRecordedCube->Face(1, 0)->Bytes()[0], 20);
    EXPECT_EQ(pkRecordedCube->Face(1, 1)->Bytes()[0], 36);
    EXPECT_EQ(pkRecordedCube->Face(5, 1)->Bytes()[3], uint8_t(5 * 20 + 16 + 3));
    pkCube->Release();

    // Volume: slices of each level.
    const std::vector<uint8_t> kVolumeFile = Dds(2, 2, 2, 2, 0, 32, kArgb, kVolume, 32 + 4);
    IDirect3DVolumeTexture9* pkVolume = nullptr;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemory(m_pkDevice, kVolumeFile.data(),
                                                      uint32_t(kVolumeFile.size()), &pkVolume),
              D3D_OK);
    auto* pkRecordedVolume = static_cast<RecordingVolumeTexture*>(pkVolume);
    D3DVOLUME_DESC kDesc{};
    ASSERT_EQ(pkVolume->GetLevelDesc(0, &kDesc), D3D_OK);
    EXPECT_EQ(kDesc.Depth, 2u);
    D3DLOCKED_BOX kBox{};
    ASSERT_EQ(pkVolume->LockBox(0, &kBox, nullptr, 0), D3D_OK);
    // One slice of level 0 is 2 x 2 x 4 = 16 bytes, so the second slice begins with 16. It is
    // found through SlicePitch, because the device decides how far apart slices lie.
    EXPECT_EQ(static_cast<uint8_t*>(kBox.pBits)[kBox.SlicePitch], 16);
    pkVolume->UnlockBox(0);
    // Level 0 fills 32 bytes with both slices, and the single texel of level 1 follows.
    EXPECT_EQ(pkRecordedVolume->Bytes(1)[0], 32);
    pkVolume->Release();

    // A texture of one kind is not made from a file of another.
    IDirect3DCubeTexture9* pkNone = nullptr;
    // kFile is the valid 2D file from above, so its kind is the only reason for the refusal.
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(m_pkDevice, kFile.data(),
                                                    uint32_t(kFile.size()), &pkNone),
              D3DXERR_INVALIDDATA);
}

// The decoder the tests install: a 4 x 2 image of 32-bit pixels with 3 bytes of padding per
// row (row bytes 19), whatever the file.
D3DXIMAGE_FILEFORMAT g_eSeenKind = D3DXIFF_JPG;
// Ignores the file bytes and notes the kind it was called with, so a test can see how the loader
// classified the file. The rows are 16 bytes each, 4 pixels of 4 bytes, and follow each other
// directly, so the second row begins with the value 16.
bool FakeDecoder(D3DXIMAGE_FILEFORMAT eKind, const void*, uint32_t, D3DXDecodedImage& kImage)
{
    g_eSeenKind = eKind;
    kImage.format = D3DFMT_A8R8G8B8;
    D3DXDecodedLevel kLevel;
    kLevel.width = 4;
    kLevel.height = 2;
    kLevel.rowBytes = 16;
    kLevel.rows = 2;
    for (uint32_t ui = 0; ui < 32; ++ui)
        kLevel.bytes.push_back(uint8_t(ui));
    kImage.levels.push_back(kLevel);
    return true;
}

// Keeps the description of two rows of 16 bytes but leaves 20 of the 32 bytes, so the second row
// ends after its first pixel. As it goes through FakeDecoder, it also sets g_eSeenKind to BMP.
bool ShortDecoder(D3DXIMAGE_FILEFORMAT, const void*, uint32_t, D3DXDecodedImage& kImage)
{
    FakeDecoder(D3DXIFF_BMP, nullptr, 0, kImage);
    kImage.levels[0].bytes.resize(20); // fewer bytes than its rows claim
    return true;
}

// Refuses every file and leaves the image as it got it.
bool FailingDecoder(D3DXIMAGE_FILEFORMAT, const void*, uint32_t, D3DXDecodedImage&)
{
    return false;
}

// Runs through the three decoders in turn: one that works, one whose result contradicts itself and
// one that refuses.
TEST_F(D3DXTexture, OtherFilesGoThroughTheDecoder)
{
    const uint8_t aucBmp[8] = {'B', 'M', 1, 2, 3, 4, 5, 6};
    const uint8_t aucTga[8] = {0, 0, 2, 0, 0, 0, 0, 0};
    D3DXSetImageDecoder(&FakeDecoder);
    D3DXIMAGE_INFO kInfo{};
    // The file has just 8 bytes and no sizes in it, so the width of 4 checked below can only come
    // from the decoder.
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(aucBmp, sizeof aucBmp, &kInfo), D3D_OK);
    EXPECT_EQ(g_eSeenKind, D3DXIFF_BMP);
    EXPECT_EQ(kInfo.ImageFileFormat, D3DXIFF_BMP);
    EXPECT_EQ(kInfo.Width, 4u);
    EXPECT_EQ(kInfo.ResourceType, D3DRTYPE_TEXTURE);
    // The decoder is told the kind the bytes announce; TGA has no signature and is the rest.
    const struct
    {
        std::vector<uint8_t> bytes;
        // The first two files carry whole signatures. The third has 7 of the 8 PNG signature
        // bytes, and the fourth has 0 where the JPEG case has its third byte 0xFF; both must fall
        // through to TGA instead of being matched on a part.
        D3DXIMAGE_FILEFORMAT kind;
    } kKinds[] = {
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, D3DXIFF_PNG},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, D3DXIFF_JPG},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, D3DXIFF_TGA}, // cut short
        {{0xFF, 0xD8, 0, 0}, D3DXIFF_TGA},
    };
    for (const auto& kCase : kKinds)
    {
        // kInfo is reused from one case to the next, so a failed call has to stop the test before
        // old values are compared.
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(kCase.bytes.data(), uint32_t(kCase.bytes.size()),
                                                   &kInfo),
                  D3D_OK);
        EXPECT_EQ(g_eSeenKind, kCase.kind);
        EXPECT_EQ(kInfo.ImageFileFormat, kCase.kind);
    }

    // Has to be set before the texture is made. It puts the rows of a surface further apart than
    // their 16 bytes, so a loader that copied the image as one block would put the second row into
    // the padding of the first.
    m_kDriver.Description().surfacePitchPadding = 8;
    IDirect3DTexture9* pkTexture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(m_pkDevice, aucTga, sizeof aucTga, &pkTexture),
              D3D_OK);
    EXPECT_EQ(g_eSeenKind, D3DXIFF_TGA);
    RecordingSurface* pkLevel = static_cast<RecordingTexture*>(pkTexture)->Level(0);
    EXPECT_EQ(pkLevel->Bytes()[0], 0);
    // Reading at Pitch() instead of at 16 finds the start of the second row whatever the padding
    // is.
    EXPECT_EQ(pkLevel->Bytes()[pkLevel->Pitch()], 16); // the second row after the pitch
    pkTexture->Release();

    // A decoder that hands back fewer bytes than it describes is not trusted.
    D3DXSetImageDecoder(&ShortDecoder);
    // The 20 bytes present must be compared with the 32 described before the copy, or the second
    // row would be read past its end.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(m_pkDevice, aucTga, sizeof aucTga, &pkTexture),
              D3DXERR_INVALIDDATA);

    // A DDS file the decoder refuses is still read here; other files are not.
    D3DXSetImageDecoder(&FailingDecoder);
    // One 4 x 4 DXT3 block of 16 bytes.
    const std::vector<uint8_t> kDds = Dds(4, 4, 0, 1, D3DFMT_DXT3, 0, {}, 0, 16);
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(m_pkDevice, kDds.data(), uint32_t(kDds.size()),
                                                &pkTexture),
              D3D_OK);
    // The format is still the one in the file, so the DDS reader handed the blocks on without
    // unpacking them.
    EXPECT_EQ(static_cast<RecordingTexture*>(pkTexture)->Level(0)->Desc().Format, D3DFMT_DXT3);
    pkTexture->Release();
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(m_pkDevice, aucBmp, sizeof aucBmp, &pkTexture),
              D3DXERR_INVALIDDATA);
}
} // namespace

namespace
{
// A managed A8R8G8B8 or DXT5 texture of one level, filled with texels (ARGB words) when given.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height,
                               D3DFORMAT format, const std::vector<uint32_t>& texels = {})
{
    IDirect3DTexture9* texture = nullptr;
    // One level, no usage flags. A null result tells the caller of the failure; the tests assert
    // on the pointers they get.
    if (D3DXCreateTexture(device, width, height, 1, 0, format, D3DPOOL_MANAGED, &texture) != D3D_OK)
        return nullptr;
    // Without texels the contents are left as created, which is enough for a texture that serves
    // as the target of a load.
    if (!texels.empty())
    {
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(0, &surface);
        D3DLOCKED_RECT locked{};
        surface->LockRect(&locked, nullptr, 0);
        // Rows are copied one by one because Pitch may be larger than width * 4. This works for
        // 32-bit formats only: a DXT5 surface is stored in blocks of four rows, so such textures
        // are made without texels. The vector must hold width * height words.
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * width],
                        width * 4);
        surface->UnlockRect();
        surface->Release();
    }
    return texture;
}

// The counterpart of MakeTexture: reads level 0 back as tightly packed ARGB words, leaving out the
// pitch. The texture must have a 32-bit format and at least the given size, since neither is
// checked.
std::vector<uint32_t> Texels(IDirect3DTexture9* texture, uint32_t width, uint32_t height)
{
    std::vector<uint32_t> texels(width * height);
    IDirect3DSurface9* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    D3DLOCKED_RECT locked{};
    surface->LockRect(&locked, nullptr, 0);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&texels[y * width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                    width * 4);
    surface->UnlockRect();
    surface->Release();
    return texels;
}

// Loads level 0 of one texture from level 0 of another, with the default filter and no colour key.
// A null rectangle stands for the whole surface. The result is returned unchecked, as some callers
// expect a refusal.
HRESULT Load(IDirect3DTexture9* to, IDirect3DTexture9* from, const RECT* toRect = nullptr,
             const RECT* fromRect = nullptr)
{
    IDirect3DSurface9* a = nullptr;
    IDirect3DSurface9* b = nullptr;
    to->GetSurfaceLevel(0, &a);
    from->GetSurfaceLevel(0, &b);
    const HRESULT hr = D3DXLoadSurfaceFromSurface(a, nullptr, toRect, b, nullptr, fromRect,
                                                  D3DX_DEFAULT, 0);
    // GetSurfaceLevel added a reference to each surface. They are given back on failure too, or
    // the live object count in TearDown would not reach 0.
    a->Release();
    b->Release();
    return hr;
}
} // namespace

// The longer side decides the length of the chain, while the shorter one stays at 1 once it gets
// there.
TEST_F(D3DXTexture, CreatedTexturesGetTheFullChainForLevelsZero)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_pkDevice, 8, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u); // 8x2, 4x1, 2x1, 1x1
    texture->Release();
    // A side of 0 is refused as a bad call and not rounded up to 1.
    EXPECT_EQ(D3DXCreateTexture(m_pkDevice, 0, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
}

TEST_F(D3DXTexture, SurfaceLoadsConvertThroughDxt5AndScaleByPointSampling)
{
    // Colours that 5-6-5 holds exactly, with alpha 255 and 0.
    std::vector<uint32_t> source(16, 0xFFFF0000u);
    // The upper two rows stay opaque red and the lower two become transparent blue. The 4 x 4
    // image is a single DXT5 block, and its two colours and two alpha values can be stored as the
    // end points of that block, so nothing has to be interpolated.
    for (uint32_t i = 8; i < 16; ++i)
        source[i] = 0x000000FFu;
    IDirect3DTexture9* plain = MakeTexture(m_pkDevice, 4, 4, D3DFMT_A8R8G8B8, source);
    IDirect3DTexture9* packed = MakeTexture(m_pkDevice, 4, 4, D3DFMT_DXT5);
    IDirect3DTexture9* back = MakeTexture(m_pkDevice, 4, 4, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(plain && packed && back);
    // Packs into DXT5 and unpacks again. The comparison is exact, which holds only for colours
    // chosen like these; most others would come back slightly changed.
    ASSERT_EQ(Load(packed, plain), D3D_OK);
    ASSERT_EQ(Load(back, packed), D3D_OK);
    EXPECT_EQ(Texels(back, 4, 4), source);

    // A 2 x 2 corner stretched over a 4 x 4 target: every texel doubled.
    IDirect3DTexture9* big = MakeTexture(m_pkDevice, 4, 4, D3DFMT_A8R8G8B8);
    // Left 0, top 2, right 2, bottom 4, with right and bottom exclusive. These are the two
    // leftmost texels of the lower rows, all blue, so the whole target must turn blue; a red texel
    // would mean that the source rectangle was ignored or misread.
    const RECT corner{0, 2, 2, 4};
    ASSERT_EQ(Load(big, plain, nullptr, &corner), D3D_OK);
    EXPECT_EQ(Texels(big, 4, 4), std::vector<uint32_t>(16, 0x000000FFu));
    // The right edge of 5 lies one past the 4 texel width. Such a rectangle is refused, not
    // clipped.
    const RECT outside{0, 0, 5, 4};
    EXPECT_EQ(Load(big, plain, nullptr, &outside), D3DERR_INVALIDCALL);

    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_pkDevice, 4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &other),
              D3D_OK);
    // R5G6B5 is a valid texture format, as the creation above shows, but a load that would have to
    // convert to it is answered as not available.
    EXPECT_EQ(Load(other, plain), D3DERR_NOTAVAILABLE);
    for (IDirect3DTexture9* t : {plain, packed, back, big, other})
        t->Release();
}

// Repeats the cube and volume loads through files on disk, where a file may also be empty or
// absent. The good files are the same as in the memory test, so the same bytes are expected in the
// same places.
TEST_F(D3DXTexture, CubeAndVolumeTexturesFromFiles)
{
    const std::vector<uint8_t> kCubeFile = Dds(2, 2, 0, 2, 0, 32, kArgb, kCube, 6 * (16 + 4));
    const std::vector<uint8_t> kVolumeFile = Dds(2, 2, 2, 2, 0, 32, kArgb, kVolume, 32 + 4);
    std::vector<uint8_t> kShortVolume = kVolumeFile;
    // Takes 3 of the 4 bytes of the 1 x 1 x 1 level away, while level 0 stays complete.
    kShortVolume.resize(kShortVolume.size() - 3);
    // The header claims 4 x 4 x 4 but carries the data of 2 x 2 x 2.
    std::vector<uint8_t> kBigClaim = Dds(4, 4, 4, 1, 0, 32, kArgb, kVolume, 32 + 4);
    const std::string kFolder = ::testing::TempDir();
    // Writes the bytes to the temporary folder and returns the path. Opening with "wb" creates the
    // file even when there is nothing to write, which gives the empty file. If the file can't be
    // opened, the expectation reports it and the path is returned all the same.
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = kFolder + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file)
        {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path;
    };
    const std::string kCubePath = write("tamber_cube.dds", kCubeFile);
    const std::string kVolumePath = write("tamber_volume.dds", kVolumeFile);
    const std::string kShortPath = write("tamber_short.dds", kShortVolume);
    const std::string kBigPath = write("tamber_big.dds", kBigClaim);
    const std::string kEmptyPath = write("tamber_empty.dds", {});
    // Only the name is formed; no file is written under it.
    const std::string kMissingPath = kFolder + "tamber_no_such_file.dds";

    struct Case
    {
        // A reference, so the path strings above have to outlive the table.
        const std::string& path;
        bool cube;
        HRESULT expected;
    };
    // Each good file is loaded once as its own kind and once as the other. The big claim needs 4 x
    // 4 x 4 x 4 = 256 bytes and has 36.
    const Case kCases[] = {
        {kCubePath, true, D3D_OK},
        {kVolumePath, false, D3D_OK},
        {kVolumePath, true, D3DXERR_INVALIDDATA}, // wrong kind
        {kCubePath, false, D3DXERR_INVALIDDATA},
        {kShortPath, false, D3DXERR_INVALIDDATA}, // short data
        {kBigPath, false, D3DXERR_INVALIDDATA},   // sizes that disagree with the data
        {kEmptyPath, true, D3DXERR_INVALIDDATA},
        {kMissingPath, false, D3DXERR_INVALIDDATA},
    };
    for (const Case& c : kCases)
    {
        if (c.cube)
        {
            IDirect3DCubeTexture9* pkCube = nullptr;
            EXPECT_EQ(D3DXCreateCubeTextureFromFile(m_pkDevice, c.path.c_str(), &pkCube),
                      c.expected)
                << c.path;
            // The pointer must be set exactly when success was expected, so a refused file may not
            // leave a texture behind.
            EXPECT_EQ(pkCube != nullptr, c.expected == D3D_OK) << c.path;
            if (pkCube)
            {
                // The last byte of the sixth face, 119, shows that the whole file arrived.
                EXPECT_EQ(static_cast<RecordingCubeTexture*>(pkCube)->Face(5, 1)->Bytes()[3],
                          uint8_t(5 * 20 + 16 + 3));
                pkCube->Release();
            }
        }
        else
        {
            IDirect3DVolumeTexture9* pkVolume = nullptr;
            EXPECT_EQ(D3DXCreateVolumeTextureFromFile(m_pkDevice, c.path.c_str(), &pkVolume),
                      c.expected)
                << c.path;
            EXPECT_EQ(pkVolume != nullptr, c.expected == D3D_OK) << c.path;
            if (pkVolume)
            {
                // The single texel of level 1 starts at 32, after the two slices of level 0.
                EXPECT_EQ(static_cast<RecordingVolumeTexture*>(pkVolume)->Bytes(1)[0], 32);
                pkVolume->Release();
            }
        }
    }
    IDirect3DCubeTexture9* pkNone = nullptr;
    // A null path is a bad call, whereas a name without a file counts as invalid data in the table
    // above.
    EXPECT_EQ(D3DXCreateCubeTextureFromFile(m_pkDevice, nullptr, &pkNone), D3DERR_INVALIDCALL);
}

// Fills a DXT3 chain by scaling, checks the averages, then sends the chain through a DDS file and
// compares it level by level.
TEST_F(D3DXTexture, Dxt3LevelsAreBoxFilteredAndSavedWithTheirChain)
{
    // Left half opaque red, right half transparent blue: the 2 x 1 level averages each half,
    // the 1 x 1 level the whole.
    std::vector<uint32_t> source(8 * 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            source[y * 8 + x] = x < 4 ? 0xFFFF0000u : 0x000000FFu;
    IDirect3DTexture9* plain = MakeTexture(m_pkDevice, 8, 4, D3DFMT_A8R8G8B8, source);
    IDirect3DTexture9* packed = nullptr;
    // Levels 0 asks for the full chain: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    ASSERT_EQ(D3DXCreateTexture(m_pkDevice, 8, 4, 0, 0, D3DFMT_DXT3, D3DPOOL_MANAGED, &packed),
              D3D_OK);
    ASSERT_EQ(packed->GetLevelCount(), 4u);
    IDirect3DSurface9* from = nullptr;
    plain->GetSurfaceLevel(0, &from);
    // Each level is made from the full-size source and not from the level above it, so rounding in
    // one level doesn't carry over to the next.
    for (uint32_t level = 0; level < 4; ++level)
    {
        IDirect3DSurface9* to = nullptr;
        packed->GetSurfaceLevel(level, &to);
        EXPECT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr,
                                             D3DX_DEFAULT, 0),
                  D3D_OK)
            << level;
        to->Release();
    }
    from->Release();
    // Reads any level as ARGB words, with block-compressed formats unpacked on the way. Width and
    // height are filled in by the call; the tests look at the number of texels instead.
    const auto levelTexels = [](IDirect3DTexture9* texture, uint32_t level) {
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(level, &surface);
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> argb;
        EXPECT_EQ(D3DXReadSurfaceTexels(surface, nullptr, width, height, argb), D3D_OK);
        surface->Release();
        return argb;
    };
    EXPECT_EQ(levelTexels(packed, 0), source); // exact in 5-6-5 and 4-bit alpha
    // Each texel of the 2 x 1 level covers a 4 x 4 area that lies wholly in one half, so averaging
    // must leave both colours as they were. Any mixing across the middle would show here.
    const std::vector<uint32_t> half = levelTexels(packed, 2);
    ASSERT_EQ(half.size(), 2u);
    EXPECT_EQ(half[0], 0xFFFF0000u);
    EXPECT_EQ(half[1], 0x000000FFu);
    const std::vector<uint32_t> one = levelTexels(packed, 3);
    ASSERT_EQ(one.size(), 1u);
    // 16 texels of alpha 255 and 16 of alpha 0 average to 127.5. Four bits of alpha go in steps of
    // 17, so the stored value is 119 or 136, and both lie within 9 of 128.
    EXPECT_NEAR(double(one[0] >> 24), 128.0, 9.0); // half covered, within 4-bit alpha
    // A rectangle of a block-compressed target is refused.
    IDirect3DSurface9* top = nullptr;
    packed->GetSurfaceLevel(0, &top);
    plain->GetSurfaceLevel(0, &from);
    // The rectangle covers exactly one block, so even a part that fits the block grid is refused.
    const RECT part{0, 0, 4, 4};
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(top, nullptr, &part, from, nullptr, nullptr,
                                         D3DX_DEFAULT, 0),
              D3DERR_NOTAVAILABLE);
    top->Release();
    from->Release();

    // Saved as DDS with its chain, and read back unchanged.
    const std::string path = ::testing::TempDir() + "tamber_dxt3_chain.dds";
    // The top surface is not named: the texture is passed as a whole, and all its levels go into
    // the file.
    ASSERT_EQ(D3DXSaveTextureToFile(path.c_str(), D3DXIFF_DDS, packed, nullptr), D3D_OK);
    IDirect3DTexture9* loaded = nullptr;
    D3DXIMAGE_INFO info{};
    // The defaults leave size and level count to the file, and the unknown format keeps DXT3. The
    // blocks are therefore not packed a second time, which is what allows the exact comparison
    // below.
    ASSERT_EQ(D3DXCreateTextureFromFileEx(m_pkDevice, path.c_str(), D3DX_DEFAULT_NONPOW2,
                                          D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                          D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                          nullptr, &loaded),
              D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_DXT3);
    EXPECT_EQ(info.MipLevels, 4u);
    EXPECT_EQ(loaded->GetLevelCount(), 4u);
    // Both sides are unpacked by the same function, so a difference can only come from saving or
    // loading.
    for (uint32_t level = 0; level < 4; ++level)
        EXPECT_EQ(levelTexels(loaded, level), levelTexels(packed, level)) << level;
    std::remove(path.c_str());
    for (IDirect3DTexture9* t : {plain, packed, loaded})
        t->Release();
}
