/*
 * Computes an oriented box in up to three passes over the points. The first finds the coordinate
 * range and the sum, and flat or missing input leaves early with an axis-aligned box. The second
 * builds the covariance whose eigenvectors become the axes, and the third measures the points
 * along those axes.
 */
#include "engine/collision/BoxFit.h"

#include "engine/main/Matrix33.h"

namespace
{
void AxisAligned(const NiPoint3& kMin, const NiPoint3& kMax, NiPoint3& kCenter, NiPoint3 akAxis[3],
                 float afExtent[3])
{
    akAxis[0] = NiPoint3::UNIT_X;
    akAxis[1] = NiPoint3::UNIT_Y;
    akAxis[2] = NiPoint3::UNIT_Z;
    kCenter = (kMin + kMax) * 0.5f;
    afExtent[0] = (kMax.x - kMin.x) * 0.5f;
    afExtent[1] = (kMax.y - kMin.y) * 0.5f;
    afExtent[2] = (kMax.z - kMin.z) * 0.5f;
    for (int i = 0; i < 3; ++i)
    {
        // Only a half extent that is not above zero is replaced, which keeps a flat box from
        // having no thickness; 0.01 stays 0.01.
        if (!(afExtent[i] > 0.0f))
            afExtent[i] = 0.1f;
    }
}
} // namespace

void FitBoxToPoints(uint16_t usCount, const NiPoint3* pkPoints, NiPoint3& kCenter,
                    NiPoint3 akAxis[3], float afExtent[3])
{
    if (usCount == 0 || !pkPoints)
    {
        AxisAligned(NiPoint3::ZERO, NiPoint3::ZERO, kCenter, akAxis, afExtent);
        return;
    }

    NiPoint3 kMin = pkPoints[0];
    NiPoint3 kMax = pkPoints[0];
    NiPoint3 kSum;
    for (uint32_t i = 0; i < usCount; ++i)
    {
        const NiPoint3& kP = pkPoints[i];
        kSum += kP;
        kMin.x = kP.x < kMin.x ? kP.x : kMin.x;
        kMin.y = kP.y < kMin.y ? kP.y : kMin.y;
        kMin.z = kP.z < kMin.z ? kP.z : kMin.z;
        kMax.x = kP.x > kMax.x ? kP.x : kMax.x;
        kMax.y = kP.y > kMax.y ? kP.y : kMax.y;
        kMax.z = kP.z > kMax.z ? kP.z : kMax.z;
    }
    // The comparison is exact. A single point, or points that all coincide, also takes this way
    // out and gets 0.1 on all three axes.
    if (kMin.x == kMax.x || kMin.y == kMax.y || kMin.z == kMax.z)
    {
        AxisAligned(kMin, kMax, kCenter, akAxis, afExtent);
        return;
    }

    const NiPoint3 kMean = kSum / static_cast<float>(usCount);

    // Covariance of the points about their mean.
    Matrix33 kCovariance;
    for (uint32_t i = 0; i < usCount; ++i)
    {
        const NiPoint3 kD = pkPoints[i] - kMean;
        const float afD[3] = {kD.x, kD.y, kD.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                kCovariance.m[r][c] += afD[r] * afD[c];
    }
    kCovariance = kCovariance * (1.0f / static_cast<float>(usCount));

    float afEigenvalues[3];
    Matrix33 kEigenvectors;
    if (!kCovariance.EigenSolveSymmetric(afEigenvalues, kEigenvectors))
    {
        // No convergence: the coordinate axes serve.
        kEigenvectors = Matrix33::IDENTITY;
    }

    float afMin[3], afMax[3];
    for (int i = 0; i < 3; ++i)
    {
        // The eigenvectors are the rows of the matrix, not its columns.
        akAxis[i] = kEigenvectors.GetRow(i);
        afMin[i] = afMax[i] = (pkPoints[0] - kMean).Dot(akAxis[i]);
    }
    for (uint32_t n = 1; n < usCount; ++n)
    {
        const NiPoint3 kD = pkPoints[n] - kMean;
        for (int i = 0; i < 3; ++i)
        {
            const float fProj = kD.Dot(akAxis[i]);
            afMin[i] = fProj < afMin[i] ? fProj : afMin[i];
            afMax[i] = fProj > afMax[i] ? fProj : afMax[i];
        }
    }
    // The projections are relative to the mean, which need not lie midway. A range of -1 to 3 on
    // an axis gives half extent 2 and moves the centre by +1 along it.
    kCenter = kMean;
    for (int i = 0; i < 3; ++i)
    {
        afExtent[i] = (afMax[i] - afMin[i]) * 0.5f;
        kCenter += akAxis[i] * ((afMin[i] + afMax[i]) * 0.5f);
    }
}
