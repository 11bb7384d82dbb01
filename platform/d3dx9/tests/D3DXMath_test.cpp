/*
 * Checks the matrix, vector and plane functions against small cases worked out by hand, under the
 * row-vector convention in which translation sits in the fourth row. Matrices are written as flat
 * lists through Rows and compared element by element through ExpectNear, with a tolerance where
 * rounding can enter. Several cases pass the same matrix as input and output, or give an input
 * without a proper result, to pin down what callers may rely on. The tests share no state and can
 * run in any order.
 */
#include "platform/d3dx9/D3DXMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace
{
// Fills row by row, so the value at index 6 lands in m[1][2]. Values left out stay zero; the list
// must not exceed 16, as the index is not checked.
D3DMATRIX Rows(std::initializer_list<float> kValues)
{
    D3DMATRIX k{};
    int i = 0;
    for (float f : kValues)
    {
        k.m[i / 4][i % 4] = f;
        ++i;
    }
    return k;
}

void ExpectNear(const D3DMATRIX& a, const D3DMATRIX& b, float fTolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], fTolerance) << r << "," << c;
}

D3DMATRIX Identity()
{
    D3DMATRIX k;
    D3DXMatrixIdentity(&k);
    return k;
}
} // namespace

TEST(D3DXMath, MultiplyIsRowTimesColumnAndMayWriteIntoAnInput)
{
    // The order of the factors matters here: a times b gives 2 * 3 = 6 in m[0][1], while b times a
    // would give 2 * 2 = 4. The fourth row (3, 4, 5, 1) is scaled to (6, 12, 20, 1).
    const D3DMATRIX a = Rows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1});
    const D3DMATRIX b = Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    D3DMATRIX r;
    D3DXMatrixMultiply(&r, &a, &b);
    ExpectNear(r, Rows({2, 6, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 6, 12, 20, 1}));
    D3DMATRIX c = a;
    EXPECT_EQ(D3DXMatrixMultiply(&c, &c, &b), &c);
    ExpectNear(c, r);
}

TEST(D3DXMath, InverseUndoesTheMatrix)
{
    // The first case has a zero in its top left corner, so dividing by the diagonal without
    // exchanging rows would fail. The last has a full fourth column, so a shortcut for rotation
    // plus translation would fail.
    const D3DMATRIX kCases[] = {
        Rows({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 3, -2, 5, 1}),
        Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.111f, 1, 0, 0, -0.111f, 0}), // a projection
        Rows({2, 1, 0, 3, -1, 4, 2, 0, 0.5f, 0, 3, 1, 7, -2, 1, 2}),
    };
    for (const D3DMATRIX& m : kCases)
    {
        D3DMATRIX kInverse;
        float fDet = 0.0f;
        ASSERT_EQ(D3DXMatrixInverse(&kInverse, &fDet, &m), &kInverse);
        EXPECT_NEAR(fDet, D3DXMatrixDeterminant(&m), 1e-4f);
        D3DMATRIX kProduct;
        ExpectNear(*D3DXMatrixMultiply(&kProduct, &m, &kInverse), Identity(), 1e-4f);
        ExpectNear(*D3DXMatrixMultiply(&kProduct, &kInverse, &m), Identity(), 1e-4f);
    }
    // A singular matrix has no inverse and leaves the output alone.
    const D3DMATRIX kSingular = Rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    // Identity and 7 are markers that tell an untouched output from a written one. The second row
    // of kSingular is twice the first, so the determinant is 0; it is stored even though null is
    // returned.
    D3DMATRIX kOut = Identity();
    float fDet = 7.0f;
    EXPECT_EQ(D3DXMatrixInverse(&kOut, &fDet, &kSingular), nullptr);
    EXPECT_EQ(fDet, 0.0f);
    ExpectNear(kOut, Identity());
}

TEST(D3DXMath, TransposeAndVectorTransforms)
{
    const D3DMATRIX m = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    D3DMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    EXPECT_EQ(t.m[0][3], 13.0f);
    EXPECT_EQ(t.m[3][0], 4.0f);
    D3DXMatrixTranspose(&t, &t);
    ExpectNear(t, m);

    const D3DXVECTOR4 v{1, 0, 0, 1};
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &v, &m);
    // The vector multiplies from the left, picking rows 0 and 3: x = 1 + 13 and w = 4 + 16.
    EXPECT_EQ(r.x, 14.0f);
    EXPECT_EQ(r.w, 20.0f);

    const D3DMATRIX kMove = Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
    const D3DVECTOR p{1, 1, 1};
    D3DVECTOR q;
    D3DXVec3TransformCoord(&q, &p, &kMove);
    // Scale, then translation: 1 * 2 + 1 = 3 for x and 1 * 2 + 3 = 5 for z. The resulting w is 1,
    // so the division by it changes nothing here.
    EXPECT_EQ(q.x, 3.0f);
    EXPECT_EQ(q.z, 5.0f);
    D3DXVec3TransformNormal(&q, &p, &kMove);
    EXPECT_EQ(q.z, 2.0f) << "normals ignore the translation";
}

TEST(D3DXMath, PlanesTransformWithTheInverseTranspose)
{
    // Moving space by (0, 0, 5): the plane z = 1 becomes z = 6.
    const D3DMATRIX kMove = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1});
    D3DMATRIX kInverse, kInverseTranspose;
    // The inverse moves by -5, which the transpose puts into m[2][3]; the new d is therefore 1 *
    // -5 + -1 * 1 = -6.
    ASSERT_NE(D3DXMatrixInverse(&kInverse, nullptr, &kMove), nullptr);
    D3DXMatrixTranspose(&kInverseTranspose, &kInverse);
    const D3DXPLANE kPlane{0, 0, 1, -1};
    D3DXPLANE kOut;
    D3DXPlaneTransform(&kOut, &kPlane, &kInverseTranspose);
    EXPECT_FLOAT_EQ(kOut.c, 1.0f);
    EXPECT_FLOAT_EQ(kOut.d, -6.0f);

    const D3DXPLANE kLong{0, 3, 4, 10};
    // The normal (0, 3, 4) has length 5, and d is divided along with it: 3 / 5 = 0.6 and 10 / 5 =
    // 2.
    D3DXPlaneNormalize(&kOut, &kLong);
    EXPECT_FLOAT_EQ(kOut.b, 0.6f);
    EXPECT_FLOAT_EQ(kOut.d, 2.0f);
    const D3DXPLANE kDegenerate{0, 0, 0, 3};
    // A normal of length 0 must not lead to a division: d comes back as it was.
    D3DXPlaneNormalize(&kOut, &kDegenerate);
    EXPECT_EQ(kOut.d, 3.0f);
}
