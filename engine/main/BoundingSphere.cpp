/*
 * Builds, merges, transforms and tests bounding spheres, and finds when two moving ones meet.
 * Spheres come from points through their box or from other spheres through repeated Merge calls.
 * The two sweep functions reduce the motion to one sphere moving relative to the other and study
 * the squared distance of the centres, fA*t*t + 2*fB*t + fC, against the squared radius sum. Most
 * comparisons use squares, so a root is taken only where a real length is needed.
 */
#include "engine/main/BoundingSphere.h"

#include "engine/main/Plane.h"
#include "engine/main/SpatialTransform.h"

// Works in two passes, because the radius can only be measured once the box has fixed the centre.
// Points (0,0,0), (4,0,0) and (0,3,0) give centre (2, 1.5, 0) and radius 2.5. The result holds
// every point but is not always the smallest such sphere.
void BoundingSphere::ComputeFromPoints(uint32_t uiCount, const NiPoint3* pkPoints)
{
    if (uiCount == 0 || !pkPoints)
    {
        m_Center = NiPoint3(0.0f, 0.0f, 0.0f);
        m_fRadius = 0.0f;
        return;
    }

    // Starting from the first point and not from zero keeps the origin out of the box when the
    // points lie far from it.
    NiPoint3 kMin = pkPoints[0];
    NiPoint3 kMax = pkPoints[0];
    for (uint32_t i = 1; i < uiCount; i++)
    {
        const NiPoint3& kP = pkPoints[i];
        if (kP.x < kMin.x)
            kMin.x = kP.x;
        if (kP.x > kMax.x)
            kMax.x = kP.x;
        if (kP.y < kMin.y)
            kMin.y = kP.y;
        if (kP.y > kMax.y)
            kMax.y = kP.y;
        if (kP.z < kMin.z)
            kMin.z = kP.z;
        if (kP.z > kMax.z)
            kMax.z = kP.z;
    }
    m_Center =
        NiPoint3((kMin.x + kMax.x) * 0.5f, (kMin.y + kMax.y) * 0.5f, (kMin.z + kMax.z) * 0.5f);

    float fMaxSquared = 0.0f;
    for (uint32_t i = 0; i < uiCount; i++)
    {
        const float fSquared = (pkPoints[i] - m_Center).SquaredLength();
        if (fSquared > fMaxSquared)
            fMaxSquared = fSquared;
    }
    m_fRadius = NiSqrt(fMaxSquared);
}

// Each merge works on the result so far, so the order can change the outcome. A sphere of radius 0
// is not skipped but merged as a point. This sphere is overwritten first, so it must not be a
// later element of the array.
void BoundingSphere::ComputeFromSpheres(uint32_t uiCount, const BoundingSphere* pkSpheres)
{
    if (uiCount == 0 || !pkSpheres)
    {
        *this = BoundingSphere();
        return;
    }
    *this = pkSpheres[0];
    for (uint32_t i = 1; i < uiCount; i++)
        Merge(pkSpheres[i]);
}

void BoundingSphere::Merge(const BoundingSphere& kOther)
{
    const NiPoint3 kDiff = m_Center - kOther.m_Center;
    const float fDistSquared = kDiff.SquaredLength();
    const float fRadiusDiff = kOther.m_fRadius - m_fRadius;
    const float fRadiusDiffSquared = fRadiusDiff * fRadiusDiff;

    // One sphere holds the other when the radii differ by at least the centre distance. Squaring
    // loses the sign, so the sign of fRadiusDiff tells which one is larger.
    if (fRadiusDiff >= 0.0f && fRadiusDiffSquared >= fDistSquared)
    {
        // The other sphere contains this one.
        *this = kOther;
        return;
    }
    if (fRadiusDiff < 0.0f && fRadiusDiffSquared >= fDistSquared)
        return; // this sphere contains the other one

    const float fDist = NiSqrt(fDistSquared);
    // Moves the centre along the line of centres so that the new sphere touches the far side of
    // both. Radius 1 at x = 0 and radius 2 at x = 5 give 5 - 5 * 0.4 = 3 with radius 4, covering
    // -1 to 7. For nearly equal centres the division is skipped and the centre stays.
    if (fDist > 1e-6f)
        m_Center = kOther.m_Center + kDiff * ((fDist - fRadiusDiff) / (2.0f * fDist));
    m_fRadius = (fDist + m_fRadius + kOther.m_fRadius) * 0.5f;
}

bool BoundingSphere::Contains(const BoundingSphere& kOther) const
{
    // The tolerance is an absolute length, not scaled by the radius; it absorbs rounding when the
    // spheres touch from inside.
    return m_fRadius + 1e-4f >= (m_Center - kOther.m_Center).Length() + kOther.m_fRadius;
}

bool BoundingSphere::IsContainedBy(const BoundingSphere& kOther) const
{
    return kOther.m_fRadius + 1e-4f >= (m_Center - kOther.m_Center).Length() + m_fRadius;
}

BoundingSphere BoundingSphere::Transformed(const SpatialTransform& kTransform) const
{
    return BoundingSphere(kTransform * m_Center, kTransform.m_fScale * m_fRadius);
}

int32_t BoundingSphere::WhichSide(const Plane& kPlane) const
{
    const float fDistance = kPlane.Distance(m_Center);
    // Touching counts as being on a side: with radius 2, distance -2 is negative and 1.5 is
    // neither. A sphere of radius 0 therefore always gets a side, the negative one when it lies on
    // the plane.
    if (fDistance <= -m_fRadius)
        return Plane::NEGATIVE_SIDE;
    if (fDistance >= m_fRadius)
        return Plane::POSITIVE_SIDE;
    return Plane::NO_SIDE;
}

bool BoundingSphere::TestIntersect(float fTime, const BoundingSphere& kS0, const NiPoint3& kVel0,
                                   const BoundingSphere& kS1, const NiPoint3& kVel1)
{
    // Seen from sphere 0 only sphere 1 moves. fB is negative while the centres approach, and they
    // are closest at time -fB / fA.
    const NiPoint3 kW = kVel1 - kVel0;
    const float fA = kW.Dot(kW);
    const NiPoint3 kD = kS1.m_Center - kS0.m_Center;
    const float fC = kD.Dot(kD);
    const float fR = kS0.m_fRadius + kS1.m_fRadius;
    const float fRSquared = fR * fR;
    const float fB = kD.Dot(kW);

    if (fA <= 0.0f || fB > 0.0f)
        return fRSquared >= fC; // not approaching: only the start counts
    // Example: radii 1, sphere 1 at x = 10 moving at -2 towards a resting sphere 0, so fA = 4, fB
    // = -20, fC = 100. For fTime = 3 the squared distance at the end is 100 + 3 * (12 - 40) = 16,
    // above 4, so they do not meet.
    if (fB < -fA * fTime)
        return fRSquared >=
               fC + fTime * (fA * fTime + 2.0f * fB); // closest approach after the span
    // The smallest squared distance is fC - fB * fB / fA; both sides are multiplied by the
    // positive fA to avoid the division.
    return fA * fRSquared >= fA * fC - fB * fB;
}

// Solves the same quadratic for its first root. The outputs are written only when the result is
// true, and the normals only when bCalcNormals is set.
bool BoundingSphere::FindIntersect(float fTime, const BoundingSphere& kS0, const NiPoint3& kVel0,
                                   const BoundingSphere& kS1, const NiPoint3& kVel1,
                                   float& fIntersectTime, NiPoint3& kIntersectPoint,
                                   bool bCalcNormals, NiPoint3& kNormal0, NiPoint3& kNormal1)
{
    const NiPoint3 kW = kVel1 - kVel0;
    const float fA = kW.Dot(kW);
    const NiPoint3 kD = kS1.m_Center - kS0.m_Center;
    const float fC = kD.Dot(kD);
    const float fR = kS0.m_fRadius + kS1.m_fRadius;
    const float fRSquared = fR * fR;
    const float fB = kD.Dot(kW);

    auto TouchingAtStart = [&]()
    {
        fIntersectTime = 0.0f;
        // Spheres that already overlap have no single contact point, so the midpoint of the
        // centres stands for it, whatever the radii.
        kIntersectPoint = (kS0.m_Center + kS1.m_Center) * 0.5f;
        if (bCalcNormals)
        {
            kNormal0 = kD;
            kNormal0.Normalize();
            kNormal1 = -kNormal0;
        }
        return true;
    };

    if (fA <= 0.0f || fB > 0.0f)
    {
        if (fC <= fRSquared)
            return TouchingAtStart();
        return false;
    }

    // Still closing in at the end of the span and not yet touching. A pair overlapping at the
    // start cannot be rejected here, since its distance only shrinks until then.
    if (fB < -fA * fTime && fC + fTime * (2.0f * fB + fA * fTime) > fRSquared)
        return false;

    const float fCPrime = fC - fRSquared;
    const float fDisc = fB * fB - fCPrime * fA;
    if (fDisc < 0.0f)
        return false;

    if (fCPrime <= 0.0f)
        return TouchingAtStart();

    // The smaller root is the moment of first contact. With radii 1, a gap of 10 and a closing
    // speed of 2: fCPrime = 96, fDisc = 16, so fT = -(4 - 20) / 4 = 4, when the centres are 2
    // apart.
    float fT = -(NiSqrt(fDisc) + fB) / fA;
    // Rounding can push the root slightly outside the span, so it is clamped to 0..fTime.
    if (fT < 0.0f)
        fT = 0.0f;
    else if (fT > fTime)
        fT = fTime;
    fIntersectTime = fT;

    const NiPoint3 kDAtContact = kD + kW * fT;
    // Two points (radius sum 0) meet where their centres meet.
    const float fShare = fR > 0.0f ? kS0.m_fRadius / fR : 0.0f;
    // Starts at sphere 0's centre at contact time and goes its share of the radius sum towards
    // sphere 1: a quarter of the way for radii 1 and 3.
    kIntersectPoint = kS0.m_Center + kVel0 * fT + kDAtContact * fShare;
    if (bCalcNormals)
    {
        kNormal0 = kDAtContact;
        kNormal0.Normalize();
        kNormal1 = -kNormal0;
    }
    return true;
}

// The caller must provide STREAM_SIZE readable bytes; no length is checked.
void BoundingSphere::ReadFromBytes(const uint8_t* pIn)
{
    m_Center.ReadFromBytes(pIn);
    m_fRadius = LoadFloatLE(pIn + NiPoint3::STREAM_SIZE);
}

void BoundingSphere::WriteToBytes(uint8_t* pOut) const
{
    m_Center.WriteToBytes(pOut);
    SaveFloatLE(pOut + NiPoint3::STREAM_SIZE, m_fRadius);
}

char* BoundingSphere::FormatViewerString(const char* pcLabel) const
{
    // A null label is printed as an empty one, because %s must not be given a null pointer.
    return FormatMathText("%s = (%g, %g, %g) , %g", pcLabel ? pcLabel : "", m_Center.x, m_Center.y,
                          m_Center.z, m_fRadius);
}
