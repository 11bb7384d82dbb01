#pragma once
// The plant system: trees, their wind and the grass.
// TODO: only the time that the AI system hands over, and the world's re-initialisation and
// cell-change notices, which are counted; the trees, the wind and the grass come with the
// environment rendering.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <set>
#include <vector>

class CSpeedTreeWrapper;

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
    // The tree list: a tree is appended (false for null); removing one not in the list changes
    // nothing. The list does not own its trees.
    bool AddTree(CSpeedTreeWrapper* tree);
    void RemoveTree(CSpeedTreeWrapper* tree);
    bool HasTree(const CSpeedTreeWrapper* tree) const;
    size_t GetTreeCount() const { return m_Trees.size(); }

    int32_t m_Initializations = 0;
    int32_t m_CellNotices = 0;

private:
    float m_Time = 0.0f;
    std::vector<CSpeedTreeWrapper*> m_Trees;
};

TAMBER_DECLARE_SYSTEM(PLANTSYSTEM, PlantSystemImpl)
