/*
 * Projects a texture onto scene geometry by copying the triangles under a square into one dynamic
 * mesh whose arrays are allocated once, for a fixed capacity. Render drives it: it tests the
 * mesh's last bound against the culler, and for a layer in view runs UpdateCamera and then
 * Rebuild. That order matters, because Rebuild collects through the layer's own camera and takes
 * the texture axes from its world transform. Setters only store state for the next Render.
 */
#include "game/environment/CLayerGeometry.h"

#include "engine/main/Matrix33.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/NiZBufferProperty.h"
#include "game/environment/ProjectedTriangles.h"
#include "game/graphics/GraphicUtil.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr float kBoundMargin = 1.05f;
// Keeps the copies off the surface they come from; at equal depth the two would flicker in the
// depth test.
constexpr float kLift = 10.0f;
// Depth testing kept, depth writing off.
constexpr uint16_t kZBufferFlags = 1;
// Blending on and no sorting, over the default factors.
constexpr uint16_t kAlphaFlags = 0x20ED;
// Positions, texture coordinates, triangle list and count.
constexpr uint16_t kChangedArrays = 0x39;

// The mesh arrays hold 16-bit indices: the capacity is kept within them.
int32_t ClampTriangles(int32_t triangles)
{
    // The largest capacity is 65535 / 3 = 21845 triangles, whose 65535 vertices still fit in 16
    // bits; a negative request becomes 0.
    return std::clamp<int32_t>(triangles, 0, std::numeric_limits<uint16_t>::max() / 3);
}

} // namespace

CLayerGeometry::CLayerGeometry(int32_t maxTriangles)
    : m_Camera(new NiCamera), m_MaxTriangles(ClampTriangles(maxTriangles)),
      m_MaxVertices(3 * m_MaxTriangles)
{
    const uint16_t vertices = static_cast<uint16_t>(m_MaxVertices);
    const uint16_t triangles = static_cast<uint16_t>(m_MaxTriangles);
    // At least one element is allocated, so a layer of capacity 0 still has valid arrays.
    NiPoint3* positions = new NiPoint3[std::max<uint16_t>(vertices, 1)];
    NiPoint2* uvs = new NiPoint2[std::max<uint16_t>(vertices, 1)];
    uint16_t* list = new uint16_t[std::max<uint32_t>(3u * triangles, 3u)]();
    m_Mesh = new NiTriShape(new NiTriShapeDynamicData(vertices, positions, nullptr, nullptr, uvs, 1,
                                                      0, triangles, list, 0, 0));
    m_Mesh->SetName("LayerGeometry");
    NiZBufferProperty* zbuffer = new NiZBufferProperty;
    zbuffer->SetFlags(kZBufferFlags);
    m_Mesh->AddProperty(zbuffer);
    NiAlphaProperty* alpha = new NiAlphaProperty;
    alpha->SetFlags(kAlphaFlags);
    m_Mesh->AddProperty(alpha);
    m_Mesh->UpdateProperties();

    Matrix33 rotation;
    // The columns are the camera's view direction, up and right; with the view straight down, the
    // texture's axes follow the world's x and y.
    rotation.FromColumns(m_Direction, NiPoint3(0.0f, 1.0f, 0.0f), NiPoint3(1.0f, 0.0f, 0.0f));
    m_Camera->SetRotate(rotation);
    m_Camera->SetTranslate(NiPoint3(0.0f, 0.0f, m_CameraDistance));
    ViewFrustum frustum = m_Camera->GetViewFrustum();
    frustum.m_fNear = 100.0f;
    frustum.m_fFar = 10000.0f;
    m_Camera->AssignFrustum(frustum);
    m_Camera->Update(0.0f);
}

CLayerGeometry::~CLayerGeometry()
{
    m_Camera->SetScene(nullptr);
    m_Camera->SetRenderer(nullptr);
}

void CLayerGeometry::SetTarget(NiAVObject* target)
{
    m_Target = target;
}

void CLayerGeometry::SetTexture(NiTexture* texture)
{
    // Only the switch changes here: the mesh keeps its former texture until another one is set.
    if (!texture)
    {
        m_Enabled = false;
        return;
    }
    m_Texture = texture;
    auto* texturing =
        static_cast<NiTexturingProperty*>(m_Mesh->FindPropertyOfType(NiProperty::TEXTURING));
    if (!texturing)
    {
        texturing = new NiTexturingProperty;
        texturing->SetBaseClampMode(0);
        m_Mesh->AddProperty(texturing);
        m_Mesh->UpdateProperties();
    }
    texturing->SetBaseTexture(texture);
    m_Enabled = true;
}

void CLayerGeometry::SetPosition(const NiPoint3& position)
{
    m_Position = position;
    m_Camera->SetTranslate(position + NiPoint3(0.0f, 0.0f, m_CameraDistance));
}

void CLayerGeometry::Render(NiCamera* culler)
{
    if (!m_Enabled)
        return;
    // An empty mesh has no meaningful bound to test, so it goes straight to the rebuild.
    NiGeometryData* data = m_Mesh->GetModelData();
    if (culler && data->GetActiveVertexCount() > 0 &&
        !ObjectInViewSides(*culler, m_Mesh->GetWorldBound().m_Center,
                           m_Mesh->GetWorldBound().m_fRadius))
    {
        // The bound still moves to the current position although nothing is rebuilt. Without this,
        // a layer that left the view and was then moved back would be tested at its old place and
        // stay hidden.
        data->SetBound(BoundingSphere(m_Position, m_Radius * kBoundMargin));
        m_Mesh->Update(0.0f);
        return;
    }
    UpdateCamera();
    Rebuild();
    if (culler)
        m_Mesh->Cull(*culler);
}

void CLayerGeometry::UpdateCamera()
{
    m_Camera->SetTranslate(m_Position - m_Direction * m_CameraDistance);
    const float distance = (m_Position - m_Camera->GetTranslate()).Length();
    // The half width is a slope, the radius over the distance: radius 100 seen from 25000 gives
    // 0.004, or 0.0042 with the margin.
    const float half = distance > 0.0f ? m_Radius / distance * kBoundMargin : 0.0f;
    ViewFrustum frustum = m_Camera->GetViewFrustum();
    frustum.m_fLeft = -half;
    frustum.m_fRight = half;
    frustum.m_fTop = half;
    frustum.m_fBottom = -half;
    m_Camera->AssignFrustum(frustum);
    m_Camera->Update(0.0f);
}

void CLayerGeometry::Rebuild()
{
    auto* data = static_cast<NiTriShapeDynamicData*>(m_Mesh->GetModelData());
    data->SetActiveVertexCount(0);
    data->SetActiveTriangleCount(0);
    // The square is two radii wide and maps to one texture width: radius 2 gives a scale of 0.25
    // per unit.
    m_TextureScale = m_Radius > 0.0f ? 1.0f / (m_Radius * 2.0f) : 0.0f;

    ProjectedTriangleSink sink;
    sink.data = data;
    sink.maxVertices = static_cast<uint16_t>(m_MaxVertices);
    sink.maxTriangles = static_cast<uint16_t>(m_MaxTriangles);
    sink.origin = m_Position;
    sink.right = m_Camera->GetWorldRightVector();
    sink.up = m_Camera->GetWorldUpVector();
    sink.scale = m_TextureScale;
    sink.lift = kLift;
    CollectProjectedTriangles(*m_Camera, m_Target, sink);

    data->FlagAsChanged(kChangedArrays);
    data->SetBound(BoundingSphere(m_Position, m_Radius * kBoundMargin));
    m_Mesh->Update(0.0f);
}
