// The half-space (solid side n . x >= d) against a sphere, a box, a capsule, another
// half-space and a triangle. s(x) = n . x - d is a point's signed distance, w the other
// volume's velocity along n relative to the half-space. When normals are wanted the other
// volume's normal is n and the half-space's -n, except where noted.
#include "engine/collision/BoxVolume.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/HalfSpaceVolume.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/VolumePairTests.h"

namespace
{
// The cast is unchecked, so the caller must pass the half-space in this position. In the pair
// functions that is argument A, or both volumes for half-space against half-space.
const HalfSpaceVolume& AsHalfSpace(const BoundingVolume& kVolume)
{
    return static_cast<const HalfSpaceVolume&>(kVolume);
}

// The box's reach along the normal: sum |e_i (n . a_i)|.
float BoxReach(const BoxShape& kBox, const NiPoint3& kNormal)
{
    // Absolute values make the sign of each axis irrelevant. With axes along x, y, z, extents (1,
    // 2, 3) and normal (0.6, 0.8, 0) the reach is 0.6 + 1.6 + 0 = 2.2.
    float fReach = 0.0f;
    for (int i = 0; i < 3; ++i)
        fReach += NiAbs(kBox.m_afExtent[i] * kNormal.Dot(kBox.m_akAxis[i]));
    return fReach;
}

// When normals are not wanted both out-arguments stay untouched, so callers must not read them in
// that case.
void SetNormals(bool bCalcNormals, const NiPoint3& kNormal, NiPoint3& kNormalHalfSpace,
                NiPoint3& kNormalOther)
{
    if (bCalcNormals)
    {
        kNormalHalfSpace = -kNormal;
        kNormalOther = kNormal;
    }
}

// Whether two half-spaces face each other (normals opposite within 1e-6).
inline bool AreOpposite(float fCos)
{
    // Written as a negated comparison, so a NaN cosine also counts as opposite.
    return !(fCos > -0.999999f);
}
} // namespace

// ---- sphere ------------------------------------------------------------------------------------

bool TestHalfSpaceSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                         const BoundingVolume& kB, const NiPoint3& kVelocityB)
{
    const HalfSpaceVolume& kHalf = AsHalfSpace(kA);
    const SphereVolume& kSphere = static_cast<const SphereVolume&>(kB);
    const float s = kHalf.SignedDistance(kSphere.GetCenter());
    const float r = kSphere.GetRadius();
    if (s >= -r)
        return true;
    // The solid lies on the positive side of the plane, so only a positive w brings the sphere
    // closer. Using the velocity difference lets the half-space be treated as standing still.
    const float w = kHalf.GetPlane().m_Normal.Dot(kVelocityB - kVelocityA);
    // Checking the end of the step is enough: with w > 0 the distance only grows, so a sphere that
    // touches at any moment still touches at the end.
    return w > 0.0f && s + w * fDeltaTime >= -r;
}

// Uses the same conditions as TestHalfSpaceSphere but also reports the contact. On a miss it
// returns before writing any out-argument.
bool FindHalfSpaceSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                         const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                         NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA,
                         NiPoint3& kNormalB)
{
    const HalfSpaceVolume& kHalf = AsHalfSpace(kA);
    const SphereVolume& kSphere = static_cast<const SphereVolume&>(kB);
    const NiPoint3& n = kHalf.GetPlane().m_Normal;
    const NiPoint3& c = kSphere.GetCenter();
    const float s = kHalf.SignedDistance(c);
    const float r = kSphere.GetRadius();
    if (s >= -r)
    {
        fTime = 0.0f;
        // Removing s along the normal projects the centre onto the plane. This relies on n having
        // unit length.
        kPoint = c - n * s;
        SetNormals(bCalcNormals, n, kNormalA, kNormalB);
        return true;
    }
    const float w = n.Dot(kVelocityB - kVelocityA);
    if (!(w > 0.0f && s + w * fDeltaTime >= -r))
        return false;
    // Solves s + w * t = -r. With s = -5, r = 1 and w = 8 the contact is at t = 0.5. The test
    // above guarantees w > 0, so the division is defined.
    const float t = -(s + r) / w;
    fTime = t;
    // The centre moves by the sphere's own velocity, not the relative one, because the point is
    // wanted in world space. Adding n * r then gives the surface point that leads towards the
    // solid.
    kPoint = c + kVelocityB * t + n * r;
    SetNormals(bCalcNormals, n, kNormalA, kNormalB);
    return true;
}

// ---- box ---------------------------------------------------------------------------------------

bool TestHalfSpaceBox(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                      const BoundingVolume& kB, const NiPoint3& kVelocityB)
{
    const HalfSpaceVolume& kHalf = AsHalfSpace(kA);
    const BoxShape& kBox = static_cast<const BoxVolume&>(kB).GetBox();
    const NiPoint3& n = kHalf.GetPlane().m_Normal;
    const float s = kHalf.SignedDistance(kBox.m_kCenter);
    const float R = BoxReach(kBox, n);
    // The box acts here like a sphere of radius R, its half-width along the normal, so the rest
    // follows the sphere test.
    if (s >= -R)
        return true;
    const float w = n.Dot(kVelocityB - kVelocityA);
    return w > 0.0f && s + w * fDeltaTime >= -R;
}

// Finds the contact time as for a sphere of radius R, then builds the contact point from the box
// axes. A miss leaves the out-arguments untouched.
bool FindHalfSpaceBox(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                      const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                      NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB)
{
    const HalfSpaceVolume& kHalf = AsHalfSpace(kA);
    const BoxShape& kBox = static_cast<const BoxVolume&>(kB).GetBox();
    const NiPoint3& n = kHalf.GetPlane().m_Normal;
    const NiPoint3& c = kBox.m_kCenter;
    const float s = kHalf.SignedDistance(c);
    const float R = BoxReach(kBox, n);
    if (s >= -R)
    {
        fTime = 0.0f;
        // A box that already touches reports its centre projected onto the plane, not one of its
        // corners.
        kPoint = c - n * s;
        SetNormals(bCalcNormals, n, kNormalA, kNormalB);
        return true;
    }
    const float w = n.Dot(kVelocityB - kVelocityA);
    if (!(w > 0.0f && s + w * fDeltaTime >= -R))
        return false;
    const float t = -(s + R) / w;
    fTime = t;
    // The box's corner (or edge or face middle) reaching furthest towards the solid.
    kPoint = c + kVelocityB * t;
    // Starting from the moved centre, each axis that leans along the normal adds its extent on the
    // side facing the solid.
    for (int i = 0; i < 3; ++i)
    {
        const float fAlong = n.Dot(kBox.m_akAxis[i]);
        // An axis contributing 0.001 or less to the reach is skipped, which centres the point
        // along it. For an axis-aligned unit-extent box, n = (1, 0, 0) gives the middle of a face,
        // n = (0.6, 0.8, 0) the middle of an edge.
        if (NiAbs(kBox.m_afExtent[i] * fAlong) > 0.001f)
            kPoint += kBox.m_akAxis[i] * (fAlong > 0.0f ? kBox.m_afExtent[i] : -kBox.m_afExtent[i]);
    }
    // The box's normal is the plane normal, as when touching at the start.
    SetNormals(bCalcNormals, n, kNormalA, kNormalB);
    return true;
}

// ---- capsule -----------------------------------------------------------------------------------

bool TestHalfSpaceCapsule(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                          const BoundingVolume& kB, const NiPoint3& kVelocityB)
{
    const HalfSpaceVolume& kHalf = AsHalfSpace(kA);
    const CapsuleVolume& kCapsule = static_cast<const CapsuleVolume&>(kB);
    const Segment& kSegment = kCapsule.GetSegment();
    const float sO = kHalf.SignedDistance(kSegment.m_kOrigin);
    const float sE = kHalf.SignedDistance(kSegment.GetEnd());
    const float r = kCapsule.GetRadius();
    // Signed distance varies linearly along the segment, so its largest value is at an end and
    // testing the two ends covers the whole capsule.
    if (sO >= -r || sE >= -r)
        return true;
    const float w = kHalf.GetPlane().m_Normal.Dot(kVelocityB - kVelocityA);
    // The starting signed distance an end needs in order to come within the radius by the end of
    // the step. With r = 1, w = 4 and a step of 1 it is -5.
    const float fReach = -(r + w * fDeltaTime);
    return w > 0.0f && (sO >= fReach || sE >= fReach);
}

// The cases run from deepest to furthest: the segment crosses the plane, the capsule touches at
// the start, it arrives during the step, or it misses and leaves the out-arguments untouched.
bool FindHalfSpaceCapsule(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                          const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                          NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA,
                          NiPoint3& kNormalB)
{
    const HalfSpaceVolume& kHalf = AsHalfSpace(kA);
    const CapsuleVolume& kCapsule = static_cast<const CapsuleVolume&>(kB);
    const NiPoint3& n = kHalf.GetPlane().m_Normal;
    const Segment& kSegment = kCapsule.GetSegment();
    const NiPoint3 kEnd = kSegment.GetEnd();
    const float sO = kHalf.SignedDistance(kSegment.m_kOrigin);
    const float sE = kHalf.SignedDistance(kEnd);
    const float r = kCapsule.GetRadius();

    // Strictly opposite signs keep sO - sE away from zero in the division below. With sO = 2 and
    // sE = -6 the crossing is at 2 / 8 = 0.25 of the segment. An end exactly on the plane goes to
    // the next case.
    if ((sO > 0.0f && sE < 0.0f) || (sO < 0.0f && sE > 0.0f))
    {
        // The segment crosses the plane: the crossing point.
        fTime = 0.0f;
        kPoint = kSegment.m_kOrigin + kSegment.m_kDirection * (sO / (sO - sE));
        SetNormals(bCalcNormals, n, kNormalA, kNormalB);
        return true;
    }
    if (sO >= -r || sE >= -r)
    {
        NiPoint3 kCenter;
        // Both ends within reach use the capsule's centre; otherwise the one end that touches is
        // used.
        if (sO >= -r)
            kCenter = (sE >= -r) ? kCapsule.GetCenter() : kSegment.m_kOrigin;
        else
            kCenter = kEnd;
        // A temporary sphere at the chosen place lets the sphere routine fill in the time, point
        // and normals.
        const SphereVolume kPart(r, kCenter);
        return FindHalfSpaceSphere(fDeltaTime, kA, kVelocityA, kPart, kVelocityB, fTime, kPoint,
                                   bCalcNormals, kNormalA, kNormalB);
    }

    const float w = n.Dot(kVelocityB - kVelocityA);
    const float fReach = -(r + w * fDeltaTime);
    if (!(w > 0.0f && (sO >= fReach || sE >= fReach)))
        return false;

    float t;
    NiPoint3 kBase;
    // The end with the larger signed distance arrives first. With sO = -6, sE = -4, r = 1 and w =
    // 6 the end point touches at t = 0.5.
    if (sO <= sE + 1e-6f)
    {
        // The end reaches the plane first (the middle when the segment lies parallel to it).
        t = -(sE + r) / w;
        // Distances that agree within 1e-6 count as parallel, and the middle then stands for the
        // whole line of contact.
        kBase = (sE <= sO + 1e-6f) ? kSegment.m_kOrigin + kSegment.m_kDirection * 0.5f : kEnd;
    }
    else
    {
        t = -(sO + r) / w;
        kBase = kSegment.m_kOrigin;
    }
    fTime = t;
    kPoint = kBase + kVelocityB * t + n * r;
    SetNormals(bCalcNormals, n, kNormalA, kNormalB);
    return true;
}

// ---- half-space against half-space ------------------------------------------------------------

bool TestHalfSpaceHalfSpace(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                            const BoundingVolume& kB, const NiPoint3& kVelocityB)
{
    const Plane& kP = AsHalfSpace(kA).GetPlane();
    const Plane& kQ = AsHalfSpace(kB).GetPlane();
    const float dP = kP.m_fConstant;
    const float dQ = kQ.m_fConstant;
    // With opposite normals Q's solid is the side nP . x <= -dQ, so the solids overlap when dP <=
    // -dQ. For example dP = 3 and dQ = -5 share the slab from 3 to 5.
    if (!AreOpposite(kP.m_Normal.Dot(kQ.m_Normal)) || dP <= -dQ)
        return true;
    const float w = kP.m_Normal.Dot(kVelocityB - kVelocityA);
    // The gap between opposite solids is dP + dQ, and w * fDeltaTime must cover it.
    return w > 0.0f && dP <= w * fDeltaTime - dQ;
}

// Solids that are not opposite meet at time zero whatever their velocities; only opposite ones
// need the overlap and motion checks.
bool FindHalfSpaceHalfSpace(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                            const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                            NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA,
                            NiPoint3& kNormalB)
{
    const Plane& kP = AsHalfSpace(kA).GetPlane();
    const Plane& kQ = AsHalfSpace(kB).GetPlane();
    const NiPoint3& nP = kP.m_Normal;
    const NiPoint3& nQ = kQ.m_Normal;
    const float dP = kP.m_fConstant;
    const float dQ = kQ.m_fConstant;
    const float c = nP.Dot(nQ);

    if (!AreOpposite(c))
    {
        // Solids that are not opposite always overlap.
        fTime = 0.0f;
        if (c >= 0.999999f)
        {
            // Parallel planes facing the same way have no common line: the point lies on the
            // deeper plane, the boundary of the overlap.
            kPoint = (dP >= dQ) ? nP * dP : nQ * dQ;
        }
        else
        {
            // Solves for the point on both planes that lies in the span of the two normals. With c
            // = 0.5, dP = 2 and dQ = 1 the weights are 2 and 0. Both nearly parallel cases are
            // handled elsewhere, so 1 - c * c cannot be zero here.
            const float k = 1.0f / (1.0f - c * c);
            kPoint = nP * ((dP - c * dQ) * k) + nQ * ((dQ - c * dP) * k);
        }
        if (bCalcNormals)
        {
            // Each solid gets its own outward normal, since its plane normal points into the
            // solid.
            kNormalA = -nP;
            kNormalB = -nQ;
        }
        return true;
    }

    if (dP <= -dQ)
    {
        // Opposite and overlapping: half-way between the two planes along nP.
        fTime = 0.0f;
        // The planes sit at dP and -dQ along nP, so dP = 3 and dQ = -5 give the point at 4.
        kPoint = nP * ((dP - dQ) * 0.5f);
    }
    else
    {
        const float w = nP.Dot(kVelocityB - kVelocityA);
        if (!(w > 0.0f && dP <= w * fDeltaTime - dQ))
            return false;
        // Time to close the gap: dP = 5, dQ = -3 and w = 4 give 2 / 4 = 0.5.
        const float t = (dQ + dP) / w;
        fTime = t;
        // The planes meet over their whole surface, so one point is picked: the foot of nP on A's
        // plane, carried along with A.
        kPoint = nP * dP + kVelocityA * t;
    }
    if (bCalcNormals)
    {
        // The normals are opposite within the tolerance, so each volume can take the other's plane
        // normal as its outward normal.
        kNormalA = nQ;
        kNormalB = nP;
    }
    return true;
}

// ---- triangle ----------------------------------------------------------------------------------

bool TestHalfSpaceTriangle(float fDeltaTime, const BoundingVolume& kVolume,
                           const NiPoint3& kVelocity, const NiPoint3& kV0, const NiPoint3& kV1,
                           const NiPoint3& kV2, const NiPoint3& kTriangleVelocity)
{
    const HalfSpaceVolume& kHalf = AsHalfSpace(kVolume);
    const float afS[3] = {kHalf.SignedDistance(kV0), kHalf.SignedDistance(kV1),
                          kHalf.SignedDistance(kV2)};
    // A triangle's largest signed distance is at a vertex, so its edges and interior need no test
    // of their own.
    if (afS[0] >= 0.0f || afS[1] >= 0.0f || afS[2] >= 0.0f)
        return true;
    const float w = kHalf.GetPlane().m_Normal.Dot(kTriangleVelocity - kVelocity);
    const float fReach = -w * fDeltaTime;
    // True when at least one vertex starts at or beyond fReach, the distance that the motion can
    // make up. With w = 8 and a step of 0.5 that is -4.
    return w > 0.0f && !(afS[0] < fReach && afS[1] < fReach && afS[2] < fReach);
}

// Contact is always reported at a vertex, either one already in the solid or the first to arrive.
// A miss leaves the out-arguments untouched.
bool FindHalfSpaceTriangle(float fDeltaTime, const BoundingVolume& kVolume,
                           const NiPoint3& kVelocity, const NiPoint3& kV0, const NiPoint3& kV1,
                           const NiPoint3& kV2, const NiPoint3& kTriangleVelocity, float& fTime,
                           NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalVolume,
                           NiPoint3& kNormalTriangle)
{
    const HalfSpaceVolume& kHalf = AsHalfSpace(kVolume);
    const NiPoint3& n = kHalf.GetPlane().m_Normal;
    const NiPoint3* apkV[3] = {&kV0, &kV1, &kV2};
    const float afS[3] = {kHalf.SignedDistance(kV0), kHalf.SignedDistance(kV1),
                          kHalf.SignedDistance(kV2)};
    for (int i = 0; i < 3; ++i)
    {
        // The first vertex in the order V0, V1, V2 that is on or inside the solid is taken, even
        // if a later one is deeper.
        if (afS[i] >= 0.0f)
        {
            fTime = 0.0f;
            kPoint = *apkV[i];
            SetNormals(bCalcNormals, n, kNormalVolume, kNormalTriangle);
            return true;
        }
    }

    const float w = n.Dot(kTriangleVelocity - kVelocity);
    const float fReach = -w * fDeltaTime;
    if (!(w > 0.0f && !(afS[0] < fReach && afS[1] < fReach && afS[2] < fReach)))
        return false;

    // The vertex nearest the solid (V0 wins a tie with V1; V2 only when strictly nearer).
    int k = afS[1] > afS[0] ? 1 : 0;
    if (afS[2] > afS[k])
        k = 2;
    // All vertices share one velocity, so the one with the largest signed distance arrives first.
    // Distances -6, -2, -3 with w = 4 pick V1 at t = 0.5.
    const float t = -afS[k] / w;
    fTime = t;
    // Moved by the triangle's own velocity, which puts the contact in world space at time t.
    kPoint = *apkV[k] + kTriangleVelocity * t;
    SetNormals(bCalcNormals, n, kNormalVolume, kNormalTriangle);
    return true;
}
