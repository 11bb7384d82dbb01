#pragma once
// The water viewer draws all open water of the world (ponds, pools, rivers, waterfalls) as one
// tiled mesh over the whole world, one vertex per water cell. The geometry is flat; every
// vertex carries the water simulation's values of its cell as texture coordinates, and the
// water technique lifts, colours and animates the surface from them. Tiles are refilled lazily:
// the simulation flags all tiles dirty after each visual update and only dirty tiles in view
// are refilled, tiles without water are hidden. Each frame the viewer sets the water's global
// shader constants (colour, wave, billow and waterfall phases, sun light) and steps the normal
// maps in game time; one waterfall node per tile lets steam rise over waterfall cells.
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"
#include "game/environment/GraphicTiledGrid.h"
#include "game/environment/Waterfall.h"
#include "game/shell/Singleton.h"
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class NiCamera;
class NiTexture;
class NiTexturingProperty;
struct EventData;

class EnvironmentWaterViewerSSImpl : public GraphicTiledGrid
{
public:
    static constexpr const char* kPrimaryBillows = "EW_SHADER_PRIMARY_BILLOWS";
    static constexpr const char* kPrimary = "EW_SHADER_PRIMARY";
    static constexpr const char* kPrimaryNoBump = "EW_SHADER_PRIMARY_NO_BUMP";
    static constexpr const char* kFallBack = "EW_SHADER_FALL_BACK";

    EnvironmentWaterViewerSSImpl();
    ~EnvironmentWaterViewerSSImpl() override;

    // ---- lifecycle ----------------------------------------------------------------------------
    // Builds the tiles for the world's water cells with the chosen technique, loads the
    // resources (a failure there is logged and does not stop the build), fills every tile and
    // makes the waterfall nodes. False only when the grid cannot be set up.
    bool Initialize();
    void Terminate();
    // Terminate, LoadSettings, and Initialize when the settings could be read.
    void Reinitialize();
    bool IsInitialized() const { return m_Initialized; }
    // The item "environmentwaterviewerss" of "."; a missing key is written back with the
    // current value. The result of the last key.
    bool LoadSettings();
    // Normal maps, water texture, waterfall and billows volumes and the environment cube, as
    // shader maps 0 to 4 of a new texturing property on the grid root. False at the first
    // failure (with its error entry); what was loaded before stays, no property is made.
    bool LoadResources();
    // The technique the settings ask for, or the fall-back when the shader factory lacks it.
    std::string ChooseTechnique() const;

    // ---- per frame ----------------------------------------------------------------------------
    // The handler "EnvironmentWaterViewerSSImpl::Update"; always false.
    bool Update(const EventData& event);
    // The same at game time t: constants, bump frame, waterfalls, bubbles.
    void UpdateFrame(float t);
    // The render hook: camera constant, visible dirty tiles, root update, cull.
    void PrepareRender(NiCamera* camera);
    void CullWaterfalls(NiCamera* culler);
    // The normal map of game time t: (t x loops per second x n) mod n; -1 without maps.
    int32_t GetNormalMapIndex(float t) const;
    static int32_t GetAppliedNormalMapIndex();

    // ---- tiles --------------------------------------------------------------------------------
    void SetAllTilesDirty();
    bool UpdateTileGeometry(int32_t tile);
    bool UpdateTileData(int32_t tile);
    void UpdateAllTiles();
    bool UpdateVisibleDirtyTiles(const NiCamera* camera);
    NiPoint3 GetTileCentre(int32_t tile) const;
    const std::set<int32_t>& GetDirtyTiles() const { return m_DirtyTiles; }
    void CreateWaterfallNodes();
    void UpdateWaterfalls(float t);
    const std::vector<std::shared_ptr<WaterfallNode>>& GetWaterfallNodes() const
    {
        return m_WaterfallNodes;
    }

    // ---- settings and switches ----------------------------------------------------------------
    // Alpha is always stored as 1.
    void SetWaterColor(float r, float g, float b) { m_WaterColor = NiColorA{r, g, b, 1.0f}; }
    const NiColorA& GetWaterColor() const { return m_WaterColor; }
    void SetAboveWater(bool above) { m_AboveWater = above; }
    bool IsAboveWater() const { return m_AboveWater; }
    void SetWireframe(bool on) { m_Wireframe = on; }
    // A change while initialised builds the viewer again.
    void SetBillowsEnabled(bool on);
    void SetWaterfallsEnabled(bool on);
    void SetBumpMapEnabled(bool on);
    bool AreBillowsEnabled() const { return m_EnableBillows; }
    bool AreWaterfallsEnabled() const { return m_WaterfallsEnabled; }
    bool IsBumpMapEnabled() const { return !m_DisableBumpMap; }
    // The surf strength at shore cells (setting "BillowsInnerEdge"); 0.5 until read.
    static float GetBillowsInnerEdge();

    NiTexturingProperty* GetTexturingProperty() const;
    const std::vector<NiPointer<NiTexture>>& GetNormalMaps() const { return m_NormalMaps; }
    // Times the tiles were all flagged dirty.
    int32_t m_Invalidations = 0;

    // Settings (start values where the settings item gives none of its own).
    float m_SurfaceIterationsPerUnit = 0.125f;
    float m_BumpSurfaceIterationsPerUnit = 0.0f;
    std::string m_WaterEnvironmentMapPath;
    std::string m_WaterfallVolumePath;
    std::string m_BillowsVolumePath;
    int32_t m_NumNormalMaps = 0;
    float m_NumBumpLoopsPerSec = 0.0f;
    float m_WaveAmplitude = 0.0f;
    float m_WaveSpeed = 0.0f;
    bool m_EnableBillows = true;
    float m_BillowSpeed = 0.0f;
    float m_WaterfallSpeed = 0.0f;
    bool m_CreateSteamObjects = false;
    bool m_DisableBumpMap = false;
    float m_WaterfallNumVerticalIterationsPerUnit = 0.0f;
    float m_WaterfallNumHorizontalIterationsPerUnit = 0.0f;
    WaterSteamSettings m_Steam;
    bool m_WaterfallsEnabled = true;

private:
    NiTriStrips* TileForUpdate(int32_t tile) const;

    std::set<int32_t> m_DirtyTiles;
    bool m_Wireframe = false;
    std::vector<NiPointer<NiTexture>> m_NormalMaps;
    std::vector<std::shared_ptr<WaterfallNode>> m_WaterfallNodes;
    NiPointer<NiTexturingProperty> m_Texturing;
    NiColorA m_WaterColor{60.0f / 255.0f, 160.0f / 255.0f, 200.0f / 255.0f, 1.0f};
    NiColorA m_BaseWaterColor{60.0f / 255.0f, 160.0f / 255.0f, 200.0f / 255.0f, 1.0f};
    bool m_AboveWater = true;
    bool m_Initialized = false;
    bool m_Registered = false;
};

TAMBER_DECLARE_SYSTEM(WATERVIEWER, EnvironmentWaterViewerSSImpl)
