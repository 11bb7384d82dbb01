// A graphic object's parts in the frame's passes (culling, render batches, shadows, tree
// geometry, picking) and its debug displays (footprint, bounding volumes, axes, placement
// lines, wireframe, collision volumes, stencil marking).
#include "game/graphics/GraphicObject.h"

#include "platform/speedtree/CSpeedTreeRT.h"
#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/environment/ShadowGeometry.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/navigation/CollisionSystemImpl.h"

#include "platform/pathengine/PathEngine.h"

#include "engine/collision/BoxVolume.h"
#include "engine/collision/CollisionProxies.h"
#include "engine/collision/SphereVolume.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiTriBasedGeomData.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace
{
// Name given to the attached collision volumes; HideCollisionVolumes finds them again by it, so
// both must use the same text.
constexpr char kCollisionVolumeName[] = "WireABVTemp";

// Vertex colours shown unlit.
NiVertexColorProperty* UnlitVertexColors()
{
    auto* colors = new NiVertexColorProperty;
    // The vertex colour is taken as emissive light and no other light counts, so the displays keep
    // their colours in any scene lighting. The caller must attach the new property to an object,
    // which then holds it.
    colors->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    colors->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    return colors;
}

// Line segments (vertex pairs) drawn over everything, unlit, under a new node.
NiPointer<NiNode> LineNode(const std::vector<NiPoint3>& points, const std::vector<NiColorA>& colors)
{
    // The count is 16 bits wide, so callers must stay within 65535 points. They must also pass
    // exactly one colour per point, because both arrays are sized by the points.
    const auto count = static_cast<uint16_t>(points.size());
    // Both arrays pass to the NiLines object, which owns them from then on; they must not be freed
    // here.
    auto* positions = new NiPoint3[count];
    auto* vertexColors = new NiColorA[count];
    std::copy(points.begin(), points.end(), positions);
    std::copy(colors.begin(), colors.end(), vertexColors);
    NiPointer<NiLines> lines = new NiLines(count, positions, vertexColors, nullptr, 0, 0, nullptr);
    auto* depth = new NiZBufferProperty;
    // Without the depth test the lines show through terrain and models.
    depth->SetZBufferTest(false);
    depth->SetZBufferWrite(true);
    lines->AddProperty(depth);
    lines->AddProperty(UnlitVertexColors());
    NiPointer<NiNode> node = new NiNode;
    node->AttachChild(lines);
    node->UpdateProperties();
    node->Update(0.0f, true);
    return node;
}

// Brings a finished display's properties, transforms and bounds up to date before it is first
// culled. The pointer must not be null.
void FinishDisplay(NiAVObject* display)
{
    display->UpdateProperties();
    display->Update(0.0f, true);
    display->UpdateWorldBound();
}

Matrix33 RotationZ(float angle)
{
    Matrix33 m;
    m.MakeZRotation(angle);
    return m;
}

// Lower-case title used as a lookup name in the resource table; empty when the path yields no
// title, which CreateShadows treats as no texture.
std::string LowerTitle(const std::string& fileName)
{
    std::string title;
    if (!FileTitle(fileName, title))
        return std::string();
    // The characters go through unsigned char because tolower is undefined for negative values,
    // which a plain char may hold for non-ASCII letters.
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return title;
}

// Submit relies on this test: anything that is not strips is cast to NiTriShape unchecked, so
// callers have to filter with it first.
bool IsBatchable(NiAVObject* object)
{
    return NiIsKindOf(NiTriShape, object) || NiIsKindOf(NiTriStrips, object);
}

void Submit(NiAVObject* object, GraphicObject::Batch& batch)
{
    if (NiTriStrips* strips = NiDynamicCast(NiTriStrips, object))
        batch.AddStrips(strips);
    else
        batch.AddShape(static_cast<NiTriShape*>(object));
}
} // namespace

// ---- debug displays ----------------------------------------------------------------------------

void GraphicObject::ShowFootprint(bool on, const std::vector<float>& outline)
{
    // An unchanged state returns at once, so a new outline passed while the footprint is on is
    // ignored; switch it off and on again to show it.
    if (on == m_FootprintOn)
        return;
    m_FootprintOn = on;
    if (!on)
    {
        m_FootprintNode = nullptr;
        return;
    }
    // The outline is x, y pairs; a fan of triangles from the origin covers it.
    const size_t n = outline.size() / 2;
    // The centre adds one vertex and the total has to fit 16 bits: 0xFFFE outline points give
    // 0xFFFF vertices. For a refused outline the flag stays on without a node, which is why
    // PlaceDebugDisplays tests both.
    if (n == 0 || n >= 0xFFFF)
        return;
    const auto vertices = static_cast<uint16_t>(n + 1);
    auto* positions = new NiPoint3[vertices];
    auto* colors = new NiColorA[vertices];
    positions[0] = NiPoint3(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < n; ++i)
        positions[i + 1] = NiPoint3(outline[2 * i], outline[2 * i + 1], 0.0f);
    for (uint16_t i = 0; i < vertices; ++i)
        colors[i] = NiColorA(1.0f, 1.0f, 0.0f, 0.3f);
    auto* triangles = new uint16_t[n * 3];
    for (size_t i = 0; i < n; ++i)
    {
        // Each triangle joins the centre to two neighbouring outline points, and the last one
        // wraps to the first. With n = 4 the triangles are 0 2 1, 0 3 2, 0 4 3 and 0 1 4. The fan
        // matches the outline only if each of its points can be seen from the origin.
        triangles[3 * i] = 0;
        triangles[3 * i + 1] = static_cast<uint16_t>(i + 1 == n ? 1 : i + 2);
        triangles[3 * i + 2] = static_cast<uint16_t>(i + 1);
    }
    NiPointer<NiTriShape> shape = new NiTriShape(vertices, positions, nullptr, colors, nullptr, 0,
                                                 0, static_cast<uint16_t>(n), triangles);
    shape->GetModelData()->FlagAsChanged(NiGeometryData::DIRTY_MASK);
    shape->AddProperty(UnlitVertexColors());
    // With the colours' alpha of 0.3, the result is 30 percent yellow over 70 percent of the
    // scene.
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    shape->AddProperty(alpha);
    NiPointer<NiNode> node = new NiNode;
    node->AttachChild(shape);
    FinishDisplay(node);
    m_FootprintNode = node;
}

void GraphicObject::ShowBoundingVolumes(bool on)
{
    // The volumes are built from the dimension at the moment of switching on. A later change of
    // dimension shows only after switching off and on.
    if (on == m_BoundingVolumesOn)
        return;
    m_BoundingVolumesOn = on;
    if (!on)
    {
        m_BoxVolumeNode = nullptr;
        m_SphereVolumeNode = nullptr;
        return;
    }
    const NiPoint3 origin(0.0f, 0.0f, 0.0f);
    const BoxVolume box(m_Dimension, origin, NiPoint3(1, 0, 0), NiPoint3(0, 1, 0),
                        NiPoint3(0, 0, 1));
    // The dimension serves as half extents, so its length reaches the box's corners: 3, 4, 12
    // gives radius 13. Both volumes are centred on the origin and moved into place by
    // PlaceDebugDisplays.
    const SphereVolume sphere(m_Dimension.Length(), origin);
    m_BoxVolumeNode = CreateDrawableBoundingVolume(box, NiColor(1, 1, 0), 1.0f, m_Root);
    m_SphereVolumeNode = CreateDrawableBoundingVolume(sphere, NiColor(0, 1, 0), 1.0f, m_Root);
    for (NiAVObject* node : {static_cast<NiAVObject*>(m_BoxVolumeNode),
                             static_cast<NiAVObject*>(m_SphereVolumeNode)})
        if (node)
            FinishDisplay(node);
}

void GraphicObject::ShowAxes(bool on)
{
    if (on == m_AxesOn)
        return;
    m_AxesOn = on;
    if (!on)
    {
        m_AxesNode = nullptr;
        return;
    }
    // Two points make one segment, so the list must keep an even length. The colour loop below
    // depends on the grouping: points 0 to 9 are x, 10 to 21 are y, 22 to 27 are z. Adding a
    // segment means moving those limits.
    const std::vector<NiPoint3> points = {
        // x axis, arrow head and the letter X
        {0, 0, 0}, {150, 0, 0}, {150, 0, 0}, {105, 30, 0}, {150, 0, 0}, {105, -30, 0},
        {165, 15, 0}, {195, -15, 0}, {165, -15, 0}, {195, 15, 0},
        // y axis, arrow head and the letter Y
        {0, 0, 0}, {0, 150, 0}, {0, 150, 0}, {-30, 105, 0}, {0, 150, 0}, {30, 105, 0},
        {-15, 195, 0}, {0, 180, 0}, {0, 180, 0}, {15, 195, 0}, {0, 180, 0}, {0, 165, 0},
        // z axis and arrow head
        {0, 0, 0}, {0, 0, 150}, {0, 0, 150}, {-30, 0, 105}, {0, 0, 150}, {30, 0, 105}};
    std::vector<NiColorA> colors(points.size());
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = i < 10   ? NiColorA(1, 0, 0, 0)
                    : i < 22 ? NiColorA(0, 1, 0, 0)
                             : NiColorA(0, 1, 1, 0);
    m_AxesNode = LineNode(points, colors);
}

// Switching off changes only the flag and keeps the node. Switching on drops the old lines first,
// so a missing or too short shape leaves none.
void GraphicObject::ShowPlacementLines(bool on, const iPath* shape)
{
    if (on == m_PlacementLinesOn)
        return;
    m_PlacementLinesOn = on;
    if (!on)
        return;
    m_PlacementLineNode = nullptr;
    if (!shape || shape->size() <= 1)
        return;
    std::vector<NiPoint3> path;
    COLLISIONSYSTEM().TestGraphicObjectPlacement(shape, path, 5.0f, 1.0f, 0.0f);
    // Each step of the path adds two points, and LineNode takes at most 65535: 0x7FFF path points
    // give 32766 segments and 65532 points.
    if (path.size() < 2 || path.size() > 0x7FFF)
        return;
    std::vector<NiPoint3> points;
    std::vector<NiColorA> colors;
    for (size_t i = 0; i + 1 < path.size(); ++i)
    {
        // Alternating white and red makes the ends of neighbouring segments visible.
        const NiColorA color = i % 2 == 0 ? NiColorA(1, 1, 1, 1) : NiColorA(1, 0, 0, 1);
        points.push_back(path[i]);
        points.push_back(path[i + 1]);
        colors.push_back(color);
        colors.push_back(color);
    }
    m_PlacementLineNode = LineNode(points, colors);
}

// The flag is kept even when there is no root, but no property is made then, and asking for the
// same state again returns early.
void GraphicObject::SetWireframe(bool on)
{
    if (on == m_WireframeOn)
        return;
    m_WireframeOn = on;
    if (on)
    {
        if (!m_Root)
            return;
        m_Wireframe = new NiWireframeProperty;
        m_Wireframe->SetWireframe(true);
        m_Root->AddProperty(m_Wireframe);
        // A property attached to the root reaches the geometry below only after a property update,
        // so one is requested instead of being run here.
        m_PropertiesDirty = true;
        return;
    }
    if (m_Root && m_Wireframe)
    {
        // Removal goes by type, so it takes whatever wireframe property the root holds. With the
        // member already null, the root is left alone.
        m_Root->RemovePropertyOfType(NiProperty::WIREFRAME);
        m_Wireframe = nullptr;
        m_PropertiesDirty = true;
    }
}

// The displays are separate nodes, not children of the root, so they have to be moved after the
// object here. The placement lines are left out and stay where they were built.
void GraphicObject::PlaceDebugDisplays(float time)
{
    const NiPoint3& p = m_Position;
    if (m_FootprintOn && m_FootprintNode)
    {
        // Two units up, so that the flat footprint does not coincide with level ground at the
        // object's height.
        m_FootprintNode->SetTranslate(NiPoint3(p.x, p.y, p.z + 2.0f));
        m_FootprintNode->Update(time, false);
    }
    if (m_BoundingVolumesOn && m_BoxVolumeNode)
    {
        // The volume is centred on its node, so raising it by the half height puts its bottom at
        // the object's position.
        m_BoxVolumeNode->SetTranslate(NiPoint3(p.x, p.y, p.z + m_Dimension.z));
        // Only the turn about the vertical axis is followed; the sphere needs no rotation at all.
        m_BoxVolumeNode->SetRotate(RotationZ(m_Rotation.z));
        m_BoxVolumeNode->Update(time, false);
    }
    if (m_BoundingVolumesOn && m_SphereVolumeNode)
    {
        m_SphereVolumeNode->SetTranslate(NiPoint3(p.x, p.y, p.z + m_Dimension.z));
        m_SphereVolumeNode->Update(time, false);
    }
    if (m_AxesOn && m_AxesNode)
    {
        m_AxesNode->SetTranslate(p);
        m_AxesNode->SetRotate(RotationZ(m_Rotation.z));
        m_AxesNode->Update(time, false);
    }
}

void GraphicObject::CullDebugDisplays(NiCamera& culler)
{
    // Placement lines switched off stay drawn until they are built again or unloaded.
    for (NiAVObject* display :
         {static_cast<NiAVObject*>(m_AxesNode), static_cast<NiAVObject*>(m_PlacementLineNode),
          static_cast<NiAVObject*>(m_FootprintNode), static_cast<NiAVObject*>(m_BoxVolumeNode),
          static_cast<NiAVObject*>(m_SphereVolumeNode)})
        if (display)
            display->Cull(culler);
}

void GraphicObject::ShowCollisionVolumes()
{
    if (!m_Root)
        return;
    // Unlike the other displays, these volumes are attached inside the object's own tree, so they
    // move and are culled with it, and the whole root has to be brought up to date.
    AttachDrawableBoundingVolumes(m_Root, NiColor(0, 0, 1), 1.0f, kCollisionVolumeName, false);
    FinishDisplay(m_Root);
}

void GraphicObject::HideCollisionVolumes()
{
    if (m_Root)
        DetachNodesByNameToken(m_Root, kCollisionVolumeName);
}

void GraphicObject::SetStencilMarking(bool on)
{
    if (!m_Root)
        return;
    if (on)
    {
        // An existing stencil property is reused and its settings overwritten. Switching off
        // removes the property altogether, so earlier settings do not come back.
        auto* stencil =
            static_cast<NiStencilProperty*>(m_Root->FindPropertyOfType(NiProperty::STENCIL));
        if (!stencil)
        {
            stencil = new NiStencilProperty;
            m_Root->AddProperty(stencil);
        }
        stencil->SetStencilOn(true);
        // The test passes at each pixel and the value goes up whether the depth test succeeds or
        // not, so hidden parts of the object are marked too.
        stencil->SetStencilFunction(NiStencilProperty::TEST_ALWAYS);
        stencil->SetStencilPassAction(NiStencilProperty::ACTION_INCREMENT);
        stencil->SetStencilPassZFailAction(NiStencilProperty::ACTION_INCREMENT);
    }
    else
        m_Root->RemovePropertyOfType(NiProperty::STENCIL);
    // Adding or removing a property on the root has no effect on the geometry below until the
    // state is passed down, so it is done at once for both cases.
    m_Root->Update(0.0f, true);
    m_Root->UpdateProperties();
    m_Root->UpdateEffects();
}

NiNode* GraphicObject::GetFootprintNode() const
{
    return m_FootprintNode;
}

NiAVObject* GraphicObject::GetBoxVolumeNode() const
{
    return m_BoxVolumeNode;
}

NiAVObject* GraphicObject::GetSphereVolumeNode() const
{
    return m_SphereVolumeNode;
}

NiNode* GraphicObject::GetAxesNode() const
{
    return m_AxesNode;
}

// May return a node while the display is switched off, because switching off keeps it.
NiNode* GraphicObject::GetPlacementLineNode() const
{
    return m_PlacementLineNode;
}

NiWireframeProperty* GraphicObject::GetWireframeProperty() const
{
    return m_Wireframe;
}

// ---- culling and shadows ---------------------------------------------------------------------

void GraphicObject::Cull(NiCamera* culler)
{
    if (m_Root && culler)
        m_Root->Cull(*culler);
}

// Adds the shadows' own nodes to the pass; they are separate from the object's root, so Cull does
// not reach them.
void GraphicObject::CullShadows(NiCamera& culler)
{
    if (!m_ShadowsEnabled)
        return;
    for (ShadowGeometry* shadow : {m_PlainShadow.get(), m_LeafShadow.get()})
        if (shadow && shadow->GetNode())
            shadow->GetNode()->Cull(culler);
}

// Needs a ground to fall on, detail level 0 as the caster and a size exponent other than 0. One
// call makes at most one shadow: the leaf kind for trees, the plain kind for the rest. A tree also
// needs its self-shadow texture in the table under its own group; without it no shadow is made.
void GraphicObject::CreateShadows()
{
    NiAVObject* caster = GetLodGeometry(0);
    if (m_ShadowGround && caster && m_ShadowSizeExponent != 0)
    {
        if (m_Kind == GRAPHICDATA_SPT)
        {
            CSpeedTreeRT* tree = m_TreeInstance ? m_TreeInstance->GetSpeedTree() : nullptr;
            const std::string name = tree ? LowerTitle(tree->GetTextures().selfShadow) : "";
            GraphicDataEntry* entry =
                name.empty() ? nullptr : GRAPHICDATA().FindEntry(name, m_Group);
            if (entry)
            {
                m_LeafShadow = std::make_unique<ShadowGeometry>();
                // The caster is set only after a successful initialisation. When that fails the
                // shadow object still exists and gets the receiver below, so a non-null pointer
                // does not prove a working shadow.
                if (m_LeafShadow->Initialize(m_ShadowSizeExponent, 256, GetShader(15),
                                             entry->GetTexture()))
                    m_LeafShadow->SetCaster(caster);
            }
        }
        else
        {
            m_PlainShadow = std::make_unique<ShadowGeometry>();
            if (m_PlainShadow->Initialize(m_ShadowSizeExponent, 256, GetShader(14), nullptr))
                m_PlainShadow->SetCaster(caster);
        }
        for (ShadowGeometry* shadow : {m_PlainShadow.get(), m_LeafShadow.get()})
            if (shadow)
                shadow->SetReceiver(m_ShadowGround);
    }
    // Done even when nothing was created, so that RenderShadows draws at its next chance.
    InvalidateShadows();
}

// Marks both the object's flags and each existing shadow for a redraw. The result is the plain
// shadow only, so it is null for a tree that has just a leaf shadow.
ShadowGeometry* GraphicObject::InvalidateShadows()
{
    m_ShadowStale = true;
    m_ShadowDirty = true;
    for (ShadowGeometry* shadow : {m_PlainShadow.get(), m_LeafShadow.get()})
        if (shadow)
            shadow->m_Update = true;
    return m_PlainShadow.get();
}

void GraphicObject::RenderShadows(NiRenderer* context)
{
    // A still object keeps its finished shadow; drawing is repeated only after a change, after a
    // failed attempt, or while m_Play is set.
    if (!m_ShadowsEnabled || !(m_ShadowStale || m_ShadowDirty || m_Play))
        return;
    NiShader* shader = GetShader(ShadowShaderOf(m_ShaderNumber));
    bool drawn = true;
    // A failure does not end the loop, so the second shadow is still drawn when the first one
    // fails.
    for (ShadowGeometry* shadow : {m_PlainShadow.get(), m_LeafShadow.get()})
        if (shadow && !shadow->Render(context, shader, m_ShadowDirty, m_ShadowStale))
            drawn = false;
    // The dirty flag is cleared whatever happens, while the stale flag survives a failure and
    // makes the next call try again. With no shadows at all, both are cleared.
    m_ShadowDirty = false;
    m_ShadowStale = !drawn;
}

void GraphicObject::DestroyShadows()
{
    m_PlainShadow.reset();
    m_LeafShadow.reset();
}

// ---- batches and tree geometry -----------------------------------------------------------------

bool GraphicObject::SubmitToBatch(Batch& batch, bool& first)
{
    // Trees are refused here because their branches, fronds and leaves are submitted by type
    // through SubmitTreeGeometryToBatch.
    if (m_Kind == GRAPHICDATA_SPT || !m_Root)
        return false;
    // Must be set again before each search, since SearchBatch uses it up and does not restore it.
    m_RecursionBudget = 2;
    return SearchBatch(m_Root, batch, first);
}

// Submits at most one geometry, the first suitable one in child order, and returns true for it.
// Culled children and geometry with alpha blending are passed over and the search goes on.
bool GraphicObject::SearchBatch(NiNode* node, Batch& batch, bool& first)
{
    for (uint32_t i = 0; i < node->GetChildCount(); ++i)
    {
        NiAVObject* child = node->GetChildAt(i);
        if (!child || child->GetAppCulled())
            continue;
        if (IsBatchable(child))
        {
            auto* alpha = static_cast<NiAlphaProperty*>(child->FindPropertyOfType(NiProperty::ALPHA));
            if (alpha && alpha->GetAlphaBlending())
                continue;
            auto* geometry = static_cast<NiGeometry*>(child);
            // The flag belongs to the caller and spans several objects: only the first geometry
            // gives the batch its model data and render state. Objects put into one batch
            // therefore have to share both.
            if (first)
            {
                batch.SetModelData(geometry);
                batch.SetRenderState(geometry);
                first = false;
            }
            Submit(child, batch);
            return true;
        }
        if (NiNode* inner = NiDynamicCast(NiNode, child))
        {
            // The budget counts nodes met, not depth. Starting from 2, the first inner node finds
            // 2 and is searched; a node inside it, or its next sibling, finds 1 or less and is
            // skipped. So the search covers the root's children and those of one inner node.
            const int32_t before = m_RecursionBudget--;
            if (before >= 2 && SearchBatch(inner, batch, first))
                return true;
        }
    }
    return false;
}

// Maps 0 to branches, 1 to fronds and 2 to leaves. Null for other types and for objects without a
// tree, which the callers treat as nothing to draw.
NiNode* GraphicObject::TreeGeometryNode(int32_t type) const
{
    if (!m_TreeInstance)
        return nullptr;
    switch (type)
    {
    case 0: return m_TreeInstance->GetBranchGeometry();
    case 1: return m_TreeInstance->GetFrondGeometry();
    case 2: return m_TreeInstance->GetLeafGeometry();
    default: return nullptr;
    }
}

void GraphicObject::SubmitTreeGeometryToBatch(int32_t type, Batch& batch, bool& first)
{
    // The refresh comes before the node is fetched, so that the node read next reflects it.
    if (type == 2 && m_TreeInstance)
        m_TreeInstance->RefreshLeafGeometry();
    NiNode* node = TreeGeometryNode(type);
    if (!node || node->GetAppCulled())
        return;
    // Unlike SearchBatch, this submits each visible batchable child, not just the first, and does
    // not look at alpha blending.
    for (uint32_t i = 0; i < node->GetChildCount(); ++i)
    {
        NiAVObject* child = node->GetChildAt(i);
        if (!child || child->GetAppCulled() || !IsBatchable(child))
            continue;
        if (first)
        {
            batch.SetModelData(static_cast<NiGeometry*>(child));
            batch.SetRenderState(static_cast<NiGeometry*>(child));
            first = false;
        }
        Submit(child, batch);
    }
}

void GraphicObject::CullTreeGeometry(int32_t type, NiCamera& culler, bool reduce)
{
    if (type == 2 && m_TreeInstance)
        m_TreeInstance->RefreshLeafGeometry();
    NiNode* node = TreeGeometryNode(type);
    if (!node || node->GetAppCulled())
        return;
    // Has to come before the cull below: it sets which levels are hidden and how many leaves are
    // active, and culling skips hidden children.
    SelectTreeLevel(type, reduce);
    // The leaf shaders place the corners from this tree's cluster table (set only when the
    // tree drawn before was another one).
    if (type == 2 && m_TreeInstance && ShaderDrivenTrees())
        m_TreeInstance->UploadLeafClusters();
    node->Cull(culler);
}

void GraphicObject::CullAllTreeGeometry(NiCamera& culler, bool reduce)
{
    for (int32_t type = 0; type < 3; ++type)
        CullTreeGeometry(type, culler, reduce);
}

// The children of a tree part are its detail levels, and hiding all but one selects that one. With
// reduce set, branches and leaves keep the level already visible; fronds ignore the flag.
void GraphicObject::SelectTreeLevel(int32_t type, bool reduce)
{
    NiNode* node = TreeGeometryNode(type);
    if (!node)
        return;
    const uint32_t count = node->GetChildCount();
    auto showOnly = [node, count](uint32_t shown) {
        for (uint32_t i = 0; i < count; ++i)
            if (NiAVObject* child = node->GetChildAt(i))
                child->SetAppCulled(i != shown);
    };
    if (type == 0)
    {
        if (!reduce)
            showOnly(0);
        return;
    }
    if (type == 1)
    {
        if (count == 0)
            return;
        // Finds the level visible now, or 0 when none is, as the lower limit for the new one.
        uint32_t shown = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (NiAVObject* child = node->GetChildAt(i); child && !child->GetAppCulled())
            {
                shown = i;
                break;
            }
        const float levels = static_cast<float>(count);
        // Decay picks the level, rounded to the nearest: with 4 levels, decay 0.5 gives 2.5 and
        // level 2. Decay 1 gives 4.5, clamped to 4 and then lowered to 3, the last level. The
        // clamp also keeps the conversion to an integer in range.
        auto level = static_cast<int64_t>(std::clamp(m_Decay * levels + 0.5f, -1.0f, levels));
        if (level == static_cast<int64_t>(count))
            --level;
        // Fronds never return to a smaller level.
        showOnly(static_cast<uint32_t>(std::max<int64_t>(level, shown)));
        return;
    }
    if (reduce)
    {
        // Above this decay the leaf counts set earlier stay as they are.
        if (m_Decay > 0.9f)
            return;
        for (uint32_t i = 0; i < count; ++i)
            if (NiAVObject* child = node->GetChildAt(i); child && !child->GetAppCulled())
                ReduceLeaves(child, i);
        return;
    }
    // Without reduce, level 0 is shown first and then thinned by decay.
    showOnly(0);
    if (NiAVObject* child = node->GetChildAt(0))
        ReduceLeaves(child, 0);
}

// Thins the leaves by lowering the active counts; the mesh data itself stays, and each call starts
// from the full leaf count, so a lower decay brings leaves back. Nothing changes when the level
// has no triangle geometry or no leaves.
void GraphicObject::ReduceLeaves(NiAVObject* level, uint32_t levelIndex)
{
    auto* geometry = NiDynamicCast(NiGeometry, level);
    auto* data = geometry ? NiDynamicCast(NiTriBasedGeomData, geometry->GetModelData()) : nullptr;
    if (!m_TreeInstance || !data)
        return;
    const uint32_t leaves = m_TreeInstance->GetLeafCount(levelIndex);
    if (leaves == 0)
        return;
    const float drawn = (1.0f - m_Decay) * static_cast<float>(leaves);
    // A leaf is two triangles on four vertices. 101 leaves at decay 0.25 leave 75.75, doubled
    // 151.5, cut to 151 and rounded down to a multiple of four: 148 triangles, 296 vertices, 74
    // leaves.
    const float doubled = std::clamp(2.0f * drawn, 0.0f, 65535.0f);
    // Never more than the mesh holds.
    const uint32_t triangles = std::min<uint32_t>(static_cast<uint32_t>(doubled) & ~3u,
                                                  data->GetTriangleCount());
    const uint32_t vertices = std::min<uint32_t>(2 * triangles, data->GetVertexCount());
    data->SetActiveTriangleCount(static_cast<uint16_t>(triangles));
    data->SetActiveVertexCount(static_cast<uint16_t>(vertices));
}

// Trees answer by whether their billboard geometry is hidden, other objects by camera distance,
// where a distance equal to the limit already counts as far.
bool GraphicObject::IsBillboardShown() const
{
    if (!m_Billboard)
        return false;
    if (m_Kind == GRAPHICDATA_SPT)
    {
        NiAVObject* billboard = m_TreeInstance ? m_TreeInstance->GetBillboardGeometry() : nullptr;
        return billboard && !billboard->GetAppCulled();
    }
    return m_CameraDistance >= m_FarDistance;
}

// ---- picking -------------------------------------------------------------------------------------

void GraphicObject::RenderForPicking(NiRenderer* context)
{
    if (!m_Root)
        return;
    if (m_Kind == GRAPHICDATA_SPT)
    {
        NiAVObject* billboard = m_TreeInstance ? m_TreeInstance->GetBillboardGeometry() : nullptr;
        // A tree shown as its billboard draws nothing in this pass, so it cannot be picked while
        // it looks that way.
        if (billboard && !billboard->GetAppCulled())
            return;
        if (ShaderDrivenTrees() && m_TreeInstance)
        {
            // Picking has to bend the tree with the same wind as the visible picture, or the
            // picked shape would differ from the one on screen. The matrices are set before any
            // part is drawn.
            NiD3DShaderFactory::UpdateGlobalShaderConstant("g_amWindMatrices", 256,
                                                           PLANTSYSTEM().GetWindMatrices());
            // Must be paired with the call after the loop; otherwise the tree's normal passes
            // would go on with the picking shaders. No shader is handed to DrawWithShader below,
            // since the parts carry their own.
            m_TreeInstance->UsePickingShaders(true);
            for (int32_t type = 0; type < 3; ++type)
            {
                // Reduce is set so that branches and leaves keep the level chosen for the visible
                // picture.
                SelectTreeLevel(type, true);
                if (type == 2)
                    m_TreeInstance->UploadLeafClusters();
                DrawWithShader(context, TreeGeometryNode(type), nullptr);
            }
            m_TreeInstance->UsePickingShaders(false);
        }
        else if (NiShader* shader = GetShader(0))
            DrawWithShader(context, m_Root, shader);
        return;
    }
    const int32_t picking = PickingShaderOf(m_ShaderNumber);
    NiShader* shader = GetShader(picking);
    // Models of this kind are left out when their picking shader is missing; other kinds go on
    // with a null shader.
    if (m_Kind == GRAPHICDATA_KFM && !shader)
        return;
    // A model's parts without a skin (props, cards) cannot be drawn by a skinning shader: they
    // take its rigid counterpart.
    NiShader* rigid = shader;
    // For the remaining picking shaders, both arguments of DrawWithShaders are the same.
    if (picking == SHADER_SKINNEDPICKING)
        rigid = GetShader(SHADER_UNSKINNEDPICKING);
    else if (picking == SHADER_SKINNEDPICKINGNBT)
        rigid = GetShader(SHADER_UNSKINNEDPICKINGNBT);
    DrawWithShaders(context, m_Root, shader, rigid);
}
