/*
 * Turns one catalogued graphics resource into a scene graph under m_Root and keeps that graph in
 * step with the object's settings. LoadGraphic takes one use of the resource from the table,
 * builds by resource kind and ends by assigning the shader; UnloadGraphic drops the graph and
 * gives the use back. Between the two, most setters only store a value and raise a flag, so
 * nothing reaches the scene graph until Update runs the routine for the kind. These routines test
 * the flags, do the work and then lower them, which makes the order of their steps matter.
 */
#include "game/graphics/GraphicObject.h"

#include "game/ai/AnimTables.h"
#include "game/data/LogFiles.h"
#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/ShadowGeometry.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicUtil.h"

#include "engine/animation/ActorManager.h"
#include "engine/animation/NiBoneLODController.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiRangeLODData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NifStream.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
// One switch for the whole program, not one per object; it is reached through SetShaderDrivenTrees
// and ShaderDrivenTrees.
bool g_shaderDrivenTrees = false;

constexpr char16_t kSourceFile[] = u"GraphicObject.cpp";

// Visits the object before its children and skips null child slots. The child count is read again
// after each child, so a visitor that adds or removes children changes what is still walked.
template <class F>
void WalkScene(NiAVObject* object, F&& visit)
{
    if (!object)
        return;
    visit(object);
    if (NiNode* node = NiDynamicCast(NiNode, object))
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            WalkScene(node->GetChildAt(i), visit);
}

// The first level-of-detail node at or below the object, depth first through nodes.
NiLODNode* FindLodNode(NiAVObject* object)
{
    // The object itself is tested before its children, so the outermost level-of-detail node on a
    // branch wins over one nested below it.
    if (NiLODNode* lod = NiDynamicCast(NiLODNode, object))
        return lod;
    NiNode* node = NiDynamicCast(NiNode, object);
    for (uint32_t i = 0; node && i < node->GetChildCount(); ++i)
        if (NiLODNode* lod = FindLodNode(node->GetChildAt(i)))
            return lod;
    return nullptr;
}

NiAVObject* FindTriGeometry(NiAVObject* object)
{
    NiAVObject* found = nullptr;
    // The walk cannot be stopped early. The test on found keeps the first hit in depth-first order
    // while the remaining objects are still visited.
    WalkScene(object, [&](NiAVObject* o) {
        if (!found && NiIsKindOf(NiTriBasedGeom, o))
            found = o;
    });
    return found;
}

// Texturing properties depth first; a node's own texturing property ends the descent there.
void CollectTexturing(NiAVObject* object, std::vector<NiTexturingProperty*>& list)
{
    if (!object)
        return;
    // BuildSceneFile pairs two of these lists by position, so the visiting order has to depend on
    // nothing but the shape of the scene graph.
    if (auto* texturing = static_cast<NiTexturingProperty*>(
            object->FindPropertyOfType(NiProperty::TEXTURING)))
    {
        list.push_back(texturing);
        return;
    }
    if (NiNode* node = NiDynamicCast(NiNode, object))
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            CollectTexturing(node->GetChildAt(i), list);
}

// The log takes its source position from these two fields, so this has to run just before the
// message it belongs to.
void SetSourceLine(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
}

Matrix33 RotationAbout(int axis, float angle)
{
    Matrix33 m;
    if (axis == 0)
        m.MakeXRotation(angle);
    else if (axis == 1)
        m.MakeYRotation(angle);
    else
        m.MakeZRotation(angle);
    return m;
}

// An exact comparison without tolerance: the smallest change counts. A coordinate that is not a
// number differs even from itself, so setting one raises the flag on each call.
bool Differs(const NiPoint3& p, float x, float y, float z)
{
    return p.x != x || p.y != y || p.z != z;
}
} // namespace

// ---- shader links ---------------------------------------------------------------------------

NiShader* GraphicObject::GetShader(int32_t number)
{
    return SHADERSYSTEM().GetShader(number);
}

void GraphicObject::SetShaderDrivenTrees(bool on)
{
    g_shaderDrivenTrees = on;
}

bool GraphicObject::ShaderDrivenTrees()
{
    return g_shaderDrivenTrees;
}

// Several drawing shaders share one picking shader: 0, 5 and 59 all give 4. Number 0, an object
// without a shader, still gets one here, while an unlisted number gives 0.
int32_t GraphicObject::PickingShaderOf(int32_t number)
{
    switch (number)
    {
    case 0: return 4;
    case 1: return 3;
    case 5: return 4;
    case 7: return 9;
    case 11: return 10;
    case 13: return 10;
    case 51: return 54;
    case 52: return 55;
    case 53: return 56;
    case 57: return 58;
    case 59: return 4;
    case 60: return 3;
    default: return 0;
    }
}

// Unlike the picking table, number 0 maps to 0 here. The pairs 1 and 60, 5 and 59, and 11 and 13
// each share a result.
int32_t GraphicObject::ShadowShaderOf(int32_t number)
{
    switch (number)
    {
    case 1: return 2;
    case 5: return 6;
    case 7: return 8;
    case 11: return 12;
    case 13: return 12;
    case 59: return 6;
    case 60: return 2;
    default: return 0;
    }
}

void GraphicObject::MeasureTexture(NiTexture* texture, float& width, float& height)
{
    // A texture the renderer has not prepared yet has no size: prepare it first.
    NiRenderer* renderer = NiRenderer::GetRenderer();
    auto* source = NiDynamicCast(NiSourceTexture, texture);
    // Width 0 is taken as the sign of an unprepared texture. Only source textures can be prepared
    // this way; for another type, or without a renderer, the size is reported as it stands. The
    // texture must not be null.
    if (renderer && source && texture->GetWidth() == 0)
        renderer->PrecacheTexture(source);
    width = static_cast<float>(texture->GetWidth());
    height = static_cast<float>(texture->GetHeight());
}

// ---- life --------------------------------------------------------------------------------------

GraphicObject::GraphicObject() = default;

GraphicObject::~GraphicObject()
{
    // Does nothing when no graphic is loaded, so an object whose load failed does not release the
    // resource a second time.
    UnloadGraphic();
}

NiNode* GraphicObject::GetRoot() const
{
    return m_Root;
}

NiAVObject* GraphicObject::GetRootBone() const
{
    return m_RootBone;
}

NiLODNode* GraphicObject::GetLodNode() const
{
    return m_LodNode;
}

ActorManager* GraphicObject::GetActorManager() const
{
    return m_ActorManager;
}

// ---- loading -------------------------------------------------------------------------------------

bool GraphicObject::LoadGraphic(const std::string& name, const std::string& group)
{
    // A loaded object holds one use of the resource under m_Name and m_Group. Loading over it
    // would overwrite those names and the use could no longer be given back, so UnloadGraphic has
    // to come first.
    if (m_Loaded)
        return false;
    m_Name = name;
    m_Group = group;
    GraphicDataImpl& table = GRAPHICDATA();
    GraphicDataEntry* entry = table.FindEntry(name, group);
    m_Kind = entry ? entry->GetKind() : GRAPHICDATA_OTHER;
    if (entry)
        m_EntryId = static_cast<int32_t>(entry->GetId());
    // An uncatalogued name, or an entry of no known kind, is replaced by the warning image. The
    // replacement goes into the members because the later release must name the resource that was
    // really loaded. m_EntryId is not touched by the replacement.
    if (m_Kind == GRAPHICDATA_OTHER)
    {
        m_Name = "warning";
        m_Group = ".";
        m_Kind = GRAPHICDATA_DDS;
    }
    // A failed load is only logged here, under the names the caller asked for. The table has
    // raised its use count even so, and the failing build below leads to the matching release.
    if (!table.LoadResource(m_Name, m_Group))
    {
        SetSourceLine(__LINE__);
        LOGFILES().LogErrorArgs(false, u"load graphic data (#/#) failed",
                                platform::Cp1252ToUtf16(name), platform::Cp1252ToUtf16(group));
    }
    // Looked up again because the names may have been replaced by those of the warning image since
    // the first search.
    entry = table.FindEntry(m_Name, m_Group);

    bool built = false;
    switch (m_Kind)
    {
    case GRAPHICDATA_NIF: built = BuildSceneFile(entry); break;
    case GRAPHICDATA_KFM: built = BuildModel(entry); break;
    case GRAPHICDATA_KF: built = false; break;
    case GRAPHICDATA_SPT: built = BuildTree(entry); break;
    default: built = BuildImageQuad(entry); break;
    }
    // m_Loaded is still false on this path, so UnloadGraphic will not repeat the release and the
    // object can be given another LoadGraphic.
    if (!built)
    {
        // The failed build keeps nothing, and its use of the resource is given back so that
        // the table's count stays balanced.
        ReleaseTreeTextures();
        table.ReleaseResource(m_Name, m_Group);
        m_TreeInstance.reset();
        m_ActorManager = nullptr;
        m_LodNode = nullptr;
        m_RootBone = nullptr;
        m_Root = nullptr;
        return false;
    }

    // Has to follow the build, since scene files and models take m_ShaderNumber from their table
    // entry there. An image keeps the number the object already had.
    m_AppliedShaderNumber = m_ShaderNumber;
    if (m_ShaderNumber != 0)
        AssignShaderRecursive(m_Root, GetShader(m_ShaderNumber));
    m_HasBlendedGeometry = ::HasBlendedGeometry(m_Root);
    if (m_Prepack)
        PrecacheGeometry(m_Root);
    m_Loaded = true;
    return true;
}

bool GraphicObject::BuildImageQuad(GraphicDataEntry* entry)
{
    NiTexture* texture = entry ? entry->GetTexture() : nullptr;
    if (!texture)
        return false;
    float w = 0.0f;
    float h = 0.0f;
    MeasureTexture(texture, w, h);
    // One unit per texel, standing upright in the x-z plane with the middle of the lower edge at
    // the origin. A 64 x 32 image spans x from -32 to 32 and z from 0 to 32.
    auto* positions = new NiPoint3[4]{NiPoint3(-w / 2, 0, 0), NiPoint3(w / 2, 0, 0),
                                      NiPoint3(-w / 2, 0, h), NiPoint3(w / 2, 0, h)};
    auto* colors = new NiColorA[4]{NiColorA(1, 1, 1, 1), NiColorA(1, 1, 1, 1),
                                   NiColorA(1, 1, 1, 1), NiColorA(1, 1, 1, 1)};
    // The lower corners get v = 1 and the upper ones v = 0, because v runs down the image;
    // swapped, the picture would stand on its head.
    auto* uvs = new NiPoint2[4]{NiPoint2(0, 1), NiPoint2(1, 1), NiPoint2(0, 0), NiPoint2(1, 0)};
    // Four triangles over four corners: the first two cover the quad and the last two repeat them
    // with reversed winding, 0 1 2 becoming 2 1 0. The image therefore shows from both sides under
    // back-face culling.
    auto* triangles = new uint16_t[12]{0, 1, 2, 2, 1, 3, 2, 1, 0, 3, 1, 2};
    NiPointer<NiTriShape> shape =
        new NiTriShape(4, positions, nullptr, colors, uvs, 1, 0, 4, triangles);
    shape->GetModelData()->FlagAsChanged(NiGeometryData::DIRTY_MASK);
    auto* texturing = new NiTexturingProperty;
    texturing->SetMap(NiTexturingProperty::BASE_INDEX,
                      new NiTexturingProperty::Map(texture, NiTexturingProperty::WRAP_S_WRAP_T,
                                                   NiTexturingProperty::FILTER_BILERP, 0));
    shape->AddProperty(texturing);
    m_Root = new NiNode;
    m_Root->AttachChild(shape);
    // The root is new and carries none of the object's settings. Raising the flags makes the first
    // Update apply position, rotation and scale even if no setter is called after the load.
    m_TransformDirty = true;
    m_PropertiesDirty = true;
    m_EffectsDirty = true;
    return true;
}

bool GraphicObject::BuildSceneFile(GraphicDataEntry* entry)
{
    // The first top-level object of the file must be a node; a file that starts with a bare shape
    // is refused.
    NiNode* fileNode = entry ? NiDynamicCast(NiNode, entry->GetSceneRoot()) : nullptr;
    if (!fileNode)
        return false;
    if (m_Copy)
    {
        GraphicDataImpl& table = GRAPHICDATA();
        // The copy is made with the entry's group and root folder entered. Leaving directly after
        // the duplication keeps the two calls paired on the early return below as well.
        table.EnterRootFolder(m_Group, entry->GetRootIndex());
        NiObjectPtr copy = NifStream::DuplicateViaMemory(fileNode);
        table.LeaveRootFolder();
        m_Root = NiDynamicCast(NiNode, static_cast<NiObject*>(copy));
        if (!m_Root)
            return false;
        std::vector<NiTexturingProperty*> fileList;
        std::vector<NiTexturingProperty*> copyList;
        CollectTexturing(fileNode, fileList);
        CollectTexturing(m_Root, copyList);
        // Points the copy's base maps at the texture objects the file's scene already uses. The
        // lists match by position, so with unequal lengths no pairing can be relied on and the
        // copy keeps its own textures.
        if (fileList.size() == copyList.size())
            for (size_t i = 0; i < fileList.size(); ++i)
                if (NiTexturingProperty::Map* base = fileList[i]->GetBaseMap())
                    copyList[i]->SetBaseTexture(base->GetTexture());
    }
    else
    {
        // The clone keeps the names: collision proxies, emitters and the debug displays find
        // their objects by name.
        CloningProcess cloning(CloningProcess::COPY_EXACT, CloningProcess::DefaultAppendChar);
        m_Root = NiDynamicCast(NiNode, fileNode->Clone(cloning));
        if (!m_Root)
            return false;
    }
    m_LodNode = FindLodNode(m_Root);
    if (m_LodNode)
        if (auto* ranges = NiDynamicCast(NiRangeLODData, m_LodNode->GetLODData()))
            SetLodRanges(*ranges, true);
    // Unloading does not reset these offsets, so values from an earlier graphic would otherwise
    // carry over to the new root.
    std::fill(std::begin(m_FenceOffsets), std::end(m_FenceOffsets), 0);
    if (m_Fence)
        PrepareFence();
    m_TransformDirty = true;
    m_PropertiesDirty = true;
    m_EffectsDirty = true;
    m_ShaderNumber = entry->GetShader();
    return true;
}

bool GraphicObject::BuildModel(GraphicDataEntry* entry)
{
    ActorManager* shared = entry ? entry->GetActorManager() : nullptr;
    if (!shared)
        return false;
    // Each object animates its own clone; the table's actor manager stays untouched as the pattern
    // for further objects.
    m_ActorManager = shared->Clone();
    if (!m_ActorManager)
        return false;
    m_Root = NiDynamicCast(NiNode, m_ActorManager->GetModelRoot());
    if (!m_Root)
        return false;
    m_RootBone = m_Root->GetObjectByName("Root");
    // The flags are named variables because the engine takes them by reference. They set up the
    // model for the UpdateSelected call that UpdateModel makes each frame.
    bool selective = true;
    bool rigid = false;
    m_Root->SetSelectiveUpdateFlags(selective, true, rigid);
    // This level-of-detail node has no children and is not attached to the model. It serves as a
    // measuring point: UpdateModel moves it to the object's position and asks its ranges which
    // bone level fits the camera distance.
    if (NiBoneLODController* bones = m_ActorManager->GetBoneLODController())
    {
        NiPointer<NiRangeLODData> ranges = new NiRangeLODData;
        m_LodNode = new NiLODNode;
        m_LodNode->SetLODData(ranges);
        m_LodNode->UpdateOnlyActiveChild(true);
        m_LodNode->SetIndex(-1);
        ranges->SetNumRanges(bones->GetNumLODs());
        // Unsorted, because the range index is used directly as the bone level and must keep its
        // order.
        SetLodRanges(*ranges, false);
    }
    m_TransformDirty = true;
    m_PropertiesDirty = true;
    m_EffectsDirty = true;
    // Lets a texture index chosen before the load take effect at the first Update.
    m_TextureVariantPending = true;
    m_ShaderNumber = entry->GetShader();
    return true;
}

void GraphicObject::SetLodRanges(NiRangeLODData& data, bool sorted) const
{
    const uint32_t n = data.GetNumRanges();
    if (n == 0)
        return;
    // Clamping from the far end keeps near <= far <= cull whatever was set. With far 80 and cull
    // 50, far becomes 50 and, with three or more levels, the last one covers an empty range.
    const float cull = m_CullDistance;
    const float far = std::min(m_FarDistance, cull);
    const float near = std::min(m_NearDistance, far);
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // A file may list its levels in any order, so they are ranked by their present near distance.
    // The ranking is finished before the first range is overwritten; sorting while writing would
    // compare old values with new ones.
    if (sorted)
        std::stable_sort(order.begin(), order.end(), [&data](uint32_t a, uint32_t b) {
            return data.GetRange(a).m_fNear < data.GetRange(b).m_fNear;
        });
    if (n == 1)
    {
        data.SetRange(order[0], far, cull);
        return;
    }
    data.SetRange(order[0], 0.0f, near);
    // Two levels meet at the near distance and the far distance plays no part. Returning here also
    // keeps the division by n - 2 below from dividing by zero.
    if (n == 2)
    {
        data.SetRange(order[1], near, cull);
        return;
    }
    // The middle levels share the span from near to far equally. With near 10, far 30, cull 50 and
    // four levels the step is 10, giving 0-10, 10-20, 20-30 and 30-50.
    const float step = (far - near) / static_cast<float>(n - 2);
    for (uint32_t k = 1; k + 1 < n; ++k)
        data.SetRange(order[k], near + static_cast<float>(k - 1) * step,
                      near + static_cast<float>(k) * step);
    data.SetRange(order[n - 1], far, cull);
}

bool GraphicObject::UnloadGraphic()
{
    // False means nothing was loaded and no use was given back. Position, scale, distances and the
    // other settings survive an unload and apply to the next graphic.
    if (!m_Loaded)
        return false;
    GraphicDataImpl& table = GRAPHICDATA();
    ReleaseTreeTextures();
    table.ReleaseResource(m_Name, m_Group);
    m_Children.clear();
    DestroyShadows();
    m_ShadowGround = nullptr;
    m_LodNode = nullptr;
    m_Wireframe = nullptr;
    m_RootBone = nullptr;
    m_Root = nullptr;
    m_ActorManager = nullptr;
    m_TreeInstance.reset();
    m_PlacementLineNode = nullptr;
    m_AxesNode = nullptr;
    m_FootprintNode = nullptr;
    m_BoxVolumeNode = nullptr;
    m_SphereVolumeNode = nullptr;
    m_Loaded = false;
    return true;
}

// ---- setters -------------------------------------------------------------------------------------

void GraphicObject::SetPosition(float x, float y, float z)
{
    // An unchanged value leaves the flag alone, so a caller may set the position every frame
    // without forcing a transform update. The setters below follow the same pattern.
    if (!Differs(m_Position, x, y, z))
        return;
    m_Position = NiPoint3(x, y, z);
    m_TransformDirty = true;
}

void GraphicObject::SetFrontPoint(float x, float y, float z)
{
    if (!Differs(m_FrontPoint, x, y, z))
        return;
    m_FrontPoint = NiPoint3(x, y, z);
    m_TransformDirty = true;
}

void GraphicObject::SetBackPoint(float x, float y, float z)
{
    if (!Differs(m_BackPoint, x, y, z))
        return;
    m_BackPoint = NiPoint3(x, y, z);
    m_TransformDirty = true;
}

void GraphicObject::SetPivotRotation(float x, float y, float z)
{
    if (!Differs(m_PivotRotation, x, y, z))
        return;
    m_PivotRotation = NiPoint3(x, y, z);
    m_TransformDirty = true;
}

void GraphicObject::SetRotation(float x, float y, float z)
{
    if (!Differs(m_Rotation, x, y, z))
        return;
    m_Rotation = NiPoint3(x, y, z);
    m_TransformDirty = true;
}

void GraphicObject::SetDimension(float x, float y, float z)
{
    if (!Differs(m_Dimension, x, y, z))
        return;
    m_Dimension = NiPoint3(x, y, z);
    m_DimensionChanged = true;
}

void GraphicObject::SetTimeScale(float scale)
{
    if (m_TimeScale == scale)
        return;
    m_TimeScale = scale;
    m_TimeDirty = true;
}

void GraphicObject::SetDecay(float decay)
{
    if (m_Decay == decay)
        return;
    // Only scene files act on the change, as a jamb or a fence; UpdateImageQuad discards it.
    m_Decay = decay;
    m_DecayChanged = true;
}

void GraphicObject::SetLoop(bool loop)
{
    if (m_Loop == loop)
        return;
    m_Loop = loop;
    m_LoopChanged = true;
}

void GraphicObject::SetShadowGround(NiAVObject* ground)
{
    m_ShadowGround = ground;
}

void GraphicObject::SetScale(float scale)
{
    if (m_Scale == scale)
        return;
    m_Scale = scale;
    m_TransformDirty = true;
}

void GraphicObject::SetLodDistances(float nearDistance, float farDistance, float cullDistance,
                                    float fourthDistance)
{
    // The fourth distance counts as a change too, although SetLodRanges works from the other three
    // alone.
    if (m_NearDistance == nearDistance && m_FarDistance == farDistance &&
        m_CullDistance == cullDistance && m_FourthDistance == fourthDistance)
        return;
    m_NearDistance = nearDistance;
    m_FarDistance = farDistance;
    m_CullDistance = cullDistance;
    m_FourthDistance = fourthDistance;
    m_LodDirty = true;
}

void GraphicObject::SetTextureIndex(int32_t index)
{
    if (m_TextureIndex == index)
        return;
    m_TextureIndex = index;
    m_TextureVariantPending = true;
}

void GraphicObject::SetFrontSlope(float slope)
{
    if (m_FrontSlope == slope)
        return;
    m_FrontSlope = slope;
    m_FrontSlopeChanged = true;
}

void GraphicObject::SetBackSlope(float slope)
{
    if (m_BackSlope == slope)
        return;
    m_BackSlope = slope;
    m_BackSlopeChanged = true;
}

void GraphicObject::SetAnimation(int32_t code)
{
    // A request during a transition is dropped, not queued, so the caller has to ask again once
    // the transition is over.
    if (!m_ActorManager || m_ActorManager->GetTransitionState() != ActorManager::NoTransition ||
        code == m_AnimationCode)
        return;
    // Stored before anything is tried. Asking again for a code that could not be played therefore
    // returns early and does not search anew.
    m_AnimationCode = code;
    const int32_t previous = m_ActorManager->GetTargetAnimation();
    ActorManager& manager = *m_ActorManager;
    // The test is the action itself: a candidate counts as playable when the manager accepts it as
    // target, so on success the animation is already set.
    const AnimCode played = AnimTables::FindPlayable(
        code, [&manager](AnimCode candidate) { return manager.SetTargetAnimation(candidate); });
    // When no candidate was accepted the plain code gets a last try, and if that is refused too
    // the earlier target is put back.
    if (played == ANIM_NONE && !manager.SetTargetAnimation(code))
        manager.SetTargetAnimation(previous);
}

// ---- scene-graph access ----------------------------------------------------------------------

NiAVObject* GraphicObject::GetLodGeometry(int32_t level) const
{
    switch (m_Kind)
    {
    case GRAPHICDATA_NIF:
        return m_Root;
    case GRAPHICDATA_KFM:
    {
        if (!m_Root)
            return nullptr;
        NiAVObject* named = nullptr;
        // Level 1 looks for "HD" and level 2 for "LOD". Any other level, such as -1, and a model
        // without the named object fall back to the first triangle geometry.
        if (level >= 0 && level <= 1)
            named = m_Root->GetObjectByName("HD");
        else if (level >= 2 && level <= 3)
            named = m_Root->GetObjectByName("LOD");
        return named ? named : FindTriGeometry(m_Root);
    }
    case GRAPHICDATA_SPT:
        return m_TreeInstance ? FindTriGeometry(m_TreeInstance->GetBranchGeometry()) : nullptr;
    default:
        return m_Root;
    }
}

// ---- per-frame update ------------------------------------------------------------------------

void GraphicObject::Update(float time, NiCamera* camera)
{
    if (!m_Root)
        return;
    // A negative time leaves the clock where it is, so a caller can refresh the object without
    // advancing it.
    if (time >= 0.0f && time != m_Time)
    {
        m_Time = time;
        m_TimeDirty = true;
    }
    switch (m_Kind)
    {
    case GRAPHICDATA_NIF: UpdateSceneFile(); break;
    case GRAPHICDATA_KFM: UpdateModel(camera); break;
    case GRAPHICDATA_KF: break;
    case GRAPHICDATA_SPT: UpdateTree(); break;
    default: UpdateImageQuad(); break;
    }
}

void GraphicObject::ApplyTransform(const NiPoint3& angles)
{
    m_RotationX = RotationAbout(0, angles.x);
    m_RotationY = RotationAbout(1, angles.y);
    m_RotationZ = RotationAbout(2, angles.z);
    // The order of the factors decides the orientation as soon as more than one angle is non-zero,
    // so it must not be rearranged. Only the root's local transform is set here; the world
    // transforms follow when the caller updates the root.
    m_RotationMatrix = m_RotationZ * m_RotationY * m_RotationX;
    m_Root->SetTranslate(m_Position);
    m_Root->SetRotate(m_RotationMatrix);
    // The sign of the scale is dropped: -2 draws the same size as 2.
    m_Root->SetScale(std::fabs(m_Scale));
}

void GraphicObject::RefreshPropertiesAndEffects()
{
    if (m_PropertiesDirty)
    {
        m_Root->UpdateProperties();
        m_PropertiesDirty = false;
    }
    if (m_EffectsDirty)
    {
        m_Root->UpdateEffects();
        m_EffectsDirty = false;
    }
}

void GraphicObject::UpdateImageQuad()
{
    m_DecayChanged = false;
    m_LoopChanged = false;
    if (m_TransformDirty)
        ApplyTransform(m_Rotation);
    // Must be tested before m_TransformDirty is lowered below, or a moved object would not be
    // noted here.
    if (m_TransformDirty || !m_VisibleLastFrame)
        m_ShadowStale = true;
    if (m_TransformDirty || m_TimeDirty)
    {
        // The false leaves time controllers alone; only the transforms are carried down the graph.
        m_Root->Update(m_Time * m_TimeScale, false);
        m_ShadowDirty = true;
        m_TransformDirty = false;
        m_TimeDirty = false;
    }
    RefreshPropertiesAndEffects();
}

void GraphicObject::UpdateSceneFile()
{
    if (m_LodDirty)
    {
        if (m_LodNode)
            if (auto* ranges = NiDynamicCast(NiRangeLODData, m_LodNode->GetLODData()))
                SetLodRanges(*ranges, true);
        m_LodDirty = false;
    }
    NiPoint3 angles = m_Rotation;
    if (m_DecayChanged)
    {
        if (m_Jamb)
        {
            JambTilt(angles.x, angles.y);
            m_TransformDirty = true;
        }
        else if (m_Fence)
        {
            ShiftFenceTexture();
            m_TransformDirty = true;
        }
        m_DecayChanged = false;
    }
    // Placed after the decay step and before the transform flag is lowered: shifting the fence
    // texture raises m_TransformDirty, which brings the fence here in the same frame.
    if (m_Fence &&
        (m_DimensionChanged || m_TransformDirty || m_FrontSlopeChanged || m_BackSlopeChanged))
        StretchFence();
    if (m_LoopChanged)
    {
        SetCycleType(m_Root, m_Loop ? 0u : 2u);
        m_LoopChanged = false;
    }
    if (m_TransformDirty)
        ApplyTransform(angles);
    if (m_TransformDirty || !m_VisibleLastFrame)
        m_ShadowStale = true;
    if (m_TransformDirty || m_TimeDirty)
    {
        // Controllers run while the object plays or when its time has changed. An object that is
        // not playing and was merely moved gets new transforms without its animation being
        // touched.
        m_Root->Update(m_Time * m_TimeScale, m_Play || m_TimeDirty);
        m_ShadowDirty = true;
        m_TransformDirty = false;
        m_TimeDirty = false;
    }
    RefreshPropertiesAndEffects();
}

void GraphicObject::UpdateModel(NiCamera* camera)
{
    if (!m_ActorManager)
        return;
    if (m_LodDirty)
    {
        if (m_LodNode)
            if (auto* ranges = NiDynamicCast(NiRangeLODData, m_LodNode->GetLODData()))
                SetLodRanges(*ranges, false);
        m_LodDirty = false;
    }
    if (m_TransformDirty || !m_VisibleLastFrame)
        m_ShadowStale = true;
    // Raised on every update, unlike for scene files and images, because the model's pose is
    // advanced each time.
    m_ShadowDirty = true;
    if (m_TransformDirty)
    {
        ApplyTransform(m_Rotation);
        if (m_LodNode)
        {
            // The measuring node is outside the model's graph, so it has to be moved by hand; left
            // behind, it would give the level for the old position.
            m_LodNode->SetTranslate(m_Position);
            m_LodNode->Update(0.0f, false);
        }
        m_TransformDirty = false;
    }
    if (m_TextureVariantPending)
    {
        // An index without a texture variant keeps the textures the model has.
        GraphicDataEntry* entry = GRAPHICDATA().FindEntry(m_Name, m_Group);
        // The texture index is a position in the entry's dependency list: 0 picks the first
        // texture loaded with the model.
        NiTexture* variant =
            entry && m_TextureIndex >= 0
                ? entry->GetDependency(static_cast<uint32_t>(m_TextureIndex))
                : nullptr;
        if (variant)
            SetBaseTexture(m_Root, variant, false, 0);
        // Lowered even when no variant was found, so the table is not searched again every frame
        // for an index that has none.
        m_TextureVariantPending = false;
    }
    NiBoneLODController* bones = m_ActorManager->GetBoneLODController();
    if (m_LodNode && bones && camera)
    {
        if (auto* ranges = NiDynamicCast(NiRangeLODData, m_LodNode->GetLODData()))
        {
            const int32_t level = ranges->GetLODLevel(*camera, m_LodNode);
            if (level != bones->GetBoneLOD())
            {
                // The shadow must be cast by the geometry of the new level. This is done only on a
                // change of level; without a camera the present level stays.
                if (m_PlainShadow)
                    m_PlainShadow->SetCaster(GetLodGeometry(level));
                bones->SetBoneLOD(level);
            }
        }
    }
    // The scale multiplies the whole clock and not the step since the last frame: at time 10 a
    // scale of 0.5 gives 5.
    const float t = m_Time * m_TimeScale;
    // The actor manager sets the pose first and UpdateSelected then carries it into the world
    // transforms; the other way round the model would be drawn one update behind.
    m_ActorManager->Update(t);
    m_Root->UpdateSelected(t);
    RefreshPropertiesAndEffects();
}
