/*
 * Checks the scene nodes that decide which children are culled, in what order and how they are
 * turned: switch, level-of-detail, BSP, billboard and sort-adjust nodes. A shared fixture pairs a
 * camera with a renderer that records the name of each shape drawn, so most tests build a small
 * graph, update it, place the camera and compare the recorded names with an expected list. The
 * order of calls matters: world transforms and bounds come from Update, so graph and camera must
 * be updated before a cull reads them. Expected numbers are chosen to be worked out by hand from
 * positions, radii and the fixture's frustum.
 */
#include "RecordingRenderer.h"
#include "SceneTestSupport.h"

#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiBSPNode.h"
#include "engine/main/NiBillboardNode.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiRangeLODData.h"
#include "engine/main/NiScreenLODData.h"
#include "engine/main/NiSortAdjustNode.h"
#include "engine/main/NiSwitchNode.h"

#include <gtest/gtest.h>

#include <cmath>

using scenetest::CountingController;
using scenetest::TestShape;

namespace
{
// Leaves room for float rounding, for example after a turn by a float value of pi, whose sine is
// not exactly zero.
constexpr float kSpecialNodesEps = 1e-5f;

// Compares per component with non-fatal checks, so a failure shows which axes are off and the test
// goes on. The failure is reported at these lines, not at the caller's.
void SpecialNodesExpectPoint(const NiPoint3& kActual, const NiPoint3& kExpected, float fEps = kSpecialNodesEps)
{
    EXPECT_NEAR(kActual.x, kExpected.x, fEps);
    EXPECT_NEAR(kActual.y, kExpected.y, fEps);
    EXPECT_NEAR(kActual.z, kExpected.z, fEps);
}

// Holds the camera and the recording renderer. The unrotated camera looks along +x with y up,
// which is why the tests put their shapes at positive x and read depth from x.
class SpecialNodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before any scene object is created.
        scenetest::EnsureSceneClasses();
        m_spRenderer = new RecordingRenderer;
        m_spCamera = new NiCamera;
        m_spCamera->SetRenderer(m_spRenderer);
        // The window spans -0.5 to 0.5 at unit distance, so the view is as wide and as high as the
        // distance, and 2 / (R - L) is 2 in the screen-size test. The far distance of 1000 matters
        // to the range LOD test.
        m_spCamera->AssignFrustum(ViewFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 1000.0f));
        m_spCamera->Update(0.0f);
        // Leaves a frame open so that tests can call Cull directly; SortAdjustModes ends it before
        // it renders through the camera.
        m_spRenderer->BeginFrame();
    }
    // The forced level is process-wide, so it is put back to -1, meaning none forced, or it would
    // leak into later tests.
    void TearDown() override { NiLODNode::SetGlobalLOD(-1); }

    // Moves the camera but keeps its rotation. The update is needed because culling works from the
    // camera's world data, not from the local translation set here.
    void PlaceCamera(const NiPoint3& kPosition)
    {
        m_spCamera->SetTranslate(kPosition);
        m_spCamera->Update(0.0f);
    }
    // Culls the object and returns the names drawn.
    std::vector<std::string> Cull(NiAVObject* pkObject)
    {
        // Clears earlier draws so the result belongs to this call alone. The names keep the order
        // of drawing, which the BSP tests depend on. The object is not updated here; that is left
        // to the caller.
        m_spRenderer->m_kDraws.clear();
        pkObject->Cull(*m_spCamera);
        return m_spRenderer->DrawnNames();
    }

    NiPointer<RecordingRenderer> m_spRenderer;
    NiCameraPtr m_spCamera;
};

// ---- switch nodes --------------------------------------------------------------------------

TEST_F(SpecialNodesTest, SwitchShowsOnlyTheActiveChild)
{
    NiSwitchNodePtr spSwitch = new NiSwitchNode;
    EXPECT_EQ(spSwitch->GetIndex(), -1);
    EXPECT_TRUE(spSwitch->GetUpdateOnlyActiveChild());
    // The radii 1, 2 and 3 differ so that the switch's bound tells which child it was taken from.
    spSwitch->AttachChild(new TestShape("zero", NiPoint3(5.0f, 0.0f, 0.0f), 1.0f));
    spSwitch->AttachChild(new TestShape("one", NiPoint3(5.0f, 0.0f, 0.0f), 2.0f));
    // Setting slot 3 directly after two attachments leaves slot 2 empty, for the empty-slot case
    // below.
    spSwitch->SetAt(3, new TestShape("three", NiPoint3(5.0f, 0.0f, 0.0f), 3.0f));
    spSwitch->Update(0.0f);
    EXPECT_TRUE(Cull(spSwitch).empty()) << "no active child";

    spSwitch->SetIndex(1);
    // Changing the index does not by itself stand for a new bound; this update recomputes it from
    // child 1, giving radius 2.
    spSwitch->Update(0.0f);
    EXPECT_FLOAT_EQ(spSwitch->GetWorldBound().m_fRadius, 2.0f) << "the active child's bound";
    EXPECT_EQ(Cull(spSwitch), (std::vector<std::string>{"one"}));

    // An index naming an empty slot culls nothing and has no bound.
    spSwitch->SetIndex(2);
    spSwitch->UpdateWorldBound();
    EXPECT_FLOAT_EQ(spSwitch->GetWorldBound().m_fRadius, 0.0f);
    EXPECT_TRUE(Cull(spSwitch).empty());
}

// A switch skips its inactive children on update, so a child that becomes active later holds old
// world data. The test shows that the cull notices this by the child's stamp and updates the child
// before drawing it.
TEST_F(SpecialNodesTest, NewlyActiveChildCatchesUpWhenFirstCulled)
{
    NiSwitchNodePtr spSwitch = new NiSwitchNode;
    TestShape* pkA = new TestShape("a", NiPoint3::ZERO, 1.0f);
    TestShape* pkB = new TestShape("b", NiPoint3::ZERO, 1.0f);
    spSwitch->AttachChild(pkA);
    spSwitch->AttachChild(pkB);
    CountingController* pkController = new CountingController;
    // Targets the child that starts inactive, so the counter shows exactly when an update reaches
    // it.
    pkController->SetTarget(pkB);
    pkA->SetTranslate(NiPoint3(5.0f, 0.0f, 0.0f));
    pkB->SetTranslate(NiPoint3(6.0f, 0.0f, 0.0f));

    spSwitch->SetIndex(0);
    spSwitch->Update(3.0f);
    EXPECT_EQ(pkController->m_uiUpdates, 0u) << "only the active child is updated";
    // The local x is already 6, but the world x stays 0 because the update passed this child by.
    EXPECT_FLOAT_EQ(pkB->GetWorldTranslate().x, 0.0f);

    // No Update follows on purpose: the cull itself must bring the child up to date, using time 3
    // from the switch's last update.
    spSwitch->SetIndex(1);
    EXPECT_EQ(Cull(spSwitch), (std::vector<std::string>{"b"}));
    EXPECT_EQ(pkController->m_uiUpdates, 1u);
    EXPECT_FLOAT_EQ(pkController->m_fLastTime, 3.0f) << "with the last update time";
    EXPECT_FLOAT_EQ(pkB->GetWorldTranslate().x, 6.0f);
    // Equal stamps mark the child as current, which is why the second cull below leaves the
    // counter at 1.
    EXPECT_EQ(spSwitch->GetChildUpdateStamp(1), spSwitch->GetUpdateStamp());

    Cull(spSwitch);
    EXPECT_EQ(pkController->m_uiUpdates, 1u) << "up to date: no second update";
}

TEST_F(SpecialNodesTest, SwitchChildOperationsResetStampsAndIndex)
{
    NiSwitchNodePtr spSwitch = new NiSwitchNode;
    NiNode* pkA = new NiNode;
    NiNode* pkB = new NiNode;
    spSwitch->AttachChild(pkA);
    spSwitch->AttachChild(pkB);
    spSwitch->SetIndex(1);
    spSwitch->Update(0.0f);
    // The update moves the stamp away from 1, so that the return to 1 after detaching can be seen.
    EXPECT_NE(spSwitch->GetUpdateStamp(), 1u);

    spSwitch->DetachChild(pkB);
    EXPECT_EQ(spSwitch->GetUpdateStamp(), 1u);
    EXPECT_EQ(spSwitch->GetIndex(), -1) << "the index named the detached child";
    spSwitch->SetIndex(0);
    // Slot 1 is not the active one, so detaching there must leave index 0 alone.
    spSwitch->DetachChildAt(1);
    EXPECT_EQ(spSwitch->GetIndex(), 0);

    // With "update only active" off it updates like a plain node.
    NiSwitchNodePtr spAll = new NiSwitchNode;
    spAll->UpdateOnlyActiveChild(false);
    TestShape* pkLeft = new TestShape("l", NiPoint3(-3.0f, 0.0f, 0.0f), 1.0f);
    TestShape* pkRight = new TestShape("r", NiPoint3(3.0f, 0.0f, 0.0f), 1.0f);
    spAll->AttachChild(pkLeft);
    spAll->AttachChild(pkRight);
    spAll->SetIndex(0);
    spAll->Update(0.0f);
    // Both children count: spheres of radius 1 at x = -3 and x = 3 reach from -4 to 4, giving
    // radius 4. The active child alone would give 1.
    EXPECT_FLOAT_EQ(spAll->GetWorldBound().m_fRadius, 4.0f);
    EXPECT_FLOAT_EQ(pkRight->GetWorldBound().m_fRadius, 1.0f);
}

// ---- LOD nodes -----------------------------------------------------------------------------

NiRangeLODData* MakeRanges(std::initializer_list<std::pair<float, float>> kRanges)
{
    // Returned without an owner, so the caller must hand it to a smart pointer or to a node. The
    // count is set before the ranges so that each index is within it. A pair is the near and far
    // distance, and its position is the child index it selects.
    NiRangeLODData* pkData = new NiRangeLODData;
    pkData->SetNumRanges(static_cast<uint32_t>(kRanges.size()));
    uint32_t i = 0;
    for (const auto& kRange : kRanges)
        pkData->SetRange(i++, kRange.first, kRange.second);
    return pkData;
}

// Six ranges stand against three children, so levels 3 to 5 name no child. At distance 100 the
// range from 50 to 500 gives level 5, and the node steps down to the last child present, index 2.
TEST_F(SpecialNodesTest, LODNodePicksByDistanceAndStepsDownToAPresentChild)
{
    NiLODNodePtr spLOD = new NiLODNode;
    EXPECT_EQ(spLOD->GetIndex(), 0);
    spLOD->AttachChild(new TestShape("high", NiPoint3::ZERO, 1.0f));
    spLOD->AttachChild(new TestShape("medium", NiPoint3::ZERO, 1.0f));
    spLOD->AttachChild(new TestShape("low", NiPoint3::ZERO, 1.0f));
    spLOD->SetLODData(MakeRanges({{0.0f, 10.0f},
                                  {10.0f, 20.0f},
                                  {20.0f, 30.0f},
                                  {30.0f, 40.0f},
                                  {40.0f, 50.0f},
                                  {50.0f, 500.0f}}));
    spLOD->SetTranslate(NiPoint3(100.0f, 0.0f, 0.0f));
    spLOD->Update(0.0f);

    PlaceCamera(NiPoint3(85.0f, 0.0f, 0.0f)); // 15 ahead: level 1
    EXPECT_EQ(Cull(spLOD), (std::vector<std::string>{"medium"}));
    PlaceCamera(NiPoint3(0.0f, 0.0f, 0.0f)); // 100 ahead: level 5, no such child
    EXPECT_EQ(Cull(spLOD), (std::vector<std::string>{"low"}));
    EXPECT_EQ(spLOD->GetIndex(), 2);

    // The camera's LOD adjust scales the distance; the node's scale scales the ranges.
    PlaceCamera(NiPoint3(85.0f, 0.0f, 0.0f));
    m_spCamera->SetLODAdjust(0.5f); // 7.5: level 0
    EXPECT_EQ(Cull(spLOD), (std::vector<std::string>{"high"}));
    m_spCamera->SetLODAdjust(1.0f);
    // Scale 2 turns the first range from 0 to 10 into 0 to 20, which now takes in the distance of
    // 15.
    spLOD->SetScale(2.0f);
    spLOD->Update(0.0f); // ranges doubled: 15 is level 0
    EXPECT_EQ(Cull(spLOD), (std::vector<std::string>{"high"}));

    // The process-wide forced level wins.
    NiLODNode::SetGlobalLOD(1);
    // The distance is still 15, which would pick "high", so "medium" can come only from the forced
    // level.
    EXPECT_EQ(Cull(spLOD), (std::vector<std::string>{"medium"}));
    // Must be cleared before the next check, since a forced level would pick a child at any
    // distance.
    NiLODNode::SetGlobalLOD(-1);

    // Beyond every range (the frustum test switched off): -1, nothing drawn.
    PlaceCamera(NiPoint3(-2000.0f, 0.0f, 0.0f));
    // The node is 2100 ahead, past both the last range, doubled to 1000, and the far plane. With
    // the planes active it could be rejected before a level is chosen, and the test would not show
    // that the ranges gave -1.
    m_spCamera->SetActivePlaneMask(0);
    EXPECT_TRUE(Cull(spLOD).empty());
    EXPECT_EQ(spLOD->GetIndex(), -1);
}

// The ranges are stored out of order on purpose. A forced level counts from the nearest range
// outward: the near distances 0, 10 and 20 sit at indices 1, 2 and 0, so those are the answers for
// levels 0, 1 and 2.
TEST_F(SpecialNodesTest, RangeLODIndexOfAForcedLevel)
{
    NiRangeLODDataPtr spData = MakeRanges({{20.0f, 30.0f}, {0.0f, 10.0f}, {10.0f, 20.0f}});
    EXPECT_EQ(spData->GetLODIndex(0), 1);
    EXPECT_EQ(spData->GetLODIndex(1), 2);
    EXPECT_EQ(spData->GetLODIndex(2), 0);
    EXPECT_EQ(spData->GetLODIndex(9), 0) << "clamped to the last level";
    EXPECT_EQ(spData->GetLODIndex(-3), 1) << "clamped to the first level";
    NiRangeLODDataPtr spEmpty = new NiRangeLODData;
    // With no ranges there is nothing to clamp to, so the answer is -1.
    EXPECT_EQ(spEmpty->GetLODIndex(0), -1);
}

// Two proportions divide three levels: above 0.2 is level 0, between 0.2 and 0.05 is level 1, and
// below 0.05 is level 2. They are given in falling order, because a smaller size on screen means a
// later level.
TEST_F(SpecialNodesTest, ScreenLODByProjectedSize)
{
    NiLODNodePtr spLOD = new NiLODNode;
    spLOD->AttachChild(new TestShape("big", NiPoint3::ZERO, 1.0f));
    spLOD->AttachChild(new TestShape("small", NiPoint3::ZERO, 1.0f));
    spLOD->AttachChild(new TestShape("tiny", NiPoint3::ZERO, 1.0f));
    NiScreenLODData* pkData = new NiScreenLODData;
    pkData->SetNumProportions(2);
    pkData->SetProportion(0, 0.2f);
    pkData->SetProportion(1, 0.05f);
    spLOD->SetLODData(pkData);
    spLOD->SetTranslate(NiPoint3(100.0f, 0.0f, 0.0f));
    spLOD->Update(0.0f);
    // Without a model bound it is built from the children.
    EXPECT_FLOAT_EQ(pkData->GetBound().m_fRadius, 1.0f);
    // The bound built around the model origin is carried along by the node's translation to x =
    // 100.
    SpecialNodesExpectPoint(pkData->GetWorldBound().m_Center, NiPoint3(100.0f, 0.0f, 0.0f));

    // size = r / d * max(2 / (R - L), 2 / (T - B)) = 2 r / d
    PlaceCamera(NiPoint3(95.0f, 0.0f, 0.0f)); // 0.4: level 0
    EXPECT_EQ(pkData->GetLODLevel(*m_spCamera, spLOD), 0);
    PlaceCamera(NiPoint3(80.0f, 0.0f, 0.0f)); // 0.1: level 1
    EXPECT_EQ(pkData->GetLODLevel(*m_spCamera, spLOD), 1);
    PlaceCamera(NiPoint3(0.0f, 0.0f, 0.0f)); // 0.02: past the last proportion
    EXPECT_EQ(pkData->GetLODLevel(*m_spCamera, spLOD), 2);
    EXPECT_EQ(Cull(spLOD), (std::vector<std::string>{"tiny"}));
    PlaceCamera(NiPoint3(100.5f, 0.0f, 0.0f)); // inside the bound
    EXPECT_EQ(pkData->GetLODLevel(*m_spCamera, spLOD), 0);

    EXPECT_EQ(pkData->GetLODIndex(-1), 0);
    EXPECT_EQ(pkData->GetLODIndex(1), 1);
    // A forced level is clamped to the range from 0 to the number of proportions, here 2, so 7
    // becomes 2 and -1 becomes 0.
    EXPECT_EQ(pkData->GetLODIndex(7), 2);
}

// ---- BSP nodes -----------------------------------------------------------------------------

TEST_F(SpecialNodesTest, BSPNodeCullsTheFarSideFirst)
{
    NiBSPNodePtr spBSP = new NiBSPNode;
    // Both slots exist from construction: slot 0 belongs to the side the plane normal points to,
    // slot 1 to the other.
    EXPECT_EQ(spBSP->GetChildArraySize(), 2u);
    spBSP->SetAt(0, new TestShape("front", NiPoint3(10.0f, 1.0f, 0.0f), 0.5f));
    spBSP->SetAt(1, new TestShape("back", NiPoint3(10.0f, -1.0f, 0.0f), 0.5f));
    // Model plane y = 1 (normal up); the node is moved up by 1: world plane y = 2.
    spBSP->SetModelPlane(Plane(NiPoint3(0.0f, 1.0f, 0.0f), 1.0f));
    spBSP->SetTranslate(NiPoint3(0.0f, 1.0f, 0.0f));
    spBSP->Update(0.0f);
    SpecialNodesExpectPoint(spBSP->GetWorldPlane().m_Normal, NiPoint3(0.0f, 1.0f, 0.0f));
    // The plane holds points whose dot product with the normal equals the constant, so moving it
    // by 1 along its normal raises the constant from 1 to 2.
    EXPECT_FLOAT_EQ(spBSP->GetWorldPlane().m_fConstant, 2.0f);

    PlaceCamera(NiPoint3(0.0f, 5.0f, 0.0f));
    m_spCamera->SetActivePlaneMask(0);
    // At y = 5 the camera is 3 above the world plane y = 2, on the normal's side, and slot 0 is
    // culled first.
    EXPECT_EQ(Cull(spBSP), (std::vector<std::string>{"front", "back"}));
    PlaceCamera(NiPoint3(0.0f, -5.0f, 0.0f));
    // From y = -5 the view at x = 10 reaches only from y = -10 to 0, while "front" sits at y = 2.
    // The plane tests are off so that both names appear and the order can be compared.
    m_spCamera->SetActivePlaneMask(0);
    // Now the camera is 7 below the plane, so the order is reversed.
    EXPECT_EQ(Cull(spBSP), (std::vector<std::string>{"back", "front"}));
}

// With the camera at distance zero from the plane its side cannot decide the order. Looking along
// the normal gives slot 0 first, looking against it gives slot 1 first. Both shapes share one
// position, so nothing but the plane and the view direction tells them apart.
TEST_F(SpecialNodesTest, BSPNodeWithTheCameraOnItsPlaneUsesTheViewingDirection)
{
    NiBSPNodePtr spBSP = new NiBSPNode;
    spBSP->SetAt(0, new TestShape("front", NiPoint3(0.0f, 0.0f, 0.0f), 0.5f));
    spBSP->SetAt(1, new TestShape("back", NiPoint3(0.0f, 0.0f, 0.0f), 0.5f));
    spBSP->SetModelPlane(Plane(NiPoint3(1.0f, 0.0f, 0.0f), 0.0f));
    spBSP->Update(0.0f);

    PlaceCamera(NiPoint3(0.0f, 3.0f, 0.0f)); // on the plane x = 0, looking along +x
    m_spCamera->SetActivePlaneMask(0);
    EXPECT_EQ(Cull(spBSP), (std::vector<std::string>{"front", "back"}));
    Matrix33 kBackwards;
    kBackwards.MakeYRotation(static_cast<float>(M_PI));
    m_spCamera->SetRotate(kBackwards);
    // The world direction follows the new rotation only after this update.
    m_spCamera->Update(0.0f);
    m_spCamera->SetActivePlaneMask(0);
    EXPECT_EQ(Cull(spBSP), (std::vector<std::string>{"back", "front"}));
}

TEST_F(SpecialNodesTest, BSPApplyTransformCarriesThePlane)
{
    NiBSPNodePtr spBSP = new NiBSPNode;
    spBSP->SetModelPlane(Plane(NiPoint3(0.0f, 1.0f, 0.0f), 1.0f));
    Matrix33 kTurn;
    kTurn.MakeZRotation(static_cast<float>(M_PI) / 2.0f); // (0, 1, 0) -> (1, 0, 0)
    spBSP->ApplyTransform(kTurn, NiPoint3(2.0f, 0.0f, 0.0f), false);
    SpecialNodesExpectPoint(spBSP->GetModelPlane().m_Normal, NiPoint3(1.0f, 0.0f, 0.0f));
    // The normal turns to (1, 0, 0), and the translation adds its part along the new normal: 1 + 2
    // * 1 = 3.
    EXPECT_NEAR(spBSP->GetModelPlane().m_fConstant, 3.0f, kSpecialNodesEps);
}

// ---- billboards ----------------------------------------------------------------------------

TEST_F(SpecialNodesTest, BillboardDefaultsAndBoundCentre)
{
    NiBillboardNodePtr spBoard = new NiBillboardNode;
    EXPECT_EQ(spBoard->GetMode(), NiBillboardNode::ROTATE_ABOUT_UP);
    spBoard->SetTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
    // The child sits off the node's origin. A sphere centred on the node still holds the child
    // however the board turns, which a sphere around the child would not.
    spBoard->AttachChild(new TestShape("quad", NiPoint3(4.0f, 0.0f, 0.0f), 1.0f));
    spBoard->Update(0.0f);
    // The child's bound (centre (5, 2, 3), radius 1) re-centred: radius 4 + 1.
    EXPECT_EQ(spBoard->GetWorldBound().m_Center, NiPoint3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(spBoard->GetWorldBound().m_fRadius, 5.0f);
}

TEST_F(SpecialNodesTest, BillboardModesTurnTheNodeToTheCamera)
{
    NiBillboardNodePtr spBoard = new NiBillboardNode;
    TestShape* pkQuad = new TestShape("quad", NiPoint3::ZERO, 1.0f);
    // One unit along the board's z axis, so the turn shows in the child's world position as well
    // as in the node's rotation.
    pkQuad->SetTranslate(NiPoint3(0.0f, 0.0f, 1.0f));
    spBoard->AttachChild(pkQuad);
    spBoard->SetTranslate(NiPoint3(10.0f, 0.0f, 0.0f));
    spBoard->Update(0.0f);

    // ROTATE_ABOUT_UP, camera straight above: unchanged.
    PlaceCamera(NiPoint3(10.0f, 50.0f, 0.0f));
    spBoard->RotateToCamera(*m_spCamera);
    // The direction to the camera lies along the up axis itself, so there is no heading to turn
    // to.
    EXPECT_EQ(spBoard->GetWorldRotate(), Matrix33::IDENTITY);

    // ROTATE_ABOUT_UP, camera on the +x side: the model z axis turns to +x, and the child
    // follows.
    PlaceCamera(NiPoint3(20.0f, 3.0f, 0.0f));
    spBoard->RotateToCamera(*m_spCamera);
    // The offset to the camera is (10, 3, 0). A turn about y cannot follow the height, so the 3 is
    // dropped and the heading is +x. The quad then lies at 10 + 1 = 11.
    SpecialNodesExpectPoint(spBoard->GetWorldRotate().GetCol(2), NiPoint3(1.0f, 0.0f, 0.0f));
    SpecialNodesExpectPoint(spBoard->GetWorldRotate().GetCol(1), NiPoint3(0.0f, 1.0f, 0.0f));
    SpecialNodesExpectPoint(pkQuad->GetWorldTranslate(), NiPoint3(11.0f, 0.0f, 0.0f));

    // RIGID_FACE_CAMERA: the camera's right, up and backward direction.
    PlaceCamera(NiPoint3(0.0f, 0.0f, 0.0f));
    spBoard->SetMode(NiBillboardNode::RIGID_FACE_CAMERA);
    spBoard->RotateToCamera(*m_spCamera);
    SpecialNodesExpectPoint(spBoard->GetWorldRotate().GetCol(0), m_spCamera->GetWorldRightVector());
    SpecialNodesExpectPoint(spBoard->GetWorldRotate().GetCol(1), m_spCamera->GetWorldUpVector());
    SpecialNodesExpectPoint(spBoard->GetWorldRotate().GetCol(2), -m_spCamera->GetWorldDirection());

    // ALWAYS_FACE_CAMERA: z backwards along the view, y as close to up as possible.
    spBoard->SetMode(NiBillboardNode::ALWAYS_FACE_CAMERA);
    spBoard->RotateToCamera(*m_spCamera);
    SpecialNodesExpectPoint(spBoard->GetWorldRotate().GetCol(2), NiPoint3(-1.0f, 0.0f, 0.0f));
    SpecialNodesExpectPoint(spBoard->GetWorldRotate().GetCol(1), NiPoint3(0.0f, 1.0f, 0.0f));

    // ALWAYS_FACE_CENTER: z toward the camera's position, wherever it looks.
    PlaceCamera(NiPoint3(10.0f, 0.0f, 10.0f));
    spBoard->SetMode(NiBillboardNode::ALWAYS_FACE_CENTER);
    spBoard->RotateToCamera(*m_spCamera);
    // The offset from board to camera is (0, 0, 10), while the camera still looks along +x; facing
    // by view direction would give (-1, 0, 0) instead.
    SpecialNodesExpectPoint(spBoard->GetWorldRotate().GetCol(2), NiPoint3(0.0f, 0.0f, 1.0f));
    const Matrix33 kR = spBoard->GetWorldRotate();
    // Gives (1, 0, 0) just when the first column has unit length and is perpendicular to the other
    // two.
    SpecialNodesExpectPoint(kR.Transpose() * kR.GetCol(0), NiPoint3(1.0f, 0.0f, 0.0f)); // a rotation

    // The turn happens at culling time; the board is drawn afterwards.
    spBoard->Update(0.0f);
    // The board is beside the camera, outside its view along +x, so the plane tests must be off
    // for it to be drawn.
    m_spCamera->SetActivePlaneMask(0);
    EXPECT_EQ(Cull(spBoard), (std::vector<std::string>{"quad"}));
    SpecialNodesExpectPoint(spBoard->GetWorldRotate().GetCol(2), NiPoint3(0.0f, 0.0f, 1.0f));
}

// ---- sort-adjust nodes ---------------------------------------------------------------------

TEST_F(SpecialNodesTest, SortAdjustModes)
{
    NiNodePtr spScene = new NiNode;
    NiSortAdjustNodePtr spAdjust = new NiSortAdjustNode;
    // Attached before the outer shapes, so its subtree is culled first; the expected lists for the
    // modes that draw during the cull rely on this.
    spScene->AttachChild(spAdjust);
    auto AddGlass = [](NiNode* pkParent, const char* pcName, float fX)
    {
        TestShape* pkShape = new TestShape(pcName, NiPoint3(fX, 0.0f, 0.0f), 0.1f);
        NiAlphaProperty* pkAlpha = new NiAlphaProperty;
        // Blending makes the shapes candidates for the sorter; opaque ones would not show the
        // effect of the modes.
        pkAlpha->SetAlphaBlending(true);
        pkShape->AddProperty(pkAlpha);
        pkParent->AttachChild(pkShape);
    };
    AddGlass(spScene, "outer near", 5.0f);
    AddGlass(spScene, "outer far", 50.0f);
    AddGlass(spAdjust, "inner near", 10.0f);
    AddGlass(spAdjust, "inner far", 40.0f);
    spScene->Update(0.0f);
    spScene->UpdateProperties();
    m_spCamera->SetScene(spScene);
    NiAlphaAccumulatorPtr spSorter = new NiAlphaAccumulator;
    m_spRenderer->SetSorter(spSorter);
    m_spRenderer->EndFrame();

    auto Frame = [&]
    {
        m_spRenderer->Clear();
        m_spCamera->Render();
        // A node that sorts for itself may use another sorter during its cull, so the frame must
        // end with the original one in place.
        EXPECT_EQ(m_spRenderer->GetSorter(), spSorter) << "the sorter is put back";
        return m_spRenderer->DrawnNames();
    };

    // Inherit: one sort for everything.
    EXPECT_EQ(Frame(),
              (std::vector<std::string>{"outer far", "inner far", "inner near", "outer near"}));
    // Off: the subtree is drawn at once, during the cull.
    spAdjust->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
    // The inner shapes come out in attachment order, 10 before 40, and the outer two are still
    // sorted, 50 before 5.
    EXPECT_EQ(Frame(),
              (std::vector<std::string>{"inner near", "inner far", "outer far", "outer near"}));
    // Sub-sort without an accumulator behaves as off.
    spAdjust->SetSortingMode(NiSortAdjustNode::SORTING_SUBSORT);
    EXPECT_EQ(Frame(),
              (std::vector<std::string>{"inner near", "inner far", "outer far", "outer near"}));
    // Sub-sort: the subtree sorted on its own, drawn when the node is culled.
    spAdjust->SetAccumulator(new NiAlphaAccumulator);
    // The inner shapes are now back to front, 40 before 10, yet both precede the outer shape at
    // 50, because the subtree is finished before the outer sort is drawn.
    EXPECT_EQ(Frame(),
              (std::vector<std::string>{"inner far", "inner near", "outer far", "outer near"}));
}
} // namespace
