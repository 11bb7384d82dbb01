/*
 * Draws the ground as tiled meshes and keeps their vertex data in step with the ground grid's
 * heights, normals and cell records and with the world's water. Build makes the grid, adds the
 * vertex arrays and fills the tiles; later changes only enter tile indices into four dirty sets
 * (surface, geometry, highlight, deep sea), which UpdateTiles works off for tiles in view. The
 * vertex colour is shared: red and green hold blend map coordinates, blue the highlight value, so
 * a refresh must leave the other's channels alone. Render sets the shader constants, updates the
 * root and culls it.
 */
#include "game/environment/GroundViewerImpl.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiIntegersExtraData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriStripsData.h"
#include "game/data/ConfigObject.h"
#include "game/data/LogFiles.h"
#include "game/environment/CausticsFlipBookImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/shell/ApplicationConfig.h"
#include "game/world/GroundGrid.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/World.h"
#include "platform/d3d9/D3D9.h"

#include <bit>

TAMBER_DEFINE_SYSTEM(GROUNDVIEWER, GroundViewerImpl)

namespace
{
LogFiles& LogAt(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u"GroundViewer";
    log.m_Line = line;
    return log;
}

void SetConstant(const char* name, const void* data, uint32_t size)
{
    NiD3DShaderFactory::UpdateGlobalShaderConstant(name, size, data);
}

void SetColorConstant(const char* name, const NiColorA& color)
{
    const float values[4] = {color.r, color.g, color.b, color.a};
    SetConstant(name, values, sizeof values);
}

void SetLightConstant(const char* name, const NiColor& color, float factor)
{
    const float values[4] = {color.r * factor, color.g * factor, color.b * factor, 1.0f};
    SetConstant(name, values, sizeof values);
}

// The indices come in ascending order, so the end of the set is the right hint and filling an
// empty set needs no search.
void InsertAll(std::set<int32_t>& set, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        set.insert(set.end(), k);
}

// The cell record's layer value shown for a highlight mode: the record's word 2 + mode.
float HighlightValue(const GroundCell& cell, int32_t mode)
{
    switch (mode)
    {
    case 0:
    case 1:
    case 2:
    case 3:
        return cell.layer[mode];
    case 4:
        // Passes the flag word's bits on unchanged as a float and does not convert the number:
        // 0x3F800000 arrives as 1.0, while a flag word of 1 becomes a tiny fraction, not 1.0.
        return std::bit_cast<float>(cell.flags);
    case 5:
        return cell.irrigation;
    case 6:
        return cell.decay;
    default:
        return 0.0f;
    }
}

// The tiles along one axis holding grid vertex `vertex` of a grid of tiles * (perTile) + 1
// vertices: one, or two on a border between tiles.
int32_t TilesOnAxis(int32_t vertex, int32_t perTile, int32_t tiles, int32_t out[2])
{
    int32_t n = 0;
    const int32_t inside = vertex / perTile;
    // With 16 cells per tile and 16 tiles, vertex 32 lies on a border and gives tiles 1 and 2,
    // vertex 0 gives only tile 0, and the last vertex 256 only tile 15.
    if (vertex % perTile == 0 && vertex > 0 && inside - 1 < tiles)
        out[n++] = inside - 1;
    if (inside < tiles)
        out[n++] = inside;
    return n;
}
} // namespace

GroundViewerImpl::GroundViewerImpl() = default;

GroundViewerImpl::~GroundViewerImpl()
{
    Clear();
}

// ---- start and shutdown ---------------------------------------------------------------------

bool GroundViewerImpl::Initialize()
{
    if (!LoadSettings())
        return false;
    return Build();
}

bool GroundViewerImpl::ShadersAllowDeepSea()
{
    const GraphicsSettings& settings = GetGraphicsSettings();
    return settings.vertexShaderVersion >= 2.0f && settings.pixelShaderVersion >= 2.0f;
}

bool GroundViewerImpl::LoadSettings()
{
    // Goes back to 1 before reading, whereas the other settings offer their current value as the
    // default and so can carry over from an earlier load.
    m_SurfaceIterationsPerUnit = 1.0f;
    ConfigObject config("groundviewer", ".");
    bool ok = false;
    // The store keeps keys in lower case.
    m_SurfaceIterationsPerUnit =
        config.GetValue<float>("surfaceiterationsperunit", ok, m_SurfaceIterationsPerUnit);
    m_CaustIterationFactor =
        config.GetValue<float>("caustiterationfactor", ok, m_CaustIterationFactor);
    m_DeepSeaEffectEnabled =
        config.GetValue<bool>("deepseaeffectenabled", ok, m_DeepSeaEffectEnabled);
    m_DeepSeaFactor = config.GetValue<float>("deepseafactor", ok, m_DeepSeaFactor);
    m_NumCaustMaps = config.GetValue<int32_t>("numcaustmaps", ok, m_NumCaustMaps);
    m_NumCaustLoopsPerSec =
        config.GetValue<float>("numcaustloopspersec", ok, m_NumCaustLoopsPerSec);
    // The setting can only ask for the effect; with vertex or pixel shaders below version 2 it is
    // switched off here, before Build picks shader and texture sets by it.
    if (m_DeepSeaEffectEnabled && !ShadersAllowDeepSea())
        m_DeepSeaEffectEnabled = false;
    return true;
}

// Order matters: Clear drops the old tiles, Setup makes new ones, and the normal, colour and
// texture arrays must exist before RefreshAllTiles, since the tile refreshes give up on a tile
// that lacks them. A rebuild also puts the water ground colour back to its default and ends any
// highlight. When Setup fails, m_Built stays false.
bool GroundViewerImpl::Build()
{
    Clear();
    m_WaterGroundColor = m_DefaultWaterGroundColor;
    m_PickShader = m_DeepSeaEffectEnabled ? SHADER_PICKGROUNDTILEDEEPSEA : SHADER_PICKGROUNDTILE;
    const World& world = WORLD();
    if (!Setup(world.GetWorldSize(), GROUNDGRID().GetNumCellsPerSide(), 0, ""))
        return false;
    CreateTileNormals();
    CreateTileColors();
    // The second set carries the water depth that RefreshTileDeepSea writes, so switching the
    // effect needs new tile data, not just another shader.
    CreateTileTextureSets(m_DeepSeaEffectEnabled ? 2 : 1);
    SetupTileTextures();
    m_HighlightMode = kNoHighlight;
    FlagAllTilesDirty();
    RefreshAllTiles();
    m_Root->UpdateAndPropagate(0.0f, true);
    m_Root->UpdateProperties();
    m_Root->UpdateEffects();
    m_Root->UpdateLocalBound();
    m_Built = true;
    return true;
}

// Leaves the dirty sets as they are. Their old indices do no work while there are no tiles, and
// the next Build empties the sets at the end of RefreshAllTiles.
void GroundViewerImpl::Clear()
{
    m_BlendMaps.clear();
    m_WeightMaps.clear();
    m_TexturingProperties.clear();
    m_SurfaceTextures.clear();
    Release();
    m_PickShader = SHADER_NONE;
    m_Built = false;
}

// ---- per frame ----------------------------------------------------------------------------------

void GroundViewerImpl::UpdateTiles(const NiCamera* culler)
{
    // The four walks share one pattern: a tile out of view keeps its entry and is refreshed once
    // it comes into view, while a visible one leaves the set even if its refresh returned false.
    // All walks judge visibility by the bounds of the last root update, because new bounds only
    // count after ApplyTileChanges at the end. A refresh must not change the set being walked.
    if (m_Tiles.empty())
        return;
    // Takes every existing, visible tile out of the set after running the refresh on it.
    auto walk = [&](std::set<int32_t>& set, auto&& refresh)
    {
        for (auto it = set.begin(); it != set.end();)
        {
            const NiPointer<NiTriStrips> tile = GetTile(*it);
            if (!tile || !tile->GetModelData() || !IsTileVisible(culler, tile))
            {
                ++it;
                continue;
            }
            refresh(*it);
            it = set.erase(it);
        }
    };
    walk(m_SurfaceDirtyTiles,
         [&](int32_t k)
         {
             RefreshTileSurfaces(k);
             m_TilesChanged = true;
         });
    // Highlight values live in the vertex colours and move no vertex, so m_TilesChanged is not set
    // and the root needs no full update.
    walk(m_HighlightDirtyTiles, [&](int32_t k) { RefreshTileHighlight(k); });
    walk(m_GeometryDirtyTiles,
         [&](int32_t k)
         {
             RefreshTileGeometry(k);
             m_TilesChanged = true;
         });
    walk(m_DeepSeaDirtyTiles,
         [&](int32_t k)
         {
             // With the effect off the entries are still taken out, so the set does not pile up.
             if (m_DeepSeaEffectEnabled)
                 RefreshTileDeepSea(k);
         });
    // The refreshed tiles' bounds are brought up to date here, not only when the ground is
    // drawn: the next update decides by them which tiles are seen, and a frame that is not
    // drawn must leave the ground as a drawn one does.
    ApplyTileChanges();
}

// The full update of the whole tree runs at most once per batch of changes, however many tiles
// were refreshed; m_TilesChanged stays set until a root exists to take it.
void GroundViewerImpl::ApplyTileChanges()
{
    if (!m_TilesChanged || !m_Root)
        return;
    m_Root->UpdateAndPropagate(0.0f, true);
    m_Root->UpdateProperties();
    m_Root->UpdateEffects();
    m_Root->UpdateLocalBound();
    m_TilesChanged = false;
}

// The constants are set even without a root. After that the root needs either the full update,
// when tiles changed, or just the selective one, and this has to come before the cull. Without a
// Direct3D device the tree is still updated but nothing is drawn.
void GroundViewerImpl::Render(NiCamera* culler)
{
    UpdateShaderConstants();
    if (!m_Root)
        return;
    if (m_TilesChanged)
        ApplyTileChanges();
    else
        m_Root->UpdateSelectedAndPropagate(0.0f);
    NiDX9Renderer* renderer = NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
    platform::IDirect3DDevice9* device = renderer ? renderer->GetD3DDevice() : nullptr;
    if (!device)
        return;
    // Direct3D's own fog is off while the ground is culled; the shaders get their fog values as
    // constants instead. Afterwards the state is set from m_FogEnabled, not from what it was
    // before the call.
    device->SetRenderState(platform::D3DRS_FOGENABLE, 0);
    if (culler)
        m_Root->Cull(*culler);
    device->SetRenderState(platform::D3DRS_FOGENABLE, m_FogEnabled ? 1u : 0u);
}

void GroundViewerImpl::UpdateShaderConstants()
{
    // The two values equal Direct3D 9's fill modes, 2 for wireframe and 3 for solid.
    const int32_t fillMode = m_Wireframe ? 2 : 3;
    SetConstant("GroundFillMode", &fillMode, sizeof fillMode);
    SetColorConstant("WATERGROUND_COLOR", m_WaterGroundColor);

    const LightSystemImpl& lights = LIGHTSYSTEM();
    const NiPoint3& direction = lights.GetMasterDirection();
    const float sun[3] = {direction.x, direction.y, direction.z};
    SetConstant("SunLightDirectionWS", sun, sizeof sun);
    // The dimmer scales the three light colours but not their alpha: (0.8, 0.6, 0.4) at 0.5 is
    // sent as (0.4, 0.3, 0.2, 1).
    const float intensity = lights.GetMasterDimmer();
    SetLightConstant("SunLightAmbient", lights.GetMasterAmbient(), intensity);
    SetLightConstant("SunLightDiffuse", lights.GetMasterDiffuse(), intensity);
    SetLightConstant("SunLightSpecular", lights.GetMasterSpecular(), intensity);

    // A mode without colours gets black and white.
    GroundSurfaceManager& surfaces = GROUNDSURFACEMANAGER();
    auto colors = surfaces.m_AreaColors.find(m_HighlightMode);
    if (colors == surfaces.m_AreaColors.end())
        colors = surfaces.m_AreaColors
                     .emplace(m_HighlightMode,
                              GroundSurfaceManager::AreaColors{NiColorA(0.0f, 0.0f, 0.0f, 1.0f),
                                                               NiColorA(1.0f, 1.0f, 1.0f, 1.0f)})
                     .first;
    SetColorConstant("GroundBlendColorMin", colors->second.m_BaseColor);
    SetColorConstant("GroundBlendColorMax", colors->second.m_Color);

    SetColorConstant("FogColor", m_FogColor);
    SetConstant("FogNearDist", &m_FogNearDist, sizeof m_FogNearDist);
    SetConstant("FogFarDist", &m_FogFarDist, sizeof m_FogFarDist);
    SetConstant("FogDensity", &m_FogDensity, sizeof m_FogDensity);

    // The flip book is not stepped while the effect is off, as the test stops at the first
    // condition. When it reports an update, every texturing property gets a new shader map object
    // of its own in the caustics slot, all showing the same frame texture.
    if (m_DeepSeaEffectEnabled && CAUSTICS_FLIP_BOOK().UpdateFrame())
    {
        const NiPointer<NiTexture> frame = CAUSTICS_FLIP_BOOK().GetCurrentFrame();
        for (const NiPointer<NiTexturingProperty>& property : m_TexturingProperties)
            if (property)
            {
                auto* map = new NiTexturingProperty::ShaderMap();
                map->SetTexture(frame);
                map->SetClampMode(NiTexturingProperty::WRAP_S_WRAP_T);
                map->SetFilterMode(NiTexturingProperty::FILTER_BILERP);
                map->SetTextureIndex(0);
                property->SetShaderMap(kCausticsSlot, map);
            }
    }
    SetConstant("CAUST_ITERATION_FACTOR", &m_CaustIterationFactor, sizeof m_CaustIterationFactor);
}

// ---- settings and state
// ---------------------------------------------------------------------------

void GroundViewerImpl::SetWaterGroundColor(const NiColorA& color)
{
    // Alpha is forced to 1 whatever the caller passes. The colour lasts until the next Build.
    m_WaterGroundColor = NiColorA(color.r, color.g, color.b, 1.0f);
}

// Only stores the mode; the tiles show it once UpdateTiles reaches them. The mode is not checked
// here: HighlightValue answers 0 for one it does not know, and UpdateShaderConstants makes up a
// colour pair for it.
void GroundViewerImpl::SetHighlightMode(int32_t mode)
{
    m_HighlightMode = mode;
    FlagAllTilesDirty();
}

// Without shader support the request is dropped silently, so callers have to read the state back.
// Before the first Build only the switch is stored; afterwards the whole ground is built again,
// because pick shader and texture set count depend on it.
void GroundViewerImpl::SetDeepSeaEffectEnabled(bool on)
{
    if (on == m_DeepSeaEffectEnabled)
        return;
    if (on && !ShadersAllowDeepSea())
        return;
    m_DeepSeaEffectEnabled = on;
    if (m_Built)
        Build();
}

// ---- dirty tiles
// ------------------------------------------------------------------------------------

void GroundViewerImpl::FlagAllTilesDirty()
{
    const int32_t count = GetTileCount();
    InsertAll(m_SurfaceDirtyTiles, count);
    InsertAll(m_GeometryDirtyTiles, count);
    InsertAll(m_HighlightDirtyTiles, count);
    InsertAll(m_DeepSeaDirtyTiles, count);
}

void GroundViewerImpl::FlagAllTilesSurfaceDirty()
{
    InsertAll(m_SurfaceDirtyTiles, GetTileCount());
}

void GroundViewerImpl::FlagAllTilesDeepSeaDirty()
{
    InsertAll(m_DeepSeaDirtyTiles, GetTileCount());
}

void GroundViewerImpl::FlagTileSurfaceDirty(int32_t tile)
{
    // An index outside the grid is ignored, so the sets never receive one from here.
    if (tile >= 0 && tile < GetTileCount())
        m_SurfaceDirtyTiles.insert(tile);
}

void GroundViewerImpl::FlagTileGeometryDirty(int32_t tile)
{
    if (tile >= 0 && tile < GetTileCount())
        m_GeometryDirtyTiles.insert(tile);
}

void GroundViewerImpl::FlagTileHighlightDirty(int32_t tile)
{
    if (tile >= 0 && tile < GetTileCount())
        m_HighlightDirtyTiles.insert(tile);
}

void GroundViewerImpl::FlagTileDeepSeaDirty(int32_t tile)
{
    if (tile >= 0 && tile < GetTileCount())
        m_DeepSeaDirtyTiles.insert(tile);
}

void GroundViewerImpl::OnSurfaceCellsChanged(const std::set<int32_t>& cells)
{
    CollectTilesOfCells(cells, m_SurfaceDirtyTiles);
}

void GroundViewerImpl::OnHeightCellsChanged(const std::set<int32_t>& cells)
{
    CollectTilesOfCells(cells, m_GeometryDirtyTiles);
}

void GroundViewerImpl::OnCellValuesChanged(const std::set<int32_t>& cells)
{
    CollectTilesOfCells(cells, m_HighlightDirtyTiles);
}

// Maps ground cells to the tiles that show them. When tiles and ground grid share their vertices,
// a border vertex must mark all its tiles, or a seam would open between a refreshed tile and its
// neighbour: with T = 16 and 16 cells per tile, column 32 and row 5 mark tiles 1 and 2, while
// column 32 and row 16 mark four tiles. Otherwise the cell's relative position picks a single
// tile.
bool GroundViewerImpl::CollectTilesOfCells(const std::set<int32_t>& cells,
                                           std::set<int32_t>& tiles) const
{
    const IAPGrid2D<int32_t>& grid = GROUNDGRID().GetGrid();
    const int32_t t = m_TilesPerSide;
    const int32_t perTile = m_VerticesPerTileSide - 1;
    // The usual case: one tile vertex per ground-grid vertex, so that a vertex on a tile
    // border is found in every tile that holds it.
    const bool shared = !m_Tiles.empty() && perTile > 0 &&
                        static_cast<int64_t>(grid.width) == static_cast<int64_t>(t) * perTile + 1 &&
                        grid.height == grid.width;
    for (const int32_t cell : cells)
    {
        int32_t col = -1, row = -1;
        grid.GetCell(cell, col, row);
        // GetCell's outputs start at -1, so a cell for which it sets no column or row is skipped.
        if (col < 0 || row < 0)
            continue;
        if (shared)
        {
            int32_t cols[2], rows[2];
            const int32_t nc = TilesOnAxis(col, perTile, t, cols);
            const int32_t nr = TilesOnAxis(row, perTile, t, rows);
            for (int32_t i = 0; i < nr; ++i)
                for (int32_t j = 0; j < nc; ++j)
                    tiles.insert(m_TileGrid.GetIndex(cols[j], rows[i]));
            continue;
        }
        const float u = static_cast<float>(col) * grid.invWidthMinusOne;
        const float v = static_cast<float>(row) * grid.invHeightMinusOne;
        int32_t tc = -1, tr = -1;
        m_TileGrid.GetCellOfNormalizedPosition(u, v, tc, tr);
        const int32_t tile = m_TileGrid.GetIndex(tc, tr);
        if (tile >= 0 && tile < GetTileCount())
            tiles.insert(tile);
    }
    // Tells whether the target set holds anything at all, including tiles from earlier calls, not
    // whether this call added one.
    return !tiles.empty();
}

// ---- tile data
// ------------------------------------------------------------------------------------------

NiTriStrips* GroundViewerImpl::TileForRefresh(int32_t tile) const
{
    // The common gate of the tile refreshes: null means there is nothing to fill, and they return
    // false on it. Only a missing root is logged; a bad index, an unbuilt tile or one without
    // model data passes quietly.
    if (!m_Root)
    {
        LogAt(__LINE__).LogError(false, u"Failed to update tile data. No geometry available.");
        return nullptr;
    }
    if (tile < 0 || tile >= GetTileCount())
        return nullptr;
    NiTriStrips* strips = m_Tiles[static_cast<size_t>(tile)];
    if (!strips || !strips->GetModelData())
        return nullptr;
    return strips;
}

namespace
{
// The world cell of every vertex; a vertex past the extra data's end reads cell 0.
struct TileCells
{
    const NiIntegersExtraData* data = nullptr;
    int32_t operator[](int32_t vertex) const
    {
        return data ? data->GetValue(static_cast<uint32_t>(vertex)) : 0;
    }
};

// If the tile has no such extra data the result still works, but every vertex then reads cell 0.
TileCells CellsOf(NiTriStrips* tile)
{
    TileCells cells;
    cells.data =
        NiDynamicCast(NiIntegersExtraData, tile->GetExtraData(GraphicTiledGrid::kWorldCellIdxsKey));
    return cells;
}
} // namespace

// Sets the coordinates that depend only on a vertex's place in its tile, with b the column
// fraction and a the row fraction. It overwrites the whole colour, blue included, so
// RefreshTileHighlight has to follow.
bool GroundViewerImpl::RefreshTileTextureCoordinates(int32_t tile)
{
    NiTriStrips* strips = TileForRefresh(tile);
    if (!strips)
        return false;
    NiGeometryData* data = strips->GetModelData();
    NiColorA* colors = data->GetColors();
    NiPoint2* set0 = data->GetTextureSet(0);
    NiPoint2* set1 = data->GetTextureSet(1);
    if (!colors || !set0)
        return false;
    const int32_t v = m_VerticesPerTileSide;
    const int32_t count = std::min<int32_t>(m_VertexGrid.cellCount, data->GetVertexCount());
    const float worldSize = WORLD().GetWorldSize();
    // Texture repeats across one tile. For T = 16, V = 17, world size 1600 and 1 iteration per
    // unit: 17 x 1600 / 16 = 1700, and a sixteenth of it is 106.25.
    const float repeats = (1.0f / static_cast<float>(m_TilesPerSide)) *
                          (((static_cast<float>(v) * worldSize) / static_cast<float>(v - 1)) *
                           m_SurfaceIterationsPerUnit);
    const float h = m_BlendMapHalfTexel;
    const float span = m_BlendMapCoordMax - h;
    for (int32_t j = 0; j < count; ++j)
    {
        const float b = static_cast<float>(j % v) * m_VertexGrid.invWidthMinusOne;
        const float a = static_cast<float>(j / v) * m_VertexGrid.invHeightMinusOne;
        // Runs from the half texel at one edge of the tile to m_BlendMapCoordMax at the other.
        // With h = 0.25 and a maximum of 0.75 the middle vertex gets 0.25 + 0.5 x 0.5 = 0.5.
        colors[j] = NiColorA(h + b * span, h + a * span, 0.0f, 0.0f);
        set0[j] = NiPoint2((1.0f - b) * repeats, a * repeats);
        if (set1)
            set1[j] = NiPoint2(0.0f, 0.0f);
    }
    data->FlagAsChanged(NiGeometryData::COLOR_MASK | NiGeometryData::TEXTURE_MASK);
    return true;
}

// Changes only z and the normals; x and y stay as CreateTiles laid them out. A vertex outside the
// world has cell -1 and keeps the height and normal it has.
bool GroundViewerImpl::RefreshTileGeometry(int32_t tile)
{
    NiTriStrips* strips = TileForRefresh(tile);
    if (!strips)
        return false;
    NiGeometryData* data = strips->GetModelData();
    NiPoint3* positions = data->GetVertices();
    NiPoint3* normals = data->GetNormals();
    if (!positions || !normals)
        return false;
    const GroundGrid& ground = GROUNDGRID();
    const std::vector<float>& heights = ground.GetHeights();
    const std::vector<NiPoint3>& groundNormals = ground.GetNormals();
    const float worldSize = WORLD().GetWorldSize();
    const TileCells cells = CellsOf(strips);
    const int32_t count = std::min<int32_t>(m_VertexGrid.cellCount, data->GetVertexCount());
    for (int32_t j = 0; j < count; ++j)
    {
        const int32_t cell = cells[j];
        if (cell < 0 || static_cast<size_t>(cell) >= heights.size() ||
            static_cast<size_t>(cell) >= groundNormals.size())
            continue;
        // Grid heights are fractions of the world size: 0.02 in a world of 1000 puts the vertex at
        // z = 20.
        positions[j].z = worldSize * heights[static_cast<size_t>(cell)];
        normals[j] = groundNormals[static_cast<size_t>(cell)];
    }
    // The bound must follow the new heights, or a raised tile could be culled while in view. Its
    // world bound changes only with the next root update, which is why UpdateTiles sets
    // m_TilesChanged for this refresh.
    BoundingSphere bound;
    bound.ComputeFromPoints(data->GetVertexCount(), positions);
    data->SetBound(bound);
    data->FlagAsChanged(NiGeometryData::VERTEX_MASK | NiGeometryData::NORMAL_MASK);
    return true;
}

// Writes only the blue channel, so the blend map coordinates in red and green survive. Without a
// highlight each vertex gets 1; with one, a vertex that has no cell record keeps its old value.
bool GroundViewerImpl::RefreshTileHighlight(int32_t tile)
{
    NiTriStrips* strips = TileForRefresh(tile);
    if (!strips)
        return false;
    NiGeometryData* data = strips->GetModelData();
    NiColorA* colors = data->GetColors();
    if (!colors)
        return false;
    const std::vector<GroundCell>& records = GROUNDGRID().GetCells();
    const TileCells cells = CellsOf(strips);
    const int32_t count = std::min<int32_t>(m_VertexGrid.cellCount, data->GetVertexCount());
    for (int32_t j = 0; j < count; ++j)
    {
        if (m_HighlightMode == kNoHighlight)
        {
            colors[j].b = 1.0f;
            continue;
        }
        const int32_t cell = cells[j];
        if (cell < 0 || static_cast<size_t>(cell) >= records.size())
            continue;
        colors[j].b = HighlightValue(records[static_cast<size_t>(cell)], m_HighlightMode);
    }
    data->FlagAsChanged(NiGeometryData::COLOR_MASK);
    return true;
}

// Stores the scaled water depth in the second texture set's x: -1 marks a dry cell, a wet one gets
// 0 to 1. Water at 30 over ground at 0.02 x 1000 = 20 with factor 0.05 gives 0.5, and from depth
// 20 on the value stays 1. Returns false when the tile has no second set.
bool GroundViewerImpl::RefreshTileDeepSea(int32_t tile)
{
    NiTriStrips* strips = TileForRefresh(tile);
    if (!strips)
        return false;
    NiGeometryData* data = strips->GetModelData();
    NiPoint2* set1 = data->GetTextureSet(1);
    if (!set1)
        return false;
    const World& world = WORLD();
    const std::vector<float>& heights = GROUNDGRID().GetHeights();
    const float worldSize = world.GetWorldSize();
    const TileCells cells = CellsOf(strips);
    const int32_t count = std::min<int32_t>(m_VertexGrid.cellCount, data->GetVertexCount());
    for (int32_t j = 0; j < count; ++j)
    {
        const int32_t cell = cells[j];
        if (cell < 0 || static_cast<size_t>(cell) >= heights.size())
            continue;
        float u = -1.0f;
        if (!world.IsCellDry(cell))
        {
            const float d =
                (world.GetCellWaterValue(cell) - worldSize * heights[static_cast<size_t>(cell)]) *
                m_DeepSeaFactor;
            u = d <= 0.0f ? 0.0f : (d >= 1.0f ? 1.0f : d);
        }
        set1[j].x = u;
    }
    data->FlagAsChanged(NiGeometryData::TEXTURE_MASK);
    return true;
}

// Refills tiles whether in view or not. Texture coordinates come before the highlight because they
// reset the blue channel the highlight writes. Results of the single refreshes are not passed on:
// the return value is always true.
bool GroundViewerImpl::RefreshAllTiles()
{
    const int32_t count = GetTileCount();
    for (int32_t k = 0; k < count; ++k)
    {
        RefreshTileTextureCoordinates(k);
        RefreshTileGeometry(k);
        RefreshTileHighlight(k);
        RefreshTileSurfaces(k);
    }
    m_SurfaceDirtyTiles.clear();
    m_GeometryDirtyTiles.clear();
    m_HighlightDirtyTiles.clear();
    m_DeepSeaDirtyTiles.clear();
    return true;
}
