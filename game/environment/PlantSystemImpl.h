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

    // The game's wind as the trees take it: the two leaf-angle tables (rocking and rustling,
    // one value per leaf angle) and, for the shader-driven tree mode, four 4 x 4 wind matrices.
    // TODO: the wind is not simulated yet: the tables hold still air and the matrices are the
    // identity.
    const std::vector<float>& GetLeafRockAngles() const { return m_RockAngles; }
    const std::vector<float>& GetLeafRustleAngles() const { return m_RustleAngles; }
    const float* GetWindMatrices() const { return m_WindMatrices; }

    int32_t m_Initializations = 0;
    int32_t m_CellNotices = 0;

private:
    float m_Time = 0.0f;
    std::vector<float> m_RockAngles = std::vector<float>(4, 0.0f);
    std::vector<float> m_RustleAngles = std::vector<float>(4, 0.0f);
    float m_WindMatrices[64] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<CSpeedTreeWrapper*> m_Trees;

    // The options' grass switches; kept until the grass reads them.
public:
    void SetGrassEnabled(bool on) { m_GrassEnabled = on; }
    bool IsGrassEnabled() const { return m_GrassEnabled; }
    void SetGrassAnimated(bool on) { m_GrassAnimated = on; }
    bool IsGrassAnimated() const { return m_GrassAnimated; }

private:
    bool m_GrassEnabled = true;
    bool m_GrassAnimated = true;
};

TAMBER_DECLARE_SYSTEM(PLANTSYSTEM, PlantSystemImpl)
