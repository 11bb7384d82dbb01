/*
 * Walks two scene graphs against each other and settles each pair of objects with the test that
 * their collision modes select. Walk::Pair is the hub: it tests the two objects, then pairs one of
 * them with the children of the other, and a result of 1 unwinds the whole recursion. The collided
 * flag is shared by the whole walk, holds the answer of the latest pair with data on both sides
 * and steers the descent. The helpers at the end prepare or drop world vertices, normals, trees
 * and velocities across a subtree through one visitor that takes an object before its children.
 */
#include "engine/collision/CollisionTraversal.h"

#include "engine/collision/BoundingVolume.h"
#include "engine/collision/BoxVolume.h"
#include "engine/collision/CollisionMeshTests.h"
#include "engine/collision/ContactRecord.h"
#include "engine/collision/NiCollisionData.h"
#include "engine/collision/SphereVolume.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiSwitchNode.h"
#include "engine/main/NiTriBasedGeom.h"

namespace
{
using CD = NiCollisionData;

// Geometry of at most this many vertices gets no fitted box for the quick rejection.
constexpr uint16_t kFittedBoxMinVertices = 25;

NiNode* AsNode(NiAVObject* pkObject)
{
    return NiDynamicCast(NiNode, pkObject);
}

// Values not listed, PROPAGATE_NEVER among them, stop the descent.
bool PropagationAllows(int32_t eMode, bool bCollided)
{
    switch (eMode)
    {
    case CD::PROPAGATE_ON_SUCCESS:
        return bCollided;
    case CD::PROPAGATE_ON_FAILURE:
        return !bCollided;
    case CD::PROPAGATE_ALWAYS:
        return true;
    default:
        return false;
    }
}

// Says whether the walk may go below the object once its pair is settled. An object that is no
// node has nothing below it, and a node without collision data is open.
bool MayDescend(NiAVObject* pkObject, bool bCollided)
{
    if (!AsNode(pkObject))
        return false;
    const CD* pkData = CD::Of(pkObject);
    if (!pkData)
        return true;
    if (pkData->GetCollisionMode() != CD::NOTEST)
        return PropagationAllows(pkData->GetPropagationMode(), bCollided);
    // A NOTEST object takes no test, so the flag says nothing about it; the two modes that depend
    // on the flag count as closed here.
    return pkData->GetPropagationMode() == CD::PROPAGATE_ALWAYS;
}

// The child inherits root, depth limit and bin size, but its m_bDescendingOther starts out false,
// so a child of A begins its own descent through B.
CollisionTestRecord ChildRecord(const CollisionTestRecord& kParent, NiAVObject* pkChild)
{
    return CollisionTestRecord(kParent.m_pkRoot, pkChild, kParent.m_iTreeDepth,
                               kParent.m_iTreeBinSize);
}

// The sphere of the object's world bound in its model space becomes its model volume (a
// volume of another kind is replaced, never overwritten as a sphere).
bool GiveBoundSphere(CD& kData)
{
    NiAVObject* pkObject = kData.GetSceneObject();
    // Without a scene object there is no bound to use; the result then tells whether an older
    // volume is present.
    if (!pkObject)
        return kData.GetModelABV() != nullptr;
    const SpatialTransform& kWorld = pkObject->GetWorldTransform();
    // A scale of 0 has no inverse and would divide the radius by 0, so an older volume, if any, is
    // kept.
    if (kWorld.m_fScale == 0.0f)
        return kData.GetModelABV() != nullptr;
    const BoundingSphere& kBound = pkObject->GetWorldBound();
    // Centre and radius go from world to model space: a world radius of 6 under a scale of 2 gives
    // a model radius of 3.
    const BoundingSphere kModel(kWorld.Invert() * kBound.m_Center,
                                kBound.m_fRadius / kWorld.m_fScale);
    BoundingVolume* pkVolume = kData.GetModelABV();
    if (pkVolume && pkVolume->Type() == BoundingVolume::SPHERE_BV)
    {
        SphereVolume* pkSphere = static_cast<SphereVolume*>(pkVolume);
        pkSphere->SetCenter(kModel.m_Center);
        pkSphere->SetRadius(kModel.m_fRadius);
        // The setters changed the model sphere in place, so the world volume has to be refreshed
        // explicitly.
        kData.RefreshWorldABV();
    }
    else
    {
        kData.SetModelABV(BoundingVolume::NewSphereFromBound(kModel));
    }
    return kData.GetModelABV() != nullptr;
}

// Whether the object takes part in the quick rejection by a volume; triangle objects of more
// than 25 vertices get a fitted box first.
bool HasRejectionVolume(CD& kData)
{
    const int32_t eMode = kData.GetCollisionMode();
    if (eMode == CD::USE_OBB || eMode == CD::USE_TRI)
    {
        // A fitted box is stored as the model volume, so later calls find it here and skip the
        // fitting.
        if (!kData.GetModelABV())
        {
            const NiGeometryData* pkGeometry =
                CD::KeepGeometryDataForCollision(kData.GetSceneObject(), CD::NOTEST);
            // The comparison is strict: 25 vertices get no box, 26 do.
            if (pkGeometry && pkGeometry->GetVertices() &&
                pkGeometry->GetVertexCount() > kFittedBoxMinVertices)
            {
                kData.SetModelABV(BoundingVolume::BoxFromPoints(pkGeometry->GetVertexCount(),
                                                                pkGeometry->GetVertices()));
            }
        }
        return kData.GetModelABV() != nullptr;
    }
    // USE_NIBOUND answers false here, which is why PrepareTest makes the bound sphere before it
    // asks.
    return eMode == CD::USE_ABV && kData.GetModelABV();
}

// 0: no test for the pair; 1: go on to the detailed test.
int32_t PrepareTest(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB, int32_t iKind)
{
    // Both objects must have collision data; Walk::Pair checks this before a test is prepared.
    CD& kA = *CD::Of(pkA);
    CD& kB = *CD::Of(pkB);
    bool bBoundA = false, bBoundB = false;
    if (iKind == 6)
    {
        // Just one side gets the sphere. When A is not in USE_NIBOUND mode, B is taken to be the
        // one that needs it.
        if (kA.GetCollisionMode() == CD::USE_NIBOUND)
            bBoundA = GiveBoundSphere(kA);
        else
            bBoundB = GiveBoundSphere(kB);
    }
    if (iKind == CD::NO_TEST)
        return 0;
    // Kind 7 skips the quick rejection and goes straight to the pair test in Walk::Objects.
    if (iKind == 7)
        return 1;
    // A sphere made above counts at once; the other side is still asked and may get its fitted box
    // here.
    const bool bVolumeA = bBoundA || HasRejectionVolume(kA);
    const bool bVolumeB = bBoundB || HasRejectionVolume(kB);
    // The rejection needs a volume on both sides; with one missing, the pair goes to the detailed
    // test unfiltered.
    if (bVolumeA && bVolumeB)
        return TestVolumePair(fDeltaTime, pkA, pkB) ? 1 : 0;
    return 1;
}

void MakeWorldVertices(CD& kData)
{
    // Creation has to come first, so that the update has vertices to work on.
    kData.CreateWorldVertices();
    kData.UpdateWorldVertices();
}

// The world vertices of both objects are made current before either tree is made. Each tree takes
// the bin size of its own record, so the two may differ.
void MakeTrees(CD& kA, const CollisionTestRecord& kRecordA, CD& kB,
               const CollisionTestRecord& kRecordB)
{
    MakeWorldVertices(kA);
    MakeWorldVertices(kB);
    kA.CreateOBBTree(kRecordA.m_iTreeBinSize);
    kB.CreateOBBTree(kRecordB.m_iTreeBinSize);
}

// One walk: a test (no contact record) or a find.
class Walk
{
public:
    Walk(float fDeltaTime, bool bFind) : m_fDeltaTime(fDeltaTime), m_bFind(bFind) {}

    // Settles one pair and what lies below it. The result 1 means that the whole walk ends, and
    // each caller up the recursion hands it on; 0 means go on, whether or not the pair collided.
    int32_t Pair(CollisionTestRecord& kA, CollisionTestRecord& kB)
    {
        CD* pkDataA = CD::Of(kA.m_pkObject);
        CD* pkDataB = CD::Of(kB.m_pkObject);
        // With data missing on either side the flag is not reset here, so the answer of the last
        // tested pair stands.
        if (!pkDataA || !pkDataB)
            return Missing(kA, kB);
        m_bCollided = false;
        // With either side in NOTEST the test is skipped and the flag stays false, which Children
        // takes as no collision.
        if (pkDataA->GetCollisionMode() != CD::NOTEST && pkDataB->GetCollisionMode() != CD::NOTEST)
        {
            if (Objects(kA, kB) == 1)
                return 1;
        }
        return Children(kA, kB);
    }

    bool m_bCollided = false;

private:
    // The pairs of A's children with B.
    int32_t PairsOfChildrenA(CollisionTestRecord& kA, CollisionTestRecord& kB)
    {
        NiNode* pkNode = AsNode(kA.m_pkObject);
        if (!pkNode)
            return 0;
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        {
            NiAVObject* pkChild = pkNode->GetChildAt(i);
            // Child slots may be empty and are still counted, so each one is checked.
            if (!pkChild)
                continue;
            CollisionTestRecord kChild = ChildRecord(kA, pkChild);
            if (Pair(kChild, kB) == 1)
                return 1;
        }
        return 0;
    }

    // The pairs of A with B's children.
    int32_t PairsOfChildrenB(CollisionTestRecord& kA, CollisionTestRecord& kB)
    {
        NiNode* pkNode = AsNode(kB.m_pkObject);
        if (!pkNode)
            return 0;
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        {
            NiAVObject* pkChild = pkNode->GetChildAt(i);
            if (!pkChild)
                continue;
            CollisionTestRecord kChild = ChildRecord(kB, pkChild);
            // A's own record is passed on, not a copy, so a descent mark set in Children stays in
            // force through B's subtree.
            if (Pair(kA, kChild) == 1)
                return 1;
        }
        return 0;
    }

    // An object without collision data passes the walk on to its children (a switch node to
    // its active child only).
    int32_t Missing(CollisionTestRecord& kA, CollisionTestRecord& kB)
    {
        // Both sides share this step; bSideA says which object is replaced by its children while
        // the other stays put.
        auto Visit = [&](CollisionTestRecord& kParent, bool bSideA) -> int32_t
        {
            NiSwitchNode* pkSwitch = NiDynamicCast(NiSwitchNode, kParent.m_pkObject);
            if (!pkSwitch)
                return bSideA ? PairsOfChildrenA(kA, kB) : PairsOfChildrenB(kA, kB);
            NiAVObject* pkActive = pkSwitch->GetActiveChild();
            // A switch node without an active child hides everything below it.
            if (!pkActive)
                return 0;
            CollisionTestRecord kChild = ChildRecord(kParent, pkActive);
            return bSideA ? Pair(kChild, kB) : Pair(kA, kChild);
        };
        // When both lack data, A is opened first; B gets its turn in the pairs made from A's
        // children.
        if (!CD::Of(kA.m_pkObject) && AsNode(kA.m_pkObject))
            return Visit(kA, true);
        // B can have data here only if A has none and is no node, so there is nothing left to
        // test.
        if (CD::Of(kB.m_pkObject))
            return 0;
        if (AsNode(kB.m_pkObject))
            return Visit(kB, false);
        return 0;
    }

    // Both objects must have collision data here. If all of them propagate always and no test ends
    // the walk, A with child a and B with child b meet in the order A-B, A-b, a-B, a-b, each pair
    // once.
    int32_t Children(CollisionTestRecord& kA, CollisionTestRecord& kB)
    {
        // While the mark is set only B is opened, at any depth, so A stays fixed until B's subtree
        // is done.
        if (kA.m_bDescendingOther)
        {
            if (MayDescend(kB.m_pkObject, m_bCollided))
                return PairsOfChildrenB(kA, kB);
            return 0;
        }
        const int32_t ePropagationA = CD::Of(kA.m_pkObject)->GetPropagationMode();
        if (ePropagationA == CD::PROPAGATE_ON_SUCCESS || ePropagationA == CD::PROPAGATE_ON_FAILURE)
            return PairsOfChildrenA(kA, kB);

        // The mark sends the nested call into the branch above. It is cleared before the result is
        // looked at, because callers go on using this record.
        kA.m_bDescendingOther = true;
        const int32_t iResult = Children(kA, kB);
        kA.m_bDescendingOther = false;
        if (iResult == 1)
            return 1;
        // Pairs of B's children may have overwritten the flag by now. That does no harm: the modes
        // of A that read it have already returned above.
        if (MayDescend(kA.m_pkObject, m_bCollided))
            return PairsOfChildrenA(kA, kB);
        return 0;
    }

    // Settles one pair without looking at children. The outcome goes into the flag, while the
    // return value only says whether the walk ends, so a contact can be found and 0 returned.
    int32_t Objects(CollisionTestRecord& kA, CollisionTestRecord& kB)
    {
        NiAVObject* pkA = kA.m_pkObject;
        NiAVObject* pkB = kB.m_pkObject;
        CD& kDataA = *CD::Of(pkA);
        CD& kDataB = *CD::Of(pkB);
        ContactRecord kRecord;
        kRecord.m_pkRootA = kA.m_pkRoot;
        kRecord.m_pkRootB = kB.m_pkRoot;
        kRecord.m_pkObjectA = pkA;
        kRecord.m_pkObjectB = pkB;
        m_bCollided = false;
        // The kind is fixed before PrepareTest runs, so a volume added there cannot change the
        // choice of test.
        const int32_t iKind = CD::PairTestKind(pkA, pkB);
        if (PrepareTest(m_fDeltaTime, pkA, pkB, iKind) == 0)
            return 0;

        // Kind 2 uses trees only when both objects already hold world vertices; otherwise the
        // switch below handles it as a volume against triangles.
        const bool bTrees = iKind == 0 || iKind == 1 ||
                            (iKind == 2 && kDataA.GetWorldVertices() && kDataB.GetWorldVertices());
        if (bTrees)
        {
            MakeTrees(kDataA, kA, kDataB, kB);
            // The find version is handed the flag, while the test version returns its answer and
            // the flag is set from that.
            if (m_bFind)
                return kDataA.FindOBBTrees(m_fDeltaTime, &kDataB, kA.m_pkRoot, kB.m_pkRoot,
                                           kA.m_iTreeDepth, kB.m_iTreeDepth, m_bCollided);
            if (kDataA.TestOBBTrees(m_fDeltaTime, &kDataB, kA.m_iTreeDepth, kB.m_iTreeDepth))
            {
                m_bCollided = true;
                return 1;
            }
            return 0;
        }
        switch (iKind)
        {
        case 2:
        case 5:
        case 6:
            if (m_bFind)
                return FindVolumeAgainstTriangles(m_fDeltaTime, pkA, pkB, kRecord, m_bCollided);
            return TestVolumeAgainstTriangles(m_fDeltaTime, pkA, pkB, m_bCollided) ? 1 : 0;
        case 4:
            MakeWorldVertices(kDataA);
            MakeWorldVertices(kDataB);
            if (m_bFind)
                return FindTrianglePairs(m_fDeltaTime, pkA, pkB, kRecord, m_bCollided);
            // The answer goes into the flag only; the walk goes on after this test whatever it
            // found.
            TestTrianglePairs(m_fDeltaTime, pkA, pkB, m_bCollided);
            return 0;
        default:
            break;
        }
        // Kinds 3, 7, 8 and 9: the volumes (or world bounds) themselves.
        if (m_bFind)
        {
            if (!FindVolumePair(m_fDeltaTime, pkA, pkB, kRecord.m_fTime, kRecord.m_kPoint, true,
                                kRecord.m_kNormalA, kRecord.m_kNormalB))
                return 0;
            m_bCollided = true;
            // The callbacks decide whether the walk ends; the flag records the contact either way.
            return CD::InvokeContactCallbacks(kRecord, kDataA.GetPropagationMode(),
                                              kDataB.GetPropagationMode());
        }
        if (!TestVolumePair(m_fDeltaTime, pkA, pkB))
            return 0;
        m_bCollided = true;
        // Follows the find path: the walk ends only where callbacks would apply for the two
        // propagation modes.
        return CD::CallbacksApply(kDataA.GetPropagationMode(), kDataB.GetPropagationMode()) ? 1 : 0;
    }

    float m_fDeltaTime;
    bool m_bFind;
};

// Visits the object, then the existing children of a node, in order.
template <class F> void ForEach(NiAVObject* pkObject, F&& fnVisit)
{
    // Null ends the branch here, so the loop below can pass on empty child slots unchecked.
    if (!pkObject)
        return;
    fnVisit(pkObject);
    NiNode* pkNode = AsNode(pkObject);
    if (!pkNode)
        return;
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        ForEach(pkNode->GetChildAt(i), fnVisit);
}

// The object's collision data; geometry without any gets a default one.
CD* DataForGeometry(NiAVObject* pkObject, const RuntimeType* pkKind)
{
    CD* pkData = CD::Of(pkObject);
    // An object that holds a collision object which CD::Of does not return keeps it and yields
    // null, so callers have to check the result.
    if (!pkData && pkObject->IsKindOf(pkKind) && !pkObject->GetCollisionObject())
        pkData = new NiCollisionData(pkObject);
    return pkData;
}

// Calls the step on the collision data of the object and of every object below it that has
// one.
void ForEachData(NiAVObject* pkObject, void (CD::*pfnStep)())
{
    ForEach(pkObject,
            [pfnStep](NiAVObject* pk)
            {
                if (CD* pkData = CD::Of(pk))
                    (pkData->*pfnStep)();
            });
}

// Calls the step on the collision data of every geometry in the subtree (a default one made
// where a geometry has none) and of the other objects that have one.
void ForEachGeometryData(NiAVObject* pkObject, void (CD::*pfnStep)())
{
    ForEach(pkObject,
            [pfnStep](NiAVObject* pk)
            {
                if (CD* pkData = DataForGeometry(pk, &NiGeometry::ms_RTTI))
                    (pkData->*pfnStep)();
            });
}
} // namespace

bool TestCollisions(float fDeltaTime, CollisionTestRecord& kA, CollisionTestRecord& kB)
{
    Walk kWalk(fDeltaTime, false);
    // The return value is dropped on purpose: it tells whether the walk ended early, not whether
    // something collided.
    kWalk.Pair(kA, kB);
    return kWalk.m_bCollided;
}

int32_t FindCollisions(float fDeltaTime, CollisionTestRecord& kA, CollisionTestRecord& kB)
{
    Walk kWalk(fDeltaTime, true);
    return kWalk.Pair(kA, kB) == 1 ? 1 : 0;
}

// ---- recursive helpers ------------------------------------------------------------------------

bool HasCollisionDataRecursive(NiAVObject* pkObject, bool bRecurse)
{
    if (!pkObject)
        return false;
    // A collision object of any kind counts here, not just one that CD::Of returns.
    if (pkObject->GetCollisionObject())
        return true;
    NiNode* pkNode = AsNode(pkObject);
    if (!bRecurse || !pkNode)
        return false;
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
    {
        if (HasCollisionDataRecursive(pkNode->GetChildAt(i), true))
            return true;
    }
    return false;
}

void CreateCollisionDataRecursive(NiAVObject* pkObject, int32_t eCollisionMode)
{
    ForEach(pkObject,
            [&](NiAVObject* pk)
            {
                // An existing collision object keeps its modes; only bare triangle geometry is
                // changed.
                if (!NiIsKindOf(NiTriBasedGeom, pk) || pk->GetCollisionObject())
                    return;
                NiCollisionData* pkData = new NiCollisionData(pk);
                pkData->SetPropagationMode(CD::PROPAGATE_NEVER);
                pkData->SetCollisionMode(eCollisionMode);
            });
}

void SetVelocityRecursive(NiAVObject* pkObject, const NiPoint3& kVelocity)
{
    ForEach(pkObject,
            [&](NiAVObject* pk)
            {
                if (CD* pkData = CD::Of(pk))
                {
                    // The same vector goes into both spaces without a transform.
                    pkData->SetLocalVelocity(kVelocity);
                    pkData->SetWorldVelocity(kVelocity);
                }
            });
}

void CreateWorldVerticesRecursive(NiAVObject* pkObject)
{
    ForEachGeometryData(pkObject, &CD::CreateWorldVertices);
}

void UpdateWorldVerticesRecursive(NiAVObject* pkObject)
{
    // Only existing collision data is visited, and none is made; the destroy helpers work the same
    // way.
    ForEachData(pkObject, &CD::UpdateWorldVertices);
}

void DestroyWorldVerticesRecursive(NiAVObject* pkObject)
{
    ForEachData(pkObject, &CD::DestroyWorldVertices);
}

void CreateWorldNormalsRecursive(NiAVObject* pkObject)
{
    ForEachGeometryData(pkObject, &CD::CreateWorldNormals);
}

void UpdateWorldNormalsRecursive(NiAVObject* pkObject)
{
    ForEachData(pkObject, &CD::UpdateWorldNormals);
}

void DestroyWorldNormalsRecursive(NiAVObject* pkObject)
{
    ForEachData(pkObject, &CD::DestroyWorldNormals);
}

void CreateOBBTreesRecursive(NiAVObject* pkObject, int32_t iBinSize)
{
    ForEach(pkObject,
            [&](NiAVObject* pk)
            {
                // DataForGeometry also returns data that sits on nodes, so the kind is checked
                // first to keep trees to triangle geometry.
                if (!NiIsKindOf(NiTriBasedGeom, pk))
                    return;
                if (CD* pkData = DataForGeometry(pk, &NiTriBasedGeom::ms_RTTI))
                    pkData->CreateOBBTree(iBinSize);
            });
}

void DestroyOBBTreesRecursive(NiAVObject* pkObject)
{
    ForEach(pkObject,
            [](NiAVObject* pk)
            {
                CD* pkData = CD::Of(pk);
                // Only the tree goes; the collision data stays on the object.
                if (pkData && NiIsKindOf(NiTriBasedGeom, pk))
                    pkData->DestroyOBBTree();
            });
}

void UpdateWorldDataRecursive(NiAVObject* pkObject)
{
    ForEachData(pkObject, &CD::UpdateWorldData);
}
