#pragma once
// Two triangles, each moving at constant velocity, tested by separating axes over a time
// interval [0, tmax]: the two normals, then the nine edge-pair axes, or, for (nearly) parallel
// planes, the six in-plane edge normals after moving triangle 1 to the moment its plane reaches
// triangle 0's. Test answers whether they meet; Find also gives the first time of contact, one
// contact point at that time and, when asked, the two unit normals.
//
// Built on the stack for one pair; it keeps only pointers to the vertex positions and
// velocities, which must outlive it.
#include "engine/main/NiPoint3.h"

#include <cstdint>

class TrianglePairIntersector
{
public:
    TrianglePairIntersector(const NiPoint3* pkV0, const NiPoint3* pkV1, const NiPoint3* pkV2,
                            const NiPoint3* pkVelocity0, const NiPoint3* pkU0, const NiPoint3* pkU1,
                            const NiPoint3* pkU2, const NiPoint3* pkVelocity1);

    // True when no axis separates the triangles during [0, fTMax].
    bool Test(float fTMax);
    // As Test; on true the first-contact time (0 when they meet at the start) and the point,
    // and with bCalcNormals the unit normals of triangle 0 and triangle 1.
    bool Find(float fTMax, float& rfTime, NiPoint3& rkPoint, bool bCalcNormals, NiPoint3& rkNormal0,
              NiPoint3& rkNormal1);

    // The shared tolerance of the parallel tests.
    static constexpr float TOLERANCE = 1e-5f;

private:
    // One triangle's three projections on an axis, ascending, with the vertex of each.
    struct Configuration
    {
        float m_afValue[3];
        int m_aiVertex[3];
        void Sort(float f0, float f1, float f2);
        bool SingleLow() const { return m_afValue[0] < m_afValue[1]; }
        bool SingleHigh() const { return m_afValue[2] > m_afValue[1]; }
        bool Level() const { return !SingleLow() && !SingleHigh(); }
    };

    // The interval test on one axis: triangle 0's projections relative to V0 and triangle
    // 1's; false when the axis separates.
    bool AxisTest(const NiPoint3& kAxis, float f00, float f01, float f02, float f10, float f11,
                  float f12, const NiPoint3& kW);
    bool AxisFind(uint32_t uiCode, const NiPoint3& kAxis, float f00, float f01, float f02,
                  float f10, float f11, float f12, const NiPoint3& kW);
    // Runs every axis; bFind records the first-contact data.
    bool RunAxes(bool bFind);

    NiPoint3 ContactPoint() const;
    NiPoint3 At0(int i) const;
    NiPoint3 At1(int i) const;
    NiPoint3 EdgeEdgePoint(int iP, int iQ, int iR, int iS) const;
    // An edge of one triangle against the other's face, both at the contact time.
    NiPoint3 EdgeFacePoint(bool bEdgeOfTriangle0, int iP, int iQ) const;
    NiPoint3 FaceFacePoint() const;

    const NiPoint3* m_apkV[3];
    const NiPoint3* m_pkVelocity0;
    const NiPoint3* m_apkU[3];
    const NiPoint3* m_pkVelocity1;
    NiPoint3 m_kD;
    NiPoint3 m_kW;
    NiPoint3 m_akE[3];
    NiPoint3 m_kN0;
    NiPoint3 m_akF[3];
    NiPoint3 m_kN1;

    float m_fTMax = 0.0f;
    float m_fFirstTime = 0.0f;
    uint32_t m_uiContactAxis = 0;
    Configuration m_kConfig0{};
    Configuration m_kConfig1{};
};
