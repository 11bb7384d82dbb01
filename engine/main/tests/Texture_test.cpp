/*
 * Exercises textures and the objects that use them, from source textures and cube maps to texture
 * effects, texturing properties and screen overlays. Each TAMBER_CONFORMANCE_ROW hands over a
 * function that builds sample objects and one that alters such an object, or nullptr for the
 * latter; the tests then check behaviour special to a class. MakeTexture supplies the small
 * texture that many of them share. NiTexture keeps live textures in one list, and the palette can
 * search live textures too, so what is alive at the time matters to those tests. The tests that
 * save and load call EnsureSceneClasses first.
 */
#include "Conformance.h"
#include "SceneTestSupport.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/TexturePalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using conformance::Objects;

namespace
{
// Builds a 4 by 4 texture from pixel data in memory and sets no file name. RGBA32 takes four bytes
// a pixel, so byte 5 is the second byte of the second pixel; the 9 gives the pixels a known mark.
// The result is a raw pointer, which the caller must put into a smart pointer or hand to an object
// that holds it.
NiSourceTexture* MakeTexture()
{
    NiPixelData* pkData = new NiPixelData(4, 4, PixelFormatDesc::RGBA32(), 1);
    pkData->GetPixels()[5] = 9;
    TextureFormatPrefs kPrefs;
    kPrefs.m_uiMipMapped = TextureFormatPrefs::NO;
    NiSourceTexture* pkTexture = NiSourceTexture::CreateFromPixelData(pkData, kPrefs);
    pkTexture->SetName("tex");
    return pkTexture;
}

TAMBER_CONFORMANCE_ROW(
    NiSourceTexture, [] { return Objects{NiObjectPtr(MakeTexture())}; },
    [](NiObject* p) { static_cast<NiSourceTexture*>(p)->SetStatic(false); });

// With A, B and C appended in that order, freeing B must join A and C in both directions, freeing
// C must move the tail back to A, and freeing A must bring back the tail from before the test.
// Each smart pointer holds the sole reference, so setting it to nullptr destroys the texture at
// once.
TEST(TextureTest, TheTextureListRelinksItsNeighbours)
{
    // The earlier tail is kept for the last check instead of expecting null, since textures from
    // elsewhere may still be alive.
    NiTexture* pkTailBefore = NiTexture::GetListTail();
    NiSourceTexturePtr spA = MakeTexture();
    NiSourceTexturePtr spB = MakeTexture();
    NiSourceTexturePtr spC = MakeTexture();
    EXPECT_EQ(NiTexture::GetListTail(), spC);
    EXPECT_EQ(spA->GetListNext(), spB);
    spB = nullptr;
    EXPECT_EQ(spA->GetListNext(), spC);
    EXPECT_EQ(spC->GetListPrevious(), spA);
    spC = nullptr;
    EXPECT_EQ(NiTexture::GetListTail(), spA);
    spA = nullptr;
    EXPECT_EQ(NiTexture::GetListTail(), pkTailBefore);
}

// The width falls back on the pixel data: 4 for MakeTexture, and 0 for a texture that has a name
// but no pixels. The path comes back unchanged, backslash included.
TEST(TextureTest, SizeComesFromThePixelDataWithoutRendererData)
{
    NiSourceTexturePtr spTexture = MakeTexture();
    EXPECT_EQ(spTexture->GetWidth(), 4u);
    NiSourceTexturePtr spNamed =
        NiSourceTexture::CreateFromFile("textures\\grass.tga", TextureFormatPrefs());
    ASSERT_NE(spNamed, nullptr);
    EXPECT_EQ(spNamed->GetWidth(), 0u);
    EXPECT_STREQ(spNamed->GetPlatformFileName(), "textures\\grass.tga");
}

class TextureFileTest : public ::testing::Test
{
protected:
    void SetUp() override { scenetest::EnsureSceneClasses(); }
};

TEST_F(TextureFileTest, ExternalWithoutPixelDataAndSharingByName)
{
    // A named texture without pixel data is written as external.
    NiSourceTexturePtr spNamed = NiSourceTexture::CreateFromFile("a.tga", TextureFormatPrefs());
    std::vector<uint8_t> kBytes;
    const auto kObjects = scenetest::RoundTrip({spNamed}, &kBytes);
    ASSERT_EQ(kObjects.size(), 1u);
    // pkLoaded is a plain pointer and can be relied on only while kObjects holds the object.
    NiSourceTexture* pkLoaded = NiDynamicCast(NiSourceTexture, static_cast<NiObject*>(kObjects[0]));
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_STREQ(pkLoaded->GetFileName(), "a.tga");

    // Two internal textures of one name in one file share the first through the palette.
    NiSourceTexturePtr spFirst = MakeTexture();
    NiSourceTexturePtr spSecond = MakeTexture();
    spFirst->ChangeFileName("same.tga");
    spSecond->ChangeFileName("same.tga");
    std::vector<uint8_t> kTwo;
    // This round trip serves to fill kTwo with the saved bytes. Its loaded objects are dropped,
    // and the same bytes are loaded again below with a palette in place.
    scenetest::RoundTrip({spFirst, spSecond}, &kTwo);
    NifStream kStream;
    // The palette has to be set before the load, because that is when the second texture is
    // replaced by the first one of the same name.
    kStream.SetTexturePalette(new TexturePalette);
    ASSERT_TRUE(kStream.LoadFromMemory(kTwo.data(), static_cast<uint32_t>(kTwo.size())));
    // Sharing does not shorten the list: two entries remain, and both point to one object.
    ASSERT_EQ(kStream.GetObjectCount(), 2u);
    EXPECT_EQ(kStream.GetObjectAt(0), kStream.GetObjectAt(1));
}

TEST(TextureTest, SearchAllFindsAnotherLiveTextureOfTheSameFileName)
{
    NiSourceTexturePtr spLive = MakeTexture();
    // The spelling differs in case from the name asked for below, so a hit also shows that the
    // search ignores case.
    spLive->ChangeFileName("Grass.TGA");
    NiSourceTexturePtr spRequester = MakeTexture();
    spRequester->ChangeFileName("grass.tga");
    TexturePalette kPalette;
    // The palette alone knows nothing of the name.
    EXPECT_EQ(kPalette.GetTexture("grass.tga", spRequester), nullptr);
    kPalette.SetSearchAllTextures(true);
    EXPECT_EQ(kPalette.GetTexture("grass.tga", spRequester), spLive);
    // The requester itself is never the answer.
    EXPECT_EQ(kPalette.GetTexture("grass.tga", spLive), spRequester);
    // With the search still on, a name that no live texture carries gives null.
    EXPECT_EQ(kPalette.GetTexture("stone.tga", spRequester), nullptr);
    // A stored texture wins over the search.
    NiSourceTexturePtr spStored = MakeTexture();
    // spStored has no file name of its own, so it can be found only by the key given here, while
    // spLive still matches through the search.
    kPalette.SetTexture("grass.tga", spStored);
    EXPECT_EQ(kPalette.GetTexture("grass.tga", spRequester), spStored);
}
} // namespace

#include "engine/main/NiTextureEffect.h"
#include "engine/main/NiViewerStrings.h"

namespace
{
TAMBER_CONFORMANCE_ROW(
    NiTextureEffect,
    []
    {
        NiTextureEffectPtr sp = new NiTextureEffect;
        sp->SetTextureType(NiTextureEffect::ENVIRONMENT_MAP);
        sp->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
        // The texture is not listed in the returned Objects; the effect is what keeps it alive.
        sp->SetEffectTexture(MakeTexture());
        sp->SetClippingPlaneEnable(true);
        sp->SetK(-10);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiTextureEffect*>(p)->SetL(3); });

// The numbers 1 and 0 have to appear in the viewer lines as FILTER_BILERP and CLAMP_S_CLAMP_T. The
// lines are searched by content, so their position and any other lines do not matter.
TEST(TextureEffectTest, FilterAndClampLinesUseTheTexturingPropertysNames)
{
    NiTextureEffectPtr spEffect = new NiTextureEffect;
    spEffect->SetTextureFilter(1);
    spEffect->SetTextureClamp(0);
    NiViewerStringsArray kLines(0, 8);
    spEffect->GetViewerStrings(&kLines);
    std::vector<std::string> kText;
    for (uint32_t i = 0; i < kLines.GetSize(); ++i)
    {
        // The array stores plain char arrays that the caller has to free, so the text is copied
        // into a std::string before delete[].
        kText.push_back(kLines.GetAt(i));
        delete[] kLines.GetAt(i);
    }
    EXPECT_NE(std::find(kText.begin(), kText.end(), "m_eFilter = FILTER_BILERP"), kText.end());
    EXPECT_NE(std::find(kText.begin(), kText.end(), "m_eClamp = CLAMP_S_CLAMP_T"), kText.end());
}

// A sphere map uses fixed rows that turn the range -1 to 1 into 0 to 1. The first coordinate is
// 0.5 * z + 0.5, so z = -1 gives 0 and z = 1 gives 1; the second is -0.5 * y + 0.5, so y = 1 gives
// 0. The rotation and the scale of 3 set beforehand must leave no trace. Update follows the
// setters, and the world values are read after it.
TEST(TextureEffectTest, WorldProjections)
{
    NiTextureEffectPtr spSphere = new NiTextureEffect;
    spSphere->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
    Matrix33 kModel;
    kModel.MakeZRotation(0.3f);
    spSphere->SetModelProjectionMatrix(kModel);
    spSphere->SetScale(3.0f);
    spSphere->Update(0.0f);
    // The sphere map ignores its model projection: identity world rotation gives fixed rows.
    EXPECT_EQ(spSphere->GetWorldProjectionMatrix().GetRow(0), NiPoint3(0.0f, 0.0f, 0.5f));
    EXPECT_EQ(spSphere->GetWorldProjectionMatrix().GetRow(1), NiPoint3(0.0f, -0.5f, 0.0f));
    EXPECT_EQ(spSphere->GetWorldProjectionTranslation(), NiPoint3(0.5f, 0.5f, 0.0f));

    // This effect keeps its default coordinate generation, for which the model projection does
    // count.
    NiTextureEffectPtr spParallel = new NiTextureEffect;
    spParallel->SetModelProjectionMatrix(kModel);
    spParallel->SetScale(2.0f);
    spParallel->SetTranslate(NiPoint3(4.0f, 0.0f, 0.0f));
    spParallel->Update(0.0f);
    // The matrix is divided by the scale: a turn of 0.3 about z puts cos(0.3), about 0.955, at
    // entry (0, 0), and the scale of 2 halves it to about 0.478.
    EXPECT_NEAR(spParallel->GetWorldProjectionMatrix().GetEntry(0, 0), kModel.GetEntry(0, 0) / 2, 1e-6f);
    // The plane constant equals the translation along x, 4, and is not divided by the scale.
    EXPECT_NEAR(spParallel->GetWorldClippingPlane().m_fConstant, 4.0f, 1e-6f);
}
} // namespace

#include "engine/main/NiSourceCubeMap.h"

namespace
{
TAMBER_CONFORMANCE_ROW(
    NiSourceCubeMap,
    []
    {
        NiPixelData* apkFaces[6];
        for (uint32_t f = 0; f < 6; ++f)
        {
            apkFaces[f] = new NiPixelData(2, 2, PixelFormatDesc::RGBA32(), 1);
            // The first byte holds the face number, 0 to 5, so swapped or repeated faces would
            // differ in their pixels.
            apkFaces[f]->GetPixels()[0] = static_cast<uint8_t>(f);
        }
        NiSourceCubeMapPtr sp = NiSourceCubeMap::Create(apkFaces, nullptr, TextureFormatPrefs());
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiSourceCubeMap*>(p)->SetStatic(false); });

// The names given to Create show up as the inherited file name only through SelectFace. Right
// after Create the name is null although face 0 has one; SelectFace(2) brings in the third entry,
// and SelectFace(5) gives null again, this time because the sixth entry is null.
TEST(TextureTest, CubeMapFacesBecomeTheCurrentImage)
{
    const char* const apcNames[6] = {"px.tga", "nx.tga", "py.tga", "ny.tga", "pz.tga", nullptr};
    NiSourceCubeMapPtr spCube = NiSourceCubeMap::Create(apcNames, nullptr, TextureFormatPrefs());
    ASSERT_NE(spCube, nullptr);
    EXPECT_EQ(spCube->GetFileName(), nullptr) << "face 0 is current, inherited fields empty";
    spCube->SelectFace(2);
    EXPECT_STREQ(spCube->GetFileName(), "py.tga");
    spCube->SelectFace(5);
    EXPECT_EQ(spCube->GetFileName(), nullptr);
}
} // namespace

#include "engine/main/NiBltSource.h"

namespace
{
// Compared as a plain object only: no field changes the comparison.
TAMBER_CONFORMANCE_ROW(
    NiBltSource,
    []
    {
        return Objects{NiObjectPtr(
            NiBltSource::Create(new NiPixelData(2, 2, PixelFormatDesc::RGBA32(), 1)))};
    },
    nullptr);

// A source made from a name is saved with that name and comes back without pixels, hence width 0;
// one made from pixels comes back with its size.
TEST(TextureTest, BltSourcesSaveANameOrTheirPixels)
{
    // This is a plain TEST without the TextureFileTest fixture, so it prepares the classes itself
    // before streaming.
    scenetest::EnsureSceneClasses();
    NiBltSourcePtr spNamed = NiBltSource::Create("cursor.tga");
    ASSERT_NE(spNamed, nullptr);
    std::vector<uint8_t> kBytes;
    const auto kObjects = scenetest::RoundTrip({spNamed}, &kBytes);
    ASSERT_EQ(kObjects.size(), 1u);
    NiBltSource* pkLoaded = NiDynamicCast(NiBltSource, static_cast<NiObject*>(kObjects[0]));
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_STREQ(pkLoaded->GetFileName(), "cursor.tga");
    EXPECT_EQ(pkLoaded->GetSourcePixelData(), nullptr);
    EXPECT_EQ(pkLoaded->GetWidth(), 0u);

    // Width 8 and height 2 differ, so a swap of the two would show.
    NiBltSourcePtr spPixels = NiBltSource::Create(new NiPixelData(8, 2, PixelFormatDesc::RGBA32(), 1));
    const auto kPixelObjects = scenetest::RoundTrip({spPixels});
    ASSERT_EQ(kPixelObjects.size(), 1u);
    NiBltSource* pkPixels = NiDynamicCast(NiBltSource, static_cast<NiObject*>(kPixelObjects[0]));
    ASSERT_NE(pkPixels, nullptr);
    EXPECT_EQ(pkPixels->GetWidth(), 8u);
}
} // namespace

#include "engine/main/NiTexturingProperty.h"

namespace
{
TAMBER_CONFORMANCE_ROW(
    NiTexturingProperty,
    []
    {
        NiTexturingPropertyPtr sp = new NiTexturingProperty;
        sp->SetBaseTexture(MakeTexture());
        sp->SetBaseClampMode(NiTexturingProperty::CLAMP_S_WRAP_T);
        // The altering function below dereferences GetBumpMap(), so the sample must have a bump
        // map.
        sp->SetMap(NiTexturingProperty::BUMP_INDEX, new NiTexturingProperty::BumpMap);
        // This map has a transform but no texture, so neither part may be taken to imply the
        // other.
        NiTexturingProperty::Map* pkDecal = new NiTexturingProperty::Map(
            nullptr, NiTexturingProperty::WRAP_S_WRAP_T, NiTexturingProperty::FILTER_TRILERP, 1,
            new NiTexturingProperty::TextureTransform({0.25f, 0.0f}, 0.5f, {2.0f, 2.0f},
                                                      {0.5f, 0.5f}, 1));
        // Decal 0 stays unset here, as do shader maps 0 and 1 below, so the sample has gaps in its
        // slots.
        sp->SetDecalMap(1, pkDecal);
        NiTexturingProperty::ShaderMap* pkShader = new NiTexturingProperty::ShaderMap;
        pkShader->m_uiID = 7;
        sp->SetShaderMap(2, pkShader);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiTexturingProperty*>(p)->GetBumpMap()->m_fLumaScale = 3.0f; });

// The multi-texture flag follows the slots in both directions: filling the dark slot sets it, and
// emptying the dark or the decal slot leaves it clear again. Decal 0 sits at index 6, the last of
// the seven slots that a new property has.
TEST(TexturingPropertyTest, SlotsDecalsAndTheMultiTextureFlag)
{
    NiTexturingPropertyPtr sp = new NiTexturingProperty;
    EXPECT_EQ(sp->GetApplyMode(), NiTexturingProperty::APPLY_MODULATE);
    EXPECT_EQ(sp->GetMapArraySize(), 7u);
    EXPECT_FALSE(sp->IsMultiTexture());
    sp->SetBaseTexture(nullptr);
    EXPECT_FALSE(sp->IsMultiTexture()) << "the base map never sets the flag";
    // kDark lives on the stack and is destroyed before sp, so it has to be out of the slot before
    // the test ends.
    NiTexturingProperty::Map kDark;
    sp->SetMap(NiTexturingProperty::DARK_INDEX, &kDark);
    EXPECT_TRUE(sp->IsMultiTexture());
    sp->SetMap(NiTexturingProperty::DARK_INDEX, nullptr); // taken back out, not deleted
    EXPECT_FALSE(sp->IsMultiTexture());

    sp->SetDecalMap(0, new NiTexturingProperty::Map);
    EXPECT_NE(sp->GetMap(6), nullptr);
    EXPECT_EQ(sp->GetDecalMapCount(), 1u);
    sp->SetDecalMap(0, nullptr);
    EXPECT_EQ(sp->GetDecalMapCount(), 0u);
    EXPECT_FALSE(sp->IsMultiTexture());

    // With no rotation and a scale of 1, just the translation shows: 0.25 at index 2, the end of
    // the first row in a 3 by 3 matrix stored row by row. Indices 0 and 4 lie on its diagonal and
    // hold 1.
    NiTexturingProperty::TextureTransform kTransform({0.25f, 0.0f}, 0.0f, {1.0f, 1.0f},
                                                     {0.5f, 0.5f}, 0);
    const float* pf = kTransform.GetMatrix();
    EXPECT_FLOAT_EQ(pf[2], 0.25f);
    EXPECT_FLOAT_EQ(pf[0], 1.0f);
    EXPECT_FLOAT_EQ(pf[1], 0.0f);
    EXPECT_FLOAT_EQ(pf[4], 1.0f);
}
} // namespace

#include "engine/main/ClassRegistry.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiParticlesData.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenTexture.h"

namespace
{
TAMBER_CONFORMANCE_ROW(
    NiScreenPolygon,
    []
    {
        const NiPoint3 akPoints[3] = {NiPoint3(0, 0, 0), NiPoint3(10, 0, 0), NiPoint3(0, 10, 0)};
        const NiPoint2 akUV[3] = {NiPoint2(0, 0), NiPoint2(1, 0), NiPoint2(0, 1)};
        NiScreenPolygonPtr sp = new NiScreenPolygon(3, akPoints, akUV, nullptr);
        NiAlphaProperty* pkAlpha = new NiAlphaProperty;
        sp->AttachProperty(pkAlpha);
        // The alpha property is listed as an object of its own beside the polygon it is attached
        // to.
        return Objects{sp, NiObjectPtr(pkAlpha)};
    },
    [](NiObject* p)
    {
        NiAlphaProperty* pkBlend = new NiAlphaProperty;
        pkBlend->SetAlphaBlending(true);
        static_cast<NiScreenPolygon*>(p)->AttachProperty(pkBlend);
    });

TAMBER_CONFORMANCE_ROW(
    NiScreenTexture,
    []
    {
        NiScreenTexturePtr sp = new NiScreenTexture(MakeTexture());
        // The first argument is the top, read back as m_sPixTop in ScreenOverlayTest, so -4 gives
        // the sample a negative position.
        sp->AddNewScreenRect(-4, 8, 16, 16, 2, 3, NiColorA(1, 1, 1, 0.5f));
        sp->AddNewScreenRect(0, 0, 4, 4, 0, 0, NiColorA(0, 0, 0, 1));
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiScreenTexture*>(p)->RemoveScreenRect(0); });

// The exact count makes an added or lost name show up, and the ASSERT ends the test before the
// loop if the count is off.
TEST(CoreLibraryTest, EveryOneOfTheSeventyOneClassNamesResolves)
{
    NiMainInitialize();
    ASSERT_EQ(GetNiMainClassNameCount(), 71u);
    for (uint32_t i = 0; i < GetNiMainClassNameCount(); ++i)
    {
        const char* pcName = GetNiMainClassName(i);
        NiObjectPtr spObject = CreateObjectByName(pcName);
        EXPECT_NE(spObject, nullptr) << pcName;
    }
    // The object made under this name is used as an NiParticlesData, and its rotating flag must be
    // on straight from creation.
    NiObjectPtr spRotating = CreateObjectByName("NiRotatingParticlesData");
    ASSERT_NE(spRotating, nullptr);
    EXPECT_TRUE(static_cast<NiParticlesData*>(static_cast<NiObject*>(spRotating))->GetRotatingParticles());
}

TEST(ScreenOverlayTest, RectanglesAndPropertySlots)
{
    NiScreenTexturePtr sp = new NiScreenTexture(MakeTexture());
    // The property made by the screen texture does not keep APPLY_MODULATE, the default of a new
    // NiTexturingProperty.
    EXPECT_EQ(sp->GetTexturingProperty()->GetApplyMode(), NiTexturingProperty::APPLY_REPLACE);
    EXPECT_EQ(sp->AddNewScreenRect(0, 0, 1, 1, 0, 0, NiColorA()), 0u);
    EXPECT_EQ(sp->AddNewScreenRect(5, 0, 1, 1, 0, 0, NiColorA()), 1u);
    // Indices close up on removal: the rectangle with top 5 moves from index 1 to 0, and index 1
    // then gives null.
    sp->RemoveScreenRect(0);
    ASSERT_EQ(sp->GetNumScreenRects(), 1u);
    EXPECT_EQ(sp->GetScreenRect(0)->m_sPixTop, 5);
    EXPECT_EQ(sp->GetScreenRect(1), nullptr);

    scenetest::EnsureSceneClasses();
    NiScreenPolygonPtr spPolygon = new NiScreenPolygon;
    NiAlphaPropertyPtr spAlpha = new NiAlphaProperty;
    spPolygon->AttachProperty(spAlpha);
    EXPECT_EQ(spPolygon->GetPropertyState()->GetProperty(NiProperty::ALPHA), spAlpha);
    // Detaching puts the default alpha property back into the slot.
    spPolygon->DetachProperty(spAlpha);
    EXPECT_EQ(spPolygon->GetPropertyState()->GetProperty(NiProperty::ALPHA),
              NiProperty::GetDefaultProperty(NiProperty::ALPHA));
}
} // namespace
