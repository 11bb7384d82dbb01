/*
 * Rotates or fully transforms arrays of points through two replaceable function pointers. Both
 * start at the plain versions, and SelectPointTransforms switches them together according to the
 * processor. The specialised versions work in groups of four with a tail loop for the rest, and
 * all versions accept the source array as destination.
 */
#include "engine/main/VectorBatch.h"

#include "engine/main/Matrix33.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/ProcessorDetection.h"
#include "engine/main/SpatialTransform.h"

// Function addresses are constant initialisers, so calls made before SelectPointTransforms already
// work.
BatchRotatePointsFunction BatchRotatePoints = BatchRotatePointsPlain;
BatchTransformPointsFunction BatchTransformPoints = BatchTransformPointsPlain;

namespace
{
// M * p + t, written out so that the four-wide loop and its tail share one expression.
inline void AffinePoint(const float (&m)[3][3], const NiPoint3& kT, const NiPoint3& kP,
                        NiPoint3& kOut)
{
    // kOut must not be the same object as kP: x is written before the y and z rows read it.
    // Callers therefore pass local copies.
    kOut.x = m[0][0] * kP.x + m[0][1] * kP.y + m[0][2] * kP.z + kT.x;
    kOut.y = m[1][0] * kP.x + m[1][1] * kP.y + m[1][2] * kP.z + kT.y;
    kOut.z = m[2][0] * kP.x + m[2][1] * kP.y + m[2][2] * kP.z + kT.z;
}

inline void LinearPoint(const float (&m)[3][3], const NiPoint3& kP, NiPoint3& kOut)
{
    kOut.x = m[0][0] * kP.x + m[0][1] * kP.y + m[0][2] * kP.z;
    kOut.y = m[1][0] * kP.x + m[1][1] * kP.y + m[1][2] * kP.z;
    kOut.z = m[2][0] * kP.x + m[2][1] * kP.y + m[2][2] * kP.z;
}
} // namespace

void BatchRotatePointsPlain(uint16_t usCount, const NiPoint3* pkSource, NiPoint3* pkDest,
                            const Matrix33& kM)
{
    for (uint32_t i = 0; i < usCount; i++)
        pkDest[i] = kM.MultiplyVector(pkSource[i]);
}

void BatchTransformPointsPlain(uint16_t usCount, const NiPoint3* pkSource, NiPoint3* pkDest,
                               const SpatialTransform& kTransform)
{
    const Matrix33& kM = kTransform.m_Rotate;
    const NiPoint3& kT = kTransform.m_Translate;
    const float fS = kTransform.m_fScale;
    for (uint32_t i = 0; i < usCount; i++)
    {
        // A rotated point (1, 2, 3) with scale 2 and translation (10, 0, 0) ends as (12, 4, 6).
        const NiPoint3 kRotated = kM.MultiplyVector(pkSource[i]);
        pkDest[i] =
            NiPoint3(kRotated.x * fS + kT.x, kRotated.y * fS + kT.y, kRotated.z * fS + kT.z);
    }
}

void BatchRotatePointsSpecialised(uint16_t usCount, const NiPoint3* pkSource, NiPoint3* pkDest,
                                  const Matrix33& kM)
{
    uint32_t i = 0;
    // Clears the two low bits: a count of 10 gives 8, leaving points 8 and 9 to the tail loop, and
    // a count of 3 goes wholly to the tail.
    const uint32_t uiQuads = usCount & ~3u;
    for (; i < uiQuads; i += 4)
    {
        // Read all four first: the destination may be the source.
        const NiPoint3 kP0 = pkSource[i], kP1 = pkSource[i + 1], kP2 = pkSource[i + 2],
                       kP3 = pkSource[i + 3];
        LinearPoint(kM.m, kP0, pkDest[i]);
        LinearPoint(kM.m, kP1, pkDest[i + 1]);
        LinearPoint(kM.m, kP2, pkDest[i + 2]);
        LinearPoint(kM.m, kP3, pkDest[i + 3]);
    }
    for (; i < usCount; i++)
    {
        const NiPoint3 kP = pkSource[i];
        LinearPoint(kM.m, kP, pkDest[i]);
    }
}

void BatchTransformPointsSpecialised(uint16_t usCount, const NiPoint3* pkSource, NiPoint3* pkDest,
                                     const SpatialTransform& kTransform)
{
    // Folding the scale into the matrix once saves three multiplications per point. The different
    // order of rounding can change the last bits compared with the plain version.
    const Matrix33 kScaled = kTransform.m_Rotate.MultiplyScalar(kTransform.m_fScale);
    const NiPoint3& kT = kTransform.m_Translate;
    uint32_t i = 0;
    const uint32_t uiQuads = usCount & ~3u;
    for (; i < uiQuads; i += 4)
    {
        // The copies cover a destination equal to the source. One shifted ahead by a single point
        // would overwrite point 4 before the next group reads it.
        const NiPoint3 kP0 = pkSource[i], kP1 = pkSource[i + 1], kP2 = pkSource[i + 2],
                       kP3 = pkSource[i + 3];
        AffinePoint(kScaled.m, kT, kP0, pkDest[i]);
        AffinePoint(kScaled.m, kT, kP1, pkDest[i + 1]);
        AffinePoint(kScaled.m, kT, kP2, pkDest[i + 2]);
        AffinePoint(kScaled.m, kT, kP3, pkDest[i + 3]);
    }
    for (; i < usCount; i++)
    {
        const NiPoint3 kP = pkSource[i];
        AffinePoint(kScaled.m, kT, kP, pkDest[i]);
    }
}

void SelectPointTransforms()
{
    // Starting from the plain pair makes repeated calls give the same result. These are ordinary
    // globals, so no other thread may be calling through them meanwhile.
    BatchRotatePoints = BatchRotatePointsPlain;
    BatchTransformPoints = BatchTransformPointsPlain;
    const uint32_t uiKind = GetProcessorKind();
    // Relies on the numeric order of the processor constants: a kind numbered between these two
    // gets the specialised pair.
    if (uiKind >= PROCESSOR_PENTIUM && uiKind <= PROCESSOR_3DNOW)
    {
        BatchRotatePoints = BatchRotatePointsSpecialised;
        BatchTransformPoints = BatchTransformPointsSpecialised;
    }
}
