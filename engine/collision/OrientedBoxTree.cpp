/*
 * Builds a binary tree of oriented boxes over a triangle mesh, then uses it to test two meshes for
 * overlap, report their contacts and pick triangles with a ray. The constructor fits boxes in
 * model space from the top down; queries start at the root and drop a subtree once its box is
 * missed. World boxes are updated lazily, when a query reaches a node, by comparing the node's
 * stamp with the tree's change counter. Contact queries carry one shared record through the walk,
 * fill it for each contact and pass it to both sides' callbacks, whose answers can end the walk.
 */
#include "engine/collision/OrientedBoxTree.h"

#include "engine/collision/BoxTests.h"
#include "engine/collision/ContactRecord.h"
#include "engine/collision/NiCollisionData.h"
#include "engine/collision/RayIntersection.h"
#include "engine/collision/RayPicker.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiAVObject.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

// ---- boxes -----------------------------------------------------------------------------------

void OrientedBox::SetWorld(const SpatialTransform& kTransform)
{
    m_kWorld.m_kCenter = kTransform * m_kModel.m_kCenter;
    for (int i = 0; i < 3; ++i)
    {
        // The axes take the rotation alone, so they keep their model-space length and the scale
        // goes wholly into the extents: a half-extent of 2 under a scale of 3 becomes 6.
        m_kWorld.m_akAxis[i] = kTransform.m_Rotate * m_kModel.m_akAxis[i];
        m_kWorld.m_afExtent[i] = m_kModel.m_afExtent[i] * kTransform.m_fScale;
    }
}

OrientedBoxNode::~OrientedBoxNode() = default;

// Must run before m_kWorld is read in any query. A matching stamp means the box was already
// computed for the tree's current transform, so a node visited many times in one walk is
// transformed at most once.
void OrientedBoxNode::Refresh(const OrientedBoxTree& kTree)
{
    if (m_uiStamp == kTree.GetChangeCounter())
        return;
    m_kBox.SetWorld(kTree.GetWorldTransform());
    m_uiStamp = kTree.GetChangeCounter();
}

// Uses the thin axis for a flat box and an ellipsoid gradient for a solid one. The flat case
// covers leaves: their third axis is perpendicular to the triangle and has almost no extent, so
// they normally yield the face normal wherever the point lies.
NiPoint3 OrientedBoxTree::BoxContactNormal(const BoxShape& kBox, const NiPoint3& kPoint)
{
    NiPoint3 kExtent(kBox.m_afExtent[0], kBox.m_afExtent[1], kBox.m_afExtent[2]);
    kExtent.Normalize();
    const float afShare[3] = {kExtent.x, kExtent.y, kExtent.z};
    for (int i = 0; i < 3; ++i)
    {
        // The shares are relative to the length of the extent vector, so flatness does not depend
        // on the size of the box. The early return also keeps a zero extent out of the division by
        // e * e below.
        if (afShare[i] <= 0.0001f)
            return kBox.m_akAxis[i];
    }
    const NiPoint3 kOffset = kPoint - kBox.m_kCenter;
    NiPoint3 kNormal;
    for (int i = 0; i < 3; ++i)
    {
        const float e = kBox.m_afExtent[i];
        // Dividing by the squared extent gives the gradient of the ellipsoid with these half-axes.
        // With extents (2, 1, 1) and an offset of (2, 1, 0) along the axes the terms are 0.5, 1
        // and 0, so the normal leans towards the shorter axis.
        kNormal += kBox.m_akAxis[i] * (kOffset.Dot(kBox.m_akAxis[i]) / (e * e));
    }
    kNormal.Normalize();
    return kNormal;
}

// ---- building --------------------------------------------------------------------------------

namespace
{
// Working data for one build. The areas and centroids are computed once per triangle and indexed
// by triangle number, while the order lists hold triangle numbers that are regrouped as ranges are
// split.
struct Builder
{
    const uint16_t* m_pusList;
    const NiPoint3* m_pkModel;
    const NiPoint3* m_pkWorld;
    uint32_t m_uiBinSize;
    std::vector<float> m_kArea;
    std::vector<NiPoint3> m_kCentroid;
    // Two lists used in turn: a split reads a range from one and writes the same range of the
    // other. Pending ranges never overlap, so splitting one cannot disturb another that still
    // waits in either list.
    std::vector<uint16_t> m_akOrder[2];

    const NiPoint3& Vertex(uint32_t uiTriangle, int i) const
    {
        return m_pkModel[m_pusList[3 * uiTriangle + i]];
    }

    // Builds the axes by Gram-Schmidt: the first runs along the edge from vertex 0 to vertex 1,
    // the second is the part of the other edge at right angles to it, the third is their cross
    // product. The caller owns the returned leaf.
    OrientedBoxLeaf* MakeLeaf(uint32_t uiTriangle) const
    {
        OrientedBoxLeaf* pkLeaf = new OrientedBoxLeaf;
        const NiPoint3& kV0 = Vertex(uiTriangle, 0);
        const NiPoint3& kV1 = Vertex(uiTriangle, 1);
        const NiPoint3& kV2 = Vertex(uiTriangle, 2);
        const NiPoint3& kC = m_kCentroid[uiTriangle];
        BoxShape& kBox = pkLeaf->m_kBox.m_kModel;
        kBox.m_akAxis[0] = kV1 - kV0;
        kBox.m_akAxis[0].Normalize();
        const NiPoint3 kE1 = kV2 - kV0;
        kBox.m_akAxis[1] = kE1 - kBox.m_akAxis[0] * kBox.m_akAxis[0].Dot(kE1);
        kBox.m_akAxis[1].Normalize();
        kBox.m_akAxis[2] = kBox.m_akAxis[0].Cross(kBox.m_akAxis[1]);
        // Starting at zero is valid because projections are measured from the centroid, which lies
        // inside the triangle. For (0,0,0), (3,0,0), (0,3,0) the centroid is (1,1,0), both
        // in-plane axes span -1 to 2, and the box gets centre (1.5,1.5,0) and extents 1.5, 1.5, 0.
        float afMin[3] = {0.0f, 0.0f, 0.0f};
        float afMax[3] = {0.0f, 0.0f, 0.0f};
        for (const NiPoint3* pkV : {&kV0, &kV1, &kV2})
        {
            const NiPoint3 kD = *pkV - kC;
            for (int a = 0; a < 3; ++a)
            {
                const float f = kD.Dot(kBox.m_akAxis[a]);
                afMin[a] = f < afMin[a] ? f : afMin[a];
                afMax[a] = f > afMax[a] ? f : afMax[a];
            }
        }
        kBox.m_kCenter = kC;
        for (int a = 0; a < 3; ++a)
        {
            kBox.m_afExtent[a] = (afMax[a] - afMin[a]) * 0.5f;
            kBox.m_kCenter += kBox.m_akAxis[a] * ((afMin[a] + afMax[a]) * 0.5f);
        }
        pkLeaf->m_kBox.SetWorld(SpatialTransform());
        // The leaf keeps pointers into the caller's world vertex array, not copies. That array
        // must outlive the tree and stay in place, and its owner must keep it in step with the
        // transform, since the boxes follow the transform but the triangle tests read these
        // vertices.
        for (int i = 0; i < 3; ++i)
            pkLeaf->m_apkVertex[i] = &m_pkWorld[m_pusList[3 * uiTriangle + i]];
        return pkLeaf;
    }

    // The area-weighted principal box of the triangles in order[first..last]. Triangles without
    // area all weigh the same, so a range of degenerate triangles still has a finite box.
    void FitBranch(OrientedBoxNode& kNode, const uint16_t* pusOrder, uint32_t uiFirst,
                   uint32_t uiLast) const
    {
        float fTotal = 0.0f;
        for (uint32_t i = uiFirst; i <= uiLast; ++i)
            fTotal += m_kArea[pusOrder[i]];
        // The negated comparison also sends a NaN total to the uniform weights. In that mode each
        // triangle weighs 1, so the total must be the triangle count for the division below to
        // give a mean.
        const bool bUniform = !(fTotal > 0.0f);
        if (bUniform)
            fTotal = static_cast<float>(uiLast - uiFirst + 1);

        NiPoint3 kMean;
        float afM[3][3] = {};
        for (uint32_t i = uiFirst; i <= uiLast; ++i)
        {
            const uint32_t t = pusOrder[i];
            const float w = bUniform ? 1.0f : m_kArea[t];
            kMean += m_kCentroid[t] * w;
            // Each triangle contributes four sample points of equal weight. Their average is the
            // centroid itself, so the mean built from centroids alone is also the mean of the
            // samples.
            const NiPoint3* apkP[4] = {&Vertex(t, 0), &Vertex(t, 1), &Vertex(t, 2),
                                       &m_kCentroid[t]};
            for (const NiPoint3* pkP : apkP)
            {
                const float af[3] = {pkP->x, pkP->y, pkP->z};
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        afM[r][c] += w * af[r] * af[c];
            }
        }
        kMean = kMean * (1.0f / fTotal);
        const float afMean[3] = {kMean.x, kMean.y, kMean.z};
        Matrix33 kCovariance;
        // Covariance as the mean of products minus the product of means. The 0.25 averages the
        // four samples: a single triangle of area 2 has weight and total 2, which cancel and leave
        // a quarter of the summed products.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                kCovariance.m[r][c] = (0.25f / fTotal) * afM[r][c] - afMean[r] * afMean[c];

        float afEigenvalues[3];
        Matrix33 kEigenvectors;
        // Falling back to the coordinate axes still gives an enclosing box, because the extents
        // are measured afterwards by projecting the vertices on whichever axes were chosen.
        if (!kCovariance.EigenSolveSymmetric(afEigenvalues, kEigenvectors))
            kEigenvectors = Matrix33::IDENTITY;

        BoxShape& kBox = kNode.m_kBox.m_kModel;
        // Zero is a valid start here too: the mean is a weighted average of centroids, so it lies
        // within the span of the vertices along any axis.
        float afMin[3] = {0.0f, 0.0f, 0.0f};
        float afMax[3] = {0.0f, 0.0f, 0.0f};
        for (int a = 0; a < 3; ++a)
            kBox.m_akAxis[a] = kEigenvectors.GetRow(a);
        for (uint32_t i = uiFirst; i <= uiLast; ++i)
        {
            for (int v = 0; v < 3; ++v)
            {
                const NiPoint3 kD = Vertex(pusOrder[i], v) - kMean;
                for (int a = 0; a < 3; ++a)
                {
                    const float f = kD.Dot(kBox.m_akAxis[a]);
                    afMin[a] = f < afMin[a] ? f : afMin[a];
                    afMax[a] = f > afMax[a] ? f : afMax[a];
                }
            }
        }
        kBox.m_kCenter = kMean;
        for (int a = 0; a < 3; ++a)
        {
            kBox.m_afExtent[a] = (afMax[a] - afMin[a]) * 0.5f;
            kBox.m_kCenter += kBox.m_akAxis[a] * ((afMin[a] + afMax[a]) * 0.5f);
        }
        kNode.m_kBox.SetWorld(SpatialTransform());
    }

    // Splits in[first..last] into out: the left part from first up, the right part from last
    // down, by the side of the box centre each centroid lies on along the first box axis that
    // leaves both parts non-empty; else at the middle. Returns the left part's last position.
    uint32_t Split(const BoxShape& kBox, const uint16_t* pusIn, uint16_t* pusOut, uint32_t uiFirst,
                   uint32_t uiLast) const
    {
        // The caller must pass at least two triangles and two different lists. The midpoint is
        // then below the last position, so even the fallback leaves both parts non-empty.
        const uint32_t uiMiddle = (uiFirst + uiLast) / 2;
        for (int a = 0; a < 3; ++a)
        {
            uint32_t uiLo = uiFirst;
            uint32_t uiHi = uiLast;
            for (uint32_t i = uiFirst; i <= uiLast; ++i)
            {
                const uint16_t t = pusIn[i];
                const float d = (m_kCentroid[t] - kBox.m_kCenter).Dot(kBox.m_akAxis[a]);
                // Ties are shared out by position, so triangles with coinciding centroids can
                // still be separated. If all four in range 0 to 3 lie exactly on the plane,
                // positions 0 and 1 go left and 2 and 3 go right.
                if (d > 0.0f || (d == 0.0f && i <= uiMiddle))
                    pusOut[uiLo++] = t;
                else
                    pusOut[uiHi--] = t;
            }
            // The left part is empty when uiLo has not moved, and the right part when uiLo has
            // passed the end. A rejected axis needs no cleanup, as the next attempt rewrites the
            // whole output range.
            if (uiLo > uiFirst && uiLo <= uiLast)
                return uiLo - 1;
        }
        // The range must be copied even though its order is unchanged, because the children read
        // from the output list.
        for (uint32_t i = uiFirst; i <= uiLast; ++i)
            pusOut[i] = pusIn[i];
        return uiMiddle;
    }
};

// A branch still to be fitted, with its inclusive range of triangles and the index of the order
// list that currently holds that range.
struct BuildItem
{
    OrientedBoxNode* m_pkNode;
    uint32_t m_uiFirst;
    uint32_t m_uiLast;
    int m_iList;
};
} // namespace

OrientedBoxTree::OrientedBoxTree(uint16_t usTriangles, const uint16_t* pusTriangleList,
                                 const NiPoint3* pkModelVertex, const NiPoint3* pkWorldVertex,
                                 int32_t iBinSize)
{
    // Bad or empty input leaves the tree without a root. The queries accept that and find nothing,
    // since their node functions check for null first.
    if (usTriangles == 0 || !pusTriangleList || !pkModelVertex || !pkWorldVertex)
        return;

    // A bin size below 1 is raised to 1. Without that, a negative value would turn into a huge
    // unsigned one and no branch would ever be split.
    Builder kBuilder{pusTriangleList,
                     pkModelVertex,
                     pkWorldVertex,
                     static_cast<uint32_t>(iBinSize < 1 ? 1 : iBinSize),
                     {},
                     {},
                     {}};
    kBuilder.m_kArea.resize(usTriangles);
    kBuilder.m_kCentroid.resize(usTriangles);
    for (uint32_t t = 0; t < usTriangles; ++t)
    {
        const NiPoint3& kV0 = kBuilder.Vertex(t, 0);
        const NiPoint3& kV1 = kBuilder.Vertex(t, 1);
        const NiPoint3& kV2 = kBuilder.Vertex(t, 2);
        kBuilder.m_kArea[t] = 0.5f * std::sqrt((kV1 - kV0).Cross(kV2 - kV0).SquaredLength());
        kBuilder.m_kCentroid[t] = (kV0 + kV1 + kV2) * (1.0f / 3.0f);
    }
    // A single triangle becomes a leaf at the root, so the loop below only deals with ranges of
    // two or more.
    if (usTriangles < 2)
    {
        m_spRoot.reset(kBuilder.MakeLeaf(0));
        return;
    }

    for (std::vector<uint16_t>& kOrder : kBuilder.m_akOrder)
        kOrder.resize(usTriangles);
    for (uint32_t t = 0; t < usTriangles; ++t)
        kBuilder.m_akOrder[0][t] = static_cast<uint16_t>(t);

    m_spRoot.reset(new OrientedBoxNode);
    // An explicit stack: an unbalanced split must not exhaust the call stack.
    std::vector<BuildItem> kStack{{m_spRoot.get(), 0u, usTriangles - 1u, 0}};
    while (!kStack.empty())
    {
        // Copied before the pop, because pushing the children below may reuse or reallocate the
        // stack's storage.
        const BuildItem kItem = kStack.back();
        kStack.pop_back();
        const uint16_t* pusIn = kBuilder.m_akOrder[kItem.m_iList].data();
        kBuilder.FitBranch(*kItem.m_pkNode, pusIn, kItem.m_uiFirst, kItem.m_uiLast);
        // The difference is one less than the triangle count, so a branch holding up to the bin
        // size stays whole, without children. With a bin size of 4, four triangles (3 < 4) stop
        // here and five are split.
        if (kItem.m_uiLast - kItem.m_uiFirst < kBuilder.m_uiBinSize)
            continue;

        const int iOut = 1 - kItem.m_iList;
        uint16_t* pusOut = kBuilder.m_akOrder[iOut].data();
        const uint32_t uiLeftLast = kBuilder.Split(kItem.m_pkNode->m_kBox.m_kModel, pusIn, pusOut,
                                                   kItem.m_uiFirst, kItem.m_uiLast);
        // Turns the split position into two inclusive ranges: for 0 to 4 with a left end of 1,
        // these are 0 to 1 and 2 to 4. A range of one triangle becomes a leaf at once, whatever
        // the bin size.
        const uint32_t auiFirst[2] = {kItem.m_uiFirst, uiLeftLast + 1};
        const uint32_t auiLast[2] = {uiLeftLast, kItem.m_uiLast};
        std::unique_ptr<OrientedBoxNode>* apkChild[2] = {&kItem.m_pkNode->m_spLeft,
                                                         &kItem.m_pkNode->m_spRight};
        for (int c = 0; c < 2; ++c)
        {
            if (auiFirst[c] > auiLast[c])
                continue;
            if (auiFirst[c] == auiLast[c])
            {
                apkChild[c]->reset(kBuilder.MakeLeaf(pusOut[auiFirst[c]]));
                continue;
            }
            apkChild[c]->reset(new OrientedBoxNode);
            kStack.push_back({apkChild[c]->get(), auiFirst[c], auiLast[c], iOut});
        }
    }
}

OrientedBoxTree::~OrientedBoxTree() = default;

// Raising the counter makes every node stale in one step without touching the tree. An equal
// transform leaves the counter alone, so boxes already computed stay valid.
void OrientedBoxTree::SetWorldTransform(const SpatialTransform& kTransform)
{
    if (kTransform != m_kWorldTransform)
    {
        m_kWorldTransform = kTransform;
        ++m_uiChangeCounter;
    }
}

// ---- tests and finds -------------------------------------------------------------------------

namespace
{
// What stays the same through one walk over two trees. The record and flag are null for a plain
// overlap test, so only the find functions may reach the code that reports.
struct Pair
{
    const OrientedBoxTree* m_pkTreeA;
    const OrientedBoxTree* m_pkTreeB;
    ContactRecord* m_pkRecord;
    bool* m_pbCollided;
};

// False for leaves and also for branches left whole by the bin size, which the walks treat as the
// finest level on their side.
bool HasChildren(const OrientedBoxNode* pkNode)
{
    return pkNode->m_spLeft && pkNode->m_spRight;
}

// Refreshes both boxes before comparing them, so the contact functions that run after it can read
// the world boxes directly. The time step comes from tree A and applies to both velocities.
bool BoxesMeet(const Pair& kPair, OrientedBoxNode* pkA, OrientedBoxNode* pkB)
{
    pkA->Refresh(*kPair.m_pkTreeA);
    pkB->Refresh(*kPair.m_pkTreeB);
    return TestBoxShapes(kPair.m_pkTreeA->GetTimeStep(), pkA->m_kBox.m_kWorld,
                         kPair.m_pkTreeA->GetWorldVelocity(), pkB->m_kBox.m_kWorld,
                         kPair.m_pkTreeB->GetWorldVelocity());
}

// Stops at the first pair that meets. Two leaves count as meeting when their boxes do; the
// triangles themselves are not compared here.
bool TestNodes(const Pair& kPair, OrientedBoxNode* pkA, OrientedBoxNode* pkB, int32_t iDepthA,
               int32_t iDepthB)
{
    if (!pkA || !pkB || !BoxesMeet(kPair, pkA, pkB))
        return false;
    if (!pkA->IsLeaf())
    {
        // Depths count down by one per level and stop the descent at exactly 0. A negative depth
        // moves away from 0 and so means no limit: -1 goes to the bottom, while 1 stops one level
        // below the root.
        if (iDepthA == 0 || iDepthB == 0 || !HasChildren(pkA))
            return true;
        OrientedBoxNode* pkLeft = pkA->m_spLeft.get();
        OrientedBoxNode* pkRight = pkA->m_spRight.get();
        // Against a leaf, and against a branch that stands for its triangles as a whole, only
        // this side descends.
        if (pkB->IsLeaf() || !HasChildren(pkB))
        {
            return TestNodes(kPair, pkLeft, pkB, iDepthA - 1, iDepthB) ||
                   TestNodes(kPair, pkRight, pkB, iDepthA - 1, iDepthB);
        }
        OrientedBoxNode* pkOtherLeft = pkB->m_spLeft.get();
        OrientedBoxNode* pkOtherRight = pkB->m_spRight.get();
        return TestNodes(kPair, pkLeft, pkOtherLeft, iDepthA - 1, iDepthB - 1) ||
               TestNodes(kPair, pkLeft, pkOtherRight, iDepthA - 1, iDepthB - 1) ||
               TestNodes(kPair, pkRight, pkOtherLeft, iDepthA - 1, iDepthB - 1) ||
               TestNodes(kPair, pkRight, pkOtherRight, iDepthA - 1, iDepthB - 1);
    }
    if (pkB->IsLeaf() || iDepthB == 0 || !HasChildren(pkB))
        return true;
    return TestNodes(kPair, pkA, pkB->m_spLeft.get(), iDepthA, iDepthB - 1) ||
           TestNodes(kPair, pkA, pkB->m_spRight.get(), iDepthA, iDepthB - 1);
}

// The root's collision data, or the object's when the root has none at all.
NiCollisionData* ReportingData(NiAVObject* pkRoot, NiAVObject* pkObject)
{
    // A root that has a collision object decides alone, even if it yields no data; the object is
    // consulted only when the root is null or has no collision object.
    NiCollisionData* pkData = NiCollisionData::Of(pkRoot);
    if (!pkRoot || !pkRoot->GetCollisionObject())
        pkData = NiCollisionData::Of(pkObject);
    return pkData;
}

int32_t CallReporting(ContactRecord& kRecord)
{
    NiCollisionData* pkData = ReportingData(kRecord.m_pkRootA, kRecord.m_pkObjectA);
    if (!pkData || !pkData->GetContactCallback())
        return 0;
    return pkData->GetContactCallback()(kRecord);
}

// Runs the callbacks of both sides, the second even if the first asked to stop. The record is
// swapped so that each callback sees its own side as A, then swapped back because later contacts
// in the same walk reuse it.
int32_t Report(const Pair& kPair)
{
    ContactRecord& kRecord = *kPair.m_pkRecord;
    *kPair.m_pbCollided = true;
    const int32_t iA = CallReporting(kRecord);
    kRecord.SwapSides();
    const int32_t iB = CallReporting(kRecord);
    kRecord.SwapSides();
    // A request to end the pair from either side outranks everything else; any other non-zero
    // answer becomes a request to end the walk.
    if (iA == NiCollisionData::CONTACT_END_PAIR || iB == NiCollisionData::CONTACT_END_PAIR)
        return NiCollisionData::CONTACT_END_PAIR;
    return (iA != 0 || iB != 0) ? NiCollisionData::CONTACT_END_WALK : 0;
}

// Reports a contact between two boxes as wholes, for when a depth limit or an unsplit branch ends
// the descent above the triangles.
int32_t BoxContact(const Pair& kPair, const OrientedBoxNode* pkA, const OrientedBoxNode* pkB)
{
    const BoxShape& kA = pkA->m_kBox.m_kWorld;
    const BoxShape& kB = pkB->m_kBox.m_kWorld;
    const NiPoint3& kVelocityA = kPair.m_pkTreeA->GetWorldVelocity();
    const NiPoint3& kVelocityB = kPair.m_pkTreeB->GetWorldVelocity();
    ContactRecord& kRecord = *kPair.m_pkRecord;
    // With both trees at rest there is no first time of contact to solve for, so the time is 0 and
    // the point lies halfway between the centres: centres at x = 0 and x = 2 give x = 1.
    if (kVelocityA == NiPoint3::ZERO && kVelocityB == NiPoint3::ZERO)
    {
        kRecord.m_fTime = 0.0f;
        kRecord.m_kPoint = (kA.m_kCenter + kB.m_kCenter) * 0.5f;
    }
    else if (!FindBoxShapesFirstContact(kPair.m_pkTreeA->GetTimeStep(), kA, kVelocityA, kB,
                                        kVelocityB, kRecord.m_fTime, kRecord.m_kPoint))
    {
        return 0;
    }
    kRecord.m_kNormalA = OrientedBoxTree::BoxContactNormal(kA, kRecord.m_kPoint);
    kRecord.m_kNormalB = OrientedBoxTree::BoxContactNormal(kB, kRecord.m_kPoint);
    // Cleared because the record is shared by the whole walk and could still hold the triangles of
    // an earlier contact. Null pointers also tell a callback that this contact is between boxes.
    for (int i = 0; i < 3; ++i)
        kRecord.m_apkTriangleA[i] = kRecord.m_apkTriangleB[i] = nullptr;
    return Report(kPair);
}

// The edges of the moving triangle M (velocity V over [0, T]) against the still triangle S:
// the earliest time below rfBest at which an edge reaches S, with its point.
bool EdgesAgainstTriangle(const NiPoint3* const apkM[3], const NiPoint3& kV, float fT,
                          const NiPoint3* const apkS[3], float& rfBest, NiPoint3& rkBest)
{
    // Each edge of M sweeps a parallelogram. Its sides are cut with the plane of S, giving up to
    // two crossings with times, and the segment between them is then checked against S in
    // barycentric coordinates.
    const NiPoint3& kS0 = *apkS[0];
    const NiPoint3 kE0 = *apkS[1] - kS0;
    const NiPoint3 kE1 = *apkS[2] - kS0;
    const NiPoint3 kN = kE0.Cross(kE1);
    const float fC = kN.Dot(kS0);
    const float f00 = kE0.Dot(kE0), f01 = kE0.Dot(kE1), f11 = kE1.Dot(kE1);
    const float fDet = f00 * f11 - f01 * f01;
    // This is the squared length of the normal, so it is zero when S has no area. Such a triangle
    // has no plane to cut with, and the coordinates would divide by zero.
    if (fDet == 0.0f)
        return false;
    // Barycentric coordinates (vertex 0, 1, 2) of a point in S's plane.
    auto Coordinates = [&](const NiPoint3& kP, float afW[3])
    {
        const NiPoint3 kD = kP - kS0;
        const float d0 = kE0.Dot(kD), d1 = kE1.Dot(kD);
        afW[1] = (f11 * d0 - f01 * d1) / fDet;
        afW[2] = (f00 * d1 - f01 * d0) / fDet;
        afW[0] = 1.0f - afW[1] - afW[2];
    };

    bool bFound = false;
    // Without relative motion the sweep has no length: the two side paths shrink to points, and
    // the start and end edges cross the plane at the same place, with times 0 and fT.
    const NiPoint3 kSweep = kV * fT;
    static const int s_aiEdge[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& aiEdge : s_aiEdge)
    {
        const NiPoint3& kP = *apkM[aiEdge[0]];
        const NiPoint3& kQ = *apkM[aiEdge[1]];
        // The four sides of the swept quadrilateral: (start point, start time, end point,
        // end time).
        const NiPoint3 akX0[4] = {kP, kP, kQ, kP + kSweep};
        const NiPoint3 akX1[4] = {kQ, kP + kSweep, kQ + kSweep, kQ + kSweep};
        const float afT0[4] = {0.0f, 0.0f, 0.0f, fT};
        const float afT1[4] = {0.0f, fT, fT, fT};
        NiPoint3 akCross[2];
        float afCross[2];
        int iCount = 0;
        for (int s = 0; s < 4 && iCount < 2; ++s)
        {
            const float d0 = kN.Dot(akX0[s]) - fC;
            const float d1 = kN.Dot(akX1[s]) - fC;
            if (d0 * d1 > 0.0f)
                continue;
            // Equal distances that pass the sign test mean both are zero, so the side lies in the
            // plane. Both its ends are taken, which also avoids dividing by zero below.
            if (d0 == d1)
            {
                akCross[iCount] = akX0[s];
                afCross[iCount++] = afT0[s];
                if (iCount < 2)
                {
                    akCross[iCount] = akX1[s];
                    afCross[iCount++] = afT1[s];
                }
                continue;
            }
            // Linear interpolation to distance zero. Distances 2 and -6 give 2 / 8 = 0.25, so on a
            // side running from time 0 to 0.4 the crossing is at time 0.1.
            const float l = d0 / (d0 - d1);
            akCross[iCount] = akX0[s] + (akX1[s] - akX0[s]) * l;
            afCross[iCount++] = afT0[s] + (afT1[s] - afT0[s]) * l;
        }
        if (iCount == 0)
            continue;
        if (iCount == 1)
        {
            akCross[1] = akCross[0];
            afCross[1] = afCross[0];
        }
        else if (afCross[1] < afCross[0])
        {
            std::swap(akCross[0], akCross[1]);
            std::swap(afCross[0], afCross[1]);
        }

        float afW0[3], afW1[3];
        Coordinates(akCross[0], afW0);
        Coordinates(akCross[1], afW1);
        float fTime;
        NiPoint3 kPoint;
        int iNegative = -1;
        for (int i = 0; i < 3 && iNegative < 0; ++i)
        {
            if (afW0[i] < 0.0f)
                iNegative = i;
        }
        if (iNegative < 0)
        {
            fTime = afCross[0];
            kPoint = akCross[0];
        }
        else
        {
            // Coordinates change linearly along the segment, so if this one is negative at both
            // ends the whole segment lies outside that side of S.
            if (afW1[iNegative] < 0.0f)
                continue;
            // The point where this coordinate reaches zero: -0.2 at the start and 0.6 at the end
            // give 0.25. The denominator cannot be zero, as the first value is negative and the
            // second is not.
            const float m = afW0[iNegative] / (afW0[iNegative] - afW1[iNegative]);
            bool bInside = true;
            for (int i = 0; i < 3; ++i)
            {
                if (i != iNegative && afW0[i] + (afW1[i] - afW0[i]) * m < 0.0f)
                    bInside = false;
            }
            if (!bInside)
                continue;
            fTime = afCross[0] + (afCross[1] - afCross[0]) * m;
            kPoint = akCross[0] + (akCross[1] - akCross[0]) * m;
        }
        // The best time is shared by all three edges, so a later edge replaces the result only if
        // it arrives strictly earlier. The caller must start it high enough; FLT_MAX accepts any
        // finite time.
        if (fTime < rfBest)
        {
            rfBest = fTime;
            rkBest = kPoint;
            bFound = true;
        }
    }
    return bFound;
}

// Runs the edge test both ways, because a corner of either triangle may be what strikes the
// other's face. Each pass holds one triangle still and gives the other the relative velocity.
int32_t TriangleContact(const Pair& kPair, const OrientedBoxLeaf* pkA, const OrientedBoxLeaf* pkB)
{
    const float fT = kPair.m_pkTreeA->GetTimeStep();
    const NiPoint3& kVelocityA = kPair.m_pkTreeA->GetWorldVelocity();
    const NiPoint3& kVelocityB = kPair.m_pkTreeB->GetWorldVelocity();

    float fTimeA = FLT_MAX;
    NiPoint3 kPointA;
    const bool bA = EdgesAgainstTriangle(pkA->m_apkVertex, kVelocityA - kVelocityB, fT,
                                         pkB->m_apkVertex, fTimeA, kPointA);
    float fTimeB = FLT_MAX;
    NiPoint3 kPointB;
    const bool bB = EdgesAgainstTriangle(pkB->m_apkVertex, kVelocityB - kVelocityA, fT,
                                         pkA->m_apkVertex, fTimeB, kPointB);
    if (!bA && !bB)
        return 0;

    ContactRecord& kRecord = *kPair.m_pkRecord;
    // The earlier hit wins, with ties going to the first pass. Its point was found with the struck
    // triangle held still, so that triangle's own motion is added back: velocity (1,0,0) and time
    // 0.5 move the point by 0.5 along x.
    if (bB && (!bA || fTimeB < fTimeA))
    {
        kRecord.m_fTime = fTimeB;
        kRecord.m_kPoint = kPointB + kVelocityA * fTimeB;
    }
    else
    {
        kRecord.m_fTime = fTimeA;
        kRecord.m_kPoint = kPointA + kVelocityB * fTimeA;
    }
    kRecord.m_kNormalA = OrientedBoxTree::BoxContactNormal(pkA->m_kBox.m_kWorld, kRecord.m_kPoint);
    kRecord.m_kNormalB = OrientedBoxTree::BoxContactNormal(pkB->m_kBox.m_kWorld, kRecord.m_kPoint);
    for (int i = 0; i < 3; ++i)
    {
        kRecord.m_apkTriangleA[i] = pkA->m_apkVertex[i];
        kRecord.m_apkTriangleB[i] = pkB->m_apkVertex[i];
    }
    return Report(kPair);
}

// Descends A to its leaves before B, unlike the overlap test, which opens both together. Only a
// positive code ends the walk and is passed up unchanged; otherwise the sibling is visited too, so
// one call can report many contacts.
int32_t FindNodes(const Pair& kPair, OrientedBoxNode* pkA, OrientedBoxNode* pkB, int32_t iDepthA,
                  int32_t iDepthB)
{
    if (!pkA || !pkB || !BoxesMeet(kPair, pkA, pkB))
        return 0;
    if (!pkA->IsLeaf())
    {
        if (iDepthA == 0 || iDepthB == 0 || !HasChildren(pkA))
            return BoxContact(kPair, pkA, pkB);
        const int32_t iLeft = FindNodes(kPair, pkA->m_spLeft.get(), pkB, iDepthA - 1, iDepthB);
        if (iLeft > 0)
            return iLeft;
        const int32_t iRight = FindNodes(kPair, pkA->m_spRight.get(), pkB, iDepthA - 1, iDepthB);
        return iRight > 0 ? iRight : 0;
    }
    if (pkB->IsLeaf())
    {
        // Triangles are compared only when both depths are unlimited. With a limit on either side,
        // even one too large to be used up, two leaves are reported as boxes.
        if (iDepthA < 0 && iDepthB < 0)
            return TriangleContact(kPair, static_cast<OrientedBoxLeaf*>(pkA),
                                   static_cast<OrientedBoxLeaf*>(pkB));
        return BoxContact(kPair, pkA, pkB);
    }
    if (iDepthB != 0 && HasChildren(pkB))
    {
        const int32_t iLeft = FindNodes(kPair, pkA, pkB->m_spLeft.get(), iDepthA, iDepthB - 1);
        if (iLeft > 0)
            return iLeft;
        const int32_t iRight = FindNodes(kPair, pkA, pkB->m_spRight.get(), iDepthA, iDepthB - 1);
        return iRight > 0 ? iRight : 0;
    }
    return BoxContact(kPair, pkA, pkB);
}
} // namespace

bool OrientedBoxTree::TestIntersect(OrientedBoxTree* pkOther, NiAVObject*, NiAVObject*,
                                    int32_t iDepthA, int32_t iDepthB)
{
    if (!pkOther || pkOther == this)
        return false;
    const Pair kPair{this, pkOther, nullptr, nullptr};
    return TestNodes(kPair, m_spRoot.get(), pkOther->m_spRoot.get(), iDepthA, iDepthB);
}

// Sets rbCollided to true on a contact but never to false, so the caller must clear it first. The
// flag is set even when no callback exists, whereas the return value reflects only what the
// callbacks answered.
int32_t OrientedBoxTree::FindIntersect(OrientedBoxTree* pkOther, NiAVObject* pkRootA,
                                       NiAVObject* pkRootB, NiAVObject* pkObjectA,
                                       NiAVObject* pkObjectB, int32_t iDepthA, int32_t iDepthB,
                                       bool& rbCollided)
{
    if (!pkOther || pkOther == this)
        return 0;
    ContactRecord kRecord;
    kRecord.m_pkRootA = pkRootA;
    kRecord.m_pkRootB = pkRootB;
    kRecord.m_pkObjectA = pkObjectA;
    kRecord.m_pkObjectB = pkObjectB;
    const Pair kPair{this, pkOther, &kRecord, &rbCollided};
    return FindNodes(kPair, m_spRoot.get(), pkOther->m_spRoot.get(), iDepthA, iDepthB);
}

// ---- picking ---------------------------------------------------------------------------------

namespace
{
// The ray against a world box by slabs along its axes.
bool RayHitsBox(const BoxShape& kBox, const NiPoint3& kOrigin, const NiPoint3& kDirection)
{
    // The interval of ray parameters inside all slabs so far. It starts unbounded below, so an
    // origin inside the box counts as a hit; the box is behind the ray when the upper end falls
    // below zero.
    float fMin = -FLT_MAX, fMax = FLT_MAX;
    const NiPoint3 kToCenter = kBox.m_kCenter - kOrigin;
    for (int i = 0; i < 3; ++i)
    {
        const float e = kDirection.Dot(kBox.m_akAxis[i]);
        const float l = kToCenter.Dot(kBox.m_akAxis[i]);
        const float fExtent = kBox.m_afExtent[i];
        // A ray nearly parallel to the slab would divide by almost zero. It never leaves the slab
        // it starts in, so the origin's distance from the centre decides instead.
        if (NiAbs(e) > 1e-7f)
        {
            // With the centre 10 ahead along the axis, an extent of 1 and e = 1, the ray is inside
            // the slab from 9 to 11. A negative e reverses the two values, hence the swap.
            float t0 = (l - fExtent) / e;
            float t1 = (l + fExtent) / e;
            if (t0 > t1)
                std::swap(t0, t1);
            fMin = t0 > fMin ? t0 : fMin;
            fMax = t1 < fMax ? t1 : fMax;
            if (fMin > fMax || fMax < 0.0f)
                return false;
        }
        else if (NiAbs(l) > fExtent)
        {
            return false;
        }
    }
    return true;
}

// Branches are screened by their box, while a leaf goes straight to the exact triangle test. Hits
// are added in tree order, left before right, not by distance.
int32_t PickNode(const OrientedBoxTree& kTree, OrientedBoxNode* pkNode, const NiPoint3& kOrigin,
                 const NiPoint3& kDirection, RayPicker& kPicker, bool& rbHit, NiAVObject* pkObject)
{
    if (!pkNode)
        return 0;
    pkNode->Refresh(kTree);
    if (!pkNode->IsLeaf())
    {
        if (!RayHitsBox(pkNode->m_kBox.m_kWorld, kOrigin, kDirection))
            return 0;
        const int32_t iLeft =
            PickNode(kTree, pkNode->m_spLeft.get(), kOrigin, kDirection, kPicker, rbHit, pkObject);
        if (iLeft > 0)
            return iLeft;
        return PickNode(kTree, pkNode->m_spRight.get(), kOrigin, kDirection, kPicker, rbHit,
                        pkObject);
    }
    const OrientedBoxLeaf& kLeaf = static_cast<const OrientedBoxLeaf&>(*pkNode);
    const NiPoint3& kV0 = *kLeaf.m_apkVertex[0];
    const NiPoint3& kV1 = *kLeaf.m_apkVertex[1];
    const NiPoint3& kV2 = *kLeaf.m_apkVertex[2];
    NiPoint3 kPoint;
    float t, u, v;
    rbHit = RayTriangleIntersect(kOrigin, kDirection, kV0, kV1, kV2, kPicker.m_bFrontOnly, kPoint,
                                 t, u, v);
    if (rbHit)
    {
        RayPickResult* pkResult = new RayPickResult;
        pkResult->m_spObject = pkObject;
        pkResult->m_kPoint = kPoint;
        pkResult->m_fDistance = t;
        // Computed from the world vertices, so the direction follows their winding order and needs
        // no further transform.
        if (kPicker.m_bReturnNormal)
            pkResult->m_kNormal = (kV1 - kV0).UnitCross(kV2 - kV0);
        kPicker.AddResult(pkResult);
    }
    return 0;
}
} // namespace

// The origin and direction must be in world space, as they are compared with world boxes and world
// vertices without conversion.
int32_t OrientedBoxTree::Pick(const NiPoint3& kOrigin, const NiPoint3& kDirection,
                              RayPicker& kPicker, bool& rbHit, NiAVObject* pkObject)
{
    return PickNode(*this, m_spRoot.get(), kOrigin, kDirection, kPicker, rbHit, pkObject);
}
