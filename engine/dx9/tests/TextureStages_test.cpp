/*
 * Checks what a texture stage writes to the device when ApplyStage runs: which texture it binds,
 * its coordinate index, mip filter and texture matrix. Each fixture test configures stage 1,
 * applies it, then reads the recorded device state through Rec(), so nothing is observable until
 * ApplyStage has run. The stage and the texturing property are made afresh for each test, while
 * global shader constants are reached through static functions and must be released by the test
 * that registers them. The last test needs no device and compares the static matrix computation
 * with products worked out in the test.
 */
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DStageStateSet.h"
#include "engine/dx9/NiD3DTextureStageSetup.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/main/NiTexturingProperty.h"

#include "DrawTestSupport.h"

#include <cstring>

using namespace platform;
using drawtest::DrawTest;

namespace
{
class TextureStages : public DrawTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the stage and the property exist
        // only while it is set up.
        DrawTest::SetUp();
        stage = NiD3DTextureStageSetup::AcquireTextureStage();
        // All expectations below read slot 1, and this is why the texture transform is looked up
        // as D3DTS_TEXTURE0 + 1.
        stage->SetStage(1);
        texturing = new NiTexturingProperty;
    }
    void TearDown() override
    {
        stage = nullptr;
        texturing = nullptr;
        DrawTest::TearDown();
    }
    // Returns a bare new map for the caller to hand to the texturing property. uiSet is the
    // texture coordinate set that a stage can take over from the map.
    NiTexturingProperty::Map* MapWith(NiTexture* pkTexture, uint32_t uiSet)
    {
        auto* pkMap = new NiTexturingProperty::Map;
        pkMap->SetTexture(pkTexture);
        pkMap->SetTextureIndex(uiSet);
        return pkMap;
    }
    static D3DMATRIX Identity()
    {
        // The braces zero all sixteen entries, so only the diagonal needs setting and a byte
        // comparison of the whole matrix is meaningful.
        D3DMATRIX k{};
        for (int i = 0; i < 4; ++i)
            k.m[i][i] = 1.0f;
        return k;
    }

    NiD3DTextureStageSetupPtr stage;
    NiPointer<NiTexturingProperty> texturing;
};
} // namespace

TEST_F(TextureStages, TheSourcePicksTheMapOfTheTexturingProperty)
{
    // Every map gets a texture of its own, so picking the wrong map shows up as a wrong device
    // texture.
    NiTexture* pkBase = Texture();
    NiTexture* pkDark = Texture();
    NiTexture* pkDecal = Texture();
    NiTexture* pkShader = Texture();
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, MapWith(pkBase, 0));
    texturing->SetMap(NiTexturingProperty::DARK_INDEX, MapWith(pkDark, 3));
    texturing->SetDecalMap(0, MapWith(pkDecal, 0));
    auto* pkShaderMap = new NiTexturingProperty::ShaderMap;
    pkShaderMap->SetTexture(pkShader);
    texturing->SetShaderMap(0, pkShaderMap);

    // The order matters: the second decal case and the glow case each follow a case that bound a
    // texture, so expecting null also proves that the earlier binding is cleared.
    const struct
    {
        uint32_t uiSource;
        NiTexture* pkExpected;
    } kCases[] = {
        {NiD3DTextureStageSetup::MAP_BASE, pkBase},
        {NiD3DTextureStageSetup::MAP_DARK, pkDark},
        {NiD3DTextureStageSetup::MAP_DECAL | 0, pkDecal},
        {NiD3DTextureStageSetup::MAP_DECAL | 1, nullptr}, // only one decal map
        {NiD3DTextureStageSetup::MAP_SHADER | 0, pkShader},
        {NiD3DTextureStageSetup::MAP_GLOW, nullptr},
        {(3u << 24) | NiD3DTextureStageSetup::MAP_BASE, nullptr}, // unknown group
    };
    for (const auto& k : kCases)
    {
        stage->SetTextureSource(k.uiSource);
        // The property goes in with the call, so a source naming one of its maps is resolved here
        // and not in SetTextureSource.
        stage->ApplyStage(nullptr, texturing);
        EXPECT_EQ(Rec()->Texture(1), k.pkExpected ? preparer->DeviceTexture(k.pkExpected) : nullptr)
            << std::hex << k.uiSource;
    }
}

TEST_F(TextureStages, OnlyTheMapCoordinateFlagSetsTheCoordinateIndexFromTheMap)
{
    texturing->SetMap(NiTexturingProperty::DARK_INDEX, MapWith(Texture(), 3));
    stage->SetCoordinateIndex(D3DTSS_TCI_CAMERASPACEPOSITION | 1);
    // Puts a recognisable 7 on the device. If it is still there after ApplyStage, the stage wrote
    // no coordinate index of its own.
    state->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 7, false);

    stage->SetTextureSource(NiD3DTextureStageSetup::MAP_DARK);
    stage->ApplyStage(nullptr, texturing);
    EXPECT_EQ(Rec()->TextureStageState(1, D3DTSS_TEXCOORDINDEX), std::optional<uint32_t>(7));

    // With the flag, the set number comes from the map and the generation mode from the stage:
    // CAMERASPACEPOSITION | 1 with a map of set 3 gives CAMERASPACEPOSITION | 3.
    stage->SetTextureSource(NiD3DTextureStageSetup::USE_MAP_TEXCOORD |
                            NiD3DTextureStageSetup::MAP_DARK);
    stage->ApplyStage(nullptr, texturing);
    EXPECT_EQ(Rec()->TextureStageState(1, D3DTSS_TEXCOORDINDEX),
              std::optional<uint32_t>(D3DTSS_TCI_CAMERASPACEPOSITION | 3));
}

TEST_F(TextureStages, ASingleLevelTextureSwitchesTheMipFilterOff)
{
    stage->SetFilterMode(NiTexturingProperty::FILTER_TRILERP);
    uint32_t uiMip = 0;
    bool bRestore = false;
    // Reads the mip filter that the filter mode stored in the stage's own states; the same value
    // is expected at the device for a texture with several levels.
    ASSERT_TRUE(stage->GetStates()->GetSamplerState(6, uiMip, bRestore));
    // If the mode itself gave NONE, the single-level check at the end would pass without proving
    // anything.
    ASSERT_NE(uiMip, static_cast<uint32_t>(D3DTEXF_NONE));

    stage->SetTexture(Texture(3));
    stage->ApplyStage(nullptr, nullptr);
    EXPECT_EQ(Rec()->SamplerState(1, D3DSAMP_MIPFILTER), std::optional<uint32_t>(uiMip));

    // The stage keeps its trilinear mode; only the texture changes, so the different result comes
    // from the level count alone.
    stage->SetTexture(Texture(1));
    stage->ApplyStage(nullptr, nullptr);
    EXPECT_EQ(Rec()->SamplerState(1, D3DSAMP_MIPFILTER), std::optional<uint32_t>(D3DTEXF_NONE));
}

TEST_F(TextureStages, TextureMatricesComeFromTheStageAGlobalConstantOrTheCamera)
{
    stage->SetTexture(Texture());
    D3DMATRIX kOwn = Identity();
    // One entry off the identity tells this matrix apart from a default one.
    kOwn.m[3][0] = 0.25f;
    stage->SetMatrix(kOwn);
    // The inverse view matrix, which the generated kind below is expected to combine with the
    // stage's matrix.
    const D3DMATRIX& C = renderer->GetInvView();
    auto transform = [&]()
    { return Rec()->Transform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + 1)); };

    // Bits 28-31 clear: the own matrix as it is, even with a generation kind.
    stage->SetTextureTransformSource(1, nullptr);
    stage->ApplyStage(nullptr, nullptr);
    ASSERT_TRUE(transform());
    const D3DMATRIX kSet = *transform();
    // Compared byte for byte, because the matrix must arrive without any arithmetic on it.
    EXPECT_EQ(std::memcmp(&kSet, &kOwn, sizeof(D3DMATRIX)), 0);

    // Own matrix (identity) with kind 1: C itself with a zero fourth column.
    stage->SetMatrix(Identity());
    stage->SetTextureTransformSource(NiD3DTextureStageSetup::TRANSFORM_OWN | 1, nullptr);
    stage->ApplyStage(nullptr, nullptr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(transform()->m[r][c], c == 3 ? 0.0f : C.m[r][c]) << r << c;

    // A global constant's value, read at every draw.
    D3DMATRIX kGlobal = Identity();
    kGlobal.m[2][1] = 3.0f;
    // 64 is the size of the matrix in bytes, 16 floats of 4 bytes.
    ASSERT_TRUE(NiD3DShaderFactory::RegisterGlobalShaderConstant("TexMat", 1, 64, &kGlobal));
    stage->SetTextureTransformSource(NiD3DTextureStageSetup::TRANSFORM_GLOBAL, "TexMat");
    ASSERT_NE(stage->GetGlobalConstant(), nullptr);
    // Changed after the stage was pointed at the constant: a stage that had copied the value then
    // would still give 3 instead of 4.
    kGlobal.m[2][1] = 4.0f;
    NiD3DShaderFactory::UpdateGlobalShaderConstant("TexMat", 64, &kGlobal);
    stage->ApplyStage(nullptr, nullptr);
    EXPECT_FLOAT_EQ(transform()->m[2][1], 4.0f);
    // The stage holds the constant: one release by the registrant leaves it registered.
    EXPECT_TRUE(NiD3DShaderFactory::ReleaseGlobalShaderConstant("TexMat"));
    EXPECT_NE(NiD3DShaderFactory::FindGlobalShaderConstant("TexMat"), nullptr);
    // Choosing another source drops the stage's hold, the last one, so the constant disappears and
    // none is left registered for later tests.
    stage->SetTextureTransformSource(NiD3DTextureStageSetup::TRANSFORM_OWN, nullptr);
    EXPECT_EQ(NiD3DShaderFactory::FindGlobalShaderConstant("TexMat"), nullptr);

    // A disabled transform writes DISABLE and no matrix.
    stage->SetTransformEnabled(false);
    // Earlier applies in this test did set matrices; clearing the log makes the count cover only
    // the next call.
    driver.ClearLog();
    stage->ApplyStage(nullptr, nullptr);
    EXPECT_EQ(Rec()->TextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS),
              std::optional<uint32_t>(D3DTTFF_DISABLE));
    EXPECT_EQ(driver.CallCount("SetTransform"), 0u);
}

TEST(TextureStageMatrices, GeneratedKindsFollowTheTable)
{
    // Fills M with 1 to 16 row by row and C with small remainders. Whole numbers this small are
    // exact in floats, and the irregular values expose swapped rows, columns or factors.
    D3DMATRIX M{}, C{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            M.m[r][c] = static_cast<float>(r * 4 + c + 1);
            C.m[r][c] = static_cast<float>((r + 1) * (c + 2) % 7);
        }
    D3DMATRIX G{};
    // A kind without a rule must be reported as false.
    EXPECT_FALSE(NiD3DTextureStageSetup::ComputeGeneratedMatrix(7, M, C, G));
    ASSERT_TRUE(NiD3DTextureStageSetup::ComputeGeneratedMatrix(4, M, C, G));
    // (x, y, z) -> (0.5 z + 0.5, 0.5 y + 0.5)
    EXPECT_FLOAT_EQ(G.m[2][0], 0.5f);
    EXPECT_FLOAT_EQ(G.m[1][1], 0.5f);
    EXPECT_FLOAT_EQ(G.m[0][0], 0.0f);
    EXPECT_FLOAT_EQ(G.m[3][0], 0.5f);
    EXPECT_FLOAT_EQ(G.m[3][1], 0.5f);
    // These kinds share the upper 3x3 part, C times M. For column 0 of row 1 that is 4*1 + 6*5 +
    // 1*9 = 43.
    for (uint32_t uiKind : {1u, 2u, 3u, 5u, 6u})
    {
        ASSERT_TRUE(NiD3DTextureStageSetup::ComputeGeneratedMatrix(uiKind, M, C, G));
        for (int c = 0; c < 3; ++c)
        {
            const float fUpper =
                C.m[1][0] * M.m[0][c] + C.m[1][1] * M.m[1][c] + C.m[1][2] * M.m[2][c];
            EXPECT_FLOAT_EQ(G.m[1][c], fUpper) << uiKind;
            // Row 3 starts from M's own translation. Kinds 1 and 2 add C's translation turned by
            // M, so column 0 is 13 + 1*1 + 5*5 + 2*9 = 57, while kinds 3, 5 and 6 stay at 13.
            // C.m[3][3] is 6 here, so using it as a factor would fail.
            float fTrans = M.m[3][c];
            if (uiKind <= 2)
                fTrans += C.m[3][0] * M.m[0][c] + C.m[3][1] * M.m[1][c] + C.m[3][2] * M.m[2][c];
            EXPECT_FLOAT_EQ(G.m[3][c], fTrans) << uiKind;
        }
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(G.m[r][3], 0.0f) << uiKind;
    }
}
