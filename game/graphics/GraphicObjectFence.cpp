// Fence and jamb graphic objects: a fence segment is stretched between its front and back
// points, sheared by its slopes and shifts its texture as it decays; a jamb tilts by an angle
// derived from its position that grows with its decay.
#include "game/graphics/GraphicObject.h"

#include "game/graphics/GraphicDataImpl.h"

#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979f;

// Parent first, then children in index order. Two trees of the same structure therefore give lists
// whose equal indices name the same part, which FenceGeometryPairs depends on. The null test also
// covers empty child slots.
void CollectGeometryDepthFirst(NiAVObject* object, std::vector<NiGeometry*>& list)
{
    if (!object)
        return;
    if (NiGeometry* geometry = NiDynamicCast(NiGeometry, object))
        list.push_back(geometry);
    if (NiNode* node = NiDynamicCast(NiNode, object))
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            CollectGeometryDepthFirst(node->GetChildAt(i), list);
}

// Depth-first: the object's own property wins over its children's, and an earlier child's over a
// later one's. Null when the whole subtree has none.
NiTexturingProperty* FirstTexturing(NiAVObject* object)
{
    if (!object)
        return nullptr;
    if (auto* texturing =
            static_cast<NiTexturingProperty*>(object->FindPropertyOfType(NiProperty::TEXTURING)))
        return texturing;
    if (NiNode* node = NiDynamicCast(NiNode, object))
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            if (NiTexturingProperty* found = FirstTexturing(node->GetChildAt(i)))
                return found;
    return nullptr;
}

// Truncation is toward zero, so the sign stays: 2.7 gives 0.7 and -2.7 gives -0.7.
float Fraction(float v)
{
    return v - std::trunc(v);
}

// The integer part of v modulo 16, keeping the sign of v; safe for any float.
float IntegerModulo16(float v)
{
    // An infinite argument would make fmod return NaN, which would spread into the tilt angles.
    if (!std::isfinite(v))
        return 0.0f;
    // Worked out in floating point, so a large value cannot overflow an integer: -18.7 becomes
    // -18, then -2.
    return std::fmod(std::trunc(v), 16.0f);
}

// The slope factor: none for no slope and for slopes within 0.4 of a right angle.
float SlopeFactor(float slope)
{
    // Radians. Near a right angle the tangent grows without bound and would throw the fence's ends
    // far away. A slope of 1.1 still gives about 1.96, while 1.3 gives 0.
    if (slope == 0.0f || std::fabs(std::fabs(slope) - kPi / 2.0f) <= 0.4f)
        return 0.0f;
    return std::tan(slope);
}
} // namespace

// Has to run before ShiftFenceTexture, which divides by the height measured here and picks among
// the offsets set here. Without a base texture the size stays 1 x 1, so that division remains
// valid.
void GraphicObject::PrepareFence()
{
    m_FenceTextureWidth = 1.0f;
    m_FenceTextureHeight = 1.0f;
    if (NiTexturingProperty* texturing = FirstTexturing(m_Root))
        if (NiTexturingProperty::Map* base = texturing->GetBaseMap())
            if (NiTexture* texture = base->GetTexture())
                MeasureTexture(texture, m_FenceTextureWidth, m_FenceTextureHeight);
    std::vector<NiGeometry*> geometries;
    CollectGeometryDepthFirst(m_Root, geometries);
    // Clears the upper four bits of the keep flags and leaves the lower four: 0xF3 becomes 0x03.
    for (NiGeometry* geometry : geometries)
        if (NiGeometryData* data = geometry->GetModelData())
            data->SetKeepFlags(static_cast<uint8_t>(data->GetKeepFlags() & 0x0F));
    // Offsets in texels, picked by decay: below 0.25, below 0.5, and the rest. With these values
    // the picture changes once, at 0.25.
    m_FenceOffsets[0] = 0;
    m_FenceOffsets[1] = 256;
    m_FenceOffsets[2] = 256;
}

// Pairs the untouched geometry of the resource file with this object's own, index by index. The
// lists are appended to, so callers pass empty ones, and after false their contents must not be
// used, since they may be filled but differ in length.
bool GraphicObject::FenceGeometryPairs(std::vector<NiGeometry*>& file,
                                       std::vector<NiGeometry*>& own) const
{
    if (m_Name.empty() || m_Group.empty() || !m_Root)
        return false;
    GraphicDataEntry* entry = GRAPHICDATA().FindEntry(m_Name, m_Group);
    NiNode* fileNode = entry ? NiDynamicCast(NiNode, entry->GetSceneRoot()) : nullptr;
    if (!fileNode)
        return false;
    CollectGeometryDepthFirst(fileNode, file);
    CollectGeometryDepthFirst(m_Root, own);
    return file.size() == own.size();
}

void GraphicObject::ShiftFenceTexture()
{
    const int32_t offset = m_Decay < 0.25f  ? m_FenceOffsets[0]
                           : m_Decay < 0.5f ? m_FenceOffsets[1]
                                            : m_FenceOffsets[2];
    // A texture of no height (an empty image) cannot be shifted.
    if (m_FenceTextureHeight == 0.0f)
        return;
    // Texels to texture coordinates: offset 256 on a texture 512 high shifts by 0.5.
    const float shift = static_cast<float>(offset) / m_FenceTextureHeight;
    std::vector<NiGeometry*> file;
    std::vector<NiGeometry*> own;
    if (!FenceGeometryPairs(file, own))
        return;
    for (size_t i = 0; i < file.size(); ++i)
    {
        NiGeometryData* source = file[i]->GetModelData();
        NiGeometryData* target = own[i]->GetModelData();
        // A clone shares the file's data: shifting it would shift every fence of the resource.
        if (!source || !target || source == target || !source->GetTextures() ||
            !target->GetTextures())
            continue;
        const uint16_t count = std::min(source->GetVertexCount(), target->GetVertexCount());
        // Starts from the file's coordinates instead of the current ones, so repeated calls do not
        // add up and a lower decay brings the earlier picture back.
        for (uint16_t v = 0; v < count; ++v)
            target->GetTextures()[v].y = source->GetTextures()[v].y + shift;
        target->FlagAsChanged(NiGeometryData::TEXTURE_MASK);
    }
}

// Rebuilds each vertex from the file's copy, so a new length or slope replaces the last one
// instead of adding to it. Vertices with negative x go to the back end, those with positive x to
// the front end, and those at x = 0 stay.
void GraphicObject::StretchFence()
{
    std::vector<NiGeometry*> file;
    std::vector<NiGeometry*> own;
    if (FenceGeometryPairs(file, own))
    {
        // A fence without a scale cannot be stretched to its length.
        const float length = m_Scale != 0.0f ? m_Dimension.x / m_Scale : 0.0f;
        // End heights relative to the fence's own position, because the vertices are in its local
        // space.
        const float backHeight = m_BackPoint.z - m_Position.z;
        const float frontHeight = m_FrontPoint.z - m_Position.z;
        const float tb = SlopeFactor(m_BackSlope);
        const float tf = SlopeFactor(m_FrontSlope);
        const float radius = m_Dimension.Length();
        for (size_t i = 0; i < file.size() && m_Scale != 0.0f; ++i)
        {
            NiGeometryData* source = file[i]->GetModelData();
            NiGeometryData* target = own[i]->GetModelData();
            // A clone shares the file's data: stretching it would stretch every fence of the
            // resource, and again at each change.
            if (!source || !target || source == target ||
                source->GetVertexCount() != target->GetVertexCount() || !source->GetVertices() ||
                !target->GetVertices())
                continue;
            const bool uvs = source->GetTextures() && target->GetTextures();
            for (uint16_t v = 0; v < source->GetVertexCount(); ++v)
            {
                const NiPoint3& p = source->GetVertices()[v];
                NiPoint3& q = target->GetVertices()[v];
                q = p;
                if (p.x < 0.0f)
                {
                    q.x = tb * p.y - length;
                    q.z = backHeight + p.z;
                }
                else if (p.x > 0.0f)
                {
                    // The file's x decides only the side; the distance comes from the length.
                    // Dimension 100 at scale 2 gives length 50, so a vertex at y = 2 with factor
                    // 0.5 lands at x = 51.
                    q.x = tf * p.y + length;
                    q.z = frontHeight + p.z;
                }
                if (uvs)
                {
                    // Scales u by the same ratio as x, so the image repeats along the fence
                    // instead of stretching: u = 1 at x = 10 becomes 5.1 at x = 51. At x = 0 the
                    // ratio would divide by zero, so u is kept.
                    const float u = source->GetTextures()[v].x;
                    target->GetTextures()[v].x = p.x != 0.0f ? q.x * (u / p.x) : u;
                }
            }
            target->FlagAsChanged(NiGeometryData::VERTEX_MASK | NiGeometryData::TEXTURE_MASK);
            BoundingSphere model = target->GetBound();
            model.m_fRadius = radius;
            target->SetBound(model);
            // The bounds are set by hand because the moved vertices no longer fit the old ones,
            // and culling with those could drop a visible fence. The centre is raised by the z
            // dimension.
            BoundingSphere world;
            world.m_Center = NiPoint3(m_Position.x, m_Position.y, m_Position.z + m_Dimension.z);
            world.m_fRadius = radius;
            own[i]->SetWorldBound(world);
            m_TransformDirty = true;
        }
        m_Root->UpdateWorldBound();
    }
    // Cleared even when no geometry could be paired or stretched, so such a change is not tried
    // again because of these flags.
    m_DimensionChanged = false;
    m_FrontSlopeChanged = false;
    m_BackSlopeChanged = false;
}

// Results are in radians and depend only on position and decay, so a jamb leans the same way each
// time, and not at all at decay 0. At (13, 27) with decay 1: a = 0.3, b = 0.7, h = 8, m = 9, e =
// 0.3, c = 1.2, and q is negative, so nothing is subtracted. x is 8 * 0.3 * 0.75 = 1.8 degrees and
// y is 9 * 1.2 * 0.75 = 8.1 degrees.
void GraphicObject::JambTilt(float& x, float& y) const
{
    const float a = Fraction(0.1f * m_Position.x);
    const float b = Fraction(0.1f * m_Position.y);
    const float p = a * b;
    const float f = std::trunc(10.0f * p);
    const float q = p - f;
    const float e = a < 0.5f ? a : a + 0.5f;
    const float c = b < 0.5f ? b : b + 0.5f;
    const float h = IntegerModulo16(a * m_Position.y);
    const float m = IntegerModulo16(b * m_Position.x);
    const float d = m_Decay;
    x = d * h * kPi / 180.0f * (q > 0.25f ? e - 1.0f : e) * 0.75f;
    y = d * m * kPi / 180.0f * (q > 0.75f ? c - 1.0f : c) * 0.75f;
}
