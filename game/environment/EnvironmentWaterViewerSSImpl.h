#pragma once
// The water viewer: the water surface, its waterfalls and billows.
// TODO: only the water colour, the setting "BillowsInnerEdge" at its default and a count of the
// tile invalidations; the surface, its tiles, its settings and drawing come with the
// environment rendering.
#include "game/shell/Singleton.h"
#include "game/world/VariableTypes.h"

#include <cstdint>

class EnvironmentWaterViewerSSImpl
{
public:
    EnvironmentWaterViewerSSImpl() = default;
    virtual ~EnvironmentWaterViewerSSImpl() = default;

    // Alpha is always stored as 1.
    void SetWaterColor(float r, float g, float b) { m_WaterColor = NiColorA{r, g, b, 1.0f}; }
    const NiColorA& GetWaterColor() const { return m_WaterColor; }

    // Flags every tile as out of date.
    void InvalidateAllTiles() { ++m_Invalidations; }
    int32_t m_Invalidations = 0;

    // The surf strength at shore cells (setting "BillowsInnerEdge" of the item
    // "environmentwaterviewerss"); 0.5 until the viewer reads its settings.
    static float GetBillowsInnerEdge() { return 0.5f; }

private:
    NiColorA m_WaterColor{60.0f / 255.0f, 160.0f / 255.0f, 200.0f / 255.0f, 1.0f};

    // The options' water switches; kept until the water viewer reads them.
public:
    void SetBillows(bool on) { m_Billows = on; }
    bool HasBillows() const { return m_Billows; }
    void SetBumpMap(bool on) { m_BumpMap = on; }
    bool HasBumpMap() const { return m_BumpMap; }
    void SetWaterfallParticles(bool on) { m_WaterfallParticles = on; }
    bool HasWaterfallParticles() const { return m_WaterfallParticles; }

private:
    bool m_Billows = true;
    bool m_BumpMap = true;
    bool m_WaterfallParticles = true;
};

TAMBER_DECLARE_SYSTEM(WATERVIEWER, EnvironmentWaterViewerSSImpl)
