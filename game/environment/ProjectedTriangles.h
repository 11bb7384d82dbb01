#pragma once
// Triangles of a scene laid flat under a projecting camera: the decal layer and the shadow
// geometry both gather the triangles that their camera's four side planes enclose, copy them a
// little raised into a dynamic triangle list and give them texture coordinates along the
// camera's right and up vectors.
#include "engine/main/NiPoint3.h"

#include <cstdint>

class NiAVObject;
class NiCamera;
class NiTriShapeDynamicData;

struct ProjectedTriangleSink
{
    NiTriShapeDynamicData* data = nullptr;
    uint16_t maxVertices = 0;
    uint16_t maxTriangles = 0;
    // The texture's centre, its scale and the camera's world vectors.
    NiPoint3 origin;
    NiPoint3 right;
    NiPoint3 up;
    float scale = 0.0f;
    // How far the copies are raised in z.
    float lift = 0.0f;
};

// True when the triangle (in the coordinates its data stores) cannot lie under the camera's
// side planes: all three corners outside one side plane, facing away from the camera, or no
// corner ray of the frustum meets the triangle's plane inside one of its edges.
bool IsProjectedTriangleRejected(const NiCamera& camera, const NiPoint3& a, const NiPoint3& b,
                                 const NiPoint3& c);

// Copies the triangle into the sink's data unless it is full; false when it was dropped.
bool AddProjectedTriangle(ProjectedTriangleSink& sink, const NiPoint3& a, const NiPoint3& b,
                          const NiPoint3& c);

// Walks the subtree: whole subtrees outside a side plane are skipped, planes that a bound lies
// wholly inside are switched off below it (the camera's plane mask is restored), and every
// accepted triangle of triangle-based geometry is added.
void CollectProjectedTriangles(NiCamera& camera, NiAVObject* object, ProjectedTriangleSink& sink);
