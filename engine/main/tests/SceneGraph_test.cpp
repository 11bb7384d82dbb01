/*
 * Exercises the scene graph by building small trees, running one update pass and checking what
 * reached the leaves. The sections go from transforms and bounds to child slots, properties,
 * dynamic effects, cloning, the object palette and the viewer text. Most tests follow the same
 * order: attach the objects, set the local values, run the pass that belongs to them, then read
 * the world values or states. The root is held by a smart pointer, while objects made with a bare
 * new are kept alive by what they are attached to.
 */
#include "RecordingRenderer.h"
#include "SceneTestSupport.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiAmbientLight.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiDefaultAVObjectPalette.h"
#include "engine/main/NiDirectionalLight.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiSpotLight.h"
#include "engine/main/NiTextureEffect.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"
#include "engine/main/RenderPropertyState.h"

#include <gtest/gtest.h>

#include <cmath>

using scenetest::CountingController;
using scenetest::TestCollisionObject;
using scenetest::TestShape;

namespace
{
// Room for float rounding: a quarter turn made from a float value of pi does not give an exact
// zero cosine.
constexpr float kSceneGraphEps = 1e-5f;

// Uses the implicit conversion of the smart pointer, so that EXPECT_EQ compares two plain
// pointers. The argument may be a temporary; the result is then good only while something else
// holds the object.
template <class T> T* Raw(const NiPointer<T>& sp)
{
    return sp;
}

void SceneGraphExpectPoint(const NiPoint3& kActual, const NiPoint3& kExpected, float fEps = kSceneGraphEps)
{
    EXPECT_NEAR(kActual.x, kExpected.x, fEps);
    EXPECT_NEAR(kActual.y, kExpected.y, fEps);
    EXPECT_NEAR(kActual.z, kExpected.z, fEps);
}

// A positive angle turns a column vector the negative way: a quarter turn takes (1, 0, 0) to (0,
// -1, 0). The expected points in the tests below rest on this.
Matrix33 SceneGraphRotationZ(float fAngle)
{
    Matrix33 kRotate;
    kRotate.MakeZRotation(fAngle);
    return kRotate;
}

// Returns an owning pointer, so a root built here frees its whole tree when the test ends, apart
// from objects that are also held elsewhere.
NiNodePtr MakeNode(const char* pcName)
{
    NiNodePtr spNode = new NiNode;
    spNode->SetName(pcName);
    return spNode;
}

class SceneGraphTest : public ::testing::Test
{
protected:
    void SetUp() override { scenetest::EnsureSceneClasses(); }
};

// ---- scene objects: transforms, bounds, update passes --------------------------------------

TEST_F(SceneGraphTest, FreshObjectDefaultsAndUpdateWithoutParent)
{
    NiNodePtr spNode = new NiNode;
    // Only bit 4 is set, the same pattern a leaf shows in LeafSelectiveFlags when it has nothing
    // to update.
    EXPECT_EQ(spNode->GetFlags(), 0x0010);
    EXPECT_EQ(spNode->GetLocalTransform(), SpatialTransform());
    EXPECT_EQ(spNode->GetWorldTransform(), SpatialTransform());
    EXPECT_EQ(spNode->GetWorldBound(), BoundingSphere());

    spNode->SetTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
    spNode->SetRotate(SceneGraphRotationZ(0.3f));
    spNode->SetScale(1.5f);
    spNode->Update(0.0f);
    // With no parent the world transform is a plain copy of the local one, so the comparison is
    // exact and needs no tolerance.
    EXPECT_EQ(spNode->GetWorldTransform(), spNode->GetLocalTransform());
}

TEST_F(SceneGraphTest, WorldTransformsComposeDownTheTree)
{
    NiNodePtr spRoot = MakeNode("root");
    NiNode* pkArm = new NiNode;
    TestShape* pkHand = new TestShape("hand", NiPoint3::ZERO, 1.0f);
    spRoot->AttachChild(pkArm);
    pkArm->AttachChild(pkHand);

    // Root: turned 90 degrees about z (the engine's rotations turn a column vector by -angle),
    // scaled by 2 and moved by (10, 0, 0).
    spRoot->SetRotate(SceneGraphRotationZ(static_cast<float>(M_PI) / 2.0f));
    spRoot->SetScale(2.0f);
    spRoot->SetTranslate(NiPoint3(10.0f, 0.0f, 0.0f));
    pkArm->SetTranslate(NiPoint3(1.0f, 0.0f, 0.0f));
    pkHand->SetTranslate(NiPoint3(0.0f, 1.0f, 0.0f));
    // An object's own scale acts on what is inside it, not on its own position. It therefore does
    // not enter the translation expected below, but it does enter the world scale: 2 * 1 * 0.5 =
    // 1.
    pkHand->SetScale(0.5f);
    spRoot->Update(0.0f);

    // arm: 10 + 2 * Rz * (1, 0, 0) = (10, -2, 0); hand: arm + 2 * Rz * (0, 1, 0) = (12, -2, 0).
    SceneGraphExpectPoint(pkArm->GetWorldTranslate(), NiPoint3(10.0f, -2.0f, 0.0f));
    SceneGraphExpectPoint(pkHand->GetWorldTranslate(), NiPoint3(12.0f, -2.0f, 0.0f));
    EXPECT_FLOAT_EQ(pkHand->GetWorldScale(), 1.0f);
    // Bounds: the hand's unit sphere scaled by 1; the nodes take it over.
    EXPECT_FLOAT_EQ(pkHand->GetWorldBound().m_fRadius, 1.0f);
    // With a single child there is nothing to merge, so the sphere must come up through both nodes
    // unchanged, not merely close.
    EXPECT_EQ(spRoot->GetWorldBound(), pkHand->GetWorldBound());
}

TEST_F(SceneGraphTest, NodeBoundMergesChildrenAndKeepsCentreWhenAllAreEmpty)
{
    NiNodePtr spRoot = MakeNode("root");
    // Along x the two spheres cover -1 to 1 and 3 to 5. The smallest sphere around both runs from
    // -1 to 5: centre 2, radius 3.
    spRoot->AttachChild(new TestShape("a", NiPoint3(0.0f, 0.0f, 0.0f), 1.0f));
    spRoot->AttachChild(new TestShape("b", NiPoint3(4.0f, 0.0f, 0.0f), 1.0f));
    spRoot->Update(0.0f);
    SceneGraphExpectPoint(spRoot->GetWorldBound().m_Center, NiPoint3(2.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(spRoot->GetWorldBound().m_fRadius, 3.0f);

    NiNodePtr spEmpty = MakeNode("empty");
    // A child of radius 0 counts as empty, so its centre (9, 9, 9) must not reach the parent. The
    // parent keeps the centre set by hand on the next line and only its radius drops to 0.
    spEmpty->AttachChild(new TestShape("zero", NiPoint3(9.0f, 9.0f, 9.0f), 0.0f));
    spEmpty->SetWorldBound(BoundingSphere(NiPoint3(1.0f, 2.0f, 3.0f), 5.0f));
    spEmpty->UpdateWorldBound();
    EXPECT_EQ(spEmpty->GetWorldBound(), BoundingSphere(NiPoint3(1.0f, 2.0f, 3.0f), 0.0f));
}

TEST_F(SceneGraphTest, UpdateAndPropagateRefreshesEveryAncestorBound)
{
    NiNodePtr spRoot = MakeNode("root");
    NiNode* pkMiddle = new NiNode;
    TestShape* pkLeaf = new TestShape("leaf", NiPoint3::ZERO, 1.0f);
    spRoot->AttachChild(pkMiddle);
    pkMiddle->AttachChild(pkLeaf);
    spRoot->Update(0.0f);

    pkLeaf->SetTranslate(NiPoint3(0.0f, 5.0f, 0.0f));
    // Called on the leaf alone. Both ancestors must take over the new bound without an Update of
    // their own, and as each has one child their centres end at (0, 5, 0).
    pkLeaf->UpdateAndPropagate(1.0f);
    SceneGraphExpectPoint(pkMiddle->GetWorldBound().m_Center, NiPoint3(0.0f, 5.0f, 0.0f));
    SceneGraphExpectPoint(spRoot->GetWorldBound().m_Center, NiPoint3(0.0f, 5.0f, 0.0f));
}

TEST_F(SceneGraphTest, UpdateRunsPropertyAndObjectControllersOnlyWhenAsked)
{
    NiNodePtr spNode = MakeNode("node");
    NiMaterialProperty* pkMaterial = new NiMaterialProperty;
    spNode->AddProperty(pkMaterial);
    CountingController* pkOwn = new CountingController;
    // SetTarget alone hooks a controller up; no further call adds it to the node or the material.
    pkOwn->SetTarget(spNode);
    CountingController* pkPropertyController = new CountingController;
    pkPropertyController->SetTarget(pkMaterial);

    // The second argument decides for the node's own controllers and for those of its properties
    // together, so with false neither count moves.
    spNode->Update(2.5f, false);
    EXPECT_EQ(pkOwn->m_uiUpdates, 0u);
    spNode->Update(2.5f, true);
    EXPECT_EQ(pkOwn->m_uiUpdates, 1u);
    EXPECT_EQ(pkPropertyController->m_uiUpdates, 1u);
    // The property's controller must get the same time that was passed to the node.
    EXPECT_FLOAT_EQ(pkPropertyController->m_fLastTime, 2.5f);
}

// Runs the flag pass on a single leaf and checks its two answers to the parent as well as the bits
// it stores. The bits are 1 for being visited, 2 for transforms and 4 for rigid: 0x16 has 1, 2 and
// 4 set, 0x12 only 1 and 4.
TEST_F(SceneGraphTest, LeafSelectiveFlags)
{
    struct Case
    {
        bool bTransformController;
        bool bOtherController;
        bool bTransformsIn;
        bool bSelective, bRigid;
        // A leaf keeps bit 4 even where it reports itself as not rigid to its parent: the bit
        // speaks of what lies inside the leaf, the answer of how the leaf moves within the parent.
        uint16_t usBits; // bits 1-4 after the call
    };
    const Case akCases[] = {
        // nothing to update: not visited, rigid
        {false, false, false, false, true, 0x10},
        // transforms asked by the parent
        {false, false, true, true, true, 0x16},
        // a transform controller: visited, transforms, not rigid for the parent, bit 4 set
        {true, false, false, true, false, 0x16},
        // another controller: visited without transforms
        {false, true, false, true, true, 0x12},
    };
    for (const Case& k : akCases)
    {
        NiPointer<TestShape> spLeaf = new TestShape("leaf", NiPoint3::ZERO, 1.0f);
        if (k.bTransformController)
            (new CountingController(true))->SetTarget(spLeaf);
        if (k.bOtherController)
            (new CountingController(false))->SetTarget(spLeaf);
        // Both outputs start with the opposite of the expected value, so the case fails if the
        // call leaves one of them unwritten.
        bool bSelective = !k.bSelective;
        bool bRigid = !k.bRigid;
        spLeaf->SetSelectiveUpdateFlags(bSelective, k.bTransformsIn, bRigid);
        EXPECT_EQ(bSelective, k.bSelective);
        EXPECT_EQ(bRigid, k.bRigid);
        // The mask 0x1E keeps bits 1 to 4 and hides any other flag of the object.
        EXPECT_EQ(spLeaf->GetFlags() & 0x1E, k.usBits);
    }
}

TEST_F(SceneGraphTest, PropertyControllerSetsBitThreeAndSelectiveUpdateRunsIt)
{
    NiPointer<TestShape> spLeaf = new TestShape("leaf", NiPoint3::ZERO, 1.0f);
    NiMaterialProperty* pkMaterial = new NiMaterialProperty;
    spLeaf->AddProperty(pkMaterial);
    CountingController* pkController = new CountingController;
    pkController->SetTarget(pkMaterial);
    // Starts as false, so the true below must come from the material's controller: the leaf has
    // none of its own and the parent asks for no transforms.
    bool bSelective = false;
    bool bRigid = false;
    spLeaf->SetSelectiveUpdateFlags(bSelective, false, bRigid);
    EXPECT_TRUE(bSelective);
    EXPECT_TRUE(spLeaf->GetSelectiveUpdatePropertyControllers());
    // The selective pass looks at the stored flags, so SetSelectiveUpdateFlags has to run first.
    spLeaf->UpdateSelected(1.0f);
    EXPECT_EQ(pkController->m_uiUpdates, 1u);
}

TEST_F(SceneGraphTest, NodeSelectiveFlagsAndSelectedUpdateVisitsOnlyFlaggedChildren)
{
    // Two branches hang under one root and only the first has a transform controller. The flag
    // pass must mark that branch alone, and the update that follows must leave the other where it
    // was.
    NiNodePtr spRoot = MakeNode("root");
    NiNode* pkMoving = new NiNode;
    NiNode* pkStill = new NiNode;
    TestShape* pkMovingLeaf = new TestShape("moving", NiPoint3::ZERO, 1.0f);
    TestShape* pkStillLeaf = new TestShape("still", NiPoint3::ZERO, 1.0f);
    spRoot->AttachChild(pkMoving);
    spRoot->AttachChild(pkStill);
    pkMoving->AttachChild(pkMovingLeaf);
    pkStill->AttachChild(pkStillLeaf);
    CountingController* pkAnimation = new CountingController(true);
    pkAnimation->SetTarget(pkMoving);
    // This full update gives both branches valid world bounds before the local bounds are taken
    // from them. It also runs the animation controller for the first time.
    spRoot->Update(0.0f);
    spRoot->UpdateLocalBound(); // the rigid pass moves the stored local bounds

    bool bSelective = false;
    bool bRigid = true;
    spRoot->SetSelectiveUpdateFlags(bSelective, false, bRigid);
    EXPECT_TRUE(bSelective);
    EXPECT_FALSE(bRigid) << "a transform controller below makes the root non-rigid";
    EXPECT_TRUE(pkMoving->GetSelectiveUpdate());
    EXPECT_TRUE(pkMoving->GetSelectiveUpdateTransforms());
    EXPECT_TRUE(pkMoving->GetSelectiveUpdateRigid()) << "its own subtree is rigid";
    EXPECT_FALSE(pkStill->GetSelectiveUpdate());
    // The leaf has no controller; it is marked because its parent moves, which changes the leaf's
    // world transform as well.
    EXPECT_TRUE(pkMovingLeaf->GetSelectiveUpdateTransforms());

    // The selective pass reaches the animated branch only, yet merges every bound.
    pkMoving->SetTranslate(NiPoint3(0.0f, 10.0f, 0.0f));
    pkStill->SetTranslate(NiPoint3(0.0f, -10.0f, 0.0f)); // not picked up: not selected
    spRoot->UpdateSelected(1.0f);
    // One run came from the first Update, which runs controllers by default, and one from the
    // selective pass.
    EXPECT_EQ(pkAnimation->m_uiUpdates, 2u);
    EXPECT_FLOAT_EQ(pkMovingLeaf->GetWorldTranslate().y, 10.0f);
    // The still branch keeps its old world position although its local translation has changed,
    // because nothing marked it as selected.
    EXPECT_FLOAT_EQ(pkStillLeaf->GetWorldTranslate().y, 0.0f);
    // The moving sphere covers 9 to 11 along y and the still one -1 to 1. Together they span -1 to
    // 11, so the centre is 5; a merge of selected children only would give 10.
    SceneGraphExpectPoint(spRoot->GetWorldBound().m_Center, NiPoint3(0.0f, 5.0f, 0.0f));
}

TEST_F(SceneGraphTest, RigidUpdateMovesTheStoredLocalBound)
{
    NiNodePtr spNode = MakeNode("rigid");
    spNode->AttachChild(new TestShape("leaf", NiPoint3(1.0f, 0.0f, 0.0f), 2.0f));
    spNode->Update(0.0f);
    // Takes the merged child bound into the node's own space. The node still has the identity
    // transform here, so the result equals the leaf's bound.
    spNode->UpdateLocalBound();
    EXPECT_EQ(spNode->GetLocalBound(), BoundingSphere(NiPoint3(1.0f, 0.0f, 0.0f), 2.0f));

    // Set by hand because no flag pass runs in this test to mark the node for a transform update.
    spNode->SetSelectiveUpdateTransforms(true);
    spNode->SetTranslate(NiPoint3(0.0f, 0.0f, 7.0f));
    spNode->SetScale(3.0f);
    spNode->UpdateRigid(1.0f);
    // The stored bound is moved as a whole, without visiting the leaf: 3 * (1, 0, 0) + (0, 0, 7) =
    // (3, 0, 7), and the radius grows from 2 to 2 * 3 = 6.
    SceneGraphExpectPoint(spNode->GetWorldBound().m_Center, NiPoint3(3.0f, 0.0f, 7.0f));
    EXPECT_FLOAT_EQ(spNode->GetWorldBound().m_fRadius, 6.0f);
}

TEST_F(SceneGraphTest, CollisionObjectFollowsItsSceneObject)
{
    NiNodePtr spNode = MakeNode("node");
    TestCollisionObject* pkCollision = new TestCollisionObject;
    spNode->SetCollisionObject(pkCollision);
    // One call links both ways: the node takes the collision object and the collision object
    // learns its scene object.
    EXPECT_EQ(pkCollision->GetSceneObject(), spNode);
    spNode->Update(0.0f);
    spNode->Update(0.0f);
    // One world update for each Update of the node, even though nothing moved in between.
    EXPECT_EQ(pkCollision->m_uiWorldUpdates, 2u);

    // Made with a scene object, it attaches itself.
    NiNodePtr spOther = MakeNode("other");
    TestCollisionObject* pkSecond = new TestCollisionObject(spOther);
    EXPECT_EQ(spOther->GetCollisionObject(), pkSecond);
}

// ---- nodes: children -----------------------------------------------------------------------

TEST_F(SceneGraphTest, AttachFirstAvailableRefillsHoleElseAppends)
{
    NiNodePtr spNode = MakeNode("node");
    for (int i = 0; i < 3; ++i)
        spNode->AttachChild(new NiNode);
    // Detaching from the middle leaves an empty slot. The child count stays 3 because it counts
    // slots up to the last one in use, so code that walks the children has to expect null.
    NiAVObjectPtr spOld = spNode->DetachChildAt(1);
    ASSERT_NE(spOld, nullptr);
    EXPECT_EQ(spOld->GetParent(), nullptr);
    EXPECT_EQ(spNode->GetChildCount(), 3u);

    NiNode* pkRefill = new NiNode;
    // With true the child goes into the first empty slot, here 1, and the indices of the others do
    // not change.
    spNode->AttachChild(pkRefill, true);
    EXPECT_EQ(spNode->GetChildAt(1), pkRefill);

    spNode->DetachChildAt(1);
    NiNode* pkAppended = new NiNode;
    // With false the child goes behind the last slot, at index 3, although slot 1 is empty again.
    spNode->AttachChild(pkAppended, false);
    EXPECT_EQ(spNode->GetChildAt(3), pkAppended);
    EXPECT_EQ(spNode->GetChildAt(1), nullptr);
}

TEST_F(SceneGraphTest, DetachingTheLastChildTrimsOnlyThatSlot)
{
    NiNodePtr spNode = MakeNode("node");
    NiNode* pkA = new NiNode;
    NiNodePtr spC = new NiNode;
    spNode->SetAt(0, pkA);
    // Writing to slot 2 directly leaves slot 1 empty: the layout is A, empty, C and the count is
    // 3.
    spNode->SetAt(2, spC);
    EXPECT_EQ(spNode->GetChildCount(), 3u);
    EXPECT_EQ(Raw(spNode->DetachChild(spC)), Raw(spC));
    // Removing C takes away only its own slot. The empty slot before it remains at the end of the
    // range, so the count is 2 and not 1.
    EXPECT_EQ(spNode->GetChildCount(), 2u);
    EXPECT_EQ(spNode->DetachChild(spC), nullptr) << "no longer a child";
    EXPECT_EQ(spNode->DetachChildAt(7), nullptr);
}

TEST_F(SceneGraphTest, AttachingMovesAChildFromItsOldParent)
{
    NiNodePtr spOld = MakeNode("old");
    NiNodePtr spNew = MakeNode("new");
    NiNode* pkChild = new NiNode;
    spOld->AttachChild(new NiNode);
    spOld->AttachChild(pkChild);
    spOld->AttachChild(new NiNode);
    // The old parent holds the only reference to the child. The move must take a new one before
    // the old slot lets go, or the child would be destroyed on the way.
    spNew->AttachChild(pkChild);
    EXPECT_EQ(pkChild->GetParent(), spNew);
    EXPECT_EQ(spOld->GetChildAt(1), nullptr);
    EXPECT_EQ(spNew->GetChildAt(0), pkChild);
    // Exactly one reference, that of the new parent: neither the old slot nor the move has kept
    // one.
    EXPECT_EQ(pkChild->GetRefCount(), 1u);
}

TEST_F(SceneGraphTest, SetAtBeyondTheArrayGrowsItAndReturnsThePrevious)
{
    // The argument is the starting size of the child array, not a number of children. Index 5 lies
    // outside it, so the array grows to 5 + 1 = 6 slots.
    NiNodePtr spNode = new NiNode(2);
    NiNode* pkChild = new NiNode;
    EXPECT_EQ(spNode->SetAt(5, pkChild), nullptr);
    EXPECT_EQ(spNode->GetChildArraySize(), 6u);
    EXPECT_EQ(spNode->GetChildCount(), 6u);
    EXPECT_EQ(pkChild->GetParent(), spNode);

    NiNode* pkReplacement = new NiNode;
    // The replaced child comes back in a smart pointer. Without that reference it would be gone
    // before its cleared parent could be checked.
    NiAVObjectPtr spPrevious = spNode->SetAt(5, pkReplacement);
    EXPECT_EQ(Raw(spPrevious), pkChild);
    EXPECT_EQ(spPrevious->GetParent(), nullptr);
    EXPECT_EQ(pkReplacement->GetParent(), spNode);
}

TEST_F(SceneGraphTest, GetObjectByNameSearchesDepthFirst)
{
    NiNodePtr spRoot = MakeNode("root");
    NiNode* pkFirst = new NiNode;
    spRoot->AttachChild(pkFirst);
    // Both nodes carry the same name. The one two levels down in the first branch must win over
    // the one directly under the root, because a branch is searched to its end before the next
    // begins.
    NiNode* pkDeep = new NiNode;
    pkDeep->SetName("target");
    pkFirst->AttachChild(pkDeep);
    NiNode* pkShallow = new NiNode;
    pkShallow->SetName("target");
    spRoot->AttachChild(pkShallow);

    EXPECT_EQ(spRoot->GetObjectByName("target"), pkDeep);
    // The search begins with the object it is called on, so a node can find itself.
    EXPECT_EQ(spRoot->GetObjectByName("root"), spRoot);
    // A null name finds nothing, even though pkFirst has no name and might seem to match.
    EXPECT_EQ(spRoot->GetObjectByName(nullptr), nullptr);
    EXPECT_EQ(spRoot->GetObjectByName("missing"), nullptr);
}

TEST_F(SceneGraphTest, DestroyingANodeReleasesChildrenAndEffects)
{
    // Compared again at the end, so any object still alive from this test would show as a
    // difference.
    const int32_t iBefore = NiRefObject::GetTotalObjectCount();
    NiPointLightPtr spLight = new NiPointLight;
    NiNodePtr spKeep = new NiNode;
    {
        NiNodePtr spNode = MakeNode("doomed");
        spNode->AttachChild(spKeep);
        spNode->AttachChild(new NiNode);
        spNode->AttachEffect(spLight);
        // An attachment is noted on both sides. The light's list of nodes has to be cleaned when
        // the node goes, or it would point to a destroyed node.
        EXPECT_EQ(spLight->GetAffectedNodeList().GetSize(), 1u);
    }
    EXPECT_EQ(spKeep->GetParent(), nullptr);
    EXPECT_TRUE(spLight->GetAffectedNodeList().IsEmpty());
    // The test's own references must go before the final count, since the light and the kept node
    // outlive the inner scope because of them.
    spLight = nullptr;
    spKeep = nullptr;
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iBefore);
}

TEST_F(SceneGraphTest, DestroyingAnAttachedLightLeavesNoPointerInItsNodes)
{
    NiNodePtr spNode = MakeNode("lit");
    {
        NiPointLightPtr spLight = new NiPointLight;
        spNode->AttachEffect(spLight);
        // The node's effect list takes no reference: the light is destroyed when spLight leaves
        // this scope. Its destructor must therefore take it out of the lists of its nodes.
        EXPECT_EQ(spNode->GetEffectList().GetSize(), 1u);
    }
    EXPECT_TRUE(spNode->GetEffectList().IsEmpty());
}

TEST_F(SceneGraphTest, ApplyTransformPassesTheTransformIntoTheContents)
{
    // A probe that records what it is given.
    struct Probe : public NiNode
    {
        void ApplyTransform(const Matrix33& kR, const NiPoint3& kT, bool bOnContents) override
        {
            m_kR = kR;
            m_kT = kT;
            m_bOnContents = bOnContents;
        }
        Matrix33 m_kR;
        NiPoint3 m_kT;
        bool m_bOnContents = false;
    };
    NiNodePtr spNode = MakeNode("node");
    Probe* pkProbe = new Probe;
    spNode->AttachChild(pkProbe);
    spNode->SetRotate(SceneGraphRotationZ(static_cast<float>(M_PI) / 2.0f));
    spNode->SetTranslate(NiPoint3(1.0f, 0.0f, 0.0f));
    spNode->SetScale(2.0f);

    const Matrix33 kR = SceneGraphRotationZ(0.25f);
    const NiPoint3 kT(0.0f, 4.0f, 0.0f);
    // Without bOnContents the transform is meant for the node itself, and the child gets it
    // unchanged. The child is told to treat it as one for its contents.
    spNode->ApplyTransform(kR, kT, false);
    EXPECT_TRUE(pkProbe->m_bOnContents);
    EXPECT_EQ(pkProbe->m_kR, kR);
    SceneGraphExpectPoint(pkProbe->m_kT, kT);

    // On contents: R' = L^T R L and T' = L^T (R t + T - t) / s.
    spNode->ApplyTransform(kR, kT, true);
    const Matrix33& kL = spNode->GetRotate();
    // Goes into the node's own space. With R a turn of 0.25, R t + T - t is about (-0.031, 3.753,
    // 0); the inverse quarter turn makes it (-3.753, -0.031, 0), and half of that is about
    // (-1.876, -0.016, 0). The node's translation and scale must have survived the first call for
    // this to hold.
    const NiPoint3 kExpectedT =
        kL.Transpose() * (kR * NiPoint3(1.0f, 0.0f, 0.0f) + kT - NiPoint3(1.0f, 0.0f, 0.0f)) / 2.0f;
    // Both turns are about z, so the product comes out as kR again up to rounding, which is why
    // the elements are compared with a tolerance.
    const Matrix33 kExpectedR = kL.Transpose() * (kR * kL);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(pkProbe->m_kR.m[i][j], kExpectedR.m[i][j], kSceneGraphEps);
    SceneGraphExpectPoint(pkProbe->m_kT, kExpectedT);
}

// ---- properties and the property pass ------------------------------------------------------

TEST_F(SceneGraphTest, RenderPropertyStateSlots)
{
    // A new state has no empty slots: a type that was never set gives the shared default property,
    // so a reader need not test for null within the range of types.
    RenderPropertyStatePtr spState = new RenderPropertyState;
    for (uint32_t i = 0; i < NiProperty::MAX_TYPES; ++i)
    {
        ASSERT_NE(spState->GetProperty(i), nullptr);
        EXPECT_EQ(spState->GetProperty(i), NiProperty::GetDefaultProperty(i));
        EXPECT_EQ(spState->GetProperty(i)->GetType(), i);
    }

    NiAlphaPropertyPtr spFirst = new NiAlphaProperty;
    NiAlphaPropertyPtr spSecond = new NiAlphaProperty;
    spState->SetProperty(spFirst);
    // One reference is held by the test and one by the state.
    EXPECT_EQ(spFirst->GetRefCount(), 2u);
    // Storing what is already there must neither leak a reference nor drop the last one.
    spState->SetProperty(spFirst);
    EXPECT_EQ(spFirst->GetRefCount(), 2u) << "storing the same property again";
    spState->SetProperty(spSecond);
    EXPECT_EQ(spFirst->GetRefCount(), 1u);
    EXPECT_EQ(spState->GetProperty(NiProperty::ALPHA), spSecond);
    // Null is ignored. It does not put the default back; Reset does that.
    spState->SetProperty(nullptr);
    EXPECT_EQ(spState->GetProperty(NiProperty::ALPHA), spSecond);

    RenderPropertyStatePtr spCopy = new RenderPropertyState(*spState);
    // Held by the test, by the original state and by the copy. The copy has slots of its own, so
    // the change that follows does not show in the original.
    EXPECT_EQ(spSecond->GetRefCount(), 3u);
    spCopy->SetProperty(spFirst);
    EXPECT_EQ(spState->GetProperty(NiProperty::ALPHA), spSecond);

    spState->Reset();
    EXPECT_EQ(spState->GetProperty(NiProperty::ALPHA), NiAlphaProperty::GetDefault());
    // The caller provides the room: GetProperties fills one entry for each type and returns their
    // number. The pointers are bare and depend on the state staying alive.
    NiProperty* apkAll[NiProperty::MAX_TYPES];
    EXPECT_EQ(spCopy->GetProperties(apkAll), 12u);
    EXPECT_EQ(apkAll[NiProperty::ALPHA], spFirst);
    // An index one past the last type gives null and does not read beyond the slots.
    EXPECT_EQ(spState->GetProperty(NiProperty::MAX_TYPES), nullptr);
}

TEST_F(SceneGraphTest, PropertyListFindAndRemove)
{
    NiNodePtr spNode = MakeNode("node");
    NiAlphaPropertyPtr spEarlier = new NiAlphaProperty;
    NiAlphaPropertyPtr spLater = new NiAlphaProperty;
    // AddProperty puts the new entry at the front, so the property added first ends up last in the
    // list.
    spNode->AddProperty(spLater);   // list: later
    spNode->AddProperty(spEarlier); // list: earlier, later
    spNode->AddProperty(new NiWireframeProperty);

    // Searching stops at the first match from the front, which is the one added most recently.
    EXPECT_EQ(spNode->FindPropertyOfType(NiProperty::ALPHA), spEarlier);
    EXPECT_EQ(spNode->FindPropertyOfType(NiProperty::FOG), nullptr);

    // In a state the later one of the list wins.
    NiPointer<TestShape> spShape = new TestShape("shape", NiPoint3::ZERO, 1.0f);
    spNode->AttachChild(spShape);
    // The pass goes through the list from front to back and a later entry takes the slot of an
    // earlier one of the same type. The shape therefore gets spLater, while FindPropertyOfType
    // gives spEarlier.
    spNode->UpdateProperties();
    EXPECT_EQ(spShape->GetPropertyState()->GetProperty(NiProperty::ALPHA), spLater);

    // Takes out only the first match, so the second alpha property comes into view on the next
    // search.
    EXPECT_EQ(Raw(spNode->RemovePropertyOfType(NiProperty::ALPHA)), Raw(spEarlier));
    EXPECT_EQ(spNode->FindPropertyOfType(NiProperty::ALPHA), spLater);
    EXPECT_EQ(spNode->RemovePropertyOfType(NiProperty::FOG), nullptr);
    spNode->RemoveAllProperties();
    EXPECT_TRUE(spNode->GetPropertyList().IsEmpty());
}

TEST_F(SceneGraphTest, UpdatePropertiesPushesAncestorsPropertiesWithoutLeakingBetweenBranches)
{
    NiNodePtr spRoot = MakeNode("root");
    NiNode* pkLeft = new NiNode;
    NiNode* pkRight = new NiNode;
    spRoot->AttachChild(pkLeft);
    spRoot->AttachChild(pkRight);
    TestShape* pkLeftShape = new TestShape("l", NiPoint3::ZERO, 1.0f);
    TestShape* pkRightShape = new TestShape("r", NiPoint3::ZERO, 1.0f);
    pkLeft->AttachChild(pkLeftShape);
    pkRight->AttachChild(pkRightShape);

    NiMaterialProperty* pkRootMaterial = new NiMaterialProperty;
    NiWireframeProperty* pkLeftWire = new NiWireframeProperty;
    NiMaterialProperty* pkShapeMaterial = new NiMaterialProperty;
    spRoot->AddProperty(pkRootMaterial);
    pkLeft->AddProperty(pkLeftWire);
    pkRightShape->AddProperty(pkShapeMaterial);

    spRoot->UpdateProperties();
    RenderPropertyState* pkLeftState = pkLeftShape->GetPropertyState();
    RenderPropertyState* pkRightState = pkRightShape->GetPropertyState();
    EXPECT_EQ(pkLeftState->GetProperty(NiProperty::MATERIAL), pkRootMaterial);
    EXPECT_EQ(pkLeftState->GetProperty(NiProperty::WIREFRAME), pkLeftWire);
    // The shape's own material comes after the inherited one and replaces it for this shape alone.
    EXPECT_EQ(pkRightState->GetProperty(NiProperty::MATERIAL), pkShapeMaterial);
    // The wireframe property sits on the left branch. The right branch must see the default, which
    // means that a node may not write into the state it shares with its siblings.
    EXPECT_EQ(pkRightState->GetProperty(NiProperty::WIREFRAME), NiWireframeProperty::GetDefault());

    // From a subtree: the walk from the root gathers the ancestors' properties.
    pkRightShape->RemoveAllProperties();
    // Starts at the leaf, with its own material gone. The root's material can reach it only if the
    // ancestors are visited first, from the root down.
    pkRightShape->UpdateProperties();
    // The state is fetched again and not read through pkRightState, which the shape may have let
    // go of during the update.
    EXPECT_EQ(pkRightShape->GetPropertyState()->GetProperty(NiProperty::MATERIAL), pkRootMaterial);
    EXPECT_EQ(pkLeftShape->GetPropertyState(), pkLeftState) << "the other branch is untouched";
}

TEST_F(SceneGraphTest, PropertyDefaultsOfTheRenderStateClasses)
{
    NiAlphaPropertyPtr spAlpha = new NiAlphaProperty;
    // The modes are already filled in while blending and testing are off, so turning either on
    // later needs no further setup.
    EXPECT_EQ(spAlpha->GetFlags(), 0x00EC);
    EXPECT_FALSE(spAlpha->GetAlphaBlending());
    EXPECT_EQ(spAlpha->GetSrcBlendMode(), NiAlphaProperty::ALPHA_SRCALPHA);
    EXPECT_EQ(spAlpha->GetDestBlendMode(), NiAlphaProperty::ALPHA_INVSRCALPHA);
    EXPECT_FALSE(spAlpha->GetAlphaTesting());
    EXPECT_EQ(spAlpha->GetTestMode(), NiAlphaProperty::TEST_ALWAYS);
    EXPECT_FALSE(spAlpha->GetNoSorter());
    EXPECT_EQ(spAlpha->GetTestRef(), 0);

    NiZBufferPropertyPtr spZ = new NiZBufferProperty;
    EXPECT_TRUE(spZ->GetZBufferTest());
    EXPECT_TRUE(spZ->GetZBufferWrite());
    EXPECT_EQ(spZ->GetTestFunction(), NiZBufferProperty::TEST_LESSEQUAL);

    const std::vector<std::string> kLines = scenetest::ViewerLines(spAlpha);
    // Only the last nine lines are compared, because lines of the base classes come first. The
    // object must give at least nine, or the iterator would step before the start.
    const std::vector<std::string> kTail(kLines.end() - 9, kLines.end());
    const std::vector<std::string> kExpected = {"--- NiProperty ---",
                                                "--- NiAlphaProperty ---",
                                                "m_bAlpha = false",
                                                "m_eSrcBlend = ALPHA_SRCALPHA",
                                                "m_eDestBlend = ALPHA_INVSRCALPHA",
                                                "m_bAlphaTest = false",
                                                "m_eTestMode = TEST_ALWAYS",
                                                "m_bNoSorter = false",
                                                "m_ucTestRef = 0"};
    EXPECT_EQ(kTail, kExpected);
}

TEST_F(SceneGraphTest, MaterialRevisionIndexAndRendererPurge)
{
    NiMaterialPropertyPtr spMaterial = new NiMaterialProperty;
    // Read before the change and compared as a difference, so the test does not depend on the
    // starting value.
    const uint32_t uiRevision = spMaterial->GetRevisionID();
    spMaterial->SetDiffuseColor(NiColor(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(spMaterial->GetRevisionID(), uiRevision + 1);

    NiObjectPtr spClone = spMaterial->Clone();
    NiMaterialProperty* pkClone = static_cast<NiMaterialProperty*>(spClone.operator NiObject*());
    // The index belongs to one object and is not copied, whereas the colours are.
    EXPECT_NE(pkClone->GetIndex(), spMaterial->GetIndex());
    EXPECT_EQ(pkClone->GetDiffuseColor(), NiColor(1.0f, 0.0f, 0.0f));

    // Without a renderer the destructor still runs cleanly; with one the renderer forgets it.
    spClone = nullptr;
    // Making the renderer is enough for materials to find it. The clone was destroyed before that,
    // so the purge list holds only the material released below.
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer;
    // Kept as an address only. Once spMaterial is cleared the object is gone, and the pointer may
    // be compared but not followed.
    NiMaterialProperty* pkRaw = spMaterial;
    spMaterial = nullptr;
    ASSERT_EQ(spRenderer->m_kPurged.size(), 1u);
    EXPECT_EQ(spRenderer->m_kPurged[0], pkRaw);
}

// ---- dynamic effects -----------------------------------------------------------------------

TEST_F(SceneGraphTest, LightsReachGeometryInConstructionOrder)
{
    // The order in the set follows the index, which grows with each light made. To show this the
    // later light goes on the root and the earlier one on the inner node, so the walk meets them
    // the other way round.
    NiPointLightPtr spA = new NiPointLight;
    NiDirectionalLightPtr spB = new NiDirectionalLight;
    ASSERT_LT(spA->GetIndex(), spB->GetIndex());

    NiNodePtr spRoot = MakeNode("root");
    NiNode* pkInner = new NiNode;
    spRoot->AttachChild(pkInner);
    TestShape* pkShape = new TestShape("s", NiPoint3::ZERO, 1.0f);
    pkInner->AttachChild(pkShape);
    spRoot->AttachEffect(spB);
    pkInner->AttachEffect(spA);
    spRoot->UpdateEffects();

    DynamicEffectSet* pkSet = pkShape->GetEffectState();
    ASSERT_NE(pkSet, nullptr);
    ASSERT_EQ(pkSet->GetLights().size(), 2u);
    EXPECT_EQ(pkSet->GetLights()[0], spA);
    EXPECT_EQ(pkSet->GetLights()[1], spB);
    // Lights do not count as texture effects, so this flag stays false however many lights there
    // are.
    EXPECT_FALSE(pkSet->HasTextureEffects());
}

TEST_F(SceneGraphTest, UnaffectedNodeStopsALightForItsSubtreeOnly)
{
    NiNodePtr spRoot = MakeNode("root");
    NiNode* pkShadowed = new NiNode;
    NiNode* pkSibling = new NiNode;
    spRoot->AttachChild(pkShadowed);
    spRoot->AttachChild(pkSibling);
    TestShape* pkInShadow = new TestShape("in", NiPoint3::ZERO, 1.0f);
    TestShape* pkInLight = new TestShape("out", NiPoint3::ZERO, 1.0f);
    TestShape* pkDirect = new TestShape("direct", NiPoint3::ZERO, 1.0f);
    pkShadowed->AttachChild(pkInShadow);
    pkSibling->AttachChild(pkInLight);
    spRoot->AttachChild(pkDirect);

    NiAmbientLightPtr spLight = new NiAmbientLight;
    spRoot->AttachEffect(spLight);
    // The light is attached at the root and would reach everything below it. This entry stops it
    // at pkShadowed, and with it for the children of that node.
    spLight->AttachUnaffectedNode(pkShadowed);
    spRoot->UpdateEffects();

    // A shape without any effect may have no set at all or an empty one, so both are accepted;
    // code that reads the state must allow for null as well.
    EXPECT_TRUE(pkInShadow->GetEffectState() == nullptr ||
                pkInShadow->GetEffectState()->GetLights().empty());
    ASSERT_NE(pkInLight->GetEffectState(), nullptr);
    EXPECT_EQ(pkInLight->GetEffectState()->GetLights().size(), 1u);
    EXPECT_EQ(pkDirect->GetEffectState()->GetLights().size(), 1u);

    // Listing a leaf has no effect: only nodes test the list.
    NiAmbientLightPtr spLeafTest = new NiAmbientLight;
    spLight->DetachUnaffectedNode(pkShadowed);
    spLight->AttachUnaffectedNode(reinterpret_cast<NiNode*>(pkDirect));
    spRoot->UpdateEffects();
    EXPECT_EQ(pkDirect->GetEffectState()->GetLights().size(), 1u);
    // pkShadowed has left the list, so the same pass brings the light back to its shape.
    EXPECT_EQ(pkInShadow->GetEffectState()->GetLights().size(), 1u);

    // From a subtree, the walk from the root applies the same rule.
    spLight->DetachUnaffectedNode(reinterpret_cast<NiNode*>(pkDirect));
    spLight->AttachUnaffectedNode(pkShadowed);
    // The pass starts below the excluded node. It gets the right result only if the ancestors are
    // gathered with the same test that a pass from the root applies.
    pkInShadow->UpdateEffects();
    EXPECT_TRUE(pkInShadow->GetEffectState() == nullptr ||
                pkInShadow->GetEffectState()->GetLights().empty());
}

TEST_F(SceneGraphTest, EffectSetAddRemoveAndTextureEffectSlots)
{
    DynamicEffectSetPtr spSet = new DynamicEffectSet;
    NiPointLightPtr spLight = new NiPointLight;
    spSet->Add(spLight);
    // A light that is already in the set is not added again, and null is ignored, so one entry
    // remains after three calls.
    spSet->Add(spLight);
    spSet->Add(nullptr);
    EXPECT_EQ(spSet->GetLights().size(), 1u);

    NiTextureEffectPtr spFirstEnv = new NiTextureEffect;
    spFirstEnv->SetTextureType(NiTextureEffect::ENVIRONMENT_MAP);
    NiTextureEffectPtr spSecondEnv = new NiTextureEffect;
    spSecondEnv->SetTextureType(NiTextureEffect::ENVIRONMENT_MAP);
    spSet->Add(spFirstEnv);
    spSet->Add(spSecondEnv);
    // There is a single slot for the environment map, and the second effect pushed out the first
    // without a warning.
    EXPECT_EQ(spSet->GetEnvironmentMap(), spSecondEnv);
    EXPECT_TRUE(spSet->HasTextureEffects());

    NiTextureEffectPtr spShadow = new NiTextureEffect;
    spShadow->SetTextureType(NiTextureEffect::PROJECTED_SHADOW);
    spSet->Add(spShadow);
    // Clears the slot. The first environment map does not come back, which the last check confirms
    // once the shadow is removed too.
    spSet->Remove(spSecondEnv);
    EXPECT_TRUE(spSet->HasTextureEffects()) << "the shadow remains";
    spSet->Remove(spShadow);
    EXPECT_FALSE(spSet->HasTextureEffects());

    // The copy lists the same lights but has its own list, so removing one there makes the sets
    // unequal and leaves the original with its light.
    DynamicEffectSetPtr spCopy = spSet->Copy();
    EXPECT_TRUE(spCopy->IsEqual(spSet));
    spCopy->Remove(spLight);
    EXPECT_FALSE(spCopy->IsEqual(spSet));
    EXPECT_EQ(spSet->GetLights().size(), 1u);
}

TEST_F(SceneGraphTest, LightWorldUpdatesRaiseTheRevision)
{
    NiSpotLightPtr spSpot = new NiSpotLight;
    NiPointLightPtr spPoint = new NiPointLight;
    NiDirectionalLightPtr spDirectional = new NiDirectionalLight;
    // Set before the update, because the world direction is worked out from the world rotation.
    spDirectional->SetRotate(SceneGraphRotationZ(static_cast<float>(M_PI) / 2.0f));
    const uint32_t uiSpot = spSpot->GetRevisionID();
    const uint32_t uiPoint = spPoint->GetRevisionID();
    const uint32_t uiDirectional = spDirectional->GetRevisionID();
    spSpot->Update(0.0f);
    spPoint->Update(0.0f);
    spDirectional->Update(0.0f);
    // A spot light goes up by 2 in a single update and the others by 1. The revision therefore
    // tells that something changed, not how many updates there were.
    EXPECT_EQ(spSpot->GetRevisionID(), uiSpot + 2);
    EXPECT_EQ(spPoint->GetRevisionID(), uiPoint + 1);
    EXPECT_EQ(spDirectional->GetRevisionID(), uiDirectional + 1);
    // The direction (1, 0, 0) after a quarter turn, which the rotation convention takes to
    // negative y.
    SceneGraphExpectPoint(spDirectional->GetWorldDirection(), NiPoint3(0.0f, -1.0f, 0.0f));
}

TEST_F(SceneGraphTest, AffectedAndUnaffectedListsStayConsistent)
{
    NiNodePtr spNode = MakeNode("node");
    NiAmbientLightPtr spLight = new NiAmbientLight;
    spLight->AttachAffectedNode(spNode);
    // A second attachment changes nothing. Were the node listed twice, one detach would leave a
    // stale entry behind.
    spLight->AttachAffectedNode(spNode);
    EXPECT_EQ(spNode->GetEffectList().GetSize(), 1u);
    EXPECT_EQ(spLight->GetAffectedNodeList().GetSize(), 1u);
    // Detached from the node's side and checked on the light's; the next lines do it the other way
    // round, because either end may break the link.
    spNode->DetachEffect(spLight);
    EXPECT_TRUE(spLight->GetAffectedNodeList().IsEmpty());

    spNode->AttachEffect(spLight);
    spLight->DetachAllAffectedNodes();
    EXPECT_TRUE(spNode->GetEffectList().IsEmpty());

    spLight->AttachUnaffectedNode(spNode);
    spLight->AttachUnaffectedNode(spNode);
    EXPECT_EQ(spLight->GetUnaffectedNodeList().GetSize(), 1u);
    EXPECT_TRUE(spLight->IsUnaffectedNode(spNode));
    // Asking about null is allowed and answers no.
    EXPECT_FALSE(spLight->IsUnaffectedNode(nullptr));
}

// ---- cloning -------------------------------------------------------------------------------

TEST_F(SceneGraphTest, CloneSharesOnePropertyClonePerPassAndReversesTheList)
{
    NiNodePtr spRoot = MakeNode("root");
    NiAlphaPropertyPtr spShared = new NiAlphaProperty;
    NiNode* pkA = new NiNode;
    NiNode* pkB = new NiNode;
    spRoot->AttachChild(pkA);
    spRoot->AttachChild(pkB);
    pkA->AddProperty(spShared);
    pkB->AddProperty(spShared);
    NiWireframePropertyPtr spWire = new NiWireframeProperty;
    // The same property now hangs on three nodes, so a plain copy node by node would make three
    // separate clones of it.
    spRoot->AddProperty(spShared);
    spRoot->AddProperty(spWire); // list: wire, alpha

    NiNodePtr spClone = static_cast<NiNode*>(spRoot->Clone());
    NiNode* pkCloneA = static_cast<NiNode*>(spClone->GetChildAt(0));
    NiNode* pkCloneB = static_cast<NiNode*>(spClone->GetChildAt(1));
    NiProperty* pkClonedAlpha = pkCloneA->FindPropertyOfType(NiProperty::ALPHA);
    EXPECT_NE(pkClonedAlpha, spShared);
    // One pass remembers what it has cloned, so both nodes get the same new property and a change
    // to it still shows in both.
    EXPECT_EQ(pkCloneB->FindPropertyOfType(NiProperty::ALPHA), pkClonedAlpha);
    EXPECT_EQ(pkCloneA->GetParent(), spClone);

    // The clone's list is reversed: alpha, wire.
    const NiAVObject::PropertyList& kList = spClone->GetPropertyList();
    // The order matters where a list holds two properties of one type: the later one wins in a
    // property state, so after the reversal the clone can end up with the other of the two.
    EXPECT_EQ(kList.GetHead()->GetType(), NiProperty::ALPHA);
    EXPECT_EQ(kList.GetTail()->GetType(), NiProperty::WIREFRAME);
    EXPECT_TRUE(spClone->GetName() == nullptr) << "plain clones carry no name";
}

TEST_F(SceneGraphTest, CloneAttachesClonedEffectsToClonedNodes)
{
    NiNodePtr spRoot = MakeNode("root");
    NiPointLight* pkLight = new NiPointLight;
    // The light is a child of the root and also one of its effects, so it belongs to the tree
    // being cloned. spOutside is only an effect and lies outside that tree.
    spRoot->AttachChild(pkLight);
    spRoot->AttachEffect(pkLight);
    NiAmbientLightPtr spOutside = new NiAmbientLight;
    spRoot->AttachEffect(spOutside);

    NiNodePtr spClone = static_cast<NiNode*>(spRoot->Clone());
    NiDynamicEffect* pkClonedLight = static_cast<NiDynamicEffect*>(spClone->GetChildAt(0));
    ASSERT_EQ(spClone->GetEffectList().GetSize(), 2u);
    // The list must hold the cloned light, not the original, or the copied tree would still be lit
    // by the old one.
    EXPECT_TRUE(spClone->GetEffectList().FindPos(pkClonedLight) != nullptr);
    EXPECT_TRUE(spClone->GetEffectList().FindPos(spOutside) != nullptr)
        << "an effect outside the cloned tree is shared";
    // The shared light now affects the original root and its clone, so sharing has to update the
    // light's own list too.
    EXPECT_EQ(spOutside->GetAffectedNodeList().GetSize(), 2u);
}

// ---- object palette ------------------------------------------------------------------------

TEST_F(SceneGraphTest, PaletteCachesLookupsUnderItsRoot)
{
    NiNodePtr spRoot = MakeNode("root");
    NiNode* pkBone = new NiNode;
    pkBone->SetName("bone");
    spRoot->AttachChild(pkBone);

    NiDefaultAVObjectPalettePtr spPalette = new NiDefaultAVObjectPalette(spRoot);
    // The palette fills itself on demand: the root is not searched until a name is asked for, and
    // a name that is found is kept.
    EXPECT_EQ(spPalette->GetCount(), 0u);
    EXPECT_EQ(spPalette->GetAVObject("bone"), pkBone);
    EXPECT_EQ(spPalette->GetCount(), 1u);

    // Served from the map now, even without the root.
    spPalette->SetScene(nullptr);
    EXPECT_EQ(spPalette->GetAVObject("bone"), pkBone);
    // Setting null removes the entry and does not store an empty one, so the count falls back to
    // 0. With neither entry nor root the next lookup has nowhere to look.
    spPalette->SetAVObject("bone", nullptr);
    EXPECT_EQ(spPalette->GetCount(), 0u);
    EXPECT_EQ(spPalette->GetAVObject("bone"), nullptr);
    spPalette->SetScene(spRoot);
    EXPECT_EQ(spPalette->GetAVObject("bone"), pkBone) << "searched again";
    EXPECT_EQ(spPalette->GetAVObject("missing"), nullptr);
    EXPECT_EQ(spPalette->GetMap().GetHashSize(), 37u);
}
} // namespace

namespace
{
// ---- viewer lines --------------------------------------------------------------------------

bool HasLine(const std::vector<std::string>& kLines, const std::string& kLine)
{
    // Compares whole lines, so a value that merely begins with the expected text does not count as
    // a match.
    for (const std::string& k : kLines)
        if (k == kLine)
            return true;
    return false;
}

TEST_F(SceneGraphTest, ViewerLinesOfNodesLightsAndCameras)
{
    NiNodePtr spNode = MakeNode("node");
    NiAmbientLightPtr spLight = new NiAmbientLight;
    spNode->AttachEffect(spLight);
    spNode->SetAppCulled(true);
    const std::vector<std::string> kNode = scenetest::ViewerLines(spNode);
    EXPECT_TRUE(HasLine(kNode, "m_bAppCulled = true"));
    EXPECT_TRUE(HasLine(kNode, "m_bVisual = false"));
    EXPECT_TRUE(HasLine(kNode, "m_fLocalScale = 1"));
    bool bEffect = false;
    // rfind with position 0 tests only whether the line begins with this text. What follows the
    // equals sign is left open, because it names the particular object.
    for (const std::string& k : kNode)
        bEffect = bEffect || k.rfind("effect[0] = ", 0) == 0;
    EXPECT_TRUE(bEffect);

    const std::vector<std::string> kLight = scenetest::ViewerLines(spLight);
    bool bAffected = false;
    for (const std::string& k : kLight)
        bAffected = bAffected || k.rfind("affected node[0] = ", 0) == 0;
    EXPECT_TRUE(bAffected);
    EXPECT_TRUE(HasLine(kLight, "m_fDimmer = 1"));

    NiCameraPtr spCamera = new NiCamera;
    // The order is left, right, top, bottom, as the printed line further down shows.
    spCamera->SetViewPort(NiRect<float>(0.0f, 0.5f, 1.0f, 0.25f));
    const std::vector<std::string> kCamera = scenetest::ViewerLines(spCamera);
    EXPECT_TRUE(HasLine(kCamera, "m_kPort = (L=0,R=0.5,T=1,B=0.25)"));
    // The camera has had no Update here, so this is the direction it starts with: along positive
    // x.
    EXPECT_TRUE(HasLine(kCamera, "m_kWorldDir = (1,0,0)"));
}
} // namespace
