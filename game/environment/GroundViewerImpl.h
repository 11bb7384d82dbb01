#pragma once
// The ground viewer: the terrain's tiles, their surfaces and the ground under water.
// TODO: only the colour of the ground under water and the change notices of the ground grid,
// which are counted (the tiles to refresh are not worked out yet); the tiles, surfaces, fog and
// drawing come with the environment rendering.
#include "game/shell/Singleton.h"
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <set>

class GroundViewerImpl
{
public:
    GroundViewerImpl() = default;
    virtual ~GroundViewerImpl() = default;

    // Alpha is always stored as 1.
    void SetWaterGroundColor(float r, float g, float b)
    {
        m_WaterGroundColor = NiColorA{r, g, b, 1.0f};
    }
    const NiColorA& GetWaterGroundColor() const { return m_WaterGroundColor; }

    // The ground grid's change notices: the tiles holding the cells need a geometry, surface
    // or layer update.
    void OnHeightCellsChanged(const std::set<int32_t>&) { ++m_GeometryUpdates; }
    void OnSurfaceCellsChanged(const std::set<int32_t>&) { ++m_SurfaceUpdates; }
    void OnCellValuesChanged(const std::set<int32_t>&) { ++m_LayerUpdates; }
    // Flags every tile as out of date.
    void InvalidateAllTiles() { ++m_Invalidations; }

    // Which cell layer the ground shows highlighted: 1 obstacles, 2 ground cells, 3 locked
    // areas, kNoHighlight none. Every tile is flagged for the new colours.
    static constexpr int32_t kNoHighlight = 255;
    void SetHighlightMode(int32_t mode)
    {
        m_HighlightMode = mode;
        InvalidateAllTiles();
    }
    int32_t GetHighlightMode() const { return m_HighlightMode; }

    int32_t m_GeometryUpdates = 0;
    int32_t m_SurfaceUpdates = 0;
    int32_t m_LayerUpdates = 0;
    int32_t m_Invalidations = 0;

    // The deep-sea view, and the factor that turns water depth into the animals' depth tint.
    // TODO: set by the deep-sea ground view, which is not built yet.
    bool m_DeepSeaViewActive = false;
    float m_DepthScale = 1.0f;

private:
    int32_t m_HighlightMode = kNoHighlight;
    NiColorA m_WaterGroundColor{0.0f, 0.5f, 0.75f, 1.0f};
};

TAMBER_DECLARE_SYSTEM(GROUNDVIEWER, GroundViewerImpl)
