// The sphere and the capsule against one moving triangle. W is the volume's velocity
// relative to the triangle; distances are taken to the triangle at its start position.
#include "engine/collision/BisectionRootFinder.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/DistanceKernels.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/VolumePairTests.h"

namespace
{
// Exact comparison: a tiny but nonzero velocity still takes the swept path in the tests below.
inline bool IsZero(const NiPoint3& kV)
{
    return kV.x == 0.0f && kV.y == 0.0f && kV.z == 0.0f;
}

// True when the bounding sphere (centre, radius R) stays clear of the triangle's plane over
// the whole step, so that no contact is possible.
bool PlaneRejects(const NiPoint3& kCenter, float fR, const NiPoint3& kW, float fDeltaTime,
                  const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2)
{
    const NiPoint3 kM = -((kV1 - kV0).Cross(kV2 - kV0));
    const float fSide = kM.Dot(kCenter) - kM.Dot(kV0);
    // fSide is the centre's plane distance times |M|, so squaring compares distance with radius
    // without a root. With |M| = 2, distance 3 and radius 2, 16 < 36 and the check goes on. A
    // triangle without area gives 0 < 0 and leaves here, before the zero normal would be
    // normalised. False does not mean contact, only that the exact distance work must decide.
    if (!(kM.SquaredLength() * fR * fR < fSide * fSide))
        return false;
    NiPoint3 kUnit = kM;
    kUnit.Normalize();
    const float w = kUnit.Dot(kW);
    NiPoint3 kNear;
    if (kM.Dot(kCenter) <= kM.Dot(kV0))
    {
        // The centre is on the negative side of the unit normal, so motion against the normal, or
        // along the plane, cannot close the gap. The other branch mirrors this.
        if (w <= 0.0f)
            return true;
        kNear = kCenter + kUnit * fR;
    }
    else
    {
        if (w >= 0.0f)
            return true;
        kNear = kCenter - kUnit * fR;
    }
    const float fLimit = kUnit.Dot(kV0) + 0.001f;
    return kNear.Dot(kUnit) > fLimit && (kNear + kW * fDeltaTime).Dot(kUnit) > fLimit;
}

// The gap record of the root finding: the moving piece (a centre, or a segment) relative to
// the still triangle, and the triangle parameters of the last evaluation.
struct TriangleGapRecord
{
    // The sphere find fills only the centre and the capsule find only the segment; each pairs its
    // record with the gap function that reads that member.
    NiPoint3 m_kCenter;
    Segment m_kSegment;
    NiPoint3 m_kVelocity;
    Triangle m_kTriangle;
    float m_fRadiusSquared = 0.0f;
    // Overwritten by each gap evaluation, so a contact point must be taken from them before the
    // gap is evaluated at another time.
    float m_fS = 0.0f;
    float m_fT = 0.0f;
};

// Squared distance minus squared radius: positive when apart, 0 when touching, negative when
// overlapping. Distance 3 and radius 2 give 9 - 4 = 5. The pointer must be to a TriangleGapRecord,
// which is also written to.
float SphereTriangleGap(float fTime, void* pvRecord)
{
    TriangleGapRecord& kRec = *static_cast<TriangleGapRecord*>(pvRecord);
    return PointTriangleDistanceSquared(kRec.m_kCenter + kRec.m_kVelocity * fTime, kRec.m_kTriangle,
                                        kRec.m_fS, kRec.m_fT) -
           kRec.m_fRadiusSquared;
}

float CapsuleTriangleGap(float fTime, void* pvRecord)
{
    TriangleGapRecord& kRec = *static_cast<TriangleGapRecord*>(pvRecord);
    // The capsule only translates, so its origin moves and its direction stays. The parameter
    // along the segment is dropped, as the contact point is taken on the triangle.
    const Segment kMoved{kRec.m_kSegment.m_kOrigin + kRec.m_kVelocity * fTime,
                         kRec.m_kSegment.m_kDirection};
    float fU = 0.0f;
    return SegmentTriangleDistanceSquared(kMoved, kRec.m_kTriangle, fU, kRec.m_fS, kRec.m_fT) -
           kRec.m_fRadiusSquared;
}

// The shared find: time of first contact by root finding, with the plane rejection.
bool FindByGap(BisectionRootFinder::Function pfnGap, TriangleGapRecord& kRec,
               const NiPoint3& kBoundCenter, float fBoundRadius, float fDeltaTime,
               const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
               const NiPoint3& kTriangleVelocity, float& fTime, NiPoint3& kPoint, bool bCalcNormals,
               NiPoint3& kNormalVolume, NiPoint3& kNormalTriangle)
{
    auto SetNormals = [&]()
    {
        if (bCalcNormals)
        {
            // The pair comes from the triangle's face alone, whichever feature is touched and from
            // whichever side. Without bCalcNormals both outputs stay as the caller left them.
            kNormalTriangle = kRec.m_kTriangle.GetUnitNormal();
            kNormalVolume = -kNormalTriangle;
        }
    };

    // Besides the gap, this sets the triangle parameters for time 0, which the overlap branch
    // turns into its contact point.
    const float fGap0 = pfnGap(0.0f, &kRec);
    if (fGap0 <= 0.0f)
    {
        fTime = 0.0f;
        kPoint = kRec.m_kTriangle.GetPoint(kRec.m_fS, kRec.m_fT);
        SetNormals();
        return true;
    }
    // With next to no relative motion, the positive gap just measured is taken to last through the
    // step. This and the plane check spare the root search.
    if (kRec.m_kVelocity.SquaredLength() * fDeltaTime <= 1e-5f)
        return false;
    if (PlaneRejects(kBoundCenter, fBoundRadius, kRec.m_kVelocity, fDeltaTime, kV0, kV1, kV2))
        return false;

    const BisectionRootFinder kFinder(pfnGap, 4, 4, &kRec);
    // Gives the search its second end value, and replaces the parameters left by the evaluation at
    // time 0.
    const float fGap1 = pfnGap(fDeltaTime, &kRec);
    float fRoot = 0.0f;
    // A step in which the finder reports no root is a miss, and the outputs are left unwritten.
    if (!kFinder.Find(0.0f, fGap0, fDeltaTime, fGap1, fRoot))
        return false;
    fTime = fRoot;
    // The record holds the triangle still and moves the volume by the relative velocity, so the
    // triangle's own travel up to fRoot is added back to place the point where contact really
    // happens.
    kPoint = kRec.m_kTriangle.GetPoint(kRec.m_fS, kRec.m_fT) + kTriangleVelocity * fRoot;
    SetNormals();
    return true;
}

float CapsuleBoundRadius(const CapsuleVolume& kCapsule)
{
    return kCapsule.GetExtent() > kCapsule.GetRadius() ? kCapsule.GetExtent()
                                                       : kCapsule.GetRadius();
}
} // namespace

bool TestSphereTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                        const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                        const NiPoint3& kTriangleVelocity)
{
    // The cast is unchecked, so the caller must pass a sphere.
    const SphereVolume& kSphere = static_cast<const SphereVolume&>(kVolume);
    const Triangle kTriangle = Triangle::FromVertices(kV0, kV1, kV2);
    const NiPoint3 kW = kVelocity - kTriangleVelocity;
    float fU, fS, fT;
    float fDistance;
    // Over the step the centre sweeps a segment, and contact means that segment comes within the
    // radius of the triangle. A centre 5 above the face moving by (0, 0, -3) ends 2 above it; with
    // radius 2, 4 <= 4 counts as a hit. Without relative motion the segment would shrink to a
    // point, hence the separate point distance.
    if (IsZero(kW))
        fDistance = PointTriangleDistanceSquared(kSphere.GetCenter(), kTriangle, fS, fT);
    else
        fDistance = SegmentTriangleDistanceSquared(Segment{kSphere.GetCenter(), kW * fDeltaTime},
                                                   kTriangle, fU, fS, fT);
    return fDistance <= kSphere.GetRadius() * kSphere.GetRadius();
}

bool FindSphereTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                        const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                        const NiPoint3& kTriangleVelocity, float& fTime, NiPoint3& kPoint,
                        bool bCalcNormals, NiPoint3& kNormalVolume, NiPoint3& kNormalTriangle)
{
    const SphereVolume& kSphere = static_cast<const SphereVolume&>(kVolume);
    TriangleGapRecord kRec;
    kRec.m_kCenter = kSphere.GetCenter();
    // Subtracting the triangle's velocity lets the gap function keep the triangle at its start
    // position.
    kRec.m_kVelocity = kVelocity - kTriangleVelocity;
    kRec.m_kTriangle = Triangle::FromVertices(kV0, kV1, kV2);
    kRec.m_fRadiusSquared = kSphere.GetRadius() * kSphere.GetRadius();
    return FindByGap(&SphereTriangleGap, kRec, kSphere.GetCenter(), kSphere.GetRadius(), fDeltaTime,
                     kV0, kV1, kV2, kTriangleVelocity, fTime, kPoint, bCalcNormals, kNormalVolume,
                     kNormalTriangle);
}

bool TestCapsuleTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                         const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                         const NiPoint3& kTriangleVelocity)
{
    const CapsuleVolume& kCapsule = static_cast<const CapsuleVolume&>(kVolume);
    const NiPoint3 kW = kVelocity - kTriangleVelocity;
    // Cheap rejection first, sparing the distance computation; the sphere test above goes straight
    // to the distance.
    if (PlaneRejects(kCapsule.GetCenter(), CapsuleBoundRadius(kCapsule), kW, fDeltaTime, kV0, kV1,
                     kV2))
        return false;

    const Triangle kTriangle = Triangle::FromVertices(kV0, kV1, kV2);
    const Segment& kSegment = kCapsule.GetSegment();
    float fU, fS, fT, fRS, fRT;
    float fDistance;
    // A moving segment sweeps a parallelogram with the segment and the relative travel as its
    // sides. At zero velocity one side would vanish, so the plain segment distance is used. The
    // closest-point parameters are discarded, since only the distance decides.
    if (IsZero(kW))
        fDistance = SegmentTriangleDistanceSquared(kSegment, kTriangle, fU, fS, fT);
    else
        fDistance = TriangleParallelogramDistanceSquared(
            kTriangle, Parallelogram{kSegment.m_kOrigin, kSegment.m_kDirection, kW * fDeltaTime},
            fS, fT, fRS, fRT);
    return fDistance <= kCapsule.GetRadius() * kCapsule.GetRadius();
}

bool FindCapsuleTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                         const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                         const NiPoint3& kTriangleVelocity, float& fTime, NiPoint3& kPoint,
                         bool bCalcNormals, NiPoint3& kNormalVolume, NiPoint3& kNormalTriangle)
{
    const CapsuleVolume& kCapsule = static_cast<const CapsuleVolume&>(kVolume);
    TriangleGapRecord kRec;
    // The search works on the capsule's inner segment and squared radius, while the centre and
    // bound radius passed below serve only the plane rejection.
    kRec.m_kSegment = kCapsule.GetSegment();
    kRec.m_kVelocity = kVelocity - kTriangleVelocity;
    kRec.m_kTriangle = Triangle::FromVertices(kV0, kV1, kV2);
    kRec.m_fRadiusSquared = kCapsule.GetRadius() * kCapsule.GetRadius();
    return FindByGap(&CapsuleTriangleGap, kRec, kCapsule.GetCenter(), CapsuleBoundRadius(kCapsule),
                     fDeltaTime, kV0, kV1, kV2, kTriangleVelocity, fTime, kPoint, bCalcNormals,
                     kNormalVolume, kNormalTriangle);
}
