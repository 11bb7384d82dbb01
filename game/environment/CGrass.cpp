/*
 * Plants grass blades on the corners of the world's ground grid and redraws them as the camera
 * moves. Build reads the settings, the table from ground surface to atlas row and the atlas
 * texture, then draws the size tables and the blades from one random sequence. Update picks what
 * the camera can see and rewrites the vertices of dynamic shapes through WriteBlade; Render sends
 * the light colour to the shader and draws what Update left active. The alpha-tested kind keeps a
 * shape for each square node of cells, while the blended kind fills one shape with blades sorted
 * by distance. Both hold one use of the atlas from a successful Build until Release.
 */
#include "game/environment/CGrass.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/ShaderFactory.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/NiVertexColorProperty.h"
#include "game/ai/AISystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/FormattedLog.h"
#include "game/world/GameObject.h"
#include "game/world/GroundGrid.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/World.h"
#include "platform/win32/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Shared by all grass objects. While it is empty, each object draws from its own m_Random.
std::function<int32_t()> g_random;

// These two names find both the settings item and the atlas graphic, so a change here moves both
// lookups.
constexpr const char* kGroup = "environment";
constexpr const char* kAtlas = "decals";

float Ground(float x, float y)
{
    // Stays 0 if the world writes no height for the point.
    float height = 0.0f;
    WORLD().GetHeightAt(x, y, height);
    return height;
}

// The unchecked cast holds because both Build methods create their shapes with
// NiTriShapeDynamicData. Keep it that way for a shape passed here.
NiTriShapeDynamicData* DataOf(NiTriShape* shape)
{
    return shape ? static_cast<NiTriShapeDynamicData*>(shape->GetModelData()) : nullptr;
}

// Run this after the last property is attached: UpdateProperties is what carries newly added
// properties into the state the shape is rendered with.
void UpdateShape(NiTriShape* shape)
{
    shape->UpdateAndPropagate(0.0f, true);
    shape->UpdateProperties();
    shape->UpdateEffects();
    shape->UpdateWorldBound();
}

void SetLightColor(float alphaBlend)
{
    const LightSystemImpl& lights = LIGHTSYSTEM();
    const float intensity = lights.GetMasterDimmer();
    const NiColor& ambient = lights.GetMasterAmbient();
    const NiColor& sun = lights.GetMasterDiffuse();
    // The light direction points away from the light, so a negative z means light from above;
    // light from below adds nothing. With dimmer 1, ambient 0.3, sun 0.8 and direction z -0.5, a
    // channel becomes 0.3 + 0.5 * 0.8 = 0.7.
    const float up = std::max(0.0f, -lights.GetMasterDirection().z);
    const float color[4] = {std::clamp(intensity * (ambient.r + up * sun.r), 0.0f, 1.0f),
                            std::clamp(intensity * (ambient.g + up * sun.g), 0.0f, 1.0f),
                            std::clamp(intensity * (ambient.b + up * sun.b), 0.0f, 1.0f), 1.0f};
    NiD3DShaderFactory::UpdateGlobalShaderConstant("LightColor", sizeof(color), color);
    const uint8_t blend = alphaBlend ? 1 : 0;
    NiD3DShaderFactory::UpdateGlobalShaderConstant("AlphaBlend", 1, &blend);
}

// Binds the "Grass" shader, which reads the atlas from shader map 0 and blends when the
// global "AlphaBlend" is set. Alpha-tested blades get their test either way. Without a shader
// (a shader folder that lacks it) the grass still shows through the fixed pipeline: the atlas
// as base map, the blades unlit and blended by their own property.
void BindGrassShader(NiTriShape& shape, NiTexturingProperty& texturing, NiTexture* atlas,
                     NiAlphaProperty* alpha)
{
    if (!alpha)
    {
        // No alpha property from the caller means alpha-tested grass, so the test is set up here.
        alpha = new NiAlphaProperty;
        alpha->SetAlphaTesting(true);
        alpha->SetTestMode(NiAlphaProperty::TEST_GREATER);
        alpha->SetTestRef(84);
        shape.AddProperty(alpha);
        // Cleared again so that the fallback below does not switch blending on for alpha-tested
        // blades; only a property handed in by the caller gets that.
        alpha = nullptr;
    }
    // Through the factory, which readies the shader and lays out the vertices for it.
    NiShader* shader = SHADERSYSTEM().GetShader(SHADER_GRASS);
    // If the factory cannot assign the shader, it is set on the shape directly. A null shader
    // takes this path too and leaves the shape to the fixed pipeline set up below.
    if (!shader || !ShaderFactory::AssignShader(&shape, shader))
        shape.SetShader(shader);
    if (shader)
        return;
    if (alpha)
        alpha->SetAlphaBlending(true);
    texturing.SetMap(NiTexturingProperty::BASE_INDEX,
                     new NiTexturingProperty::Map(atlas, NiTexturingProperty::WRAP_S_WRAP_T,
                                                  NiTexturingProperty::FILTER_BILERP, 0));
    texturing.SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    auto* colors = new NiVertexColorProperty;
    colors->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    colors->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    shape.AddProperty(colors);
    auto* material = new NiMaterialProperty;
    material->SetEmittance(NiColor(1.0f, 1.0f, 1.0f));
    shape.AddProperty(material);
}

bool CellOccupied(int32_t cell)
{
    return CELLPARTITIONSYSTEM().IsCellOccupied(cell);
}

// Returns null for a cell number outside the ground grid, so callers can pass a number they have
// not checked, but must test the result.
const GroundCell* CellRecord(int32_t cell)
{
    const std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
    return cell >= 0 && static_cast<size_t>(cell) < cells.size() ? &cells[size_t(cell)] : nullptr;
}
} // namespace

// Install a source before Build if it is to shape the tables and blades, since those are drawn
// only there. It must return values from 0 to 32767: the callers scale by 32767 and use remainders
// as table indices, which a negative number would break.
void CGrass::SetRandomSource(std::function<int32_t()> source)
{
    g_random = std::move(source);
}

int32_t CGrass::Random() const
{
    return g_random ? g_random() : m_Random.Next();
}

CGrass::~CGrass() = default;

// The first setting that cannot be read ends the load with false, and the members read before it
// keep their new values. The limits further down are applied only after the last setting was read.
bool CGrass::LoadSettings()
{
    if (!ConfigObject::ItemExists(kAtlas, kGroup))
        return false;
    ConfigObject item(kAtlas, kGroup);
    bool ok = false;
    m_Density = item.GetValue<uint8_t>("density", ok, m_Density);
    if (!ok)
        return false;
    m_Repeats = static_cast<uint32_t>(item.GetValue<int32_t>("repeats", ok, int32_t(m_Repeats)));
    if (!ok)
        return false;
    m_Height = static_cast<uint32_t>(item.GetValue<int32_t>("height", ok, int32_t(m_Height)));
    if (!ok)
        return false;
    m_Variation = item.GetValue<float>("variation", ok, m_Variation);
    if (!ok)
        return false;
    m_FarDistance = item.GetValue<float>("fardistance", ok, m_FarDistance);
    if (!ok)
        return false;
    m_HideDistance = item.GetValue<float>("hidedistance", ok, m_HideDistance);
    if (!ok)
        return false;
    m_TextureSize =
        static_cast<uint32_t>(item.GetValue<int32_t>("texturesize", ok, int32_t(m_TextureSize)));
    if (!ok)
        return false;
    m_CellsPerNodeSide = static_cast<uint32_t>(
        item.GetValue<int32_t>("numcellspergrassnodeside", ok, int32_t(m_CellsPerNodeSide)));
    if (!ok)
        return false;

    float size = 0.0f, edge = 0.0f;
    int32_t points = 0;
    WorldMeasures(size, points, edge);
    m_Density = std::min<uint8_t>(m_Density, 20);
    // Distances count by their size, so -2000 acts as 2000. The blended Build sizes its vertex
    // buffer for this same 3200 limit, so raise both together.
    m_HideDistance = std::min(std::fabs(m_HideDistance), 3200.0f);
    m_FarDistance = std::min(std::fabs(m_FarDistance), 2880.0f);
    // With a cell edge of 100 a blade's centre moves at most 50 from its grid corner along each
    // axis, no further than halfway to the next corner.
    m_Variation = std::min(std::fabs(m_Variation), edge * 0.5f);
    // The minimum of 1 matters for the divisions and remainders that follow: Random() % m_Repeats,
    // width / m_TextureSize, and the node count per side.
    m_Repeats = std::max(m_Repeats, 1u);
    m_Height = std::max(m_Height, 1u);
    m_TextureSize = std::max(m_TextureSize, 1u);
    m_CellsPerNodeSide = std::max(m_CellsPerNodeSide, 1u);
    // Sizes past any useful map: the node arithmetic stays within its integers.
    m_CellsPerNodeSide = std::min(m_CellsPerNodeSide, 4096u);
    return true;
}

// Fills the table from surface index to atlas row. Surfaces that no file gives a decalindex keep
// -1, which means no grass grows there. If two files land on the same index, the later one wins.
// Without any ground file the load fails, and with it Build.
bool CGrass::LoadDecalIndices()
{
    GroundSurfaceManager& surfaces = GROUNDSURFACEMANAGER();
    m_DecalIndices.assign(static_cast<size_t>(std::max(0, surfaces.GetSurfaceCount())), -1);
    ObjectDefinitionStore& store = DATA();
    const uint32_t files = store.CountObjectFiles("ground");
    if (files == 0)
        return false;
    for (uint32_t i = 0; i < files; ++i)
    {
        const std::string name = store.GetObjectFileName(i, "ground");
        if (name.empty() || !store.HasItem(name, "ground"))
            continue;
        ConfigObject item(name, "ground");
        if (!item.GetObject() || !item.GetObject()->HasVariable("decalindex"))
            continue;
        bool ok = false;
        const uint8_t decal = item.GetValue<uint8_t>("decalindex", ok, uint8_t(0));
        if (!ok)
            continue;
        // A name that is no ground surface lands on the first surface.
        const int32_t index = std::max(0, surfaces.FindSurfaceIndex(name)) % 256;
        if (static_cast<size_t>(index) < m_DecalIndices.size())
            m_DecalIndices[static_cast<size_t>(index)] = decal;
    }
    return true;
}

// Shared first half of both Build methods. On success the caller holds one use of the atlas and
// must give it back with ReleaseAtlas if it fails later; on failure nothing is left to give back.
NiPointer<NiTexture> CGrass::LoadTexture()
{
    if (!LoadSettings() || !LoadDecalIndices())
        return nullptr;
    GraphicDataImpl& data = GRAPHICDATA();
    // One use of the atlas per grass object, given back by Release.
    if (!data.LoadResource(kAtlas, kGroup))
    {
        data.ReleaseResource(kAtlas, kGroup);
        LOGFILES().m_File = u"Source/Grass";
        LOGFILES().m_Line = 180;
        shell::WriteDebugFormatted(false, u"load graphic data (#/#) failed", kGroup, kAtlas);
        return nullptr;
    }
    GraphicDataEntry* entry = data.FindEntry(kAtlas, kGroup);
    NiPointer<NiTexture> texture = entry ? entry->GetTexture() : nullptr;
    if (!texture || texture->GetHeight() == 0)
    {
        data.ReleaseResource(kAtlas, kGroup);
        return nullptr;
    }
    const uint32_t width = texture->GetWidth();
    // Texture rows are counted in fractions of the atlas height: a texture size of 64 in an atlas
    // 512 high gives 0.125.
    m_RowHeight = static_cast<float>(m_TextureSize) / static_cast<float>(texture->GetHeight());
    // At least one column, even when the atlas is narrower than m_TextureSize, because WriteBlade
    // divides by this count.
    m_Columns = std::max(1u, width / m_TextureSize);
    // The tables and then the blades of every build come from the same sequence.
    m_Random.Seed(kRandomSeed);
    // The order of the three draws per entry is part of the sequence: adding, dropping or swapping
    // one changes the tables and each blade that follows.
    for (int i = 0; i < 8; ++i)
    {
        const float height = static_cast<float>(m_Height);
        // Gives heights from 55% to 100% of m_Height. For a height of 100, a draw of 0 yields 55
        // and a draw of 32767 yields 100.
        m_BladeHeight[i] =
            0.55f * height + static_cast<float>(Random()) * (height - 0.55f * height) / 32767.0f;
        // A whole number from 1 to m_Repeats. It serves twice: as a factor of the blade's width in
        // MakeBlade and as the number of atlas columns the blade spans in WriteBlade.
        m_Width[i] = static_cast<float>(static_cast<uint32_t>(Random()) % m_Repeats + 1);
        m_Column[i] = static_cast<float>(static_cast<uint32_t>(Random()) % m_Columns);
    }
    return texture;
}

void CGrass::ReleaseAtlas()
{
    GRAPHICDATA().ReleaseResource(kAtlas, kGroup);
}

void CGrass::WorldMeasures(float& size, int32_t& points, float& cellEdge)
{
    const World& world = WORLD();
    size = world.GetWorldSize();
    points = world.GetGrid().width;
    // A side with n points has n - 1 edges: size 25600 with 257 points gives 100. With one point
    // or none the whole size is used, which avoids a division by zero.
    cellEdge = points > 1 ? size / static_cast<float>(points - 1) : size;
}

// Makes one upright quad near a grid corner: four table variants, a random offset, a random
// direction for the base line, and the ground height under both base points. The caller still has
// to set quad.cell. The number and order of the draws fix how later blades look, so keep them
// unchanged to keep the same field.
CGrass::GrassQuad CGrass::MakeBlade(float cornerX, float cornerY, bool alphaBlend) const
{
    GrassQuad quad;
    quad.columnVariant = static_cast<uint8_t>(Random() % 8);
    quad.heightVariant = static_cast<uint8_t>(Random() % 8);
    quad.widthVariant = static_cast<uint8_t>(Random() % 8);
    quad.swayVariant = static_cast<uint8_t>(Random() % 8);
    // The alpha-tested kind uses up one number here without reading it, so its offsets come one
    // step later in the sequence than those of the blended kind.
    if (!alphaBlend)
        Random();
    const float offsetX =
        -m_Variation + static_cast<float>(Random()) * 2.0f * m_Variation / 32767.0f;
    const float offsetY =
        -m_Variation + static_cast<float>(Random()) * 2.0f * m_Variation / 32767.0f;
    // Half the base length. Anything shorter than 25 becomes -25, so a base is at least 50 long;
    // the minus sign only swaps its two ends. Width 1 and height 40 give 20, which turns into -25.
    float half = m_Width[quad.widthVariant] * m_BladeHeight[quad.heightVariant] * 0.5f;
    if (half > -25.0f && half < 25.0f)
        half = -25.0f;
    // Both forms spread the draw over a full turn; they differ only in how the factor is put
    // together.
    const double angle =
        alphaBlend ? static_cast<double>(Random()) * 2.0 * std::numbers::pi / 32767.0
                   : static_cast<double>(Random()) * (360.0 / 32767.0) * std::numbers::pi / 180.0;
    const float vx = static_cast<float>(half * std::cos(angle));
    const float vy = static_cast<float>(half * std::sin(angle));
    // Blended blades start 2 units below the ground. Alpha-tested ones start level with it and get
    // the same 2 units when Update fetches their heights.
    const float lower = alphaBlend ? 2.0f : 0.0f;
    quad.base1[0] = cornerX + vx + offsetX;
    quad.base1[1] = cornerY + vy + offsetY;
    quad.base1[2] = Ground(quad.base1[0], quad.base1[1]) - lower;
    quad.base2[0] = cornerX - vx + offsetX;
    quad.base2[1] = cornerY - vy + offsetY;
    quad.base2[2] = Ground(quad.base2[0], quad.base2[1]) - lower;
    const float dx = quad.base2[0] - quad.base1[0];
    const float dy = quad.base2[1] - quad.base1[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.000001f)
    {
        // The lean runs along the base line and is a tenth of the blade height long: a blade of 60
        // sways up to 6 units each way, as the sway factor runs from -1 to 1.
        const float scale = m_BladeHeight[quad.heightVariant] * 0.1f / length;
        quad.lean[0] = dx * scale;
        quad.lean[1] = dy * scale;
    }
    return quad;
}

// Refreshes eight cosine waves from game time, and each blade follows the one its swayVariant
// names. Entry 0 repeats after about 50 seconds and entry 7 after about 6.3, so neighbouring
// blades do not move in step. Update must call this before it writes blades.
void CGrass::UpdateSwayTable()
{
    const AISystemImpl& ai = AISYSTEM();
    const double time = static_cast<double>(ai.GetTickCount()) * ai.GetSecondsPerTick();
    for (int k = 1; k <= 8; ++k)
        m_Sway[k - 1] = static_cast<float>(std::cos(k * time * 0.125));
}

bool CGrass::CellUnderWater(int32_t cell)
{
    return !WORLD().IsCellDry(cell);
}

// Returns the atlas row for the surface shown on the cell, or -1 if the cell is outside the grid,
// shows no surface, or shows one without a row. The callers treat -1 as a cell without grass.
int32_t CGrass::DecalIndexOfCell(int32_t cell) const
{
    const GroundCell* record = CellRecord(cell);
    if (!record || record->shownSurface < 0 ||
        static_cast<size_t>(record->shownSurface) >= m_DecalIndices.size())
        return -1;
    return m_DecalIndices[static_cast<size_t>(record->shownSurface)];
}

// Writes four vertices starting at v: the two base points, then the two top points in reverse
// order, which is the order the index pattern expects. The caller makes sure four slots are free,
// sets the active counts and flags the data as changed.
void CGrass::WriteBlade(const GrassQuad& quad, float z1, float z2, float scale, int32_t decal,
                        NiTriShape* shape, uint32_t v) const
{
    NiTriShapeDynamicData* data = DataOf(shape);
    NiPoint3* positions = data->GetVertices();
    NiPoint2* coords = data->GetTextures();
    const float top = scale * m_BladeHeight[quad.heightVariant];
    positions[v] = NiPoint3(quad.base1[0], quad.base1[1], z1);
    positions[v + 1] = NiPoint3(quad.base2[0], quad.base2[1], z2);
    positions[v + 2] = NiPoint3(quad.base2[0], quad.base2[1], z2 + top);
    positions[v + 3] = NiPoint3(quad.base1[0], quad.base1[1], z1 + top);
    // The inset of 0.01 keeps texture filtering from picking up the neighbouring rows. Decal 2
    // with a row height of 0.125 spans 0.26 at the top of the blade to 0.365 at its base.
    const float row = static_cast<float>(decal) * m_RowHeight;
    const float left = m_Column[quad.columnVariant] / static_cast<float>(m_Columns);
    // May pass 1 and then relies on the texture wrapping: column 7 of 8 with width 3 runs from
    // 0.875 to 1.25.
    const float right = left + m_Width[quad.widthVariant] / static_cast<float>(m_Columns);
    coords[v] = NiPoint2(left, row + m_RowHeight - 0.01f);
    coords[v + 1] = NiPoint2(right, row + m_RowHeight - 0.01f);
    coords[v + 2] = NiPoint2(right, row + 0.01f);
    coords[v + 3] = NiPoint2(left, row + 0.01f);
    if (m_Animated)
    {
        const float sway = m_Sway[quad.swayVariant];
        // Only the top two vertices move, so the base stays planted.
        for (uint32_t k : {v + 2, v + 3})
        {
            positions[k].x += quad.lean[0] * sway;
            positions[k].y += quad.lean[1] * sway;
        }
    }
}

// ---- alpha-tested grass ------------------------------------------------------------------------

// The atlas is given back by Release, which the plant system calls before it lets a grass go;
// the destructor touches no other system, so a grass left at process exit ends quietly.
CAlphaTestGrass::~CAlphaTestGrass()
{
    m_Nodes.clear();
}

// Cuts the grid into square nodes of m_CellsPerNodeSide corners a side and gives each its own
// shape. Blades are only placed here; their positions reach the vertex arrays in Update.
bool CAlphaTestGrass::Build()
{
    NiPointer<NiTexture> atlas = LoadTexture();
    if (!atlas)
        return false;
    float size = 0.0f, edge = 0.0f;
    int32_t points = 0;
    WorldMeasures(size, points, edge);
    const IAPGrid2D<int32_t>& grid = WORLD().GetGrid();
    const auto n = static_cast<int64_t>(m_CellsPerNodeSide);
    // Rounds up so that the last corners get a node as well: 257 points with 16 per node give 272
    // / 16 = 17 nodes a side.
    const int64_t nodesPerSide = (points + n - 1) / n;
    const int64_t half = n / 2;
    // Half the diagonal of a node: 16 cells of edge 100 give 800 * 1.414, about 1131.
    const float radius = std::sqrt(2.0f * std::pow(static_cast<float>(half) * edge, 2.0f));
    const int64_t blades = int64_t(m_Density) * n * n;
    // Vertex indices have 16 bits. At density 20 a node can be 28 cells wide (62720 vertices) but
    // not 29 (67280). The atlas is given back here because Release skips an object whose m_Built
    // is not set.
    if (4 * blades > 65535)
    {
        ReleaseAtlas();
        return false;
    }
    for (int64_t i = 0; i < nodesPerSide; ++i)
        for (int64_t j = 0; j < nodesPerSide; ++j)
        {
            auto node = std::make_unique<GrassNode>();
            node->centre[0] = static_cast<float>(j * n + half) * edge;
            node->centre[1] = static_cast<float>(i * n + half) * edge;
            node->centre[2] = Ground(node->centre[0], node->centre[1]);
            node->radius = radius;
            // Sized for a full node. The shape data takes over these arrays and frees them, so
            // they must not be deleted here.
            auto* positions = new NiPoint3[size_t(4 * blades)];
            auto* coords = new NiPoint2[size_t(4 * blades)];
            auto* list = new uint16_t[size_t(6 * blades)];
            uint32_t b = 0;
            for (int64_t r = i * n; r < i * n + n; ++r)
                for (int64_t k = j * n; k < j * n + n; ++k)
                {
                    // Nodes on the far edges reach past the grid. With 257 points and 16 per node,
                    // the last one starts at 256 and keeps a single column. Such nodes hold fewer
                    // quads than their arrays have room for, which is why Update sets active
                    // counts.
                    if (k < 0 || k >= grid.width || r < 0 || r >= grid.height ||
                        k + r * grid.width >= grid.cellCount)
                        continue;
                    const float x = static_cast<float>(k) * grid.invWidthMinusOne * size;
                    const float y = static_cast<float>(r) * grid.invHeightMinusOne * size;
                    for (uint32_t d = 0; d < m_Density; ++d, ++b)
                    {
                        const uint16_t first = static_cast<uint16_t>(4 * b);
                        const uint16_t indices[6] = {
                            first, uint16_t(first + 1), uint16_t(first + 2),
                            first, uint16_t(first + 2), uint16_t(first + 3)};
                        // Two triangles per blade over vertices 0, 1, 2 and 0, 2, 3. The pattern
                        // does not depend on which blade fills the slot, so Update can pack the
                        // surviving blades at the front without touching the list.
                        std::copy(indices, indices + 6, list + 6 * b);
                        GrassQuad quad = MakeBlade(x, y, false);
                        quad.cell = static_cast<int32_t>(k + r * grid.width);
                        const float repeats = static_cast<float>(m_Repeats);
                        coords[4 * b] = NiPoint2(0.0f, m_RowHeight);
                        coords[4 * b + 1] = NiPoint2(repeats, m_RowHeight);
                        coords[4 * b + 2] = NiPoint2(repeats, 0.0f);
                        coords[4 * b + 3] = NiPoint2(0.0f, 0.0f);
                        node->quads.push_back(quad);
                    }
                }
            auto* data = new NiTriShapeDynamicData(static_cast<uint16_t>(4 * blades), positions,
                                                   nullptr, nullptr, coords, 1, 0,
                                                   static_cast<uint16_t>(2 * blades), list, 0, 0);
            data->SetConsistency(NiGeometryData::CONSISTENCY_MUTABLE);
            // Given by hand, since the vertices have no positions yet from which a bound could be
            // computed.
            data->SetBound(BoundingSphere(
                NiPoint3(node->centre[0], node->centre[1], node->centre[2]), node->radius));
            node->shape = new NiTriShape(data);
            auto* texturing = new NiTexturingProperty;
            auto* map = new NiTexturingProperty::ShaderMap;
            map->SetTexture(atlas);
            texturing->SetShaderMap(0, map);
            node->shape->AddProperty(texturing);
            BindGrassShader(*node->shape, *texturing, atlas, nullptr);
            UpdateShape(node->shape);
            m_Nodes.push_back(std::move(node));
        }
    m_Built = true;
    return true;
}

void CAlphaTestGrass::Release()
{
    // The shapes refer to the atlas texture, so they go before the atlas is given back. m_Built
    // then keeps a second call from giving it back twice.
    m_Nodes.clear();
    if (m_Built)
    {
        ReleaseAtlas();
        m_Built = false;
    }
}

// The set of cells is ignored: for these two kinds of change each node is marked, and Update
// rereads its ground heights the next time it is filled.
bool CAlphaTestGrass::OnCellsChanged(int32_t kind, const std::set<int32_t>&)
{
    if (kind == 0 || kind == 1)
        for (auto& node : m_Nodes)
            node->refresh = true;
    return true;
}

bool CAlphaTestGrass::Update(NiCamera* camera)
{
    if (!camera)
        return false;
    m_Refilled = 0;
    m_HeightFetches = 0;
    UpdateSwayTable();
    const NiPoint3& eye = camera->GetWorldLocation();
    for (auto& nodePointer : m_Nodes)
    {
        GrassNode& node = *nodePointer;
        const float dx = node.centre[0] - eye.x;
        const float dy = node.centre[1] - eye.y;
        const float dz = node.centre[2] - eye.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Says whether this refill must ask the world for ground heights. A refill that serves
        // only the sway reuses the heights stored in the quads, so an animated field does not
        // query the ground for each blade in each frame.
        bool fetch = true;
        if (d == node.lastDistance && !node.refresh)
        {
            fetch = false;
            if (!m_Animated)
                continue;
        }
        node.lastDistance = d;
        node.visible =
            d < m_HideDistance &&
            ObjectInViewSides(*camera, NiPoint3(node.centre[0], node.centre[1], node.centre[2]),
                              node.radius);
        if (!node.visible)
        {
            // Forgetting completeness here makes the node refill once it comes back into view.
            node.complete = false;
            continue;
        }
        float fade = 1.0f;
        if (d > m_FarDistance)
        {
            node.complete = false;
            // Blades shrink to nothing between the two distances: with 2000 and 2500, a node at
            // 2250 gets 0.5. The divisor is positive because d lies strictly between them here.
            // Dropping complete makes the node refill as the fade changes.
            fade = 1.0f - (d - m_FarDistance) / (m_HideDistance - m_FarDistance);
        }
        if (node.complete && !node.refresh)
        {
            fetch = false;
            if (!m_Animated)
                continue;
        }
        node.complete = true;
        node.refresh = false;
        ++m_Refilled;
        if (fetch)
            ++m_HeightFetches;

        NiTriShapeDynamicData* data = DataOf(node.shape);
        // Starts from nothing, so a node whose cells are all skipped ends with no active vertices
        // and Render passes over it.
        data->SetActiveVertexCount(0);
        data->SetActiveTriangleCount(0);
        float zmax = -100000.0f;
        uint32_t v = 0;
        for (GrassQuad& quad : node.quads)
        {
            if (CellOccupied(quad.cell) || CellUnderWater(quad.cell))
                continue;
            const int32_t decal = DecalIndexOfCell(quad.cell);
            if (decal == -1)
                continue;
            const GroundCell* record = CellRecord(quad.cell);
            const float a = record->layer[0];
            // From 0.5 on, the factor 1 - 2a below would be zero or negative and flatten the blade
            // or turn it over.
            if (a >= 0.5f)
                continue;
            const float b = record->decay;
            // For example a = 0.25, a fade of 0.5 and b = 0.2 give 0.5 * 0.5 * 0.8 = 0.2 of the
            // blade's height.
            const float scale = (1.0f - 2.0f * a) * fade * (1.0f - b);
            if (fetch)
            {
                quad.base1[2] = Ground(quad.base1[0], quad.base1[1]) - 2.0f;
                quad.base2[2] = Ground(quad.base2[0], quad.base2[1]) - 2.0f;
            }
            WriteBlade(quad, quad.base1[2], quad.base2[2], scale, decal, node.shape, v);
            zmax = std::max(zmax, quad.base1[2]);
            v += 4;
        }
        if (v > 0)
        {
            // The highest base point becomes the node's new centre height, which the distance and
            // view tests use from the next Update on.
            node.centre[2] = zmax;
            data->SetBound(BoundingSphere(NiPoint3(node.centre[0], node.centre[1], node.centre[2]),
                                          node.radius));
            // Four vertices make two triangles, hence half the vertex count.
            data->SetActiveTriangleCount(static_cast<uint16_t>(v / 2));
            data->SetActiveVertexCount(static_cast<uint16_t>(v));
            data->FlagAsChanged(0x29);
            node.shape->UpdateAndPropagate(0.0f, true);
            node.shape->UpdateWorldBound();
        }
    }
    return true;
}

void CAlphaTestGrass::Render(NiCamera* camera)
{
    if (!camera)
        return;
    SetLightColor(false);
    NiRenderer* renderer =
        camera->GetRenderer() ? camera->GetRenderer() : NiRenderer::GetRenderer();
    if (!renderer)
        return;
    bool open = false;
    for (auto& node : m_Nodes)
    {
        NiTriShapeDynamicData* data = DataOf(node->shape);
        if (!node->visible || !data || data->GetActiveVertexCount() == 0)
            continue;
        // The batch opens at the first node worth drawing, so no empty batch is sent. It takes
        // that node's property state for all the others, which works because Build gives each node
        // the same properties; a property set on single nodes would not show.
        if (!open)
        {
            renderer->BeginBatch(node->shape->GetPropertyState(), nullptr);
            open = true;
        }
        renderer->BatchRenderShape(node->shape, 0, nullptr, 0, 0);
    }
    if (open)
        renderer->EndBatch();
}

// ---- alpha-blended grass -----------------------------------------------------------------------

CAlphaBlendGrass::~CAlphaBlendGrass()
{
    m_Shape = nullptr;
}

// Makes one shape for the whole map, with room for the blades that can be in view at once, and a
// separate store of all blades by cell. Update copies from the store into the shape.
bool CAlphaBlendGrass::Build()
{
    NiPointer<NiTexture> atlas = LoadTexture();
    if (!atlas)
        return false;
    float size = 0.0f, edge = 0.0f;
    int32_t points = 0;
    WorldMeasures(size, points, edge);
    const IAPGrid2D<int32_t>& grid = WORLD().GetGrid();
    const int64_t cells = int64_t(points) * points;
    m_Blades.clear();
    m_Cells.clear();
    // Cells within 3200 units, plus one. Update draws only the half circle ahead of the camera,
    // about 1.57 * e * e cells, so 2 * e * e leaves room. With edge 100, e is 33: density 7 needs
    // 60984 vertices and fits the 16-bit indices, density 8 needs 69696 and makes Build fail.
    const int64_t e = static_cast<int64_t>(std::floor(3200.0f / edge + 1.0f));
    const int64_t quads = 2 * int64_t(m_Density) * e * e;
    const int64_t vertices = 4 * quads;
    if (vertices > 65535)
    {
        ReleaseAtlas();
        return false;
    }
    m_Blades.reserve(size_t(cells) * m_Density);
    m_Cells.reserve(size_t(cells));
    auto* positions = new NiPoint3[size_t(vertices)];
    auto* coords = new NiPoint2[size_t(vertices)];
    auto* colors = new NiColorA[size_t(vertices)];
    auto* list = new uint16_t[size_t(6 * quads)];
    for (int64_t v = 0; v < vertices; ++v)
    {
        coords[v] = NiPoint2(0.0f, 0.0f);
        colors[v] = NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    auto* data =
        new NiTriShapeDynamicData(static_cast<uint16_t>(vertices), positions, nullptr, colors,
                                  coords, 1, 0, static_cast<uint16_t>(2 * quads), list, 0, 0);
    data->SetConsistency(NiGeometryData::CONSISTENCY_MUTABLE);
    // Centred on the map with a radius of twice its size. Update does not set a new bound, so this
    // one has to cover grass anywhere on the map.
    data->SetBound(BoundingSphere(NiPoint3(size / 2.0f, size / 2.0f, 0.0f), 2.0f * size));
    m_Shape = new NiTriShape(data);
    auto* texturing = new NiTexturingProperty;
    auto* map = new NiTexturingProperty::ShaderMap;
    map->SetTexture(atlas);
    texturing->SetShaderMap(0, map);
    m_Shape->AddProperty(texturing);
    // Passing this property to BindGrassShader keeps it from adding an alpha test of its own and
    // lets the fallback turn blending on.
    auto* alpha = new NiAlphaProperty;
    alpha->SetFlags(0x20EC);
    alpha->SetTestRef(0);
    m_Shape->AddProperty(alpha);
    BindGrassShader(*m_Shape, *texturing, atlas, alpha);
    UpdateShape(m_Shape);

    for (int64_t i = 0; i < cells; ++i)
    {
        // m_Cells[i] must belong to ground cell i, because OnCellsChanged and Update look it up by
        // cell number. Numbers past the grid therefore still get an entry, placed at column and
        // row -1.
        int32_t column = -1, row = -1;
        if (i < grid.cellCount)
        {
            column = static_cast<int32_t>(i % grid.width);
            row = static_cast<int32_t>(i / grid.width);
        }
        const float x = static_cast<float>(column) * grid.invWidthMinusOne * size;
        const float y = static_cast<float>(row) * grid.invHeightMinusOne * size;
        GrassCell cell;
        for (uint32_t d = 0; d < m_Density; ++d)
        {
            // Cells and draw entries refer to blades by index, so m_Blades must not be reordered
            // after this; Update sorts the draw list instead.
            cell.blades.push_back(static_cast<int32_t>(m_Blades.size()));
            GrassQuad quad = MakeBlade(x, y, true);
            quad.cell = static_cast<int32_t>(i);
            m_Blades.push_back(quad);
        }
        m_Cells.push_back(std::move(cell));
    }
    m_Built = true;
    return true;
}

void CAlphaBlendGrass::Release()
{
    if (!m_Built)
        return;
    m_Shape = nullptr;
    ReleaseAtlas();
    m_Built = false;
}

// Unlike the alpha-tested kind, this marks only the listed cells and only for kind 1. Cells
// outside the table are ignored.
bool CAlphaBlendGrass::OnCellsChanged(int32_t kind, const std::set<int32_t>& cells)
{
    if (kind == 1)
        for (int32_t cell : cells)
            if (cell >= 0 && static_cast<size_t>(cell) < m_Cells.size())
                m_Cells[size_t(cell)].refresh = 1;
    return true;
}

// Gathers cells that can bear grass, lie ahead of the camera and are closer than radius, paired
// with their flat distance in world units. Returns false if there are none or the world has no
// size.
bool CAlphaBlendGrass::CollectVisibleCells(std::vector<std::pair<int32_t, float>>& cells, float x,
                                           float y, float radius, float dx, float dy) const
{
    cells.clear();
    float size = 0.0f, edge = 0.0f;
    int32_t points = 0;
    WorldMeasures(size, points, edge);
    if (!(size > 0.0f) || !(edge > 0.0f))
        return false;
    const IAPGrid2D<int32_t>& grid = WORLD().GetGrid();
    int32_t cameraColumn = 0, cameraRow = 0;
    grid.ToCell(x / size, y / size, cameraColumn, cameraRow);
    // Bounds the search square: radius 3000 with edge 200 gives 15, so 31 by 31 cells are tested.
    // Clamping before the conversion keeps the loops finite for any ratio.
    const int32_t k = static_cast<int32_t>(std::clamp(std::floor(radius / edge), 0.0f, 4096.0f));
    cells.reserve(size_t(2) * size_t(k) * size_t(k));
    const float normalized = radius / size;
    for (int32_t column = cameraColumn - k; column <= cameraColumn + k; ++column)
        for (int32_t row = cameraRow - k; row <= cameraRow + k; ++row)
        {
            const int32_t index = grid.GetIndex(column, row);
            if (index < 0 || index >= grid.cellCount)
                continue;
            if (DecalIndexOfCell(index) == -1 || CellOccupied(index) || CellUnderWater(index))
                continue;
            const float u = static_cast<float>(column) * grid.invWidthMinusOne - x / size;
            const float v = static_cast<float>(row) * grid.invHeightMinusOne - y / size;
            const float distance = std::sqrt(u * u + v * v);
            // Positions here are fractions of the map size, so the radius was divided by it too.
            // The dot product with the view direction drops cells beside or behind the camera.
            if (u * dx + v * dy > 0.0f && distance < normalized)
                cells.emplace_back(index, distance * size);
        }
    return !cells.empty();
}

// Works in two passes: the first turns visible cells into a draw list and thins out distant ones,
// the second writes the sorted list into the shape. Ground heights are read again only for cells
// marked by OnCellsChanged.
bool CAlphaBlendGrass::Update(NiCamera* camera)
{
    if (!camera || !m_Shape)
        return false;
    const NiPoint3& eye = camera->GetWorldLocation();
    const NiPoint3& direction = camera->GetWorldDirection();
    if (!CollectVisibleCells(m_Visible, eye.x, eye.y, m_HideDistance, direction.x, direction.y))
        return false;
    UpdateSwayTable();

    m_DrawList.clear();
    m_DrawList.reserve(m_Visible.size() * m_Density);
    const float quarter = m_FarDistance * 0.25f;
    const float half = m_FarDistance * 0.5f;
    const uint8_t halfDensity = static_cast<uint8_t>(m_Density / 2);
    for (const auto& [cellIndex, d] : m_Visible)
    {
        if (static_cast<size_t>(cellIndex) >= m_Cells.size())
            continue;
        GrassCell& cell = m_Cells[size_t(cellIndex)];
        uint8_t quota = m_Density;
        float cellFade = 1.0f;
        // With a far distance of 2000, cells up to 500 show all blades at full strength. From 500
        // to 1000 the later half of a cell's blades fades out (0.5 at 750), and beyond 1000 only
        // half are listed.
        if (d > quarter)
        {
            if (d > half)
            {
                // A marked cell keeps its full quota so that the blades normally left out get
                // their heights read too; a fade of 0 keeps those invisible.
                if (cell.refresh)
                    cellFade = 0.0f;
                else
                    quota = halfDensity;
            }
            else
                cellFade = std::max(0.0f, 1.0f - (d - quarter) / (half - quarter));
        }
        for (int32_t bladeIndex : cell.blades)
        {
            const GrassQuad& blade = m_Blades[size_t(bladeIndex)];
            const float cx = (blade.base1[0] + blade.base2[0]) * 0.5f - eye.x;
            const float cy = (blade.base1[1] + blade.base2[1]) * 0.5f - eye.y;
            const float cz = (blade.base1[2] + blade.base2[2]) * 0.5f - eye.z;
            const float d3 = std::sqrt(cx * cx + cy * cy + cz * cz);
            float fade = 1.0f;
            if (d3 >= m_HideDistance)
            {
                // Beyond the hide distance a blade is listed only if its cell waits for new
                // heights.
                if (!cell.refresh)
                    continue;
                fade = 0.0f;
            }
            // The quota counts down. With density 10, the first five blades see 10 to 6 and keep
            // their fade, and the last five see 5 to 1 and take the cell's. A cell that starts at
            // half quota takes cellFade for each blade, which is 1 there.
            if (quota <= halfDensity)
                fade = cellFade;
            m_DrawList.push_back({cellIndex, bladeIndex, d3, fade, cell.refresh != 0});
            if (quota == 1)
                break;
            --quota; // a quota of 0 wraps to 255 and does not end the cell
        }
        // Safe to clear now because each entry carries its own copy of the flag to the second
        // pass.
        cell.refresh = 0;
    }
    // Farthest first, since blended blades must be drawn over those behind them.
    std::sort(m_DrawList.begin(), m_DrawList.end(),
              [](const GrassDrawEntry& a, const GrassDrawEntry& b)
              { return a.distance > b.distance; });

    NiTriShapeDynamicData* data = DataOf(m_Shape);
    data->SetActiveVertexCount(0);
    data->SetActiveTriangleCount(0);
    NiColorA* colors = data->GetColors();
    uint16_t* list = const_cast<uint16_t*>(data->GetTriList());
    const uint32_t capacity = data->GetVertexCount();
    uint32_t v = 0;
    for (const GrassDrawEntry& entry : m_DrawList)
    {
        // Build fixed the size of the arrays, so the loop ends before a blade that would not fit
        // whole.
        if (v + 4 > capacity)
            break;
        const GroundCell* record = CellRecord(entry.cell);
        if (!record)
            continue;
        const float a = record->layer[0];
        if (a >= 0.5f)
            continue;
        const float b = record->decay;
        const float distanceFade =
            entry.distance > m_FarDistance
                ? 1.0f - (entry.distance - m_FarDistance) / (m_HideDistance - m_FarDistance)
                : 1.0f;
        // Distance acts on the vertex alpha here, whereas the alpha-tested kind shrinks its
        // blades. That is why scale below has no distance factor.
        const float alpha = distanceFade * entry.fade;
        for (uint32_t k = 0; k < 4; ++k)
            colors[v + k] = NiColorA(1.0f, 1.0f, 1.0f, alpha);
        const float scale = (1.0f - 2.0f * a) * (1.0f - b);
        GrassQuad& blade = m_Blades[size_t(entry.blade)];
        if (entry.refresh)
        {
            // Stored back into m_Blades, so the new heights last until the cell is marked again.
            blade.base1[2] = Ground(blade.base1[0], blade.base1[1]) - 2.0f;
            blade.base2[2] = Ground(blade.base2[0], blade.base2[1]) - 2.0f;
        }
        const int32_t decal = DecalIndexOfCell(entry.cell);
        WriteBlade(blade, blade.base1[2], blade.base2[2], scale, decal < 0 ? 0 : decal, m_Shape, v);
        const uint16_t first = static_cast<uint16_t>(v);
        const uint16_t indices[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                     first, uint16_t(first + 2), uint16_t(first + 3)};
        // Each blade slot owns six indices: v = 8 is the third blade and starts at index 12. Build
        // leaves the list unfilled, so it has to be written here.
        std::copy(indices, indices + 6, list + (v / 4) * 6);
        v += 4;
    }
    data->SetActiveTriangleCount(static_cast<uint16_t>(v / 2));
    data->SetActiveVertexCount(static_cast<uint16_t>(v));
    data->FlagAsChanged(0x3d);
    m_Shape->UpdateAndPropagate(0.0f, true);
    return true;
}

void CAlphaBlendGrass::Render(NiCamera* camera)
{
    if (!camera || !m_Shape)
        return;
    // The shader constants are global and the other kind of grass sets them too, so they are sent
    // before each draw.
    SetLightColor(true);
    NiTriShapeDynamicData* data = DataOf(m_Shape);
    if (data->GetActiveTriangleCount() > 0)
        m_Shape->Cull(*camera);
}

// The caller owns the result, which is not built yet: Build has to succeed before Update and
// Render have anything to show.
std::unique_ptr<CGrass> PlantSystemImpl::MakeGameGrass(bool alphaBlend)
{
    if (alphaBlend)
        return std::make_unique<CAlphaBlendGrass>();
    return std::make_unique<CAlphaTestGrass>();
}
