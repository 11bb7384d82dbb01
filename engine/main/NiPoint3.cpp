/*
 * Holds the longer vector operations: normalising, batch work on arrays, the byte form and the
 * viewer text. Normalize and UnitCross use the exact length and treat anything up to 1e-6 as zero,
 * while NormalizeFast trades accuracy for FastSqrt and gives up only on a squared length of
 * exactly 0.
 */
#include "engine/main/NiPoint3.h"

// Parallel or very short inputs have no usable normal and give the zero vector, so callers must
// expect a result that is not of unit length.
NiPoint3 NiPoint3::UnitCross(const NiPoint3& kP) const
{
    NiPoint3 kCross = Cross(kP);
    const float fLength = kCross.Length();
    if (fLength > 1e-6f)
        return NiPoint3(kCross.x / fLength, kCross.y / fLength, kCross.z / fLength);
    return NiPoint3(0.0f, 0.0f, 0.0f);
}

float NiPoint3::Normalize()
{
    const float fLength = Length();
    if (fLength > 1e-6f)
    {
        x /= fLength;
        y /= fLength;
        z /= fLength;
        return fLength;
    }
    x = y = z = 0.0f;
    return 0.0f;
}

void NiPoint3::NormalizeFast()
{
    const float fSquared = x * x + y * y + z * z;
    // Guards the division below. Components so small that their squares underflow to 0 also end
    // here, which is why they are cleared explicitly.
    if (fSquared == 0.0f)
    {
        x = y = z = 0.0f;
        return;
    }
    const float fInv = 1.0f / FastSqrt(fSquared);
    x *= fInv;
    y *= fInv;
    z *= fInv;
}

void NiPoint3::NormalizeArrayFast(NiPoint3* pkVectors, uint32_t uiCount, uint32_t uiStride)
{
    // The stride need not be a multiple of the float size: copy in and out.
    unsigned char* pucCursor = reinterpret_cast<unsigned char*>(pkVectors);
    for (uint32_t i = 0; i < uiCount; i++, pucCursor += uiStride)
    {
        NiPoint3 kV;
        std::memcpy(&kV, pucCursor, sizeof(kV));
        kV.NormalizeFast();
        std::memcpy(pucCursor, &kV, sizeof(kV));
    }
}

void NiPoint3::AddScaledArray(NiPoint3* pkDest, float fFactor, const NiPoint3* pkSource,
                              uint32_t uiCount)
{
    for (uint32_t i = 0; i < uiCount; i++)
    {
        pkDest[i].x += fFactor * pkSource[i].x;
        pkDest[i].y += fFactor * pkSource[i].y;
        pkDest[i].z += fFactor * pkSource[i].z;
    }
}

void NiPoint3::BlendArray(NiPoint3* pkDest, float fFactor, const NiPoint3* pkSource,
                          uint32_t uiCount)
{
    // The factor weighs the old destination, not the source: with 0.25, a destination of 8 and a
    // source of 4 give 2 + 3 = 5.
    const float fOther = 1.0f - fFactor;
    for (uint32_t i = 0; i < uiCount; i++)
    {
        pkDest[i].x = fFactor * pkDest[i].x + fOther * pkSource[i].x;
        pkDest[i].y = fFactor * pkDest[i].y + fOther * pkSource[i].y;
        pkDest[i].z = fFactor * pkDest[i].z + fOther * pkSource[i].z;
    }
}

void NiPoint3::ReadFromBytes(const uint8_t* pIn)
{
    x = LoadFloatLE(pIn);
    y = LoadFloatLE(pIn + 4);
    z = LoadFloatLE(pIn + 8);
}

void NiPoint3::WriteToBytes(uint8_t* pOut) const
{
    SaveFloatLE(pOut, x);
    SaveFloatLE(pOut + 4, y);
    SaveFloatLE(pOut + 8, z);
}

char* NiPoint3::FormatViewerString(const char* pcLabel) const
{
    // A null label is replaced because %s needs a valid string.
    return FormatMathText("%s = (%g,%g,%g)", pcLabel ? pcLabel : "", x, y, z);
}
