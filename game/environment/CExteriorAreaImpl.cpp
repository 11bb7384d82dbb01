/*
 * Builds and draws the surroundings of the square terrain: cloud plane, ground skirt, panorama and
 * sky dome, all sized from the world size. Initialize measures the world and runs the enabled
 * builders. From then on a timer event moves the clouds through MoveClouds, while Render sets
 * shader constants and hands the visible objects to the culler. The texture name pairs are shared
 * state: builders fetch by them and releases give back by them, so a pair may change only together
 * with its resource. m_Initialized gates release, drawing and live texture changes, so it must
 * still be set while Terminate releases.
 */
#include "game/environment/CExteriorAreaImpl.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiWireframeProperty.h"
#include "game/ai/AISystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/data/LogFiles.h"
#include "game/environment/GraphicTiledGrid.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/World.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cmath>

TAMBER_DEFINE_SYSTEM(EXTERIORAREA, CExteriorAreaImpl)

namespace
{
constexpr char kHandlerName[] = "CExteriorAreaImpl::Update";
constexpr char kEnvironment[] = "environment";
constexpr float kPi = 3.14159265358979f;

// Never reset: the clouds go on where they were after a new world.
float s_CloudOffset = 0.0f;

// The size is in bytes. Constants are global by name, so a value stands until the next call with
// that name; Render depends on this when it sets LightColor twice in a frame.
void SetConstant(const char* name, uint32_t size, const void* data)
{
    NiD3DShaderFactory::UpdateGlobalShaderConstant(name, size, data);
}

NiColorA Clamp01(const NiColor& c)
{
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            1.0f};
}

// Wrapping is needed because the cloud and ground coordinates run far outside 0 ... 1. The uvSet
// picks which of the geometry's coordinate sets the map reads; the cloud mask uses set 1, the
// other maps set 0.
void SetShaderMap(NiTexturingProperty& property, uint32_t slot, NiTexture* texture,
                  uint32_t uvSet)
{
    auto* map = new NiTexturingProperty::ShaderMap;
    map->SetTexture(texture);
    map->SetClampMode(NiTexturingProperty::WRAP_S_WRAP_T);
    map->SetFilterMode(NiTexturingProperty::FILTER_BILERP);
    map->SetTextureIndex(uvSet);
    property.SetShaderMap(slot, map);
}

NiTexturingProperty* TexturingOf(NiAVObject* object)
{
    return object ? static_cast<NiTexturingProperty*>(object->FindPropertyOfType(NiProperty::TEXTURING))
                  : nullptr;
}

// Through the shader factory, so that the shader prepares the geometry's packing.
void AssignShader(NiAVObject* object, int32_t shader)
{
    // A shader number the system does not know leaves the object as it is, without an error to the
    // caller.
    if (NiShader* found = SHADERSYSTEM().GetShader(shader))
        AssignShaderRecursive(object, found);
}

// Brings a changed object up to date. Transforms go first, since world bounds are derived from
// them; CreateModel relies on this when it reads the radius right after. The builders attach their
// objects to no parent, so each has to be refreshed by itself.
void Refresh(NiAVObject* object, bool controllers)
{
    object->Update(0.0f, controllers);
    object->UpdateProperties();
    object->UpdateEffects();
    object->UpdateLocalBound();
}

// The light colour from the master light as the light system keeps it.
NiColorA LightColor(float sun)
{
    // Each channel is dimmer * (ambient + sun * diffuse), then clamped. With dimmer 1, ambient 0.4
    // and diffuse 0.8, a sun of 0.5 gives 0.8, while a sun of 1 gives 1.2 and is cut to 1.
    const LightSystemImpl& lights = LIGHTSYSTEM();
    const float m = lights.GetMasterDimmer();
    const NiColor& a = lights.GetMasterAmbient();
    const NiColor& d = lights.GetMasterDiffuse();
    return Clamp01(NiColor{m * a.r + sun * m * d.r, m * a.g + sun * m * d.g,
                           m * a.b + sun * m * d.b});
}
} // namespace

CExteriorAreaImpl::CExteriorAreaImpl() = default;

// At process exit the event system and the graphic data may be gone before this one: only the
// references are dropped here; the graphic system's shut-down has run Terminate already.
CExteriorAreaImpl::~CExteriorAreaImpl()
{
    m_Ground = nullptr;
    m_Clouds = nullptr;
    m_Skydome = nullptr;
    m_Panorama = nullptr;
    m_Wireframe = nullptr;
}

float CExteriorAreaImpl::WorldSize() const
{
    return WORLD().GetWorldSize();
}

// Heights are stored as fractions of the world size: a first sample of 0.05 in a world of 100
// gives 5. That one sample sets the level of the whole skirt and of both models; without height
// data the level is 0.
float CExteriorAreaImpl::GroundZ() const
{
    const std::vector<float>& heights = WORLD().m_GroundGrid.GetHeights();
    return heights.empty() ? 0.0f : WorldSize() * heights[0];
}

// Can be called again for a new world, since it tears the old surroundings down first. The order
// matters: sizes and the config value must be known before the builders run, and the handler is
// registered only once they have all succeeded.
bool CExteriorAreaImpl::Initialize()
{
    // Must come before the texture pairs are reset below, because the releases look up the old
    // resources by the old names.
    Terminate();
    const float size = WorldSize();
    if (size == 0.0f)
        return true;
    // The inner ring lies at twice the world size, the outer edge and the panorama at 3.5 times:
    // for a world of 100, 200 and 350. CreateGround repeats the factor 1.75 for its outer ring, so
    // the two have to change together.
    m_RingRadius = 2.0f * size;
    m_PanoramaRadius = m_RingRadius * 1.75f;
    {
        ConfigObject config("GroundViewer", ".");
        bool ok = false;
        m_SurfaceIterationsPerUnit =
            config.GetValue<float>("surfaceiterationsperunit", ok, m_SurfaceIterationsPerUnit);
        if (!ok)
            return false;
    }
    // Each build starts from the default pairs; a level's own textures are applied by the setters
    // afterwards.
    GetDefaultGroundTexture(m_GroundTexture, m_GroundFolder);
    GetDefaultPanoramaTexture(m_PanoramaTexture, m_PanoramaFolder);
    m_SkydomeColor = m_DefaultSkyColor;
    // Marked first so that the releases of a failed build hand their resources back.
    m_Initialized = true;
    if ((m_CloudsEnabled && !CreateClouds()) || (m_GroundEnabled && !CreateGround()) ||
        (m_PanoramaEnabled && !CreatePanorama()) || (m_SkydomeEnabled && !CreateSkydome()))
    {
        m_Initialized = false;
        return false;
    }
    // Registered last, so a failed build leaves no handler behind. Terminate unregisters only when
    // m_Initialized is set, which matches this.
    EVENTSYSTEM().RegisterHandler(
        kHandlerName, [this](EventData event) { return Update(event); }, evtTimer, 0, 0, 1, 1);
    return true;
}

// Harmless to repeat: without m_Initialized the handler and the releases are skipped. The handler
// goes first so that no timer event meets half-released objects, and the flag is cleared only
// after the releases, which do nothing without it. The wireframe property is dropped too, so
// wireframe mode has to be switched on again after a rebuild.
void CExteriorAreaImpl::Terminate()
{
    if (m_Initialized)
        EVENTSYSTEM().UnregisterHandler(kHandlerName, evtTimer);
    ReleaseGround();
    ReleaseClouds();
    ReleasePanorama();
    ReleaseSkydome();
    m_Wireframe = nullptr;
    m_Initialized = false;
    m_SurfaceIterationsPerUnit = 1.0f;
}

// ---- the objects ----------------------------------------------------------------------------

bool CExteriorAreaImpl::CreateClouds()
{
    m_Clouds = nullptr;
    {
        ConfigObject config("weather", ".");
        bool ok = false;
        m_CloudSizeFactor = config.GetValue<float>("cloudsizefactor", ok, m_CloudSizeFactor);
    }
    const float size = WorldSize();
    // w is half the width: the plane reaches four world sizes to each side of the centre. For a
    // world of 100 it runs from -350 to 450.
    const float w = 4.0f * size, c = 0.5f * size, lo = c - w, hi = c + w;
    auto* vertices = new NiPoint3[4]{NiPoint3(hi, lo, 2000.0f), NiPoint3(lo, lo, 2000.0f),
                                     NiPoint3(hi, hi, 2000.0f), NiPoint3(lo, hi, 2000.0f)};
    // The number of texture repeats across the plane. A world of 100 with both factors at 1 gives
    // 400 * 0.08 = 32.
    const float t = w * m_SurfaceIterationsPerUnit * m_CloudSizeFactor * 0.08f;
    // Two coordinate sets, one after the other, four entries each in vertex order. The first
    // repeats t times for the moving layers; the second runs once from 0 to 1, so that the mask
    // covers the whole plane a single time.
    auto* uv = new NiPoint2[8]{NiPoint2(0.0f, 0.0f), NiPoint2(t, 0.0f),    NiPoint2(0.0f, t),
                               NiPoint2(t, t),       NiPoint2(0.0f, 0.0f), NiPoint2(1.0f, 0.0f),
                               NiPoint2(0.0f, 1.0f), NiPoint2(1.0f, 1.0f)};
    auto* lengths = new uint16_t[1]{4};
    auto* list = new uint16_t[4]{0, 1, 2, 3};
    NiPointer<NiTriStrips> plane =
        new NiTriStrips(4, vertices, nullptr, nullptr, uv, 2, 0, 2, 1, lengths, list);
    plane->SetName("CloudPlane");
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    plane->AddProperty(texturing);
    // Stored before the textures are fetched, so a return of false further down still leaves the
    // plane in m_Clouds.
    m_Clouds = plane.operator NiTriStrips*();
    GraphicDataImpl& data = GRAPHICDATA();
    NiTexture* base = data.GetTexture("cloud1", kEnvironment);
    if (!base)
        return false;
    texturing->SetBaseTexture(base);
    NiTexture* second = data.GetTexture("cloud2", kEnvironment);
    if (!second)
        return false;
    SetShaderMap(*texturing, 0, second, 0);
    NiTexture* mask = data.GetTexture("cloudmask", kEnvironment);
    if (!mask)
        return false;
    SetShaderMap(*texturing, 1, mask, 1);
    AttachWireframe(plane);
    AssignShader(plane, SHADER_CLOUDS);
    Refresh(plane, true);
    return true;
}

// Builds one flat mesh of 40 vertices: four terrain corners, an inner ring of 18 and an outer ring
// of 18. No triangle covers the square between the corners, since the terrain itself lies there.
bool CExteriorAreaImpl::CreateGround()
{
    m_Ground = nullptr;
    const float size = WorldSize();
    GraphicTiledGrid tiling;
    tiling.ComputeSetupData(WORLD().m_GroundGrid.GetNumCellsPerSide());
    const int32_t tiles = tiling.GetTilesPerSide();
    // Neighbouring tiles share their edge vertices, hence the minus one: 4 tiles of 17 vertices
    // give 4 * 16 + 1 = 65 along a side.
    const int32_t n = tiles * (tiling.GetVerticesPerTileSide() - 1) + 1;
    // Texture repeats over one world size. With 65 vertices, 4 tiles, a world of 100 and one
    // iteration per unit it is 65 * 100 / 61, about 106.6. The test keeps the divisor above zero;
    // tiles with a single vertex per side fall back to 1.
    const float repeat =
        n > tiles ? float(n) * m_SurfaceIterationsPerUnit * size / float(n - tiles) : 1.0f;
    const float z0 = GroundZ();
    const float r = m_RingRadius;

    auto* vertices = new NiPoint3[40];
    // Corners run counterclockwise from (S, S), as the rings do from 0 degrees. The fans below
    // depend on this shared direction.
    vertices[0] = NiPoint3(size, size, z0);
    vertices[1] = NiPoint3(0.0f, size, z0);
    vertices[2] = NiPoint3(0.0f, 0.0f, z0);
    vertices[3] = NiPoint3(size, 0.0f, z0);
    for (int32_t k = 0; k < 18; ++k)
    {
        const float a = float(k) * 20.0f * kPi / 180.0f;
        // Inner ring in 4 ... 21 and outer ring in 22 ... 39, so the outer partner of an inner
        // vertex is always 18 higher.
        vertices[4 + k] = NiPoint3(size / 2 + r * std::cos(a), size / 2 + r * std::sin(a), z0);
        vertices[22 + k] =
            NiPoint3(size / 2 + 1.75f * r * std::cos(a), size / 2 + 1.75f * r * std::sin(a), z0);
    }
    auto* uv = new NiPoint2[40];
    auto* colors = new NiColorA[40];
    for (int32_t i = 0; i < 40; ++i)
    {
        // u runs against x: 0 at x = S and repeat at x = 0. The same line continues outside the
        // square, so a point at x = 4S gets -3 * repeat and the texture scale stays even across
        // the skirt.
        uv[i] = NiPoint2((size - vertices[i].x) / size * repeat, vertices[i].y / size * repeat);
        // Alpha is 1 up to the inner ring and 0 on the outer one, so the fade happens entirely in
        // the band between them.
        colors[i] = NiColorA(1.0f, 1.0f, 1.0f, i < 22 ? 1.0f : 0.0f);
    }
    // The corners fan to the inner ring (5, 4, 5 and 4 triangles), each fan closed to the next
    // corner; then the band between the rings.
    std::vector<uint16_t> triangles;
    auto add = [&](int32_t a, int32_t b, int32_t c) {
        triangles.insert(triangles.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    };
    // Wraps past the last inner vertex: 21 stays 21, while 22 becomes 4.
    auto ring = [](int32_t i) { return 4 + (i - 4) % 18; };
    int32_t at = 4;
    const int32_t fans[4] = {5, 4, 5, 4};
    // Corner 0 takes ring vertices 4 to 9, then closes with (0, 9, 1); corner 1 goes on from 9.
    // The fan counts must add up to 18, one for each ring segment, so that corner 3 ends on vertex
    // 4 again. All triangles wind counterclockwise seen from above.
    for (int32_t corner = 0; corner < 4; ++corner)
    {
        for (int32_t f = 0; f < fans[corner]; ++f, ++at)
            add(corner, ring(at), ring(at + 1));
        add(corner, ring(at), (corner + 1) % 4);
    }
    for (int32_t k = 4; k <= 20; ++k)
    {
        add(k, k + 18, k + 19);
        add(k, k + 19, k + 1);
    }
    // The last band segment is written out because k + 19 and k + 1 would run past the ends of
    // their rings. It brings the mesh to 22 fan and 36 band triangles, 58 in all.
    add(21, 39, 22);
    add(21, 22, 4);
    auto* list = new uint16_t[triangles.size()];
    std::copy(triangles.begin(), triangles.end(), list);
    NiPointer<NiTriShape> shape = new NiTriShape(40, vertices, nullptr, colors, uv, 1, 0,
                                                 uint16_t(triangles.size() / 3), list);
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    shape->AddProperty(texturing);
    m_Ground = shape.operator NiTriShape*();
    GraphicDataImpl& data = GRAPHICDATA();
    NiTexture* surface = data.GetTexture(m_GroundTexture, m_GroundFolder);
    if (!surface)
        return false;
    SetShaderMap(*texturing, 0, surface, 0);
    NiTexture* ice = data.GetTexture("ice", m_GroundFolder);
    if (!ice)
        return false;
    SetShaderMap(*texturing, 1, ice, 0);
    AttachWireframe(shape);
    AssignShader(shape, SHADER_EXTAREA);
    Refresh(shape, true);
    return true;
}

// Shared by panorama and sky dome: loads the model if needed, centres it on the world square and
// scales it by its measured radius. The line argument only goes into the log entry of a failed
// load.
bool CExteriorAreaImpl::CreateModel(NiPointer<NiAVObject>& object, const std::string& name,
                                    const std::string& folder, int32_t line, bool panorama)
{
    GraphicDataImpl& data = GRAPHICDATA();
    if (!data.IsLoaded(name, folder) && !data.LoadResource(name, folder))
    {
        LogFiles& log = LOGFILES();
        log.m_File = u"Source/ExteriorArea";
        log.m_Line = line;
        log.LogDebugArgs(false, u"load graphic data (#/#) failed", platform::Cp1252ToUtf16(name),
                         platform::Cp1252ToUtf16(folder));
        return false;
    }
    GraphicDataEntry* entry = data.FindEntry(name, folder);
    NiAVObject* scene = entry ? entry->GetSceneRoot() : nullptr;
    if (!scene)
        return false;
    object = scene;
    const float size = WorldSize();
    object->SetTranslate(NiPoint3(size / 2, size / 2, GroundZ()));
    if (panorama)
        AssignShader(object, SHADER_PANORAMA);
    // The world bound read next is valid only after this refresh; the second one below carries the
    // new scale into it.
    Refresh(object, true);
    const float radius = object->GetWorldBound().m_fRadius;
    // Fits the model to the panorama radius, with the dome a tenth larger so that it encloses the
    // panorama. At a radius of 350, a model measuring 50 is scaled by 7 as panorama and by 7.7 as
    // dome. A zero radius keeps scale 1 and avoids the division.
    const float scale = radius != 0.0f ? m_PanoramaRadius / radius * (panorama ? 1.0f : 1.1f)
                                       : 1.0f;
    object->SetScale(std::fabs(scale));
    if (!panorama)
        AssignShader(object, SHADER_SKYDOME);
    AttachWireframe(object);
    Refresh(object, true);
    return true;
}

bool CExteriorAreaImpl::CreatePanorama()
{
    m_Panorama = nullptr;
    return CreateModel(m_Panorama, m_PanoramaTexture, m_PanoramaFolder, 648, true);
}

bool CExteriorAreaImpl::CreateSkydome()
{
    m_Skydome = nullptr;
    return CreateModel(m_Skydome, "skydome", kEnvironment, 688, false);
}

// Drops the object's reference before handing the textures back. The names must still be those the
// textures were fetched by, which is why SetGroundTexture swaps resource and pair together.
void CExteriorAreaImpl::ReleaseGround()
{
    if (!m_Initialized)
        return;
    m_Ground = nullptr;
    GraphicDataImpl& data = GRAPHICDATA();
    data.ReleaseResource(m_GroundTexture, m_GroundFolder);
    data.ReleaseResource("ice", m_GroundFolder);
}

void CExteriorAreaImpl::ReleaseClouds()
{
    if (!m_Initialized)
        return;
    m_Clouds = nullptr;
    GraphicDataImpl& data = GRAPHICDATA();
    for (const char* name : {"cloud1", "cloud2", "cloudmask"})
        data.ReleaseResource(name, kEnvironment);
}

void CExteriorAreaImpl::ReleasePanorama()
{
    if (!m_Initialized)
        return;
    m_Panorama = nullptr;
    GRAPHICDATA().ReleaseResource(m_PanoramaTexture, m_PanoramaFolder);
}

void CExteriorAreaImpl::ReleaseSkydome()
{
    if (!m_Initialized)
        return;
    m_Skydome = nullptr;
    GRAPHICDATA().ReleaseResource("skydome", kEnvironment);
}

// ---- per frame ------------------------------------------------------------------------------

bool CExteriorAreaImpl::Update(const EventData&)
{
    // The event itself is not read: speed and camera are fetched anew at each tick.
    MoveClouds(AISYSTEM().GetGameSpeed(), CAMERASYSTEM().GetMasterCamera());
    return false;
}

void CExteriorAreaImpl::MoveClouds(int32_t steps, const NiCamera* camera)
{
    // Zero steps means a paused game: the drift stops, and the plane's height is not updated
    // either.
    if (!m_Clouds || steps == 0 || !camera)
        return;
    // The small constant is added once per call, whatever the steps, so clouds creep even at
    // cloudiness 0. With 10 steps and cloudiness 0.1 the offset grows by 0.0005 + 0.0002 = 0.0007.
    s_CloudOffset += float(steps) * m_Cloudiness * 0.0005f + 0.0002f;
    float first[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float second[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The shift sits in the third row, where a 2D texture transform for row vectors keeps its
    // translation. One layer slides along u and the other along v at 1.5 times the pace, so their
    // pattern keeps changing.
    first[2 * 4 + 0] = s_CloudOffset;
    second[2 * 4 + 1] = 1.5f * s_CloudOffset;
    SetConstant("Tex1Transform", sizeof first, first);
    SetConstant("Tex2Transform", sizeof second, second);
    const float size = WorldSize();
    // The height follows the camera, so the plane is never reached by climbing. The vertices
    // already hold 2000, which puts the clouds 4000 above the camera.
    m_Clouds->SetTranslate(NiPoint3(size / 2, size / 2, camera->GetWorldLocation().z + 2000.0f));
    m_Clouds->Update(0.0f, false);
}

float CExteriorAreaImpl::GetCloudOffset() const
{
    return s_CloudOffset;
}

void CExteriorAreaImpl::Render(NiCamera* culler, bool drawSkydome, bool drawGround,
                               bool drawClouds, bool drawPanorama)
{
    // Full sun for sky, clouds and panorama, whatever the light's direction. It is set before any
    // object is culled and even when none is drawn.
    const NiColorA light = LightColor(1.0f);
    SetConstant("LightColor", sizeof light, &light);
    if (drawSkydome && m_Initialized && m_Skydome && culler && m_SkydomeVisible)
    {
        SetConstant("SkydomeColor", sizeof m_CurrentSkyColor, &m_CurrentSkyColor);
        m_Skydome->Cull(*culler);
    }
    if (drawClouds && m_Initialized && m_Clouds && culler && m_CloudsVisible)
        m_Clouds->Cull(*culler);
    if (drawPanorama && m_Initialized && m_Panorama && culler && m_PanoramaVisible)
        m_Panorama->Cull(*culler);
    // Must stay last: RenderGround overwrites LightColor with the ground's own light, which the
    // other objects would otherwise pick up.
    if (drawGround)
        RenderGround(culler);
}

void CExteriorAreaImpl::RenderGround(NiCamera* culler)
{
    if (!m_Initialized || !m_Ground || !culler || !m_GroundVisible)
        return;
    // The light direction points away from the sun, so a light straight down gives 1 and a level
    // one 0. A light from below is cut to 0, leaving only the ambient part.
    const float sun = std::max(0.0f, -LIGHTSYSTEM().GetMasterDirection().z);
    NiColorA color = LightColor(sun);
    const int32_t channel = GROUNDVIEWER().GetHighlightMode();
    // Modes 255 and 2 leave the light untinted, as does a mode without an entry in the area
    // colours. Otherwise the area colour multiplies the light already clamped: 0.8 tinted by 0.5
    // gives 0.4.
    if (channel != 255 && channel != 2)
    {
        const auto& colors = GROUNDSURFACEMANAGER().m_AreaColors;
        const auto found = colors.find(channel);
        if (found != colors.end())
        {
            color.r *= found->second.m_Color.r;
            color.g *= found->second.m_Color.g;
            color.b *= found->second.m_Color.b;
        }
    }
    SetConstant("LightColor", sizeof color, &color);
    SetConstant("TexBlendFac", sizeof m_TexBlendFactor, &m_TexBlendFactor);
    m_Ground->Cull(*culler);
}

// ---- settings ---------------------------------------------------------------------------------

void CExteriorAreaImpl::SetCloudiness(float cloudiness)
{
    // Kept even when the sky dome is hidden, because MoveClouds uses it for the drift.
    m_Cloudiness = cloudiness;
    if (!m_SkydomeVisible)
        return;
    const NiColorA& a = m_SkydomeColor;
    const NiColorA half{a.r * 0.5f, a.g * 0.5f, a.b * 0.5f, 1.0f};
    // Comes to colour * (1 - cloudiness / 2): a red of 0.79 becomes 0.7505 at cloudiness 0.1 and
    // 0.395 at 1. Alpha stays 1, as both ends have it. The input is not clamped, so callers must
    // keep to 0 ... 1.
    m_CurrentSkyColor = NiColorA{a.r + (half.r - a.r) * cloudiness,
                                 a.g + (half.g - a.g) * cloudiness,
                                 a.b + (half.b - a.b) * cloudiness,
                                 a.a + (half.a - a.a) * cloudiness};
}

// Without the object the pair is kept for the next build, so that a level's choice made while
// the option is off (or before the sky is built) survives and is saved again.
void CExteriorAreaImpl::SetPanoramaTexture(const std::string& name, const std::string& folder)
{
    if (name.empty())
        return;
    const std::string group = folder.empty() ? "environment" : folder;
    // Only built surroundings take a texture at once: the objects a failed build left behind
    // are no surroundings, and the pair is kept for the next build.
    if (m_Panorama && m_Initialized)
    {
        GraphicDataImpl& data = GRAPHICDATA();
        // Fetched before the old one is released: if it cannot be had, the panorama keeps its look
        // and the stored pair still names the resource in use.
        NiTexture* texture = data.GetTexture(name, group);
        if (!texture)
            return;
        data.ReleaseResource(m_PanoramaTexture, m_PanoramaFolder);
        if (NiTexturingProperty* texturing = TexturingOf(m_Panorama))
            texturing->SetBaseTexture(texture);
        m_Panorama->UpdateProperties();
    }
    m_PanoramaTexture = name;
    m_PanoramaFolder = group;
}

void CExteriorAreaImpl::SetGroundTexture(const std::string& name, const std::string& folder)
{
    if (name.empty())
        return;
    const std::string group = folder.empty() ? "ground" : folder;
    if (m_Ground && m_Initialized)
    {
        GraphicDataImpl& data = GRAPHICDATA();
        NiTexture* texture = data.GetTexture(name, group);
        if (!texture)
            return;
        data.ReleaseResource(m_GroundTexture, m_GroundFolder);
        // Slot 0 is the surface map that CreateGround fills; the ice map in slot 1 is left alone.
        if (NiTexturingProperty* texturing = TexturingOf(m_Ground))
            SetShaderMap(*texturing, 0, texture, 0);
        m_Ground->UpdateProperties();
    }
    m_GroundTexture = name;
    m_GroundFolder = group;
    if (m_Ground && m_Initialized)
    {
        // The texture name also serves as the name of a ground surface, so the cells' border
        // surface follows the skirt. An unknown name falls back to surface 0. Without a built
        // ground the border surface is left unchanged.
        const int32_t surface = GROUNDSURFACEMANAGER().FindSurfaceIndex(name);
        CELLPARTITIONSYSTEM().SetBorderSurface(surface < 0 ? 0 : surface);
    }
}

void CExteriorAreaImpl::GetPanoramaTexture(std::string& name, std::string& folder) const
{
    name = m_PanoramaTexture;
    folder = m_PanoramaFolder;
}

void CExteriorAreaImpl::GetGroundTexture(std::string& name, std::string& folder) const
{
    name = m_GroundTexture;
    folder = m_GroundFolder;
}

void CExteriorAreaImpl::GetDefaultPanoramaTexture(std::string& name, std::string& folder)
{
    name = "panorama";
    folder = "environment";
}

void CExteriorAreaImpl::GetDefaultGroundTexture(std::string& name, std::string& folder)
{
    name = "gras";
    folder = "ground";
}

void CExteriorAreaImpl::SetSkydomeColor(float r, float g, float b)
{
    m_SkydomeColor = NiColorA{r, g, b, 1.0f};
}

void CExteriorAreaImpl::SetSkydomeColor(float r, float g, float b, float)
{
    m_SkydomeColor = NiColorA{r, g, b, 1.0f};
}

// An unchanged value returns early, so repeated calls neither release twice nor rebuild. Before
// Initialize only the flag is stored, to be read there. A rebuild uses the pair stored at that
// moment, so a texture chosen while the ground was off appears now.
void CExteriorAreaImpl::SetGroundEnabled(bool on)
{
    if (on == m_GroundEnabled)
        return;
    m_GroundEnabled = on;
    if (!on)
        ReleaseGround();
    else if (m_Initialized)
        CreateGround();
}

// A rebuilt plane picks up the old drift, since the offset lives outside the object, but it
// follows the camera's height only from the next MoveClouds with non-zero steps.
void CExteriorAreaImpl::SetCloudsEnabled(bool on)
{
    if (on == m_CloudsEnabled)
        return;
    m_CloudsEnabled = on;
    if (!on)
        ReleaseClouds();
    else if (m_Initialized)
        CreateClouds();
}

// A rebuild relies on the panorama radius worked out in Initialize, hence the test of
// m_Initialized; the same holds for the sky dome.
void CExteriorAreaImpl::SetPanoramaEnabled(bool on)
{
    if (on == m_PanoramaEnabled)
        return;
    m_PanoramaEnabled = on;
    if (!on)
        ReleasePanorama();
    else if (m_Initialized)
        CreatePanorama();
}

void CExteriorAreaImpl::SetSkydomeEnabled(bool on)
{
    if (on == m_SkydomeEnabled)
        return;
    m_SkydomeEnabled = on;
    if (!on)
        ReleaseSkydome();
    else if (m_Initialized)
        CreateSkydome();
}

void CExteriorAreaImpl::AttachWireframe(NiAVObject* object)
{
    // Does nothing until SetWireframe has created the property. The builders call this as well, so
    // objects built later join the mode; an object that already has a wireframe property gets no
    // second one.
    if (m_Wireframe && object && !object->FindPropertyOfType(NiProperty::WIREFRAME))
        object->AddProperty(m_Wireframe);
}

// One property is shared by all four objects, so setting its flag switches them together. It is
// created at the first call, even for false, and lasts until Terminate. Objects not built are null
// and are skipped in both loops.
void CExteriorAreaImpl::SetWireframe(bool on)
{
    if (!m_Wireframe)
    {
        m_Wireframe = new NiWireframeProperty;
        for (NiAVObject* object : {m_Ground.operator NiAVObject*(), m_Clouds.operator NiAVObject*(),
                                   m_Panorama.operator NiAVObject*(),
                                   m_Skydome.operator NiAVObject*()})
            AttachWireframe(object);
    }
    m_Wireframe->SetFlags(on ? 1 : 0);
    for (NiAVObject* object : {m_Ground.operator NiAVObject*(), m_Clouds.operator NiAVObject*(),
                               m_Panorama.operator NiAVObject*(), m_Skydome.operator NiAVObject*()})
        if (object)
            object->UpdateProperties();
}

bool CExteriorAreaImpl::NeedsBackgroundClear() const
{
    // Clouds and panorama do not count, as neither covers the background by itself. Only the flags
    // are asked, not whether the objects exist.
    return !(m_SkydomeEnabled && m_SkydomeVisible && m_GroundEnabled && m_GroundVisible);
}

float CExteriorAreaImpl::GetSkydomeRadius() const
{
    return m_Skydome ? m_Skydome->GetWorldBound().m_fRadius : 0.0f;
}

// This and the getters below return plain pointers without a reference of their own: null before a
// build or after a release, and not to be kept across either.
NiAVObject* CExteriorAreaImpl::GetExteriorGround() const
{
    return m_Ground;
}

NiAVObject* CExteriorAreaImpl::GetCloudPlane() const
{
    return m_Clouds;
}

NiAVObject* CExteriorAreaImpl::GetSkydome() const
{
    return m_Skydome;
}

NiAVObject* CExteriorAreaImpl::GetPanorama() const
{
    return m_Panorama;
}

NiWireframeProperty* CExteriorAreaImpl::GetWireframeProperty() const
{
    return m_Wireframe;
}
