/*
 * Decides whether a moving box meets a sphere, a capsule, another box or a triangle within a time
 * step, and where and when. Spheres and capsules are handled through squared distance to the box:
 * a gap function fills a shared record with the closest parameters, and the root finder searches
 * it over time. Boxes and triangles use separating axes, where the latest entry time over the axes
 * sets the contact time and the axis that gave it selects how the point is built. Box-box points
 * are then snapped onto the boxes with the help of the box-sphere test.
 */
#include "engine/collision/BoxTests.h"

#include "engine/collision/BisectionRootFinder.h"
#include "engine/collision/BoxVolume.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/SphereVolume.h"

#include <cfloat>

namespace
{
constexpr float kFloatEpsilon = FLT_EPSILON; // 2^-23

inline float Sign(float fValue)
{
    // Zero gives 0 rather than a side. The contact code relies on this: a box axis perpendicular
    // to the contact axis then adds nothing, and the point stays in the middle of the touching
    // edge or face.
    return fValue > 0.0f ? 1.0f : (fValue < 0.0f ? -1.0f : 0.0f);
}

inline float Min3(float a, float b, float c)
{
    const float m = a < b ? a : b;
    return m < c ? m : c;
}

inline float Max3(float a, float b, float c)
{
    const float m = a > b ? a : b;
    return m > c ? m : c;
}

inline bool IsZero(const NiPoint3& kV)
{
    return kV.x == 0.0f && kV.y == 0.0f && kV.z == 0.0f;
}

const BoxShape& BoxOf(const BoundingVolume& kVolume)
{
    // The cast is unchecked, so the volume must really be a box; the pair and triangle tables are
    // indexed by kind for this reason.
    return static_cast<const BoxVolume&>(kVolume).GetBox();
}

// The centre lies within the box (tested axis by axis in order).
bool CenterInBox(const BoxShape& kBox, const NiPoint3& kPoint)
{
    const NiPoint3 kD = kPoint - kBox.m_kCenter;
    for (int i = 0; i < 3; ++i)
    {
        // Written as a negated comparison so that a NaN projection counts as outside.
        if (!(NiAbs(kD.Dot(kBox.m_akAxis[i])) <= kBox.m_afExtent[i]))
            return false;
    }
    return true;
}

// The normalisation of the box-box normals: a unit vector is left as it is, a (near) zero
// vector becomes (1, 0, 0).
NiPoint3 NormalizeBoxNormal(NiPoint3 kN)
{
    const float fSquared = kN.Dot(kN);
    if (NiAbs(fSquared - 1.0f) <= kFloatEpsilon)
        return kN;
    // Reached for coinciding centres or parallel edges, where the difference or cross product has
    // no usable direction.
    if (fSquared <= kFloatEpsilon)
        return NiPoint3::UNIT_X;
    kN.Normalize();
    return kN;
}

// The two shared quantities of the box-box tests.
struct BoxPair
{
    // The shapes are held by pointer, so both must outlive this object.
    const BoxShape* pkA;
    const BoxShape* pkB;
    // C[i][j] = A_i . B_j expresses B's axes in A's frame, and absC is used for the radii, where
    // only sizes count.
    float C[3][3];
    float absC[3][3];
    float AD[3];  // A_i . D
    float AD1[3]; // A_i . D1
    NiPoint3 kD;
    NiPoint3 kD1;
    NiPoint3 kW;

    BoxPair(const BoxShape& kA, const NiPoint3& kVA, const BoxShape& kB, const NiPoint3& kVB,
            float fDeltaTime)
        : pkA(&kA), pkB(&kB)
    {
        // Only relative motion matters for separation, so A is taken as standing still and B moves
        // with W. D is the centre offset at the start and D1 the one at the end of the step.
        kW = kVB - kVA;
        kD = kB.m_kCenter - kA.m_kCenter;
        kD1 = kD + kW * fDeltaTime;
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                C[i][j] = kA.m_akAxis[i].Dot(kB.m_akAxis[j]);
                absC[i][j] = NiAbs(C[i][j]);
            }
            AD[i] = kA.m_akAxis[i].Dot(kD);
            AD1[i] = kA.m_akAxis[i].Dot(kD1);
        }
    }

    // Axis number 1..15: centre distance at the start and the end, and the radius.
    void Axis(int iAxis, float& fP0, float& fP1, float& fR) const
    {
        // On any axis the boxes are apart while the centre distance is larger than the radius, the
        // sum of both half widths projected on it. Axes 1 to 3 are A's, 4 to 6 are B's, and 7 to
        // 15 are the cross products A_i x B_j.
        const float* a = pkA->m_afExtent;
        const float* b = pkB->m_afExtent;
        if (iAxis <= 3)
        {
            const int i = iAxis - 1;
            fP0 = AD[i];
            fP1 = AD1[i];
            fR = a[i] + b[0] * absC[i][0] + b[1] * absC[i][1] + b[2] * absC[i][2];
        }
        else if (iAxis <= 6)
        {
            const int j = iAxis - 4;
            fP0 = pkB->m_akAxis[j].Dot(kD);
            fP1 = pkB->m_akAxis[j].Dot(kD1);
            fR = b[j] + a[0] * absC[0][j] + a[1] * absC[1][j] + a[2] * absC[2][j];
        }
        else
        {
            // Axis 12 gives i = 5 / 3 = 1 and j = 5 % 3 = 2, so it is A_1 x B_2, with k = 2, l =
            // 0, m = 0 and n = 1.
            const int i = (iAxis - 7) / 3;
            const int j = (iAxis - 7) % 3;
            const int k = (i + 1) % 3, l = (i + 2) % 3;
            const int m = (j + 1) % 3, n = (j + 2) % 3;
            // This is D . (A_i x B_j) written with the stored products, which holds only for
            // right-handed axes. The cross product is not normalised; distance and radius carry
            // the same factor, so comparisons and time ratios are unaffected. For parallel edges
            // both shrink to zero and the axis separates nothing.
            fP0 = C[k][j] * AD[l] - C[l][j] * AD[k];
            fP1 = C[k][j] * AD1[l] - C[l][j] * AD1[k];
            fR = a[k] * absC[l][j] + a[l] * absC[k][j] + b[m] * absC[i][n] + b[n] * absC[i][m];
        }
    }
};

// The box's parallelepiped form moved by an offset.
Parallelepiped MovedBox(const BoxShape& kBox, const NiPoint3& kOffset)
{
    // Only the origin moves, so parameters found on the resting box name the same spot on the
    // moved one.
    Parallelepiped kForm = kBox.ToParallelepiped();
    kForm.m_kOrigin += kOffset;
    return kForm;
}
} // namespace

// ---- gap functions ---------------------------------------------------------------------------

float SphereBoxGap(float fTime, void* pvRecord)
{
    // The box stays where it is, so the record's velocity must be the sphere's relative to the
    // box. Each call overwrites the closest-point parameters P, Q and R in the record.
    BoxGapRecord& kRec = *static_cast<BoxGapRecord*>(pvRecord);
    const float fDistance = PointParallelepipedDistanceSquared(
        kRec.m_kCenter + kRec.m_kVelocity * fTime, kRec.m_kBox, kRec.m_fP, kRec.m_fQ, kRec.m_fR);
    // The gap is in squared units, which avoids a square root: distance 2 and radius 1 give 3. The
    // root finder's tolerance therefore applies to squared length.
    return fDistance - kRec.m_fRadiusSquared;
}

float CapsuleBoxGap(float fTime, void* pvRecord)
{
    BoxGapRecord& kRec = *static_cast<BoxGapRecord*>(pvRecord);
    // Only the segment's origin moves, as the volumes do not rotate. U, the parameter along the
    // segment, is overwritten along with the box parameters.
    const Segment kMoved{kRec.m_kSegment.m_kOrigin + kRec.m_kVelocity * fTime,
                         kRec.m_kSegment.m_kDirection};
    const float fDistance = SegmentParallelepipedDistanceSquared(kMoved, kRec.m_kBox, kRec.m_fU,
                                                                 kRec.m_fP, kRec.m_fQ, kRec.m_fR);
    return fDistance - kRec.m_fRadiusSquared;
}

// ---- region normal and snapping ---------------------------------------------------------------

NiPoint3 BoxRegionNormal(const BoxShape& kBox, int32_t iCode0, int32_t iCode1, int32_t iCode2,
                         const NiPoint3& kDirection)
{
    // Each code tells where the contact lies along one box axis: 1 at the high side, -1 at the low
    // side, 0 between. Codes (1, 0, 0) give the first axis itself, and (1, 1, 0) give the diagonal
    // between the first two axes.
    const int32_t aiCode[3] = {iCode0, iCode1, iCode2};
    const bool bHasDirection = !IsZero(kDirection);
    NiPoint3 kN;
    int iCount = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Motion perpendicular to an axis cannot have closed the gap along it, so that axis is
        // left out of the normal. With a zero direction no axis is left out.
        if (bHasDirection && NiAbs(kDirection.Dot(kBox.m_akAxis[i])) <= kFloatEpsilon)
            continue;
        if (aiCode[i] == 1)
        {
            kN += kBox.m_akAxis[i];
            ++iCount;
        }
        else if (aiCode[i] == -1)
        {
            kN -= kBox.m_akAxis[i];
            ++iCount;
        }
    }
    // A single axis is already a unit vector; sums of several need scaling.
    if (iCount != 1)
        kN.Normalize();
    return kN;
}

void SnapContactPoint(float fDeltaTime, const BoxVolume& kX, const NiPoint3& kVelocityX,
                      const BoxVolume& kY, const NiPoint3& kVelocityY, float fTime,
                      NiPoint3& kPoint)
{
    // The point stands for a resting sphere of radius 0.01. A box that this probe meets during the
    // step is considered close enough to the point and causes no snap.
    const SphereVolume kProbe(0.01f, kPoint);

    auto SnapOnto = [&](const BoxVolume& kBoxVolume, const NiPoint3& kVelocity)
    {
        const BoxShape& kBox = kBoxVolume.GetBox();
        // The box is placed where it is at the contact time, since the point belongs to that
        // moment.
        const NiPoint3 kCenter = kBox.m_kCenter + kVelocity * fTime;
        NiPoint3 kResult = kCenter;
        for (int i = 0; i < 3; ++i)
        {
            float q = (kPoint - kCenter).Dot(kBox.m_akAxis[i]);
            const float e = kBox.m_afExtent[i];
            // Coordinates beyond 99% of the half extent go to the face, and others are kept. With
            // half extent 2, 1.99 and 5 both become 2, -3 becomes -2, and 1 stays 1.
            if (q > 0.99f * e)
                q = e;
            else if (q < -0.99f * e)
                q = -e;
            kResult += kBox.m_akAxis[i] * q;
        }
        kPoint = kResult;
    };

    // X is handled before Y, and the second snap starts from the first one's result. When both
    // apply, the point ends on Y, so callers pass the box that should have the last word second.
    if (!TestBoxSphere(fDeltaTime, kX, kVelocityX, kProbe, NiPoint3::ZERO))
        SnapOnto(kX, kVelocityX);
    if (!TestBoxSphere(fDeltaTime, kY, kVelocityY, kProbe, NiPoint3::ZERO))
        SnapOnto(kY, kVelocityY);
}

// ---- box against sphere ------------------------------------------------------------------------

bool TestBoxSphere(float fDeltaTime, const BoundingVolume& kBoxVolume, const NiPoint3& kBoxVelocity,
                   const BoundingVolume& kSphereVolume, const NiPoint3& kSphereVelocity)
{
    const BoxShape& kBox = BoxOf(kBoxVolume);
    const SphereVolume& kSphere = static_cast<const SphereVolume&>(kSphereVolume);
    // Covers a sphere whose centre starts inside the box, before any distance is computed.
    if (CenterInBox(kBox, kSphere.GetCenter()))
        return true;

    const Parallelepiped kForm = kBox.ToParallelepiped();
    // Seen from the box, the sphere's centre sweeps a straight segment over the step. The spheres
    // meet the box if that segment comes within the radius, so no search over time is needed.
    const NiPoint3 kW = kSphereVelocity - kBoxVelocity;
    float u, p, q, r;
    float fDistance;
    // Without relative motion the segment would have no length, so the point distance is used
    // instead.
    if (IsZero(kW))
        fDistance = PointParallelepipedDistanceSquared(kSphere.GetCenter(), kForm, p, q, r);
    else
        fDistance = SegmentParallelepipedDistanceSquared(
            Segment{kSphere.GetCenter(), kW * fDeltaTime}, kForm, u, p, q, r);
    return fDistance <= kSphere.GetRadius() * kSphere.GetRadius();
}

bool FindBoxSphere(float fDeltaTime, const BoundingVolume& kBoxVolume, const NiPoint3& kBoxVelocity,
                   const BoundingVolume& kSphereVolume, const NiPoint3& kSphereVelocity,
                   float& fTime, NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalBox,
                   NiPoint3& kNormalSphere)
{
    const BoxShape& kBox = BoxOf(kBoxVolume);
    const SphereVolume& kSphere = static_cast<const SphereVolume&>(kSphereVolume);
    const NiPoint3& kCenter = kSphere.GetCenter();
    const float fRadius = kSphere.GetRadius();
    const float fRadiusSquared = fRadius * fRadius;

    BoxGapRecord kRec;
    kRec.m_kBox = kBox.ToParallelepiped();
    kRec.m_kCenter = kCenter;
    kRec.m_fRadiusSquared = fRadiusSquared;
    const float fGap0 =
        PointParallelepipedDistanceSquared(kCenter, kRec.m_kBox, kRec.m_fP, kRec.m_fQ, kRec.m_fR) -
        fRadiusSquared;

    // Already touching at the start: the time is 0, and since there is no approach to follow, the
    // difference of the squared speeds decides where the point goes.
    if (fGap0 <= 0.0f)
    {
        fTime = 0.0f;
        const float fU = kSphereVelocity.SquaredLength() - kBoxVelocity.SquaredLength();
        if (fU < -1e-5f)
        {
            // The box is the faster: the contact lies on the sphere's surface.
            NiPoint3 kUnit = kBoxVelocity;
            kUnit.Normalize();
            // The direction aims from the sphere at the box centre moved back two radii against
            // its motion. For a unit sphere at the origin and a box centred at (3, 0, 0) moving
            // along -x, it aims at (5, 0, 0), so the point is (1, 0, 0).
            NiPoint3 kN = kBox.m_kCenter - kUnit * (2.0f * fRadius) - kCenter;
            kN.Normalize();
            kNormalSphere = kN;
            kPoint = kCenter + kN * fRadius;
            if (bCalcNormals)
                kNormalBox = -kN;
            return true;
        }
        // A faster sphere gets the box point closest to its centre. At nearly equal speeds neither
        // is preferred, and the point halfway between the centres is taken.
        if (fU > 1e-5f)
            kPoint = kRec.m_kBox.GetPoint(kRec.m_fP, kRec.m_fQ, kRec.m_fR);
        else
            kPoint = (kCenter + kBox.m_kCenter) * 0.5f;
        if (bCalcNormals)
        {
            NiPoint3 kN = kPoint - kCenter;
            kN.Normalize();
            kNormalSphere = kN;
            kNormalBox = -kN;
        }
        return true;
    }

    kRec.m_kVelocity = kSphereVelocity - kBoxVelocity;
    // Shapes that start apart and barely approach are reported as not meeting. With dt = 0.01, a
    // relative speed of 0.03 gives 0.000009 and stops here, while 0.04 gives 0.000016 and goes on.
    if (kRec.m_kVelocity.SquaredLength() * fDeltaTime <= 1e-5f)
        return false;
    // Bracketing to depth 4 can narrow the step to 1/16, and four bisection steps divide that by
    // 16 again. The record must already hold the relative velocity, because the gap at the end of
    // the step is evaluated next.
    const BisectionRootFinder kFinder(&SphereBoxGap, 4, 4, &kRec);
    const float fGap1 = SphereBoxGap(fDeltaTime, &kRec);
    float fRoot = 0.0f;
    if (!kFinder.Find(0.0f, fGap0, fDeltaTime, fGap1, fRoot))
        return false;
    fTime = fRoot;

    // The search ran in the box's frame. Both shapes are now moved by their own velocities to get
    // a world-space point, and the closest parameters are computed anew because the last sample
    // need not be the returned root.
    const Parallelepiped kMoved = MovedBox(kBox, kBoxVelocity * fRoot);
    const NiPoint3 kMovedCenter = kCenter + kSphereVelocity * fRoot;
    float p, q, r;
    PointParallelepipedDistanceSquared(kMovedCenter, kMoved, p, q, r);
    kPoint = kMoved.GetPoint(p, q, r);
    if (bCalcNormals)
    {
        NiPoint3 kN = kPoint - kMovedCenter;
        kN.Normalize();
        kNormalSphere = kN;
        kNormalBox = -kN;
    }
    return true;
}

// ---- box against capsule -----------------------------------------------------------------------

bool TestBoxCapsule(float fDeltaTime, const BoundingVolume& kBoxVolume,
                    const NiPoint3& kBoxVelocity, const BoundingVolume& kCapsuleVolume,
                    const NiPoint3& kCapsuleVelocity)
{
    const BoxShape& kBox = BoxOf(kBoxVolume);
    const CapsuleVolume& kCapsule = static_cast<const CapsuleVolume&>(kCapsuleVolume);
    // The capsule's centre inside the box settles the answer without a distance query.
    if (CenterInBox(kBox, kCapsule.GetCenter()))
        return true;

    BoxGapRecord kRec;
    kRec.m_kBox = kBox.ToParallelepiped();
    kRec.m_kSegment = kCapsule.GetSegment();
    kRec.m_fRadiusSquared = kCapsule.GetRadius() * kCapsule.GetRadius();
    const float fGap0 = CapsuleBoxGap(0.0f, &kRec);
    if (fGap0 <= 0.0f)
        return true;

    kRec.m_kVelocity = kCapsuleVelocity - kBoxVelocity;
    if (kRec.m_kVelocity.SquaredLength() * fDeltaTime <= 1e-5f)
        return false;
    // One bisection step is enough here: Find settles its true or false before bisecting, and the
    // root itself is not used.
    const BisectionRootFinder kFinder(&CapsuleBoxGap, 4, 1, &kRec);
    const float fGap1 = CapsuleBoxGap(fDeltaTime, &kRec);
    float fRoot = 0.0f;
    return kFinder.Find(0.0f, fGap0, fDeltaTime, fGap1, fRoot);
}

bool FindBoxCapsule(float fDeltaTime, const BoundingVolume& kBoxVolume,
                    const NiPoint3& kBoxVelocity, const BoundingVolume& kCapsuleVolume,
                    const NiPoint3& kCapsuleVelocity, float& fTime, NiPoint3& kPoint,
                    bool bCalcNormals, NiPoint3& kNormalBox, NiPoint3& kNormalCapsule)
{
    const BoxShape& kBox = BoxOf(kBoxVolume);
    const CapsuleVolume& kCapsule = static_cast<const CapsuleVolume&>(kCapsuleVolume);

    BoxGapRecord kRec;
    kRec.m_kBox = kBox.ToParallelepiped();
    kRec.m_kSegment = kCapsule.GetSegment();
    kRec.m_fRadiusSquared = kCapsule.GetRadius() * kCapsule.GetRadius();
    kRec.m_kVelocity = kCapsuleVelocity - kBoxVelocity;

    // The gap at time 0 (the segment where it stands).
    const Segment kStart = kRec.m_kSegment;
    const float fGap0 = SegmentParallelepipedDistanceSquared(kStart, kRec.m_kBox, kRec.m_fU,
                                                             kRec.m_fP, kRec.m_fQ, kRec.m_fR) -
                        kRec.m_fRadiusSquared;
    float fRoot = 0.0f;
    // When the shapes touch at the start, the root stays 0 and the parameters are those of the
    // query just made.
    if (fGap0 > 0.0f)
    {
        if (kRec.m_kVelocity.SquaredLength() * fDeltaTime <= 1e-5f)
            return false;
        // The parameters used below are those of the last gap evaluation.
        const BisectionRootFinder kFinder(&CapsuleBoxGap, 4, 4, &kRec);
        const float fGap1 = CapsuleBoxGap(fDeltaTime, &kRec);
        if (!kFinder.Find(0.0f, fGap0, fDeltaTime, fGap1, fRoot))
            return false;
    }
    fTime = fRoot;

    const Parallelepiped kMoved = MovedBox(kBox, kBoxVelocity * fRoot);
    kPoint = kMoved.GetPoint(kRec.m_fP, kRec.m_fQ, kRec.m_fR);
    if (bCalcNormals)
    {
        // Parameters run from 0 to 1 across the box, so 0 is the low face, 1 the high face and
        // anything between is neither. Parameters (1, 0.5, 0.3) give codes (1, 0, 0). The exact
        // comparison needs the distance query to clamp to exactly 0 and 1.
        auto Code = [](float fParam) { return fParam == 0.0f ? -1 : (fParam == 1.0f ? 1 : 0); };
        kNormalBox = BoxRegionNormal(kBox, Code(kRec.m_fP), Code(kRec.m_fQ), Code(kRec.m_fR),
                                     kRec.m_kVelocity);
        kNormalCapsule = -kNormalBox;
    }
    return true;
}

// ---- box against box ---------------------------------------------------------------------------

bool TestBoxShapes(float fDeltaTime, const BoxShape& kA, const NiPoint3& kVelocityA,
                   const BoxShape& kB, const NiPoint3& kVelocityB)
{
    const BoxPair kPair(kA, kVelocityA, kB, kVelocityB, fDeltaTime);
    for (int iAxis = 1; iAxis <= 15; ++iAxis)
    {
        float fP0, fP1, fR;
        kPair.Axis(iAxis, fP0, fP1, fR);
        // The centre distance changes linearly, so being beyond the same side at both ends means
        // being beyond it throughout. With radius 2, distances 5 and 3 separate the boxes; 5 and
        // -5 do not, as B passes through A's range.
        if ((fP0 > fR && fP1 > fR) || (fP0 < -fR && fP1 < -fR))
            return false;
    }

    // The axes W x A_i and W x B_j, on which the centre distance stays the same.
    const float* a = kA.m_afExtent;
    const float* b = kB.m_afExtent;
    const NiPoint3& kW = kPair.kW;
    // Moving boxes can miss each other though none of the 15 axes shows it, for instance when they
    // pass at different times. Along W x A_i the distance is A_i . (W x D) up to sign, so one
    // cross product serves all six axes.
    const NiPoint3 kWxD = kW.Cross(kPair.kD);
    float WA[3], WB[3];
    for (int i = 0; i < 3; ++i)
    {
        WA[i] = kW.Dot(kA.m_akAxis[i]);
        WB[i] = kW.Dot(kB.m_akAxis[i]);
    }
    for (int i = 0; i < 3; ++i)
    {
        const int k = (i + 1) % 3, l = (i + 2) % 3;
        // A's own half widths reach this axis only through its two other axes, because W x A_i is
        // perpendicular to A_i.
        float fR = a[k] * NiAbs(WA[l]) + a[l] * NiAbs(WA[k]);
        for (int j = 0; j < 3; ++j)
            fR += b[j] * NiAbs(WA[l] * kPair.C[k][j] - WA[k] * kPair.C[l][j]);
        // Strictly smaller, so touching counts as meeting. Without relative motion both sides are
        // 0 and nothing is separated.
        if (fR < NiAbs(kWxD.Dot(kA.m_akAxis[i])))
            return false;
    }
    for (int j = 0; j < 3; ++j)
    {
        const int m = (j + 1) % 3, n = (j + 2) % 3;
        // The same test with the roles of A and B exchanged, which is why C is read with its
        // indices the other way round.
        float fR = b[m] * NiAbs(WB[n]) + b[n] * NiAbs(WB[m]);
        for (int i = 0; i < 3; ++i)
            fR += a[i] * NiAbs(WB[n] * kPair.C[i][m] - WB[m] * kPair.C[i][n]);
        if (fR < NiAbs(kWxD.Dot(kB.m_akAxis[j])))
            return false;
    }
    return true;
}

bool TestBoxBox(float fDeltaTime, const BoundingVolume& kAVolume, const NiPoint3& kVelocityA,
                const BoundingVolume& kBVolume, const NiPoint3& kVelocityB)
{
    return TestBoxShapes(fDeltaTime, BoxOf(kAVolume), kVelocityA, BoxOf(kBVolume), kVelocityB);
}

namespace
{
// The first contact of two moving boxes: time and point without snapping, and the axis class
// (0 none, 1..3 A's axes, 4..6 B's axes, 7..15 edge pairs) and side that set the time. False
// when an axis separates the boxes over the whole step.
bool BoxFirstContact(float fDeltaTime, const BoxShape& kA, const NiPoint3& kVelocityA,
                     const BoxShape& kB, const NiPoint3& kVelocityB, float& fTime,
                     NiPoint3& kPoint, int& iClass, float& fSide)
{
    const BoxPair kPair(kA, kVelocityA, kB, kVelocityB, fDeltaTime);

    float fFound = 0.0f;
    iClass = 0;
    fSide = 0.0f;
    for (int iAxis = 1; iAxis <= 15; ++iAxis)
    {
        float fP0, fP1, fR;
        kPair.Axis(iAxis, fP0, fP1, fR);
        if (fP0 > fR)
        {
            if (fP1 > fR)
                return false;
            // The time at which the distance falls to the radius. Distance 5 at the start, 1 at
            // the end, radius 2 and dt = 1 give (2 - 5) / (1 - 5) = 0.75. The divisor cannot be
            // zero, since the start is above the radius and the end is not.
            const float fTau = (fR - fP0) * fDeltaTime / (fP1 - fP0);
            // The boxes cannot touch before the last axis stops separating them, so the largest
            // time is kept. The comparison is strict: on a tie the lower axis number stays, which
            // prefers faces to edge pairs.
            if (fTau > fFound)
            {
                fFound = fTau;
                iClass = iAxis;
                fSide = 1.0f;
            }
        }
        else if (fP0 < -fR)
        {
            if (fP1 < -fR)
                return false;
            // Mirror case with B on the negative side. Distances -5 and -1 with radius 2 again
            // give 3 / 4 = 0.75.
            const float fTau = (-fR - fP0) * fDeltaTime / (fP1 - fP0);
            if (fTau > fFound)
            {
                fFound = fTau;
                iClass = iAxis;
                fSide = -1.0f;
            }
        }
    }
    fTime = fFound;

    const float T = fFound;
    const float* a = kA.m_afExtent;
    const float* b = kB.m_afExtent;
    // No axis separated the boxes at the start, so the time is 0 and the resting centres are used.
    if (iClass == 0)
    {
        kPoint = (kA.m_kCenter + kB.m_kCenter) * 0.5f;
    }
    else if (iClass <= 3)
    {
        // A face of A: B touches with its vertex furthest along -side * A_k.
        const int k = iClass - 1;
        kPoint = kB.m_kCenter + kVelocityB * T;
        // For aligned boxes only one C[k][j] is non-zero, so the point is the centre of B's
        // touching face rather than one of its corners.
        for (int j = 0; j < 3; ++j)
            kPoint += kB.m_akAxis[j] * (-fSide * Sign(kPair.C[k][j]) * b[j]);
    }
    else if (iClass <= 6)
    {
        // A face of B: A touches with its vertex furthest along side * B_k.
        const int k = iClass - 4;
        kPoint = kA.m_kCenter + kVelocityA * T;
        for (int i = 0; i < 3; ++i)
            kPoint += kA.m_akAxis[i] * (fSide * Sign(kPair.C[i][k]) * a[i]);
    }
    else
    {
        // An edge of A along A_i against an edge of B along B_j.
        const int i = (iClass - 7) / 3;
        const int j = (iClass - 7) % 3;
        const int k = (i + 1) % 3, l = (i + 2) % 3;
        const int m = (j + 1) % 3, n = (j + 2) % 3;
        const float C_ij = kPair.C[i][j];
        // L . A_k, L . A_l, L . B_m, L . B_n for L = A_i x B_j.
        const float fLAk = -kPair.C[l][j];
        const float fLAl = kPair.C[k][j];
        const float fLBm = kPair.C[i][n];
        const float fLBn = -kPair.C[i][m];
        // These signs choose the edge of A furthest towards B and the edge of B furthest towards
        // A. What remains open is only the position along each edge.
        const float yk = fSide * Sign(fLAk) * a[k];
        const float yl = fSide * Sign(fLAl) * a[l];
        const float xm = -fSide * Sign(fLBm) * b[m];
        const float xn = -fSide * Sign(fLBn) * b[n];
        const NiPoint3 kDT = kPair.kD + kPair.kW * T;
        // From the middle of A's edge to the middle of B's edge at the contact time.
        const NiPoint3 kDelta = kDT + kB.m_akAxis[m] * xm + kB.m_akAxis[n] * xn -
                                kA.m_akAxis[k] * yk - kA.m_akAxis[l] * yl;
        const float fDenom = 1.0f - C_ij * C_ij;
        float yi = 0.0f;
        if (NiAbs(fDenom) > 1e-6f)
            yi = (kA.m_akAxis[i].Dot(kDelta) - C_ij * kB.m_akAxis[j].Dot(kDelta)) / fDenom;
        kPoint = kA.m_kCenter + kVelocityA * T + kA.m_akAxis[i] * yi + kA.m_akAxis[k] * yk +
                 kA.m_akAxis[l] * yl;
    }
    return true;
}
} // namespace

bool FindBoxShapesFirstContact(float fDeltaTime, const BoxShape& kA, const NiPoint3& kVelocityA,
                               const BoxShape& kB, const NiPoint3& kVelocityB, float& fTime,
                               NiPoint3& kPoint)
{
    int iClass;
    float fSide;
    // Drops the axis class and side for callers that need only the time and the unsnapped point.
    return BoxFirstContact(fDeltaTime, kA, kVelocityA, kB, kVelocityB, fTime, kPoint, iClass,
                           fSide);
}

bool FindBoxBox(float fDeltaTime, const BoundingVolume& kAVolume, const NiPoint3& kVelocityA,
                const BoundingVolume& kBVolume, const NiPoint3& kVelocityB, float& fTime,
                NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB)
{
    const BoxVolume& kAV = static_cast<const BoxVolume&>(kAVolume);
    const BoxVolume& kBV = static_cast<const BoxVolume&>(kBVolume);
    const BoxShape& kA = kAV.GetBox();
    const BoxShape& kB = kBV.GetBox();
    int iClass;
    float fSide;
    if (!BoxFirstContact(fDeltaTime, kA, kVelocityA, kB, kVelocityB, fTime, kPoint, iClass, fSide))
        return false;

    NiPoint3 kN;
    if (iClass == 0)
    {
        // Overlap at the start has no contact axis, so the normal points from A's centre to the
        // contact point.
        kN = NormalizeBoxNormal(kPoint - kA.m_kCenter);
    }
    else if (iClass <= 3)
    {
        const int k = iClass - 1;
        // The owner of the touching face is snapped last: A here, B in the next case. This keeps
        // the final point on that face if both snaps apply.
        SnapContactPoint(fDeltaTime, kBV, kVelocityB, kAV, kVelocityA, fTime, kPoint);
        // The side is positive when B lies along the axis from A, so the chosen sign makes the
        // normal point from A towards B.
        kN = fSide >= 0.0f ? kA.m_akAxis[k] : -kA.m_akAxis[k];
    }
    else if (iClass <= 6)
    {
        const int k = iClass - 4;
        SnapContactPoint(fDeltaTime, kAV, kVelocityA, kBV, kVelocityB, fTime, kPoint);
        kN = fSide >= 0.0f ? kB.m_akAxis[k] : -kB.m_akAxis[k];
    }
    else
    {
        const int i = (iClass - 7) / 3;
        const int j = (iClass - 7) % 3;
        SnapContactPoint(fDeltaTime, kAV, kVelocityA, kBV, kVelocityB, fTime, kPoint);
        // The cross product of two unit axes is shorter than 1 unless they are perpendicular, so
        // it has to be normalised.
        const NiPoint3 kL = kA.m_akAxis[i].Cross(kB.m_akAxis[j]);
        kN = NormalizeBoxNormal(fSide >= 0.0f ? kL : -kL);
    }

    if (bCalcNormals)
    {
        kNormalA = kN;
        kNormalB = -kN;
    }
    return true;
}

// ---- box against triangle ----------------------------------------------------------------------

namespace
{
// The triangle relative to the box, with the projections every axis needs.
struct BoxTriangle
{
    // Held by pointer, so the box must outlive this object. The vertices stay in world space, and
    // kRel gives the first one relative to the box centre.
    const BoxShape* pkBox;
    NiPoint3 P[3];
    NiPoint3 E[3]; // E0 = P1 - P0, E1 = P2 - P0, E2 = P2 - P1
    NiPoint3 N;
    NiPoint3 W;
    NiPoint3 kRel; // P0 - cA

    BoxTriangle(const BoxShape& kBox, const NiPoint3& kBoxVelocity, const NiPoint3& kV0,
                const NiPoint3& kV1, const NiPoint3& kV2, const NiPoint3& kTriangleVelocity)
        : pkBox(&kBox)
    {
        P[0] = kV0;
        P[1] = kV1;
        P[2] = kV2;
        E[0] = kV1 - kV0;
        E[1] = kV2 - kV0;
        E[2] = E[1] - E[0];
        N = E[0].Cross(E[1]);
        // The box is taken as standing still and the triangle carries all the relative motion.
        W = kTriangleVelocity - kBoxVelocity;
        kRel = kV0 - kBox.m_kCenter;
    }

    // Axis 1 (N), 2..4 (A_i), 5..13 (A_i x E_j): the triangle's interval relative to the box
    // centre, the box radius, the axis, and for the cross axes the edge and lone values.
    void Axis(int iAxis, float& fMin, float& fMax, float& fR, NiPoint3& kL, float& fEdge,
              float& fLone) const
    {
        const BoxShape& kBox = *pkBox;
        if (iAxis == 1)
        {
            kL = N;
            // All three vertices have the same projection on the triangle's normal, so the
            // interval is a single value.
            fMin = fMax = N.Dot(kRel);
            fR = kBox.m_afExtent[0] * NiAbs(N.Dot(kBox.m_akAxis[0])) +
                 kBox.m_afExtent[1] * NiAbs(N.Dot(kBox.m_akAxis[1])) +
                 kBox.m_afExtent[2] * NiAbs(N.Dot(kBox.m_akAxis[2]));
            fEdge = fLone = fMin;
        }
        else if (iAxis <= 4)
        {
            const int i = iAxis - 2;
            kL = kBox.m_akAxis[i];
            const float d = kRel.Dot(kL);
            const float e0 = E[0].Dot(kL);
            const float e1 = E[1].Dot(kL);
            // The vertices project to d, d + e0 and d + e1, which the 0 in the minimum and maximum
            // stands for.
            fMin = d + Min3(0.0f, e0, e1);
            fMax = d + Max3(0.0f, e0, e1);
            fR = kBox.m_afExtent[i];
            fEdge = fLone = 0.0f;
        }
        else
        {
            // Axis 9 gives i = 4 / 3 = 1 and j = 4 % 3 = 1, so it is A_1 x E1.
            const int i = (iAxis - 5) / 3;
            const int j = (iAxis - 5) % 3;
            const int k = (i + 1) % 3, l = (i + 2) % 3;
            kL = kBox.m_akAxis[i].Cross(E[j]);
            const float fAN = kBox.m_akAxis[i].Dot(N);
            if (j == 0)
            {
                // Both ends of E_j project to the same value, so the triangle is described by that
                // edge value and the value of the remaining vertex. The two differ by A_i . N,
                // with the sign depending on the edge, which saves projecting the third vertex.
                fEdge = kL.Dot(kRel);
                fLone = fEdge + fAN; // P2
            }
            else if (j == 1)
            {
                fEdge = kL.Dot(kRel);
                fLone = fEdge - fAN; // P1
            }
            else
            {
                fEdge = kL.Dot(P[1] - kBox.m_kCenter);
                fLone = fEdge + fAN; // P0
            }
            fMin = fEdge < fLone ? fEdge : fLone;
            fMax = fEdge > fLone ? fEdge : fLone;
            // The axis is perpendicular to A_i, so only the box's other two half extents count.
            fR = kBox.m_afExtent[k] * NiAbs(kL.Dot(kBox.m_akAxis[k])) +
                 kBox.m_afExtent[l] * NiAbs(kL.Dot(kBox.m_akAxis[l]));
        }
    }
};
} // namespace

bool TestBoxTriangle(float fDeltaTime, const BoundingVolume& kBoxVolume,
                     const NiPoint3& kBoxVelocity, const NiPoint3& kV0, const NiPoint3& kV1,
                     const NiPoint3& kV2, const NiPoint3& kTriangleVelocity)
{
    const BoxTriangle kTri(BoxOf(kBoxVolume), kBoxVelocity, kV0, kV1, kV2, kTriangleVelocity);
    for (int iAxis = 1; iAxis <= 13; ++iAxis)
    {
        float fMin, fMax, fR, fEdge, fLone;
        NiPoint3 kL;
        kTri.Axis(iAxis, fMin, fMax, fR, kL, fEdge, fLone);
        // The whole triangle interval moves by this amount over the step; the axis separates only
        // if the interval lies beyond the same side before and after.
        const float fShift = fDeltaTime * kTri.W.Dot(kL);
        if ((fMin > fR && fMin + fShift > fR) || (fMax < -fR && fMax + fShift < -fR))
            return false;
    }
    return true;
}

bool FindBoxTriangle(float fDeltaTime, const BoundingVolume& kBoxVolume,
                     const NiPoint3& kBoxVelocity, const NiPoint3& kV0, const NiPoint3& kV1,
                     const NiPoint3& kV2, const NiPoint3& kTriangleVelocity, float& fTime,
                     NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalBox,
                     NiPoint3& kNormalTriangle)
{
    const BoxShape& kBox = BoxOf(kBoxVolume);
    const BoxTriangle kTri(kBox, kBoxVelocity, kV0, kV1, kV2, kTriangleVelocity);

    float fFound = 0.0f;
    int iClass = 0;
    float fSide = 0.0f;
    int iConfig = 0;
    for (int iAxis = 1; iAxis <= 13; ++iAxis)
    {
        float fMin, fMax, fR, fEdge, fLone;
        NiPoint3 kL;
        kTri.Axis(iAxis, fMin, fMax, fR, kL, fEdge, fLone);
        const float fWL = kTri.W.Dot(kL);
        const float fShift = fDeltaTime * fWL;

        float fTau;
        float fAxisSide;
        float fNear;
        if (fMin > fR)
        {
            if (fMin + fShift > fR)
                return false;
            // The time for the near end to reach the box: minimum 5, radius 2 and speed -6 along
            // the axis give 0.5. The speed is not zero here, because the shift brought the
            // interval back to the radius or below.
            fTau = (fR - fMin) / fWL;
            fAxisSide = 1.0f;
            fNear = fMin;
        }
        else if (fMax < -fR)
        {
            if (fMax + fShift < -fR)
                return false;
            fTau = -(fMax + fR) / fWL;
            fAxisSide = -1.0f;
            fNear = fMax;
        }
        else
        {
            continue;
        }
        // Only a later entry replaces the contact data, so the class, side and configuration below
        // describe the same axis.
        if (!(fTau > fFound))
            continue;

        fFound = fTau;
        iClass = iAxis;
        fSide = fAxisSide;
        if (iAxis >= 2 && iAxis <= 4)
        {
            // The extreme vertex: the triangle's minimum on the positive side, its maximum on
            // the negative side.
            const float e0 = kTri.E[0].Dot(kL);
            const float e1 = kTri.E[1].Dot(kL);
            if (fAxisSide > 0.0f)
                iConfig = e0 > 0.0f ? (e1 < 0.0f ? 2 : 0) : (e1 > e0 ? 1 : 2);
            else
                iConfig = e0 > 0.0f ? (e1 < e0 ? 1 : 2) : (e1 > 0.0f ? 2 : 0);
        }
        else if (iAxis >= 5)
        {
            // 0 when the extreme feature holds P0. The edge E2 (P1 P2) does not; the lone
            // vertex of E0 (P2) and of E1 (P1) do not either.
            const int j = (iAxis - 5) % 3;
            if (fEdge == fLone)
                iConfig = 0;
            else if (fNear == fEdge)
                iConfig = (j == 2) ? 1 : 0;
            else
                iConfig = (j == 2) ? 0 : 1;
        }
    }
    fTime = fFound;

    const float T = fFound;
    const NiPoint3 kBoxAtT = kBox.m_kCenter + kBoxVelocity * T;
    if (iClass == 0)
    {
        // Touching at the start: halfway between the triangle's centroid and the box centre, both
        // at time 0.
        kPoint = ((kV0 + kV1 + kV2) * (1.0f / 3.0f) + kBox.m_kCenter) * 0.5f;
    }
    else if (iClass == 1)
    {
        // The triangle's plane is met by the box corner furthest towards it. An axis parallel to
        // the plane adds nothing, so the point then lies in the middle of an edge or face.
        kPoint = kBoxAtT;
        for (int i = 0; i < 3; ++i)
        {
            kPoint += kBox.m_akAxis[i] *
                      (fSide * Sign(kTri.N.Dot(kBox.m_akAxis[i])) * kBox.m_afExtent[i]);
        }
    }
    else if (iClass <= 4)
    {
        kPoint = kTri.P[iConfig] + kTriangleVelocity * T;
    }
    else
    {
        const int i = (iClass - 5) / 3;
        const int j = (iClass - 5) % 3;
        const int k = (i + 1) % 3, l = (i + 2) % 3;
        const NiPoint3 kL = kBox.m_akAxis[i].Cross(kTri.E[j]);
        const float yk = fSide * Sign(kL.Dot(kBox.m_akAxis[k])) * kBox.m_afExtent[k];
        const float yl = fSide * Sign(kL.Dot(kBox.m_akAxis[l])) * kBox.m_afExtent[l];
        // The point of the triangle's line through its contact feature.
        static const int aiQ[3][2] = {{0, 2}, {0, 1}, {0, 1}};
        const NiPoint3 kQ = kTri.P[aiQ[j][iConfig]] + kTriangleVelocity * T;
        // Crossing with E_j removes the unknown position along the triangle's line, which leaves
        // the position yi along the box edge as the only unknown.
        const NiPoint3 kNumerator = (kQ - kBoxAtT).Cross(kTri.E[j]) -
                                    kBox.m_akAxis[k].Cross(kTri.E[j]) * yk -
                                    kBox.m_akAxis[l].Cross(kTri.E[j]) * yl;
        const float fLL = kL.Dot(kL);
        // A zero axis means the edges are parallel, and the middle of the box edge is used.
        const float yi = fLL > 0.0f ? kNumerator.Dot(kL) / fLL : 0.0f;
        kPoint = kBoxAtT + kBox.m_akAxis[i] * yi + kBox.m_akAxis[k] * yk + kBox.m_akAxis[l] * yl;
    }

    if (bCalcNormals)
    {
        // The normals follow the winding of V0, V1 and V2, whichever axis set the contact time.
        NiPoint3 kN = kTri.N;
        kN.Normalize();
        kNormalTriangle = kN;
        kNormalBox = -kN;
    }
    return true;
}
