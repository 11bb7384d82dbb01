/*
 * Matrix, vector and plane arithmetic for row vectors: a vector is multiplied from the left, and
 * translation sits in the fourth row. The 3D vector and plane transforms all widen their input to
 * four components and pass through D3DXVec4Transform, differing in the fourth component and in
 * what they do with the result. Determinant and inverse share one set of 2 x 2 minors computed in
 * double precision. Functions return the output pointer so calls can be nested; the inverse
 * returns null when there is none.
 */
#include "platform/d3dx9/D3DXMath.h"

#include <cmath>

namespace platform
{
D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[r][c] = r == c ? 1.0f : 0.0f;
    return out;
}

// With row vectors the product applies a first and b second. The result is built in a local
// matrix, so out may be the same object as a or b.
D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b)
{
    D3DMATRIX k;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            k.m[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] +
                        a->m[r][2] * b->m[2][c] + a->m[r][3] * b->m[3][c];
    *out = k;
    return out;
}

D3DMATRIX* D3DXMatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m)
{
    // A local copy is needed for transposing in place; writing directly would overwrite elements
    // before they are read.
    D3DMATRIX k;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            k.m[r][c] = m->m[c][r];
    *out = k;
    return out;
}

namespace
{
// Cofactor expansion in double precision: the 2 x 2 minors of the upper and lower row pairs.
struct Minors
{
    // Minors of rows 0 and 1, for the column pairs 01, 02, 03, 12, 13, 23 in that order.
    double s[6];
    // Minors of rows 2 and 3 with the same column order, so s[i] and c[5 - i] use complementary
    // columns.
    double c[6];
};

Minors ComputeMinors(const D3DMATRIX* m)
{
    const auto a = [m](int r, int c) { return static_cast<double>(m->m[r][c]); };
    Minors k;
    k.s[0] = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    k.s[1] = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    k.s[2] = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    k.s[3] = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    k.s[4] = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    k.s[5] = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    k.c[5] = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    k.c[4] = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    k.c[3] = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    k.c[2] = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    k.c[1] = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    k.c[0] = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    return k;
}

// Sums the products of complementary minors with alternating cofactor signs. For a diagonal matrix
// 2, 2, 2, 1 only s[0] = 4 and c[5] = 2 are nonzero, giving 8.
double Determinant(const Minors& k)
{
    return k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] +
           k.s[5] * k.c[0];
}
} // namespace

float D3DXMatrixDeterminant(const D3DMATRIX* m)
{
    return static_cast<float>(Determinant(ComputeMinors(m)));
}

D3DMATRIX* D3DXMatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m)
{
    const Minors k = ComputeMinors(m);
    const double det = Determinant(k);
    // Stored before the singularity test, so the caller gets the determinant even when no inverse
    // is returned.
    if (determinant)
        *determinant = static_cast<float>(det);
    // Tested in double: a uniform scale of 1e-20 has determinant 1e-60, which becomes 0 as a float
    // yet is still inverted. On a zero, infinite or NaN determinant out is left unchanged.
    if (det == 0.0 || !std::isfinite(det))
        return nullptr;
    const double inv = 1.0 / det;
    const auto a = [m](int r, int c) { return static_cast<double>(m->m[r][c]); };
    const auto& s = k.s;
    const auto& c = k.c;
    D3DMATRIX r;
    // The adjugate divided by the determinant. The first two columns of the result use the minors
    // of the lower rows, the last two those of the upper rows. For the diagonal matrix 2, 2, 2, 1
    // this element is 2 * 2 / 8 = 0.5.
    r.m[0][0] = static_cast<float>((a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3]) * inv);
    r.m[0][1] = static_cast<float>((-a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3]) * inv);
    r.m[0][2] = static_cast<float>((a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3]) * inv);
    r.m[0][3] = static_cast<float>((-a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3]) * inv);
    r.m[1][0] = static_cast<float>((-a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1]) * inv);
    r.m[1][1] = static_cast<float>((a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1]) * inv);
    r.m[1][2] = static_cast<float>((-a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1]) * inv);
    r.m[1][3] = static_cast<float>((a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1]) * inv);
    r.m[2][0] = static_cast<float>((a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0]) * inv);
    r.m[2][1] = static_cast<float>((-a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0]) * inv);
    r.m[2][2] = static_cast<float>((a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0]) * inv);
    r.m[2][3] = static_cast<float>((-a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0]) * inv);
    r.m[3][0] = static_cast<float>((-a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0]) * inv);
    r.m[3][1] = static_cast<float>((a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0]) * inv);
    r.m[3][2] = static_cast<float>((-a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0]) * inv);
    r.m[3][3] = static_cast<float>((a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0]) * inv);
    *out = r;
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DMATRIX* m)
{
    // The copy lets out and v be the same vector, since each output component needs all four
    // inputs.
    const D3DXVECTOR4 k = *v;
    out->x = k.x * m->m[0][0] + k.y * m->m[1][0] + k.z * m->m[2][0] + k.w * m->m[3][0];
    out->y = k.x * m->m[0][1] + k.y * m->m[1][1] + k.z * m->m[2][1] + k.w * m->m[3][1];
    out->z = k.x * m->m[0][2] + k.y * m->m[1][2] + k.z * m->m[2][2] + k.w * m->m[3][2];
    out->w = k.x * m->m[0][3] + k.y * m->m[1][3] + k.z * m->m[2][3] + k.w * m->m[3][3];
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DVECTOR* v, const D3DMATRIX* m)
{
    // A fourth component of 1 makes the vector a point, so the matrix's translation row is added.
    const D3DXVECTOR4 k{v->x, v->y, v->z, 1.0f};
    return D3DXVec4Transform(out, &k, m);
}

D3DVECTOR* D3DXVec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m)
{
    D3DXVECTOR4 k;
    D3DXVec3Transform(&k, v, m);
    // Divides by the transformed w to project back to three dimensions; when w is 0 the components
    // are returned undivided.
    const float w = k.w != 0.0f ? k.w : 1.0f;
    out->x = k.x / w;
    out->y = k.y / w;
    out->z = k.z / w;
    return out;
}

D3DVECTOR* D3DXVec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m)
{
    // A fourth component of 0 keeps the translation out. For normals under non-uniform scaling the
    // caller has to pass the inverse transpose.
    const D3DXVECTOR4 k{v->x, v->y, v->z, 0.0f};
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &k, m);
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
    return out;
}

// Multiplies the four coefficients as a row vector. For the plane to follow points transformed by
// a matrix, m must be the inverse transpose of that matrix.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DMATRIX* m)
{
    const D3DXVECTOR4 k{p->a, p->b, p->c, p->d};
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &k, m);
    *out = D3DXPLANE{r.x, r.y, r.z, r.w};
    return out;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p)
{
    const float fLength = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    // A plane without a normal is copied unchanged, which avoids dividing by zero.
    if (fLength == 0.0f)
    {
        *out = *p;
        return out;
    }
    const float fInv = 1.0f / fLength;
    *out = D3DXPLANE{p->a * fInv, p->b * fInv, p->c * fInv, p->d * fInv};
    return out;
}
} // namespace platform
