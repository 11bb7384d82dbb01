#pragma once
// The square world of size S cut into T x T tiles, each one triangle-strip mesh of V x V
// vertices at height 0. All tiles hang under one root node, beside an empty quadtree of nodes.
// Every tile carries the world cell under each of its vertices as the integer extra data
// "keyWorldCellIdxs" (-1 outside the world), so that the viewers built on the grid can copy
// per-cell world data into the meshes. The grid makes positions and strips only; normals,
// colours and texture coordinates are added by the viewers.
#include "engine/main/NiPointer.h"
#include "game/world/IAPGrid2D.h"

#include <cstdint>
#include <vector>

class NiCamera;
class NiNode;
class NiTriStrips;

class GraphicTiledGrid
{
public:
    // Name of the extra data holding the world cell under every tile vertex.
    static constexpr const char* kWorldCellIdxsKey = "keyWorldCellIdxs";

    GraphicTiledGrid();
    virtual ~GraphicTiledGrid();
    GraphicTiledGrid(const GraphicTiledGrid&) = delete;
    GraphicTiledGrid& operator=(const GraphicTiledGrid&) = delete;

    // (Re)builds the grid for a world of the given size with verticesPerSide grid vertices
    // along a side. The top four bits of every tile data's flags word become dataFlags; a
    // non-empty shader name is bound to every tile. False when the root or the tiles could not
    // be built (the tiles made so far stay); true with a bare root when there are fewer than
    // two vertices per side.
    bool Setup(float size, int32_t verticesPerSide, uint16_t dataFlags, const char* shaderName);
    // Tiles per side T and vertices per tile side V: T is the smallest divisor of
    // verticesPerSide - 1 giving at most 31 cells per tile side. Both 0 below two vertices.
    void ComputeSetupData(int32_t verticesPerSide);
    // Drops all tiles, detaches the root from its parent and releases it.
    void Release();

    NiPointer<NiNode> GetRoot() const;
    // The tile of index column + row x T; null for a tile that was not built or outside
    // 0 ... T^2 - 1.
    NiPointer<NiTriStrips> GetTile(int32_t index) const;
    // True when the culler or the tile is null, else whether the tile's world bound lies inside
    // the four side planes of the culler's frustum.
    static bool IsTileVisible(const NiCamera* culler, const NiTriStrips* tile);

    // Per tile (missing tiles skipped): a zeroed normal array; a colour array of opaque black;
    // count zeroed texture-coordinate sets (an array with another set count is replaced).
    void CreateTileNormals();
    void CreateTileColors();
    void CreateTileTextureSets(int32_t count);
    // Shows or hides the whole grid.
    void ToggleVisible();

    int32_t GetTilesPerSide() const { return m_TilesPerSide; }
    int32_t GetVerticesPerTileSide() const { return m_VerticesPerTileSide; }
    // T^2 once set up, else 0.
    int32_t GetTileCount() const { return static_cast<int32_t>(m_Tiles.size()); }
    const IAPGrid2D<int32_t>& GetTileGrid() const { return m_TileGrid; }
    const IAPGrid2D<int32_t>& GetVertexGrid() const { return m_VertexGrid; }

protected:
    bool CreateRoot();
    void BuildQuadtree(float size);
    void BuildQuadtreeLevel(int32_t depth, NiNode* parent, float halfSize);
    bool CreateTiles(float size, uint16_t dataFlags, const char* shaderName);

    NiPointer<NiNode> m_Root;
    NiPointer<NiTriStrips> m_FirstTile;
    IAPGrid2D<int32_t> m_TileGrid{1};
    IAPGrid2D<int32_t> m_VertexGrid{2};
    std::vector<NiPointer<NiTriStrips>> m_Tiles;
    int32_t m_VerticesPerTileSide = 2;
    int32_t m_TilesPerSide = 1;
};
