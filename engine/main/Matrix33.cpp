/*
 * Does the arithmetic of 3x3 matrices, above all rotations: building them from angles, recovering
 * the angles, inverting, repairing, solving for eigenvectors and streaming. The rotation builders
 * share one sign convention, in which a turn about z has +sin in row 0, column 1, and the code
 * that extracts angles and axes depends on it. Each FromEulerAngles method passes its axis order
 * to EulerProduct, and its ToEulerAngles partner passes the matching elements to SolveEuler, so
 * the two must change together. Degenerate input is reported by a false result or, from Inverse,
 * by the zero matrix.
 */
#include "engine/main/Matrix33.h"

namespace
{
// The elementary rotation about axis 0 (x), 1 (y) or 2 (z).
Matrix33 AxisRotation(int iAxis, float fAngle)
{
    Matrix33 kR;
    switch (iAxis)
    {
    case 0:
        kR.MakeXRotation(fAngle);
        break;
    case 1:
        kR.MakeYRotation(fAngle);
        break;
    default:
        kR.MakeZRotation(fAngle);
        break;
    }
    return kR;
}

// Multiplies the elementary rotations from left to right, the first angle's matrix leftmost. The
// element choices in the ToEulerAngles methods hold for this order alone.
Matrix33 EulerProduct(int iFirst, int iSecond, int iThird, float fA1, float fA2, float fA3)
{
    return AxisRotation(iFirst, fA1) * AxisRotation(iSecond, fA2) * AxisRotation(iThird, fA3);
}

// a2 is already known; a1 = -atan(y1, x1), a3 = -atan(y3, x3) unless a2 sits at a pole, where
// a3 = 0 and a1 = g = atan(gy, gx) at the lower pole and -g at the upper one. For the orders
// whose elementary rotations combine the other way round at the poles (fPoleSign -1) the two
// signs swap, so that the angles found always rebuild the matrix.
bool SolveEuler(float fMiddle, float fY1, float fX1, float fY3, float fX3, float fGY, float fGX,
                float fPoleSign, float& fA1, float& fA2, float& fA3)
{
    fA2 = fMiddle;
    // Between the poles the cosine of the middle angle is positive. It is a common factor of both
    // arguments of each arctangent, so it cancels and the outer angles are unique.
    if (fMiddle > -HALF_PI && fMiddle < HALF_PI)
    {
        fA1 = -FastAtan2(fY1, fX1);
        fA3 = -FastAtan2(fY3, fX3);
        return true;
    }
    const float fG = fPoleSign * FastAtan2(fGY, fGX);
    fA1 = fMiddle <= -HALF_PI ? fG : -fG;
    // At a pole the outer angles turn about the same line and just their combination is known.
    // Setting the third to 0 puts the whole turn into the first, and false tells the caller that
    // other angles give the same matrix.
    fA3 = 0.0f;
    return false;
}

void SnapElement(float& fValue)
{
    const float fAbs = NiAbs(fValue);
    // The lower bound leaves both zeros as they are; tiny values of either sign become +0.
    if (fAbs > 0.0f && fAbs <= 1e-8f)
        fValue = 0.0f;
}
} // namespace

void Matrix33::MakeZero()
{
    *this = Matrix33();
}

void Matrix33::MakeIdentity()
{
    *this = IDENTITY;
}

void Matrix33::MakeDiagonal(float fA, float fB, float fC)
{
    *this = Matrix33(fA, 0.0f, 0.0f, 0.0f, fB, 0.0f, 0.0f, 0.0f, fC);
}

void Matrix33::FromColumns(const NiPoint3& kCol0, const NiPoint3& kCol1, const NiPoint3& kCol2)
{
    SetCol(0, kCol0);
    SetCol(1, kCol1);
    SetCol(2, kCol2);
}

// A quarter turn gives the rows (1, 0, 0), (0, 0, 1) and (0, -1, 0).
void Matrix33::MakeXRotation(float fAngle)
{
    const float fC = std::cos(fAngle);
    const float fS = std::sin(fAngle);
    *this = Matrix33(1.0f, 0.0f, 0.0f, 0.0f, fC, fS, 0.0f, -fS, fC);
}

// Here the minus sign stands above the diagonal, unlike in the x and z rotations, because the axes
// follow one another cyclically.
void Matrix33::MakeYRotation(float fAngle)
{
    const float fC = std::cos(fAngle);
    const float fS = std::sin(fAngle);
    *this = Matrix33(fC, 0.0f, -fS, 0.0f, 1.0f, 0.0f, fS, 0.0f, fC);
}

void Matrix33::MakeZRotation(float fAngle)
{
    const float fC = std::cos(fAngle);
    const float fS = std::sin(fAngle);
    *this = Matrix33(fC, fS, 0.0f, -fS, fC, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The axis must have unit length, or the result is no rotation. For (0, 0, 1) the terms reduce to
// MakeZRotation: m[0][0] = cos, m[0][1] = sin and m[2][2] = cos + (1 - cos) = 1.
void Matrix33::MakeRotation(float fAngle, float fX, float fY, float fZ)
{
    const float fC = std::cos(fAngle);
    const float fS = std::sin(fAngle);
    const float fT = 1.0f - fC;
    m[0][0] = fC + fT * fX * fX;
    m[0][1] = fT * fX * fY + fS * fZ;
    m[0][2] = fT * fX * fZ - fS * fY;
    m[1][0] = fT * fX * fY - fS * fZ;
    m[1][1] = fC + fT * fY * fY;
    m[1][2] = fT * fY * fZ + fS * fX;
    m[2][0] = fT * fX * fZ + fS * fY;
    m[2][1] = fT * fY * fZ - fS * fX;
    m[2][2] = fC + fT * fZ * fZ;
}

// Multiplies the transpose of this matrix by the other without building it: element (i, j) is the
// dot product of column i here and column j there. For a rotation this is the inverse times the
// other.
Matrix33 Matrix33::TransposeTimes(const Matrix33& kOther) const
{
    Matrix33 kR;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            kR.m[i][j] =
                m[0][i] * kOther.m[0][j] + m[1][i] * kOther.m[1][j] + m[2][i] * kOther.m[2][j];
    return kR;
}

Matrix33 Matrix33::operator+(const Matrix33& kB) const
{
    Matrix33 kR;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            kR.m[i][j] = m[i][j] + kB.m[i][j];
    return kR;
}

Matrix33 Matrix33::operator-(const Matrix33& kB) const
{
    Matrix33 kR;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            kR.m[i][j] = m[i][j] - kB.m[i][j];
    return kR;
}

// Compares exactly, without a tolerance, so results that differ by rounding are unequal, and a
// matrix holding a NaN does not even equal itself.
bool Matrix33::operator==(const Matrix33& kB) const
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (m[i][j] != kB.m[i][j])
                return false;
    return true;
}

// kOut must be a different matrix, since its elements are written while this one is still being
// read. After a false result it holds the undivided adjugate, not an inverse.
bool Matrix33::Invert(Matrix33& kOut) const
{
    // Adjugate: the transposed cofactors.
    kOut.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    kOut.m[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    kOut.m[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    kOut.m[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    kOut.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    kOut.m[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    kOut.m[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    kOut.m[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    kOut.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];

    // Row 0 times the first column of the adjugate is the determinant, so the cofactors are used
    // twice.
    const float fDet = m[0][0] * kOut.m[0][0] + m[0][1] * kOut.m[1][0] + m[0][2] * kOut.m[2][0];
    // The limit is absolute and so depends on scale: a uniform scale of 0.005 has the determinant
    // 1.25e-7 and is refused.
    if (NiAbs(fDet) <= 1e-6f)
        return false;

    const float fInvDet = 1.0f / fDet;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            kOut.m[i][j] *= fInvDet;
    return true;
}

Matrix33 Matrix33::Inverse() const
{
    Matrix33 kOut;
    // A caller that must tell a singular matrix from a result uses Invert, which reports it.
    if (!Invert(kOut))
        return ZERO;
    return kOut;
}

// Computes P * M * transpose(P). This is a change of basis when kP is orthonormal, because its
// transpose is then its inverse.
Matrix33 Matrix33::Similarity(const Matrix33& kP) const
{
    return kP.Multiply(*this).Multiply(kP.Transpose());
}

// Gram-Schmidt on the columns in the order 0, 1, 2. Column 0 keeps its direction and the later
// ones give way. Each column is stored as soon as it is done, so a false result can leave the
// earlier columns already changed.
bool Matrix33::Reorthonormalize()
{
    NiPoint3 kC0 = GetCol(0);
    NiPoint3 kC1 = GetCol(1);
    NiPoint3 kC2 = GetCol(2);

    float fLength = kC0.Length();
    if (fLength < 1e-5f)
        return false;
    kC0 = NiPoint3(kC0.x / fLength, kC0.y / fLength, kC0.z / fLength);
    SetCol(0, kC0);

    kC1 -= kC0 * kC0.Dot(kC1);
    fLength = kC1.Length();
    // What is left is nearly zero when column 1 was parallel to column 0; dividing by it would
    // turn rounding noise into a direction.
    if (fLength < 1e-5f)
        return false;
    kC1 = NiPoint3(kC1.x / fLength, kC1.y / fLength, kC1.z / fLength);
    SetCol(1, kC1);

    // Column 2 is cleared of the other two rather than rebuilt as their cross product, so a
    // mirroring matrix stays mirroring.
    kC2 -= kC0 * kC0.Dot(kC2);
    kC2 -= kC1 * kC1.Dot(kC2);
    fLength = kC2.Length();
    if (fLength < 1e-5f)
        return false;
    kC2 = NiPoint3(kC2.x / fLength, kC2.y / fLength, kC2.z / fLength);
    SetCol(2, kC2);
    return true;
}

void Matrix33::ExtractAngleAndAxis(float& fAngle, float& fX, float& fY, float& fZ) const
{
    // The trace of a rotation is 1 + 2 cos(angle): a quarter turn about z has the trace 1, which
    // gives acos(0).
    fAngle = NiACos((m[0][0] + m[1][1] + m[2][2] - 1.0f) * 0.5f);

    // The differences across the diagonal are 2 sin(angle) times the axis, with the signs of
    // MakeRotation. They vanish at no turn and at a half turn, which the rest of the method tells
    // apart.
    NiPoint3 kAxis(m[1][2] - m[2][1], m[2][0] - m[0][2], m[0][1] - m[1][0]);
    const float fLength = kAxis.Length();
    if (fLength > 1e-6f)
    {
        fX = kAxis.x / fLength;
        fY = kAxis.y / fLength;
        fZ = kAxis.z / fLength;
        return;
    }

    // With the sine near zero the angle is close to 0 or to pi, so 1 separates the two safely
    // apart values. Without a turn any axis fits, and x is taken.
    if (fAngle <= 1.0f)
    {
        fX = 1.0f;
        fY = 0.0f;
        fZ = 0.0f;
        return;
    }

    // Near a half turn: the axis from the diagonal, then the relative signs that make it a
    // fixed vector of the matrix. Rounding can push a diagonal element a hair below -1.
    auto HalfRoot = [](float fDiagonal)
    {
        // At a half turn a diagonal element is 2a * a - 1 for the axis component a. The axis (0.6,
        // 0.8, 0) has m[0][0] = -0.28, and (-0.28 + 1) / 2 = 0.36 gives back 0.6.
        const float fValue = (fDiagonal + 1.0f) * 0.5f;
        return fValue > 0.0f ? NiSqrt(fValue) : 0.0f;
    };
    const float fAX = HalfRoot(m[0][0]);
    const float fAY = HalfRoot(m[1][1]);
    const float fAZ = HalfRoot(m[2][2]);
    const NiPoint3 akCandidates[4] = {
        NiPoint3(fAX, fAY, fAZ),
        NiPoint3(fAX, fAY, -fAZ),
        NiPoint3(fAX, -fAY, -fAZ),
        // The fourth sign pattern: without it an axis such as (1, -1, 1) would come out wrong.
        NiPoint3(fAX, -fAY, fAZ),
    };
    NiPoint3 kChosen = akCandidates[2];
    for (const NiPoint3& kCandidate : akCandidates)
    {
        // The rotation leaves its axis unmoved, which picks the signs. Four patterns are enough
        // because a half turn about an axis and about its negative are the same.
        if ((MultiplyVector(kCandidate) - kCandidate).SquaredLength() < 1e-6f)
        {
            kChosen = kCandidate;
            break;
        }
    }
    fX = kChosen.x;
    fY = kChosen.y;
    fZ = kChosen.z;
}

// Reads the diagonal and the elements above it, so the matrix must be symmetric. Row i of
// kEigenvectors belongs to afEigenvalues[i], and the values are not sorted. The input is copied to
// locals first, so kEigenvectors may be this matrix.
bool Matrix33::EigenSolveSymmetric(float afEigenvalues[3], Matrix33& kEigenvectors) const
{
    // Householder reduction to tridiagonal form; kRot's columns accumulate the eigenvectors.
    float afDiag[3];
    float afSub[3];
    Matrix33 kRot;
    bool bReflection = false;

    const float fM00 = m[0][0];
    float fM01 = m[0][1];
    float fM02 = m[0][2];
    const float fM11 = m[1][1];
    const float fM12 = m[1][2];
    const float fM22 = m[2][2];

    afDiag[0] = fM00;
    // The third entry is padding: the sweep below writes afSub[2] when its block reaches the last
    // row.
    afSub[2] = 0.0f;
    if (NiAbs(fM02) >= 1e-8f)
    {
        // The reflection turns the pair (m01, m02) into (length, 0), which removes the corner
        // element. The pair (3, 4) gives the length 5 and the factors 0.6 and 0.8.
        const float fLength = NiSqrt(fM01 * fM01 + fM02 * fM02);
        const float fInv = 1.0f / fLength;
        fM01 *= fInv;
        fM02 *= fInv;
        const float fQ = 2.0f * fM01 * fM12 + fM02 * (fM22 - fM11);
        afDiag[1] = fM11 + fM02 * fQ;
        afDiag[2] = fM22 - fM02 * fQ;
        afSub[0] = fLength;
        afSub[1] = fM12 - fM01 * fQ;
        kRot = Matrix33(1.0f, 0.0f, 0.0f, 0.0f, fM01, fM02, 0.0f, fM02, -fM01);
        bReflection = true;
    }
    else
    {
        afDiag[1] = fM11;
        afDiag[2] = fM22;
        afSub[0] = fM01;
        afSub[1] = fM12;
        kRot = IDENTITY;
    }

    // QL with implicit shifts.
    const int iMaxSweeps = 32;
    bool bConverged = true;
    for (int i0 = 0; i0 < 3 && bConverged; i0++)
    {
        int iSweep;
        for (iSweep = 0; iSweep < iMaxSweeps; iSweep++)
        {
            int i2;
            for (i2 = i0; i2 <= 1; i2++)
            {
                const float fSum = NiAbs(afDiag[i2]) + NiAbs(afDiag[i2 + 1]);
                // An off-diagonal element counts as zero once adding it to its diagonal neighbours
                // no longer changes their sum, so the test follows the matrix's scale.
                if (NiAbs(afSub[i2]) + fSum == fSum)
                    break;
            }
            // The element next to i0 is negligible, so afDiag[i0] is a finished eigenvalue.
            if (i2 == i0)
                break;

            // The shift comes from the leading 2x2 block and speeds convergence. The divisor is
            // not zero here, since the test above just found afSub[i0] to matter.
            float fG = (afDiag[i0 + 1] - afDiag[i0]) / (2.0f * afSub[i0]);
            float fR = NiSqrt(fG * fG + 1.0f);
            // fR takes the sign of fG, so the two add up in size and the divisor cannot cancel
            // towards zero.
            if (fG < 0.0f)
                fG = afDiag[i2] - afDiag[i0] + afSub[i0] / (fG - fR);
            else
                fG = afDiag[i2] - afDiag[i0] + afSub[i0] / (fG + fR);

            float fSin = 1.0f;
            float fCos = 1.0f;
            float fP = 0.0f;
            for (int i3 = i2 - 1; i3 >= i0; i3--)
            {
                float fF = fSin * afSub[i3];
                const float fB = fCos * afSub[i3];
                // Dividing the smaller by the larger keeps the ratio within 1, so its square
                // cannot overflow.
                if (NiAbs(fF) >= NiAbs(fG))
                {
                    fCos = fG / fF;
                    fR = NiSqrt(fCos * fCos + 1.0f);
                    afSub[i3 + 1] = fF * fR;
                    fSin = 1.0f / fR;
                    fCos *= fSin;
                }
                else
                {
                    fSin = fF / fG;
                    fR = NiSqrt(fSin * fSin + 1.0f);
                    afSub[i3 + 1] = fG * fR;
                    fCos = 1.0f / fR;
                    fSin *= fCos;
                }
                fG = afDiag[i3 + 1] - fP;
                fR = (afDiag[i3] - fG) * fSin + 2.0f * fB * fCos;
                fP = fSin * fR;
                afDiag[i3 + 1] = fG + fP;
                fG = fCos * fR - fB;

                // The same plane rotation goes into the columns of kRot, which keeps them in step
                // with the diagonal.
                for (int i4 = 0; i4 < 3; i4++)
                {
                    fF = kRot.m[i4][i3 + 1];
                    kRot.m[i4][i3 + 1] = fSin * kRot.m[i4][i3] + fCos * fF;
                    kRot.m[i4][i3] = fCos * kRot.m[i4][i3] - fSin * fF;
                }
            }
            afDiag[i0] -= fP;
            afSub[i0] = fG;
            afSub[i2] = 0.0f;
        }
        // All sweeps were used up, so the loop ends and the method returns false; the outputs are
        // still written, with what was reached so far.
        if (iSweep == iMaxSweeps)
            bConverged = false;
    }

    afEigenvalues[0] = afDiag[0];
    afEigenvalues[1] = afDiag[1];
    afEigenvalues[2] = afDiag[2];

    // One eigenvector per row; the reflection flips the handedness, which negating the third
    // eigenvector undoes.
    kEigenvectors = kRot.Transpose();
    if (bReflection)
    {
        for (int j = 0; j < 3; j++)
            kEigenvectors.m[2][j] = -kEigenvectors.m[2][j];
    }
    return bConverged;
}

void Matrix33::FromEulerAnglesXYZ(float fA1, float fA2, float fA3)
{
    *this = EulerProduct(0, 1, 2, fA1, fA2, fA3);
}

void Matrix33::FromEulerAnglesXZY(float fA1, float fA2, float fA3)
{
    *this = EulerProduct(0, 2, 1, fA1, fA2, fA3);
}

void Matrix33::FromEulerAnglesYXZ(float fA1, float fA2, float fA3)
{
    *this = EulerProduct(1, 0, 2, fA1, fA2, fA3);
}

void Matrix33::FromEulerAnglesYZX(float fA1, float fA2, float fA3)
{
    *this = EulerProduct(1, 2, 0, fA1, fA2, fA3);
}

void Matrix33::FromEulerAnglesZXY(float fA1, float fA2, float fA3)
{
    *this = EulerProduct(2, 0, 1, fA1, fA2, fA3);
}

void Matrix33::FromEulerAnglesZYX(float fA1, float fA2, float fA3)
{
    *this = EulerProduct(2, 1, 0, fA1, fA2, fA3);
}

// Row 0 of X * Y * Z is (cos a2 cos a3, cos a2 sin a3, -sin a2), so a2 is -asin(m[0][2]) and a3 is
// -atan(-m[0][1], m[0][0]). For a lone a3 of 90 degrees that is -atan(-1, 0) = 90.
bool Matrix33::ToEulerAnglesXYZ(float& fA1, float& fA2, float& fA3) const
{
    return SolveEuler(-NiASin(m[0][2]), -m[1][2], m[2][2], -m[0][1], m[0][0], m[1][0], m[1][1],
                      -1.0f, fA1, fA2, fA3);
}

// In each of the six orders the sine of the middle angle sits in the first axis's row and the
// third axis's column, negated for the cyclic orders XYZ, YZX and ZXY.
bool Matrix33::ToEulerAnglesXZY(float& fA1, float& fA2, float& fA3) const
{
    return SolveEuler(NiASin(m[0][1]), m[2][1], m[1][1], m[0][2], m[0][0], -m[2][0], m[2][2], 1.0f,
                      fA1, fA2, fA3);
}

bool Matrix33::ToEulerAnglesYXZ(float& fA1, float& fA2, float& fA3) const
{
    return SolveEuler(NiASin(m[1][2]), m[0][2], m[2][2], m[1][0], m[1][1], -m[0][1], m[0][0], 1.0f,
                      fA1, fA2, fA3);
}

bool Matrix33::ToEulerAnglesYZX(float& fA1, float& fA2, float& fA3) const
{
    return SolveEuler(-NiASin(m[1][0]), -m[2][0], m[0][0], -m[1][2], m[1][1], m[2][1], m[2][2],
                      -1.0f, fA1, fA2, fA3);
}

bool Matrix33::ToEulerAnglesZXY(float& fA1, float& fA2, float& fA3) const
{
    return SolveEuler(-NiASin(m[2][1]), -m[0][1], m[1][1], -m[2][0], m[2][2], m[0][2], m[0][0],
                      -1.0f, fA1, fA2, fA3);
}

bool Matrix33::ToEulerAnglesZYX(float& fA1, float& fA2, float& fA3) const
{
    // At the poles row 1 holds (0, cos, sin) of the remaining angle.
    return SolveEuler(NiASin(m[2][0]), m[1][0], m[0][0], m[2][1], m[2][2], m[1][2], m[1][1], -1.0f,
                      fA1, fA2, fA3);
}

// Each point is read before its result is stored, so pkOut may be the same array as pkIn, but not
// one shifted against it.
void Matrix33::TransformPoints(const Matrix33& kM, const NiPoint3& kT, uint32_t uiCount,
                               const NiPoint3* pkIn, NiPoint3* pkOut)
{
    for (uint32_t i = 0; i < uiCount; i++)
        pkOut[i] = kM.MultiplyVector(pkIn[i]) + kT;
}

void Matrix33::TransformVectorsTransposed(const Matrix33& kM, uint32_t uiCount,
                                          const NiPoint3* pkIn, NiPoint3* pkOut)
{
    for (uint32_t i = 0; i < uiCount; i++)
        pkOut[i] = kM.MultiplyVectorByMatrix(pkIn[i]);
}

// The vectors get no translation, since they are directions and not places.
void Matrix33::TransformPointsAndVectors(const Matrix33& kM, const NiPoint3& kT, uint32_t uiCount,
                                         const NiPoint3* pkPointsIn, NiPoint3* pkPointsOut,
                                         const NiPoint3* pkVectorsIn, NiPoint3* pkVectorsOut)
{
    TransformPoints(kM, kT, uiCount, pkPointsIn, pkPointsOut);
    TransformVectorsTransposed(kM, uiCount, pkVectorsIn, pkVectorsOut);
}

void Matrix33::SnapToZero()
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            SnapElement(m[i][j]);
}

// Needs 36 bytes, row after row with 4 bytes per element; m[1][2] starts at byte 12 + 8 = 20.
void Matrix33::ReadFromBytes(const uint8_t* pIn)
{
    for (int i = 0; i < 3; i++)
        LoadFloatsLE(pIn + 12 * i, m[i], 3);
}

void Matrix33::WriteToBytes(uint8_t* pOut)
{
    // This changes the matrix itself and not just the bytes, so it matches what ReadFromBytes
    // would load later.
    SnapToZero();
    for (int i = 0; i < 3; i++)
        SaveFloatsLE(pOut + 12 * i, m[i], 3);
}

char* Matrix33::FormatViewerString(const char* pcLabel) const
{
    // A null label becomes an empty text, because %s needs a valid string.
    return FormatMathText("%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))", pcLabel ? pcLabel : "",
                          m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1],
                          m[2][2]);
}
