/*
 * Drives NiD3DShader through its pass loop and checks the passes that the default shader builds. A
 * shader is initialised with a renderer, FirstPass starts the loop, and each pass is set up and
 * then ended by NextPass, which restores that pass's states. For the default shader, a test fills
 * a texturing property and an effect set, calls PreparePipeline through Build, and reads the
 * resulting passes, stages and blend states without drawing. The stage and texture limits are
 * static and shared by all passes, so the fixture saves them and puts them back.
 */
#include "engine/dx9/NiD3DDefaultShader.h"
#include "engine/dx9/NiD3DShader.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DStageStateSet.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiD3DTextureStageSetup.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTextureEffect.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"

#include "BufferTestSupport.h"
#include "DrawTestSupport.h"

#include <memory>

using namespace platform;
using drawtest::DrawTest;

namespace
{
class Shaders : public DrawTest
{
protected:
    // Passes null for everything but the transform and the bound; with no skin given, the shader
    // takes its unskinned path.
    uint32_t SetupTransformations(NiD3DShader* pkShader)
    {
        return pkShader->SetupTransformations(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              world, bound);
    }
    SpatialTransform world;
    BoundingSphere bound;
};
} // namespace

TEST_F(Shaders, AShaderWithoutPassesDrawsNothingAndAnswersTheQueries)
{
    NiPointer<NiD3DShader> spShader = new NiD3DShader;
    EXPECT_EQ(
        spShader->PreProcessPipeline(nullptr, nullptr, nullptr, nullptr, nullptr, world, bound),
        0xFFFFFFFFu)
        << "not initialised";
    // A null renderer is refused and leaves the shader uninitialised, so the proper call after it
    // still works.
    EXPECT_FALSE(spShader->Initialize(nullptr));
    ASSERT_TRUE(spShader->Initialize(renderer));
    EXPECT_EQ(
        spShader->PreProcessPipeline(nullptr, nullptr, nullptr, nullptr, nullptr, world, bound),
        0u);
    EXPECT_EQ(spShader->FirstPass(), 0u);
    // With no passes, both "all" questions are true because nothing contradicts them, while "any"
    // is false. A true answer therefore does not mean that a pass exists.
    EXPECT_TRUE(spShader->AllPassesHaveVertexShader());
    EXPECT_TRUE(spShader->AllPassesHavePixelShader());
    EXPECT_FALSE(spShader->AnyPassHasVertexShader());

    NiD3DShaderPassPtr spPass = NiD3DShaderPass::AcquirePass();
    spPass->DecRefCount();
    spPass->SetVertexShader(new NiD3DVertexShader);
    spShader->SetPass(0, spPass);
    // The second pass has no vertex shader, which turns "all" false while "any" stays true.
    spShader->SetPass(1, NiD3DShaderPass::AcquirePass());
    // The shader now holds the pass, so the reference that came with AcquirePass can be dropped.
    spShader->GetPass(1)->DecRefCount();
    EXPECT_FALSE(spShader->AllPassesHaveVertexShader());
    EXPECT_TRUE(spShader->AnyPassHasVertexShader());
}

TEST_F(Shaders, NextPassRunsThePassEndBeforeAnsweringAndTransformsGoOnceUnskinned)
{
    NiPointer<NiD3DShader> spShader = new NiD3DShader;
    spShader->Initialize(renderer);
    const uint32_t uiZWrite = state->GetRenderState(D3DRS_ZWRITEENABLE);
    for (uint32_t i = 0; i < 2; ++i)
    {
        NiD3DShaderPass* pkPass = NiD3DShaderPass::AcquirePass();
        NiD3DStateGroup* pkGroup = NiD3DStateGroup::AcquireStateGroup();
        // Both passes flip depth writing and ask for it to be restored, so the state shows at any
        // moment whether a pass is open or has been ended.
        pkGroup->SetState(D3DRS_ZWRITEENABLE, !uiZWrite, true);
        pkPass->SetRenderStateGroup(pkGroup);
        spShader->SetPass(i, pkPass);
        // Dropped only after SetPass has taken its own reference; any earlier, the pass would go
        // back to the pool.
        pkPass->DecRefCount();
    }
    // Goes to the first pass and returns the number of passes, here 2. NextPass then returns how
    // many are left: 1, then 0.
    ASSERT_EQ(spShader->FirstPass(), 2u);
    // Emptied so that the counts below cover only the transforms set from here on.
    driver.ClearLog();
    SetupTransformations(spShader);
    EXPECT_EQ(LinesWith("SetTransform(D3DTS_WORLD").size(), 1u);
    spShader->SetupPassStates(nullptr, nullptr, nullptr, nullptr, nullptr, world, bound);
    EXPECT_EQ(spShader->NextPass(), 1u);
    spShader->SetupPassStates(nullptr, nullptr, nullptr, nullptr, nullptr, world, bound);
    // The current pass is now the second one. The world transform already on the device still
    // holds, so the number of lines stays at 1.
    SetupTransformations(spShader);
    EXPECT_EQ(LinesWith("SetTransform(D3DTS_WORLD").size(), 1u) << "first pass only";
    EXPECT_EQ(state->GetRenderState(D3DRS_ZWRITEENABLE), static_cast<uint32_t>(!uiZWrite));
    // The last pass has to be ended before the 0 is returned: a caller stops looping on 0, and a
    // state not restored by then would leak into the next draw.
    EXPECT_EQ(spShader->NextPass(), 0u);
    EXPECT_EQ(state->GetRenderState(D3DRS_ZWRITEENABLE), uiZWrite)
        << "the second pass restored its state";
    spShader->ClearPasses();
    EXPECT_EQ(spShader->GetPassCount(), 0u);
    EXPECT_EQ(spShader->GetCurrentPass(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The default shader

namespace
{
// Holds one shape with the properties, effects and buffer data that PreparePipeline needs. A test
// changes these members and then calls Build, as often as it likes.
class DefaultShader : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // The shader belongs to the renderer and is only borrowed here, so TearDown must clear
        // what the tests left in it.
        shader = renderer->GetDefaultShader();
        ASSERT_NE(shader, nullptr);
        properties = new RenderPropertyState;
        texturing = new NiTexturingProperty;
        properties->SetProperty(texturing);
        effects = new DynamicEffectSet;
        Geometry(1);
        // Both limits are static, so they are read before a test can change them through Limit.
        stages = NiD3DShaderPass::GetMaxTextureStages();
        textures = NiD3DShaderPass::GetMaxSimultaneousTextures();
    }
    void TearDown() override
    {
        // Without this, a test that set the limit to 2 would make later tests split their maps
        // into extra passes.
        NiD3DShaderPass::SetMaxTextureStages(stages);
        NiD3DShaderPass::SetMaxSimultaneousTextures(textures);
        // The shader's passes and effect lists are cleared while the textures, effects and
        // renderer they refer to still exist.
        shader->ClearPasses();
        shader->ClearEffectLists();
        geometry = nullptr;
        data.reset();
        effects = nullptr;
        properties = nullptr;
        texturing = nullptr;
        effectObjects.clear();
        DrawTest::TearDown();
    }
    // Replaces the shape and its buffer data together, so the data never describes an earlier
    // shape. The argument is the number of texture coordinate sets.
    void Geometry(uint16_t usSets)
    {
        geometry = new NiTriShape(dx9test::MakeShapeData(3, true, false, usSets));
        data = std::make_unique<NiGeometryBufferData>();
    }
    // Lowers or raises both limits together, so stages and textures run out at the same point.
    void Limit(uint32_t uiStages)
    {
        NiD3DShaderPass::SetMaxTextureStages(uiStages);
        NiD3DShaderPass::SetMaxSimultaneousTextures(uiStages);
    }
    NiTexturingProperty::Map* Map(uint32_t uiSet = 0)
    {
        auto* pkMap = new NiTexturingProperty::Map;
        pkMap->SetTexture(Texture());
        pkMap->SetTextureIndex(uiSet);
        return pkMap;
    }
    NiTextureEffect* Effect(NiTextureEffect::TextureType eType, bool bClip = false,
                            NiTextureEffect::CoordGenType eGen = NiTextureEffect::WORLD_PARALLEL)
    {
        NiTextureEffect* pkEffect = new NiTextureEffect;
        pkEffect->SetTextureType(eType);
        pkEffect->SetClippingPlaneEnable(bClip);
        pkEffect->SetTextureCoordGen(eGen);
        pkEffect->SetEffectTexture(Texture());
        // Keeps a reference of the test's own, so an effect stays alive even while it is taken out
        // of the effect set.
        effectObjects.emplace_back(pkEffect);
        effects->Add(pkEffect);
        return pkEffect;
    }
    // Runs the shader's pass building and returns the number of passes. A failed build is reported
    // but does not stop the test, so callers put ASSERT on the count before reading passes.
    uint32_t Build()
    {
        const uint32_t uiResult = shader->PreparePipeline(geometry, nullptr, data.get(), properties,
                                                          effects, world, bound);
        EXPECT_EQ(uiResult, 0u);
        return shader->GetPassCount();
    }
    uint32_t Op(uint32_t uiPass, uint32_t uiStage, uint32_t uiState) const
    {
        NiD3DShaderPass* pkPass = shader->GetPass(uiPass);
        NiD3DTextureStageSetup* pkStage = pkPass ? pkPass->GetStage(uiStage) : nullptr;
        // A marker for "not set": a missing pass, stage or state gives 0xDEAD, which cannot be
        // mistaken for a real 0 such as a disabled flag.
        uint32_t uiValue = 0xDEAD;
        bool bRestore = false;
        if (pkStage)
            pkStage->GetStates()->GetStageState(uiState, uiValue, bRestore);
        return uiValue;
    }
    NiTexture* TextureOf(uint32_t uiPass, uint32_t uiStage) const
    {
        NiD3DShaderPass* pkPass = shader->GetPass(uiPass);
        NiD3DTextureStageSetup* pkStage = pkPass ? pkPass->GetStage(uiStage) : nullptr;
        return pkStage ? pkStage->GetTexture() : nullptr;
    }
    uint32_t PassState(uint32_t uiPass, uint32_t uiState) const
    {
        // Unlike Op, this needs the pass to exist, so check the pass count first. Only a missing
        // state group is tolerated.
        NiD3DStateGroup* pkGroup = shader->GetPass(uiPass)->GetRenderStateGroup();
        uint32_t uiValue = 0xDEAD;
        bool bRestore = false;
        if (pkGroup)
            pkGroup->GetState(uiState, uiValue, bRestore);
        return uiValue;
    }

    NiD3DDefaultShader* shader = nullptr;
    NiPointer<RenderPropertyState> properties;
    NiPointer<NiTexturingProperty> texturing;
    NiPointer<DynamicEffectSet> effects;
    NiPointer<NiTriShape> geometry;
    std::unique_ptr<NiGeometryBufferData> data;
    std::vector<NiPointer<NiTextureEffect>> effectObjects;
    SpatialTransform world;
    BoundingSphere bound;
    uint32_t stages = 0;
    uint32_t textures = 0;
};
} // namespace

TEST_F(DefaultShader, ABaseMapReplacingSelectsTextureColourAndAlpha)
{
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, Map());
    texturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
    ASSERT_EQ(Build(), 1u);
    EXPECT_EQ(shader->GetPass(0)->GetStageCount(), 1u);
    EXPECT_EQ(TextureOf(0, 0), texturing->GetBaseMap()->GetTexture());
    // Replacing takes colour and alpha from the texture alone, so the lit vertex colour has no
    // part in the result.
    EXPECT_EQ(Op(0, 0, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_SELECTARG1));
    EXPECT_EQ(Op(0, 0, D3DTSS_COLORARG1), static_cast<uint32_t>(D3DTA_TEXTURE));
    EXPECT_EQ(Op(0, 0, D3DTSS_ALPHAOP), static_cast<uint32_t>(D3DTOP_SELECTARG1));
    EXPECT_EQ(Op(0, 0, D3DTSS_ALPHAARG1), static_cast<uint32_t>(D3DTA_TEXTURE));
}

TEST_F(DefaultShader, NoRendererDataBuildsNothing)
{
    // The third argument is the buffer data. Without it the call returns 0xFFFFFFFF and leaves no
    // passes behind, where a successful build returns 0.
    EXPECT_EQ(
        shader->PreparePipeline(geometry, nullptr, nullptr, properties, effects, world, bound),
        0xFFFFFFFFu);
    EXPECT_EQ(shader->GetPassCount(), 0u);
}

TEST_F(DefaultShader, MapsFitIntoOnePassOrSpillIntoMultipliedPasses)
{
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, Map());
    texturing->SetMap(NiTexturingProperty::DARK_INDEX, Map());
    texturing->SetMap(NiTexturingProperty::DETAIL_INDEX, Map());
    texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);

    // Three maps need three stages, so limits of 8 and 4 must give the same single pass: dark map
    // times diffuse, then the base map multiplied, then the detail map multiplied and doubled.
    for (uint32_t uiLimit : {8u, 4u})
    {
        Limit(uiLimit);
        ASSERT_EQ(Build(), 1u) << uiLimit;
        EXPECT_EQ(TextureOf(0, 0),
                  texturing->GetMap(NiTexturingProperty::DARK_INDEX)->GetTexture());
        EXPECT_EQ(Op(0, 0, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_MODULATE));
        EXPECT_EQ(Op(0, 0, D3DTSS_COLORARG2), static_cast<uint32_t>(D3DTA_DIFFUSE));
        EXPECT_EQ(Op(0, 1, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_MODULATE));
        EXPECT_EQ(Op(0, 2, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_MODULATE2X));
    }

    // Two stages: the lit dark map alone, then base and detail multiplied onto it.
    Limit(2);
    ASSERT_EQ(Build(), 2u);
    EXPECT_EQ(shader->GetPass(0)->GetStageCount(), 1u);
    EXPECT_EQ(shader->GetPass(1)->GetStageCount(), 2u);
    // ZERO and SRCCOLOR multiply the frame by the new pass: source * 0 + frame * source. A frame
    // value of 0.5 and a source of 0.5 leave 0.25, as a modulating stage would have done.
    EXPECT_EQ(PassState(1, D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_ZERO));
    EXPECT_EQ(PassState(1, D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_SRCCOLOR));
    EXPECT_EQ(PassState(1, D3DRS_ALPHABLENDENABLE), 1u);
    // The lighting is already in the frame from the first pass. This stage takes the texture
    // alone, since using the diffuse colour again would light the surface twice.
    EXPECT_EQ(Op(1, 0, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_SELECTARG1));
}

TEST_F(DefaultShader, MultiPassFogFogsToBlackAndAddsTheFogColourInALastPass)
{
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, Map());
    texturing->SetMap(NiTexturingProperty::DARK_INDEX, Map());
    texturing->SetMap(NiTexturingProperty::DETAIL_INDEX, Map());
    NiPointer<NiFogProperty> spFog = new NiFogProperty;
    spFog->SetFog(true);
    properties->SetProperty(spFog);
    Limit(8);
    EXPECT_EQ(Build(), 1u) << "a single pass is not fogged specially";

    Limit(2);
    // Two passes for the maps as before, and one more for the fog.
    ASSERT_EQ(Build(), 3u);
    EXPECT_TRUE(shader->GetFogPassFlag(0));
    // Fogging to black only scales the surface colour by the fog factor f, leaving f * C in the
    // frame. Fogging to the real colour here would have that colour multiplied by the later maps.
    EXPECT_EQ(PassState(0, D3DRS_FOGCOLOR), 0xFF000000u);
    EXPECT_EQ(PassState(1, D3DRS_FOGENABLE), 0u) << "a multiplying pass takes no fog";
    EXPECT_EQ(PassState(2, D3DRS_FOGENABLE), 1u);
    EXPECT_EQ(PassState(2, D3DRS_FOGCOLOR), state->GetFogColor());
    // The last pass draws plain black with the real fog colour F, which yields (1 - f) * F. A
    // destination blend of ONE keeps f * C under it, so the sum is ordinary fog: f = 0.75, C = 0.8
    // and F = 0.4 give 0.6 + 0.1 = 0.7.
    EXPECT_EQ(PassState(2, D3DRS_TEXTUREFACTOR), 0xFF000000u);
    EXPECT_EQ(PassState(2, D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(Op(2, 0, D3DTSS_COLORARG1), static_cast<uint32_t>(D3DTA_TFACTOR));
}

TEST_F(DefaultShader, DecalsBlendInTheFirstPassOrGetPassesOfTheirOwn)
{
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, Map());
    texturing->SetDecalMap(0, Map());
    texturing->SetDecalMap(1, Map());
    texturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
    ASSERT_TRUE(shader->GetSupportsBlendTextureAlpha());
    ASSERT_EQ(Build(), 1u);
    // The base map and both decals take one stage each. A decal stage mixes itself over the colour
    // so far by its own texture alpha.
    EXPECT_EQ(shader->GetPass(0)->GetStageCount(), 3u);
    EXPECT_EQ(Op(0, 1, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_BLENDTEXTUREALPHA));

    shader->SetUseBlendTextureAlpha(false);
    // With stage blending switched off, each decal needs the frame buffer to do the mixing: one
    // pass for the base map and two for the decals.
    ASSERT_EQ(Build(), 3u);
    for (uint32_t uiPass : {1u, 2u})
    {
        // This is the same mix done by the frame buffer: a decal alpha of 0.25 takes a quarter of
        // the decal and three quarters of what is already drawn.
        EXPECT_EQ(PassState(uiPass, D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_SRCALPHA));
        EXPECT_EQ(PassState(uiPass, D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_INVSRCALPHA));
        // The blend factors read the alpha this pass puts out, so it has to come from the first
        // argument alone and not be mixed with another.
        EXPECT_EQ(Op(uiPass, 0, D3DTSS_ALPHAOP), static_cast<uint32_t>(D3DTOP_SELECTARG1));
    }
    // TearDown does not reset this flag, so the test switches it back itself.
    shader->SetUseBlendTextureAlpha(true);
}

TEST_F(DefaultShader, AlphaKeepsAStageForTheBaseMapWhenMapsSpill)
{
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, Map());
    texturing->SetMap(NiTexturingProperty::DARK_INDEX, Map());
    texturing->SetMap(NiTexturingProperty::DETAIL_INDEX, Map());
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty; // blending, SRCALPHA/INVSRCALPHA
    spAlpha->SetAlphaBlending(true);
    // Frame blending needs the base map's alpha in the first pass, although with two stages the
    // colour maps spill into later ones.
    properties->SetProperty(spAlpha);
    Limit(2);
    ASSERT_GE(Build(), 2u);
    // The first pass ends with the base map re-applied for its alpha.
    NiD3DShaderPass* pkFirst = shader->GetPass(0);
    // The next free index is one past the last stage in use.
    const uint32_t uiLast = pkFirst->GetNextStageIndex() - 1;
    EXPECT_EQ(TextureOf(0, uiLast), texturing->GetBaseMap()->GetTexture());
    // Colour passes its second argument through, so the base map's colour is not applied in this
    // stage. Only the alpha is multiplied by the texture.
    EXPECT_EQ(Op(0, uiLast, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_SELECTARG2));
    EXPECT_EQ(Op(0, uiLast, D3DTSS_ALPHAOP), static_cast<uint32_t>(D3DTOP_MODULATE));
}

TEST_F(DefaultShader, ProjectedLightsEnvironmentAndGlossAndFogMaps)
{
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, Map());
    // The clipping plane is on, which puts the light in the clipped list and costs it an extra
    // stage.
    Effect(NiTextureEffect::PROJECTED_LIGHT, true);
    NiTextureEffect* pkEnv =
        Effect(NiTextureEffect::ENVIRONMENT_MAP, false, NiTextureEffect::SPHERE_MAP);
    Limit(8);
    const uint32_t uiPasses = Build();
    ASSERT_EQ(shader->GetEffectCount(NiD3DDefaultShader::LIGHTS_CLIPPED), 1u);
    ASSERT_GE(uiPasses, 1u);
    // The clipped light: its effect stage, then the clip-plane stage with the clip texture.
    EXPECT_EQ(Op(0, 1, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_MODULATE));
    NiD3DTextureStageSetup* pkClip = shader->GetPass(0)->GetStage(1);
    ASSERT_NE(pkClip, nullptr);
    // The clip stage generates its coordinates from the camera-space position, so the texture
    // lookup depends on where a point lies and not on the mesh's own coordinates.
    EXPECT_EQ(pkClip->GetCoordinateIndex(), static_cast<uint32_t>(D3DTSS_TCI_CAMERASPACEPOSITION));
    EXPECT_EQ(pkClip->GetTexture(), static_cast<NiTexture*>(renderer->GetDefaultTexture()));

    // A gloss map always starts a new additive pass for the environment map.
    texturing->SetMap(NiTexturingProperty::GLOSS_INDEX, Map());
    // The environment pass is the last one, so it is addressed as the count less one here and
    // below.
    const uint32_t uiWithGloss = Build();
    NiD3DShaderPass* pkEnvPass = shader->GetPass(uiWithGloss - 1);
    EXPECT_EQ(PassState(uiWithGloss - 1, D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_ONE));
    ASSERT_EQ(pkEnvPass->GetStageCount(), 2u);
    // The environment map comes first and the gloss map multiplies it in the second stage. The
    // gloss thus dims only the reflection before it is added to the frame, and not the surface
    // colour drawn earlier.
    EXPECT_EQ(pkEnvPass->GetStage(0)->GetTexture(), pkEnv->GetEffectTexture());
    // An effect with SPHERE_MAP generation uses the camera-space reflection vector for its
    // coordinates.
    EXPECT_EQ(pkEnvPass->GetStage(0)->GetCoordinateIndex(),
              static_cast<uint32_t>(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
    EXPECT_EQ(Op(uiWithGloss - 1, 1, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_MODULATE));
}

TEST_F(DefaultShader, MoreThanEightCoordinateSetsCountAsEight)
{
    Geometry(10);
    // Ten sets count as eight, so the highest usable index is 7, and the map's request for set 9
    // is lowered to 7 instead of being refused.
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, Map(9));
    texturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
    ASSERT_EQ(Build(), 1u);
    EXPECT_EQ(shader->GetMaxTexCoordIndex(), 7u);
    EXPECT_EQ(shader->GetPass(0)->GetStage(0)->GetCoordinateIndex(), 7u);

    Geometry(0);
    // A pass is still built so that the shape can be drawn, but with no coordinates to look up,
    // the base map is left out.
    EXPECT_EQ(Build(), 1u);
    EXPECT_EQ(shader->GetPass(0)->GetTextureCount(), 0u) << "no sets: no map is used";
}

TEST_F(DefaultShader, ShadowsMultiplyInAPassOfTheirOwnAndFogMapsBlendIn)
{
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, Map());
    texturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
    // The shadow starts out clipped, which forces it into a pass of its own even though eight
    // stages would leave room in the first.
    NiTextureEffect* pkShadow = Effect(NiTextureEffect::PROJECTED_SHADOW, true);
    Limit(8);
    ASSERT_EQ(Build(), 2u);
    EXPECT_EQ(PassState(1, D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_ZERO));
    EXPECT_EQ(PassState(1, D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_SRCCOLOR));
    EXPECT_EQ(TextureOf(1, 0), pkShadow->GetEffectTexture());
    // Adding can only brighten the shadow colour towards white, and in a multiplying pass white
    // leaves the frame as it was.
    EXPECT_EQ(Op(1, 1, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_ADD)) << "the clip stage";

    // An unclipped shadow joins the first pass; a fog map blends in with texture alpha.
    pkShadow->SetClippingPlaneEnable(false);
    effects->Remove(pkShadow);
    effects->Add(pkShadow);
    NiTextureEffect* pkFogMap = Effect(NiTextureEffect::FOG_MAP);
    shader->ClearEffectLists(); // the same effect state: refilled at the next frame
    ASSERT_EQ(Build(), 1u);
    // The stages run base map, shadow, fog map. The fog map comes last so that it covers the
    // colour already darkened by the shadow.
    ASSERT_EQ(shader->GetPass(0)->GetStageCount(), 3u);
    EXPECT_EQ(TextureOf(0, 1), pkShadow->GetEffectTexture());
    EXPECT_EQ(Op(0, 1, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_MODULATE));
    EXPECT_EQ(TextureOf(0, 2), pkFogMap->GetEffectTexture());
    EXPECT_EQ(Op(0, 2, D3DTSS_COLOROP), static_cast<uint32_t>(D3DTOP_BLENDTEXTUREALPHA));
}
