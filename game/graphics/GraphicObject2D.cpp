/*
 * Shows one textured, coloured rectangle on the screen by keeping a four-corner screen polygon and
 * writing position, texture coordinates, colour and render properties into it. Setters either
 * change the polygon and its properties at once or raise a dirty flag that the next visible Update
 * works off; Update also adds the polygon to the GUI graphics system's slots or removes it.
 * Textures come as a plain pointer, or by name through a replaceable source whose successful loads
 * are each paired with one release. A process-wide map from polygon to object and a mirror of the
 * slots give the list of shown objects in slot order. Hit and transparency tests work in screen
 * pixels from the same position and size.
 */
#include "game/graphics/GraphicObject2D.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/PixelFormatDesc.h"
#include "engine/main/RenderPropertyState.h"
#include "game/data/LogFiles.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/gui/GUIGraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <stdexcept>

namespace
{
// The source used unless another is installed: it passes requests on to the process's graphic
// table. A texture got from Acquire holds one use there until Release is called with the same name
// and folder.
class GraphicDataSource : public GraphicObject2D::TextureSource
{
public:
    // Null means that no use is held: an unknown entry is turned away before anything is counted,
    // and a use counted without a texture to show for it is given back here.
    NiTexture* Acquire(const std::string& fileName, const std::string& folder) override
    {
        GraphicDataImpl& data = GRAPHICDATA();
        if (!data.FindEntry(fileName, folder))
            return nullptr;
        NiTexture* texture = data.GetTexture(fileName, folder); // counts one use
        if (!texture)
            data.ReleaseResource(fileName, folder);
        return texture;
    }
    // Loads the texture if needed without taking a use for the caller: the texture is asked of the
    // entry, not of the table, whose GetTexture counts. Nothing has to be released afterwards.
    bool Ensure(const std::string& fileName, const std::string& folder) override
    {
        GraphicDataImpl& data = GRAPHICDATA();
        GraphicDataEntry* entry = data.FindEntry(fileName, folder);
        if (!entry)
            return false;
        return entry->GetTexture() || (data.LoadResource(fileName, folder) && entry->GetTexture());
    }
    void Release(const std::string& fileName, const std::string& folder) override
    {
        try
        {
            GRAPHICDATA().ReleaseResource(fileName, folder);
        }
        catch (const std::logic_error&)
        {
            // The table is gone already at the end of the process, and its textures with it.
        }
    }
};

// Not owned; null selects the graphic table.
GraphicObject2D::TextureSource* g_source = nullptr;

GraphicObject2D::TextureSource& Source()
{
    static GraphicDataSource table;
    return g_source ? *g_source : table;
}

// Which object owns each polygon, for the screen list.
std::unordered_map<const NiScreenPolygon*, const GraphicObject2D*>& Owners()
{
    static std::unordered_map<const NiScreenPolygon*, const GraphicObject2D*> owners;
    return owners;
}

// Counts searches of the owner map. Moving one object in the screen list costs at most one search,
// while a rebuild costs one per filled slot, so the count tells which of the two happened.
uint64_t g_ownerLookups = 0;

const GraphicObject2D* OwnerOf(const NiScreenPolygon* polygon)
{
    ++g_ownerLookups;
    const auto& owners = Owners();
    const auto it = owners.find(polygon);
    return it != owners.end() ? it->second : nullptr;
}

// The screen list, kept in step with the GUI graphics system's polygon slots. When an object
// has changed the slots and nothing else has since the last step, only that object moves in the
// list (the list is ordered by slot); any other change (closing the gaps, another caller, a
// polygon in two slots) has the list built again from the slots.
class ScreenListMirror
{
public:
    const std::vector<const GraphicObject2D*>& List() const { return m_List; }

    // The list as the slots stand now.
    void Refresh(const GUIGraphicSystemImpl& gui)
    {
        if (!m_Valid || &gui != m_Gui || gui.GetPolygonRevision() != m_Revision)
            Rebuild(gui);
    }

    // After the object changed the slots; revisionBefore is the slots' revision before.
    void Changed(const GUIGraphicSystemImpl& gui, const GraphicObject2D* object,
                 uint64_t revisionBefore)
    {
        // The step for a single object is right only if the list matched the slots just before the
        // change. A different revision before it means that something else moved in between, and
        // then no stored slot can be relied on.
        if (!m_Valid || &gui != m_Gui || revisionBefore != m_Revision)
        {
            Rebuild(gui);
            return;
        }
        // The object leaves its old place first, so that it is never listed twice and the search
        // for the new slot sees only the other objects. If its polygon is in no slot any more, or
        // its owner entry is already erased, it simply stays out.
        Forget(object);
        size_t slot = 0;
        const NiScreenPolygon* polygon = object->GetPolygon();
        if (polygon && gui.FindScreenPolygonSlot(polygon, slot) && OwnerOf(polygon) == object)
        {
            m_List.insert(Position(slot), object);
            m_SlotOf[object] = slot;
        }
        m_Revision = gui.GetPolygonRevision();
    }

    // The object leaves the list without the slots being asked (the system is gone).
    void Drop(const GraphicObject2D* object)
    {
        Forget(object);
        m_Valid = false;
    }

private:
    // Walks the slots in ascending order, which gives the list the ordering that Position's binary
    // search needs. Empty slots and polygons without an owning object are passed over, so places
    // in the list and slot numbers differ: with slots {A, empty, B} the list is {A, B} and B's
    // stored slot is 2.
    void Rebuild(const GUIGraphicSystemImpl& gui)
    {
        m_List.clear();
        m_SlotOf.clear();
        // Set before the walk, because an object found in two slots clears it again. The list is
        // still complete then, but the next Refresh or Changed rebuilds it instead of moving a
        // single entry.
        m_Valid = true;
        const auto& slots = gui.GetScreenPolygons();
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const GraphicObject2D* owner = slots[i] ? OwnerOf(slots[i]) : nullptr;
            if (!owner)
                continue;
            m_List.push_back(owner);
            // An object listed twice cannot be moved on its own.
            if (!m_SlotOf.emplace(owner, i).second)
                m_Valid = false;
        }
        m_Gui = &gui;
        m_Revision = gui.GetPolygonRevision();
    }

    // The first place in the list whose slot is not below the slot.
    std::vector<const GraphicObject2D*>::iterator Position(size_t slot)
    {
        // Each listed object must have an entry in m_SlotOf, since at() throws for a missing one.
        // Forget therefore takes an object out of the list before it erases the object's slot.
        return std::lower_bound(m_List.begin(), m_List.end(), slot,
                                [this](const GraphicObject2D* listed, size_t value)
                                { return m_SlotOf.at(listed) < value; });
    }

    void Forget(const GraphicObject2D* object)
    {
        const auto it = m_SlotOf.find(object);
        if (it == m_SlotOf.end())
            return;
        const auto at = Position(it->second);
        // Drop comes here without checking that the list is valid, so the binary search may land
        // on another object; the whole list is then scanned for this one.
        if (at != m_List.end() && *at == object)
            m_List.erase(at);
        else
            m_List.erase(std::remove(m_List.begin(), m_List.end(), object), m_List.end());
        m_SlotOf.erase(it);
    }

    // Ordered by the slots in m_SlotOf as long as m_Valid is set. The objects are not owned;
    // Release takes an object out before its polygon goes.
    std::vector<const GraphicObject2D*> m_List;
    std::unordered_map<const GraphicObject2D*, size_t> m_SlotOf;
    const GUIGraphicSystemImpl* m_Gui = nullptr;
    // The slots' revision that the list was last matched to; an equal revision lets Refresh skip
    // the rebuild.
    uint64_t m_Revision = 0;
    bool m_Valid = false;
};

ScreenListMirror& Screen()
{
    static ScreenListMirror mirror;
    return mirror;
}

void ScreenSize(float& width, float& height)
{
    uint16_t w = 0, h = 0;
    GUI().GetScreenSize(w, h);
    width = w;
    height = h;
}

// Sizes are kept in 16 bits: a larger value becomes 65535 instead of wrapping round, as 65536
// would to 0.
uint16_t ClampSize(uint32_t value)
{
    return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
}

// The image's own size where the pixels are at hand (the renderer may have made the device
// texture another size), else the texture's.
void MeasureTexture(NiTexture* texture, uint16_t& width, uint16_t& height)
{
    auto* source = NiDynamicCast(NiSourceTexture, texture);
    if (const NiPixelData* pixels = source ? source->GetSourcePixelData() : nullptr)
    {
        width = ClampSize(pixels->GetWidth(0));
        height = ClampSize(pixels->GetHeight(0));
        return;
    }
    width = ClampSize(texture->GetWidth());
    height = ClampSize(texture->GetHeight());
}

void LogUnsupportedFormat()
{
    LogFiles& log = LOGFILES();
    log.m_File = u"Source\\GraphicObject2D";
    log.m_Line = __LINE__;
    log.LogConsole(false, u"Pixelformat wird noch nicht unterstützt!");
}
} // namespace

// The source is only pointed to and must outlive its use here. Change it while no object holds a
// texture loaded by name, because UnloadTexture gives the use back to whichever source is
// installed at that moment.
void GraphicObject2D::SetTextureSource(TextureSource* source)
{
    g_source = source;
}

bool GraphicObject2D::EnsureTexture(const std::string& fileName, const std::string& folder)
{
    return !fileName.empty() && Source().Ensure(fileName, folder);
}

bool GraphicObject2D::TextureExists(const std::string& name, const std::string& group)
{
    return GRAPHICDATA().Exists(name, group);
}

GraphicObject2D::GraphicObject2D()
{
    Build();
}

GraphicObject2D::~GraphicObject2D()
{
    Release();
}

// Starts from an empty object, so it can also be called again: Release first gives back the old
// polygon and texture. The unit square passed to the constructor only sets up four corners; the
// Write and Apply methods then fill in the values held in the members. The GUI is asked for the
// screen size on the way.
bool GraphicObject2D::Build()
{
    Release();
    m_TextureCoordinatesDirty = false;
    const NiPoint3 vertices[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const NiPoint2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const NiColorA colour(m_Color[0], m_Color[1], m_Color[2], m_Color[3]);
    const NiColorA colours[4] = {colour, colour, colour, colour};
    m_spPolygon = new NiScreenPolygon(4, vertices, uv, colours);
    // Without this entry the screen list would pass the polygon over, as it lists only polygons
    // whose owner it can find.
    Owners()[m_spPolygon] = this;
    WriteTextureCoordinates();
    ApplyColor();
    m_spVertexColor = new NiVertexColorProperty;
    m_spVertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    m_spVertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    m_spPolygon->AttachProperty(m_spVertexColor);
    m_spAlpha = new NiAlphaProperty;
    ApplyAlphaState();
    WriteVertices();
    return true;
}

void GraphicObject2D::Release()
{
    // Comes first because it detaches the texturing property from the polygon, which must still be
    // there.
    UnloadTexture();
    if (m_spPolygon)
    {
        if (RenderPropertyState* state = m_spPolygon->GetPropertyState())
            state->Reset();
        try
        {
            GUIGraphicSystemImpl& gui = GUIGRAPHICSYSTEM();
            const uint64_t before = gui.GetPolygonRevision();
            gui.RemoveScreenPolygon(m_spPolygon);
            // Erased before the list is told, so that neither the single step nor a rebuild can
            // list this object again. The polygon pointer itself is cleared only further down,
            // since both the removal and the list still use it.
            Owners().erase(m_spPolygon);
            Screen().Changed(gui, this, before);
        }
        catch (const std::logic_error&)
        {
            Owners().erase(m_spPolygon); // the GUI graphics system is gone at the end
            Screen().Drop(this);
        }
    }
    m_OnScreen = false;
    m_spVertexColor = nullptr;
    m_spAlpha = nullptr;
    m_spWireframe = nullptr;
    // A polygon built later has no wireframe property; the raised flag makes the next visible
    // Update attach one if m_Wireframe is set.
    m_WireframeDirty = true;
    m_spPolygon = nullptr;
    m_spConverted = nullptr;
    m_spGlowTexture = nullptr;
}

// Brings the slots and the polygon up to date. A hidden object is removed and returns at once, so
// pending texture coordinates and wireframe changes wait until it is visible again. For a visible
// object the pending changes are written before the polygon is added.
bool GraphicObject2D::Update()
{
    ++m_UpdateCount;
    GUIGraphicSystemImpl& gui = GUIGRAPHICSYSTEM();
    if (!m_Visible)
    {
        m_OnScreen = false;
        const uint64_t before = gui.GetPolygonRevision();
        const bool result = gui.RemoveScreenPolygon(m_spPolygon);
        Screen().Changed(gui, this, before);
        return result;
    }
    if (m_TextureCoordinatesDirty)
        WriteTextureCoordinates();
    if (m_WireframeDirty && m_spPolygon)
    {
        m_WireframeDirty = false;
        if (m_Wireframe)
        {
            if (!m_spWireframe)
            {
                m_spWireframe = new NiWireframeProperty;
                m_spWireframe->SetWireframe(true);
            }
            m_spPolygon->AttachProperty(m_spWireframe);
        }
        else if (m_spWireframe)
        {
            m_spPolygon->DetachProperty(m_spWireframe);
            m_spWireframe = nullptr;
        }
    }
    // The polygon is added only on the change from hidden to shown; adding it in each update would
    // give it further slots.
    if (m_OnScreen)
        return true;
    m_OnScreen = true;
    const uint64_t before = gui.GetPolygonRevision();
    const bool result = gui.AddScreenPolygon(m_spPolygon);
    Screen().Changed(gui, this, before);
    return result;
}

void GraphicObject2D::BringToFront()
{
    if (!m_Visible || !m_spPolygon)
        return;
    GUIGraphicSystemImpl& gui = GUIGRAPHICSYSTEM();
    const uint64_t before = gui.GetPolygonRevision();
    gui.BringScreenPolygonToFront(m_spPolygon);
    // The polygon is in the list now: the next update must not add it a second time.
    m_OnScreen = true;
    Screen().Changed(gui, this, before);
}

void GraphicObject2D::RemoveFromScreen() {}

// The reference is to the mirror's own list, which changes when an object is updated, brought to
// the front or released. Copy it before doing any of these inside a loop over it.
const std::vector<const GraphicObject2D*>& GraphicObject2D::GetScreenList()
{
    try
    {
        Screen().Refresh(GUIGRAPHICSYSTEM());
    }
    catch (const std::logic_error&)
    {
        // The GUI graphics system is gone at the end: the list stays as it was.
    }
    return Screen().List();
}

uint64_t GraphicObject2D::GetOwnerLookups()
{
    return g_ownerLookups;
}

void GraphicObject2D::SetPosition(float x, float y)
{
    m_Position[0] = x;
    m_Position[1] = y;
    WriteVertices();
}

void GraphicObject2D::SetSize(float width, float height)
{
    m_Size[0] = width;
    m_Size[1] = height;
    WriteVertices();
}

// Position and size are fractions of the screen with y running down from the top, while the
// polygon's y runs up, hence the 1 - y. With y = 0.25 and h = 0.5 the upper edge is written as
// 0.75 and the lower as 0.25. The corners go upper left, lower left, lower right, upper right, the
// order the texture coordinates use too.
void GraphicObject2D::WriteVertices()
{
    if (!m_spPolygon)
        return;
    const float x = m_Position[0], y = m_Position[1], w = m_Size[0], h = m_Size[1];
    NiPoint3* vertices = m_spPolygon->GetVertexArray();
    vertices[0] = NiPoint3(x, 1.0f - y, 0.0f);
    vertices[1] = NiPoint3(x, 1.0f - (y + h), 0.0f);
    vertices[2] = NiPoint3(x + w, 1.0f - (y + h), 0.0f);
    vertices[3] = NiPoint3(x + w, 1.0f - y, 0.0f);
    // The flag is added with OR, so change marks that are already set in the revision stay set.
    m_spPolygon->SetRevisionID(m_spPolygon->GetRevisionID() | NiScreenPolygon::REVISION_CHANGED);
}

// Only notes the change; the coordinates are written by the next visible Update, so several
// changes in one frame cost one rewrite.
void GraphicObject2D::SetTextureOffset(float u, float v)
{
    if (u == m_TextureOffset[0] && v == m_TextureOffset[1])
        return;
    m_TextureOffset[0] = u;
    m_TextureOffset[1] = v;
    m_TextureCoordinatesDirty = true;
}

void GraphicObject2D::SetTextureScale(float u, float v)
{
    if (u == m_TextureScale[0] && v == m_TextureScale[1])
        return;
    m_TextureScale[0] = u;
    m_TextureScale[1] = v;
    m_TextureCoordinatesDirty = true;
}

// Takes degrees and keeps radians; 90 becomes about 1.5708. The coordinates are written at once,
// including any offset or scale change still pending.
void GraphicObject2D::SetRotation(float degrees)
{
    m_Rotation = degrees * 0.017453292f;
    WriteTextureCoordinates();
}

void GraphicObject2D::SetRotationPivot(float u, float v)
{
    if (u == m_Pivot[0] && v == m_Pivot[1])
        return;
    m_Pivot[0] = u;
    m_Pivot[1] = v;
    WriteTextureCoordinates();
}

// Computes the four coordinates afresh from offset, scale, rotation, texture size and screen size,
// so repeated calls do not add up rotation or rounding.
void GraphicObject2D::WriteTextureCoordinates()
{
    m_TextureCoordinatesDirty = false;
    if (!m_spPolygon)
        return;
    float sw = 0.0f, sh = 0.0f;
    ScreenSize(sw, sh);
    const float ua = m_TextureOffset[0], va = m_TextureOffset[1];
    const float su = m_TextureScale[0], sv = m_TextureScale[1];
    // The far edge lands on a whole texel, moved by 0.375 of a screen pixel; without a
    // texture (or a screen) the edge is taken as it is.
    const float tw = m_TextureWidth, th = m_TextureHeight;
    // With a texture 64 wide, offset 0 and scale 0.3, the edge at 19.2 texels is rounded to 19,
    // giving 0.296875; on a screen 800 wide 0.375 / 800 is added, giving about 0.29734. The near
    // edge is not rounded.
    float ub = tw > 0.0f ? std::round(tw * (ua + su)) / tw : ua + su;
    float vb = th > 0.0f ? std::round(th * (va + sv)) / th : va + sv;
    if (sw > 0.0f)
        ub += 0.375f / sw;
    if (sh > 0.0f)
        vb += 0.375f / sh;
    NiPoint2 uv[4] = {{ua, va}, {ua, vb}, {ub, vb}, {ub, va}};
    if (m_Rotation != 0.0f)
    {
        const float c = std::cos(m_Rotation), s = std::sin(m_Rotation);
        const float pu = m_Pivot[0], pv = m_Pivot[1];
        for (NiPoint2& p : uv)
        {
            // Turns each corner about the pivot in texture space; the rectangle on the screen
            // keeps its place, and only the image in it turns.
            const float du = p.x - pu, dv = p.y - pv;
            p = NiPoint2(du * c - dv * s + pu, du * s + dv * c + pv);
        }
    }
    std::copy(uv, uv + 4, m_spPolygon->GetTextureArray());
    m_spPolygon->SetRevisionID(m_spPolygon->GetRevisionID() | NiScreenPolygon::REVISION_CHANGED);
}

void GraphicObject2D::SetColor(float r, float g, float b, float a)
{
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
    m_Color[3] = a;
    ApplyColor();
}

// Splits the colour in two: the vertex colours take red, green and blue up to 1, and what lies
// above 1 goes into a glow map of a single texel. Alpha is passed on unchanged. Without a
// texturing property there is nowhere to put the glow, so only the vertex colours are written.
void GraphicObject2D::ApplyColor()
{
    if (!m_spPolygon)
        return;
    const NiColorA colour(std::min(m_Color[0], 1.0f), std::min(m_Color[1], 1.0f),
                          std::min(m_Color[2], 1.0f), m_Color[3]);
    NiColorA* colours = m_spPolygon->GetColorArray();
    std::fill(colours, colours + 4, colour);
    m_spPolygon->SetRevisionID(m_spPolygon->GetRevisionID() | NiScreenPolygon::REVISION_CHANGED);
    if (!m_spTexturing)
        return;
    // The over-bright part: (c - 1) * 255 for each channel above 1 (at most 255).
    NiPixelData* glow = new NiPixelData(1, 1, PixelFormatDesc::RGB24());
    uint8_t* texel = glow->GetPixels(0);
    for (int i = 0; i < 3; ++i)
    {
        // A channel of 1.5 gives 127.5, stored as 127; from 2.0 upwards the result stays at 255.
        // Channels up to 1 give 0, so an ordinary colour produces a black glow texel.
        const float excess = m_Color[i] > 1.0f ? (m_Color[i] - 1.0f) * 255.0f : 0.0f;
        texel[i] = static_cast<uint8_t>(std::min(excess, 255.0f));
    }
    TextureFormatPrefs prefs;
    prefs.m_uiMipMapped = TextureFormatPrefs::NO;
    m_spGlowTexture = NiSourceTexture::CreateFromPixelData(glow, prefs);
    // The old map is fetched before it is replaced and deleted only after the property points to
    // the new one.
    NiTexturingProperty::Map* old = m_spTexturing->GetMap(NiTexturingProperty::GLOW_INDEX);
    m_spTexturing->SetMap(NiTexturingProperty::GLOW_INDEX,
                          m_spGlowTexture ? new NiTexturingProperty::Map(
                                                m_spGlowTexture, NiTexturingProperty::CLAMP_S_CLAMP_T,
                                                NiTexturingProperty::FILTER_NEAREST, 0)
                                          : nullptr);
    delete old;
}

void GraphicObject2D::SetAlphaTest(bool alphaTest)
{
    if (alphaTest == m_AlphaTest)
        return;
    m_AlphaTest = alphaTest;
    ApplyAlphaState();
}

// Blends by source alpha: at alpha 0.25 the result is a quarter of the image and three quarters of
// what lies behind it. Nothing happens until both the property and the polygon exist, so Build
// calls it after creating them.
void GraphicObject2D::ApplyAlphaState()
{
    if (!m_spAlpha || !m_spPolygon)
        return;
    m_spAlpha->SetAlphaBlending(true);
    m_spAlpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    m_spAlpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    if (!m_AlphaTest)
        m_spAlpha->SetAlphaTesting(false);
    m_spPolygon->AttachProperty(m_spAlpha);
}

void GraphicObject2D::SetFilter(bool filter)
{
    if (filter == m_Filter)
        return;
    m_Filter = filter;
    // Without a texture the choice is only remembered; AttachTexture applies it to the next one.
    if (m_spTexturing)
        m_spTexturing->SetBaseFilterMode(filter ? NiTexturingProperty::FILTER_BILERP
                                                : NiTexturingProperty::FILTER_NEAREST);
}

void GraphicObject2D::SetWireframe(bool wireframe)
{
    if (wireframe == m_Wireframe)
        return;
    m_Wireframe = wireframe;
    m_WireframeDirty = true;
}

// Expects a texture that is not null and an object whose former texture was unloaded. Takes no use
// from the source; that is the business of SetTextureFile.
void GraphicObject2D::AttachTexture(NiTexture* texture)
{
    m_spTexture = texture;
    MeasureTexture(texture, m_TextureWidth, m_TextureHeight);
    m_spTexturing = new NiTexturingProperty;
    m_spTexturing->SetBaseTexture(texture);
    m_spTexturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    m_spTexturing->SetBaseFilterMode(m_Filter ? NiTexturingProperty::FILTER_BILERP
                                              : NiTexturingProperty::FILTER_NEAREST);
    m_spTexturing->SetBaseClampMode(NiTexturingProperty::CLAMP_S_CLAMP_T);
    if (m_spPolygon)
        m_spPolygon->AttachProperty(m_spTexturing);
    // The far edge is rounded to whole texels of the texture, so a new texture size needs new
    // coordinates even if offset and scale stay the same.
    m_TextureCoordinatesDirty = true;
}

// Null is ignored and leaves the present texture in place. A texture set this way has no name and
// holds no use of the source, so unloading it releases nothing there, and TransparencyPixels gives
// no pixels for it.
bool GraphicObject2D::SetTexture(NiTexture* texture)
{
    if (!texture || texture == m_spTexture)
        return true;
    UnloadTexture();
    AttachTexture(texture);
    return true;
}

bool GraphicObject2D::SetTextureFile(const std::string& name, const std::string& group)
{
    // Only a pair that is shown counts as done: after a failed load the next call tries again.
    if (m_NamedTexture && name == m_Name && group == m_Group)
        return true;
    UnloadTexture();
    m_Name = name;
    m_Group = group;
    NiTexture* texture = Source().Acquire(name, group);
    if (!texture)
        return false;
    m_NamedTexture = true;
    AttachTexture(texture);
    // The texturing property is new and has no glow map yet; this adds the one for the present
    // colour.
    ApplyColor();
    return true;
}

void GraphicObject2D::UnloadTexture()
{
    if (m_spTexturing)
    {
        if (m_spPolygon)
            m_spPolygon->DetachProperty(m_spTexturing);
        m_spTexturing = nullptr;
    }
    // Only a load that succeeded holds a use of the table.
    if (m_NamedTexture && (!m_Name.empty() || !m_Group.empty()))
        Source().Release(m_Name, m_Group);
    // Cleared only after the use was given back under the stored name and group, so that a second
    // unload cannot release it again.
    m_NamedTexture = false;
    m_TextureWidth = m_TextureHeight = 0;
    m_spTexture = nullptr;
    m_spConverted = nullptr; // they belonged to the texture
    m_Name.clear();
    m_Group.clear();
}

void GraphicObject2D::GetTextureSize(uint16_t& width, uint16_t& height) const
{
    width = m_TextureWidth;
    height = m_TextureHeight;
}

NiTexture* GraphicObject2D::GetTexture() const
{
    return m_spTexture;
}

NiScreenPolygon* GraphicObject2D::GetPolygon() const
{
    return m_spPolygon;
}

NiTexturingProperty* GraphicObject2D::GetTexturingProperty() const
{
    return m_spTexturing;
}

NiSourceTexture* GraphicObject2D::GetGlowTexture() const
{
    return m_spGlowTexture;
}

// Takes screen pixels and gives the place inside the rectangle as fractions from 0 to below 1; on
// a miss u and v are left as they were. On a screen 800 wide with position 0.25 and width 0.5, the
// pixels 200 to 599 hit, and x = 300 gives u = 100 / 400 = 0.25.
bool GraphicObject2D::HitTest(int32_t x, int32_t y, float& u, float& v) const
{
    float sw = 0.0f, sh = 0.0f;
    ScreenSize(sw, sh);
    const float lx = float(x) - sw * m_Position[0], ly = float(y) - sh * m_Position[1];
    const float w = sw * m_Size[0], h = sh * m_Size[1];
    // Near edges belong to the rectangle and far edges do not, so neighbours sharing an edge do
    // not both hit. A width or height of zero always misses, which keeps the divisions below from
    // dividing by zero.
    if (!(lx >= 0.0f && lx < w && ly >= 0.0f && ly < h))
        return false;
    u = lx / w;
    v = ly / h;
    return true;
}

// Gives the pixels with four bytes each, as IsTransparentAt reads them, or null when there is no
// alpha to look at. The pixels held by the texture are preferred, then the image file is read
// again; other formats are converted if the converter can. A result is kept until the texture is
// unloaded, while a failure is not remembered and is tried again on the next call.
const NiPixelData* GraphicObject2D::TransparencyPixels()
{
    if (m_spConverted)
        return m_spConverted;
    auto* source = m_NamedTexture ? NiDynamicCast(NiSourceTexture, m_spTexture.operator->())
                                  : nullptr;
    if (!source)
        return nullptr;
    NiPointer<NiPixelData> pixels = source->GetSourcePixelData();
    NiImageConverter* converter = NiImageConverter::GetImageConverter();
    if (!pixels && converter && source->GetFileName())
        pixels = converter->ReadImage(source->GetFileName(), nullptr);
    if (!pixels)
        return nullptr;
    const PixelFormatDesc& format = pixels->GetPixelFormat();
    if (format == PixelFormatDesc::RGBA32())
    {
        m_spConverted = pixels;
        return m_spConverted;
    }
    if (format == PixelFormatDesc::RGB24())
        return nullptr; // no alpha: opaque
    NiPixelData* converted = converter && converter->CanConvert(format, PixelFormatDesc::RGBA32())
                                 ? converter->Convert(*pixels, PixelFormatDesc::RGBA32(), nullptr)
                                 : nullptr;
    if (!converted)
    {
        LogUnsupportedFormat();
        return nullptr;
    }
    m_spConverted = converted;
    return m_spConverted;
}

// A point outside the rectangle counts as transparent, while one inside it without usable pixels
// counts as opaque. The coordinates are only read, although they are passed by reference.
bool GraphicObject2D::IsTransparentAt(uint16_t& x, uint16_t& y)
{
    float u = 0.0f, v = 0.0f;
    if (!HitTest(x, y, u, v))
        return true;
    float sw = 0.0f, sh = 0.0f;
    ScreenSize(sw, sh);
    const double lx = double(x) - sw * m_Position[0], ly = double(y) - sh * m_Position[1];
    const double w = sw * m_Size[0], h = sh * m_Size[1];
    // The hit above proves that w and h are greater than zero. With a rectangle 400 pixels wide, a
    // texture of 64 and scale 1, a point 100 pixels in gives 100 * 0.16 + 0.5 = 16.5, which is
    // texel 16.
    const double px = lx * (m_TextureWidth / w) * m_TextureScale[0] + 0.5;
    const double py = ly * (m_TextureHeight / h) * m_TextureScale[1] + 0.5;
    const NiPixelData* pixels = TransparencyPixels();
    if (!pixels)
        return false;
    const uint32_t width = pixels->GetWidth(0), height = pixels->GetHeight(0);
    if (!(px >= 0.0 && py >= 0.0 && px < double(width) && py < double(height)))
        return false; // no such texel
    const uint32_t tx = static_cast<uint32_t>(px), ty = static_cast<uint32_t>(py);
    // Rows follow each other without padding: texel 16 of row 2 in an image 64 wide starts at byte
    // (2 * 64 + 16) * 4 = 576.
    const uint8_t* texel = pixels->GetPixels(0) + (size_t(ty) * width + tx) * 4;
    // The bytes are put together with the first one lowest, so the mask is applied the same way on
    // any machine. Only an alpha of exactly 0 is transparent; an alpha of 1 out of 255 already
    // counts as opaque.
    const uint32_t value = uint32_t(texel[0]) | uint32_t(texel[1]) << 8 |
                           uint32_t(texel[2]) << 16 | uint32_t(texel[3]) << 24;
    return (value & pixels->GetPixelFormat().GetMask(3)) == 0;
}
