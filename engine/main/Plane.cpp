/*
 * Builds a plane from three points and converts it to bytes and text.
 */
#include "engine/main/Plane.h"

void Plane::FromPoints(const NiPoint3& kP0, const NiPoint3& kP1, const NiPoint3& kP2)
{
    // Points (0,0,0), (1,0,0), (1,1,0) give edges (1,0,0) and (0,1,0), so the normal is (0,0,1)
    // and the constant 0.
    m_Normal = (kP1 - kP0).UnitCross(kP2 - kP1);
    m_fConstant = m_Normal.Dot(kP0);
}

void Plane::ReadFromBytes(const uint8_t* pIn)
{
    m_Normal.ReadFromBytes(pIn);
    m_fConstant = LoadFloatLE(pIn + NiPoint3::STREAM_SIZE);
}

void Plane::WriteToBytes(uint8_t* pOut) const
{
    m_Normal.WriteToBytes(pOut);
    SaveFloatLE(pOut + NiPoint3::STREAM_SIZE, m_fConstant);
}

char* Plane::FormatViewerString() const
{
    return FormatMathText("(%g,%g,%g), %g", m_Normal.x, m_Normal.y, m_Normal.z, m_fConstant);
}
