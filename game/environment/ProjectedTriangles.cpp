/*
 * Gathers the triangles of a scene subtree that a camera's side planes may enclose and appends
 * them to a dynamic triangle list. CollectProjectedTriangles culls by bounding sphere on the way
 * down, IsProjectedTriangleRejected tests each remaining triangle, and AddProjectedTriangle copies
 * it with texture coordinates. The fill level lives in the sink's data as its active counts, so a
 * caller that wants a fresh set has to zero them first.
 */
#include "game/environment/ProjectedTriangles.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTriBasedGeom.h"
#include "engine/main/NiTriBasedGeomData.h"
#include "engine/main/NiTriShapeDynamicData.h"

#include <cmath>

namespace
{
// The loops count from the left to the bottom plane, which needs the side planes to have
// consecutive indices.
constexpr uint32_t kFirstSidePlane = NiCamera::LEFT_PLANE;
constexpr uint32_t kLastSidePlane = NiCamera::BOTTOM_PLANE;
constexpr float kEpsilon = 0.00001f;

NiPoint3 Normalized(const NiPoint3& v)
{
    // A triangle without area gets a zero normal. Its height and cosine are then 0, so once past
    // the side planes it is kept by the corner test.
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : NiPoint3(0.0f, 0.0f, 0.0f);
}
} // namespace

bool IsProjectedTriangleRejected(const NiCamera& camera, const NiPoint3& a, const NiPoint3& b,
                                 const NiPoint3& c)
{
    for (uint32_t i = kFirstSidePlane; i <= kLastSidePlane; ++i)
    {
        const Plane& plane = camera.GetWorldPlane(i);
        // All three corners must be outside the same plane; corners outside different planes can
        // still span the view.
        if (plane.Distance(a) < 0.0f && plane.Distance(b) < 0.0f && plane.Distance(c) < 0.0f)
            return true;
    }

    // The winding decides the facing: (0,0,0), (1,0,0), (0,1,0) gives the normal (0,0,1). An eye
    // at z 10 has height 10; with the order reversed it is -10 and the triangle is rejected.
    const NiPoint3 normal = Normalized((b - a).Cross(c - b));
    const float constant = normal.Dot(a);
    const NiPoint3& eye = camera.GetWorldLocation();
    const float height = normal.Dot(eye) - constant;
    if (height < 0.0f)
        return true;

    const ViewFrustum& frustum = camera.GetViewFrustum();
    const NiPoint3& dir = camera.GetWorldDirection();
    const NiPoint3& up = camera.GetWorldUpVector();
    const NiPoint3& right = camera.GetWorldRightVector();
    const float sides[4][2] = {{frustum.m_fLeft, frustum.m_fBottom},
                               {frustum.m_fRight, frustum.m_fBottom},
                               {frustum.m_fLeft, frustum.m_fTop},
                               {frustum.m_fRight, frustum.m_fTop}};
    NiPoint3 corners[4];
    for (int i = 0; i < 4; ++i)
    {
        // The frustum sides are offsets at unit distance along the view direction, so this ray
        // points through one corner of the view.
        const NiPoint3 ray = dir + right * sides[i][0] + up * sides[i][1];
        const float cosine = normal.Dot(ray);
        if (cosine >= -kEpsilon)
            return false; // the corners cannot be projected: keep the triangle
        // The cosine is negative here, so the point lies ahead of the eye: height 10 and ray
        // (0,0,-1) give the factor -10 and a point 10 units below the eye.
        corners[i] = eye - ray * (height / cosine);
    }

    const NiPoint3* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (const auto& edge : edges)
    {
        // The cross product points along the normal when a corner is on the triangle's side of the
        // edge. If no corner is, this edge separates the projected view from the triangle.
        const NiPoint3 along = *edge[1] - *edge[0];
        bool inside = false;
        for (const NiPoint3& corner : corners)
            if (along.Cross(corner - *edge[0]).Dot(normal) >= kEpsilon)
            {
                inside = true;
                break;
            }
        if (!inside)
            return true;
    }
    return false;
}

bool AddProjectedTriangle(ProjectedTriangleSink& sink, const NiPoint3& a, const NiPoint3& b,
                          const NiPoint3& c)
{
    NiTriShapeDynamicData* data = sink.data;
    const uint32_t vertices = data->GetActiveVertexCount();
    const uint32_t triangles = data->GetActiveTriangleCount();
    // Corners are not shared, so each triangle takes three new vertices. With room for 6 vertices,
    // the third triangle would need 9 and is dropped.
    if (vertices + 3 > sink.maxVertices || triangles + 1 > sink.maxTriangles)
        return false;
    NiPoint3* positions = data->GetVertices();
    NiPoint2* uvs = data->GetTextures();
    uint16_t* list = data->GetTriList();
    const NiPoint3* corners[3] = {&a, &b, &c};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const NiPoint3 offset = *corners[i] - sink.origin;
        // The origin lands at (0.5, 0.5). With scale 0.1, 5 units along right give u = 1 and 5
        // units along up give v = 0. The unraised corner is used, so the lift does not shift the
        // picture.
        uvs[vertices + i] = NiPoint2(offset.Dot(sink.right) * sink.scale + 0.5f,
                                     -offset.Dot(sink.up) * sink.scale + 0.5f);
        positions[vertices + i] = *corners[i] + NiPoint3(0.0f, 0.0f, sink.lift);
        list[triangles * 3 + i] = static_cast<uint16_t>(vertices + i);
    }
    data->SetActiveVertexCount(static_cast<uint16_t>(vertices + 3));
    data->SetActiveTriangleCount(static_cast<uint16_t>(triangles + 1));
    return true;
}

void CollectProjectedTriangles(NiCamera& camera, NiAVObject* object, ProjectedTriangleSink& sink)
{
    if (!object)
        return;
    // Bits cleared below hold for this subtree only; a sibling's bound may still cross those
    // planes.
    const uint32_t savedMask = camera.GetActivePlaneMask();
    const BoundingSphere& bound = object->GetWorldBound();
    bool culled = false;
    for (uint32_t i = kFirstSidePlane; i <= kLastSidePlane && !culled; ++i)
    {
        const uint32_t bit = 1u << i;
        if (!(camera.GetActivePlaneMask() & bit))
            continue;
        const float side = camera.GetWorldPlane(i).Distance(bound.m_Center);
        // With radius 10, a distance of -10 or less skips the subtree, and 10 or more spares its
        // children this plane. Anything between leaves the plane active for them.
        if (side <= -bound.m_fRadius)
            culled = true;
        else if (side >= bound.m_fRadius)
            camera.SetActivePlaneMask(camera.GetActivePlaneMask() & ~bit);
    }
    if (!culled)
    {
        if (NiNode* node = NiDynamicCast(NiNode, object))
        {
            for (uint32_t i = 0; i < node->GetChildCount(); ++i)
                if (NiAVObject* child = node->GetChildAt(i))
                    CollectProjectedTriangles(camera, child, sink);
        }
        else if (NiTriBasedGeom* geometry = NiDynamicCast(NiTriBasedGeom, object))
        {
            const uint16_t count = geometry->GetTriangleCount();
            for (uint16_t t = 0; t < count; ++t)
            {
                NiPoint3* p0 = nullptr;
                NiPoint3* p1 = nullptr;
                NiPoint3* p2 = nullptr;
                if (!geometry->GetTriangleVertices(t, p0, p1, p2) || !p0 || !p1 || !p2)
                    continue;
                // The result of adding is ignored: once the sink is full the walk goes on, and the
                // triangles found first are the ones kept.
                if (!IsProjectedTriangleRejected(camera, *p0, *p1, *p2))
                    AddProjectedTriangle(sink, *p0, *p1, *p2);
            }
        }
    }
    camera.SetActivePlaneMask(savedMask);
}
