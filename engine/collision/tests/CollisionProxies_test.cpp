// Collision volumes from "NDLCD" proxy names with their messages, gathering of untested
// objects, name searches and drawable wireframe proxies.
#include "engine/collision/tests/CollisionTestSupport.h"

#include "engine/collision/BoxVolume.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/CollisionProxies.h"
#include "engine/collision/HalfSpaceVolume.h"
#include "engine/collision/NiCollisionData.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/UnionVolume.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using CD = NiCollisionData;

// A proxy node whose first child is a mesh spanning 2 x 4 x 6 around the centre.
NiNode* Proxy(const char* pcName, const NiPoint3& kCenter = NiPoint3(1, 2, 3))
{
    // The node comes back as a raw pointer that nobody holds yet; the caller attaches it to a
    // parent straight away, and from then on the parent keeps it alive.
    NiNode* pkProxy = new NiNode;
    pkProxy->SetName(pcName);
    // Two opposite corners already fix the bounds, with half-sizes 1, 2 and 3 about the centre.
    // The third vertex only makes a real triangle of them. Three different half-sizes let a test
    // tell which axis a shape took its numbers from.
    pkProxy->AttachChild(colltest::MakeTriShape(
        {kCenter + NiPoint3(-1, -2, -3), kCenter + NiPoint3(1, 2, 3), kCenter + NiPoint3(1, -2, 3)},
        {0, 1, 2}));
    return pkProxy;
}

// A parent holding the proxy, after the names were read.
struct Built
{
    // Keeps the whole small tree alive. The volumes that the tests read by reference belong to it,
    // so a Built must outlive the references taken from it.
    NiNodePtr m_spParent;
    ProxyMessageLog m_kLog;

    // Takes over a loose object. It has to be attached before the names are read, because the
    // resulting data is placed on the proxy's parent and not on the proxy itself.
    explicit Built(NiAVObject* pkProxy)
    {
        m_spParent = new NiNode;
        m_spParent->SetName("parent");
        m_spParent->AttachChild(pkProxy);
        BuildCollisionFromNames(m_spParent, &m_kLog);
    }
    // Null when the name gave no usable proxy, which is how the tests recognise a skipped one.
    CD* Data() const { return CD::Of(m_spParent); }
    // Tells whether some message begins with the text. Calling rfind with position 0 tries only
    // the start of the string, so a match further in does not count and the object names at the
    // end can be left out.
    bool Logged(const std::string& kStart) const
    {
        for (const std::string& k : m_kLog)
            if (k.rfind(kStart, 0) == 0)
                return true;
        return false;
    }
};

class CollisionProxiesTest : public ::testing::Test
{
protected:
    // Runs before each test, so a test picked out on its own still finds the library set up.
    void SetUp() override { colltest::EnsureCollisionLibrary(); }
};

// The first letter after the prefix picks the shape and the second the propagation mode: A always,
// S on success, N never, F on failure. The four blocks cover one shape and one mode each.
TEST_F(CollisionProxiesTest, ShapesFromTheProxyGeometry)
{
    Built kSphere(Proxy("NDLCD SA"));
    ASSERT_NE(kSphere.Data(), nullptr);
    EXPECT_TRUE(kSphere.m_kLog.empty());
    EXPECT_EQ(kSphere.Data()->GetCollisionMode(), CD::USE_ABV);
    EXPECT_EQ(kSphere.Data()->GetPropagationMode(), CD::PROPAGATE_ALWAYS);
    // The type is asserted before the static_cast, since the cast itself checks nothing; a wrong
    // shape ends the test here instead of being read as a sphere.
    ASSERT_EQ(kSphere.Data()->GetModelABV()->Type(), BoundingVolume::SPHERE_BV);
    const SphereVolume& kS = static_cast<const SphereVolume&>(*kSphere.Data()->GetModelABV());
    // The radius is the largest half-size, 3, and not the distance to a corner, which would be
    // sqrt(1 + 4 + 9), about 3.74.
    EXPECT_FLOAT_EQ(kS.GetRadius(), 3.0f);
    EXPECT_POINT_NEAR(kS.GetCenter(), NiPoint3(1, 2, 3), 1e-6f);

    Built kCapsule(Proxy("NDLCD CS"));
    ASSERT_EQ(kCapsule.Data()->GetModelABV()->Type(), BoundingVolume::CAPSULE_BV);
    const CapsuleVolume& kC = static_cast<const CapsuleVolume&>(*kCapsule.Data()->GetModelABV());
    // The axis follows the longest side, z. The extent is that side's half-size, 3, not shortened
    // by the radius, and the radius is the larger of the other two half-sizes, 2 rather than 1.
    EXPECT_POINT_NEAR(kC.GetAxis(), NiPoint3::UNIT_Z, 1e-6f);
    EXPECT_FLOAT_EQ(kC.GetExtent(), 3.0f);
    EXPECT_FLOAT_EQ(kC.GetRadius(), 2.0f);
    EXPECT_EQ(kCapsule.Data()->GetPropagationMode(), CD::PROPAGATE_ON_SUCCESS);

    Built kHalf(Proxy("NDLCD HN"));
    ASSERT_EQ(kHalf.Data()->GetModelABV()->Type(), BoundingVolume::HALFSPACE_BV);
    const HalfSpaceVolume& kH = static_cast<const HalfSpaceVolume&>(*kHalf.Data()->GetModelABV());
    EXPECT_POINT_NEAR(kH.GetPlane().m_Normal, NiPoint3(-1, 0, 0), 1e-6f);
    EXPECT_POINT_NEAR(kH.GetPoint(), NiPoint3(1, 2, 3), 1e-6f);
    EXPECT_EQ(kHalf.Data()->GetPropagationMode(), CD::PROPAGATE_NEVER);

    // Words after the two letters are ignored, so artists' suffixes do not make the name
    // malformed.
    Built kBox(Proxy("NDLCD BF trailing words"));
    ASSERT_EQ(kBox.Data()->GetModelABV()->Type(), BoundingVolume::BOX_BV);
    const BoxVolume& kB = static_cast<const BoxVolume&>(*kBox.Data()->GetModelABV());
    EXPECT_FLOAT_EQ(kB.GetExtent(2), 3.0f);
    EXPECT_EQ(kBox.Data()->GetPropagationMode(), CD::PROPAGATE_ON_FAILURE);
}

TEST_F(CollisionProxiesTest, TransformsOfTheProxyAndItsGeometryPlaceTheVolume)
{
    // The mesh is centred on its own origin, so the expected centre comes from the transforms
    // alone: the proxy's scale acts on the child's offset first, 2 * (0, 0, 1), then its
    // translation adds (5, 0, 0), giving (5, 0, 2). The radius grows from 3 to 6.
    NiNode* pkProxy = Proxy("NDLCD SA", NiPoint3::ZERO);
    pkProxy->GetChildAt(0)->SetTranslate(NiPoint3(0, 0, 1));
    pkProxy->SetTranslate(NiPoint3(5, 0, 0));
    pkProxy->SetScale(2.0f);
    Built kBuilt(pkProxy);
    const SphereVolume& kS = static_cast<const SphereVolume&>(*kBuilt.Data()->GetModelABV());
    EXPECT_POINT_NEAR(kS.GetCenter(), NiPoint3(5, 0, 2), 1e-6f);
    EXPECT_FLOAT_EQ(kS.GetRadius(), 6.0f);
}

TEST_F(CollisionProxiesTest, MalformedProxiesAreLoggedAndSkipped)
{
    // The bare prefix is passed over in silence, while a prefix followed by a single letter, as in
    // the next case, is an error with a message.
    Built kShort(Proxy("NDLCD"));
    EXPECT_EQ(kShort.Data(), nullptr);
    EXPECT_TRUE(kShort.m_kLog.empty());

    Built kMissing(Proxy("NDLCD S   "));
    EXPECT_EQ(kMissing.Data(), nullptr);
    ASSERT_EQ(kMissing.m_kLog.size(), 1u);
    // The whole text is compared here, including the name with its trailing spaces, so a change of
    // spacing in the message breaks this test.
    EXPECT_EQ(kMissing.m_kLog.front(),
              "ERROR: Incorrect ABV Name: Missing Collision Shape and Propagation Mode:     "
              "Object:: NDLCD S    \n");

    // An unknown shape letter does not drop the proxy: data is still made, set to NOTEST, and the
    // propagation letter is still honoured.
    Built kShape(Proxy("NDLCD QA"));
    ASSERT_NE(kShape.Data(), nullptr);
    EXPECT_EQ(kShape.Data()->GetCollisionMode(), CD::NOTEST);
    EXPECT_EQ(kShape.Data()->GetPropagationMode(), CD::PROPAGATE_ALWAYS);
    EXPECT_TRUE(kShape.Logged("ERROR: Invalid ABV Shape: (S,C,B, U, H, T, O, W or N) On Object: "));

    // An unknown propagation letter falls back to PROPAGATE_NEVER, again with data made and a
    // message logged.
    Built kPropagation(Proxy("NDLCD SX"));
    EXPECT_EQ(kPropagation.Data()->GetPropagationMode(), CD::PROPAGATE_NEVER);
    EXPECT_TRUE(kPropagation.Logged("ERROR: Invalid ABV Propagation Mode (A,N,S or F) On Object:"));

    NiTriShape* pkNotANode = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
    pkNotANode->SetName("NDLCD SA");
    Built kNotANode(pkNotANode);
    EXPECT_EQ(kNotANode.Data(), nullptr);
    EXPECT_TRUE(kNotANode.Logged("ERROR: The ABV Proxy Object MUST be an NiNode: "));

    // The name is valid, but the node has no child to take a shape from.
    NiNode* pkEmpty = new NiNode;
    pkEmpty->SetName("NDLCD BA");
    Built kEmpty(pkEmpty);
    EXPECT_TRUE(kEmpty.Logged("ERROR:  An ABV node has been set up incorrectly."));
}

TEST_F(CollisionProxiesTest, UnionsCollectTheirChildProxies)
{
    // The union node has no mesh of its own; its volume comes only from the proxies below it.
    NiNode* pkUnion = new NiNode;
    pkUnion->SetName("NDLCD UA");
    pkUnion->AttachChild(Proxy("NDLCD SA", NiPoint3(-2, 0, 0)));
    pkUnion->AttachChild(Proxy("NDLCD BN", NiPoint3(2, 0, 0)));
    pkUnion->SetTranslate(NiPoint3(0, 0, 10));
    Built kBuilt(pkUnion);
    EXPECT_TRUE(kBuilt.m_kLog.empty());
    ASSERT_EQ(kBuilt.Data()->GetModelABV()->Type(), BoundingVolume::UNION_BV);
    const UnionVolume& kU = static_cast<const UnionVolume&>(*kBuilt.Data()->GetModelABV());
    ASSERT_EQ(kU.GetEffectiveChildCount(), 2u);
    const SphereVolume& kS = static_cast<const SphereVolume&>(*kU.GetChild(0));
    // The union's own translation reaches its children: (-2, 0, 0) plus (0, 0, 10).
    EXPECT_POINT_NEAR(kS.GetCenter(), NiPoint3(-2, 0, 10), 1e-5f);

    NiNode* pkOne = new NiNode;
    pkOne->SetName("NDLCD UA");
    pkOne->AttachChild(Proxy("NDLCD SA"));
    Built kOne(pkOne);
    EXPECT_TRUE(kOne.Logged("WARNING:: The ABV Union has only 1 ABV child : "));

    NiNode* pkFoo = new NiNode;
    pkFoo->SetName("NDLCD UA");
    for (int i = 0; i < 2; ++i)
    {
        NiNode* pkChild = new NiNode;
        pkChild->SetName("foo");
        pkFoo->AttachChild(pkChild);
    }
    Built kFoo(pkFoo);
    // Counts exact matches, because each of the two foreign children must be reported separately;
    // Logged would be satisfied with one.
    int iNonAbv = 0;
    for (const std::string& k : kFoo.m_kLog)
    {
        if (k == "ERROR: The ABV Union should NOT have NON ABV children   Union:: NDLCD UA    "
                 "Object:: foo \n")
            ++iNonAbv;
    }
    EXPECT_EQ(iNonAbv, 2);
    EXPECT_TRUE(kFoo.Logged("ERROR: The ABV Union has NO ABV children : "));
    // Newest first.
    EXPECT_EQ(kFoo.m_kLog.front().rfind("ERROR: The ABV Union has NO ABV children", 0), 0u);

    NiNode* pkBad = new NiNode;
    pkBad->SetName("NDLCD UA");
    // Two different faults: SAX has one letter too many, while TA is well formed but names a shape
    // that a union does not accept.
    pkBad->AttachChild(Proxy("NDLCD SAX"));
    pkBad->AttachChild(Proxy("NDLCD TA"));
    Built kBad(pkBad);
    EXPECT_TRUE(kBad.Logged("ERROR: The ABV Union, the ABV child's name has an invalid format"));
    EXPECT_TRUE(
        kBad.Logged("ERROR: The ABV Union should only have ABV children of a simple shape"));
}

TEST_F(CollisionProxiesTest, TriangleProxiesHandTheDataToTheSiblingGeometry)
{
    // Built is not used, since it attaches a single object and this case needs meshes beside the
    // proxy.
    NiNodePtr spParent = new NiNode;
    spParent->AttachChild(Proxy("NDLCD OA"));
    NiTriShape* pkFirst = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
    NiTriShape* pkLast = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
    spParent->AttachChild(pkFirst);
    spParent->AttachChild(pkLast);
    // Passing no log is allowed; the data is built just the same.
    BuildCollisionFromNames(spParent, nullptr);
    EXPECT_EQ(spParent->GetCollisionObject(), nullptr);
    ASSERT_NE(CD::Of(pkFirst), nullptr);
    // Both meshes share one data object. It can name only one scene object, and that is the mesh
    // handled last.
    EXPECT_EQ(CD::Of(pkFirst), CD::Of(pkLast));
    EXPECT_EQ(CD::Of(pkLast)->GetSceneObject(), pkLast);
    EXPECT_EQ(CD::Of(pkLast)->GetCollisionMode(), CD::USE_OBB);
    // Masking before comparing asks that these bits are set and leaves the other keep flags free.
    EXPECT_EQ(pkLast->GetModelData()->GetKeepFlags() & 0x33, 0x33);

    // This mode works from the object's bound, so the data goes on the parent without a model
    // volume.
    Built kBound(Proxy("NDLCD WA"));
    EXPECT_EQ(kBound.Data()->GetCollisionMode(), CD::USE_NIBOUND);
    EXPECT_EQ(kBound.Data()->GetModelABV(), nullptr);
}

TEST_F(CollisionProxiesTest, UntestedSiblingsGatherUnderOneGroup)
{
    auto NoTest = [](const char* pcName)
    {
        NiNode* pkNode = new NiNode;
        pkNode->SetName(pcName);
        // The new data attaches itself to the node, so the pointer need not be kept. No mode is
        // set: fresh data already counts as untested.
        new NiCollisionData(pkNode);
        return pkNode;
    };
    NiNodePtr spRoot = new NiNode;
    NiNode* pkKeep = new NiNode;
    spRoot->AttachChild(pkKeep);
    for (const char* pc : {"a", "b", "c"})
        spRoot->AttachChild(NoTest(pc));
    pkKeep->AttachChild(NoTest("alone"));
    GatherNoTestObjects(spRoot);

    NiNode* pkGroup = static_cast<NiNode*>(spRoot->GetObjectByName("NO_TEST_GROUP"));
    ASSERT_NE(pkGroup, nullptr);
    EXPECT_EQ(pkGroup->GetParent(), spRoot);
    ASSERT_NE(CD::Of(pkGroup), nullptr);
    EXPECT_EQ(CD::Of(pkGroup)->GetCollisionMode(), CD::NOTEST);
    EXPECT_EQ(CD::Of(pkGroup)->GetPropagationMode(), CD::PROPAGATE_ALWAYS);
    uint32_t uiMoved = 0;
    for (uint32_t i = 0; i < pkGroup->GetChildCount(); ++i)
    {
        NiAVObject* pkChild = pkGroup->GetChildAt(i);
        ASSERT_NE(pkChild, nullptr);
        // Moved nodes lose their own data, as the group's NOTEST now speaks for them.
        EXPECT_EQ(pkChild->GetCollisionObject(), nullptr);
        ++uiMoved;
    }
    EXPECT_EQ(uiMoved, 3u);
    // A single untested node stays where it is.
    NiAVObject* pkAlone = spRoot->GetObjectByName("alone");
    ASSERT_NE(pkAlone, nullptr);
    EXPECT_EQ(pkAlone->GetParent(), pkKeep);
    EXPECT_NE(pkAlone->GetCollisionObject(), nullptr);
}

TEST_F(CollisionProxiesTest, NameTokensFindCountAndDetach)
{
    NiNodePtr spRoot = new NiNode;
    spRoot->SetName("root");
    // The first two have the first token WireABVTemp. The third is one longer token, and in the
    // fourth the newline ends the token after "Wire".
    const char* apcNames[] = {"WireABVTemp", "WireABVTemp 2", "WireABVTempX", "Wire\nABVTemp"};
    for (const char* pc : apcNames)
    {
        NiNode* pkNode = new NiNode;
        pkNode->SetName(pc);
        spRoot->AttachChild(pkNode);
    }
    // A match below a match is not visited; a second match deeper in another branch is.
    NiNodePtr spInner = new NiNode;
    // spInner holds its own reference, so pkInner can still be examined after it has been detached
    // below.
    NiNode* pkInner = spInner;
    pkInner->SetName("WireABVTemp inner");
    // Child 2 is WireABVTempX, which does not match as a token, so the searches go on below it and
    // reach the inner node.
    static_cast<NiNode*>(spRoot->GetChildAt(2))->AttachChild(pkInner);

    EXPECT_EQ(FindByNameToken(spRoot, "WireABVTemp"), pkInner) << "the last match";
    EXPECT_EQ(FindByNameToken(spRoot, "root"), static_cast<NiAVObject*>(spRoot));
    EXPECT_EQ(FindByNameToken(spRoot, "none"), nullptr);
    uint32_t uiCount = 0;
    // Unlike the token search, this compares the whole name: "WireABVTemp 2" and "WireABVTemp
    // inner" are not counted.
    CountByName(spRoot, "WireABVTemp", uiCount);
    EXPECT_EQ(uiCount, 1u);
    std::vector<NiAVObject*> kFound;
    uiCount = 0;
    CollectByName(spRoot, "WireABVTempX", kFound, uiCount);
    ASSERT_EQ(kFound.size(), 1u);
    EXPECT_EQ(uiCount, 1u);

    DetachNodesByNameToken(spRoot, "WireABVTemp");
    std::vector<std::string> kLeft;
    for (uint32_t i = 0; i < spRoot->GetChildCount(); ++i)
    {
        // Detaching can leave an empty slot in the child array, so null entries are skipped.
        if (NiAVObject* pk = spRoot->GetChildAt(i))
            kLeft.push_back(pk->GetName());
    }
    EXPECT_EQ(kLeft, (std::vector<std::string>{"WireABVTempX", "Wire\nABVTemp"}));
    EXPECT_EQ(pkInner->GetParent(), nullptr) << "detached below a kept node";

    // The root itself matches: it has no parent and stays.
    NiNodePtr spLone = new NiNode;
    spLone->SetName("WireABVTemp");
    DetachNodesByNameToken(spLone, "WireABVTemp");
    // A name made only of separators gives an empty token.
    EXPECT_EQ(FirstNameToken(" \n "), "");
}

uint32_t Triangles(NiAVObject* pk)
{
    // Neither cast nor data is checked: the object must be a NiTriShape that has its triangle
    // data.
    return static_cast<NiTriShape*>(pk)->GetTriData()->GetTriangleCount();
}

TEST_F(CollisionProxiesTest, DrawableVolumesAreWireframeMeshesOfTheRightSize)
{
    const NiColor kBlue(0, 0, 1);
    NiNodePtr spSphere =
        CreateDrawableBoundingVolume(SphereVolume(1.0f, NiPoint3(1, 1, 1)), kBlue, 1.0f, nullptr);
    ASSERT_NE(spSphere, nullptr);
    EXPECT_EQ(CD::Of(spSphere)->GetCollisionMode(), CD::NOTEST);
    EXPECT_EQ(CD::Of(spSphere)->GetPropagationMode(), CD::PROPAGATE_NEVER);
    NiTriShape* pkMesh = static_cast<NiTriShape*>(spSphere->GetChildAt(0));
    // A closed mesh of 80 triangles needs only 80 / 2 + 2 = 42 shared vertices, so with 72 some
    // positions are repeated.
    ASSERT_EQ(pkMesh->GetModelData()->GetVertexCount(), 72);
    EXPECT_EQ(Triangles(pkMesh), 80u);
    for (uint16_t i = 0; i < 72; ++i)
    {
        const NiPoint3 d = pkMesh->GetModelData()->GetVertices()[i] - NiPoint3(1, 1, 1);
        // The mesh is drawn five per cent outside the radius of 1. Measuring from (1, 1, 1) also
        // shows that the volume's centre is already in the vertices.
        EXPECT_NEAR(std::sqrt(d.SquaredLength()), 1.05f, 1e-5f);
    }
    const NiMaterialProperty* pkMaterial =
        static_cast<const NiMaterialProperty*>(spSphere->FindPropertyOfType(NiProperty::MATERIAL));
    ASSERT_NE(pkMaterial, nullptr);
    // The colour goes into the emittance, which shows without any light in the scene.
    EXPECT_EQ(pkMaterial->GetEmittance(), kBlue);

    NiNodePtr spBox = CreateDrawableBoundingVolume(BoxVolume(), kBlue, 2.0f, nullptr);
    NiTriShape* pkBox = static_cast<NiTriShape*>(spBox->GetChildAt(0));
    EXPECT_EQ(pkBox->GetModelData()->GetVertexCount(), 8);
    EXPECT_EQ(Triangles(pkBox), 12u);
    // Vertex 5 is the corner at the positive end of all three axes, so this fixes the vertex order
    // as well as the scaled size. It also depends on the values of a default BoxVolume.
    EXPECT_POINT_NEAR(pkBox->GetModelData()->GetVertices()[5], NiPoint3(2, 2, 2), 1e-6f);

    NiNodePtr spCapsule = CreateDrawableBoundingVolume(
        CapsuleVolume(1.0f, 2.0f, NiPoint3::ZERO, NiPoint3::UNIT_Z), kBlue, 1.0f, nullptr);
    NiTriShape* pkCapsule = static_cast<NiTriShape*>(spCapsule->GetChildAt(0));
    // Here all vertices are shared: 128 / 2 + 2 = 66, as with the box's 12 / 2 + 2 = 8.
    EXPECT_EQ(pkCapsule->GetModelData()->GetVertexCount(), 66);
    EXPECT_EQ(Triangles(pkCapsule), 128u);

    NiNodePtr spHalf = CreateDrawableBoundingVolume(
        HalfSpaceVolume(NiPoint3::ZERO, NiPoint3::UNIT_Z), kBlue, 1.0f, spSphere);
    EXPECT_EQ(static_cast<NiTriShape*>(spHalf->GetChildAt(0))->GetModelData()->GetVertexCount(),
              12);

    UnionVolume kUnion;
    kUnion.AddChild(new SphereVolume);
    // Of the three children this one leaves nothing in the drawable. The half space above was
    // drawn with an object as the last argument; the union is given null.
    kUnion.AddChild(new HalfSpaceVolume);
    UnionVolume* pkInner = new UnionVolume;
    pkInner->AddChild(new BoxVolume);
    kUnion.AddChild(pkInner);
    NiNodePtr spUnion = CreateDrawableBoundingVolume(kUnion, kBlue, 1.0f, nullptr);
    EXPECT_EQ(spUnion->GetChildCount(), 2u) << "the sphere and a node for the inner union";
    EXPECT_TRUE(NiIsKindOf(NiNode, spUnion->GetChildAt(1)));
}

TEST_F(CollisionProxiesTest, AttachedProxiesCanBeDetachedAgainByName)
{
    NiNodePtr spRoot = new NiNode;
    NiNode* pkBall = new NiNode;
    NiCollisionData* pkData = new NiCollisionData(pkBall);
    // The ball gets a volume but no explicit collision mode, and is still expected to be drawn.
    pkData->SetModelABV(new SphereVolume);
    spRoot->AttachChild(pkBall);
    NiTriShape* pkMesh = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
    pkMesh->SetScale(-2.0f);
    (new NiCollisionData(pkMesh))->SetCollisionMode(CD::USE_OBB);
    spRoot->AttachChild(pkMesh);
    // The names are not read in this test, so this proxy carries no collision data and adds
    // nothing to the count of two below; only AttachDrawableProxies draws it.
    spRoot->AttachChild(Proxy("NDLCD BA"));

    AttachDrawableBoundingVolumes(spRoot, NiColor(0, 0, 1), 1.0f, "WireABVTemp", true);
    uint32_t uiCount = 0;
    CountByName(spRoot, "WireABVTemp", uiCount);
    EXPECT_EQ(uiCount, 2u) << "one for the ball, one for the mesh";
    NiAVObject* pkBallProxy = pkBall->GetObjectByName("WireABVTemp");
    ASSERT_NE(pkBallProxy, nullptr);
    EXPECT_EQ(pkBallProxy->GetParent(), pkBall);

    // The second word keeps these apart in searches by whole name, while the shared first token
    // lets one detach call remove both kinds.
    AttachDrawableProxies(spRoot, NiColor(1, 1, 0), 1.0f, "WireABVTemp proxy");
    uiCount = 0;
    std::vector<NiAVObject*> kProxies;
    CollectByName(spRoot, "WireABVTemp proxy", kProxies, uiCount);
    ASSERT_EQ(uiCount, 1u);
    // The drawable hangs beside the proxy node, under its parent, whereas the ball's hangs under
    // the ball itself.
    EXPECT_EQ(kProxies[0]->GetParent(), spRoot);

    DetachNodesByNameToken(spRoot, "WireABVTemp");
    EXPECT_EQ(FindByNameToken(spRoot, "WireABVTemp"), nullptr);
    EXPECT_EQ(pkBall->GetChildCount(), 0u);
}
} // namespace
