#pragma once
// The plant system: trees, their wind and the grass.
// TODO: only the time that the AI system hands over, and the world's re-initialisation and
// cell-change notices, which are counted; the trees, the wind and the grass come with the
// environment rendering.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <set>

class PlantSystemImpl
{
public:
    PlantSystemImpl() = default;
    virtual ~PlantSystemImpl() = default;

    // Sets the trees' time (seconds), advances the wind and updates all trees.
    void Update(float time);
    float GetTime() const { return m_Time; }

    // Rebuilds grass and wind for the current map.
    void Initialize() { ++m_Initializations; }
    // The world's cell-change notice, passed to the grass.
    void OnCellsChanged(int32_t, const std::set<int32_t>&) { ++m_CellNotices; }
    int32_t m_Initializations = 0;
    int32_t m_CellNotices = 0;

private:
    float m_Time = 0.0f;
};

TAMBER_DECLARE_SYSTEM(PLANTSYSTEM, PlantSystemImpl)
