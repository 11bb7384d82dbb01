// The collision walk over two scene graphs: a scripted scene of spheres, boxes and meshes,
// propagation modes, transparent and switch nodes, the callbacks' answers, the quick rejection
// volumes and the recursive helpers.
#include "engine/collision/tests/CollisionTestSupport.h"

#include "engine/collision/BoxVolume.h"
#include "engine/collision/CollisionTraversal.h"
#include "engine/collision/NiCollisionData.h"
#include "engine/collision/SphereVolume.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiSwitchNode.h"
#include "engine/main/NiTriShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using CD = NiCollisionData;

NiCollisionData* Give(NiAVObject* pkObject, int32_t eMode, int32_t ePropagation,
                      BoundingVolume* pkVolume = nullptr)
{
    NiCollisionData* pkData = new NiCollisionData(pkObject);
    pkData->SetCollisionMode(eMode);
    pkData->SetPropagationMode(ePropagation);
    if (pkVolume)
        pkData->SetModelABV(pkVolume);
    return pkData;
}

NiNode* Ball(const char* pcName, const NiPoint3& kAt, float fRadius,
             int32_t ePropagation = CD::PROPAGATE_ALWAYS)
{
    NiNode* pkNode = new NiNode;
    pkNode->SetName(pcName);
    pkNode->SetTranslate(kAt);
    Give(pkNode, CD::USE_ABV, ePropagation, new SphereVolume(fRadius, NiPoint3::ZERO));
    return pkNode;
}

// Records every contact by the name of object A, from the callback of the scene's root.
struct Log
{
    std::vector<std::string> m_kNames;
    std::vector<ContactRecord> m_kRecords;
    int32_t m_iAnswer = 0;

    void Listen(NiCollisionData* pkData)
    {
        pkData->SetContactCallback(
            [this](ContactRecord& r)
            {
                m_kNames.push_back(r.m_pkObjectA->GetName() ? r.m_pkObjectA->GetName() : "?");
                m_kRecords.push_back(r);
                return m_iAnswer;
            });
    }
};

class CollisionTraversalTest : public ::testing::Test
{
protected:
    void SetUp() override { colltest::EnsureCollisionLibrary(); }

    static bool Test(NiAVObject* pkA, NiAVObject* pkB, float fDeltaTime = 1.0f)
    {
        CollisionTestRecord kA(pkA, pkA, -1, 1), kB(pkB, pkB, -1, 1);
        return TestCollisions(fDeltaTime, kA, kB);
    }
    static int32_t Find(NiAVObject* pkA, NiAVObject* pkB, float fDeltaTime = 1.0f)
    {
        CollisionTestRecord kA(pkA, pkA, -1, 1), kB(pkB, pkB, -1, 1);
        return FindCollisions(fDeltaTime, kA, kB);
    }
};

TEST_F(CollisionTraversalTest, ScriptedSceneReportsContactsInWalkOrder)
{
    // The zoo: a ball, a crate and a floor mesh under a root without collision data.
    NiNodePtr spZoo = new NiNode;
    spZoo->SetName("zoo");
    spZoo->AttachChild(Ball("ball", NiPoint3(0, 0, 0), 1.0f));
    NiNode* pkCrate = new NiNode;
    pkCrate->SetName("crate");
    pkCrate->SetTranslate(NiPoint3(6, 0, 0));
    Give(pkCrate, CD::USE_ABV, CD::PROPAGATE_ALWAYS, new BoxVolume);
    spZoo->AttachChild(pkCrate);
    NiTriShape* pkFloor = colltest::MakeGridMesh(2, 4.0f, -4, -4, -3);
    pkFloor->SetName("floor");
    Give(pkFloor, CD::USE_TRI, CD::PROPAGATE_ALWAYS);
    spZoo->AttachChild(pkFloor);
    spZoo->Update(0.0f);

    // A probe moving along x meets the ball at once, the crate later and the floor below.
    NiNodePtr spProbe = Ball("probe", NiPoint3(2.5f, 0, -1), 2.0f);
    Log kLog;
    kLog.Listen(CD::Of(spProbe));
    CD::Of(spProbe)->SetWorldVelocity(NiPoint3(1, 0, 0));
    spProbe->Update(0.0f);

    EXPECT_EQ(Find(spProbe, spZoo), 0);
    ASSERT_GE(kLog.m_kNames.size(), 3u);
    // The probe's callback sees itself as A; the other object is B.
    std::vector<std::string> kOthers;
    for (const ContactRecord& r : kLog.m_kRecords)
    {
        EXPECT_EQ(r.m_pkObjectA, static_cast<NiAVObject*>(spProbe));
        EXPECT_EQ(r.m_pkRootB, static_cast<NiAVObject*>(spZoo));
        const std::string kName = r.m_pkObjectB->GetName();
        if (kOthers.empty() || kOthers.back() != kName)
            kOthers.push_back(kName);
    }
    EXPECT_EQ(kOthers, (std::vector<std::string>{"ball", "crate", "floor"}));
    // The ball touches at once; the crate (reached after half a unit) later, as closely as
    // the box-sphere search resolves it.
    EXPECT_EQ(kLog.m_kRecords[0].m_fTime, 0.0f);
    EXPECT_NEAR(kLog.m_kRecords[1].m_fTime, 0.5f, 0.1f);
    // The floor's contacts name the touching triangle.
    EXPECT_NE(kLog.m_kRecords.back().m_apkTriangleB[0], nullptr);

    EXPECT_TRUE(Test(spProbe, spZoo));
    // Slower, the probe misses the crate, and the floor is still the last pair tested.
    kLog.m_kNames.clear();
    kLog.m_kRecords.clear();
    CD::Of(spProbe)->SetWorldVelocity(NiPoint3(0.1f, 0, 0));
    Find(spProbe, spZoo);
    EXPECT_EQ(std::count(kLog.m_kNames.begin(), kLog.m_kNames.end(), "probe"),
              static_cast<long>(kLog.m_kNames.size()));
    for (const ContactRecord& r : kLog.m_kRecords)
        EXPECT_STRNE(r.m_pkObjectB->GetName(), "crate");
}

TEST_F(CollisionTraversalTest, PropagationModesDecideTheDescent)
{
    // A NOTEST group over a ball that touches the probe.
    auto Group = [](int32_t ePropagation)
    {
        NiNode* pkGroup = new NiNode;
        pkGroup->SetName("group");
        Give(pkGroup, CD::NOTEST, ePropagation);
        pkGroup->AttachChild(Ball("inner", NiPoint3::ZERO, 1.0f));
        pkGroup->Update(0.0f);
        return NiNodePtr(pkGroup);
    };
    NiNodePtr spProbe = Ball("probe", NiPoint3(1.5f, 0, 0), 1.0f);
    spProbe->Update(0.0f);
    Log kLog;
    kLog.Listen(CD::Of(spProbe));

    NiNodePtr spAlways = Group(CD::PROPAGATE_ALWAYS);
    EXPECT_EQ(Find(spProbe, spAlways), 0);
    EXPECT_EQ(kLog.m_kNames.size(), 1u) << "the group itself is never tested";
    EXPECT_TRUE(Test(spProbe, spAlways));
    for (int32_t eMode : {CD::PROPAGATE_NEVER, CD::PROPAGATE_ON_SUCCESS, CD::PROPAGATE_ON_FAILURE})
    {
        kLog.m_kNames.clear();
        NiNodePtr spGroup = Group(eMode);
        Find(spProbe, spGroup);
        EXPECT_TRUE(kLog.m_kNames.empty()) << eMode;
        EXPECT_FALSE(Test(spProbe, spGroup)) << eMode;
    }

    // A tested parent on success: its children are visited only after it collides.
    auto Parent = [](const NiPoint3& kAt)
    {
        NiNode* pkParent = Ball("parent", kAt, 1.0f, CD::PROPAGATE_ON_SUCCESS);
        pkParent->AttachChild(Ball("child", NiPoint3::ZERO, 1.0f));
        pkParent->Update(0.0f);
        return NiNodePtr(pkParent);
    };
    NiNodePtr spNear = Parent(NiPoint3::ZERO);
    NiNodePtr spFar = Parent(NiPoint3(10, 0, 0));
    CD::Of(spFar->GetChildAt(0))->SetModelABV(new SphereVolume(20.0f, NiPoint3::ZERO));
    spFar->Update(0.0f);
    kLog.m_kNames.clear();
    Find(spProbe, spNear);
    // The parent's own contact goes to no callback (its mode is not final); the child's does.
    EXPECT_EQ(kLog.m_kNames.size(), 1u) << "the child of a hit parent is visited";
    kLog.m_kNames.clear();
    Find(spProbe, spFar);
    EXPECT_TRUE(kLog.m_kNames.empty()) << "the child of a missed parent is not visited";
}

TEST_F(CollisionTraversalTest, TwoVolumesEndTheTestOnlyWithFinalPropagation)
{
    NiNodePtr spProbe = Ball("probe", NiPoint3(1.5f, 0, 0), 1.0f);
    spProbe->Update(0.0f);
    // B's root collides (ALWAYS); a child that misses follows. The test ends at the root.
    NiNodePtr spB = Ball("b", NiPoint3::ZERO, 1.0f);
    spB->AttachChild(Ball("far", NiPoint3(20, 0, 0), 1.0f));
    spB->Update(0.0f);
    EXPECT_TRUE(Test(spProbe, spB));
    // On success the walk goes on to the child, whose miss is the last flag.
    CD::Of(spB)->SetPropagationMode(CD::PROPAGATE_ON_SUCCESS);
    EXPECT_FALSE(Test(spProbe, spB));
}

TEST_F(CollisionTraversalTest, ObjectsWithoutDataAreTransparentAndSwitchesShowTheActiveChild)
{
    NiNodePtr spProbe = Ball("probe", NiPoint3::ZERO, 1.0f);
    spProbe->Update(0.0f);
    Log kLog;
    kLog.Listen(CD::Of(spProbe));

    NiPointer<NiSwitchNode> spSwitch = new NiSwitchNode;
    spSwitch->AttachChild(Ball("first", NiPoint3(1, 0, 0), 1.0f));
    spSwitch->AttachChild(Ball("second", NiPoint3(-1, 0, 0), 1.0f));
    NiNodePtr spPlain = new NiNode;
    spPlain->AttachChild(spSwitch);
    spPlain->Update(0.0f);

    spSwitch->SetIndex(1);
    Find(spProbe, spPlain);
    ASSERT_EQ(kLog.m_kRecords.size(), 1u);
    EXPECT_STREQ(kLog.m_kRecords[0].m_pkObjectB->GetName(), "second");
    // Either side may be the transparent one.
    kLog.m_kRecords.clear();
    Find(spPlain, spProbe);
    ASSERT_EQ(kLog.m_kRecords.size(), 1u);

    spSwitch->SetIndex(-1);
    kLog.m_kRecords.clear();
    EXPECT_EQ(Find(spProbe, spPlain), 0);
    EXPECT_TRUE(kLog.m_kRecords.empty());
    EXPECT_FALSE(Test(spProbe, spPlain));
}

TEST_F(CollisionTraversalTest, CallbackAnswersEndTheWalkOrThePair)
{
    NiNodePtr spProbe = Ball("probe", NiPoint3::ZERO, 1.0f);
    spProbe->Update(0.0f);
    NiNodePtr spPen = new NiNode;
    spPen->AttachChild(Ball("a", NiPoint3(1, 0, 0), 1.0f));
    spPen->AttachChild(Ball("b", NiPoint3(-1, 0, 0), 1.0f));
    spPen->Update(0.0f);
    Log kLog;
    kLog.Listen(CD::Of(spProbe));

    kLog.m_iAnswer = 1;
    EXPECT_EQ(Find(spProbe, spPen), 1);
    EXPECT_EQ(kLog.m_kRecords.size(), 1u);

    kLog.m_iAnswer = 2;
    kLog.m_kRecords.clear();
    EXPECT_EQ(Find(spProbe, spPen), 0);
    EXPECT_EQ(kLog.m_kRecords.size(), 2u);

    // Against a mesh tested triangle by triangle, 2 ends the pair after its first contact.
    NiTriShapePtr spMesh = colltest::MakeGridMesh(2, 1.0f, -1, -1, 0);
    Give(spMesh, CD::USE_TRI, CD::PROPAGATE_ALWAYS);
    spMesh->Update(0.0f);
    kLog.m_kRecords.clear();
    EXPECT_EQ(Find(spProbe, spMesh), 0);
    EXPECT_EQ(kLog.m_kRecords.size(), 1u);
    kLog.m_iAnswer = 0;
    kLog.m_kRecords.clear();
    Find(spProbe, spMesh);
    EXPECT_EQ(kLog.m_kRecords.size(), 8u) << "every triangle of the grid touches";
}

TEST_F(CollisionTraversalTest, MeshesOfMoreThan25VerticesGetAFittedBox)
{
    NiNodePtr spProbe = Ball("probe", NiPoint3(0, 0, 10), 1.0f);
    spProbe->Update(0.0f);
    // 5 x 5 = 25 vertices, and 6 x 6 = 36.
    NiTriShapePtr spSmall = colltest::MakeGridMesh(4, 1.0f, 0, 0, 0);
    NiTriShapePtr spLarge = colltest::MakeGridMesh(5, 1.0f, 0, 0, 0);
    for (NiTriShape* pk : {static_cast<NiTriShape*>(spSmall), static_cast<NiTriShape*>(spLarge)})
    {
        Give(pk, CD::USE_TRI, CD::PROPAGATE_ALWAYS);
        pk->Update(0.0f);
        EXPECT_FALSE(Test(spProbe, pk));
    }
    EXPECT_EQ(CD::Of(spSmall)->GetModelABV(), nullptr);
    ASSERT_NE(CD::Of(spLarge)->GetModelABV(), nullptr);
    EXPECT_EQ(CD::Of(spLarge)->GetModelABV()->Type(), BoundingVolume::BOX_BV);
}

TEST_F(CollisionTraversalTest, TreesThatMeetEndTheTest)
{
    // B: two meshes in USE_OBB under a root; the first meets A's mesh, a far ball follows.
    NiNodePtr spB = new NiNode;
    NiTriShape* pkMeshB = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
    Give(pkMeshB, CD::USE_OBB, CD::PROPAGATE_ALWAYS);
    spB->AttachChild(pkMeshB);
    spB->AttachChild(Ball("far", NiPoint3(50, 0, 0), 1.0f));
    spB->Update(0.0f);
    NiTriShapePtr spA = colltest::MakeBoxMesh(NiPoint3(1.5f, 0.5f, 0), 1.0f);
    Give(spA, CD::USE_OBB, CD::PROPAGATE_ALWAYS);
    spA->Update(0.0f);

    EXPECT_TRUE(Test(spA, spB));
    ASSERT_NE(CD::Of(spA)->GetOBBTree(), nullptr);
    ASSERT_NE(CD::Of(pkMeshB)->GetOBBTree(), nullptr);
    // Apart, the trees do not meet and the walk goes on.
    spA->SetTranslate(NiPoint3(0, 10, 0));
    spA->Update(0.0f);
    EXPECT_FALSE(Test(spA, spB));

    // Find reports triangle contacts of the meshes to the callbacks.
    spA->SetTranslate(NiPoint3::ZERO);
    spA->Update(0.0f);
    Log kLog;
    kLog.Listen(CD::Of(spA));
    CD::Of(spA)->SetWorldVelocity(NiPoint3(0, 0, 0.5f));
    EXPECT_EQ(Find(spA, spB), 0);
    ASSERT_FALSE(kLog.m_kRecords.empty());
    EXPECT_NE(kLog.m_kRecords[0].m_apkTriangleA[0], nullptr);
}

TEST_F(CollisionTraversalTest, WorldBoundObjectsGetASphereInPlaceOfOtherVolumes)
{
    NiNodePtr spBall = new NiNode;
    spBall->SetName("bounded");
    NiTriShape* pkBody = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
    spBall->AttachChild(pkBody);
    spBall->SetTranslate(NiPoint3(0, 0, 1.5f));
    spBall->SetScale(2.0f);
    Give(spBall, CD::USE_NIBOUND, CD::PROPAGATE_NEVER, new BoxVolume);
    spBall->Update(0.0f);

    NiTriShapePtr spMesh = colltest::MakeGridMesh(2, 2.0f, -2, -2, 0);
    Give(spMesh, CD::USE_TRI, CD::PROPAGATE_NEVER);
    spMesh->Update(0.0f);

    EXPECT_TRUE(Test(spBall, spMesh));
    const BoundingVolume* pkModel = CD::Of(spBall)->GetModelABV();
    ASSERT_NE(pkModel, nullptr);
    ASSERT_EQ(pkModel->Type(), BoundingVolume::SPHERE_BV);
    // The world bound in model space: radius divided by the world scale.
    EXPECT_NEAR(static_cast<const SphereVolume*>(pkModel)->GetRadius(),
                spBall->GetWorldBound().m_fRadius / 2.0f, 1e-5f);
    const SphereVolume* pkWorld = static_cast<const SphereVolume*>(CD::Of(spBall)->GetWorldABV());
    EXPECT_POINT_NEAR(pkWorld->GetCenter(), spBall->GetWorldBound().m_Center, 1e-5f);
}

TEST_F(CollisionTraversalTest, RecursiveHelpersPrepareWholeScenes)
{
    NiNodePtr spRoot = new NiNode;
    NiNode* pkGroup = new NiNode;
    spRoot->AttachChild(pkGroup);
    NiTriShape* pkMesh = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
    pkGroup->AttachChild(pkMesh);
    spRoot->Update(0.0f);

    EXPECT_FALSE(HasCollisionDataRecursive(spRoot, true));
    CreateCollisionDataRecursive(spRoot, CD::USE_TRI);
    EXPECT_EQ(CD::Of(pkGroup), nullptr);
    ASSERT_NE(CD::Of(pkMesh), nullptr);
    EXPECT_EQ(CD::Of(pkMesh)->GetPropagationMode(), CD::PROPAGATE_NEVER);
    EXPECT_EQ(CD::Of(pkMesh)->GetCollisionMode(), CD::USE_TRI);
    EXPECT_TRUE(HasCollisionDataRecursive(spRoot, true));
    EXPECT_FALSE(HasCollisionDataRecursive(spRoot, false));

    SetVelocityRecursive(spRoot, NiPoint3(1, 2, 3));
    EXPECT_POINT_NEAR(CD::Of(pkMesh)->GetWorldVelocity(), NiPoint3(1, 2, 3), 0.0f);
    CreateOBBTreesRecursive(spRoot, 1);
    EXPECT_NE(CD::Of(pkMesh)->GetOBBTree(), nullptr);
    DestroyOBBTreesRecursive(spRoot);
    EXPECT_EQ(CD::Of(pkMesh)->GetOBBTree(), nullptr);
    CreateWorldVerticesRecursive(spRoot);
    UpdateWorldDataRecursive(spRoot);
    EXPECT_TRUE(CD::Of(pkMesh)->AreWorldVerticesChanged());
    UpdateWorldVerticesRecursive(spRoot);
    EXPECT_FALSE(CD::Of(pkMesh)->AreWorldVerticesChanged());
    DestroyWorldVerticesRecursive(spRoot);
    EXPECT_EQ(CD::Of(pkMesh)->GetWorldVertices(), nullptr);
}
} // namespace
