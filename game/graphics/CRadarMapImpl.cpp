/*
 * Paints the radar picture in bands of rows and the view outline in one go. PaintCell writes
 * ground and water straight into the map canvas, but only collects the pixels of plants, obstacles
 * and actors in m_Pixels; UpdateTexture lays these over the ground and uploads once the last row
 * is done. UpdateFovTexture starts from an empty view canvas on each run and finds the outline's
 * corners through GroundPointOfPixel. Both handlers do nothing until Initialize has succeeded, and
 * Release takes everything down again. JumpToRadarPoint and WorldToRadar convert between picture
 * and world with the same span.
 */
#include "game/graphics/CRadarMapImpl.h"

#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/hud/FrontEndImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiSourceTexture.h"

#include <algorithm>
#include <cmath>
#include <memory_resource>
#include <set>

TAMBER_DEFINE_SYSTEM(RADARMAP, CRadarMapImpl)

namespace
{
constexpr char kTextureHandler[] = "CRadarMapImpl::UpdateTexture";
constexpr char kFovHandler[] = "CRadarMapImpl::UpdateFovTexture";

struct Colour
{
    uint8_t r, g, b, a;
};
constexpr Colour kWater{80, 120, 210, 255};
constexpr Colour kPlant{0, 255, 0, 255};
constexpr Colour kObstacle{255, 128, 0, 255};
constexpr Colour kActor{255, 255, 0, 255};
constexpr Colour kViewOutline{220, 240, 110, 255};
constexpr Colour kFocused{255, 255, 255, 255};

// A canvas coordinate from a world-derived value: truncated towards zero, NaN as 0, and held
// where a line to it still stays short.
int32_t ToPixel(float value)
{
    // NaN is the one value that differs from itself. It has to be caught before the clamp, which
    // would pass it through to an integer conversion with no defined result.
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -32768.0f, 32768.0f));
}

// Tells a vanished object (exists false) from one whose flag is clear. PaintCell needs the
// difference: a living obstacle without PLANT is still drawn, a vanished one is passed over. The
// shared pointer holds the object while its flag is read.
bool ObjectFlag(uint32_t id, int32_t flag, bool& exists)
{
    const std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().FindObject(id);
    exists = object != nullptr;
    return exists && object->GetBoolVariable(flag);
}
} // namespace

// Canvas indices (line times texture size plus column) gathered during one pass. As sets they
// swallow duplicates, which arise where the 2 x 2 blocks of neighbouring actors overlap. The pool
// is unsynchronized, so the sets must stay on one thread.
struct CRadarMapImpl::PixelSets
{
    using Set = std::pmr::set<uint32_t>;
    // One pool for the nodes of all three sets; the sets are declared after it, so they give
    // their nodes back before it goes.
    std::pmr::unsynchronized_pool_resource pool;
    Set plants{&pool};
    Set obstacles{&pool};
    Set actors{&pool};

    // The nodes go back to the pool, which keeps the memory for the next pass.
    void Clear()
    {
        plants.clear();
        obstacles.clear();
        actors.clear();
    }
};

void GetGroundTypeColour(uint32_t type, float& r, float& g, float& b)
{
    // Types without a case keep these zeros. The bytes are scaled at the end, so type 7 with red
    // 102 yields 102 / 255 = 0.4.
    uint8_t c[3] = {0, 0, 0};
    auto set = [&c](uint8_t red, uint8_t green, uint8_t blue)
    {
        c[0] = red;
        c[1] = green;
        c[2] = blue;
    };
    switch (type)
    {
    case 4:
        set(232, 237, 239);
        break;
    case 5:
        set(125, 109, 79);
        break;
    case 6:
        set(157, 128, 88);
        break;
    case 7:
        set(102, 134, 37);
        break;
    case 8:
    case 16:
        set(117, 114, 93);
        break;
    case 9:
        set(82, 60, 23);
        break;
    case 10:
        set(135, 139, 136);
        break;
    case 11:
        set(89, 81, 68);
        break;
    case 12:
        set(186, 153, 96);
        break;
    case 13:
        set(145, 120, 71);
        break;
    case 14:
        set(146, 147, 144);
        break;
    case 15:
        set(109, 89, 56);
        break;
    case 17:
        set(93, 91, 87);
        break;
    case 18:
        set(154, 138, 75);
        break;
    default:
        break;
    }
    r = float(c[0]) / 255.0f;
    g = float(c[1]) / 255.0f;
    b = float(c[2]) / 255.0f;
}

CRadarMapImpl::CRadarMapImpl() : m_Pixels(std::make_unique<PixelSets>())
{
    // The event system must outlive the radar map, whose destructor may still unregister its
    // handlers: made first, it is destroyed after it.
    EVENTSYSTEM();
}

CRadarMapImpl::~CRadarMapImpl()
{
    // At exit the front end may be gone already: it lets go of its textures itself.
    Release(false);
}

// Terminating first lets this be called again for another world without doubled handlers. If a
// canvas fails, m_Initialized is still false, so no handler is registered and Release has none to
// remove.
bool CRadarMapImpl::Initialize()
{
    Terminate();

    const World& world = WORLD();
    m_GridSize = static_cast<uint32_t>(std::max(world.GetNumCellsPerSide(), 0));
    // The smallest power of two, at least 2, that holds the grid. A grid of 100 cells gets a
    // texture of 128 and a scale of 100 / 128 = 0.78125, the part of the texture that the world
    // fills.
    m_TextureSize = 2;
    while (m_TextureSize < m_GridSize)
        m_TextureSize *= 2;
    m_TextureScale = float(m_GridSize) / float(m_TextureSize);

    m_MapCanvas = std::make_unique<PixelCanvas>();
    if (!m_MapCanvas->Create(m_TextureSize, m_TextureSize))
        return false;
    m_ViewCanvas = std::make_unique<PixelCanvas>();
    if (!m_ViewCanvas->Create(kViewSize, kViewSize))
        return false;

    FRONTEND().SetRadarMapTexture(m_MapCanvas->GetTexture(), m_TextureScale, m_TextureScale);

    EventSystemImpl& events = EVENTSYSTEM();
    // The lambdas capture this, so both handlers must be unregistered before the object goes;
    // Release sees to that.
    events.RegisterHandler(
        kTextureHandler, [this](const EventData& event) { return UpdateTexture(event); }, evtTimer,
        0, 0, 3);
    events.RegisterHandler(
        kFovHandler, [this](const EventData& event) { return UpdateFovTexture(event); }, evtTimer,
        0, 0, 1);

    m_Initialized = true;
    m_Enabled = m_SwitchedOn;
    return true;
}

void CRadarMapImpl::SetEnabled(bool on)
{
    // Kept apart from m_Enabled, which Release clears: the next Initialize reads the switch from
    // here.
    m_SwitchedOn = on;
    m_Enabled = on && m_Initialized;
}

void CRadarMapImpl::Terminate()
{
    Release(true);
}

// Handlers go first, so that no tick reaches a freed canvas, then the front end's textures, then
// the canvases themselves. A second call finds m_Initialized false and only resets members that
// are already reset. The options' switch and the redraw switch keep their values.
void CRadarMapImpl::Release(bool withdrawTextures)
{
    if (m_Initialized)
    {
        EventSystemImpl& events = EVENTSYSTEM();
        events.UnregisterHandler(kTextureHandler, evtTimer);
        events.UnregisterHandler(kFovHandler, evtTimer);
        // The front end's pictures would otherwise keep the canvases' textures to the end.
        if (withdrawTextures)
        {
            FrontEndImpl& front = FRONTEND();
            front.SetRadarMapTexture(nullptr, 1.0f, 1.0f);
            front.SetRadarMapFovTexture(nullptr);
        }
    }
    m_MapCanvas.reset();
    m_ViewCanvas.reset();
    m_Pixels->Clear();
    m_TextureSize = 0;
    m_GridSize = 0;
    m_NextRow = 0;
    m_TextureScale = 0.0f;
    m_Initialized = false;
    m_Enabled = false;
}

// Decides one cell in the order actor, obstacle, water, ground, and stops at the first that
// applies. Cells with an actor or obstacle return without touching the canvas; UpdateTexture
// colours their pixels at the end of the pass.
void CRadarMapImpl::PaintCell(uint32_t row, uint32_t column, const NiPoint3& light)
{
    const uint32_t n = m_GridSize, t = m_TextureSize;
    const uint32_t cell = row * n + column;
    const uint32_t pixel = column + (n - 1 - row) * t;
    const CCellPartitionSystemImpl::PartitionCell* partition =
        CELLPARTITIONSYSTEM().GetCell(static_cast<int32_t>(cell));

    if (partition)
    {
        // Actors: the first that still exists with ACTOR set marks a 2 x 2 block.
        for (uint32_t id : partition->occupants)
        {
            bool exists = false;
            if (!ObjectFlag(id, ACTOR, exists))
                continue;
            const uint32_t block[4] = {pixel, pixel + 1, pixel + t, pixel + t + 1};
            for (uint32_t p : block)
            {
                // Indices ascend within the block, so after the first one past the canvas the rest
                // are outside too.
                if (p >= t * t)
                    break;
                m_Pixels->actors.insert(p);
            }
            return;
        }
        // Obstacles: the first that still exists decides.
        for (uint32_t id : partition->obstacles)
        {
            bool exists = false;
            const bool plant = ObjectFlag(id, PLANT, exists);
            if (!exists)
                continue;
            (plant ? m_Pixels->plants : m_Pixels->obstacles).insert(pixel);
            return;
        }
    }

    const int32_t x = static_cast<int32_t>(column), y = static_cast<int32_t>(n - 1 - row);
    const int32_t index = static_cast<int32_t>(cell);
    const World& world = WORLD();
    // World and ground grid are separate tables with sizes of their own, so the index is checked
    // against each before it is used.
    if (index >= world.GetCellCount())
        return;
    if (!world.IsCellDry(index))
    {
        m_MapCanvas->SetPixel(x, y, kWater.r, kWater.g, kWater.b, kWater.a);
        return;
    }
    const GroundGrid& ground = GROUNDGRID();
    if (cell >= ground.GetCells().size() || cell >= ground.GetNormals().size())
        return;
    const GroundCell& record = ground.GetCells()[cell];
    const NiPoint3& normal = ground.GetNormals()[cell];
    float colour[3];
    GetGroundTypeColour(static_cast<uint32_t>(record.surface), colour[0], colour[1], colour[2]);
    const float cover = 0.25f * record.layer[0];
    // The light direction points away from the light, so the negated dot product is largest where
    // the ground faces it. The floor of 0.5 keeps slopes turned away from the light readable.
    float shade = -(light.x * normal.x + light.y * normal.y + light.z * normal.z);
    if (shade < 0.5f)
        shade = 0.5f;
    uint8_t bytes[3];
    for (int i = 0; i < 3; ++i)
    {
        // For type 7 red is 0.4; at shade 0.5 with layer[0] at 1 this gives 0.2 + 0.25 = 0.45,
        // stored as 114. The cover is added after shading, so it brightens dark slopes as well.
        float value = std::min(1.0f, shade * colour[i] + cover);
        // Damaged cover values must not leave the byte range.
        if (!(value > 0.0f))
            value = 0.0f;
        bytes[i] = static_cast<uint8_t>(255.0f * value);
    }
    m_MapCanvas->SetPixel(x, y, bytes[0], bytes[1], bytes[2], 255);
}

bool CRadarMapImpl::UpdateTexture(const EventData&)
{
    if (!m_Initialized || !m_Enabled || !m_RedrawEnabled || !m_MapCanvas || m_GridSize == 0)
        return false;
    const NiPoint3 light = LIGHTSYSTEM().GetMasterDirection();
    // A new pass begins here. The sets must survive the calls in between, because their pixels are
    // drawn only after the last row.
    if (m_NextRow == 0)
        m_Pixels->Clear();

    const uint32_t n = m_GridSize;
    // At least one row, so that grids below ten rows are painted too.
    const uint32_t rows = std::max(n / 10u, 1u);
    // With n = 64 a band is 6 rows: ten calls paint rows 0 to 59 and the eleventh is cut to rows
    // 60 to 63. That sets m_NextRow to 64 and ends the pass.
    const uint32_t last = std::min(m_NextRow + rows - 1, n - 1);
    for (uint32_t row = m_NextRow; row <= last; ++row)
        for (uint32_t column = 0; column < n; ++column)
            PaintCell(row, column, light);
    m_NextRow = last + 1;

    // The overlays wait until the ground is complete, since later rows would paint over parts of
    // an actor's block. Actors come last and therefore win over plants and obstacles. Uploading
    // only now keeps half-painted passes off the texture.
    if (m_NextRow >= n)
    {
        PixelCanvas& canvas = *m_MapCanvas;
        for (uint32_t p : m_Pixels->plants)
            canvas.SetPixelAt(p, kPlant.r, kPlant.g, kPlant.b, kPlant.a);
        for (uint32_t p : m_Pixels->obstacles)
            canvas.SetPixelAt(p, kObstacle.r, kObstacle.g, kObstacle.b, kObstacle.a);
        for (uint32_t p : m_Pixels->actors)
            canvas.SetPixelAt(p, kActor.r, kActor.g, kActor.b, kActor.a);
        m_NextRow = 0;
        canvas.Upload();
    }
    return false;
}

bool CRadarMapImpl::UpdateFovTexture(const EventData&)
{
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!m_Initialized || !m_Enabled || !m_ViewCanvas || !renderer)
        return false;
    const uint32_t width = renderer->GetBufferWidth(), height = renderer->GetBufferHeight();
    const World& world = WORLD();
    const float side = world.GetWorldSize();
    if (width == 0 || height == 0 || !(side > 0.0f))
        return false;
    PixelCanvas& canvas = *m_ViewCanvas;
    const int32_t c = static_cast<int32_t>(canvas.GetWidth());
    // View pixels per world unit: with a side of 12800 and 128 pixels this is 0.01. World y grows
    // upwards, so canvas y is c minus the scaled value.
    const float s = float(c) / side;

    canvas.Fill(0, 0, 0, 0);

    if (const uint32_t focused = FOCUSSYSTEM().GetFocusedObject())
    {
        if (const std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().FindObject(focused))
        {
            bool found = false;
            const int32_t cell = object->FindIntVariable(CELL, found);
            const IAPGrid2D<int32_t>& grid = world.GetGrid();
            // An object without a valid cell keeps -1 for both, which places the ring's centre
            // outside the canvas.
            float gx = -1.0f, gy = -1.0f;
            if (grid.IsValidIndex(cell) && grid.width > 0)
            {
                gx = float(cell % grid.width);
                gy = float(cell / grid.width);
            }
            // The ring positions take 200 units per cell, whatever the world's cell size.
            const int32_t x = ToPixel(gx * s * 200.0f), y = c - ToPixel(gy * s * 200.0f);
            for (int32_t radius : {1, 2, 5})
                canvas.DrawCircle(x, y, radius, kFocused.r, kFocused.g, kFocused.b, kFocused.a);
        }
    }

    NiPoint3 corners[4];
    const uint32_t px[4] = {0, width - 1, 0, width - 1};
    const uint32_t py[4] = {0, 0, height - 1, height - 1};
    int32_t cx[4], cy[4];
    for (int i = 0; i < 4; ++i)
    {
        // Without all four corners the run ends before the upload, and the new drawing is not
        // handed to the front end.
        if (!GroundPointOfPixel(px[i], py[i], corners[i]))
            return false;
        cx[i] = ToPixel(corners[i].x * s);
        cy[i] = c - ToPixel(corners[i].y * s);
    }
    // The corners are stored row by row, so 2 and 3 change places here; joined in index order they
    // would draw a crossed figure instead of an outline.
    const int order[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 4; ++i)
        canvas.DrawLine(cx[order[i]], cy[order[i]], cx[order[i + 1]], cy[order[i + 1]],
                        kViewOutline.r, kViewOutline.g, kViewOutline.b, kViewOutline.a);

    canvas.Upload();
    FRONTEND().SetRadarMapFovTexture(canvas.GetTexture());
    return false;
}

// Intersects the pixel's ray with a horizontal plane rather than the real terrain, which is enough
// for an outline and needs no picking.
bool CRadarMapImpl::GroundPointOfPixel(uint32_t x, uint32_t y, NiPoint3& point) const
{
    NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    if (!camera)
        return false;
    NiPoint3 origin, direction;
    if (!camera->WindowPointToRay(x, y, origin, direction))
        return false;
    const World& world = WORLD();
    const int32_t cells = GROUNDGRID().GetNumCellsPerSide();
    // The ground grid's count less one is the number of steps across the world; a count of 1 or
    // less would divide by zero and takes the whole side instead.
    const float cell = cells > 1 ? world.GetWorldSize() / float(cells - 1) : world.GetWorldSize();
    const float h = std::min(world.m_DefaultWorldHeight, camera->GetWorldLocation().z - cell);
    float t;
    // A level ray would divide by zero and a rising one would meet the plane behind the camera, so
    // both use the frustum's depth as t.
    if (direction.z < 0.0f)
        t = (h - origin.z) / direction.z;
    else
    {
        const ViewFrustum& frustum = camera->GetViewFrustum();
        t = frustum.m_fFar - frustum.m_fNear;
    }
    point = NiPoint3(origin.x + t * direction.x, origin.y + t * direction.y, h);
    return true;
}

void CRadarMapImpl::JumpToRadarPoint(float u, float v)
{
    // Written as negated range tests so that NaN is turned away as well.
    if (!m_Initialized || !m_Enabled || !(u >= 0.0f && u < 1.0f) || !(v >= 0.0f && v < 1.0f))
        return;
    if (!GAMEOBJECTMANAGER().FindObject(CAMERASYSTEM().GetMaster()))
        return;
    const World& world = WORLD();
    // Example: with cells of 200, a grid of 100 and a texture of 128, c is 156.25 and span 127 *
    // 156.25 = 19843.75, so u = 0.5 leads to x = 9921.875. The picture's v runs down and world y
    // up, hence 1 - v.
    const float c = world.GetCellSize() * m_TextureScale;
    const float span = float(m_TextureSize - 1) * c;
    const float x = u * span, y = (1.0f - v) * span;
    float z = 0.0f;
    world.GetHeightAt(x, y, z);
    DIRECTCAMERACONTROLLER().JumpTo(NiPoint3(x, y, z));
}

bool CRadarMapImpl::WorldToRadar(float x, float y, float& u, float& v) const
{
    // Before Initialize and after Release the size is 0, and the span below would be no usable
    // divisor.
    if (m_TextureSize < 2)
    {
        u = v = 0.0f;
        return true;
    }
    // Must stay the same product as in JumpToRadarPoint, or a marker and a click on it would no
    // longer agree.
    const float span = float(m_TextureSize - 1) * WORLD().GetCellSize() * m_TextureScale;
    u = x / span;
    v = 1.0f - y / span;
    return true;
}

size_t CRadarMapImpl::GetPlantPixelCount() const
{
    return m_Pixels->plants.size();
}

size_t CRadarMapImpl::GetObstaclePixelCount() const
{
    return m_Pixels->obstacles.size();
}

size_t CRadarMapImpl::GetActorPixelCount() const
{
    return m_Pixels->actors.size();
}

// The index is a canvas index as PaintCell builds it, not a grid cell number.
bool CRadarMapImpl::HasActorPixel(uint32_t index) const
{
    return m_Pixels->actors.count(index) != 0;
}
