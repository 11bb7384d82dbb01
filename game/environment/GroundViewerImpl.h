#pragma once
// The ground viewer draws the terrain: a tiled grid laid over the world's ground grid, one tile
// vertex per ground-grid vertex. It keeps the tile meshes in step with the world (heights and
// normals, the surfaces painted on each cell, highlight values of the build and focus modes
// and, with the deep-sea effect, the water depth above each vertex). Changes of the ground grid
// only flag tiles in one of four dirty sets; a dirty tile is refreshed in the first frame in
// which it is in view. Each frame the viewer sets the ground shader's global constants and
// draws its root with the device's fixed-function fog off.
#include "engine/main/NiColor.h"
#include "engine/main/NiPointer.h"
#include "game/environment/GraphicTiledGrid.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class NiCamera;
class NiPoint3;
class NiSourceTexture;
class NiTexture;
class NiTexturingProperty;
class PixelFormatDesc;

class GroundViewerImpl : public GraphicTiledGrid
{
public:
    static constexpr int32_t kNoHighlight = 255;
    // Shader-map slots of a tile's texturing property.
    static constexpr uint32_t kWeightMapSlot = 10;
    static constexpr uint32_t kFirstSurfaceSlot = 11;
    static constexpr uint32_t kSnowSlot = 41;
    static constexpr uint32_t kCausticsSlot = 42;

    // Surfaces of a tile: surface index -> the tile vertices on it.
    using TileSurfaces = std::map<int32_t, std::vector<int32_t>>;
    // Per-vertex layer weights of a tile: tile vertex -> weight (only weights above 0).
    using TileWeights = std::map<int32_t, float>;

    GroundViewerImpl();
    ~GroundViewerImpl() override;

    // ---- start and shutdown ---------------------------------------------------------------
    // LoadSettings, then Build; the result of the last step taken.
    bool Initialize();
    // Reads the item "groundviewer" of "." (a missing key is written back); always true.
    bool LoadSettings();
    // (Re)creates the tiles from the ground grid; false only when the tiled grid could not be
    // set up.
    bool Build();
    // Releases the tiles and their textures; dirty sets, colours, fog and settings stay.
    void Clear();
    bool IsBuilt() const { return m_Built; }

    // ---- per frame --------------------------------------------------------------------------
    // Refreshes the dirty tiles that the culler sees (a null culler sees every tile) and
    // brings the bounds of the refreshed ones up to date.
    void UpdateTiles(const NiCamera* culler);
    // Sets the shader constants and draws the root with fixed-function fog off.
    void Render(NiCamera* culler);
    void UpdateShaderConstants();

    // ---- settings and state -----------------------------------------------------------------
    // Alpha is always stored as 1.
    void SetWaterGroundColor(const NiColorA& color);
    void SetWaterGroundColor(float r, float g, float b) { SetWaterGroundColor({r, g, b, 1.0f}); }
    const NiColorA& GetWaterGroundColor() const { return m_WaterGroundColor; }
    void SetFogColor(const NiColorA& color) { m_FogColor = color; }
    const NiColorA& GetFogColor() const { return m_FogColor; }
    // Which cell layer the ground shows highlighted: 1 obstacles, 2 ground cells, 3 locked
    // areas, kNoHighlight none. Flags every tile in all four sets.
    void SetHighlightMode(int32_t mode);
    int32_t GetHighlightMode() const { return m_HighlightMode; }
    // Switching on is refused below vertex- and pixel-shader version 2.0; a change while built
    // builds the ground again.
    void SetDeepSeaEffectEnabled(bool on);
    EShader GetPickShader() const { return m_PickShader; }

    // ---- dirty tiles ------------------------------------------------------------------------
    void FlagAllTilesDirty();
    void FlagAllTilesSurfaceDirty();
    void FlagAllTilesDeepSeaDirty();
    void FlagTileSurfaceDirty(int32_t tile);
    void FlagTileGeometryDirty(int32_t tile);
    void FlagTileHighlightDirty(int32_t tile);
    void FlagTileDeepSeaDirty(int32_t tile);
    // The ground grid's change notices, given ground-grid vertex indices.
    void OnSurfaceCellsChanged(const std::set<int32_t>& cells);
    void OnHeightCellsChanged(const std::set<int32_t>& cells);
    void OnCellValuesChanged(const std::set<int32_t>& cells);
    // The tiles holding the given ground-grid vertices (a vertex on a tile border lies in up
    // to four tiles); true when there is any.
    bool CollectTilesOfCells(const std::set<int32_t>& cells, std::set<int32_t>& tiles) const;
    const std::set<int32_t>& GetSurfaceDirtyTiles() const { return m_SurfaceDirtyTiles; }
    const std::set<int32_t>& GetGeometryDirtyTiles() const { return m_GeometryDirtyTiles; }
    const std::set<int32_t>& GetHighlightDirtyTiles() const { return m_HighlightDirtyTiles; }
    const std::set<int32_t>& GetDeepSeaDirtyTiles() const { return m_DeepSeaDirtyTiles; }

    // ---- tile data (false: nothing was written) -----------------------------------------------
    // Blend-map coordinates in colour red and green (alpha 0), surface tiling in texture set
    // 0, and (0, 0) in texture set 1 while it exists.
    bool RefreshTileTextureCoordinates(int32_t tile);
    // Heights and normals from the ground grid, then the model bound.
    bool RefreshTileGeometry(int32_t tile);
    // The highlight value of the current mode in colour blue.
    bool RefreshTileHighlight(int32_t tile);
    // The water depth above each vertex, scaled, in u of texture set 1 (-1 on dry cells).
    bool RefreshTileDeepSea(int32_t tile);
    // Texture coordinates, geometry, highlight and surfaces of every tile, then empties all
    // four dirty sets.
    bool RefreshAllTiles();

    // ---- surface texturing --------------------------------------------------------------------
    bool SetupTileTextures();
    bool RefreshTileSurfaces(int32_t tile);
    void CollectTileSurfaces(int32_t tile, TileSurfaces& surfaces, TileWeights& weights) const;
    bool AssignTileShader(int32_t tile, const TileSurfaces& surfaces);
    bool FillBlendMaps(int32_t tile, const TileSurfaces& surfaces);
    bool FillWeightMap(int32_t tile, const TileWeights& weights);
    // weights: r, g, b, a.
    static uint32_t PackBlendTexel(const NiColorA& weights, const PixelFormatDesc& format);
    // 29 ... 38 -> 39 ... 48, anything else 0.
    static EShader GetDeepSeaShader(EShader shader);
    // Adds 1 to the channel (0 x, 1 y, 2 z) of the weight vector of each vertex.
    static void CountSurfaceVertices(const std::vector<int32_t>& vertices, int32_t channel,
                                     std::map<int32_t, NiPoint3>& weights);
    static void AddToChannel(NiPoint3& weight, int32_t channel, float value);

    const std::vector<std::vector<NiPointer<NiSourceTexture>>>& GetBlendMaps() const
    {
        return m_BlendMaps;
    }
    const std::vector<NiPointer<NiSourceTexture>>& GetWeightMaps() const { return m_WeightMaps; }
    const std::vector<NiPointer<NiTexturingProperty>>& GetTexturingProperties() const
    {
        return m_TexturingProperties;
    }
    int32_t GetBlendMapSize() const { return m_BlendMapSize; }
    float GetBlendMapHalfTexel() const { return m_BlendMapHalfTexel; }
    float GetBlendMapCoordMax() const { return m_BlendMapCoordMax; }
    float GetSurfaceIterationsPerUnit() const { return m_SurfaceIterationsPerUnit; }
    float GetCaustIterationFactor() const { return m_CaustIterationFactor; }
    int32_t GetNumCaustMaps() const { return m_NumCaustMaps; }
    float GetNumCaustLoopsPerSec() const { return m_NumCaustLoopsPerSec; }

    // Written by the weather system.
    float m_FogNearDist = 0.0f;
    float m_FogFarDist = 10000.0f;
    float m_FogDensity = 0.0f;
    bool m_FogEnabled = false;
    // Written by the graphic system.
    bool m_Wireframe = false;
    // Read by the graphic system; set through SetDeepSeaEffectEnabled and the settings.
    bool m_DeepSeaEffectEnabled = false;
    float m_DeepSeaFactor = 0.001f;

protected:
    // Whether the shader versions noted at start-up allow the deep-sea effect (both >= 2.0).
    static bool ShadersAllowDeepSea();
    // The tile k when it exists and k is a tile index, else null (with the common error entry
    // when there is no root).
    NiTriStrips* TileForRefresh(int32_t tile) const;
    // After tiles were refreshed: updates the root, its properties, effects and bounds.
    void ApplyTileChanges();

    bool m_TilesChanged = false;
    std::vector<std::vector<NiPointer<NiSourceTexture>>> m_BlendMaps;
    std::vector<NiPointer<NiSourceTexture>> m_WeightMaps;
    std::map<int32_t, NiPointer<NiTexture>> m_SurfaceTextures;
    std::vector<NiPointer<NiTexturingProperty>> m_TexturingProperties;
    int32_t m_BlendMapSize = 2;
    float m_BlendMapHalfTexel = 0.0f;
    float m_BlendMapCoordMax = 1.0f;
    float m_SurfaceIterationsPerUnit = 1.0f;
    float m_CaustIterationFactor = 4.0f;
    std::set<int32_t> m_SurfaceDirtyTiles;
    std::set<int32_t> m_GeometryDirtyTiles;
    std::set<int32_t> m_HighlightDirtyTiles;
    std::set<int32_t> m_DeepSeaDirtyTiles;
    // Without the settings: 16 frames, one loop a second.
    int32_t m_NumCaustMaps = 16;
    float m_NumCaustLoopsPerSec = 1.0f;
    int32_t m_HighlightMode = kNoHighlight;
    NiColorA m_WaterGroundColor{0.0f, 0.5f, 0.75f, 1.0f};
    NiColorA m_DefaultWaterGroundColor{0.0f, 0.5f, 0.75f, 1.0f};
    EShader m_PickShader = SHADER_NONE;
    NiColorA m_FogColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_Built = false;
};

TAMBER_DECLARE_SYSTEM(GROUNDVIEWER, GroundViewerImpl)
