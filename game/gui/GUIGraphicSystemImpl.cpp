/*
 * Keeps polygons and textures in slot vectors that own references, and mirrors each vector in a
 * SlotIndex of ordered sets. Adding, removing and raising go through the same templates, which
 * change vector and index together; the two must agree at all times. Removal leaves a null slot so
 * that other slots keep their numbers until Draw compacts the lists. Each polygon change also
 * raises a revision by which callers can notice it. ContentHash walks the same lists without
 * drawing and reduces what they hold to one number for comparing frames.
 */
#include "game/gui/GUIGraphicSystemImpl.h"

#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/main/NiAccumulator.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "game/shell/FrameChangeMonitor.h"

#include <set>
#include <unordered_map>

TAMBER_DEFINE_SYSTEM(GUIGRAPHICSYSTEM, GUIGraphicSystemImpl)

struct GUIGraphicSystemImpl::SlotIndex
{
    // A slot number of the list is in exactly one of these two sets. Ordered sets are needed
    // because the lowest empty slot and the highest used slot are both read directly.
    std::set<size_t> empty;
    std::set<size_t> used;
    // The slots holding each item, lowest first (an item may be added more than once).
    std::unordered_map<const void*, std::set<size_t>> where;

    void Clear()
    {
        empty.clear();
        used.clear();
        where.clear();
    }
    void Fill(size_t slot, const void* item)
    {
        // The slot may be a former gap or a new one at the end; erasing a number that is not in
        // the set does nothing.
        empty.erase(slot);
        used.insert(slot);
        where[item].insert(slot);
    }
    // Empties the first slot holding the item in the index; false when none holds it.
    bool EmptyFirst(const void* item, size_t& slot)
    {
        const auto it = where.find(item);
        if (it == where.end())
            return false;
        slot = *it->second.begin();
        it->second.erase(it->second.begin());
        // Items without slots are dropped from the map, so an entry that exists has at least one
        // slot and taking its first is valid.
        if (it->second.empty())
            where.erase(it);
        used.erase(slot);
        empty.insert(slot);
        return true;
    }
    // After the list was rebuilt without gaps.
    template <class T> void Rebuild(const std::vector<NiPointer<T>>& slots)
    {
        Clear();
        for (size_t i = 0; i < slots.size(); ++i)
        {
            // Slots arrive in rising order, so the hint at the end spares a search for each
            // insertion.
            used.insert(used.end(), i);
            where[slots[i]].insert(i);
        }
    }
};

namespace
{
using SlotIndex = GUIGraphicSystemImpl::SlotIndex;

// Reuses the lowest gap before growing the list. With slots A, null, C a new D lands in slot 1 and
// is therefore drawn before C; use MoveToFront when it must come last.
template <class T> void AddToFirstEmptySlot(std::vector<NiPointer<T>>& slots, SlotIndex& index, T* item)
{
    const size_t slot = index.empty.empty() ? slots.size() : *index.empty.begin();
    if (slot < slots.size())
        slots[slot] = item;
    else
        slots.emplace_back(item);
    index.Fill(slot, item);
}

template <class T> void EmptyFirstSlot(std::vector<NiPointer<T>>& slots, SlotIndex& index, T* item)
{
    // An item that sits in no slot leaves both list and index unchanged.
    size_t slot = 0;
    if (index.EmptyFirst(item, slot))
        slots[slot] = nullptr;
}

// The item leaves its first slot and takes the slot after the last used one.
template <class T> void MoveToFront(std::vector<NiPointer<T>>& slots, SlotIndex& index, T* item)
{
    NiPointer<T> keep = item; // the list may hold the only reference
    EmptyFirstSlot(slots, index, item);
    // The end is worked out after the item has left its slot. With A, B, C, raising A gives null,
    // B, C, A; raising C empties slot 2 and fills it again, so the list does not grow. An item
    // that was not in the list is simply added at the end.
    const size_t end = index.used.empty() ? 0 : *index.used.rbegin() + 1;
    if (end < slots.size())
        slots[end] = item;
    else
        slots.emplace_back(item);
    index.Fill(end, item);
}

// The used slots move to the front in their order; the list holds exactly those afterwards.
// A list without empty slots is left as it is (false).
template <class T> bool Compact(std::vector<NiPointer<T>>& slots, SlotIndex& index)
{
    // Testing the index makes the common frame, with no gaps, free of any walk over the list.
    if (index.empty.empty())
        return false;
    std::vector<NiPointer<T>> used;
    used.reserve(index.used.size());
    for (NiPointer<T>& slot : slots)
        if (slot)
            used.push_back(std::move(slot));
    slots = std::move(used);
    // Every slot number behind the first gap has shifted, so the old index would now point at the
    // wrong items.
    index.Rebuild(slots);
    return true;
}
} // namespace

GUIGraphicSystemImpl::GUIGraphicSystemImpl()
    : m_PolygonIndex(std::make_unique<SlotIndex>()), m_TextureIndex(std::make_unique<SlotIndex>())
{
    // Each system counts in a range of its own, so that a later one at the same address is
    // never taken for an earlier one by its revision.
    static uint64_t s_systems = 0;
    // The increment happens before the shift: the first system starts at 1 << 40, the second at 2
    // << 40, which leaves 2^40 changes before one range reaches the next.
    m_PolygonRevision = ++s_systems << 40;
}

GUIGraphicSystemImpl::~GUIGraphicSystemImpl()
{
    Terminate();
}

NiScreenSpaceCamera* GUIGraphicSystemImpl::GetCamera() const
{
    return m_spCamera;
}

bool GUIGraphicSystemImpl::Initialize()
{
    // The new camera has a scene root of its own, so objects attached under an earlier camera do
    // not carry over.
    m_spCamera = new NiScreenSpaceCamera;
    m_spCamera->SetRenderer(NiRenderer::GetRenderer());
    m_spCamera->FitToRenderTarget();
    m_spCamera->Update(0.0f, true);
    m_spCamera->GetRoot()->Update(0.0f, true);
    return true;
}

bool GUIGraphicSystemImpl::Terminate()
{
    m_PolygonIndex->Clear();
    m_TextureIndex->Clear();
    m_Polygons.clear();
    m_Textures.clear();
    // Clearing must be visible as a change, because callers may hold slot numbers taken before it.
    ++m_PolygonRevision;
    m_spCamera = nullptr;
    return true;
}

bool GUIGraphicSystemImpl::AttachScreenObject(NiAVObject* object)
{
    if (object && m_spCamera)
        m_spCamera->AttachScreenObject(object);
    return true;
}

bool GUIGraphicSystemImpl::DetachScreenObject(NiAVObject* object)
{
    if (object && m_spCamera)
        m_spCamera->DetachScreenObject(object);
    return true;
}

bool GUIGraphicSystemImpl::AddScreenPolygon(NiScreenPolygon* polygon)
{
    if (!polygon)
        return true;
    AddToFirstEmptySlot(m_Polygons, *m_PolygonIndex, polygon);
    ++m_PolygonRevision;
    // The flag is combined with the bits already set, so changes that were pending on the polygon
    // are kept.
    polygon->SetRevisionID(polygon->GetRevisionID() | NiScreenPolygon::REVISION_CHANGED);
    return true;
}

bool GUIGraphicSystemImpl::RemoveScreenPolygon(NiScreenPolygon* polygon)
{
    if (polygon)
    {
        EmptyFirstSlot(m_Polygons, *m_PolygonIndex, polygon);
        // The revision rises even when the polygon was in no slot; a new value therefore means a
        // possible change, not a certain one.
        ++m_PolygonRevision;
    }
    return true;
}

bool GUIGraphicSystemImpl::FindScreenPolygonSlot(const NiScreenPolygon* polygon, size_t& slot) const
{
    const auto it = m_PolygonIndex->where.find(polygon);
    if (it == m_PolygonIndex->where.end())
        return false;
    // The lowest slot is returned, the same one RemoveScreenPolygon would empty next. The number
    // holds until a removal, a raise or a compaction moves the polygon, which the revision shows.
    slot = *it->second.begin();
    return true;
}

void GUIGraphicSystemImpl::BringScreenPolygonToFront(NiScreenPolygon* polygon)
{
    if (polygon)
    {
        MoveToFront(m_Polygons, *m_PolygonIndex, polygon);
        ++m_PolygonRevision;
    }
}

bool GUIGraphicSystemImpl::AddScreenTexture(NiScreenTexture* texture)
{
    if (texture)
        AddToFirstEmptySlot(m_Textures, *m_TextureIndex, texture);
    return true;
}

bool GUIGraphicSystemImpl::RemoveScreenTexture(NiScreenTexture* texture)
{
    if (texture)
        EmptyFirstSlot(m_Textures, *m_TextureIndex, texture);
    return true;
}

void GUIGraphicSystemImpl::BringScreenTextureToFront(NiScreenTexture* texture)
{
    if (texture)
        MoveToFront(m_Textures, *m_TextureIndex, texture);
}

void GUIGraphicSystemImpl::Draw()
{
    // Compaction comes before the early return, so gaps are closed even in a frame that cannot
    // draw. The loops below rely on it: they use each pointer without a null test.
    Compact(m_Textures, *m_TextureIndex);
    if (Compact(m_Polygons, *m_PolygonIndex))
        ++m_PolygonRevision;
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!renderer || !m_spCamera)
        return;
    NiScreenSpaceCamera& camera = *m_spCamera;
    renderer->SetCameraData(camera.GetWorldLocation(), camera.GetWorldDirection(),
                            camera.GetWorldUpVector(), camera.GetWorldRightVector(),
                            camera.GetViewFrustum(), camera.GetViewPort(), false);
    // Drawing may release content (a drawn object's last user lets go): hold the lists.
    const std::vector<NiPointer<NiScreenPolygon>> polygons = m_Polygons;
    for (const NiPointer<NiScreenPolygon>& polygon : polygons)
        polygon->Draw(renderer);

    NiNode* root = camera.GetRoot();
    // A bound of radius zero is taken as an empty scene, which needs no sorting or culling.
    if (root && root->GetWorldBound().m_fRadius != 0.0f)
    {
        NiPointer<NiAccumulator> sorter = renderer->GetSorter();
        // When the sorter refuses to start, it is taken off the renderer for this pass. The local
        // pointer keeps it alive meanwhile, and it is put back below.
        if (sorter && !sorter->StartAccumulating(&camera))
            renderer->SetSorter(nullptr);
        NiPointer<NiNode> scene = root;
        scene->Cull(camera);
        // The renderer is asked again because the sorter may have just been detached; only one
        // still in place is finished.
        if (NiAccumulator* used = renderer->GetSorter())
            used->FinishAccumulating();
        renderer->SetSorter(sorter);
    }

    // The copy is made after the polygons and the scene were drawn, so texture changes made by
    // that drawing are already in it.
    const std::vector<NiPointer<NiScreenTexture>> textures = m_Textures;
    for (const NiPointer<NiScreenTexture>& texture : textures)
        renderer->RenderScreenTexture(texture);
}

namespace
{
// A texture's identity and, for one with pixels of its own or written only by its owner (a
// text), their revision; a texture drawn into by the device (a render target) is live.
uint64_t HashTexture(uint64_t hash, const NiTexture* texture, bool& live)
{
    // The address goes in first, null included, so that swapping one texture for another changes
    // the hash even if their revisions are equal.
    hash = HashValue(hash, texture);
    if (!texture)
        return hash;
    const auto* source = NiDynamicCast(NiSourceTexture, const_cast<NiTexture*>(texture));
    const NiPixelData* pixels = source ? source->GetSourcePixelData() : nullptr;
    if (pixels)
        return HashValue(hash, pixels->GetRevisionID());
    // A source texture without pixel data counts by its address alone and does not make the result
    // live.
    if (source)
        return hash;
    const auto* wrapped = NiDynamicCast(NiDX9Direct3DTexture, const_cast<NiTexture*>(texture));
    // Revision zero means that no owner reports its writes, so such a texture falls through to
    // live.
    if (wrapped && wrapped->GetOwnerRevision() != 0)
        return HashValue(hash, wrapped->GetOwnerRevision());
    // The flag is only ever raised here and never lowered, so one live texture marks the whole
    // result.
    live = true;
    return hash;
}

uint64_t HashMap(uint64_t hash, const NiTexturingProperty::Map* map, bool& live)
{
    hash = HashValue(hash, map);
    if (!map)
        return hash;
    // Clamp and filter modes can change on the same map object, which its address would not show.
    hash = HashValue(hash, map->GetClampMode());
    hash = HashValue(hash, map->GetFilterMode());
    return HashTexture(hash, map->GetTexture(), live);
}

uint64_t HashProperties(uint64_t hash, const RenderPropertyState* state, bool& live)
{
    hash = HashValue(hash, state);
    if (!state)
        return hash;
    for (uint32_t type = 0; type < NiProperty::MAX_TYPES; ++type)
    {
        const NiProperty* property = state->GetProperty(type);
        // The address of each property is hashed, null or not. Alpha and texturing properties also
        // add their values, because these can be edited in place; other types count by address
        // alone.
        hash = HashValue(hash, property);
        if (const auto* alpha = NiDynamicCast(NiAlphaProperty, const_cast<NiProperty*>(property)))
        {
            hash = HashValue(hash, alpha->GetFlags());
            hash = HashValue(hash, alpha->GetTestRef());
        }
        else if (const auto* texturing =
                     NiDynamicCast(NiTexturingProperty, const_cast<NiProperty*>(property)))
        {
            hash = HashValue(hash, texturing->GetApplyMode());
            for (uint32_t slot = 0; slot < texturing->GetMapArraySize(); ++slot)
                hash = HashMap(hash, texturing->GetMap(slot), live);
            for (uint32_t slot = 0; slot < texturing->GetShaderMapCount(); ++slot)
                hash = HashMap(hash, texturing->GetShaderMap(slot), live);
        }
    }
    return hash;
}
} // namespace

uint64_t GUIGraphicSystemImpl::ContentHash(bool& live) const
{
    // The result is reset here, so the caller need not prepare the flag.
    live = false;
    uint64_t hash = kHashSeed;
    for (const NiPointer<NiScreenPolygon>& polygon : m_Polygons)
    {
        // Empty slots are hashed as null, so a removal changes the hash at once, and so does
        // closing the gap in a later Draw.
        hash = HashValue(hash, static_cast<const NiScreenPolygon*>(polygon));
        if (!polygon)
            continue;
        const uint16_t count = polygon->GetVertexCount();
        // The count goes in before the arrays, and each array is read for exactly that many
        // entries; absent arrays add nothing.
        hash = HashValue(hash, count);
        if (const NiPoint3* vertices = polygon->GetVertices())
            hash = HashBytes(hash, vertices, sizeof(NiPoint3) * count);
        if (const NiPoint2* uv = polygon->GetTextures())
            hash = HashBytes(hash, uv, sizeof(NiPoint2) * count);
        if (const NiColorA* colours = polygon->GetColors())
            hash = HashBytes(hash, colours, sizeof(NiColorA) * count);
        hash = HashProperties(hash, polygon->GetPropertyState(), live);
    }
    for (const NiPointer<NiScreenTexture>& texture : m_Textures)
    {
        hash = HashValue(hash, static_cast<const NiScreenTexture*>(texture));
        if (!texture)
            continue;
        const uint32_t count = texture->GetNumScreenRects();
        hash = HashValue(hash, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Position, size, texture origin and colour are added field by field, so a rectangle
            // that moves by one pixel gives a new hash.
            const NiScreenTexture::ScreenRect& rect = *texture->GetScreenRect(i);
            hash = HashValue(hash, rect.m_sPixTop);
            hash = HashValue(hash, rect.m_sPixLeft);
            hash = HashValue(hash, rect.m_usPixWidth);
            hash = HashValue(hash, rect.m_usPixHeight);
            hash = HashValue(hash, rect.m_usTexTop);
            hash = HashValue(hash, rect.m_usTexLeft);
            hash = HashBytes(hash, &rect.m_kColor, sizeof rect.m_kColor);
        }
        if (const NiTexturingProperty* property = texture->GetTexturingProperty())
        {
            hash = HashValue(hash, property->GetApplyMode());
            // For screen textures just the base map is followed, unlike the polygons' properties,
            // where every map is.
            hash = HashMap(hash, property->GetBaseMap(), live);
        }
    }
    // The screen-space scene (the lens flare, the hunter's crosshair) follows the camera and
    // the mouse; where it lies is part of the hash all the same.
    if (m_spCamera)
        if (const NiNode* root = m_spCamera->GetRoot())
        {
            // Only the bound of the whole scene is hashed, not its objects.
            const auto& bound = root->GetWorldBound();
            hash = HashBytes(hash, &bound, sizeof bound);
        }
    return hash;
}
