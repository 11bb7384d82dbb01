// The geometry controllers, morpher and UV controller: the update only marks them, the vertex
// and texture-coordinate work happens once per drawn frame; morph weights, relative targets,
// normals, bounds, target names, and the layout of files before 10.1.0.104.
#include "AnimTestSupport.h"
#include "ControllerTestSupport.h"

#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/NiUVController.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NifStream.h"
#include "engine/main/tests/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using AK = AnimationKeys;
using animtest::Bytes;

// A float interpolator that counts how often it is asked for a value.
class CountingInterpolator : public NiFloatInterpolator
{
public:
    explicit CountingInterpolator(NiFloatData* pkData) : NiFloatInterpolator(pkData) {}
    explicit CountingInterpolator(float fValue) : NiFloatInterpolator(fValue) {}
    bool UpdateFloat(float fTime, NiObjectNET* pkTarget, float& rfValue) override
    {
        // Counts before the base call, so a request that yields no value is counted as well.
        ++m_uiCalls;
        return NiFloatInterpolator::UpdateFloat(fTime, pkTarget, rfValue);
    }
    // A running total over the whole test; it is not reset between frames.
    uint32_t m_uiCalls = 0;
};

// A recording renderer that records triangle shapes as drawn.
class ShapeRecorder : public RecordingRenderer
{
public:
    // Notes the shape and reports success without drawing anything, so the tests need no graphics
    // device.
    bool DoRenderShape(NiTriShape* pkShape) override
    {
        RecordDraw(pkShape);
        return true;
    }
};

// One frame: the scene update may run several times, then the shape is drawn once.
void Frame(ShapeRecorder& kRenderer, NiTriShape* pkShape, std::initializer_list<float> kUpdates)
{
    // With an empty list the shape is drawn again without an update, which is how the tests show
    // that a repeated draw does no work.
    for (float fTime : kUpdates)
        pkShape->Update(fTime);
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(kRenderer.BeginFrame());
    pkShape->RenderImmediate(&kRenderer);
    ASSERT_TRUE(kRenderer.EndFrame());
}

// Two linear keys at 0 and 1 second: Ramp(0, 1) gives 0.5 at time 0.5.
NiFloatDataPtr Ramp(float fFrom, float fTo)
{
    NiFloatDataPtr sp = new NiFloatData;
    sp->ReplaceKeys(animtest::MakeFloatKeys(AK::LINKEY, {{0, fFrom}, {1, fTo}}), 2, AK::LINKEY);
    return sp;
}

class GeometryControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

// Uses the call count of the interpolator and planted vertex values to show when the work is done:
// updates only mark the controller, and the draw samples it and writes the vertices.
TEST_F(GeometryControllerTest, TheMorpherRewritesTheVerticesOncePerDrawnFrame)
{
    NiTriShapePtr spShape = ctltest::MorphShape();
    spShape->SetName("Face");
    NiGeomMorpherController* pk = new NiGeomMorpherController(ctltest::MorphData());
    // Kept as a raw pointer to read its counter. It stays valid because the morpher holds the
    // interpolator and the shape holds the morpher.
    CountingInterpolator* pkSmile = new CountingInterpolator(Ramp(0.0f, 1.0f));
    pk->SetInterpolator(pkSmile, 1);
    pk->SetTarget(spShape);
    pk->ResetKeyTimeRange();
    EXPECT_EQ(spShape->GetModelData()->GetConsistency(), NiGeometryData::CONSISTENCY_VOLATILE);

    ShapeRecorder kRenderer;
    Frame(kRenderer, spShape, {0.25f, 0.5f});
    // Two updates but one request, made at the last time, 0.5. The time 0.25 is never sampled.
    EXPECT_EQ(pkSmile->m_uiCalls, 1u);
    EXPECT_EQ(kRenderer.DrawnNames(), std::vector<std::string>{"Face"});
    const NiPoint3* pkVertices = spShape->GetModelData()->GetVertices();
    // Base with weight 1 plus the smile offset (0, 0, 1) at weight 0.5.
    EXPECT_EQ(pkVertices[1], NiPoint3(1.0f, 0.0f, 0.5f));
    EXPECT_TRUE(spShape->GetModelData()->GetChangeFlags() & NiGeometryData::VERTEX_MASK);

    // A second draw without an update does not rewrite; the next frame does, once.
    spShape->GetModelData()->GetVertices()[1] = NiPoint3(7, 7, 7);
    Frame(kRenderer, spShape, {});
    // The planted value would be gone if the second draw had blended again.
    EXPECT_EQ(pkVertices[1], NiPoint3(7, 7, 7));
    Frame(kRenderer, spShape, {0.75f, 0.75f, 1.0f});
    // Three more updates add just one request to the total.
    EXPECT_EQ(pkSmile->m_uiCalls, 2u);
    EXPECT_EQ(pkVertices[1], NiPoint3(1.0f, 0.0f, 1.0f));
}

TEST_F(GeometryControllerTest, MorphWeightsRelativeBaseAndThreshold)
{
    struct Case
    {
        float fWeight;
        float fExpectedZ;
    };
    // The base always counts with weight 1, whatever its interpolator says.
    const Case kCases[] = {{0.0005f, 0.0f}, {-0.0005f, 0.0f}, {-0.002f, -0.002f}, {0.001f, 0.001f}};
    for (const Case& kCase : kCases)
    {
        SCOPED_TRACE(kCase.fWeight);
        NiTriShapePtr spShape = ctltest::MorphShape();
        NiGeomMorpherControllerPtr sp = new NiGeomMorpherController(ctltest::MorphData());
        // Asks for weight 0 on the base. If that were obeyed, vertex 2 would lose its y of 1; the
        // check below finds the weight at 1.
        sp->SetInterpolator(new NiFloatInterpolator(0.0f), 0);
        sp->SetInterpolator(new NiFloatInterpolator(kCase.fWeight), 1);
        sp->SetTarget(spShape);
        sp->SetForceUpdate(true);
        sp->Update(1.0f);
        sp->PreDisplay();
        EXPECT_EQ(sp->GetMorphData()->GetTarget(0)->GetWeight(), 1.0f);
        // Base vertex (0, 1, 0) plus the smile offset (0, 0, 1) times the weight, so a weight of
        // -0.002 gives z = -0.002.
        EXPECT_EQ(spShape->GetModelData()->GetVertices()[2],
                  NiPoint3(0.0f, 1.0f, kCase.fExpectedZ));
        sp->SetTarget(nullptr);
    }
}

TEST_F(GeometryControllerTest,
       AlwaysUpdateMarksEvenASkippedUpdateAndAFailingInterpolatorKeepsTheWeight)
{
    NiTriShapePtr spShape = ctltest::MorphShape();
    NiGeomMorpherControllerPtr sp = new NiGeomMorpherController(ctltest::MorphData());
    sp->SetTarget(spShape);
    sp->SetForceUpdate(true);
    sp->Update(1.0f);
    sp->PreDisplay();
    sp->Update(1.0f); // the same time: skipped
    // PreDisplay has cleared the mark of the first update, and the repeated time sets no new one.
    EXPECT_FALSE(sp->IsUpdatePending());
    sp->SetAlwaysUpdate(true);
    sp->Update(1.0f);
    // The time is still 1.0, so the mark can only come from the always-update setting.
    EXPECT_TRUE(sp->IsUpdatePending());
    // No interpolator for the smile: its stored weight 0.25 stays.
    sp->PreDisplay();
    EXPECT_EQ(sp->GetMorphData()->GetTarget(1)->GetWeight(), 0.25f);
    // Base (0, 0, 0) plus 0.25 times (0, 0, 1).
    EXPECT_EQ(spShape->GetModelData()->GetVertices()[0], NiPoint3(0.0f, 0.0f, 0.25f));
    sp->SetTarget(nullptr);
}

// The names and the number of slots come from the morph targets, so the lookup works before any
// interpolator is set. An unknown or null name gives INVALID_INDEX, and an index past the last
// slot gives a null name.
TEST_F(GeometryControllerTest, TargetsAreFoundByNameWithoutRegardToCase)
{
    NiGeomMorpherControllerPtr sp = new NiGeomMorpherController(ctltest::MorphData());
    EXPECT_EQ(sp->GetInterpolatorCount(), 2);
    EXPECT_EQ(sp->GetInterpolatorIndex("smile"), 1);
    EXPECT_EQ(sp->GetInterpolatorIndex("BASE"), 0);
    EXPECT_EQ(sp->GetInterpolatorIndex("Frown"), NiInterpController::INVALID_INDEX);
    EXPECT_EQ(sp->GetInterpolatorIndex(nullptr), NiInterpController::INVALID_INDEX);
    EXPECT_STREQ(sp->GetInterpolatorID(1), "Smile");
    EXPECT_EQ(sp->GetInterpolatorID(2), nullptr);
    // The pose interpolator returns the weight stored in the target, 0.25 for "Smile", at no cost
    // to the slot itself, which stays as it was.
    NiInterpolatorPtr spPose = sp->CreatePoseInterpolator(1);
    float fPose = 0;
    ASSERT_TRUE(spPose->UpdateFloat(0.0f, nullptr, fPose));
    EXPECT_EQ(fPose, 0.25f);
}

TEST_F(GeometryControllerTest, VertexCountsThatDifferAreReadOnlyAsFarAsBothReach)
{
    // The shape has three vertices, so the morph data is once one short and once two over.
    for (uint32_t uiMorphVertices : {2u, 5u})
    {
        SCOPED_TRACE(uiMorphVertices);
        std::vector<NiMorphData::MorphTarget> kTargets(1);
        NiPoint3* pkPoints = new NiPoint3[uiMorphVertices];
        for (uint32_t i = 0; i < uiMorphVertices; ++i)
            pkPoints[i] = NiPoint3(1, 2, 3);
        kTargets[0].ReplaceTargetVerts(pkPoints);
        NiTriShapePtr spShape = ctltest::MorphShape();
        NiGeomMorpherControllerPtr sp = new NiGeomMorpherController;
        sp->SetMorphTargets(std::move(kTargets), uiMorphVertices, false);
        sp->SetInterpolator(new NiFloatInterpolator(1.0f), 0);
        sp->SetTarget(spShape);
        sp->SetForceUpdate(true);
        sp->Update(1.0f);
        sp->PreDisplay();
        const NiPoint3* pkVertices = spShape->GetModelData()->GetVertices();
        EXPECT_EQ(pkVertices[1], NiPoint3(1, 2, 3));
        // With two morph vertices the third shape vertex has no source. It ends at (0, 0, 0) and
        // not at its old (0, 1, 0), because an absolute blend starts from zero. With five, the
        // last two are ignored.
        EXPECT_EQ(pkVertices[2], uiMorphVertices > 2 ? NiPoint3(1, 2, 3) : NiPoint3(0, 0, 0));
        sp->SetTarget(nullptr);
    }
}

TEST_F(GeometryControllerTest, NormalsBoundsAndRelativeTargets)
{
    // An absolute target that stands the triangle up in the x-z plane.
    std::vector<NiMorphData::MorphTarget> kTargets(1);
    kTargets[0].ReplaceTargetVerts(
        new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(2, 0, 0), NiPoint3(0, 0, 2)});
    NiPoint3* pkPoints = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
    NiPoint3* pkNormals = new NiPoint3[3]{NiPoint3(0, 0, 1), NiPoint3(0, 0, 1), NiPoint3(0, 0, 1)};
    uint16_t* pusList = new uint16_t[3]{0, 1, 2};
    NiTriShapePtr spShape = new NiTriShape(
        new NiTriShapeData(3, pkPoints, pkNormals, nullptr, nullptr, 0, 0, 1, pusList));
    NiGeomMorpherControllerPtr sp = new NiGeomMorpherController;
    sp->SetMorphTargets(std::move(kTargets), 3, false);
    sp->SetInterpolator(new NiFloatInterpolator(1.0f), 0);
    sp->SetUpdateNormals(true);
    sp->SetTarget(spShape);
    // The bound covers the target's positions.
    const BoundingSphere& kBound = spShape->GetModelData()->GetBound();
    EXPECT_LE((kBound.GetCenter() - NiPoint3(2, 0, 0)).Length(), kBound.GetRadius() + 1e-4f);
    EXPECT_LE((kBound.GetCenter() - NiPoint3(0, 0, 2)).Length(), kBound.GetRadius() + 1e-4f);
    sp->SetForceUpdate(true);
    sp->Update(1.0f);
    sp->PreDisplay();
    // The edges (2, 0, 0) and (0, 0, 2) have the cross product (0, -4, 0), so the normal turns
    // from z to y. The absolute value accepts either direction.
    EXPECT_NEAR(std::fabs(spShape->GetModelData()->GetNormals()[0].y), 1.0f, 1e-5f);
    EXPECT_NEAR(spShape->GetModelData()->GetNormals()[0].z, 0.0f, 1e-5f);
    sp->SetTarget(nullptr);

    // Relative and back again gives the earlier positions.
    NiMorphDataPtr spData = ctltest::MorphData();
    spData->SetRelativeTargets(false);
    // Base (1, 0, 0) plus offset (0, 0, 1); the next switch subtracts the base again.
    EXPECT_EQ(spData->GetTarget(1)->GetTargetVerts()[1], NiPoint3(1, 0, 1));
    spData->SetRelativeTargets(true);
    EXPECT_EQ(spData->GetTarget(1)->GetTargetVerts()[1], NiPoint3(0, 0, 1));
    EXPECT_TRUE(ctltest::MorphData()->IsEqual(spData));
}

TEST_F(GeometryControllerTest, AMorpherOnlyTakesAGeometryAndItsCloneSharesTheData)
{
    NiGeomMorpherControllerPtr sp = new NiGeomMorpherController(ctltest::MorphData());
    NiNodePtr spNode = new NiNode;
    sp->SetTarget(spNode);
    // A node has no vertices to morph, so the target is refused, and the controller is not left in
    // the node's list either.
    EXPECT_EQ(sp->GetTarget(), nullptr);
    EXPECT_EQ(spNode->GetControllers(), nullptr);

    NiTriShapePtr spShape = ctltest::MorphShape();
    sp->SetInterpolator(new NiFloatInterpolator(0.5f), 1);
    sp->SetTarget(spShape);
    NiTriShapePtr spClone = static_cast<NiTriShape*>(spShape->Clone());
    NiGeomMorpherController* pkCloned = static_cast<NiGeomMorpherController*>(
        spClone->GetController(&NiGeomMorpherController::ms_RTTI));
    ASSERT_NE(pkCloned, nullptr);
    // The clone points to the same morph data but has its own interpolator, while IsEqual compares
    // contents and so still holds for the pair.
    EXPECT_EQ(pkCloned->GetMorphData(), sp->GetMorphData());
    EXPECT_NE(pkCloned->GetInterpolator(1), sp->GetInterpolator(1));
    EXPECT_TRUE(pkCloned->IsEqual(sp));
    sp->SetTarget(nullptr);
}

// In this layout the weight keys stand inside each morph target and there are no names or
// interpolator links. Loading has to turn the keys into interpolators and make up the names.
TEST_F(GeometryControllerTest, AnOlderMorphFileKeepsItsKeysInTheTargets)
{
    const uint32_t v = NifStream::MakeVersion(10, 0, 1, 0);
    Bytes b;
    b.Header(v, {"NiGeomMorpherController", "NiMorphData"}, {0, 1});
    // Flags 0x0028 -> 0x0048 in files before 10.0.1.1; >> 5 gives 2, and bit 0 (normals) clear.
    b.Object(v).U32(0xFFFFFFFF).U16(0x0028).F32s({1, 0, 0, 2}).U32(0xFFFFFFFF).U32(1).U8(1);
    // Three targets of two vertices each, stored as absolute positions.
    b.Object(v).U32(3).U32(2).U8(0);
    for (uint32_t t = 0; t < 3; ++t)
    {
        // Only the middle target has keys: weight 0 at time 0 and 1 at time 2. The others write a
        // count of zero, still followed by the key type.
        if (t == 1)
            b.U32(2).U32(AK::LINKEY).F32s({0, 0, 2, 1});
        else
            b.U32(0).U32(AK::LINKEY);
        // The two vertices are (t, 0, 0) and (0, t, 0), so each target can be told from the others
        // after loading.
        b.F32s({float(t), 0, 0, 0, float(t), 0});
    }
    b.Roots({0});
    std::string kError;
    const auto kLoaded = animtest::LoadBytes(b.m_k, &kError);
    ASSERT_EQ(kLoaded.size(), 1u) << kError;
    NiGeomMorpherController* pk = NiDynamicCast(NiGeomMorpherController, kLoaded[0]);
    ASSERT_NE(pk, nullptr);
    EXPECT_TRUE(pk->GetAlwaysUpdate());
    ASSERT_EQ(pk->GetInterpolatorCount(), 3);
    for (uint16_t t = 0; t < 3; ++t)
    {
        EXPECT_EQ(std::string(pk->GetInterpolatorID(t)), "MT " + std::to_string(t));
        // The targets without keys get an interpolator too, so no slot is left null.
        ASSERT_NE(pk->GetInterpolator(t), nullptr);
    }
    float fWeight = 0;
    ASSERT_TRUE(pk->GetInterpolator(1)->UpdateFloat(1.0f, nullptr, fWeight));
    // Halfway between the keys at 0 and 2 seconds.
    EXPECT_EQ(fWeight, 0.5f);
    EXPECT_EQ(pk->GetMorphData()->GetTarget(2)->GetTargetVerts()[1], NiPoint3(0, 2, 0));
    // Saved in the current layout, it loads back equal.
    const auto kAgain = animtest::RoundTrip({pk});
    ASSERT_EQ(kAgain.size(), 1u);
    EXPECT_TRUE(pk->IsEqual(kAgain[0]));
}

TEST_F(GeometryControllerTest, MorphCountsBeyondTheBytesLeftAreRefused)
{
    const uint32_t v = NifStream::MakeVersion(10, 2, 0, 0);
    Bytes b;
    b.Header(v, {"NiMorphData"}, {0});
    // 0x10000 targets times 0x10000 vertices is 2 to the power of 32, which becomes 0 in 32-bit
    // arithmetic. A size check done in 32 bits would let this file through.
    b.Object(v).U32(0x10000).U32(0x10000).U8(0).U32(0);
    b.Roots({0});
    std::string kError;
    EXPECT_TRUE(animtest::LoadBytes(b.m_k, &kError).empty());
    EXPECT_FALSE(kError.empty());
}

TEST_F(GeometryControllerTest, TheUVControllerScrollsAndTilesOncePerDrawnFrame)
{
    NiTriShapePtr spShape = ctltest::MorphShape();
    NiUVController* pk = new NiUVController;
    pk->ReplaceKeys(NiUVData::U_OFFSET, animtest::MakeFloatKeys(AK::LINKEY, {{0, 0}, {1, 0.5f}}), 2,
                    AK::LINKEY, true);
    pk->ReplaceKeys(NiUVData::V_TILING, animtest::MakeFloatKeys(AK::LINKEY, {{0, 2}, {1, 2}}), 2,
                    AK::LINKEY, true);
    // The time range follows from ReplaceKeys alone; no separate call to reset it is made.
    EXPECT_EQ(pk->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(pk->GetHiKeyTime(), 1.0f);
    pk->SetTarget(spShape);
    // The coordinates are rewritten in place, so this pointer shows the result of each later
    // frame.
    NiPoint2* pkUV = spShape->GetModelData()->GetTextureSet(0);
    ShapeRecorder kRenderer;

    Frame(kRenderer, spShape, {0.0f, 0.5f});
    // u = su (x - 0.5) + 0.5 - ou, v = sv (y - 0.5) + 0.5 + ov.
    EXPECT_NEAR(pkUV[1].x, 1.0f - 0.25f, 1e-6f);
    // The V tiling is 2 and there is no V offset: y = 0 gives 2 x (0 - 0.5) + 0.5 = -0.5, and y =
    // 1 gives 1.5.
    EXPECT_NEAR(pkUV[0].y, -0.5f, 1e-6f);
    EXPECT_NEAR(pkUV[2].y, 1.5f, 1e-6f);
    EXPECT_TRUE(spShape->GetModelData()->GetChangeFlags() & NiGeometryData::TEXTURE_MASK);
    pkUV[1].x = 9.0f;
    Frame(kRenderer, spShape, {});
    EXPECT_EQ(pkUV[1].x, 9.0f);
    // Puts the real value back, because the controller works on from the coordinates it finds. The
    // offset then grows from 0.25 to 0.5 and moves x from 0.75 to 0.5, while the unchanged tiling
    // leaves y at 1.5.
    pkUV[1].x = 0.75f;
    Frame(kRenderer, spShape, {0.75f, 1.0f});
    EXPECT_NEAR(pkUV[1].x, 1.0f - 0.5f, 1e-6f);
    EXPECT_NEAR(pkUV[2].y, 1.5f, 1e-6f);

    // A new target gets the whole transform applied to its untouched coordinates.
    NiTriShapePtr spOther = ctltest::MorphShape();
    pk->SetTarget(spOther);
    Frame(kRenderer, spOther, {0.5f});
    NiPoint2* pkOtherUV = spOther->GetModelData()->GetTextureSet(0);
    // The old shape was last at offset 0.5. Had that carried over, only the difference to 0.25
    // would be applied here and x would be 1.25.
    EXPECT_NEAR(pkOtherUV[1].x, 0.75f, 1e-6f);
    EXPECT_NEAR(pkOtherUV[0].y, -0.5f, 1e-6f);

    // A texture set the geometry does not have is left alone.
    pk->SetTextureSet(3);
    pkOtherUV[1].x = 4.0f;
    Frame(kRenderer, spOther, {0.25f});
    EXPECT_EQ(pkOtherUV[1].x, 4.0f);
    pk->SetTarget(nullptr);
}
// Scaling works from the current coordinates, so a scale of 0 would bring all u values to 0.5 and
// no later factor could separate them again. An infinite scale is as final. Such values are
// skipped and the last usable scale stays in force.
TEST_F(GeometryControllerTest, AUVTilingThatReachesZeroKeepsTheLastFiniteScale)
{
    // U tiling 2 -> 0 -> 2 over two seconds; V tiling jumps to infinity at 1.
    NiTriShapePtr spShape = ctltest::MorphShape();
    NiUVController* pk = new NiUVController;
    pk->ReplaceKeys(NiUVData::U_TILING,
                    animtest::MakeFloatKeys(AK::LINKEY, {{0, 2}, {1, 0}, {2, 2}}), 3, AK::LINKEY,
                    true);
    // Step keys hold their value until the next key: 1 before one second, infinity from there and
    // 3 at two seconds.
    pk->ReplaceKeys(NiUVData::V_TILING,
                    animtest::MakeFloatKeys(AK::STEPKEY, {{0, 1}, {1, INFINITY}, {2, 3}}), 3,
                    AK::STEPKEY, true);
    pk->SetTarget(spShape);
    NiPoint2* pkUV = spShape->GetModelData()->GetTextureSet(0);
    ShapeRecorder kRenderer;

    Frame(kRenderer, spShape, {0.5f});
    // su = 1: u = x; sv = 1: v = y.
    EXPECT_NEAR(pkUV[1].x, 1.0f, 1e-6f);
    Frame(kRenderer, spShape, {1.0f});
    // su = 0 and sv = infinity keep su = 1, sv = 1.
    EXPECT_NEAR(pkUV[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(pkUV[1].x, 1.0f, 1e-6f);
    EXPECT_NEAR(pkUV[2].y, 1.0f, 1e-6f);
    // The applied value is what the next change is measured from, so it has to match what the
    // coordinates really carry, not what the track last said.
    EXPECT_EQ(pk->GetUVData()->GetAppliedValue(NiUVData::U_TILING), 1.0f);
    EXPECT_EQ(pk->GetUVData()->GetAppliedValue(NiUVData::V_TILING), 1.0f);
    // Past the zero the track scales from the kept coordinates again: su = 2, sv = 3.
    Frame(kRenderer, spShape, {2.0f});
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(std::isfinite(pkUV[i].x) && std::isfinite(pkUV[i].y));
    }
    // 2 x (0 - 0.5) + 0.5 = -0.5 and 2 x (1 - 0.5) + 0.5 = 1.5; with a scale of 3, v runs from -1
    // to 2 in the same way.
    EXPECT_NEAR(pkUV[0].x, -0.5f, 1e-6f);
    EXPECT_NEAR(pkUV[1].x, 1.5f, 1e-6f);
    EXPECT_NEAR(pkUV[0].y, -1.0f, 1e-6f);
    EXPECT_NEAR(pkUV[2].y, 2.0f, 1e-6f);
    pk->SetTarget(nullptr);
}
} // namespace
