// Matrix33 conventions (storage, products, rotation sense, Euler orders), its algorithms, and
// SpatialTransform.
#include "engine/main/Matrix33.h"
#include "engine/main/SpatialTransform.h"
#include "engine/main/tests/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace
{
// Checks the matrix and transform classes against hand-computed results, textbook formulas and
// their own simpler operations. The single-axis rotations are first compared with written-out
// matrices and then serve as the reference for the axis-angle and Euler tests. Results are
// compared exactly, sometimes bit by bit, where the order of the arithmetic is part of what is
// checked, and with a tolerance where rounding may differ. The shared matrices are constant, so
// the tests can run in any order.
const Matrix33 kA(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 10.0f);
// Both matrices are asymmetric, so a swapped product or a missed transpose changes the result, and
// their small whole numbers keep sums and products exact. kA ends in 10 because with 9 its rows
// would be linearly dependent and it would have no inverse.
const Matrix33 kB(2.0f, 0.0f, 1.0f, 1.0f, 3.0f, 0.0f, 0.0f, 1.0f, 4.0f);

// Lets a loop choose the axis by number: 0 is x, 1 is y, and any other value gives z.
Matrix33 AxisRotation(int iAxis, float fAngle)
{
    Matrix33 kR;
    if (iAxis == 0)
        kR.MakeXRotation(fAngle);
    else if (iAxis == 1)
        kR.MakeYRotation(fAngle);
    else
        kR.MakeZRotation(fAngle);
    return kR;
}

// Tests that M^T * M is the identity within fTol and that the determinant is +1. The first test
// alone would also accept a reflection, whose determinant is -1.
bool IsProperRotation(const Matrix33& kM, float fTol)
{
    const Matrix33 kMtM = kM.TransposeTimes(kM);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (std::fabs(kMtM.m[i][j] - (i == j ? 1.0f : 0.0f)) > fTol)
                return false;
    // The determinant as a triple product of the rows: row 0 . (row 1 x row 2).
    const float fDet = kM.GetRow(0).Dot(kM.GetRow(1).Cross(kM.GetRow(2)));
    return std::fabs(fDet - 1.0f) <= fTol;
}
} // namespace

// ---- storage and products -------------------------------------------------------------------

TEST(MathMatrix, StorageIsRowMajorNineFloats)
{
    static_assert(std::is_standard_layout_v<Matrix33>);
    // Nine floats of 4 bytes: no padding and no hidden pointer, which the raw copy below relies
    // on.
    EXPECT_EQ(sizeof(Matrix33), 36u);
    float afRaw[9];
    // Element (row, column) lands at index 3 * row + column.
    std::memcpy(afRaw, &kA, sizeof(afRaw));
    EXPECT_EQ(afRaw[1], 2.0f); // (row 0, column 1)
    EXPECT_EQ(afRaw[3], 4.0f); // (row 1, column 0)
    EXPECT_EQ(afRaw[8], 10.0f);

    EXPECT_EQ(kA.GetRow(1), NiPoint3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(kA.GetCol(1), NiPoint3(2.0f, 5.0f, 8.0f));
    Matrix33 kM;
    kM.FromColumns(NiPoint3(1.0f, 4.0f, 7.0f), NiPoint3(2.0f, 5.0f, 8.0f),
                   NiPoint3(3.0f, 6.0f, 10.0f));
    EXPECT_EQ(kM, kA);
    kM.SetCol(2, NiPoint3(-1.0f, -2.0f, -3.0f));
    EXPECT_EQ(kM.m[1][2], -2.0f);

    kM.MakeDiagonal(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(kM, Matrix33(2.0f, 0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f, 4.0f));
    kM.MakeIdentity();
    EXPECT_EQ(kM, Matrix33::IDENTITY);
    kM.MakeZero();
    EXPECT_EQ(kM, Matrix33::ZERO);
}

TEST(MathMatrix, ProductsFollowTheColumnVectorConvention)
{
    // The top left element, for example, is row 0 of kA times column 0 of kB: 1*2 + 2*1 + 3*0 = 4.
    EXPECT_EQ(kA * kB, Matrix33(4.0f, 9.0f, 13.0f, 13.0f, 21.0f, 28.0f, 22.0f, 34.0f, 47.0f));
    EXPECT_NE(kA * kB, kB * kA);

    const NiPoint3 kV(1.0f, -1.0f, 2.0f);
    // First component: 1*1 + 2*(-1) + 3*2 = 5. The next line uses column 0 instead: 1*1 + 4*(-1) +
    // 7*2 = 11.
    EXPECT_EQ(kA * kV, NiPoint3(5.0f, 11.0f, 19.0f));                        // rows . v
    EXPECT_EQ(kA.MultiplyVectorByMatrix(kV), NiPoint3(11.0f, 13.0f, 17.0f)); // v * M = M^T v
    EXPECT_EQ(kA.MultiplyVectorByMatrix(kV), kA.Transpose() * kV);

    EXPECT_EQ(kA.TransposeTimes(kB), kA.Transpose() * kB);
    // The argument is the outer factor: it multiplies from the left, and its transpose from the
    // right.
    EXPECT_EQ(kA.Similarity(kB), kB * kA * kB.Transpose());
    EXPECT_EQ(kA.Transpose().m[0][2], 7.0f);

    EXPECT_EQ(kA + kB, Matrix33(3.0f, 2.0f, 4.0f, 5.0f, 8.0f, 6.0f, 7.0f, 9.0f, 14.0f));
    EXPECT_EQ(kA - kB, Matrix33(-1.0f, 2.0f, 2.0f, 3.0f, 2.0f, 6.0f, 7.0f, 7.0f, 6.0f));
    EXPECT_EQ(kA.MultiplyScalar(0.5f),
              Matrix33(0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 5.0f));

    Matrix33 kOneDifferent = kA;
    // Only one element near the end differs, so a comparison that stopped early would miss it.
    kOneDifferent.m[2][1] = 8.5f;
    EXPECT_FALSE(kA == kOneDifferent);
}

// ---- rotations ------------------------------------------------------------------------------

TEST(MathMatrix, ElementaryRotationsAreTransposedTextbookOnes)
{
    const float fAngle = 0.3f;
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    struct Case
    {
        int iAxis;
        Matrix33 kExpected;
    };
    // For a positive angle the textbook z rotation has -s at (0, 1); here +s stands there, and the
    // other two axes are mirrored in the same way.
    const Case aCases[] = {
        {0, Matrix33(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c)},
        {1, Matrix33(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c)},
        {2, Matrix33(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f)},
    };
    for (const Case& k : aCases)
        EXPECT_EQ(AxisRotation(k.iAxis, fAngle), k.kExpected) << "axis " << k.iAxis;

    // Applied to a column vector they turn it by -angle: z by +90 degrees takes x to -y.
    ExpectNear(AxisRotation(2, HALF_PI) * NiPoint3::UNIT_X, NiPoint3(0.0f, -1.0f, 0.0f), 1e-6f);
    // The same sense about the other axes: x by +90 degrees takes y to -z, and y by +90 degrees
    // takes z to -x.
    ExpectNear(AxisRotation(0, HALF_PI) * NiPoint3::UNIT_Y, NiPoint3(0.0f, 0.0f, -1.0f), 1e-6f);
    ExpectNear(AxisRotation(1, HALF_PI) * NiPoint3::UNIT_Z, NiPoint3(-1.0f, 0.0f, 0.0f), 1e-6f);
}

TEST(MathMatrix, AxisAngleRotationAgreesWithTheElementaryOnes)
{
    const NiPoint3 akAxes[3] = {NiPoint3::UNIT_X, NiPoint3::UNIT_Y, NiPoint3::UNIT_Z};
    for (int iAxis = 0; iAxis < 3; iAxis++)
    {
        for (float fAngle : {-2.0f, 0.4f, 1.3f})
        {
            Matrix33 kM;
            kM.MakeRotation(fAngle, akAxes[iAxis]);
            ExpectNear(kM, AxisRotation(iAxis, fAngle), 1e-6f);
        }
    }

    // A general axis: the axis is fixed, the matrix is the transpose of Rodrigues' formula.
    NiPoint3 kAxis(1.0f, 2.0f, -2.0f);
    // The vector has length 3, so the unit axis is (1/3, 2/3, -2/3). The formula below holds only
    // for a unit axis.
    kAxis.Normalize();
    const float fAngle = 0.7f;
    Matrix33 kM;
    kM.MakeRotation(fAngle, kAxis);
    ExpectNear(kM * kAxis, kAxis, 1e-6f);
    // Worked out in double, so that the reference adds almost no rounding error of its own.
    const double c = std::cos(0.7), s = std::sin(0.7), t = 1.0 - c;
    const double x = kAxis.x, y = kAxis.y, z = kAxis.z;
    const double adTextbook[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                                     {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                                     {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(kM.m[i][j], adTextbook[j][i], 1e-6);
}

namespace
{
// Ties an Euler order to its axes and its two conversion methods, so that each test can run the
// same checks over a table of orders.
struct EulerOrder
{
    const char* pcName;
    // Axis numbers for AxisRotation, leftmost factor of the product first.
    int aiAxes[3];
    void (Matrix33::*pfnFrom)(float, float, float);
    bool (Matrix33::*pfnTo)(float&, float&, float&) const;
};

// All six orders of three distinct axes. The axis numbers must follow the letters of the name,
// since the tests build their expected products from them.
const EulerOrder g_aEulerOrders[] = {
    {"XYZ", {0, 1, 2}, &Matrix33::FromEulerAnglesXYZ, &Matrix33::ToEulerAnglesXYZ},
    {"XZY", {0, 2, 1}, &Matrix33::FromEulerAnglesXZY, &Matrix33::ToEulerAnglesXZY},
    {"YXZ", {1, 0, 2}, &Matrix33::FromEulerAnglesYXZ, &Matrix33::ToEulerAnglesYXZ},
    {"YZX", {1, 2, 0}, &Matrix33::FromEulerAnglesYZX, &Matrix33::ToEulerAnglesYZX},
    {"ZXY", {2, 0, 1}, &Matrix33::FromEulerAnglesZXY, &Matrix33::ToEulerAnglesZXY},
    {"ZYX", {2, 1, 0}, &Matrix33::FromEulerAnglesZYX, &Matrix33::ToEulerAnglesZYX},
};
} // namespace

TEST(MathMatrix, EulerAnglesMultiplyInNamedOrderAndTheLastActsFirst)
{
    const NiPoint3 kV(0.3f, -1.2f, 2.0f);
    for (const EulerOrder& kOrder : g_aEulerOrders)
    {
        SCOPED_TRACE(kOrder.pcName);
        Matrix33 kM;
        (kM.*kOrder.pfnFrom)(0.8f, 0.0f, 0.0f);
        // With the other two angles zero their factors are the identity, so this shows that the
        // first argument belongs to the first named axis.
        EXPECT_EQ(kM, AxisRotation(kOrder.aiAxes[0], 0.8f));

        (kM.*kOrder.pfnFrom)(0.8f, -0.4f, 1.9f);
        // Builds the result one rotation at a time, innermost first: for XYZ the vector is turned
        // about z, then y, then x. The rounding differs from that of a single combined matrix,
        // hence the tolerance.
        const NiPoint3 kStepwise =
            AxisRotation(kOrder.aiAxes[0], 0.8f) *
            (AxisRotation(kOrder.aiAxes[1], -0.4f) * (AxisRotation(kOrder.aiAxes[2], 1.9f) * kV));
        ExpectNear(kM * kV, kStepwise, 1e-5f);
    }
}

TEST(MathMatrix, EulerAnglesRoundTripAwayFromThePoles)
{
    const float afOuter[] = {-3.0f, -1.1f, 0.0f, 0.45f, 2.9f};
    // The middle angle stays inside +-pi/2 and the outer ones inside +-pi. Beyond that the input
    // could not be expected back, because (a, b, c) and (a + pi, pi - b, c + pi) describe the same
    // rotation.
    const float afMiddle[] = {-1.4f, -0.6f, 0.0f, 0.3f, 1.45f};
    for (const EulerOrder& kOrder : g_aEulerOrders)
    {
        SCOPED_TRACE(kOrder.pcName);
        for (float fA1 : afOuter)
            for (float fA2 : afMiddle)
                for (float fA3 : afOuter)
                {
                    Matrix33 kM;
                    (kM.*kOrder.pfnFrom)(fA1, fA2, fA3);
                    // 9 lies outside the range of angles used here, so an output that was never
                    // written fails the comparison.
                    float fO1 = 9.0f, fO2 = 9.0f, fO3 = 9.0f;
                    ASSERT_TRUE((kM.*kOrder.pfnTo)(fO1, fO2, fO3))
                        << fA1 << " " << fA2 << " " << fA3;
                    EXPECT_NEAR(fO1, fA1, 1e-4f);
                    EXPECT_NEAR(fO2, fA2, 1e-4f);
                    EXPECT_NEAR(fO3, fA3, 1e-4f);
                }
    }
}

TEST(MathMatrix, EulerAnglesAtThePolesReportGimbalLock)
{
    for (const EulerOrder& kOrder : g_aEulerOrders)
    {
        SCOPED_TRACE(kOrder.pcName);
        for (float fPole : {HALF_PI, -HALF_PI})
        {
            for (float fA1 : {-1.0f, 0.0f, 0.7f})
            {
                Matrix33 kM;
                (kM.*kOrder.pfnFrom)(fA1, fPole, 0.4f);
                float fO1 = 9.0f, fO2 = 9.0f, fO3 = 9.0f;
                EXPECT_FALSE((kM.*kOrder.pfnTo)(fO1, fO2, fO3));
                // The third angle is fixed at zero and the first takes up the rest: 0.7 and 0.4
                // come back as 1.1 or 0.3, depending on the order and the pole. That is why fO1 is
                // not compared with fA1.
                EXPECT_EQ(fO3, 0.0f);
                EXPECT_EQ(fO2, fPole);
                // The angles found describe the same rotation.
                Matrix33 kBack;
                (kBack.*kOrder.pfnFrom)(fO1, fO2, fO3);
                ExpectNear(kBack, kM, 1e-4f);
            }
        }
    }

    // The middle axis of XYZ is y, so a quarter turn about y alone already reaches the pole,
    // without going through a From method.
    Matrix33 kY;
    kY.MakeYRotation(HALF_PI);
    float fA1, fA2, fA3 = 9.0f;
    EXPECT_FALSE(kY.ToEulerAnglesXYZ(fA1, fA2, fA3));
    EXPECT_EQ(fA3, 0.0f);
}

// ---- inverse and other algorithms -----------------------------------------------------------

TEST(MathMatrix, InvertGivesTheInverseOrFailsBelowTheDeterminantLimit)
{
    Matrix33 kInv;
    ASSERT_TRUE(kA.Invert(kInv));
    ExpectNear(kA * kInv, Matrix33::IDENTITY, 1e-5f);
    EXPECT_EQ(kA.Inverse(), kInv);
    // det(A) = -3: the (0, 0) element is cofactor 2 / -3.
    EXPECT_SAME_BITS(kInv.m[0][0], 2.0f * (1.0f / -3.0f));

    Matrix33 kSingular;
    kSingular.MakeDiagonal(1e-6f, 1.0f, 1.0f);
    Matrix33 kAdjugate;
    EXPECT_FALSE(kSingular.Invert(kAdjugate));
    // On failure the output still receives the adjugate, not divided by the determinant. For
    // diag(1e-6, 1, 1) its diagonal is 1*1, 1e-6*1, 1e-6*1. A caller must therefore check the
    // result before using the matrix.
    EXPECT_EQ(kAdjugate, Matrix33(1.0f, 0.0f, 0.0f, 0.0f, 1e-6f, 0.0f, 0.0f, 0.0f, 1e-6f));
    // Inverse has no flag to return, so failure shows as the zero matrix.
    EXPECT_EQ(kSingular.Inverse(), Matrix33::ZERO);

    Matrix33 kSmall;
    // Twice the determinant that failed above, so the limit lies between the two values.
    kSmall.MakeDiagonal(2e-6f, 1.0f, 1.0f);
    EXPECT_TRUE(kSmall.Invert(kInv));
}

TEST(MathMatrix, ReorthonormalizeRepairsDriftedRotations)
{
    Matrix33 kM;
    kM.FromEulerAnglesXYZ(0.3f, -0.2f, 1.1f);
    const NiPoint3 kFirstDirection = kM.GetCol(0);
    kM.m[0][1] += 0.01f;
    kM.m[2][0] -= 0.02f;
    kM.m[1][1] *= 1.03f;
    // Taken after the drift, because the repair starts from the drifted column and cannot know the
    // original one.
    const NiPoint3 kDriftedFirst = kM.GetCol(0);

    ASSERT_TRUE(kM.Reorthonormalize());
    EXPECT_TRUE(IsProperRotation(kM, 1e-5f));
    // Column 0 keeps its direction.
    NiPoint3 kExpected = kDriftedFirst;
    kExpected.Normalize();
    ExpectNear(kM.GetCol(0), kExpected, 1e-6f);
    // Of the three changes only the 0.02 at (2, 0) touches column 0, so its direction can move by
    // little more than that.
    ExpectNear(kM.GetCol(0), kFirstDirection, 0.03f);

    Matrix33 kFlat(1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f); // column 1 = 2 * column 0
    // Once its part along column 0 is removed, nothing is left of column 1 to normalise.
    EXPECT_FALSE(kFlat.Reorthonormalize());
    Matrix33 kZeroColumn(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    // Column 0 is zero and has no direction to keep.
    EXPECT_FALSE(kZeroColumn.Reorthonormalize());
}

TEST(MathMatrix, ExtractAngleAndAxisInvertsMakeRotation)
{
    struct Case
    {
        float fAngle;
        NiPoint3 kAxis;
    };
    // The angles lie strictly between 0 and pi. There the axis has a definite sign, while a
    // negative angle would come back as the positive one about the opposite axis.
    const Case aCases[] = {
        {0.5f, {0.0f, 0.0f, 1.0f}},  {1.2f, {1.0f, 2.0f, 2.0f}},  {2.5f, {-1.0f, 0.5f, 0.3f}},
        {3.0f, {0.0f, -1.0f, 0.0f}}, {0.01f, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : aCases)
    {
        NiPoint3 kAxis = c.kAxis;
        kAxis.Normalize();
        Matrix33 kM;
        kM.MakeRotation(c.fAngle, kAxis);
        float fAngle, fX, fY, fZ;
        kM.ExtractAngleAndAxis(fAngle, fX, fY, fZ);
        // The tolerance is wide because small angles barely show in the matrix: at 0.01 the
        // diagonal is at most 5e-5 below 1, so float rounding weighs heavily.
        EXPECT_NEAR(fAngle, c.fAngle, 2e-3f) << c.fAngle;
        ExpectNear(NiPoint3(fX, fY, fZ), kAxis, 2e-3f);
    }

    float fAngle, fX, fY, fZ;
    Matrix33::IDENTITY.ExtractAngleAndAxis(fAngle, fX, fY, fZ);
    // Without a rotation every axis would do; the result is then fixed as angle zero about x.
    EXPECT_EQ(fAngle, 0.0f);
    EXPECT_EQ(NiPoint3(fX, fY, fZ), NiPoint3::UNIT_X);
}

TEST(MathMatrix, ExtractAngleAndAxisFindsHalfTurnAxesOfEverySignPattern)
{
    // At a half turn the matrix is 2 * a * a^T - I, which is symmetric, so the difference of
    // opposite elements no longer gives the axis. The relative signs must come from the products:
    // for (1, 1, -1) normalised, element (0, 1) is 2/3 and (0, 2) is -2/3. The cases with zero
    // components leave fewer products to go by.
    const NiPoint3 akAxes[] = {{1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, -1.0f}, {1.0f, -1.0f, -1.0f},
                               {1.0f, -1.0f, 1.0f}, {0.0f, 1.0f, -1.0f}, {0.0f, 0.0f, 1.0f}};
    for (NiPoint3 kAxis : akAxes)
    {
        kAxis.Normalize();
        Matrix33 kM;
        kM.MakeRotation(PI, kAxis);
        float fAngle, fX, fY, fZ;
        kM.ExtractAngleAndAxis(fAngle, fX, fY, fZ);
        EXPECT_NEAR(fAngle, PI, 1e-3f);
        const NiPoint3 kFound(fX, fY, fZ);
        // A half turn about -axis is the same rotation.
        const float fAlong = kFound.Dot(kAxis);
        EXPECT_NEAR(std::fabs(fAlong), 1.0f, 1e-3f) << kAxis.x << "," << kAxis.y << "," << kAxis.z;
        // A rotation leaves its axis in place, whichever of the two signs was found.
        ExpectNear(kM * kFound, kFound, 1e-3f);
    }
}

TEST(MathMatrix, EigenSolveSymmetricGivesEigenvectorRowsOfAProperRotation)
{
    const Matrix33 akCases[] = {
        Matrix33(4.0f, 1.0f, 2.0f, 1.0f, 3.0f, 0.5f, 2.0f, 0.5f, 5.0f),    // needs the reflection
        Matrix33(2.0f, 1.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 7.0f),    // already tridiagonal
        Matrix33(1.0f, -2.0f, 3.0f, -2.0f, 0.0f, 1.0f, 3.0f, 1.0f, -4.0f), // mixed signs
        Matrix33(2.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 3.0f),   // diagonal
    };
    for (const Matrix33& kM : akCases)
    {
        float afValues[3];
        Matrix33 kVectors;
        ASSERT_TRUE(kM.EigenSolveSymmetric(afValues, kVectors));
        // The rows must be unit length, mutually perpendicular and right-handed, so a set of
        // eigenvectors forming a reflection would fail.
        EXPECT_TRUE(IsProperRotation(kVectors, 1e-5f));
        for (int i = 0; i < 3; i++)
        {
            const NiPoint3 kV = kVectors.GetRow(i);
            // The definition M * v = lambda * v, which also checks that value i belongs to row i.
            ExpectNear(kM * kV, kV * afValues[i], 1e-4f);
        }
        // The eigenvalues of a matrix add up to its trace: 4 + 3 + 5 = 12 in the first case.
        const float fTrace = kM.m[0][0] + kM.m[1][1] + kM.m[2][2];
        EXPECT_NEAR(afValues[0] + afValues[1] + afValues[2], fTrace, 1e-4f);
    }

    float afValues[3];
    Matrix33 kVectors;
    ASSERT_TRUE(Matrix33::ZERO.EigenSolveSymmetric(afValues, kVectors));
    // Every direction is an eigenvector of the zero matrix, so the exact result is a convention
    // that this line pins down.
    EXPECT_EQ(kVectors, Matrix33::IDENTITY);
    EXPECT_EQ(afValues[0], 0.0f);
    EXPECT_EQ(afValues[2], 0.0f);
}

TEST(MathMatrix, BatchTransformsOfPointsAndVectors)
{
    Matrix33 kM;
    kM.FromEulerAnglesZYX(0.4f, 1.0f, -0.3f);
    // The scale makes the transpose differ from the inverse, so using one for the other would be
    // noticed.
    kM = kM * 1.5f;
    const NiPoint3 kT(10.0f, -20.0f, 5.0f);
    NiPoint3 akIn[5], akNormals[5], akOut[5], akNormalsOut[5];
    for (int i = 0; i < 5; i++)
    {
        akIn[i] = NiPoint3(0.5f * i, 1.0f - i, 2.0f + 0.25f * i);
        akNormals[i] = NiPoint3(1.0f, 0.1f * i, -0.2f * i);
    }

    Matrix33::TransformPoints(kM, kT, 5, akIn, akOut);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(akOut[i], kM * akIn[i] + kT);

    Matrix33::TransformVectorsTransposed(kM, 5, akNormals, akNormalsOut);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(akNormalsOut[i], kM.Transpose() * akNormals[i]);

    NiPoint3 akOut2[5], akNormalsOut2[5];
    // The combined call must match the two separate ones: points by the matrix and translation,
    // vectors by the transpose and without translation.
    Matrix33::TransformPointsAndVectors(kM, kT, 5, akIn, akOut2, akNormals, akNormalsOut2);
    for (int i = 0; i < 5; i++)
    {
        EXPECT_EQ(akOut2[i], akOut[i]);
        EXPECT_EQ(akNormalsOut2[i], akNormalsOut[i]);
    }
}

TEST(MathMatrix, WritingSnapsTinyElementsToZeroInPlace)
{
    // The values lie on both sides of the limit: 1e-8 and below are snapped whatever their sign,
    // 2e-8 and above are kept.
    Matrix33 kM(1.0f, 1e-9f, -1e-9f, 1e-8f, 2e-8f, 0.0f, -3.0f, 1e-7f, 0.5f);
    uint8_t aucBytes[Matrix33::STREAM_SIZE];
    // Writing changes the matrix itself, not only the bytes, so memory and stream agree
    // afterwards.
    kM.WriteToBytes(aucBytes);

    EXPECT_EQ(kM, Matrix33(1.0f, 0.0f, 0.0f, 0.0f, 2e-8f, 0.0f, -3.0f, 1e-7f, 0.5f));
    // Checked by bits, since -0 == 0 holds for floats and the comparison above would accept
    // either.
    EXPECT_EQ(Bits(kM.m[0][2]), 0u); // +0, not -0
    // Row by row.
    EXPECT_EQ(LoadFloatLE(aucBytes), 1.0f);
    // Element (row, column) starts at byte 4 * (3 * row + column), so offset 4 holds the snapped
    // (0, 1) and offset 24 holds (2, 0).
    EXPECT_EQ(LoadLE32(aucBytes + 4), 0u);
    EXPECT_EQ(LoadFloatLE(aucBytes + 6 * 4), -3.0f);
    EXPECT_EQ(LoadFloatLE(aucBytes + 7 * 4), 1e-7f);

    Matrix33 kRead;
    kRead.ReadFromBytes(aucBytes);
    EXPECT_EQ(kRead, kM);

    ViewerText pText(Matrix33(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.5f)
                         .FormatViewerString("m_kRotate"));
    EXPECT_STREQ(pText.get(), "m_kRotate = ((1,2,3),(4,5,6),(7,8,9.5))");
}

// ---- SpatialTransform -----------------------------------------------------------------------

TEST(MathTransform, DefaultIsIdentityAndPointsAreScaledRotatedTranslated)
{
    const SpatialTransform kDefault;
    EXPECT_EQ(kDefault.m_Rotate, Matrix33::IDENTITY);
    EXPECT_EQ(kDefault.m_Translate, NiPoint3::ZERO);
    EXPECT_EQ(kDefault.m_fScale, 1.0f);

    SpatialTransform kT;
    kT.m_Rotate.MakeZRotation(HALF_PI);
    kT.m_Translate = NiPoint3(1.0f, 2.0f, 3.0f);
    kT.m_fScale = 2.0f;
    // (1, 0, 0) scaled to (2, 0, 0), turned to (0, -2, 0), moved to (1, 0, 3).
    ExpectNear(kT * NiPoint3::UNIT_X, NiPoint3(1.0f, 0.0f, 3.0f), 1e-6f);
    const NiPoint3 kP(0.3f, -0.7f, 1.1f);
    // Fixes the order of the steps to the last bit: the point is scaled before it is rotated.
    ExpectSameBits(kT * kP, kT.m_Rotate * (kP * 2.0f) + kT.m_Translate);
}

TEST(MathTransform, ComposeIsParentTimesChild)
{
    SpatialTransform kParent;
    kParent.m_Rotate.FromEulerAnglesXYZ(0.2f, 0.5f, -1.0f);
    kParent.m_Translate = NiPoint3(5.0f, -3.0f, 2.0f);
    kParent.m_fScale = 1.5f;
    SpatialTransform kChild;
    kChild.m_Rotate.MakeYRotation(0.8f);
    kChild.m_Translate = NiPoint3(-1.0f, 4.0f, 0.5f);
    kChild.m_fScale = 0.5f;

    const SpatialTransform kWorld = SpatialTransform::Compose(kParent, kChild);
    EXPECT_EQ(kWorld.m_Rotate, kParent.m_Rotate * kChild.m_Rotate);
    EXPECT_EQ(kWorld.m_fScale, 0.75f);
    // The child's translation is carried through the parent. Here the scale comes after the
    // rotation, unlike for a point, and the bit comparison holds the code to that order.
    ExpectSameBits(kWorld.m_Translate,
                   kParent.m_Translate +
                       (kParent.m_Rotate * kChild.m_Translate) * kParent.m_fScale);
    EXPECT_EQ(kParent * kChild, kWorld);

    const NiPoint3 kP(0.3f, 0.6f, -2.0f);
    // The composed transform applies the child first, then the parent.
    ExpectNear(kWorld * kP, kParent * (kChild * kP), 1e-5f);
}

TEST(MathTransform, InvertUndoesTheTransform)
{
    SpatialTransform kT;
    kT.m_Rotate.FromEulerAnglesZXY(1.0f, -0.4f, 2.0f);
    kT.m_Translate = NiPoint3(3.0f, 1.0f, -7.0f);
    kT.m_fScale = 4.0f;
    const SpatialTransform kInv = kT.Invert();
    // The transpose undoes the rotation only while m_Rotate is a pure rotation, as it is here;
    // scale belongs in m_fScale.
    EXPECT_EQ(kInv.m_Rotate, kT.m_Rotate.Transpose());
    EXPECT_EQ(kInv.m_fScale, 0.25f);
    // The translation is negated, turned back and then divided by the scale. Negating it alone
    // would undo the move only for an unrotated, unscaled transform.
    ExpectSameBits(kInv.m_Translate, (kT.m_Rotate.Transpose() * -kT.m_Translate) * 0.25f);

    const NiPoint3 kP(1.5f, -2.0f, 0.25f);
    ExpectNear(kInv * (kT * kP), kP, 1e-5f);
    const SpatialTransform kBoth = SpatialTransform::Compose(kT, kInv);
    ExpectNear(kBoth.m_Rotate, Matrix33::IDENTITY, 1e-6f);
    ExpectNear(kBoth.m_Translate, NiPoint3::ZERO, 1e-5f);
}

TEST(MathTransform, InequalityLooksAtEveryPart)
{
    const SpatialTransform kBase;
    SpatialTransform kRot = kBase;
    // A tiny difference in a single element must count: the comparison has no tolerance.
    kRot.m_Rotate.m[1][2] = 1e-7f;
    SpatialTransform kMove = kBase;
    kMove.m_Translate.z = -1.0f;
    SpatialTransform kScale = kBase;
    kScale.m_fScale = 1.0001f;
    EXPECT_FALSE(kBase != SpatialTransform());
    EXPECT_TRUE(kBase != kRot);
    EXPECT_TRUE(kBase != kMove);
    EXPECT_TRUE(kBase != kScale);
}
