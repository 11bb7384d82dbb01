#pragma once
// Matrix and vector helpers on the device layer's 4 x 4 matrices, in its row-vector convention
// (a point is a row vector multiplied from the left: p' = p * M). Each returns its output
// pointer, as the renderer's callers chain them; the output may be one of the inputs.
#include "platform/d3d9/D3D9Types.h"

namespace platform
{
struct D3DXVECTOR4
{
    float x, y, z, w;
};

// A plane a x + b y + c z + d = 0.
struct D3DXPLANE
{
    float a, b, c, d;
};

D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out);
// out = a * b.
D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b);
D3DMATRIX* D3DXMatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m);
// The inverse; null (out untouched) when m is singular. The determinant goes to determinant
// when given.
D3DMATRIX* D3DXMatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m);
float D3DXMatrixDeterminant(const D3DMATRIX* m);
// out = v * m (row vector).
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DMATRIX* m);
// (x, y, z, 1) * m, not divided by w.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DVECTOR* v, const D3DMATRIX* m);
// (x, y, z, 1) * m divided by w.
D3DVECTOR* D3DXVec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m);
// (x, y, z, 0) * m.
D3DVECTOR* D3DXVec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m);
// (a, b, c, d) * m: transforms a plane by the inverse transpose of the point transform.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DMATRIX* m);
// Divided by the length of (a, b, c); a plane with a zero normal is copied unchanged.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p);
} // namespace platform
