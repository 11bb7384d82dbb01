/*
 * Decides whether two moving triangles meet and, on request, when and where. The constructor turns
 * the pair into edges, normals and a relative motion in which triangle 0 stands still. Test and
 * Find both go through RunAxes, which projects the triangles on one axis after another and stops
 * at the first that keeps them apart. Find also remembers the axis whose gap closed last, and
 * ContactPoint reads from its sorted projections which features touch. The point itself is built
 * from actual positions at the contact time, not from the relative ones.
 */
#include "engine/collision/TrianglePairIntersector.h"

#include <initializer_list>

namespace
{
// Axis codes are nonzero bits, which leaves 0 free to mean that no axis set a contact time.
constexpr uint32_t kAxisN0 = 1u << 0;
constexpr uint32_t kAxisN1 = 1u << 1;
// Edge pairs: bits 2..10; in-plane axes: bits 11..16.
constexpr uint32_t EdgeAxis(int i, int j)
{
    // Pair (1, 2) gives bit 2 + 3 + 2 = 7, and the last pair, (2, 2), gives bit 10, just below the
    // in-plane axes.
    return 1u << (2 + 3 * i + j);
}
constexpr uint32_t InPlaneAxis(int k)
{
    return 1u << (11 + k);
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
} // namespace

TrianglePairIntersector::TrianglePairIntersector(const NiPoint3* pkV0, const NiPoint3* pkV1,
                                                 const NiPoint3* pkV2, const NiPoint3* pkVelocity0,
                                                 const NiPoint3* pkU0, const NiPoint3* pkU1,
                                                 const NiPoint3* pkU2, const NiPoint3* pkVelocity1)
    : m_apkV{pkV0, pkV1, pkV2}, m_pkVelocity0(pkVelocity0), m_apkU{pkU0, pkU1, pkU2},
      m_pkVelocity1(pkVelocity1)
{
    // Offset and velocity of triangle 1 as seen from triangle 0. Contact points read the vertices
    // and velocities again through the stored pointers, so those values must not change between
    // construction and Find.
    m_kD = *pkU0 - *pkV0;
    m_kW = *pkVelocity1 - *pkVelocity0;
    m_akE[0] = *pkV1 - *pkV0;
    m_akE[1] = *pkV2 - *pkV0;
    m_akE[2] = m_akE[1] - m_akE[0];
    // Left unnormalised: axis length scales gap and speed alike, so the contact time does not
    // depend on it, and the inside tests need exactly this cross product of the two edges.
    m_kN0 = m_akE[0].Cross(m_akE[1]);
    m_akF[0] = *pkU1 - *pkU0;
    m_akF[1] = *pkU2 - *pkU0;
    m_akF[2] = m_akF[1] - m_akF[0];
    m_kN1 = m_akF[0].Cross(m_akF[1]);
}

void TrianglePairIntersector::Configuration::Sort(float f0, float f1, float f2)
{
    m_afValue[0] = f0;
    m_afValue[1] = f1;
    m_afValue[2] = f2;
    m_aiVertex[0] = 0;
    m_aiVertex[1] = 1;
    m_aiVertex[2] = 2;
    // Insertion sort: ties keep the earlier vertex first.
    for (int i = 1; i < 3; ++i)
    {
        for (int j = i; j > 0 && m_afValue[j] < m_afValue[j - 1]; --j)
        {
            const float f = m_afValue[j];
            m_afValue[j] = m_afValue[j - 1];
            m_afValue[j - 1] = f;
            const int v = m_aiVertex[j];
            m_aiVertex[j] = m_aiVertex[j - 1];
            m_aiVertex[j - 1] = v;
        }
    }
}

// Compares the two spans at time 0 and, if there is a gap, again at m_fTMax. With spans [0, 2] and
// [5, 6], speed -4 and m_fTMax 1, the lower end 5 moves to 1, no longer above 2, so the axis does
// not separate. Spans that just touch count as meeting, and a zero-length axis projects everything
// to 0 and cannot separate.
bool TrianglePairIntersector::AxisTest(const NiPoint3& kAxis, float f00, float f01, float f02,
                                       float f10, float f11, float f12, const NiPoint3& kW)
{
    const float fMin0 = Min3(f00, f01, f02), fMax0 = Max3(f00, f01, f02);
    const float fMin1 = Min3(f10, f11, f12), fMax1 = Max3(f10, f11, f12);
    const float fSpeed = kW.Dot(kAxis);
    if (fMin1 > fMax0)
        return !(fMin1 + fSpeed * m_fTMax > fMax0);
    if (fMax1 < fMin0)
        return !(fMax1 + fSpeed * m_fTMax < fMin0);
    return true;
}

bool TrianglePairIntersector::AxisFind(uint32_t uiCode, const NiPoint3& kAxis, float f00, float f01,
                                       float f02, float f10, float f11, float f12,
                                       const NiPoint3& kW)
{
    const float fMin0 = Min3(f00, f01, f02), fMax0 = Max3(f00, f01, f02);
    const float fMin1 = Min3(f10, f11, f12), fMax1 = Max3(f10, f11, f12);
    const float fSpeed = kW.Dot(kAxis);
    float fTime;
    if (fMin1 > fMax0)
    {
        if (fMin1 + fSpeed * m_fTMax > fMax0)
            return false;
        // The gap has closed by m_fTMax, so fSpeed must be negative here and the division is
        // defined. Spans [0, 2] and [5, 6] at speed -4 give (2 - 5) / -4 = 0.75.
        fTime = (fMax0 - fMin1) / fSpeed;
    }
    else if (fMax1 < fMin0)
    {
        if (fMax1 + fSpeed * m_fTMax < fMin0)
            return false;
        fTime = (fMin0 - fMax1) / fSpeed;
    }
    else
    {
        return true;
    }
    // Contact needs every axis to have closed, so the latest closing time wins: 0.2 on one axis
    // and 0.5 on another give 0.5. On a tie the axis tried earlier stays, and an axis that
    // overlaps at the start records nothing.
    if (fTime > m_fFirstTime)
    {
        m_fFirstTime = fTime;
        m_uiContactAxis = uiCode;
        m_kConfig0.Sort(f00, f01, f02);
        m_kConfig1.Sort(f10, f11, f12);
    }
    return true;
}

bool TrianglePairIntersector::RunAxes(bool bFind)
{
    // Working copies, since the parallel branch changes them and the next call must start from the
    // constructor's values. The lambda captures them by reference and so sees the change.
    NiPoint3 kD = m_kD;
    NiPoint3 kW = m_kW;
    // The projections of both triangles (relative to V0) on an axis.
    auto Axis = [&](uint32_t uiCode, const NiPoint3& kL)
    {
        const float fD = kL.Dot(kD);
        const float f00 = 0.0f, f01 = kL.Dot(m_akE[0]), f02 = kL.Dot(m_akE[1]);
        const float f10 = fD, f11 = fD + kL.Dot(m_akF[0]), f12 = fD + kL.Dot(m_akF[1]);
        return bFind ? AxisFind(uiCode, kL, f00, f01, f02, f10, f11, f12, kW)
                     : AxisTest(kL, f00, f01, f02, f10, f11, f12, kW);
    };

    if (!Axis(kAxisN0, m_kN0) || !Axis(kAxisN1, m_kN1))
        return false;

    const NiPoint3 kE = m_kN0.Cross(m_kN1);
    // For parallel planes all edge cross products point along the shared normal and would add
    // nothing, so in-plane axes take over. The normals carry their length, so triangle size weighs
    // in this comparison as well as the angle.
    if (kE.SquaredLength() > TOLERANCE)
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                if (!Axis(EdgeAxis(i, j), m_akE[i].Cross(m_akF[j])))
                    return false;
            }
        }
        return true;
    }

    // Parallel planes: triangle 1 moves to the moment its plane reaches triangle 0's, and the
    // rest is static.
    const float fNW = m_kN0.Dot(kW);
    if (NiAbs(fNW) > TOLERANCE)
    {
        // Solves N0 . (D + u W) = 0. With N0 = (0, 0, 1), D = (0, 0, 3) and W = (1, 0, -2), u is
        // 1.5 and D becomes (1.5, 0, 0).
        const float u = -m_kN0.Dot(kD) / fNW;
        kD += kW * u;
        // Without velocity a gap on an in-plane axis cannot close, so these axes either reject the
        // pair or record nothing, and the contact time stays the one found on the normals. When
        // the motion runs within the planes, W is kept and they can set the time.
        kW = NiPoint3::ZERO;
    }
    for (int k = 0; k < 3; ++k)
    {
        if (!Axis(InPlaneAxis(k), m_kN1.Cross(m_akF[k])))
            return false;
    }
    for (int k = 0; k < 3; ++k)
    {
        if (!Axis(InPlaneAxis(3 + k), m_kN0.Cross(m_akE[k])))
            return false;
    }
    return true;
}

bool TrianglePairIntersector::Test(float fTMax)
{
    m_fTMax = fTMax;
    return RunAxes(false);
}

bool TrianglePairIntersector::Find(float fTMax, float& rfTime, NiPoint3& rkPoint, bool bCalcNormals,
                                   NiPoint3& rkNormal0, NiPoint3& rkNormal1)
{
    m_fTMax = fTMax;
    // Cleared on each call so that an earlier result cannot outlast it. The output arguments are
    // written only when contact is found.
    m_fFirstTime = 0.0f;
    m_uiContactAxis = 0;
    if (!RunAxes(true))
        return false;
    rfTime = m_fFirstTime;
    rkPoint = ContactPoint();
    if (bCalcNormals)
    {
        rkNormal0 = m_kN0;
        rkNormal0.Normalize();
        rkNormal1 = m_kN1;
        rkNormal1.Normalize();
    }
    return true;
}

// ---- contact point -------------------------------------------------------------------------

NiPoint3 TrianglePairIntersector::At0(int i) const
{
    return *m_apkV[i] + *m_pkVelocity0 * m_fFirstTime;
}

NiPoint3 TrianglePairIntersector::At1(int i) const
{
    return *m_apkU[i] + *m_pkVelocity1 * m_fFirstTime;
}

NiPoint3 TrianglePairIntersector::ContactPoint() const
{
    if (m_uiContactAxis == 0)
    {
        // No axis set a time, so the triangles already meet at the start. The answer is the
        // centroid of the triangle with the shorter normal, which is the one of smaller area;
        // equal areas pick triangle 0.
        if (m_kN1.SquaredLength() < m_kN0.SquaredLength())
            return (*m_apkU[0] + *m_apkU[1] + *m_apkU[2]) * (1.0f / 3.0f);
        return (*m_apkV[0] + *m_apkV[1] + *m_apkV[2]) * (1.0f / 3.0f);
    }

    const Configuration& c0 = m_kConfig0;
    const Configuration& c1 = m_kConfig1;
    // The stored projections date from time 0, when this axis still had a gap, so their order
    // tells which side triangle 1 comes from.
    if (c1.m_afValue[0] > c0.m_afValue[2])
    {
        // Triangle 1 above: triangle 0's highest feature meets triangle 1's lowest.
        if (c0.SingleHigh())
            return At0(c0.m_aiVertex[2]);
        // The two highest projections are equal here. Values such as (0, 4, 4) mean an edge leads,
        // while (4, 4, 4) means the whole face does; the comparisons are exact.
        if (!c0.Level())
        {
            if (c1.SingleLow())
                return At1(c1.m_aiVertex[0]);
            if (!c1.Level())
                return EdgeEdgePoint(c0.m_aiVertex[1], c0.m_aiVertex[2], c1.m_aiVertex[0],
                                     c1.m_aiVertex[1]);
            return EdgeFacePoint(true, c0.m_aiVertex[1], c0.m_aiVertex[2]);
        }
        if (c1.SingleLow())
            return At1(c1.m_aiVertex[0]);
        if (!c1.Level())
            return EdgeFacePoint(false, c1.m_aiVertex[0], c1.m_aiVertex[1]);
        return FaceFacePoint();
    }

    // Triangle 1 below: triangle 0's lowest feature meets triangle 1's highest.
    if (c0.SingleLow())
        return At0(c0.m_aiVertex[0]);
    if (!c0.Level())
    {
        if (c1.SingleHigh())
            return At1(c1.m_aiVertex[2]);
        if (!c1.Level())
            return EdgeEdgePoint(c0.m_aiVertex[0], c0.m_aiVertex[1], c1.m_aiVertex[1],
                                 c1.m_aiVertex[2]);
        return EdgeFacePoint(true, c0.m_aiVertex[0], c0.m_aiVertex[1]);
    }
    if (c1.SingleHigh())
        return At1(c1.m_aiVertex[2]);
    if (!c1.Level())
        return EdgeFacePoint(false, c1.m_aiVertex[1], c1.m_aiVertex[2]);
    return FaceFacePoint();
}

NiPoint3 TrianglePairIntersector::EdgeEdgePoint(int iP, int iQ, int iR, int iS) const
{
    const NiPoint3 kP = At0(iP);
    const NiPoint3 kQ = At0(iQ);
    const NiPoint3 kR = At1(iR);
    const NiPoint3 kS = At1(iS);
    const NiPoint3 kEdge = kQ - kP;
    const float a = kEdge.Dot(m_kN1);
    // Finds where the edge of triangle 0 pierces the plane of triangle 1. If P lies 2 above the
    // plane and Q 2 below, the quotient is 0.5 and the midpoint results. An edge running along the
    // plane has no such point, and an endpoint is chosen below.
    if (NiAbs(a) > TOLERANCE)
        return kP + kEdge * (m_kN1.Dot(kR - kP) / a);
    const float h = kEdge.Dot(kR - kP);
    const float k = kEdge.Dot(kS - kQ);
    if (h <= k)
        return h >= 0.0f ? kR : kP;
    return k >= 0.0f ? kS : kP;
}

namespace
{
// Strictly inside the face (F0, F1, F2 with unnormalised normal N): both edge coordinates
// above 0 and their sum below |N|^2.
bool StrictlyInside(const NiPoint3& kX, const NiPoint3& kF0, const NiPoint3& kA, const NiPoint3& kB,
                    const NiPoint3& kN)
{
    const NiPoint3 kR = kX - kF0;
    const float c1 = kR.Cross(kB).Dot(kN);
    const float c2 = kA.Cross(kR).Dot(kN);
    return c1 > 0.0f && c2 > 0.0f && c1 + c2 < kN.SquaredLength();
}

bool Inside(const NiPoint3& kX, const NiPoint3& kF0, const NiPoint3& kA, const NiPoint3& kB,
            const NiPoint3& kN)
{
    const NiPoint3 kR = kX - kF0;
    const float c1 = kR.Cross(kB).Dot(kN);
    const float c2 = kA.Cross(kR).Dot(kN);
    return c1 >= 0.0f && c2 >= 0.0f && c1 + c2 < kN.SquaredLength();
}

// The crossing of the segments P + s (Q - P) and R + u (S - R) in the plane of normal N.
bool Crossing(const NiPoint3& kP, const NiPoint3& kQ, const NiPoint3& kR, const NiPoint3& kS,
              const NiPoint3& kN, NiPoint3& rkPoint)
{
    const NiPoint3 kD1 = kQ - kP;
    const NiPoint3 kD2 = kS - kR;
    const float fDenom = kD1.Cross(kD2).Dot(kN);
    if (NiAbs(fDenom) <= TrianglePairIntersector::TOLERANCE)
        return false;
    const NiPoint3 kRP = kR - kP;
    // For P = (0, 0, 0), Q = (2, 0, 0), R = (1, -1, 0), S = (1, 1, 0) and N = (0, 0, 1), the
    // denominator is 4 and s and u are both 2 / 4 = 0.5, giving (1, 0, 0).
    const float s = kRP.Cross(kD2).Dot(kN) / fDenom;
    const float u = kRP.Cross(kD1).Dot(kN) / fDenom;
    if (s < 0.0f || s > 1.0f || u < 0.0f || u > 1.0f)
        return false;
    rkPoint = kP + kD1 * s;
    return true;
}
} // namespace

NiPoint3 TrianglePairIntersector::EdgeFacePoint(bool bEdgeOfTriangle0, int iP, int iQ) const
{
    const NiPoint3 kP = bEdgeOfTriangle0 ? At0(iP) : At1(iP);
    const NiPoint3 kQ = bEdgeOfTriangle0 ? At0(iQ) : At1(iQ);
    NiPoint3 akF[3];
    for (int i = 0; i < 3; ++i)
        akF[i] = bEdgeOfTriangle0 ? At1(i) : At0(i);
    const NiPoint3& kFaceNormal = bEdgeOfTriangle0 ? m_kN1 : m_kN0;
    const NiPoint3& kEdgeNormal = bEdgeOfTriangle0 ? m_kN0 : m_kN1;
    const NiPoint3 kA = akF[1] - akF[0];
    const NiPoint3 kB = akF[2] - akF[0];

    if (StrictlyInside(kP, akF[0], kA, kB, kFaceNormal))
        return kP;
    if (StrictlyInside(kQ, akF[0], kA, kB, kFaceNormal))
        return kQ;
    // The face's edges from its first vertex where they cross the edge triangle's plane.
    for (const NiPoint3* pkEdge : {&kA, &kB})
    {
        const float fDenom = kEdgeNormal.Dot(*pkEdge);
        if (NiAbs(fDenom) <= TOLERANCE)
            continue;
        // Fraction along the face edge at which it reaches the other plane. Both ends are
        // excluded, and if neither edge qualifies the face's first vertex is returned.
        const float s = kEdgeNormal.Dot(kP - akF[0]) / fDenom;
        if (s > 0.0f && s < 1.0f)
            return akF[0] + *pkEdge * s;
    }
    return akF[0];
}

NiPoint3 TrianglePairIntersector::FaceFacePoint() const
{
    NiPoint3 akV[3], akU[3];
    for (int i = 0; i < 3; ++i)
    {
        akV[i] = At0(i);
        akU[i] = At1(i);
    }
    const NiPoint3 kA0 = akV[1] - akV[0], kB0 = akV[2] - akV[0];
    // The order of the searches decides which of many shared points is reported: vertices of
    // triangle 1 first, then edge crossings, then vertices of triangle 0.
    for (const NiPoint3& kU : akU)
    {
        if (Inside(kU, akV[0], kA0, kB0, m_kN0))
            return kU;
    }
    static const int s_aiEdge[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& aiU : s_aiEdge)
    {
        for (const auto& aiV : s_aiEdge)
        {
            NiPoint3 kPoint;
            if (Crossing(akV[aiV[0]], akV[aiV[1]], akU[aiU[0]], akU[aiU[1]], m_kN0, kPoint))
                return kPoint;
        }
    }
    // Triangle 0 lies within triangle 1.
    const NiPoint3 kA1 = akU[1] - akU[0], kB1 = akU[2] - akU[0];
    for (const NiPoint3& kV : akV)
    {
        if (Inside(kV, akU[0], kA1, kB1, m_kN1))
            return kV;
    }
    // Reached when rounding or the half-open inside test leaves every search empty; the mean of
    // all six vertices still gives a point.
    return ((akV[0] + akV[1] + akV[2]) + (akU[0] + akU[1] + akU[2])) * (1.0f / 6.0f);
}
