// Sphere against sphere, capsule against sphere and capsule against capsule.
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/DistanceKernels.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/VolumePairTests.h"

namespace
{
// Exact comparison without a tolerance: even a tiny motion counts as moving.
inline bool IsZero(const NiPoint3& kV)
{
    return kV.x == 0.0f && kV.y == 0.0f && kV.z == 0.0f;
}

// Works on a copy, so the caller's vector stays as it is and the result can be used inside an
// expression.
inline NiPoint3 Normalized(NiPoint3 kV)
{
    kV.Normalize();
    return kV;
}

// The cast is not checked at run time: the caller must pass a volume that really is a sphere. The
// same holds for AsCapsule with capsules.
const SphereVolume& AsSphere(const BoundingVolume& kVolume)
{
    return static_cast<const SphereVolume&>(kVolume);
}

const CapsuleVolume& AsCapsule(const BoundingVolume& kVolume)
{
    return static_cast<const CapsuleVolume&>(kVolume);
}
} // namespace

// ---- sphere against sphere ---------------------------------------------------------------------

bool TestSphereSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                      const BoundingVolume& kB, const NiPoint3& kVelocityB)
{
    const SphereVolume& kSA = AsSphere(kA);
    const SphereVolume& kSB = AsSphere(kB);
    const NiPoint3 kD = kSB.GetCenter() - kSA.GetCenter();
    const NiPoint3 kW = kVelocityB - kVelocityA;
    const float a = kW.Dot(kW);
    const float b = kW.Dot(kD);
    const float fR = kSA.GetRadius() + kSB.GetRadius();
    const float fRR = fR * fR;
    // With D the offset of the centres and W the relative velocity, the squared distance at time t
    // is a * t * t + 2 * b * t + D * D, lowest at t = -b / a. A negative b means the spheres
    // approach.
    if (a > 0.0f && b <= 0.0f)
    {
        // The lowest distance comes after the step, so the end of the step decides. Offset 5,
        // closing speed 2, radii 1 and 1, step 1: b = -10 is below -4, the end distance is 3, and
        // 9 > 4 is a miss.
        if (b < -a * fDeltaTime)
            return (kD + kW * fDeltaTime).SquaredLength() <= fRR;
        // The lowest squared distance is D * D - b * b / a; both sides are multiplied by a, which
        // is positive here, so no division is needed.
        return a * fRR >= a * kD.SquaredLength() - b * b;
    }
    // Spheres that keep their offset or move apart are nearest at the start.
    return kD.SquaredLength() <= fRR;
}

bool FindSphereSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                      const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                      NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB)
{
    const SphereVolume& kSA = AsSphere(kA);
    const SphereVolume& kSB = AsSphere(kB);
    const NiPoint3& kCA = kSA.GetCenter();
    const NiPoint3& kCB = kSB.GetCenter();
    const float fRA = kSA.GetRadius();
    const float fRB = kSB.GetRadius();
    const NiPoint3 kD = kCB - kCA;
    const NiPoint3 kW = kVelocityB - kVelocityA;
    const float a = kW.Dot(kW);
    const float b = kW.Dot(kD);
    const float fDD = kD.SquaredLength();
    const float fR = fRA + fRB;
    const float fRR = fR * fR;

    if (a > 0.0f && b <= 0.0f)
    {
        // Approaching.
        if (b < -a * fDeltaTime && (kD + kW * fDeltaTime).SquaredLength() > fRR + 1e-5f)
            return false;
        // A quarter of the discriminant of "squared distance equals fRR". Negative means that the
        // spheres pass without touching at any time. Offset 5, closing speed 2, radii 1 and 1: 100
        // - 4 * 21 = 16.
        const float fDisc = b * b - a * (fDD - fRR);
        if (fDisc < 0.0f)
            return false;
        // Already touching at the start: the smaller root would not be positive, so the time is
        // set to 0 directly.
        if (fDD - fRR <= 0.0f)
        {
            fTime = 0.0f;
            kPoint = (kCA + kCB) * 0.5f;
            if (bCalcNormals)
            {
                // Centres that practically coincide give no direction, so a fixed axis stands in.
                kNormalA = fDD > 1.1920929e-7f ? Normalized(kD) : NiPoint3::UNIT_X;
                kNormalB = -kNormalA;
            }
            return true;
        }
        // The smaller root is the first touch. In the example above it is -(-10 + 4) / 4 = 1.5,
        // when the centres are 2 apart.
        float t = -(b + NiSqrt(fDisc)) / a;
        // The tolerance above lets through a step that ends just short of touching, and its root
        // may lie slightly after the step.
        t = t < 0.0f ? 0.0f : (t > fDeltaTime ? fDeltaTime : t);
        fTime = t;
        const NiPoint3 kS = kD + kW * t;
        const float fShare = fR > 0.0f ? fRA / fR : 0.0f;
        // The contact divides the line between the moved centres in the ratio of the radii: with
        // radii 1 and 3 it lies a quarter of the way from A. Two zero radii give A's centre.
        kPoint = kCA + kVelocityA * t + kS * fShare;
        if (bCalcNormals)
        {
            kNormalA = Normalized(kS);
            kNormalB = -kNormalA;
        }
        return true;
    }

    if (fDD > fRR)
        return false;

    // Touching at the start while not approaching: the contact faces the faster sphere's
    // motion. These normals are written whether or not they are wanted.
    fTime = 0.0f;
    // At equal speeds A's motion decides. The point lies on the surface of the slower sphere, and
    // the two normals are opposite.
    if (kVelocityA.SquaredLength() < kVelocityB.SquaredLength())
    {
        const NiPoint3 kQ = kCB - Normalized(kVelocityB) * (2.0f * fRA);
        kNormalA = Normalized(kQ - kCA);
        kPoint = kCA + kNormalA * fRA;
        kNormalB = -kNormalA;
    }
    else
    {
        const NiPoint3 kQ = kCA - Normalized(kVelocityA) * (2.0f * fRB);
        kNormalB = Normalized(kQ - kCB);
        kPoint = kCB + kNormalB * fRB;
        kNormalA = -kNormalB;
    }
    return true;
}

// ---- capsule against sphere --------------------------------------------------------------------

bool TestCapsuleSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                       const BoundingVolume& kB, const NiPoint3& kVelocityB)
{
    const CapsuleVolume& kCapsule = AsCapsule(kA);
    const SphereVolume& kSphere = AsSphere(kB);
    const NiPoint3 kW = kVelocityB - kVelocityA;
    const float fR = kCapsule.GetRadius() + kSphere.GetRadius();
    float fU, fV;
    float fDistance;
    // Seen from the capsule, the sphere's centre runs along a segment during the step, and the
    // volumes meet when that path comes within both radii of the capsule's segment. Without
    // relative motion the path has no length, so the centre is measured as a point. fU and fV are
    // only needed for the calls.
    if (IsZero(kW))
        fDistance = PointSegmentDistanceSquared(kSphere.GetCenter(), kCapsule.GetSegment(), fU);
    else
        fDistance = SegmentSegmentDistanceSquared(
            kCapsule.GetSegment(), Segment{kSphere.GetCenter(), kW * fDeltaTime}, fU, fV);
    return fDistance <= fR * fR;
}

bool FindCapsuleSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                       const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                       NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB)
{
    const CapsuleVolume& kCapsule = AsCapsule(kA);
    const SphereVolume& kSphere = AsSphere(kB);
    const Segment& kSegment = kCapsule.GetSegment();
    const float fRA = kCapsule.GetRadius();
    const float fR = fRA + kSphere.GetRadius();
    const float fRR = fR * fR;

    // Touching (exact touch included) at the start: the sphere of the capsule nearest to the
    // other sphere decides.
    float fU = 0.0f;
    if (PointSegmentDistanceSquared(kSphere.GetCenter(), kSegment, fU) <= fRR)
    {
        const SphereVolume kNearest(fRA, PointOnSegment(kSegment, fU));
        // FindSphereSphere handles approaching and separating pairs alike. The caller's normals
        // are passed on directly, so they may be written here even when bCalcNormals is false.
        return FindSphereSphere(fDeltaTime, kNearest, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                bCalcNormals, kNormalA, kNormalB);
    }

    const NiPoint3 kW = kVelocityB - kVelocityA;
    if (IsZero(kW))
        return false;
    float fSweep = 0.0f;
    const Segment kPath{kSphere.GetCenter(), kW * fDeltaTime};
    if (SegmentSegmentDistanceSquared(kPath, kSegment, fSweep, fU) > fRR)
        return false;

    // Spheres of the capsule at its two ends and at the swept closest point; the earliest
    // contact wins, the first of equal ones stays.
    float afSample[3] = {0.0f, 1.0f, fU};
    // A closest point at an end of the segment is already covered by the first two samples.
    const int iSamples = (fU != 0.0f && fU != 1.0f) ? 3 : 2;
    bool bFound = false;
    for (int i = 0; i < iSamples; ++i)
    {
        const SphereVolume kPart(fRA, PointOnSegment(kSegment, afSample[i]));
        float fPartTime = 0.0f;
        NiPoint3 kPartPoint, kPartNormalA, kPartNormalB;
        if (!FindSphereSphere(fDeltaTime, kPart, kVelocityA, kB, kVelocityB, fPartTime, kPartPoint,
                              bCalcNormals, kPartNormalA, kPartNormalB))
            continue;
        // bFound has to be tested first: fTime holds no value of this search until a sample was
        // hit.
        if (bFound && !(fPartTime < fTime))
            continue;
        bFound = true;
        fTime = fPartTime;
        kPoint = kPartPoint;
        // The sample's normals stay local unless they are wanted, because FindSphereSphere may
        // write them in any case.
        if (bCalcNormals)
        {
            kNormalA = kPartNormalA;
            kNormalB = kPartNormalB;
        }
    }
    if (bFound)
        return true;

    // A grazing pass that no sample sphere reports: the contact lies at the swept closest
    // points, at the time the sphere's path passes them.
    fTime = fSweep * fDeltaTime;
    const NiPoint3 kOnCapsule = PointOnSegment(kSegment, fU) + kVelocityA * fTime;
    const NiPoint3 kS = (kSphere.GetCenter() + kVelocityB * fTime) - kOnCapsule;
    kPoint = kOnCapsule + kS * (fR > 0.0f ? fRA / fR : 0.0f);
    if (bCalcNormals)
    {
        kNormalA = Normalized(kS);
        kNormalB = -kNormalA;
    }
    return true;
}

// ---- capsule against capsule -------------------------------------------------------------------

bool TestCapsuleCapsule(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                        const BoundingVolume& kB, const NiPoint3& kVelocityB)
{
    const CapsuleVolume& kCA = AsCapsule(kA);
    const CapsuleVolume& kCB = AsCapsule(kB);
    const NiPoint3 kW = kVelocityB - kVelocityA;
    const float fR = kCA.GetRadius() + kCB.GetRadius();
    float fU, fS, fT;
    float fDistance;
    if (IsZero(kW))
    {
        fDistance = SegmentSegmentDistanceSquared(kCA.GetSegment(), kCB.GetSegment(), fU, fS);
    }
    else
    {
        // Seen from A, the segment of B sweeps a parallelogram during the step, with the segment
        // as one side and the relative motion as the other. The capsules meet when A's segment
        // comes within both radii of it.
        const Parallelogram kSwept{kCB.GetSegment().m_kOrigin, kCB.GetSegment().m_kDirection,
                                   kW * fDeltaTime};
        fDistance = SegmentParallelogramDistanceSquared(kCA.GetSegment(), kSwept, fU, fS, fT);
    }
    return fDistance <= fR * fR;
}

bool FindCapsuleCapsule(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                        const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                        NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB)
{
    const CapsuleVolume& kCA = AsCapsule(kA);
    const CapsuleVolume& kCB = AsCapsule(kB);
    const float fR = kCA.GetRadius() + kCB.GetRadius();
    const float fRR = fR * fR;

    // Touching at the start, still or moving: time 0 between the closest points.
    float fUA = 0.0f, fUB = 0.0f;
    if (SegmentSegmentDistanceSquared(kCA.GetSegment(), kCB.GetSegment(), fUA, fUB) <= fRR)
    {
        const NiPoint3 kPA = PointOnSegment(kCA.GetSegment(), fUA);
        const NiPoint3 kPB = PointOnSegment(kCB.GetSegment(), fUB);
        fTime = 0.0f;
        kPoint = (kPA + kPB) * 0.5f;
        if (bCalcNormals)
        {
            // Segments that cross share the closest point, so there is no direction between them
            // and a fixed axis is used.
            kNormalA = (kPA == kPB) ? NiPoint3::UNIT_Z : Normalized(kPB - kPA);
            kNormalB = -kNormalA;
        }
        return true;
    }

    const NiPoint3 kW = kVelocityB - kVelocityA;
    if (IsZero(kW))
        return false;
    const Parallelogram kSwept{kCB.GetSegment().m_kOrigin, kCB.GetSegment().m_kDirection,
                               kW * fDeltaTime};
    float fU = 0.0f, fS = 0.0f, fT = 0.0f;
    // The closest point fU on A's segment is the result that matters below; fS and fT are not used
    // again.
    if (SegmentParallelogramDistanceSquared(kCA.GetSegment(), kSwept, fU, fS, fT) > fRR)
        return false;

    // The sphere of A nearest to B's sweep, against capsule B.
    const SphereVolume kPart(kCA.GetRadius(), PointOnSegment(kCA.GetSegment(), fU));
    // The roles are swapped, since the capsule has to come first: B goes in with its velocity as
    // the capsule, and the sphere cut from A as the second volume. The normals are swapped with
    // them, so each still ends up with its own volume. The sphere stands at A's start position and
    // moves with A's velocity.
    return FindCapsuleSphere(fDeltaTime, kCB, kVelocityB, kPart, kVelocityA, fTime, kPoint,
                             bCalcNormals, kNormalB, kNormalA);
}
