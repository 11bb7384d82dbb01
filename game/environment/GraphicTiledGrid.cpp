/*
 * Cuts the square world into tile meshes and hangs them under one root node. Setup drives the
 * build: it drops the old grid, makes a root, picks the layout in ComputeSetupData, sizes the two
 * index grids from it and lets CreateTiles make the quadtree nodes and the tiles. One grid numbers
 * the tiles, the other the vertices inside a tile, so both must fit the layout before CreateTiles
 * runs. The methods that add normals, colours and texture sets work on finished tiles and
 * therefore come after Setup.
 */
#include "game/environment/GraphicTiledGrid.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiIntegersExtraData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriStripsData.h"
#include "engine/main/ShaderFactory.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/graphics/GraphicUtil.h"
#include "game/world/World.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

namespace
{
// At most 32 x 32 = 1024 vertices per tile, so that the vertex indices and the triangle count (62
// x 31 = 1922) fit the 16-bit types CreateTiles casts them to.
constexpr int32_t kMaxVerticesPerTileSide = 32;
// Selective update with transforms and controllers, not rigid.
constexpr uint16_t kSelectiveSet = NiAVObject::SELECTIVE_UPDATE_MASK |
                                   NiAVObject::SELECTIVE_XFORMS_MASK |
                                   NiAVObject::SELECTIVE_PROP_CONTROLLER_MASK;

// Stamps file and line on the shared log, so the error has to be logged on the returned object at
// once: the next call overwrites both fields.
LogFiles& LogAt(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u"GraphicTiledGrid";
    log.m_Line = line;
    return log;
}

NiNode* NewGridNode()
{
    NiNode* node = new (std::nothrow) NiNode(0);
    if (!node)
        return nullptr;
    uint16_t flags = node->GetFlags();
    flags = static_cast<uint16_t>((flags | kSelectiveSet) & ~NiAVObject::SELECTIVE_RIGID_MASK);
    node->SetFlags(flags);
    node->SetTranslate(NiPoint3(0.0f, 0.0f, 0.0f));
    return node;
}
} // namespace

GraphicTiledGrid::GraphicTiledGrid() = default;

GraphicTiledGrid::~GraphicTiledGrid()
{
    Release();
}

// Tries tile counts upwards and stops at the first that divides the cells evenly and keeps a tile
// within the vertex limit. 257 vertices are 256 cells: 1, 2, 4 and 8 tiles give 257, 129, 65 and
// 33 vertices per tile side, too many, so the result is T = 16 and V = 17. A prime cell count
// above 31 ends with one cell per tile: 38 vertices give T = 37 and V = 2.
void GraphicTiledGrid::ComputeSetupData(int32_t verticesPerSide)
{
    if (verticesPerSide <= 1)
    {
        m_TilesPerSide = 0;
        m_VerticesPerTileSide = 0;
        return;
    }
    const int32_t cells = verticesPerSide - 1;
    for (int32_t t = 1; t <= cells; ++t)
    {
        if (cells % t != 0)
            continue;
        const int32_t v = cells / t + 1;
        if (v <= kMaxVerticesPerTileSide)
        {
            m_TilesPerSide = t;
            m_VerticesPerTileSide = v;
            return;
        }
    }
}

bool GraphicTiledGrid::Setup(float size, int32_t verticesPerSide, uint16_t dataFlags,
                             const char* shaderName)
{
    // The old root leaves its parent here and the new one is attached to nothing, so after a
    // rebuild the owner has to hang the grid into its scene again.
    Release();
    if (!CreateRoot())
        return false;
    ComputeSetupData(verticesPerSide);
    // Keeps CreateTiles from dividing by T = 0; m_Tiles stays empty, so GetTileCount answers 0.
    if (m_TilesPerSide <= 0 || m_VerticesPerTileSide <= 1)
        return true;
    m_TileGrid = IAPGrid2D<int32_t>(m_TilesPerSide);
    m_VertexGrid = IAPGrid2D<int32_t>(m_VerticesPerTileSide);
    // A grid whose tiles could not all be built is of no use to the viewers: they would draw
    // holes. The tiles made so far stay, as after any failure.
    if (!CreateTiles(size, dataFlags, shaderName))
        return false;
    m_Root->UpdateAndPropagate(0.0f, true);
    m_Root->UpdateProperties();
    m_Root->UpdateEffects();
    m_Root->UpdateLocalBound();
    return true;
}

bool GraphicTiledGrid::CreateRoot()
{
    m_Root = NewGridNode();
    return m_Root != nullptr;
}

void GraphicTiledGrid::Release()
{
    m_Tiles.clear();
    if (m_Root)
    {
        // The parent holds a reference of its own; without the detach the old meshes would stay in
        // its scene after m_Root is cleared.
        if (NiNode* parent = m_Root->GetParent())
            parent->DetachChild(m_Root);
        m_Root = nullptr;
    }
    m_FirstTile = nullptr;
}

NiPointer<NiNode> GraphicTiledGrid::GetRoot() const
{
    return m_Root;
}

NiPointer<NiTriStrips> GraphicTiledGrid::GetTile(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Tiles.size())
        return nullptr;
    return m_Tiles[static_cast<size_t>(index)];
}

bool GraphicTiledGrid::IsTileVisible(const NiCamera* culler, const NiTriStrips* tile)
{
    if (!culler || !tile)
        return true;
    const BoundingSphere& bound = tile->GetWorldBound();
    return ObjectInViewSides(*culler, bound.m_Center, bound.m_fRadius);
}

void GraphicTiledGrid::CreateTileNormals()
{
    for (const NiPointer<NiTriStrips>& tile : m_Tiles)
        if (tile && tile->GetModelData())
            tile->GetModelData()->CreateNormals(true);
}

void GraphicTiledGrid::CreateTileColors()
{
    for (const NiPointer<NiTriStrips>& tile : m_Tiles)
        if (tile && tile->GetModelData())
            tile->GetModelData()->CreateColors(true);
}

void GraphicTiledGrid::CreateTileTextureSets(int32_t count)
{
    for (const NiPointer<NiTriStrips>& tile : m_Tiles)
        if (tile && tile->GetModelData())
            tile->GetModelData()->CreateTextures(true, static_cast<uint16_t>(count));
}

void GraphicTiledGrid::ToggleVisible()
{
    if (m_Root)
        m_Root->SetAppCulled(!m_Root->GetAppCulled());
}

// Finds the smallest depth whose lowest level has at least one node per tile: for 16 x 16 = 256
// tiles the capacity grows over 4, 16 and 64 to 256, which is depth 4.
void GraphicTiledGrid::BuildQuadtree(float size)
{
    if (!m_Root)
        return;
    int32_t depth = 1;
    int64_t capacity = 4;
    const int64_t tiles = static_cast<int64_t>(m_TilesPerSide) * m_TilesPerSide;
    while (tiles > capacity)
    {
        capacity *= 4;
        ++depth;
    }
    BuildQuadtreeLevel(depth, m_Root, size * 0.25f);
    m_Root->UpdateAndPropagate(0.0f, true);
}

// Fills child slots 0 to 3 of the parent and halves the offset per level: for size 1000 the first
// children sit 250 from the centre on each axis, their children 125 from them. A node that cannot
// be allocated ends its branch without an error.
void GraphicTiledGrid::BuildQuadtreeLevel(int32_t depth, NiNode* parent, float halfSize)
{
    if (depth <= 0 || !parent)
        return;
    static const float kSigns[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        NiPointer<NiNode> child = NewGridNode();
        if (!child)
            return;
        child->SetTranslate(NiPoint3(kSigns[slot][0] * halfSize, kSigns[slot][1] * halfSize, 0.0f));
        parent->SetAt(slot, child);
        BuildQuadtreeLevel(depth - 1, child, halfSize * 0.5f);
    }
}

bool GraphicTiledGrid::CreateTiles(float size, uint16_t dataFlags, const char* shaderName)
{
    try
    {
        BuildQuadtree(size);
        const float invT = 1.0f / static_cast<float>(m_TilesPerSide);
        if (!m_Root)
        {
            LogAt(__LINE__).LogError(false,
                                     u"Failed to create grid tiles. No root node available.");
            return false;
        }
        const int32_t tileCount = m_TileGrid.cellCount;
        m_Tiles.clear();
        // Sized for all tiles before the loop, so a failure half-way leaves null entries for the
        // tiles not reached. Code that walks m_Tiles must therefore check each pointer.
        m_Tiles.resize(static_cast<size_t>(tileCount));

        std::vector<uint16_t> lengths;
        std::vector<uint32_t> indices;
        m_VertexGrid.BuildTriangleStrips(lengths, indices);
        const int32_t v = m_VerticesPerTileSide;
        const int32_t vertexCount = m_VertexGrid.cellCount;
        // Each of the V - 1 strips spans one row of V - 1 cells with two triangles apiece: V = 17
        // gives 32 x 16 = 512 triangles in 16 strips.
        const uint16_t triangles = static_cast<uint16_t>((2 * v - 2) * (v - 1));
        const uint16_t strips = static_cast<uint16_t>(v - 1);
        const World& world = WORLD();
        std::vector<int32_t> cells(static_cast<size_t>(vertexCount));

        for (int32_t tr = 0; tr < m_TilesPerSide; ++tr)
        {
            for (int32_t tc = 0; tc < m_TilesPerSide; ++tc)
            {
                const int32_t k = m_TileGrid.GetIndex(tc, tr);
                int32_t col = 0, row = 0;
                m_TileGrid.GetCell(k, col, row);
                const float cx = static_cast<float>(2 * col + 1) * m_TileGrid.halfInvWidth;
                const float cy = static_cast<float>(2 * row + 1) * m_TileGrid.halfInvHeight;

                std::unique_ptr<NiPoint3[]> positions(new NiPoint3[vertexCount]);
                for (int32_t j = 0; j < vertexCount; ++j)
                {
                    int32_t c = 0, r = 0;
                    m_VertexGrid.GetCell(j, c, r);
                    float u = static_cast<float>(c) * m_VertexGrid.invWidthMinusOne;
                    float w = static_cast<float>(r) * m_VertexGrid.invHeightMinusOne;
                    u = u - 0.5f;
                    w = w - 0.5f;
                    // u and w run from -0.5 to 0.5 across the tile; this shrinks them to one
                    // tile's share of the world, for T = 4 to -0.125 ... 0.125, before the tile
                    // centre is added.
                    u = u * invT;
                    w = w * invT;
                    const float x = (u + cx) * size;
                    const float y = (w + cy) * size;
                    positions[j] = NiPoint3(x, y, 0.0f * size);
                    cells[static_cast<size_t>(j)] = world.GetCellIndexAt(x, y);
                }
                std::unique_ptr<uint16_t[]> stripLengths(new uint16_t[lengths.size()]);
                for (size_t i = 0; i < lengths.size(); ++i)
                    stripLengths[i] = lengths[i];
                std::unique_ptr<uint16_t[]> stripLists(new uint16_t[indices.size()]);
                for (size_t i = 0; i < indices.size(); ++i)
                    stripLists[i] = static_cast<uint16_t>(indices[i]);

                NiPointer<NiTriStrips> tile = new (std::nothrow) NiTriStrips(
                    static_cast<uint16_t>(vertexCount), positions.get(), nullptr, nullptr, nullptr,
                    1, 0, triangles, strips, stripLengths.get(), stripLists.get());
                if (!tile)
                {
                    LogAt(__LINE__).LogError(false, u"Failed to allocate ground grid tile.");
                    return false;
                }
                // The arrays belong to the tile from here on. Letting go of them before the null
                // check would leak them when the allocation fails.
                positions.release();
                stripLengths.release();
                stripLists.release();

                // The cells vector is refilled for the next tile, so this relies on the extra data
                // keeping its own copy.
                tile->AddExtraData(
                    kWorldCellIdxsKey,
                    new NiIntegersExtraData(static_cast<uint32_t>(vertexCount), cells.data()));
                if (tr == 0 && tc == 0)
                    m_FirstTile = tile;
                if (NiGeometryData* data = tile->GetModelData())
                    data->SetConsistency(dataFlags);
                tile->SetTranslate(NiPoint3(0.0f, 0.0f, 0.0f));
                // Attached and stored before the shader is bound: a tile whose shader fails still
                // belongs to the grid, and Release drops it with the others.
                m_Root->AttachChild(tile, false);
                m_Tiles[static_cast<size_t>(k)] = tile;

                if (shaderName && *shaderName &&
                    !ShaderFactory::BindGeometryShader(tile, shaderName, 0))
                {
                    LogAt(__LINE__).LogErrorArg(false, u"Failed to assign shader # to grid tile.",
                                                NarrowToWide(shaderName));
                    return false;
                }
            }
        }
        return true;
    }
    catch (const std::exception& e)
    {
        LogAt(__LINE__).LogErrorArg(false, u"Failed to create ground tiles. #.",
                                    NarrowToWide(e.what()));
        return false;
    }
}
