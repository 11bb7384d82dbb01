/*
 * Draws the water surface as a grid of tiles whose vertices carry simulation values in their
 * texture sets, and feeds the shaders that read them. Initialize registers a timer handler, sets
 * up the tiles, loads the textures and fills every tile once. From then on the timer event leads
 * through Update to UpdateFrame, which sends the shader constants and steps the normal map, while
 * PrepareRender refreshes changed tiles in view and culls the scene. The set of dirty tiles links
 * the two: SetAllTilesDirty fills it, and a refresh empties it. Switches that affect the set-up
 * rebuild everything through Initialize.
 */
#include "game/environment/EnvironmentWaterViewerSSImpl.h"

#include "engine/app/NiApplication.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiIntegersExtraData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/ShaderFactory.h"
#include "game/data/ConfigObject.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/environment/DeepSeaBubblesImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicsQueries.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

TAMBER_DEFINE_SYSTEM(WATERVIEWER, EnvironmentWaterViewerSSImpl)

namespace
{
constexpr char kHandlerName[] = "EnvironmentWaterViewerSSImpl::Update";
constexpr char kSettingsItem[] = "environmentwaterviewerss";
constexpr char kGroup[] = "water";

// The surf strength at shore cells; read with the settings, kept for the whole run.
float s_BillowsInnerEdge = 0.5f;
// The normal map last put into shader map 0; survives re-initialisation.
int32_t s_AppliedNormalMap = 0;

// Stamps the shared log with the source position and returns it, so that the message can be
// chained to the call.
LogFiles& LogAt(int32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u"Source/EnvironmentWaterViewerSS";
    log.m_Line = line;
    return log;
}

void SetConstant(const char* name, uint32_t size, const void* data)
{
    NiD3DShaderFactory::UpdateGlobalShaderConstant(name, size, data);
}

// The second argument selects the vertex texture set that goes with the map. Each call allocates a
// new map, which the callers here hand straight to SetShaderMap.
NiTexturingProperty::ShaderMap* MakeShaderMap(NiTexture* texture, uint32_t uvSet)
{
    auto* map = new NiTexturingProperty::ShaderMap;
    map->SetTexture(texture);
    map->SetClampMode(NiTexturingProperty::WRAP_S_WRAP_T);
    map->SetFilterMode(NiTexturingProperty::FILTER_BILERP);
    map->SetTextureIndex(uvSet);
    map->m_uiID = 0;
    return map;
}

NiPointer<NiTexture> WrapTexture(NiDX9Renderer& renderer, platform::IDirect3DBaseTexture9* texture)
{
    NiDX9Direct3DTexturePtr wrapped;
    renderer.CreateTextureFromD3D(wrapped, texture);
    // The returned pointer takes its own reference before the local one is released, so the
    // texture outlives this function.
    return NiPointer<NiTexture>(wrapped.operator NiDX9Direct3DTexture*());
}

// The visual cell record of a world cell; null outside the simulation's cells.
const WaterCell* CellRecord(const WaterSimulation* water, int32_t cell)
{
    if (!water || !water->IsValidCell(cell))
        return nullptr;
    return &water->GetCells()[size_t(cell)];
}
} // namespace

EnvironmentWaterViewerSSImpl::EnvironmentWaterViewerSSImpl() = default;

// At process exit the event system may be gone before this one: only the members are dropped
// here; the graphic system's shut-down has run Terminate already.
EnvironmentWaterViewerSSImpl::~EnvironmentWaterViewerSSImpl()
{
    m_Texturing = nullptr;
    m_NormalMaps.clear();
    m_WaterfallNodes.clear();
}

float EnvironmentWaterViewerSSImpl::GetBillowsInnerEdge()
{
    return s_BillowsInnerEdge;
}

int32_t EnvironmentWaterViewerSSImpl::GetAppliedNormalMapIndex()
{
    return s_AppliedNormalMap;
}

NiTexturingProperty* EnvironmentWaterViewerSSImpl::GetTexturingProperty() const
{
    return m_Texturing;
}

// ---- lifecycle ------------------------------------------------------------------------------

bool EnvironmentWaterViewerSSImpl::LoadSettings()
{
    ConfigObject config(kSettingsItem, ".");
    bool ok = false;
    // The member's current value goes in as the default, so a reload starts from the values in
    // place and not from those of the class.
    auto f = [&](const char* key, float& value) { value = config.GetValue<float>(key, ok, value); };
    auto b = [&](const char* key, bool& value) { value = config.GetValue<bool>(key, ok, value); };
    f("surfaceiterationsperunit", m_SurfaceIterationsPerUnit);
    f("bumpsurfaceiterationsperunit", m_BumpSurfaceIterationsPerUnit);
    m_WaterEnvironmentMapPath =
        config.GetValue<std::string>("waterenvironmentmappath", ok, m_WaterEnvironmentMapPath);
    // An empty path stays empty instead of turning into the bare media folder. The two volume
    // paths below are used as read.
    if (!m_WaterEnvironmentMapPath.empty())
        m_WaterEnvironmentMapPath = NiApplication::MakeMediaPath(m_WaterEnvironmentMapPath.c_str());
    m_WaterfallVolumePath =
        config.GetValue<std::string>("waterfallvolumepath", ok, m_WaterfallVolumePath);
    m_BillowsVolumePath = config.GetValue<std::string>("billowsvolumepath", ok, m_BillowsVolumePath);
    m_NumNormalMaps = config.GetValue<int32_t>("numnormalmaps", ok, m_NumNormalMaps);
    f("numbumploopspersec", m_NumBumpLoopsPerSec);
    f("waveamplitude", m_WaveAmplitude);
    f("wavespeed", m_WaveSpeed);
    b("enablebillows", m_EnableBillows);
    f("billowspeed", m_BillowSpeed);
    // The default here is the fixed 0.5, not the value in place as for the other settings.
    s_BillowsInnerEdge = config.GetValue<float>("billowsinneredge", ok, 0.5f);
    f("waterfallspeed", m_WaterfallSpeed);
    b("createsteamobjects", m_CreateSteamObjects);
    b("disablebumpmap", m_DisableBumpMap);
    f("waterfallnumverticaliterationsperunit", m_WaterfallNumVerticalIterationsPerUnit);
    f("waterfallnumhorizontaliterationsperunit", m_WaterfallNumHorizontalIterationsPerUnit);
    b("waterfallremoveartistemitters", m_Steam.removeArtistEmitters);
    f("numpps", m_Steam.particlesPerSecond);
    f("speed", m_Steam.speed);
    f("speedvar", m_Steam.speedVar);
    f("declination", m_Steam.declination);
    f("declinationvar", m_Steam.declinationVar);
    f("planarangle", m_Steam.planarAngle);
    f("planaranglevar", m_Steam.planarAngleVar);
    m_Steam.initialColor = config.GetValue<NiColorA>("initialcolor", ok, m_Steam.initialColor);
    f("initialradius", m_Steam.initialRadius);
    f("lifespan", m_Steam.lifeSpan);
    f("lifespanvar", m_Steam.lifeSpanVar);
    return ok;
}

// Loads everything before it builds the texturing property. A failure returns early with
// m_Texturing still null after Terminate, and UpdateFrame tests for that before it steps the
// normal maps.
bool EnvironmentWaterViewerSSImpl::LoadResources()
{
    NiDX9Renderer* renderer = NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
    platform::IDirect3DDevice9* device = renderer ? renderer->GetD3DDevice() : nullptr;
    if (!device)
    {
        LogAt(__LINE__).LogError(false, u"Failed to access D3DRenderer.");
        return false;
    }
    m_NormalMaps.clear();
    GraphicDataImpl& data = GRAPHICDATA();
    // The resource has to be loaded into the group before its entry can be looked up. A failure at
    // either step gives null and one log line with the name.
    auto load = [&](const char* name) -> NiTexture* {
        const GraphicDataEntry* entry =
            data.LoadResource(name, kGroup) ? data.FindEntry(name, kGroup) : nullptr;
        NiTexture* texture = entry ? entry->GetTexture() : nullptr;
        if (!texture)
            LogAt(__LINE__).LogErrorArg(false, u"Failed to load texture #.", NarrowToWide(name));
        return texture;
    };
    if (!m_DisableBumpMap)
    {
        for (int32_t i = 0; i < m_NumNormalMaps; ++i)
        {
            char name[32];
            // Names are numbered from zero with two digits, so i = 7 gives normalmap07. The order
            // in the vector is the order of the animation.
            std::snprintf(name, sizeof name, "normalmap%02d", static_cast<int>(i));
            NiTexture* texture = load(name);
            if (!texture)
                return false;
            m_NormalMaps.emplace_back(texture);
        }
    }
    NiPointer<NiTexture> water = load("water");
    if (!water)
        return false;

    platform::IDirect3DVolumeTexture9* waterfall = nullptr;
    if (platform::FAILED(platform::D3DXCreateVolumeTextureFromFile(device, m_WaterfallVolumePath.c_str(),
                                                         &waterfall)))
    {
        LogAt(__LINE__).LogErrorArg(false, u"Failed to load Waterfall volume from file #",
                                    NarrowToWide(m_WaterfallVolumePath));
        return false;
    }
    NiPointer<NiTexture> waterfallTexture = WrapTexture(*renderer, waterfall);
    platform::IDirect3DVolumeTexture9* billows = nullptr;
    if (platform::FAILED(platform::D3DXCreateVolumeTextureFromFile(device, m_BillowsVolumePath.c_str(),
                                                         &billows)))
    {
        LogAt(__LINE__).LogErrorArg(false, u"Failed to load billows volume from file #",
                                    NarrowToWide(m_BillowsVolumePath));
        return false;
    }
    NiPointer<NiTexture> billowsTexture = WrapTexture(*renderer, billows);
    platform::IDirect3DCubeTexture9* cube = nullptr;
    if (platform::FAILED(platform::D3DXCreateCubeTextureFromFile(device, m_WaterEnvironmentMapPath.c_str(),
                                                       &cube)))
    {
        LogAt(__LINE__).LogErrorArg(false, u"Failed to load WaterEnvironmentMap from file #",
                                    NarrowToWide(m_WaterEnvironmentMapPath));
        return false;
    }
    NiPointer<NiTexture> cubeTexture = WrapTexture(*renderer, cube);

    // Slot and texture set have the same number: 0 normal map, 1 waterfall, 2 water, 3 billows, 4
    // environment cube. UpdateFrame relies on slot 0 when it changes the normal map; without bump
    // mapping that slot stays empty.
    m_Texturing = new NiTexturingProperty;
    if (!m_DisableBumpMap && !m_NormalMaps.empty())
        m_Texturing->SetShaderMap(0, MakeShaderMap(m_NormalMaps.front(), 0));
    m_Texturing->SetShaderMap(1, MakeShaderMap(waterfallTexture, 1));
    m_Texturing->SetShaderMap(2, MakeShaderMap(water, 2));
    m_Texturing->SetShaderMap(3, MakeShaderMap(billowsTexture, 3));
    m_Texturing->SetShaderMap(4, MakeShaderMap(cubeTexture, 4));
    // On the root the property applies to the tiles below it, once UpdateProperties has run;
    // Initialize calls that after this method.
    if (m_Root)
        m_Root->AddProperty(m_Texturing);
    return true;
}

std::string EnvironmentWaterViewerSSImpl::ChooseTechnique() const
{
    // A disabled bump map takes precedence over billows: with both flags set, the technique
    // without bump is chosen.
    const char* technique = m_DisableBumpMap   ? kPrimaryNoBump
                            : m_EnableBillows ? kPrimaryBillows
                                              : kPrimary;
    ShaderFactory* factory = ShaderFactory::GetInstance();
    // The shader is retrieved here as a test, so a missing factory or technique leads to the
    // fallback before the tiles are set up.
    if (!factory || !factory->RetrieveShader(technique, 0, true))
        return kFallBack;
    return technique;
}

// Terminate runs first, so a repeated call neither registers the handler twice nor keeps old
// tiles. The setters below use this to rebuild a running viewer.
bool EnvironmentWaterViewerSSImpl::Initialize()
{
    Terminate();
    m_WaterColor = m_BaseWaterColor;
    EVENTSYSTEM().RegisterHandler(
        kHandlerName, [this](EventData event) { return Update(event); }, evtTimer, 0, 0, 1, 1);
    m_Registered = true;
    const std::string technique = ChooseTechnique();
    const World& world = WORLD();
    const WaterSimulation* water = WaterSimulationOfWorld();
    // Without a simulation the tiles are set up for zero cells.
    const int32_t cells = water ? water->m_CellsPerSide : 0;
    // On failure the handler stays registered while m_Initialized is false. The next Terminate
    // removes it, because m_Registered is already set.
    if (!Setup(world.GetWorldSize(), cells, 0, technique.c_str()))
        return false;
    // Sets 0 to 5: UpdateTileGeometry writes set 0 and UpdateTileData writes sets 1 to 5. They
    // must exist before UpdateAllTiles, because both methods look them up.
    CreateTileTextureSets(6);
    LoadResources();
    SetAllTilesDirty();
    UpdateAllTiles();
    CreateWaterfallNodes();
    if (m_Root)
    {
        // The new tiles and the new property take effect in the scene only after these updates.
        m_Root->UpdateAndPropagate(0.0f, true);
        m_Root->UpdateProperties();
        m_Root->UpdateEffects();
        m_Root->UpdateLocalBound();
    }
    m_Initialized = true;
    return true;
}

void EnvironmentWaterViewerSSImpl::Terminate()
{
    // The test is on m_Registered and not on m_Initialized, since Initialize registers the handler
    // before the steps that can fail.
    if (m_Registered)
        EVENTSYSTEM().UnregisterHandler(kHandlerName, evtTimer);
    m_Registered = false;
    m_Texturing = nullptr;
    m_NormalMaps.clear();
    m_WaterfallNodes.clear();
    Release();
    m_Initialized = false;
}

// The old state goes first, so the viewer stays down if the settings cannot be loaded.
void EnvironmentWaterViewerSSImpl::Reinitialize()
{
    Terminate();
    if (LoadSettings())
        Initialize();
}

void EnvironmentWaterViewerSSImpl::SetBillowsEnabled(bool on)
{
    // Billows decide the shader technique, which is chosen only in Initialize, so a real change
    // needs a rebuild. Before the first initialisation the flag is merely stored.
    const bool changed = on != m_EnableBillows;
    m_EnableBillows = on;
    if (changed && m_Initialized)
        Initialize();
}

void EnvironmentWaterViewerSSImpl::SetWaterfallsEnabled(bool on)
{
    // The waterfall nodes are made only during Initialize, so switching them on or off rebuilds
    // the viewer too.
    const bool changed = on != m_WaterfallsEnabled;
    m_WaterfallsEnabled = on;
    if (changed && m_Initialized)
        Initialize();
}

void EnvironmentWaterViewerSSImpl::SetBumpMapEnabled(bool on)
{
    // The member holds the opposite sense, so equality means a change: on = true with
    // m_DisableBumpMap = true switches the bump map on.
    const bool changed = on == m_DisableBumpMap;
    m_DisableBumpMap = !on;
    if (changed && m_Initialized)
        Initialize();
}

// ---- per frame ------------------------------------------------------------------------------

int32_t EnvironmentWaterViewerSSImpl::GetNormalMapIndex(float t) const
{
    const size_t n = m_NormalMaps.size();
    if (n == 0)
        return -1;
    // Whole map steps since time zero, wrapped to the number of maps. With t = 2.3, 0.5 loops per
    // second and 8 maps the product is 9.2, so step 9 gives map 1. Doubles keep the fraction at
    // long run times better than floats would.
    const double product = double(t) * double(m_NumBumpLoopsPerSec) * double(n);
    // Negative, non-finite or huge products (a game time that cannot occur) stay on map 0.
    uint64_t steps = 0;
    // The upper limit lies just below 2 to the power 64, beyond which the conversion to an
    // unsigned 64-bit integer is undefined.
    if (std::isfinite(product) && product > 0.0 && product < 1.8e19)
        steps = static_cast<uint64_t>(product);
    return static_cast<int32_t>(steps % n);
}

bool EnvironmentWaterViewerSSImpl::Update(const EventData&)
{
    // The event serves only as a tick; the time comes from the game clock.
    UpdateFrame(GetGameTime());
    return false;
}

void EnvironmentWaterViewerSSImpl::UpdateFrame(float t)
{
    // How far this frame has moved from the last visual update of the water towards the next. An
    // update at 10.0 with interval 0.5 gives 0.5 at t = 10.25. A late update holds the value at 1,
    // an interval of zero gives 1 at once, and without a simulation it stays 0.
    float blend = 0.0f;
    if (const WaterSimulation* water = WaterSimulationOfWorld())
        blend = water->m_VisualUpdateInterval != 0.0f
                    ? (t - water->m_LastVisualUpdate) / water->m_VisualUpdateInterval
                    : 1.0f;
    blend = std::min(blend, 1.0f);
    const float p = t * m_WaveSpeed * 3.1415f;
    // Wraps the phase into one turn, 0.15915963 being 1 / 6.283. A phase of 10 holds one full turn
    // and leaves 3.717. Small values keep their precision however long the game runs.
    const float waveOffset = p - std::floor(p * 0.15915963f) * 6.283f;
    // Only the fraction of the loop is kept, so 2.75 loops give 0.75; the waterfall offset below
    // works alike.
    const float billow = t * m_BillowSpeed - std::floor(t * m_BillowSpeed);
    const float fall = t * m_WaterfallSpeed - std::floor(t * m_WaterfallSpeed);
    const LightSystemImpl& lights = LIGHTSYSTEM();
    const NiPoint3& d = lights.GetMasterDirection();
    const float k = lights.GetMasterDimmer();
    const NiColor& A = lights.GetMasterAmbient();
    const NiColor& D = lights.GetMasterDiffuse();
    const NiColor& S = lights.GetMasterSpecular();
    const float direction[3] = {d.x, d.y, d.z};
    const float ambient[4] = {k * A.r, k * A.g, k * A.b, 1.0f};
    const float diffuse[4] = {k * D.r, k * D.g, k * D.b, 1.0f};
    // Specular is squared after dimming, unlike ambient and diffuse: dimmer 0.5 and colour 0.8
    // give 0.16, not 0.4. Halving the dimmer therefore quarters the highlight.
    const float specular[4] = {(k * S.r) * (k * S.r), (k * S.g) * (k * S.g), (k * S.b) * (k * S.b),
                               1.0f};
    // These are Direct3D 9 render state values: cull 2 is clockwise and 3 counter-clockwise, fill
    // 2 is wireframe and 3 solid. The culled side flips when the view goes under water, so that
    // the surface is seen from below.
    const int32_t cullMode = m_AboveWater ? 2 : 3;
    const int32_t fillMode = m_Wireframe ? 2 : 3;
    // The sizes are in bytes and must match the data: 16 for four floats, 12 for three, 4 for a
    // single value.
    SetConstant("EW_WATER_COLOR", 16, &m_WaterColor);
    SetConstant("EWCullMode", 4, &cullMode);
    SetConstant("EnvironmentWaterFillMode", 4, &fillMode);
    SetConstant("EWNormIntegrationStepOffset", 4, &blend);
    SetConstant("EW_BASE_TEXTURE_FACTOR", 4, &m_SurfaceIterationsPerUnit);
    SetConstant("EW_BUMP_TEXTURE_FACTOR", 4, &m_BumpSurfaceIterationsPerUnit);
    SetConstant("WaveAmplitude", 4, &m_WaveAmplitude);
    SetConstant("WaveOffset", 4, &waveOffset);
    SetConstant("EW_BILLOW_OFFSET", 4, &billow);
    SetConstant("EW_WATERFALL_LOOP_OFFSET", 4, &fall);
    SetConstant("SunLightDirectionWS", 12, direction);
    SetConstant("SunLightAmbient", 16, ambient);
    SetConstant("SunLightDiffuse", 16, diffuse);
    SetConstant("SunLightSpecular", 16, specular);
    SetConstant("WaterfallSpeed", 4, &m_WaterfallSpeed);
    SetConstant("EW_WATERFALL_NUM_VERTICAL_ITERATIONS_PER_UNIT", 4,
                &m_WaterfallNumVerticalIterationsPerUnit);
    SetConstant("EW_WATERFALL_NUM_HORIZONTAL_ITERATIONS_PER_UNIT", 4,
                &m_WaterfallNumHorizontalIterationsPerUnit);

    // Without a normal map or a texturing property there is no bump frame to step.
    if (!m_DisableBumpMap && m_Texturing && !m_NormalMaps.empty())
    {
        const int32_t index = GetNormalMapIndex(t);
        // Comparing with the applied index avoids allocating a new shader map in frames that stay
        // on the same normal map.
        if (index >= 0 && index != s_AppliedNormalMap)
        {
            m_Texturing->SetShaderMap(0, MakeShaderMap(m_NormalMaps[size_t(index)], 0));
            s_AppliedNormalMap = index;
        }
    }
    UpdateWaterfalls(t);
    DEEP_SEA_BUBBLES().Update(t);
}

// Dirty tiles are refreshed first, because that can hide or show a tile, and the culling at the
// end must see the result. Without a camera the position constant and the culling are left out,
// but the scene is still updated.
void EnvironmentWaterViewerSSImpl::PrepareRender(NiCamera* camera)
{
    if (!m_Root)
        return;
    if (camera)
    {
        const NiPoint3& at = camera->GetWorldLocation();
        const float position[3] = {at.x, at.y, at.z};
        SetConstant("CameraPosWS", 12, position);
    }
    UpdateVisibleDirtyTiles(camera);
    m_Root->UpdateAndPropagate(0.0f, true);
    m_Root->UpdateProperties();
    m_Root->UpdateEffects();
    m_Root->UpdateLocalBound();
    if (camera)
        m_Root->Cull(*camera);
}

void EnvironmentWaterViewerSSImpl::CullWaterfalls(NiCamera* culler)
{
    if (!m_WaterfallsEnabled)
        return;
    for (const auto& node : m_WaterfallNodes)
        node->Cull(culler);
}

// Makes one node per tile in tile order, since UpdateTileData uses the tile number as index into
// this list. The nodes are appended, so the list must be empty beforehand; Terminate sees to that.
void EnvironmentWaterViewerSSImpl::CreateWaterfallNodes()
{
    if (!m_WaterfallsEnabled || !m_CreateSteamObjects)
        return;
    const int32_t count = m_TilesPerSide * m_TilesPerSide;
    // The edge length of a tile: a world of 1024 with 8 tiles per side gives 128. The test avoids
    // a division by zero when there are no tiles.
    const float size = m_TilesPerSide > 0 ? WORLD().GetWorldSize() / float(m_TilesPerSide) : 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        auto node = std::make_shared<WaterfallNode>();
        m_WaterfallNodes.push_back(node);
        node->Create(GetTileCentre(i), size, m_Steam);
    }
}

void EnvironmentWaterViewerSSImpl::UpdateWaterfalls(float t)
{
    if (!m_WaterfallsEnabled)
        return;
    for (const auto& node : m_WaterfallNodes)
        node->Update(t);
}

// ---- tiles ----------------------------------------------------------------------------------

void EnvironmentWaterViewerSSImpl::SetAllTilesDirty()
{
    // The counter rises even when there are no tiles to mark. Marking a tile that is already dirty
    // changes nothing.
    ++m_Invalidations;
    const int32_t count = m_TilesPerSide * m_TilesPerSide;
    for (int32_t i = 0; i < count && !m_Tiles.empty(); ++i)
        m_DirtyTiles.insert(i);
}

// Common entry check for both tile updates. Only a missing root is logged; a tile number out of
// range, an absent tile or one without model data just gives null.
NiTriStrips* EnvironmentWaterViewerSSImpl::TileForUpdate(int32_t tile) const
{
    if (!m_Root)
    {
        LogAt(__LINE__).LogError(false, u"Failed to update tile data. No geometry available.");
        return nullptr;
    }
    if (tile < 0 || tile >= m_TilesPerSide * m_TilesPerSide)
        return nullptr;
    NiTriStrips* strips = GetTile(tile);
    return strips && strips->GetModelData() ? strips : nullptr;
}

// Writes the parts of a tile that do not follow the water level: flat positions and the base
// texture coordinates. The extra data names the world cell behind each vertex. Only UpdateAllTiles
// calls this; later refreshes go through UpdateTileData alone.
bool EnvironmentWaterViewerSSImpl::UpdateTileGeometry(int32_t tile)
{
    NiTriStrips* strips = TileForUpdate(tile);
    if (!strips)
        return false;
    NiGeometryData* data = strips->GetModelData();
    auto* cells = NiDynamicCast(NiIntegersExtraData, strips->GetExtraData(kWorldCellIdxsKey));
    NiPoint3* positions = data->GetVertices();
    NiPoint2* set0 = data->GetTextureSet(0);
    if (!cells || !positions || !set0)
        return false;
    const WaterSimulation* water = WaterSimulationOfWorld();
    const float worldSize = WORLD().GetWorldSize();
    const int32_t v = m_VerticesPerTileSide;
    // Texture repeats across one tile. With 33 vertices per side, a world of 1024, 0.1 iterations
    // per unit and 8 tiles per side this is 33 * 1024 / 32 * 0.1 / 8 = 13.2. A tile needs at least
    // two vertices per side, or the divisor is zero.
    const float s = (float(v) * worldSize / float(v - 1)) * m_SurfaceIterationsPerUnit /
                    float(m_TilesPerSide);
    // The smaller count keeps the loop within both the grid and the vertex buffer.
    const int32_t count = std::min<int32_t>(m_VertexGrid.cellCount, data->GetVertexCount());
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t column = 0, row = 0;
        m_VertexGrid.GetCell(i, column, row);
        // Cell coordinates are fractions of the world size. A vertex without a cell record keeps
        // its old position but still gets texture coordinates below.
        if (const WaterCell* cell = CellRecord(water, cells->GetValue(uint32_t(i))))
            positions[i] = NiPoint3(cell->x * worldSize, cell->y * worldSize, 0.0f);
        // The first coordinate runs backwards, from s at column 0 to 0 at the last column; the
        // second runs from 0 up to s.
        set0[i] = NiPoint2((1.0f - float(column) * m_VertexGrid.invWidthMinusOne) * s,
                           float(row) * m_VertexGrid.invHeightMinusOne * s);
    }
    BoundingSphere bound;
    bound.ComputeFromPoints(data->GetVertexCount(), positions);
    // The sphere was fitted to points at height 0, while the water level travels in texture set 1.
    // The larger radius leaves room for a surface above or below that plane.
    bound.m_fRadius *= 2.0f;
    data->SetBound(bound);
    // Without these flags the renderer would go on using its earlier copy of the vertices.
    data->FlagAsChanged(NiGeometryData::VERTEX_MASK | NiGeometryData::TEXTURE_MASK);
    return true;
}

// Copies the simulation's state into texture sets 1 to 5 and collects the tile's waterfall sources
// on the way. A dry tile is hidden and still counts as success; false means that there was no
// usable tile.
bool EnvironmentWaterViewerSSImpl::UpdateTileData(int32_t tile)
{
    NiTriStrips* strips = TileForUpdate(tile);
    if (!strips)
        return false;
    WaterfallNode* node = nullptr;
    if (m_WaterfallsEnabled && !m_WaterfallNodes.empty() && size_t(tile) < m_WaterfallNodes.size())
    {
        node = m_WaterfallNodes[size_t(tile)].get();
        // The sources are collected afresh below, so a cell that no longer falls into water drops
        // out.
        node->ClearSources();
    }
    NiGeometryData* data = strips->GetModelData();
    auto* cells = NiDynamicCast(NiIntegersExtraData, strips->GetExtraData(kWorldCellIdxsKey));
    // Entry 0 stays null, because that set belongs to UpdateTileGeometry.
    NiPoint2* sets[6] = {};
    for (uint16_t k = 1; k < 6; ++k)
        sets[k] = data->GetTextureSet(k);
    const WaterSimulation* water = WaterSimulationOfWorld();
    const int32_t count = data->GetVertexCount();
    bool dry = true;
    // Set 5 is the last one, so its presence stands for the sets before it. Without the sets or
    // the cell numbers the loop does not run, dry stays true and the tile is hidden.
    for (int32_t i = 0; i < count && cells && sets[5]; ++i)
    {
        const WaterCell* cell = CellRecord(water, cells->GetValue(uint32_t(i)));
        if (!cell)
            continue;
        // One cell above 0.01 is enough to show the whole tile. Vertices without a cell record do
        // not count either way.
        dry = dry && cell->volume <= 0.01f;
        if (node && cell->fallIntoWater)
            node->AddSource(cell->index);
        // Each pair holds the previous value first and the current one second, so both ends of a
        // visual update are at hand in the vertex.
        sets[1][i] = NiPoint2(cell->prevSurface, cell->surface);
        sets[2][i] = NiPoint2(cell->prevVolume, cell->volume);
        sets[3][i] = NiPoint2(cell->prevFall, cell->fall);
        if (m_EnableBillows)
        {
            // The fall is taken off the shore edge at both times: an edge of 0.8 with a fall of
            // 0.3 leaves 0.5.
            sets[4][i] = NiPoint2(cell->prevShoreEdge - cell->prevFall, cell->shoreEdge - cell->fall);
            sets[5][i] = NiPoint2(cell->prevShoreFraction, cell->shoreFraction);
        }
        else
        {
            // Zeros are written rather than skipped, so that no earlier shore values stay in the
            // buffers.
            sets[4][i] = NiPoint2(0.0f, 0.0f);
            sets[5][i] = NiPoint2(0.0f, 0.0f);
        }
    }
    // A hidden tile is not drawn, so its buffers are not flagged; the next refresh that finds
    // water rewrites and flags them.
    if (count == 0 || dry)
    {
        strips->SetAppCulled(true);
        return true;
    }
    data->FlagAsChanged(NiGeometryData::TEXTURE_MASK);
    // Shows a tile again that an earlier dry refresh had hidden.
    strips->SetAppCulled(false);
    return true;
}

// Refreshes every tile whether visible or not, then empties the dirty set, as nothing is left to
// catch up on.
void EnvironmentWaterViewerSSImpl::UpdateAllTiles()
{
    const int32_t count = m_TilesPerSide * m_TilesPerSide;
    for (int32_t i = 0; i < count && !m_Tiles.empty(); ++i)
    {
        UpdateTileGeometry(i);
        UpdateTileData(i);
    }
    m_DirtyTiles.clear();
}

bool EnvironmentWaterViewerSSImpl::UpdateVisibleDirtyTiles(const NiCamera* camera)
{
    // Tiles out of view stay in the set and are refreshed once they become visible, so hidden
    // changes cost nothing until then. Erasing returns the next position, which keeps the loop
    // valid while the set shrinks. A tile is removed whatever UpdateTileData returns.
    for (auto it = m_DirtyTiles.begin(); it != m_DirtyTiles.end();)
    {
        NiTriStrips* strips = GetTile(*it);
        if (strips && IsTileVisible(camera, strips))
        {
            UpdateTileData(*it);
            it = m_DirtyTiles.erase(it);
        }
        else
            ++it;
    }
    return true;
}

NiPoint3 EnvironmentWaterViewerSSImpl::GetTileCentre(int32_t tile) const
{
    // An invalid tile keeps -1, and the formula then gives a point half a tile outside the world
    // instead of an error.
    int32_t column = -1, row = -1;
    if (m_TileGrid.IsValidIndex(tile))
        m_TileGrid.GetCell(tile, column, row);
    const float size = WORLD().GetWorldSize();
    // The centre lies an odd number of half tiles from the edge. With halfInvWidth 0.125 and a
    // world of 1000, column 1 gives 3 * 0.125 * 1000 = 375.
    return NiPoint3(float(2 * column + 1) * m_TileGrid.halfInvWidth * size,
                    float(2 * row + 1) * m_TileGrid.halfInvHeight * size, 0.0f);
}
