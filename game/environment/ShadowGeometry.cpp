/*
 * Produces a shadow by projection: a camera looking along the light draws the caster into a
 * texture, and the receiver triangles under that camera are copied into a mesh that shows the
 * texture. The constructor prepares the camera, caster state and picker; Initialize adds the mesh
 * and the texture; SetCaster and SetReceivers name the objects. Update then redraws the texture
 * when the caster changed and regathers the triangles when a rebuild is asked for. With a texture
 * supplied by the caller, the caster is not drawn at all. Release is final, because only the
 * constructor sets m_Initialized.
 */
#include "game/environment/ShadowGeometry.h"

#include "engine/collision/RayPicker.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiShadeProperty.h"
#include "engine/main/NiShader.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/ShaderFactory.h"
#include "game/environment/ProjectedTriangles.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// One script serves all shadow objects. Only the pointer is kept, so the script must outlive its
// use or be cleared with SetScript(nullptr).
const ShadowGeometry::Script* g_script = nullptr;

constexpr float kFrustumShrink = 0.95f;
constexpr float kBoundMargin = 1.05f;
constexpr float kLift = 4.0f;
// Positions, texture coordinates, triangle list and count.
constexpr uint16_t kChangedArrays = 0x39;
// Render targets beyond this many texels a side are refused.
constexpr uint32_t kMaxSizeExponent = 13;

NiPoint3 Normalized(const NiPoint3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : v;
}

// The unit axis along the vector's smallest component.
NiPoint3 SmallestAxis(const NiPoint3& d)
{
    // Crossing a direction with its least aligned axis cannot give a zero vector unless the
    // direction itself is zero. For (0,0,-1), x and y tie at 0 and the y axis is returned.
    const float x = std::fabs(d.x);
    const float y = std::fabs(d.y);
    const float z = std::fabs(d.z);
    if (x < y)
        return z < x ? NiPoint3(0.0f, 0.0f, 1.0f) : NiPoint3(1.0f, 0.0f, 0.0f);
    return z < y ? NiPoint3(0.0f, 0.0f, 1.0f) : NiPoint3(0.0f, 1.0f, 0.0f);
}

void ListGeometry(NiAVObject* object, std::vector<NiTriBasedGeom*>& list)
{
    if (!object)
        return;
    if (NiNode* node = NiDynamicCast(NiNode, object))
    {
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            ListGeometry(node->GetChildAt(i), list);
    }
    else if (NiTriBasedGeom* geometry = NiDynamicCast(NiTriBasedGeom, object))
    {
        // A geometry reached twice is listed once, so that it is not drawn twice.
        if (std::find(list.begin(), list.end(), geometry) == list.end())
            list.push_back(geometry);
    }
}

} // namespace

void ShadowGeometry::SetScript(const Script* script)
{
    g_script = script;
}

ShadowGeometry::ShadowGeometry() : m_Node(new NiNode)
{
    const NiPoint3& light = LIGHTSYSTEM().GetMasterDirection();
    // Halving x and y and fixing z at -1 makes the shadow always fall downwards and stay short
    // under a low light. A light of (0.6, 0, -0.8) becomes (0.3, 0, -1), normalised to about
    // (0.287, 0, -0.958).
    m_Direction = Normalized(NiPoint3(0.5f * light.x, 0.5f * light.y, -1.0f));

    m_Camera = new NiCamera;
    m_Camera->SetTranslate(NiPoint3(0.0f, 0.0f, kCameraDistance));
    // The columns are view direction, up and right, all perpendicular. For a direction of
    // (0,0,-1), up is (-1,0,0) and right is (0,1,0).
    const NiPoint3 up = -Normalized(m_Direction.Cross(SmallestAxis(m_Direction)));
    Matrix33 rotation;
    rotation.FromColumns(m_Direction, up, Normalized(m_Direction.Cross(up)));
    m_Camera->SetRotate(rotation);
    ViewFrustum frustum = m_Camera->GetViewFrustum();
    // PlaceCamera changes only the four sides, so these depths stay in force. The caster has to
    // lie between them to be drawn.
    frustum.m_fNear = 100.0f;
    frustum.m_fFar = 10000.0f;
    m_Camera->AssignFrustum(frustum);
    m_Camera->Update(0.0f);

    m_CasterState = new RenderPropertyState;
    m_Picker = std::make_unique<RayPicker>();
    m_Picker->m_ePickType = RayPicker::FIND_FIRST;
    m_Picker->m_eSortType = RayPicker::SORT;
    m_Picker->m_eIntersectType = RayPicker::TRIANGLE_INTERSECT;
    // Hits come back relative to the object that was hit; RebuildReceivers adds that object's
    // translation.
    m_Picker->m_eCoordinateType = RayPicker::MODEL_COORDINATES;
    // Means that the constructor's objects exist, not that Initialize has succeeded.
    m_Initialized = true;
}

ShadowGeometry::~ShadowGeometry()
{
    Release();
}

bool ShadowGeometry::Initialize(uint32_t sizeExponent, uint32_t maxTriangles, NiShader* meshShader,
                                NiTexture* givenTexture)
{
    m_SizeExponent = sizeExponent;
    m_MeshShader = meshShader;
    bool ready = false;
    if (m_Initialized)
    {
        // The caster state ignores vertex colours, carries no texture and lights by white
        // emittance alone. On the black background this yields a flat white silhouette.
        auto* vertexColor = new NiVertexColorProperty;
        vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
        vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        m_CasterState->SetProperty(vertexColor);
        m_CasterState->SetProperty(new NiTexturingProperty);
        auto* shade = new NiShadeProperty;
        shade->SetSmooth(false);
        m_CasterState->SetProperty(shade);
        auto* material = new NiMaterialProperty;
        material->SetEmittance(NiColor(1.0f, 1.0f, 1.0f));
        m_CasterState->SetProperty(material);

        // Three vertices a triangle must stay within 16-bit indices.
        const uint32_t limit = std::numeric_limits<uint16_t>::max() / 3;
        // The limit is 21845, as 3 * 21845 = 65535: a request for 30000 triangles is cut to 21845.
        // Zero selects the default.
        m_MaxTriangles = static_cast<uint16_t>(maxTriangles == 0 ? kDefaultMaxTriangles
                                                                 : std::min(maxTriangles, limit));
        const uint16_t vertices = static_cast<uint16_t>(3 * m_MaxTriangles);
        // The arrays are allocated once at full capacity; a rebuild only changes the active
        // counts.
        auto* data = new NiTriShapeDynamicData(vertices, new NiPoint3[vertices], nullptr, nullptr,
                                               new NiPoint2[vertices], 1, 0, m_MaxTriangles,
                                               new uint16_t[3u * m_MaxTriangles](), 0, 0);
        // On a repeated Initialize the previous mesh must leave the node, or both would hang below
        // it.
        if (m_Mesh)
            m_Node->DetachChild(m_Mesh);
        m_Mesh = new NiTriShape(data);
        m_Mesh->SetName("ShadowGeometry");

        NiRenderer* renderer = NiRenderer::GetRenderer();
        if (givenTexture)
        {
            m_Texture = givenTexture;
            m_RenderToTexture = false;
        }
        else if (sizeExponent <= kMaxSizeExponent)
        {
            // An exponent of 9 gives 512 texels a side, the largest allowed one 8192.
            const uint32_t side = 1u << sizeExponent;
            m_Texture = NiRenderedTexture::Create(side, side, renderer);
            m_RenderToTexture = m_Texture != nullptr;
        }

        if (m_Texture)
        {
            auto* texturing = new NiTexturingProperty;
            auto* map = new NiTexturingProperty::ShaderMap;
            map->SetTexture(m_Texture);
            map->SetTextureIndex(0);
            texturing->SetShaderMap(0, map);
            m_Mesh->AddProperty(texturing);
            if (meshShader)
                ShaderFactory::AssignShader(m_Mesh, meshShader);
            m_Node->AttachChild(m_Mesh);
            m_Node->UpdateProperties();
            m_Node->Update(0.0f);

            if (m_RenderToTexture)
            {
                auto* target = static_cast<NiRenderedTexture*>(static_cast<NiTexture*>(m_Texture));
                // The new target is cleared at once, so the texture is black until a caster is
                // drawn into it.
                if (renderer->SetRenderTarget(target))
                {
                    renderer->SetBackgroundColor(NiColor(0.0f, 0.0f, 0.0f));
                    renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_ALL);
                    renderer->SetRenderTarget(nullptr);
                }
                // Two texels on each side stay outside the viewport: for 256 texels the border is
                // 2 / 256, about 0.0078. The silhouette therefore never touches the texture's
                // edge.
                const float border = 2.0f / static_cast<float>(1u << sizeExponent);
                m_Camera->SetViewPort(NiRect<float>{border, 1.0f - border, 1.0f - border, border});
            }
            ready = true;
        }
        else
        {
            // Without a texture the object is given up for good: m_Initialized becomes false and a
            // further Initialize skips the set-up.
            Release();
        }
    }
    // The script is called even when the set-up failed, and its answer replaces the result.
    if (g_script && g_script->initialize)
        return g_script->initialize(*this);
    return ready;
}

void ShadowGeometry::SetCaster(NiAVObject* caster)
{
    m_Caster = caster;
    // The list is a snapshot in tree order. Geometry attached to the caster later is not drawn
    // until SetCaster is called again.
    m_CasterGeometry.clear();
    ListGeometry(caster, m_CasterGeometry);
    // Forces the casters to be drawn at the next Update, even if the caller reports no change.
    m_Update = true;
}

void ShadowGeometry::SetReceivers(NiAVObject* receivers)
{
    if (!m_Initialized)
        return;
    m_Receivers = receivers;
    if (m_Picker)
        m_Picker->SetTarget(receivers);
}

bool ShadowGeometry::Render(NiRenderer* context, NiShader* shader, bool casterChanged, bool rebuild)
{
    ++m_Renders;
    m_LastRenderShader = shader;
    m_LastDirty = casterChanged;
    m_LastStale = rebuild;
    // No culling camera is passed, so a call through Render does not take the out-of-view shortcut
    // in Update.
    const bool drawn = Update(0.0f, context, nullptr, shader, casterChanged, rebuild);
    if (g_script && g_script->render)
        return g_script->render(*this);
    return drawn;
}

bool ShadowGeometry::Update(float time, NiRenderer* renderer, NiCamera* culler,
                            NiShader* casterShader, bool casterChanged, bool rebuild)
{
    if (!m_Initialized)
        return false;
    // Having nothing to project counts as success; false is left for an uninitialised object or a
    // failed rebuild.
    if (!m_Caster || !m_Texture || m_CasterGeometry.empty() || !m_Mesh)
        return true;

    if (!m_Update)
    {
        // The camera has to move before the casters are drawn and the triangles gathered, since
        // both use it and must match.
        if (rebuild)
            PlaceCamera(time);
        else if (culler && m_Mesh->GetModelData()->GetActiveVertexCount() > 0 &&
                 !ObjectInViewSides(*culler, m_Mesh->GetWorldBound().m_Center,
                                    m_Mesh->GetWorldBound().m_fRadius))
        {
            // The mesh is out of view, so drawing is skipped and only its bound follows the
            // caster. A caster that moves back into view thus brings the mesh back through this
            // test.
            const BoundingSphere& bound = m_Caster->GetWorldBound();
            m_Mesh->GetModelData()->SetBound(
                BoundingSphere(bound.m_Center, bound.m_fRadius * kBoundMargin));
            m_Mesh->Update(time);
            return true;
        }
    }
    else if (rebuild)
    {
        PlaceCamera(time);
    }

    // Without a rebuild the camera has not moved, so the new image still fits the triangles
    // already in the mesh.
    if (m_RenderToTexture && (casterChanged || m_Update))
        RenderCasters(renderer ? renderer : NiRenderer::GetRenderer(), casterShader);

    if (rebuild)
        return RebuildReceivers();
    // Reached only without a rebuild. After a rebuild a pending m_Update remains set, and the next
    // call draws the casters again.
    m_Update = false;
    return true;
}

void ShadowGeometry::PlaceCamera(float time)
{
    const BoundingSphere& bound = m_Caster->GetWorldBound();
    m_Camera->SetTranslate(bound.m_Center - m_Direction * kCameraDistance);
    const float distance = (bound.m_Center - m_Camera->GetTranslate()).Length();
    // The sides are slopes at unit distance: radius 100 seen from 1000 gives 0.095, which spans 95
    // units each way at the caster's centre.
    const float half = distance > 0.0f ? kFrustumShrink * bound.m_fRadius / distance : 0.0f;
    ViewFrustum frustum = m_Camera->GetViewFrustum();
    frustum.m_fLeft = -half;
    frustum.m_fRight = half;
    frustum.m_fTop = half;
    frustum.m_fBottom = -half;
    m_Camera->AssignFrustum(frustum);
    m_Camera->Update(time, true);
}

void ShadowGeometry::RenderCasters(NiRenderer* renderer, NiShader* casterShader)
{
    // The cast is valid because m_RenderToTexture, which guards this call, is set only for a
    // texture made by NiRenderedTexture::Create.
    auto* target = static_cast<NiRenderedTexture*>(static_cast<NiTexture*>(m_Texture));
    if (!renderer || !renderer->SetRenderTarget(target))
        return;
    ++m_CasterDraws;
    renderer->SetBackgroundColor(NiColor(0.0f, 0.0f, 0.0f));
    renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
    renderer->SetCameraData(m_Camera->GetWorldLocation(), m_Camera->GetWorldDirection(),
                            m_Camera->GetWorldUpVector(), m_Camera->GetWorldRightVector(),
                            m_Camera->GetViewFrustum(), m_Camera->GetViewPort(), false);

    // Needs a non-empty list, which Update has checked. Only this first geometry has its shader
    // exchanged, and only if it has one already.
    NiTriBasedGeom* first = m_CasterGeometry.front();
    const bool swapShader = casterShader && first->GetShader();
    if (swapShader)
    {
        m_SavedShader = first->GetShader();
        first->SetShader(casterShader);
    }
    auto* dx9 = dynamic_cast<NiDX9Renderer*>(renderer);
    renderer->BeginBatch(m_CasterState, nullptr);
    for (NiTriBasedGeom* geometry : m_CasterGeometry)
    {
        if (auto* shape = NiDynamicCast(NiTriShape, geometry))
        {
            if (dx9)
                dx9->BatchTriShape(shape);
            else
                renderer->BatchRenderShape(shape, 0, nullptr, 0, 0);
        }
        else if (auto* strips = NiDynamicCast(NiTriStrips, geometry); strips && dx9)
        {
            dx9->BatchTriStrips(strips);
        }
    }
    renderer->EndBatch();
    if (swapShader)
    {
        // Put back only after EndBatch, so the caster shader stays assigned for the whole batch.
        first->SetShader(m_SavedShader);
        m_SavedShader = nullptr;
    }
    renderer->SetRenderTarget(nullptr);
}

bool ShadowGeometry::RebuildReceivers()
{
    auto* data = static_cast<NiTriShapeDynamicData*>(m_Mesh->GetModelData());
    // AddProjectedTriangle appends, so the old triangles must go first. If the pick below fails,
    // the mesh stays empty and shows no outdated shadow.
    data->SetActiveVertexCount(0);
    data->SetActiveTriangleCount(0);

    if (m_RenderToTexture)
    {
        if (!m_Receivers || !m_Picker ||
            !m_Picker->PickObjects(m_Camera->GetTranslate(), m_Camera->GetWorldDirection()))
            return false;
        const RayPickResult* hit = m_Picker->GetResultAt(0);
        if (!hit || !hit->GetObject())
            return false;
        // The point lies on the camera's axis, so the centre of the image falls on it. Adding only
        // the translation presumes a receiver without rotation or scale.
        m_GroundPoint = hit->GetObject()->GetWorldTranslate() + hit->GetIntersection();
    }
    else
    {
        // With a supplied texture no ray is cast; the picture is centred on the terrain height at
        // the caster's position.
        const NiPoint3& at = m_Caster->GetWorldTranslate();
        float height = 0.0f;
        WORLD().GetHeightAt(at.x, at.y, height);
        m_GroundPoint = NiPoint3(at.x, at.y, height);
    }

    const BoundingSphere& bound = m_Caster->GetWorldBound();
    // The texture spans the caster's diameter: radius 100 gives 0.005, so a point 100 units from
    // the centre lands at 0 or 1. A zero radius puts every coordinate at 0.5.
    m_TextureScale = bound.m_fRadius > 0.0f ? 1.0f / (2.0f * bound.m_fRadius) : 0.0f;

    ProjectedTriangleSink sink;
    sink.data = data;
    sink.maxVertices = static_cast<uint16_t>(3 * m_MaxTriangles);
    sink.maxTriangles = m_MaxTriangles;
    sink.origin = m_GroundPoint;
    sink.right = m_Camera->GetWorldRightVector();
    sink.up = m_Camera->GetWorldUpVector();
    sink.scale = m_TextureScale;
    sink.lift = kLift;
    CollectProjectedTriangles(*m_Camera, m_Receivers, sink);

    // The arrays were written in place, so the renderer has to be told which ones to take over
    // again.
    data->FlagAsChanged(kChangedArrays);
    data->SetBound(BoundingSphere(bound.m_Center, bound.m_fRadius * kBoundMargin));
    m_Mesh->Update(0.0f);
    return true;
}

void ShadowGeometry::Release()
{
    // Can run twice, from a failed Initialize and again from the destructor, since each step tests
    // its pointer or just clears a member.
    m_Picker.reset();
    if (m_Camera)
    {
        m_Camera->SetScene(nullptr);
        m_Camera->SetRenderer(nullptr);
    }
    m_Camera = nullptr;
    m_Caster = nullptr;
    m_CasterGeometry.clear();
    m_SavedShader = nullptr;
    m_Texture = nullptr;
    m_Receivers = nullptr;
    // The mesh is detached while its pointer is still held; m_Node itself is kept.
    if (m_Mesh && m_Node)
        m_Node->DetachChild(m_Mesh);
    m_Mesh = nullptr;
    m_CasterState = nullptr;
    m_Update = false;
    m_RenderToTexture = false;
    m_Initialized = false;
}

NiNode* ShadowGeometry::GetNode() const
{
    // The node exists from construction on and outlasts Release; the mesh hangs below it only
    // after Initialize has obtained a texture.
    return m_Node;
}
