/*
 * Decides by dot and cross products whether a ray meets a sphere or a triangle. Both tests compare
 * undivided values first, and the triangle test divides once, after a hit is certain.
 */
#include "engine/collision/RayIntersection.h"

#include "engine/main/BoundingSphere.h"

bool RayHitsBound(const BoundingSphere& kWorldBound, const NiPoint3& kOrigin,
                  const NiPoint3& kDirection)
{
    const NiPoint3 kDiff = kOrigin - kWorldBound.m_Center;
    const float fK = kDiff.SquaredLength() - kWorldBound.m_fRadius * kWorldBound.m_fRadius;
    if (fK <= 0.0f)
        return true;
    const float fM = kDiff.Dot(kDirection);
    if (fM >= 0.0f)
        return false;
    // The discriminant test without a root, valid for a direction of any length. Centre 5 away,
    // radius 3: fK is 16, so a unit direction needs fM <= -4 to hit, and -4 itself is the tangent.
    return kDirection.SquaredLength() * fK <= fM * fM;
}

bool RayTriangleIntersect(const NiPoint3& kOrigin, const NiPoint3& kDirection, const NiPoint3& kV0,
                          const NiPoint3& kV1, const NiPoint3& kV2, bool bCullBackFaces,
                          NiPoint3& kPoint, float& fT, float& fU, float& fV)
{
    const NiPoint3 kE1 = kV1 - kV0;
    const NiPoint3 kE2 = kV2 - kV0;
    const NiPoint3 kH = kDirection.Cross(kE2);
    const float fDet = kH.Dot(kE1);
    const NiPoint3 kT = kOrigin - kV0;

    float u, v, t;
    // u, v and t are still scaled by fDet here, so the limits are 0 and fDet instead of 0 and 1.
    if (fDet >= 1e-5f)
    {
        u = kT.Dot(kH);
        if (u < 0.0f || u > fDet)
            return false;
        const NiPoint3 kQ = kT.Cross(kE1);
        v = kQ.Dot(kDirection);
        if (v < 0.0f || u + v > fDet)
            return false;
        t = kQ.Dot(kE2);
        if (t < 0.0f)
            return false;
    }
    else if (fDet <= -1e-5f && !bCullBackFaces)
    {
        // With a negative fDet the scaled values change sign, so every comparison of the front
        // case is turned round.
        u = kT.Dot(kH);
        if (u > 0.0f || u < fDet)
            return false;
        const NiPoint3 kQ = kT.Cross(kE1);
        v = kQ.Dot(kDirection);
        if (v > 0.0f || u + v < fDet)
            return false;
        t = kQ.Dot(kE2);
        if (t > 0.0f)
            return false;
    }
    else
    {
        return false;
    }

    const float fInv = 1.0f / fDet;
    fT = t * fInv;
    fU = u * fInv;
    fV = v * fInv;
    kPoint = kOrigin + kDirection * fT;
    return true;
}
