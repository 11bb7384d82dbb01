/*
 * Turns billboard requests into vertices of preallocated shapes and submits those shapes for
 * drawing. An entry in one of the two maps ties an object id or sprite index to a texture page,
 * and the page's set and texture index pick the batch that receives the quad. CreateBatches must
 * run once the repository has its sets, since quads without a batch are dropped. The draw calls
 * only append to the batches; UpdateBounds then marks the data as changed, so it has to follow the
 * last draw and come before Render. RenderPick copies a quad already written for an object into a
 * separate shape, so it depends on that frame's draw.
 */
#include "game/graphics/CBillboardSystem.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiShader.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/ShaderFactory.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/SpriteRepository.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kHalfPi = std::numbers::pi_v<float> * 0.5f;
// Blending (source alpha, inverse source alpha) and alpha test "greater".
constexpr uint16_t kBlendedAlphaFlags = 0x12ED;
// Alpha test "greater" without blending.
constexpr uint16_t kPickAlphaFlags = 0x12EC;
// Positions, colours, texture coordinates and the counts changed.
constexpr uint16_t kBatchChanged = 0x2D;
// Positions and texture coordinates changed.
constexpr uint16_t kPickChanged = 0x09;

// Property and effect changes reach the renderer only after these update passes, so call this
// after attaching properties to a shape or altering them. The world bound comes last because it is
// derived from the updated transform.
void UpdateShape(NiTriShape* shape)
{
    shape->Update(0.0f, true);
    shape->UpdateProperties();
    shape->UpdateEffects();
    shape->UpdateWorldBound();
}

// A zero vector comes back unchanged instead of being divided by its zero length; DrawSprite
// relies on this when the view line and the up vector are parallel.
NiPoint3 Unit(const NiPoint3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v / length : v;
}

// The half-width vector of a quad facing the camera about the vertical axis: from the quad's
// middle to its left corner as the viewer sees it.
NiPoint3 FacingHalfWidth(const NiPoint3& p, const NiPoint3& c, float halfWidth)
{
    // Only the x and y differences enter the heading, so a camera far above or below turns the
    // quad but never tilts it. The resulting vector stays level.
    const float heading = HeadingAngleFromDirection(c.y - p.y, c.x - p.x) - kHalfPi;
    Matrix33 turn;
    turn.MakeZRotation(heading);
    return turn.MultiplyVector(NiPoint3(-halfWidth, 0.0f, 0.0f));
}

// Allocates the full capacity once, so that drawing only overwrites vertices and moves the active
// counts. The arrays are handed to the geometry data and are not freed here.
NiTriShape* MakeBatchShape()
{
    NiPoint3* positions = new NiPoint3[CBillboardSystem::kVertices];
    NiColorA* colors = new NiColorA[CBillboardSystem::kVertices];
    NiPoint2* uvs = new NiPoint2[CBillboardSystem::kVertices];
    // 2048 quads give 8192 vertices, 4096 triangles and 12288 indices. The highest vertex index is
    // 8191, which fits the 16-bit index list; check this again before raising kMaxQuads.
    const uint32_t triangles = 2u * CBillboardSystem::kMaxQuads;
    uint16_t* list = new uint16_t[3u * triangles];
    const NiPoint3 corners[4] = {NiPoint3(-100, 0, -100), NiPoint3(100, 0, -100),
                                 NiPoint3(100, 0, 100), NiPoint3(-100, 0, 100)};
    for (uint32_t q = 0; q < CBillboardSystem::kMaxQuads; ++q)
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            positions[4 * q + i] = corners[i];
            colors[4 * q + i] = NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
            uvs[4 * q + i] = NiPoint2(0.0f, 0.0f);
        }
        // Two triangles share the diagonal from corner 0 to corner 2. Quad 1 starts at vertex 4
        // and gets the indices 4, 5, 6 and 4, 6, 7. The list is never rewritten, so corners must
        // be supplied in this same order around the quad.
        const uint16_t v = uint16_t(4 * q);
        const uint16_t indices[6] = {v, uint16_t(v + 1), uint16_t(v + 2),
                                     v, uint16_t(v + 2), uint16_t(v + 3)};
        std::copy(std::begin(indices), std::end(indices), list + 6 * q);
    }
    auto* data = new NiTriShapeDynamicData(CBillboardSystem::kVertices, positions, nullptr, colors,
                                           uvs, 1, 0, uint16_t(triangles), list, 0, 0);
    // Volatile consistency tells the renderer to expect new vertex contents nearly every frame.
    data->SetConsistency(NiGeometryData::CONSISTENCY_VOLATILE);
    auto* shape = new NiTriShape(data);
    shape->SetName("Billboards");
    return shape;
}
} // namespace

// No shapes exist yet after construction. A null repository is tolerated: the add calls then fail,
// Render returns at once and CreateBatches makes the pick shape only.
CBillboardSystem::CBillboardSystem(SpriteRepository* repository)
    : m_Repository(repository), m_Objects(kObjectBuckets), m_Sprites(kSpriteBuckets)
{
}

// The maps hold plain pointers and do not delete what they point to, so the entries of both have
// to be freed by hand before the maps are emptied.
CBillboardSystem::~CBillboardSystem()
{
    RemoveAllObjectBillboards();
    m_Batches.clear();
    m_PickShape = nullptr;
    m_PickTexturing = nullptr;
    NiTMapIterator pos = m_Sprites.GetFirstPos();
    while (pos)
    {
        uint16_t key = 0;
        TObjBillboard* entry = nullptr;
        // GetNext moves the position on before the entry is deleted, and the key is a plain
        // number, so freeing the entry does not disturb the walk.
        m_Sprites.GetNext(pos, key, entry);
        delete entry;
    }
    m_Sprites.RemoveAll();
}

// Builds the batches so that m_Batches[s][t] belongs to page t of set s; BatchOf and GetBatch
// index by exactly that. Existing batches are dropped first, so a repeated call rebuilds them, and
// quads written before it are lost.
bool CBillboardSystem::CreateBatches(NiShader* pickShader)
{
    m_Batches.clear();
    const uint16_t sets = m_Repository ? m_Repository->GetSetCount() : 0;
    for (uint16_t s = 0; s < sets; ++s)
    {
        const SpriteTextureSet& set = *m_Repository->GetSet(s);
        auto& list = m_Batches.emplace_back();
        for (uint16_t t = 0; t < set.textures.size(); ++t)
        {
            auto batch = std::make_unique<BillboardBatch>();
            batch->setIndex = s;
            batch->textureIndex = t;
            batch->shape = MakeBatchShape();
            auto* texturing = new NiTexturingProperty;
            batch->shape->AddProperty(texturing);
            NiTexture* page = set.textures[t];
            NiShader* shader =
                set.shaderIndex ? SHADERSYSTEM().GetShader(int32_t(set.shaderIndex)) : nullptr;
            // A nonzero shader index gets its page here even when the shader itself was not found;
            // the fixed-pipeline branch below then sets up the rest.
            if (set.shaderIndex != 0)
            {
                SetBaseTexture(batch->shape, page, true, 0);
                if (shader)
                    ShaderFactory::AssignShader(batch->shape, shader);
            }
            if (set.shaderIndex == 0 || !shader)
            {
                // Without a shader (or when the shader folder lacks it) the page is drawn
                // through the fixed pipeline, blended and alpha-tested.
                texturing->SetBaseTexture(page);
                texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
                texturing->SetBaseClampMode(NiTexturingProperty::CLAMP_S_CLAMP_T);
                texturing->SetBaseFilterMode(NiTexturingProperty::FILTER_NEAREST);
                // Each fallback batch owns its alpha property. With a reference value of 0, the
                // "greater" test discards fully transparent pixels.
                auto* alpha = new NiAlphaProperty;
                alpha->SetFlags(kBlendedAlphaFlags);
                alpha->SetTestRef(0);
                batch->shape->AddProperty(alpha);
            }
            // Has to come after the last property is attached, otherwise the shape would be drawn
            // with the earlier property state.
            UpdateShape(batch->shape);
            list.push_back(std::move(batch));
        }
    }

    NiPoint3* positions = new NiPoint3[4];
    NiPoint2* uvs = new NiPoint2[4];
    // Same corner order as in the batches, so RenderPick can copy four vertices across without
    // rearranging them. The shape holds exactly one quad, hence 4 active vertices and 2 active
    // triangles.
    uint16_t* list = new uint16_t[6]{0, 1, 2, 0, 2, 3};
    auto* data = new NiTriShapeDynamicData(4, positions, nullptr, nullptr, uvs, 1, 0, 2, list, 4, 2);
    data->SetConsistency(NiGeometryData::CONSISTENCY_VOLATILE);
    m_PickShape = new NiTriShape(data);
    m_PickShape->SetName("BillboardPick");
    m_PickTexturing = new NiTexturingProperty;
    m_PickShape->AddProperty(m_PickTexturing);
    if (pickShader)
        ShaderFactory::AssignShader(m_PickShape, pickShader);
    else
    {
        // Replace mode takes the colour from the texture alone, so the lighting of the scene does
        // not alter what the pick pass draws.
        m_PickTexturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
        m_PickTexturing->SetBaseClampMode(NiTexturingProperty::CLAMP_S_CLAMP_T);
        m_PickTexturing->SetBaseFilterMode(NiTexturingProperty::FILTER_NEAREST);
        auto* alpha = new NiAlphaProperty;
        alpha->SetFlags(kPickAlphaFlags);
        alpha->SetTestRef(0);
        m_PickShape->AddProperty(alpha);
    }
    UpdateShape(m_PickShape);
    return true;
}

// The sprite is looked up before anything is changed, so a failed call leaves an existing
// billboard of the same id in place. A successful call replaces it.
bool CBillboardSystem::AddObjectBillboard(uint32_t id, const std::string& name,
                                          const std::string& folder)
{
    uint16_t sprite = 0;
    if (!m_Repository || !m_Repository->FindSprite(name, folder, sprite))
        return false;
    const SpriteInfo& info = m_Repository->GetSprites()[sprite];
    // The page indices and the size are copied into the entry, which spares the draw calls a
    // lookup of the sprite's record. They are not refreshed if the repository changes later.
    auto* entry = new TObjBillboard{sprite, 0, info.setIndex, info.textureIndex,
                                    m_Repository->GetObjectSize(sprite)};
    TObjBillboard* old = nullptr;
    if (m_Objects.GetAt(id, old))
        delete old;
    m_Objects.SetAt(id, entry);
    return true;
}

// The repository's sprite index is also the map key, so adding the same sprite again returns the
// same number without a second entry. Free sprites stay registered until the system is destroyed.
uint16_t CBillboardSystem::AddSprite(const std::string& name, const std::string& folder)
{
    uint16_t sprite = 0;
    if (!m_Repository || !m_Repository->FindSprite(name, folder, sprite))
        return 0;
    TObjBillboard* entry = nullptr;
    if (!m_Sprites.GetAt(sprite, entry))
    {
        const SpriteInfo& info = m_Repository->GetSprites()[sprite];
        // The size stays 0 because DrawSprite receives width and height with each call.
        m_Sprites.SetAt(sprite, new TObjBillboard{sprite, 0, info.setIndex, info.textureIndex, 0.0f});
    }
    return sprite;
}

// Affects later draws only: a quad already written for the object sits in its batch as copied
// vertices and remains there until ResetBatches.
bool CBillboardSystem::RemoveObjectBillboard(uint32_t id)
{
    TObjBillboard* entry = nullptr;
    if (!m_Objects.GetAt(id, entry))
        return false;
    delete entry;
    m_Objects.RemoveAt(id);
    return true;
}

// Clears the object billboards only; free sprites keep their entries and indices.
void CBillboardSystem::RemoveAllObjectBillboards()
{
    NiTMapIterator pos = m_Objects.GetFirstPos();
    while (pos)
    {
        uint32_t key = 0;
        TObjBillboard* entry = nullptr;
        m_Objects.GetNext(pos, key, entry);
        delete entry;
    }
    m_Objects.RemoveAll();
}

bool CBillboardSystem::HasObjectBillboard(uint32_t id) const
{
    TObjBillboard* entry = nullptr;
    return m_Objects.GetAt(id, entry);
}

// Starts a new frame by setting counts to zero; the old vertices stay in memory and are
// overwritten by the next quads. The batch's quad count and the active counts of its data must
// always change together, since AddQuad fills by the former and rendering goes by the latter.
void CBillboardSystem::ResetBatches()
{
    for (auto& list : m_Batches)
        for (auto& batch : list)
        {
            batch->quadCount = 0;
            NiGeometryData* data = batch->shape->GetModelData();
            data->SetActiveVertexCount(0);
            static_cast<NiTriShapeDynamicData*>(data)->SetActiveTriangleCount(0);
        }
}

// Indices outside the batches, negative ones included, give null, and the callers then skip the
// quad. This also covers draws made before CreateBatches.
CBillboardSystem::BillboardBatch* CBillboardSystem::BatchOf(const TObjBillboard& entry)
{
    if (entry.setIndex < 0 || size_t(entry.setIndex) >= m_Batches.size())
        return nullptr;
    auto& list = m_Batches[size_t(entry.setIndex)];
    if (entry.textureIndex < 0 || size_t(entry.textureIndex) >= list.size())
        return nullptr;
    return list[size_t(entry.textureIndex)].get();
}

const CBillboardSystem::BillboardBatch* CBillboardSystem::GetBatch(uint16_t set,
                                                                   uint16_t texture) const
{
    if (set >= m_Batches.size() || texture >= m_Batches[set].size())
        return nullptr;
    return m_Batches[set][texture].get();
}

// Appends one quad to the batch of the entry's page. Corners are expected as bottom left, bottom
// right, top right, top left. A full batch drops further quads of that page for the frame, and the
// draw methods ignore the false result.
bool CBillboardSystem::AddQuad(TObjBillboard& entry, const NiPoint3 corners[4], float r, float g,
                               float b, float a, uint32_t stage)
{
    BillboardBatch* batch = BatchOf(entry);
    if (!batch || batch->quadCount >= kMaxQuads)
        return false;
    auto* data = static_cast<NiTriShapeDynamicData*>(batch->shape->GetModelData());
    const uint16_t q = batch->quadCount;
    // With two quads already present, q is 2 and the new quad takes vertices 8 to 11; afterwards 6
    // triangles and 12 vertices are active and the entry's slot is 8.
    const uint32_t first = 4u * q;
    NiPoint3* positions = data->GetVertices();
    NiColorA* colors = data->GetColors();
    NiPoint2* uvs = data->GetTextures();
    for (uint32_t i = 0; i < 4; ++i)
    {
        positions[first + i] = corners[i];
        colors[first + i] = NiColorA(r, g, b, a);
    }
    float umin = 0.0f, vmin = 0.0f, umax = 0.0f, vmax = 0.0f;
    // The repository cannot be null here, because entries are created only after a successful
    // lookup in it.
    m_Repository->GetSpriteTexCoords(entry.spriteIndex, 0, stage, umin, vmin, umax, vmax);
    // Texture rows run downwards, so the bottom corners take vmax and the top corners vmin;
    // swapping them would turn the sprite upside down.
    uvs[first + 0] = NiPoint2(umin, vmax);
    uvs[first + 1] = NiPoint2(umax, vmax);
    uvs[first + 2] = NiPoint2(umax, vmin);
    uvs[first + 3] = NiPoint2(umin, vmin);
    batch->quadCount = uint16_t(q + 1);
    // RenderPick finds the quad again through this vertex offset. Drawing an entry twice in a
    // frame leaves the offset of the later quad.
    entry.slot = uint16_t(first);
    data->SetActiveTriangleCount(uint16_t(2u * batch->quadCount));
    data->SetActiveVertexCount(uint16_t(4u * batch->quadCount));
    return true;
}

// The position is the middle of the bottom edge, not the centre. A size of 10 reaches 5 to either
// side and 10 upwards. An unknown id is ignored.
void CBillboardSystem::DrawObjectBillboard(uint32_t id, const NiPoint3& p, const NiPoint3& c,
                                           uint32_t stage, float r, float g, float b, float a)
{
    TObjBillboard* entry = nullptr;
    if (!m_Objects.GetAt(id, entry) || !entry)
        return;
    const NiPoint3 half = FacingHalfWidth(p, c, entry->size * 0.5f);
    const NiPoint3 up(0.0f, 0.0f, entry->size);
    // The half vector points to the viewer's left, so adding it first yields the bottom-left
    // corner that AddQuad expects.
    const NiPoint3 corners[4] = {p + half, p - half, p - half + up, p + half + up};
    AddQuad(*entry, corners, r, g, b, a, stage);
}

void CBillboardSystem::DrawSprite(uint16_t sprite, const NiPoint3& p, float width, float height,
                                  const NiPoint3& c, float r, float g, float b, float a,
                                  bool sunLeaning)
{
    TObjBillboard* entry = nullptr;
    if (!m_Sprites.GetAt(sprite, entry) || !entry)
        return;
    // The upright form matches the object billboards, but with separate width and height and
    // always at stage 0.
    if (!sunLeaning)
    {
        const NiPoint3 half = FacingHalfWidth(p, c, width * 0.5f);
        const NiPoint3 up(0.0f, 0.0f, height);
        const NiPoint3 corners[4] = {p + half, p - half, p - half + up, p + half + up};
        AddQuad(*entry, corners, r, g, b, a, 0);
        return;
    }
    const NiPoint3 sun = SunDirection();
    // The light travels along the sun vector, so the top leans against its horizontal part,
    // towards the light. A sun of (0.8, 0, -0.6) gives (-0.2, 0, 1), or about (-0.196, 0, 0.981)
    // at unit length; a vertical sun leaves the sprite upright.
    const NiPoint3 up = Unit(NiPoint3(-0.25f * sun.x, -0.25f * sun.y, 1.0f));
    // The cross product points to the viewer's right, which is why the left corners subtract it
    // here. It is brought to unit length first because its raw length grows with the distance to
    // the camera. Looking exactly along the up vector gives zero width.
    const NiPoint3 side = Unit((p - c).Cross(up)) * (width * 0.5f);
    const NiPoint3 lift = up * height;
    const NiPoint3 corners[4] = {p - side, p + side, p + side + lift, p - side + lift};
    AddQuad(*entry, corners, r, g, b, a, 0);
}

void CBillboardSystem::SetSunDirection(const NiPoint3& direction)
{
    m_Sun = direction;
    m_SunSet = true;
}

// The light system is touched only while no direction has been set, so code running without it
// must call SetSunDirection before drawing a sun-leaning sprite.
NiPoint3 CBillboardSystem::SunDirection() const
{
    return m_SunSet ? m_Sun : LIGHTSYSTEM().GetMasterDirection();
}

void CBillboardSystem::UpdateBounds(NiCamera* camera)
{
    if (!camera)
        return;
    // One huge sphere around the camera replaces an exact bound over all quads. It always
    // surrounds the viewpoint, so the batch is not culled as a whole, and no vertices need
    // scanning.
    const BoundingSphere bound(camera->GetWorldLocation(), kBoundRadius);
    for (auto& list : m_Batches)
        for (auto& batch : list)
        {
            NiGeometryData* data = batch->shape->GetModelData();
            if (static_cast<NiTriShapeDynamicData*>(data)->GetActiveTriangleCount() == 0)
                continue;
            // Without this flag the renderer could go on using the vertices of an earlier frame.
            data->FlagAsChanged(kBatchChanged);
            data->SetBound(bound);
            // Carries the new model bound into the world bound, which is what culling tests.
            batch->shape->Update(0.0f, true);
            batch->shape->UpdateWorldBound();
        }
}

// Computes one light colour for all sets and publishes it before the first batch is submitted, as
// the shaders read it while drawing.
void CBillboardSystem::Render(NiCamera* camera, int32_t setType)
{
    if (!camera || !m_Repository)
        return;
    const LightSystemImpl& lights = LIGHTSYSTEM();
    const float intensity = lights.GetMasterDimmer();
    const NiColor& ambient = lights.GetMasterAmbient();
    const NiColor& sun = lights.GetMasterDiffuse();
    // Ambient and sun are summed, scaled by the dimmer and then clamped. Ambient 0.4 and sun 0.8
    // give 1.0 at dimmer 1, and 0.6 at dimmer 0.5. Alpha is fixed at 1.
    const float color[4] = {std::clamp(intensity * (ambient.r + sun.r), 0.0f, 1.0f),
                            std::clamp(intensity * (ambient.g + sun.g), 0.0f, 1.0f),
                            std::clamp(intensity * (ambient.b + sun.b), 0.0f, 1.0f), 1.0f};
    NiD3DShaderFactory::UpdateGlobalShaderConstant("LightColor", sizeof(color), color);
    for (uint16_t s = 0; s < m_Repository->GetSetCount(); ++s)
        if (setType == -1 || m_Repository->GetSet(s)->type == setType)
            RenderSet(s, camera);
}

// Submits the set's pages that received quads this frame. The range check matters when the
// repository has sets for which no batches were created.
void CBillboardSystem::RenderSet(uint16_t set, NiCamera* camera)
{
    if (!camera || set >= m_Batches.size())
        return;
    for (auto& batch : m_Batches[set])
        if (static_cast<NiTriShapeDynamicData*>(batch->shape->GetModelData())
                ->GetActiveTriangleCount() > 0)
            batch->shape->Cull(*camera);
}

// Draws one object's quad alone, through the shared pick shape. The object must have been drawn
// since the last ResetBatches, because its slot is not cleared there and the corners are read from
// the batch.
void CBillboardSystem::RenderPick(uint32_t id, NiCamera* camera)
{
    TObjBillboard* entry = nullptr;
    if (!camera || !m_PickShape || !m_Objects.GetAt(id, entry) || !entry)
        return;
    BillboardBatch* batch = BatchOf(*entry);
    // The last valid slot is 8188, as 8188 + 4 equals kVertices; anything higher would read past
    // the vertex array.
    if (!batch || entry->slot + 4u > kVertices)
        return;
    const NiPoint3* from = batch->shape->GetModelData()->GetVertices() + entry->slot;
    NiGeometryData* data = m_PickShape->GetModelData();
    NiPoint3* to = data->GetVertices();
    std::copy(from, from + 4, to);
    // One shape serves all objects, so the page has to be exchanged on each call.
    SetBaseTexture(m_PickShape, m_Repository->GetTextureForSprite(entry->spriteIndex), true, 0);
    // Corners 0 and 2 are diagonal opposites, so their midpoint and half their distance enclose
    // the whole rectangle. A 10 by 10 quad gets a radius of about 7.07.
    const NiPoint3 middle = (to[0] + to[2]) * 0.5f;
    data->SetBound(BoundingSphere(middle, (to[2] - to[0]).Length() * 0.5f));
    float umin = 0.0f, vmin = 0.0f, umax = 0.0f, vmax = 0.0f;
    m_Repository->GetSpriteTexCoords(entry->spriteIndex, 0, 0, umin, vmin, umax, vmax);
    NiPoint2* uvs = data->GetTextures();
    uvs[0] = NiPoint2(umin, vmax);
    uvs[1] = NiPoint2(umax, vmax);
    uvs[2] = NiPoint2(umax, vmin);
    uvs[3] = NiPoint2(umin, vmin);
    UpdateShape(m_PickShape);
    // The positions and texture coordinates were overwritten in place, so they must be flagged
    // before the shape is submitted.
    data->FlagAsChanged(kPickChanged);
    m_PickShape->Cull(*camera);
}

// Adds up container sizes and batch capacities; it does not ask the allocator. Batches count at
// full capacity, whatever the number of quads in use.
uint32_t CBillboardSystem::EstimateMemory() const
{
    // A map entry: key, value and link.
    constexpr size_t kEntry = sizeof(uint32_t) + 2 * sizeof(void*);
    size_t bytes = sizeof(*this) + (kObjectBuckets + kSpriteBuckets) * sizeof(void*);
    bytes += (m_Objects.GetCount() + m_Sprites.GetCount()) * (kEntry + sizeof(TObjBillboard));
    for (const auto& list : m_Batches)
    {
        bytes += sizeof(list) + list.capacity() * sizeof(void*);
        // With 12-byte positions, 16-byte colours and 8-byte texture coordinates, a batch takes
        // 8192 * 36 + 12288 * 2 = 319488 bytes besides its own record.
        bytes += list.size() * (sizeof(BillboardBatch) + size_t(kVertices) *
                                                              (sizeof(NiPoint3) + sizeof(NiColorA) +
                                                               sizeof(NiPoint2)) +
                                6u * kMaxQuads * sizeof(uint16_t));
    }
    // Limits the sum before narrowing, so a very large total does not wrap to a small number.
    return static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
}
