// Property, texture-transform, flip and extra-data controllers: what each writes into its
// target, controller IDs, pose interpolators, blending under a controller manager, clones and
// the layouts of files before 10.1.0.104.
#include "AnimTestSupport.h"
#include "ControllerTestSupport.h"

#include "engine/animation/NiAlphaController.h"
#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiColorExtraDataController.h"
#include "engine/animation/NiColorInterpolator.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiFlipController.h"
#include "engine/animation/NiFloatExtraDataController.h"
#include "engine/animation/NiFloatsExtraDataController.h"
#include "engine/animation/NiLightColorController.h"
#include "engine/animation/NiMaterialColorController.h"
#include "engine/animation/NiPoint3Interpolator.h"
#include "engine/animation/NiTextureTransformController.h"
#include "engine/animation/NiVisController.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

namespace
{
using AK = AnimationKeys;
using animtest::Bytes;
using TT = NiTextureTransformController;

// Packs a four-part file version through MakeVersion, so the hand-built files below can give
// versions in the dotted form used by the comments.
constexpr uint32_t PropertyControllersV(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return NifStream::MakeVersion(a, b, c, d);
}

// Runs EnsureAnimationClasses before each test, because several tests load byte streams that name
// their classes as plain strings.
class PropertyControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

// A controller's update that is not skipped: a fresh time each call.
void Step(NiTimeController* pkController, float fTime)
{
    // Set again on each call, so no step depends on whether an earlier Update left the flag
    // standing. Callers still pass a growing time to the same controller.
    pkController->SetForceUpdate(true);
    pkController->Update(fTime);
}

// Each case builds a new material and controller, so a colour written by one case cannot satisfy
// the next. Fields 4 and 7 lie outside the four colours: they give no ID, write nothing, leave the
// revision as it was and report a zero pose.
TEST_F(PropertyControllerTest, MaterialColorWritesTheSelectedColourClampedAndRaisesTheRevision)
{
    struct Case
    {
        uint16_t usField;
        const char* pcID;
    };
    const Case kCases[] = {{0, "AMB"},        {1, "DIFF"},  {2, "SPEC"},
                           {3, "SELF_ILLUM"}, {4, nullptr}, {7, nullptr}};
    for (const Case& kCase : kCases)
    {
        SCOPED_TRACE(kCase.usField);
        NiMaterialPropertyPtr spMaterial = new NiMaterialProperty;
        NiMaterialColorControllerPtr sp = new NiMaterialColorController;
        sp->SetColorField(kCase.usField);
        // One component lies above 1, one below 0 and one inside the range, so both ends of the
        // clamp show: (2, -1, 0.25) must arrive as (1, 0, 0.25).
        sp->SetInterpolator(new NiPoint3Interpolator(NiPoint3(2.0f, -1.0f, 0.25f)));
        sp->SetTarget(spMaterial);
        EXPECT_STREQ(sp->GetControllerID(), kCase.pcID);
        // Read after SetTarget, so the difference checked below comes from the step alone.
        const uint32_t uiRevision = spMaterial->GetRevisionID();
        Step(sp, 1.0f);
        const NiColor kExpected(1.0f, 0.0f, 0.25f);
        // The order must follow the field numbers, 0 ambient, 1 diffuse, 2 specular, 3 emittance,
        // because the loop compares the array index with usField.
        const NiColor* apkColors[4] = {
            &spMaterial->GetAmbientColor(), &spMaterial->GetDiffuseColor(),
            &spMaterial->GetSpecularColor(), &spMaterial->GetEmittance()};
        // Checks both directions at once: the selected colour must equal the clamped value and the
        // other three must differ from it. For fields 4 and 7 no index matches, so all four must
        // differ. This relies on a new material having none of its colours equal to (1, 0, 0.25).
        for (uint16_t i = 0; i < 4; ++i)
            EXPECT_EQ(*apkColors[i] == kExpected, i == kCase.usField) << "colour " << i;
        EXPECT_EQ(spMaterial->GetRevisionID(), uiRevision + (kCase.usField < 4 ? 1u : 0u));

        // Filled with 9 so that an output left unwritten would show. For an unknown field the
        // getter has to store zeros, not return with the argument untouched.
        NiPoint3 kPose(9, 9, 9);
        sp->GetTargetPoint3Value(kPose);
        EXPECT_EQ(kPose, kCase.usField < 4 ? NiPoint3(1.0f, 0.0f, 0.25f) : NiPoint3(0, 0, 0));
    }
}

// Both controllers are given a value and then a replacement interpolator on the same target. For
// alpha the replacement has no value, so alpha and revision must stand; for visibility it is the
// opposite value, so the node must change back.
TEST_F(PropertyControllerTest, AlphaAndVisibilityWriteTheirTargetsOnlyForAValue)
{
    NiMaterialPropertyPtr spMaterial = new NiMaterialProperty;
    NiAlphaControllerPtr spAlpha = new NiAlphaController;
    spAlpha->SetInterpolator(new NiFloatInterpolator(0.25f));
    spAlpha->SetTarget(spMaterial);
    const uint32_t uiRevision = spMaterial->GetRevisionID();
    Step(spAlpha, 1.0f);
    EXPECT_EQ(spMaterial->GetAlpha(), 0.25f);
    EXPECT_EQ(spMaterial->GetRevisionID(), uiRevision + 1);
    // An interpolator without a value leaves the material alone.
    spAlpha->SetInterpolator(new NiFloatInterpolator);
    // The time moves on and the update is forced, so an unchanged alpha of 0.25 and an unchanged
    // revision come from the missing value and not from a skipped update.
    Step(spAlpha, 2.0f);
    EXPECT_EQ(spMaterial->GetAlpha(), 0.25f);
    EXPECT_EQ(spMaterial->GetRevisionID(), uiRevision + 1);

    NiNodePtr spNode = new NiNode;
    NiVisControllerPtr spVis = new NiVisController;
    spVis->SetInterpolator(new NiBoolInterpolator(false));
    spVis->SetTarget(spNode);
    // The value means visible while the node stores culled, so the two are inverted: false sets
    // the app-culled flag and true clears it.
    Step(spVis, 1.0f);
    EXPECT_TRUE(spNode->GetAppCulled());
    // Takes its value from the target's present state, so it must be created after the step that
    // culls the node. It then yields false, while bPose starts as true to reveal an output that
    // was not written.
    NiInterpolatorPtr spPose = spVis->CreatePoseInterpolator(0);
    bool bPose = true;
    ASSERT_TRUE(spPose->UpdateBool(0.0f, nullptr, bPose));
    EXPECT_FALSE(bPose);
    spVis->SetInterpolator(new NiBoolInterpolator(true));
    Step(spVis, 2.0f);
    EXPECT_FALSE(spNode->GetAppCulled());
    // Refreshes the interpolator created above instead of making a new one: the node has become
    // visible since, so the same object must now yield true.
    spVis->SyncPoseInterpolator(spPose, 0);
    ASSERT_TRUE(spPose->UpdateBool(1.0f, nullptr, bPose));
    EXPECT_TRUE(bPose);
}

// The ambient flag decides which colours receive the value. With it set, ambient gets the colour
// while diffuse and specular go black; with it clear, diffuse and specular share the colour and
// ambient goes black.
TEST_F(PropertyControllerTest, LightColourSetsAmbientOrDiffuseAndSpecularWithTheOthersBlack)
{
    for (bool bAmbient : {true, false})
    {
        SCOPED_TRACE(bAmbient);
        NiPointLightPtr spLight = new NiPointLight;
        NiLightColorControllerPtr sp = new NiLightColorController;
        sp->SetAmbient(bAmbient);
        // Has one component inside the range, one above and one below, so the clamped result is
        // (0.5, 1, 0).
        sp->SetInterpolator(new NiPoint3Interpolator(NiPoint3(0.5f, 1.5f, -0.5f)));
        sp->SetTarget(spLight);
        EXPECT_STREQ(sp->GetControllerID(), bAmbient ? "Ambient" : "Diffuse");
        const uint32_t uiRevision = spLight->GetRevisionID();
        Step(sp, 1.0f);
        const NiColor kColor(0.5f, 1.0f, 0.0f);
        const NiColor kBlack(0, 0, 0);
        EXPECT_TRUE(spLight->GetAmbientColor() == (bAmbient ? kColor : kBlack));
        EXPECT_TRUE(spLight->GetDiffuseColor() == (bAmbient ? kBlack : kColor));
        EXPECT_TRUE(spLight->GetSpecularColor() == (bAmbient ? kBlack : kColor));
        // One step raises the revision by three, matching one raise for each of ambient, diffuse
        // and specular, the colours set to black included.
        EXPECT_EQ(spLight->GetRevisionID(), uiRevision + 3);
    }
}

TEST_F(PropertyControllerTest, TextureTransformCreatesTheTransformAndWritesOneComponent)
{
    NiTexturingPropertyPtr spTexturing = ctltest::TexturingWithMaps();
    NiTexturingProperty::Map* pkBase = spTexturing->GetBaseMap();
    // The map must start without a transform, otherwise the check after the step could not show
    // that the controller created one.
    ASSERT_EQ(pkBase->GetTextureTransform(), nullptr);
    // This constructor also sets the target, so no SetTarget call is needed before the step.
    NiTextureTransformControllerPtr sp = new TT(spTexturing, pkBase, TT::TT_SCALE_V);
    EXPECT_EQ(sp->GetTarget(), spTexturing);
    sp->SetInterpolator(new NiFloatInterpolator(3.0f));
    Step(sp, 1.0f);
    const NiTexturingProperty::TextureTransform* pkTransform = pkBase->GetTextureTransform();
    ASSERT_NE(pkTransform, nullptr);
    // Of the new transform only the v scale takes the 3. The u scale of 1, the centre of 0.5 and
    // the translation of 0 are the values a fresh transform starts with.
    EXPECT_EQ(pkTransform->GetScale().u, 1.0f);
    EXPECT_EQ(pkTransform->GetScale().v, 3.0f);
    EXPECT_EQ(pkTransform->GetCenter().u, 0.5f);
    EXPECT_EQ(pkTransform->GetCenter().v, 0.5f);
    EXPECT_EQ(pkTransform->GetTranslate().u, 0.0f);
    float fValue = 0;
    sp->GetTargetFloatValue(fValue);
    EXPECT_EQ(fValue, 3.0f);

    // Controller IDs: shader flag and map index; none for an unknown operation.
    EXPECT_STREQ(sp->GetControllerID(), "0-0-TT_SCALE_V");
    // The map is looked up among those of the target, so the call succeeds only for a map the
    // property owns. The ID then changes its first number from 0 to 1, while the index stays 0.
    ASSERT_TRUE(sp->SetAffectedMap(spTexturing->GetShaderMap(0)));
    sp->SetOperation(TT::TT_ROTATE);
    EXPECT_STREQ(sp->GetControllerID(), "1-0-TT_ROTATE");
    NiTexturingProperty::ShaderMap kForeign;
    EXPECT_FALSE(sp->SetAffectedMap(&kForeign)); // not the target's
    // The refused map must not disturb the earlier choice: the controller still addresses a shader
    // map.
    EXPECT_TRUE(sp->GetShaderMap());
    sp->SetOperation(static_cast<TT::Operation>(5));
    EXPECT_EQ(sp->GetControllerID(), nullptr);
    Step(sp, 2.0f);
    // Reads through the transform without a null check, so one must exist by now although the
    // operation is unknown. The value 3 went nowhere: the rotation is still 0.
    EXPECT_EQ(spTexturing->GetShaderMap(0)->GetTextureTransform()->GetRotate(), 0.0f);
}

// The indices come from a file and are checked against the maps only when a target is present.
// Both kinds of map are tried, and in each case the lookup must give null and the update must do
// nothing.
TEST_F(PropertyControllerTest, ATextureTransformMapIndexBeyondTheMapsLeavesTheTargetAlone)
{
    NiTexturingPropertyPtr spTexturing = ctltest::TexturingWithMaps();
    // A file names standard map 40 and shader map 3 of a property that has neither.
    for (uint8_t ucShader : {0, 1})
    {
        const uint32_t v = PropertyControllersV(10, 2, 0, 0);
        Bytes b;
        // The second list gives the class of each object as an index into the first: object 0 is
        // the controller and object 1 the interpolator.
        b.Header(v, {"NiTextureTransformController", "NiFloatInterpolator"}, {0, 1});
        // The target link is 0xFFFFFFFF, meaning none, and the last link, 1, names the
        // interpolator object. The test can therefore supply its own property after loading.
        b.Object(v).U32(0xFFFFFFFF).U16(0x0008).F32s({1, 0, 0, 1}).U32(0xFFFFFFFF).U32(1);
        b.U8(ucShader).U32(ucShader ? 3 : 40).U32(TT::TT_TRANSLATE_U);
        b.Object(v).F32(4.0f).U32(0xFFFFFFFF);
        b.Roots({0});
        const auto kLoaded = animtest::LoadBytes(b.m_k);
        ASSERT_EQ(kLoaded.size(), 1u);
        TT* pk = NiDynamicCast(TT, kLoaded[0]);
        ASSERT_NE(pk, nullptr);
        // Loading alone cannot show the bad index, since without a target there are no maps to
        // look in. The property is attached here so that GetAffectedMap and the step have
        // something to resolve against.
        pk->SetTarget(spTexturing);
        EXPECT_EQ(pk->GetAffectedMap(), nullptr);
        Step(pk, 1.0f);
        EXPECT_EQ(spTexturing->GetBaseMap()->GetTextureTransform(), nullptr);
        EXPECT_EQ(spTexturing->GetShaderMap(0)->GetTextureTransform(), nullptr);
        // Both passes share the property, so the controller of this pass is detached before the
        // next one is loaded.
        pk->SetTarget(nullptr);
    }
}

TEST_F(PropertyControllerTest, FlipChoosesTheTextureByTheInterpolatorValue)
{
    NiTexturingPropertyPtr spTexturing = ctltest::TexturingWithMaps();
    NiFlipControllerPtr sp = new NiFlipController;
    sp->SetTarget(spTexturing);
    NiSourceTexturePtr aspTextures[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        aspTextures[i] = NiSourceTexture::CreateFromFile(
            ("flip" + std::to_string(i) + ".tga").c_str(), TextureFormatPrefs());
        sp->SetTexture(aspTextures[i], i);
    }
    struct Case
    {
        float fValue;
        uint32_t uiIndex;
    };
    // The cases fix the conversion from value to index. A value a small margin below a whole
    // number counts as that number, so 1.995 gives 2, but 0.98 is too far off and gives 0. Past
    // the end the last texture is used, 3.0 giving 2. Of the negative values -0.5 gives the first
    // texture, while -2.0 gives the last one, not the first.
    const Case kCases[] = {{1.995f, 2}, {0.98f, 0}, {1.0f, 1}, {3.0f, 2}, {-2.0f, 2}, {-0.5f, 0}};
    // Kept outside the loop because the steps after it go on counting from here, so this
    // controller is not given the same time twice.
    float fTime = 0.0f;
    for (const Case& kCase : kCases)
    {
        SCOPED_TRACE(kCase.fValue);
        sp->SetInterpolator(new NiFloatInterpolator(kCase.fValue));
        Step(sp, fTime += 1.0f);
        EXPECT_EQ(sp->GetCurrentIndex(), kCase.uiIndex);
        EXPECT_EQ(spTexturing->GetBaseMap()->GetTexture(), aspTextures[kCase.uiIndex]);
    }
    // The ID is the affected map index written in decimal; it is 0, the base map, until
    // SetAffectedMapIndex is called.
    EXPECT_STREQ(sp->GetControllerID(), "0");

    // Shader map 0, then a map the target does not have: the index is still stored.
    sp->SetAffectedMapIndex(NiFlipController::SHADER_MAP_BASE);
    // Shader maps share one number range with the standard maps: shader map n is SHADER_MAP_BASE +
    // n, so shader map 0 appears as 1024.
    EXPECT_STREQ(sp->GetControllerID(), "1024");
    sp->SetInterpolator(new NiFloatInterpolator(1.0f));
    Step(sp, fTime += 1.0f);
    EXPECT_EQ(spTexturing->GetShaderMap(0)->GetTexture(), aspTextures[1]);
    // Addresses shader map 1, which the property lacks. The index moves from 1 to 0 all the same,
    // while shader map 0 keeps the texture with index 1 from the previous step.
    sp->SetAffectedMapIndex(NiFlipController::SHADER_MAP_BASE + 1);
    sp->SetInterpolator(new NiFloatInterpolator(0.0f));
    Step(sp, fTime += 1.0f);
    EXPECT_EQ(sp->GetCurrentIndex(), 0u);
    EXPECT_EQ(spTexturing->GetShaderMap(0)->GetTexture(), aspTextures[1]);

    // Without textures nothing changes.
    NiFlipControllerPtr spEmpty = new NiFlipController;
    spEmpty->SetTarget(spTexturing);
    spEmpty->SetInterpolator(new NiFloatInterpolator(0.0f));
    Step(spEmpty, 1.0f);
    EXPECT_EQ(spEmpty->GetCurrentIndex(), 0u);
    // The last case of the table, -0.5, left texture 0 on the base map. It must still be there: an
    // empty controller may not clear the map.
    EXPECT_EQ(spTexturing->GetBaseMap()->GetTexture(), aspTextures[0]);
    spEmpty->SetTarget(nullptr);
    sp->SetTarget(nullptr);
}

// The old layout stores a start time and a fixed delay per texture instead of an interpolator.
// Loading must turn these into a float interpolator with step keys whose values are texture
// indices.
TEST_F(PropertyControllerTest, ALegacyFlipControllerLoadsAsStepKeys)
{
    const uint32_t v = PropertyControllersV(10, 1, 0, 103);
    Bytes b;
    b.Header(v, {"NiFlipController", "NiTexturingProperty", "NiSourceTexture"}, {0});
    // Time-controller part without a target; affected map 0, start 1.0, delta 0.5, 3 textures
    // (no links).
    b.Object(v).U32(0xFFFFFFFF).U16(0x0008).F32s({1, 0, 0, 0}).U32(0xFFFFFFFF);
    b.U32(0).F32(1.0f).F32(0.5f).U32(3).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0xFFFFFFFF);
    b.Roots({0});
    std::string kError;
    const auto kLoaded = animtest::LoadBytes(b.m_k, &kError);
    ASSERT_EQ(kLoaded.size(), 1u) << kError;
    NiFlipController* pk = NiDynamicCast(NiFlipController, kLoaded[0]);
    ASSERT_NE(pk, nullptr);
    // The textures are counted by slot: three entries remain although none of their links leads to
    // an object.
    EXPECT_EQ(pk->GetTextureCount(), 3u);
    EXPECT_EQ(pk->GetLoKeyTime(), 1.0f);
    // The end time is derived from the old fields: start 1.0 plus 3 textures times 0.5 gives 2.5.
    EXPECT_EQ(pk->GetHiKeyTime(), 2.5f);
    NiFloatInterpolator* pkInterp = NiDynamicCast(NiFloatInterpolator, pk->GetInterpolator());
    ASSERT_NE(pkInterp, nullptr);
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    AnimationKey* pkKeys = pkInterp->GetKeys(uiCount, uiType, ucStride);
    // Three textures give four keys. Key i stands at 1.0 + i * 0.5 with value i, and a closing key
    // at 2.5 repeats index 2, so the last texture also lasts its full 0.5.
    ASSERT_EQ(uiCount, 4u);
    EXPECT_EQ(uiType, AK::STEPKEY);
    const float afTimes[4] = {1.0f, 1.5f, 2.0f, 2.5f};
    const float afValues[4] = {0, 1, 2, 2};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // GetKeys returns a base pointer whose real key class depends on the type, so elements are
        // reached through the reported stride and not by plain indexing.
        const FloatKey* pkKey =
            static_cast<FloatKey*>(AnimationKeys::GetKeyAt(pkKeys, i, ucStride));
        EXPECT_EQ(pkKey->m_fTime, afTimes[i]);
        EXPECT_EQ(pkKey->m_fValue, afValues[i]);
    }
    float fValue = -1;
    // 1.7 lies between the keys at 1.5 and 2.0. Step keys hold the earlier value, so the result is
    // exactly 1 and not 1.4 as linear keys would give.
    ASSERT_TRUE(pkInterp->UpdateFloat(1.7f, nullptr, fValue));
    EXPECT_EQ(fValue, 1.0f);
    // Saved in the current layout, it loads back equal.
    const auto kAgain = animtest::RoundTrip({pk});
    ASSERT_EQ(kAgain.size(), 1u);
    EXPECT_TRUE(pk->IsEqual(kAgain[0]));
}

// Two sequences drive the same controller through the manager, found by node name, property class,
// controller class and ID. The flip part then checks that its blend interpolator picks a sequence
// instead of mixing values.
TEST_F(PropertyControllerTest, SequencesReachControllersByIDAndAFlipTakesTheStrongestSequence)
{
    NiNodePtr spRoot = new NiNode;
    spRoot->SetName("Root");
    NiNode* pkBody = new NiNode;
    pkBody->SetName("Body");
    spRoot->AttachChild(pkBody);
    NiMaterialProperty* pkMaterial = new NiMaterialProperty;
    pkBody->AddProperty(pkMaterial);
    // Both controllers have the same class and sit on the same material, so the ID alone tells
    // them apart: the "DIFF" entries of the sequences must reach the second and leave the first.
    for (uint16_t usField : {NiMaterialColorController::AMB, NiMaterialColorController::DIFF})
    {
        NiMaterialColorController* pk = new NiMaterialColorController;
        pk->SetColorField(usField);
        pk->SetTarget(pkMaterial);
        // Must follow SetColorField and SetTarget, because the pose is read from the selected
        // colour of the target.
        pk->SetInterpolator(pk->CreatePoseInterpolator(0));
    }
    // Created after the controllers and their interpolators are in place, so the tree below the
    // root already holds what the sequences will address.
    NiControllerManagerPtr spManager = new NiControllerManager(spRoot, false);
    NiControllerSequencePtr spRed = new NiControllerSequence("Red", 2, 2);
    spRed->AddInterpolator(new NiPoint3Interpolator(NiPoint3(1, 0, 0)), "Body",
                           "NiMaterialProperty", "NiMaterialColorController", "DIFF", nullptr);
    spRed->SetBeginKeyTime(0.0f);
    spRed->SetEndKeyTime(1.0f);
    NiControllerSequencePtr spBlue = new NiControllerSequence("Blue", 2, 2);
    spBlue->AddInterpolator(new NiPoint3Interpolator(NiPoint3(0, 0, 1)), "Body",
                            "NiMaterialProperty", "NiMaterialColorController", "DIFF", nullptr);
    spBlue->SetBeginKeyTime(0.0f);
    spBlue->SetEndKeyTime(1.0f);
    ASSERT_TRUE(spManager->AddSequence(spRed));
    ASSERT_TRUE(spManager->AddSequence(spBlue));
    // The weights are 1 here and 3 for the blue sequence, at equal priority. Normalised by their
    // sum of 4, red contributes 0.25 and blue 0.75.
    ASSERT_TRUE(spRed->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    ASSERT_TRUE(spBlue->Activate(0, true, 3.0f, 0.0f, nullptr, false));
    spRoot->Update(0.0f);
    spRoot->Update(0.25f);
    // The two sequences blend 1 : 3 into the diffuse colour; ambient keeps its pose.
    EXPECT_NEAR(pkMaterial->GetDiffuseColor().r, 0.25f, 1e-5f);
    EXPECT_NEAR(pkMaterial->GetDiffuseColor().b, 0.75f, 1e-5f);
    EXPECT_TRUE(pkMaterial->GetAmbientColor() == NiColor(0.5f, 0.5f, 0.5f));

    NiFlipControllerPtr spFlip = new NiFlipController;
    // Texture indices cannot be averaged: an even mix of 0 and 2 would show texture 1, which
    // neither sequence asked for. The blend interpolator therefore has to take the value with the
    // highest weight.
    NiBlendInterpolatorPtr spBlend = spFlip->CreateBlendInterpolator(0, true, false, 0.0f, 2);
    ASSERT_NE(NiDynamicCast(NiBlendFloatInterpolator, spBlend), nullptr);
    EXPECT_TRUE(spBlend->GetOnlyUseHighestWeight());
}

// The name passed to a controller serves both to find the extra data on the target and as the
// controller ID. A match needs the exact name and the right class.
TEST_F(PropertyControllerTest, ExtraDataControllersWriteOnlyTheExtraDataOfTheirClass)
{
    NiNodePtr spNode = ctltest::NodeWithExtraData();
    spNode->AddExtraData("Label", new NiStringExtraData("text"));

    NiFloatExtraDataControllerPtr spFloat = new NiFloatExtraDataController("Glow");
    spFloat->SetInterpolator(new NiFloatInterpolator(2.0f));
    spFloat->SetTarget(spNode);
    Step(spFloat, 1.0f);
    EXPECT_EQ(static_cast<NiFloatExtraData*>(spNode->GetExtraData("Glow"))->GetValue(), 2.0f);
    EXPECT_STREQ(spFloat->GetControllerID(), "Glow");

    NiColorExtraDataControllerPtr spColor = new NiColorExtraDataController("Tint");
    spColor->SetInterpolator(new NiColorInterpolator(NiColorA(0, 1, 0, 0.5f)));
    spColor->SetTarget(spNode);
    Step(spColor, 1.0f);
    EXPECT_TRUE(static_cast<NiColorExtraData*>(spNode->GetExtraData("Tint"))->GetValue() ==
                NiColorA(0, 1, 0, 0.5f));
    // No value: the colour stays.
    spColor->SetInterpolator(new NiColorInterpolator);
    Step(spColor, 2.0f);
    EXPECT_TRUE(static_cast<NiColorExtraData*>(spNode->GetExtraData("Tint"))->GetValue() ==
                NiColorA(0, 1, 0, 0.5f));

    // An extra data of another class under the expected name is left alone.
    NiFloatExtraDataControllerPtr spWrongClass = new NiFloatExtraDataController("Label");
    spWrongClass->SetInterpolator(new NiFloatInterpolator(7.0f));
    spWrongClass->SetTarget(spNode);
    // Finding "Label" by name is not enough: it holds a string, so writing a float through it
    // would corrupt the object. The update must check the class and skip the write.
    Step(spWrongClass, 1.0f);
    EXPECT_STREQ(static_cast<NiStringExtraData*>(spNode->GetExtraData("Label"))->GetValue(),
                 "text");

    // Case matters for the target test.
    NiFloatExtraDataControllerPtr spLower = new NiFloatExtraDataController("glow");
    EXPECT_FALSE(spLower->IsCompatibleTarget(spNode));
    EXPECT_TRUE(spFloat->IsCompatibleTarget(spNode));
    // The casts give the list a single element type, since the three smart pointers have different
    // classes. All three are detached from the node; spLower was never attached.
    for (NiTimeController* pk :
         {static_cast<NiTimeController*>(spFloat), static_cast<NiTimeController*>(spColor),
          static_cast<NiTimeController*>(spWrongClass)})
        pk->SetTarget(nullptr);
}

// The array has three elements, so index 2 is the last valid one, while -1 and 3 lie just outside
// at either end. Outside the array nothing is written and the pose is 0, but the ID still shows
// the index as given.
TEST_F(PropertyControllerTest, FloatsExtraDataControllerWritesOneElementInsideTheArray)
{
    NiNodePtr spNode = ctltest::NodeWithExtraData();
    NiFloatsExtraData* pkWave = static_cast<NiFloatsExtraData*>(spNode->GetExtraData("Wave"));
    struct Case
    {
        int32_t iIndex;
        const char* pcID;
        float afExpected[3];
        float fPose;
    };
    const Case kCases[] = {{2, "Wave[2]", {1, 2, 9}, 3.0f},
                           {-1, "Wave[-1]", {1, 2, 3}, 0.0f},
                           {3, "Wave[3]", {1, 2, 3}, 0.0f}};
    for (const Case& kCase : kCases)
    {
        SCOPED_TRACE(kCase.pcID);
        const float afStart[3] = {1, 2, 3};
        // Restores the array on each pass, because the first case leaves 9 in the last element.
        pkWave->SetArray(3, afStart);
        NiFloatsExtraDataControllerPtr sp = new NiFloatsExtraDataController("Wave", kCase.iIndex);
        sp->SetTarget(spNode);
        // Created before the step, so for index 2 it captures the starting value 3 and not the 9
        // written later.
        NiInterpolatorPtr spPose = sp->CreatePoseInterpolator(0);
        float fPose = -1;
        ASSERT_TRUE(spPose->UpdateFloat(0.0f, nullptr, fPose));
        EXPECT_EQ(fPose, kCase.fPose);
        sp->SetInterpolator(new NiFloatInterpolator(9.0f));
        Step(sp, 1.0f);
        EXPECT_STREQ(sp->GetControllerID(), kCase.pcID);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(pkWave->GetValue(i), kCase.afExpected[i]);
        sp->SetTarget(nullptr);
    }
}

TEST_F(PropertyControllerTest, AnExtraDataControllerKeepsWhatItFoundAndItsCloneFindsItsOwnCopy)
{
    NiNodePtr spNode = ctltest::NodeWithExtraData();
    // A raw pointer: after SetTarget the test relies on the node to keep the controller alive.
    NiFloatExtraDataController* pk = new NiFloatExtraDataController("Glow");
    pk->SetInterpolator(new NiFloatInterpolator(4.0f));
    pk->SetTarget(spNode);
    // Kept because the extra data is renamed further down, after which a lookup by "Glow" would no
    // longer find it.
    NiExtraData* pkGlow = spNode->GetExtraData("Glow");

    NiNodePtr spClone = static_cast<NiNode*>(spNode->Clone());
    NiFloatExtraDataController* pkCloned = static_cast<NiFloatExtraDataController*>(
        spClone->GetController(&NiFloatExtraDataController::ms_RTTI));
    ASSERT_NE(pkCloned, nullptr);
    // The clone's controller must refer to the clone's extra data. If the pointer were merely
    // copied, stepping the clone would write into the original node.
    EXPECT_EQ(pkCloned->GetExtraData(), spClone->GetExtraData("Glow"));
    EXPECT_NE(pkCloned->GetExtraData(), pkGlow);
    Step(pkCloned, 1.0f);
    EXPECT_EQ(static_cast<NiFloatExtraData*>(spClone->GetExtraData("Glow"))->GetValue(), 4.0f);
    // The original still holds its starting 0.5, since pk has not been stepped yet.
    EXPECT_EQ(static_cast<NiFloatExtraData*>(pkGlow)->GetValue(), 0.5f);

    // Renamed on the target: the controller writes what it found until its target is set again.
    pkGlow->SetName("Renamed");
    // A new lookup by "Glow" would fail here, so the 4.0 can arrive only through the pointer
    // stored when the target was set.
    Step(pk, 1.0f);
    EXPECT_EQ(static_cast<NiFloatExtraData*>(pkGlow)->GetValue(), 4.0f);
}

// Files before 10.1.0.104: a data link after the controller's own fields, and flags of the
// colour controllers in the time controller's flag word.
TEST_F(PropertyControllerTest, OlderLayoutsLoadAsTheCurrentClasses)
{
    const uint32_t v = PropertyControllersV(10, 0, 1, 0);
    {
        Bytes b;
        b.Header(v, {"NiMaterialColorController", "NiPosData"}, {0, 1});
        // In this layout the last link leads to key data, not to an interpolator; the loader has
        // to build the interpolator itself.
        b.Object(v).U32(0xFFFFFFFF).U16(0x0028).F32s({1, 0, 0, 1}).U32(0xFFFFFFFF).U32(1);
        // One linear key: count, key type, then time 0 and the value 0.5 for each component.
        b.Object(v).U32(1).U32(AK::LINKEY).F32s({0, 0.5f, 0.5f, 0.5f});
        b.Roots({0});
        std::string kError;
        const auto kLoaded = animtest::LoadBytes(b.m_k, &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        NiMaterialColorController* pk = NiDynamicCast(NiMaterialColorController, kLoaded[0]);
        ASSERT_NE(pk, nullptr);
        // 0x0028 moves to 0x0048 (bits from 4 up one higher); >> 5 gives 2.
        EXPECT_EQ(pk->GetColorField(), NiMaterialColorController::SPEC);
        NiPoint3Interpolator* pkInterp = NiDynamicCast(NiPoint3Interpolator, pk->GetInterpolator());
        ASSERT_NE(pkInterp, nullptr);
        EXPECT_EQ(pkInterp->GetPoseValue(), NiPoint3(0.5f, 0.5f, 0.5f)); // one key, collapsed
        const auto kAgain = animtest::RoundTrip({pk});
        ASSERT_EQ(kAgain.size(), 1u);
        EXPECT_TRUE(pk->IsEqual(kAgain[0]));
    }
    {
        Bytes b;
        b.Header(v, {"NiLightColorController", "NiPosData"}, {0, 1});
        // Bits 8 to 11 are set so that the shifted word is wider than six bits: 0xF0 loses 0xC0
        // and leaves 0x30.
        b.Object(v).U32(0xFFFFFFFF).U16(0x0F08).F32s({1, 0, 0, 1}).U32(0xFFFFFFFF).U32(1);
        // A count of zero ends the object, with no key type after it.
        b.Object(v).U32(0);
        b.Roots({0});
        const auto kLoaded = animtest::LoadBytes(b.m_k);
        ASSERT_EQ(kLoaded.size(), 1u);
        NiLightColorController* pk = NiDynamicCast(NiLightColorController, kLoaded[0]);
        ASSERT_NE(pk, nullptr);
        // 0x0F08 -> 0x1E08 -> >> 5 = 0xF0, low 6 bits 0x30: the ambient bit is clear.
        EXPECT_EQ(pk->GetFlagWord(), 0x30);
        EXPECT_FALSE(pk->GetAmbient());
    }
    {
        const uint32_t w = PropertyControllersV(10, 1, 0, 103);
        Bytes b;
        b.Header(w, {"NiFloatsExtraDataController", "NiFloatData"}, {0, 1});
        b.Object(w).U32(0xFFFFFFFF).U16(0x0008).F32s({1, 0, 0, 1}).U32(0xFFFFFFFF);
        // The controller's own fields, the name and the element index, come before the data link,
        // which here points to object 1.
        b.Str("Wave").I32(1).U32(1);
        b.Object(w).U32(1).U32(AK::LINKEY).F32s({0, 6.0f});
        b.Roots({0});
        std::string kError;
        const auto kLoaded = animtest::LoadBytes(b.m_k, &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        NiFloatsExtraDataController* pk = NiDynamicCast(NiFloatsExtraDataController, kLoaded[0]);
        ASSERT_NE(pk, nullptr);
        EXPECT_STREQ(pk->GetControllerID(), "Wave[1]");
        NiFloatInterpolator* pkInterp = NiDynamicCast(NiFloatInterpolator, pk->GetInterpolator());
        ASSERT_NE(pkInterp, nullptr);
        EXPECT_EQ(pkInterp->GetPoseValue(), 6.0f);
        // With a single key the value 6 becomes the pose value and the key data is dropped, as for
        // the colour controller above.
        EXPECT_EQ(pkInterp->GetFloatData(), nullptr);
    }
    {
        Bytes b;
        b.Header(v, {"NiVisController", "NiVisData"}, {0, 1});
        b.Object(v).U32(0xFFFFFFFF).U16(0x0008).F32s({1, 0, 0, 1}).U32(0xFFFFFFFF).U32(1);
        b.Object(v).U32(2).F32(0).U8(1).F32(1).U8(0); // no key type before 10.1.0.104
        b.Roots({0});
        std::string kError;
        const auto kLoaded = animtest::LoadBytes(b.m_k, &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        NiVisController* pk = NiDynamicCast(NiVisController, kLoaded[0]);
        ASSERT_NE(pk, nullptr);
        bool bValue = true;
        // 1.5 lies after the last key at time 1, so that key's 0 still applies. bValue starts as
        // true so that the false must come from the keys.
        ASSERT_TRUE(pk->GetInterpolator()->UpdateBool(1.5f, nullptr, bValue));
        EXPECT_FALSE(bValue);
    }
}
} // namespace
