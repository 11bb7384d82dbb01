#pragma once
// The two ray tests of picking: a ray against an object's world bounding sphere and a ray
// against one triangle.
#include "engine/main/NiPoint3.h"

class BoundingSphere;

// A ray from the origin, unbounded forward, against the sphere. An origin inside or on the
// sphere always hits.
bool RayHitsBound(const BoundingSphere& kWorldBound, const NiPoint3& kOrigin,
                  const NiPoint3& kDirection);

// The ray origin + t * direction, t >= 0, against the triangle (V0, V1, V2). The front side is
// the one from which V0, V1, V2 run counter-clockwise ((V1 - V0) x (V2 - V0) points towards
// the viewer). A back face is a miss when bCullBackFaces is set; a triangle seen edge-on
// (|det| < 1e-5) is always a miss. On a hit: the point, t in units of the direction's length,
// and the barycentric weights u of V1 and v of V2 (V0 has 1 - u - v).
bool RayTriangleIntersect(const NiPoint3& kOrigin, const NiPoint3& kDirection, const NiPoint3& kV0,
                          const NiPoint3& kV1, const NiPoint3& kV2, bool bCullBackFaces,
                          NiPoint3& kPoint, float& fT, float& fU, float& fV);
