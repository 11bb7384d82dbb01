// The core library's image converter: the platform sub-directory rule, reading images stored
// as scene-graph files, same-format conversion, and source textures reading their images
// through the current converter.
#include "SceneTestSupport.h"

#include "engine/main/NIFImageReader.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPalette.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineFile.h"
#include "engine/system/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// These tests run the converter against an in-memory file table instead of a disk. The fixture
// saves small scene graphs to bytes, stores them under path names and installs an open hook that
// serves them, so the converter and the source textures read them by path. Table, hook and
// platform sub-directory outlive a single test, which is why the fixture clears them after each
// one. The last test stands outside the fixture and runs in a child process, because it observes
// what happens while static objects are destroyed.
std::map<std::string, std::vector<uint8_t>>& Files()
{
    // A local static is built on first use, so the table does not depend on the initialisation
    // order of other static objects.
    static std::map<std::string, std::vector<uint8_t>> s_k;
    return s_k;
}

// The lookup is an exact match, including case and backslashes. A path missing from the table
// gives a null stream, which is how the tests present a missing file. The two unnamed arguments
// are ignored.
std::unique_ptr<BinaryStream> OpenStoredFile(std::string_view kPath, int32_t, uint32_t)
{
    auto it = Files().find(std::string(kPath));
    if (it == Files().end())
        return nullptr;
    return std::make_unique<MemoryStream>(it->second.data(),
                                          static_cast<uint32_t>(it->second.size()));
}

std::vector<uint8_t> SceneFile(std::initializer_list<NiObject*> kObjects)
{
    NifStream kStream;
    for (NiObject* pk : kObjects)
        kStream.InsertObject(pk);
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    // EXPECT rather than ASSERT, because ASSERT contains a plain return and does not compile in a
    // function that returns a value.
    EXPECT_TRUE(kStream.SaveToMemory(spBuffer, uiSize));
    return std::vector<uint8_t>(spBuffer.get(), spBuffer.get() + uiSize);
}

// Builds a 4 x 2 image with a reproducible byte pattern, so two calls with the same level count
// give equal pixels. The caller must put the raw pointer in a smart pointer to have it released.
NiPixelData* Image(uint32_t uiLevels)
{
    NiPixelData* pk = new NiPixelData(4, 2, PixelFormatDesc::RGBA32(), uiLevels);
    // Runs over the total size starting at level 0, so it relies on the levels lying one after
    // another. The cast wraps the values: byte 37 would be 259 and becomes 3.
    for (uint32_t i = 0; i < pk->GetTotalSizeInBytes(); ++i)
        pk->GetPixels(0)[i] = static_cast<uint8_t>(i * 7);
    return pk;
}

class CoreImageConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenetest::EnsureSceneClasses();
        SetOpenEngineFileHook(&OpenStoredFile);
        // The smart pointers keep the objects alive while they are saved. Only the bytes outlast
        // SetUp, so later reads must create new objects.
        NiPixelDataPtr spOne = Image(1), spTwo = Image(2);
        NiObjectPtr spNode = new NiNode;
        Files()["pics\\one.nif"] = SceneFile({spOne});
        // The upper-case extension must be accepted by the converter. The table itself is
        // case-sensitive, so the test has to ask for this exact spelling.
        Files()["pics\\chain.NIF"] = SceneFile({spTwo});
        Files()["pics\\two.nif"] = SceneFile({spOne, spTwo});
        Files()["pics\\node.nif"] = SceneFile({spNode});
        // The same bytes under another extension: a refusal of this path can only come from its
        // name, not its content.
        Files()["pics\\one.tga"] = Files()["pics\\one.nif"];
    }
    void TearDown() override
    {
        SetOpenEngineFileHook(nullptr);
        Files().clear();
        NiImageConverter::SetPlatformSubdirectory(nullptr);
    }
};
} // namespace

TEST_F(CoreImageConverterTest, TheCoreLibraryInstallsAndReleasesTheDefaultConverter)
{
    // This reference keeps the default converter alive while another one is installed, so that it
    // can be put back at the end.
    NiImageConverterPtr spDefault = NiImageConverter::GetImageConverter();
    ASSERT_TRUE(spDefault);
    NiImageConverterPtr spMine = new NiImageConverter;
    NiImageConverter::SetImageConverter(spMine);
    NiImageConverter::SetImageConverter(spMine); // the same one changes nothing
    // One reference is spMine, the other the registry's. Taking another on the repeated call
    // without dropping one would give 3.
    EXPECT_EQ(spMine->GetRefCount(), 2u);
    EXPECT_EQ(spDefault->GetRefCount(), 1u); // released by the converter registry
    // Restores the default for the tests that follow and drops the registry's reference to spMine.
    NiImageConverter::SetImageConverter(spDefault);
    EXPECT_EQ(spMine->GetRefCount(), 1u);
}

TEST_F(CoreImageConverterTest, PlatformFileNamesGetTheSubdirectoryBelowTheirFolder)
{
    auto Made = [](const char* pc)
    { return std::string(NiImageConverter::MakePlatformFileName(pc).get()); };
    EXPECT_EQ(Made("x/y.dds"), "x/y.dds");
    // Called directly, because Made would construct a std::string from the null result.
    EXPECT_EQ(NiImageConverter::MakePlatformFileName(nullptr), nullptr);
    NiImageConverter::SetPlatformSubdirectory("low");
    EXPECT_STREQ(NiImageConverter::GetPlatformSubdirectory(), "low");
    EXPECT_EQ(Made("a\\b.tga"), "a\\low\\b.tga");
    EXPECT_EQ(Made("b.tga"), "low\\b.tga");
    NiImageConverter::SetPlatformSubdirectory("");
    EXPECT_EQ(Made("x\\y.dds"), "x\\y.dds");
    NiImageConverter::SetPlatformSubdirectory(nullptr);
    EXPECT_EQ(NiImageConverter::GetPlatformSubdirectory(), nullptr);

    // A source texture keeps the converted name next to its own.
    NiImageConverter::SetPlatformSubdirectory("low");
    TextureFormatPrefs kPrefs;
    // No such path is in the file table, yet a texture must come back: creating one does not need
    // the image.
    NiSourceTexturePtr spTexture =
        NiSourceTexture::CreateFromFile("maps\\grass.tga", kPrefs, false);
    ASSERT_TRUE(spTexture);
    EXPECT_STREQ(spTexture->GetFileName(), "maps\\grass.tga");
    EXPECT_STREQ(spTexture->GetPlatformFileName(), "maps\\low\\grass.tga");
}

TEST_F(CoreImageConverterTest, ImagesStoredAsSceneGraphFiles)
{
    NiImageConverter* pkConverter = NiImageConverter::GetImageConverter();
    ASSERT_TRUE(pkConverter);
    // The reader keeps nothing alive once the caller lets the image go.
    const int32_t iObjects = NiRefObject::GetTotalObjectCount();
    NiPixelDataPtr spRead = pkConverter->ReadImage("pics\\one.nif", nullptr);
    ASSERT_TRUE(spRead);
    NiPixelDataPtr spWant = Image(1);
    ASSERT_EQ(spRead->GetTotalSizeInBytes(), spWant->GetTotalSizeInBytes());
    EXPECT_EQ(
        0, std::memcmp(spRead->GetPixels(0), spWant->GetPixels(0), spWant->GetTotalSizeInBytes()));
    // Both images must go before counting, since spWant was also created after the count was
    // taken.
    spRead = nullptr;
    spWant = nullptr;
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iObjects);

    PixelFormatDesc kFormat;
    // Starts as true, so the false expected below must have been written by the call.
    bool bMipmapped = true;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(pkConverter->ReadImageInfo("pics\\one.nif", kFormat, bMipmapped, w, h));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
    EXPECT_TRUE(kFormat == PixelFormatDesc::RGBA32());
    EXPECT_FALSE(bMipmapped);
    ASSERT_TRUE(pkConverter->ReadImageInfo("pics\\chain.NIF", kFormat, bMipmapped, w, h));
    EXPECT_TRUE(bMipmapped);

    // Not exactly one pixel data, another extension, a missing file: nothing.
    EXPECT_FALSE(pkConverter->ReadImage("pics\\two.nif", nullptr));
    EXPECT_FALSE(pkConverter->ReadImage("pics\\node.nif", nullptr));
    EXPECT_FALSE(pkConverter->ReadImageInfo("pics\\node.nif", kFormat, bMipmapped, w, h));
    EXPECT_FALSE(pkConverter->ReadImage("pics\\one.tga", nullptr));
    EXPECT_FALSE(pkConverter->ReadImage("pics\\gone.nif", nullptr));

    NIFImageReader kReader;
    // The extension is compared without regard to case but as a whole: neither a longer name nor a
    // mere prefix matches.
    EXPECT_TRUE(kReader.CanRead(".NiF"));
    EXPECT_FALSE(kReader.CanRead(".nifx"));
    EXPECT_FALSE(kReader.CanRead(".ni"));
}

TEST_F(CoreImageConverterTest, SourceTexturesReadTheirImagesThroughTheConverter)
{
    TextureFormatPrefs kPrefs;
    NiSourceTexturePtr spTexture = NiSourceTexture::CreateFromFile("pics\\one.nif", kPrefs, false);
    ASSERT_TRUE(spTexture);
    // Creation leaves the pixel data empty; it arrives only with the explicit read below.
    EXPECT_FALSE(spTexture->GetSourcePixelData());
    spTexture->ReadPixelDataFromFile();
    ASSERT_TRUE(spTexture->GetSourcePixelData());
    EXPECT_EQ(spTexture->GetWidth(), 4u);

    NiSourceTexturePtr spMissing = NiSourceTexture::CreateFromFile("pics\\gone.nif", kPrefs, false);
    spMissing->ReadPixelDataFromFile();
    EXPECT_FALSE(spMissing->GetSourcePixelData());
}

TEST_F(CoreImageConverterTest, ConversionOnlyCopiesBetweenEqualFormats)
{
    NiImageConverterPtr spConverter = new NiImageConverter;
    NiPixelDataPtr spSource = Image(2);
    NiPalette::Entry akEntries[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    spSource->SetPalette(new NiPalette(true, 2, akEntries));
    EXPECT_TRUE(spConverter->CanConvert(PixelFormatDesc::RGBA32(), PixelFormatDesc::RGBA32()));
    EXPECT_FALSE(spConverter->CanConvert(PixelFormatDesc::RGBA32(), PixelFormatDesc::RGB24()));
    EXPECT_EQ(spConverter->Convert(*spSource, PixelFormatDesc::RGB24(), nullptr), nullptr);
    // With the source as its own destination, the same object comes back.
    EXPECT_EQ(spConverter->Convert(*spSource, PixelFormatDesc::RGBA32(), spSource), spSource);

    // A fitting destination with fewer levels receives the bytes and a palette copy.
    NiPixelDataPtr spFitting = new NiPixelData(4, 2, PixelFormatDesc::RGBA32(), 1);
    EXPECT_EQ(spConverter->Convert(*spSource, PixelFormatDesc::RGBA32(), spFitting), spFitting);
    // The destination has one level, so only the bytes of level 0 can be compared.
    EXPECT_EQ(0, std::memcmp(spFitting->GetPixels(0), spSource->GetPixels(0),
                             spFitting->GetSizeInBytes(0)));
    ASSERT_TRUE(spFitting->GetPalette());
    // The palette must be a separate object, so that changing one image's palette leaves the other
    // alone.
    EXPECT_NE(spFitting->GetPalette(), spSource->GetPalette());
    EXPECT_EQ(spFitting->GetPalette()->GetEntries()[1].a, 8);

    // Another width: a new copy, the destination untouched.
    NiPixelDataPtr spWider = new NiPixelData(8, 2, PixelFormatDesc::RGBA32(), 1);
    NiPixelDataPtr spCopy = spConverter->Convert(*spSource, PixelFormatDesc::RGBA32(), spWider);
    ASSERT_TRUE(spCopy);
    EXPECT_NE(spCopy, spWider);
    EXPECT_NE(spCopy, spSource);
    EXPECT_EQ(spCopy->GetNumMipmapLevels(), 2u);
    // Byte 5 of the source is 5 * 7 = 35, so a zero here shows that nothing was copied in.
    EXPECT_EQ(spWider->GetPixels(0)[5], 0);
    EXPECT_EQ(spWider->GetPalette(), nullptr);
}

namespace
{
// Holds a converter in static storage, as a system destroyed at process exit does; at exit it
// reports the sub-directory text and whether releasing the converter cleared it.
struct ConverterHeldAtExit
{
    NiImageConverterPtr spConverter = new NiImageConverter;
    ~ConverterHeldAtExit()
    {
        const char* pcText = NiImageConverter::GetPlatformSubdirectory();
        std::fprintf(stderr, "sub-directory at exit: %s\n", pcText ? pcText : "(none)");
        // Released by hand inside the destructor body, because the member's own destruction would
        // come too late for the report below.
        spConverter = nullptr;
        std::fprintf(stderr, "after the release: %s\n",
                     NiImageConverter::GetPlatformSubdirectory() ? "kept" : "cleared");
    }
};
} // namespace

TEST(CoreImageConverterDeathTest, AConverterReleasedDuringExitStillFindsTheSubdirectory)
{
    // A fresh process, so that the sub-directory is first set after the holder exists: the
    // holder is then destroyed after everything first used later.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement must end the process with std::exit, which runs the destructors of static
    // objects; the expected text is then matched against the child's stderr.
    EXPECT_EXIT(
        {
            static ConverterHeldAtExit s_kHolder;
            NiImageConverter::SetPlatformSubdirectory("low");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "sub-directory at exit: low\nafter the release: cleared");
}
