#pragma once
// The plant system: the wind, the list of loaded trees and the grass. It picks how tree wind is
// computed, drives the tree library's clock and camera, advances the wind once per update and
// hands it to every loaded tree.
#include "game/environment/CSpeedWind.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CGrass;
class CSpeedTreeWrapper;
class NiCamera;

class PlantSystemImpl
{
public:
    // Makes the grass object of the chosen method (alpha-blended or alpha-tested); a test
    // installs its own. Null: creation failed.
    typedef std::function<std::unique_ptr<CGrass>(bool alphaBlend)> GrassFactory;
    static constexpr const char* kWindFile = "Init/SpeedWind.ini";

    PlantSystemImpl();
    virtual ~PlantSystemImpl();

    // windUsage "hw" (any case): the vertex shaders move the trees, "none": no tree wind,
    // anything else: the tree library moves them. Fails when already initialised, without a
    // renderer, without the wind file or when the grass cannot be created.
    bool Initialize(const std::string& windUsage, bool alphaBlend, bool grass, bool grassAnimation);
    bool IsInitialized() const { return m_bInitialized; }
    // Re-creates the grass and restarts the wind (a new map).
    bool Restart();
    // Destroys the grass (the graphic system's shut-down).
    void ReleaseGrass();

    // Sets the trees' time (seconds), advances the wind and updates every loaded tree.
    void Update(float time);
    float GetTime() const { return m_Time; }
    // The tree library's camera: position and negated view direction. Null is ignored.
    void SetCamera(NiCamera* camera);

    void SetWindStrength(float strength) { m_fWindStrength = strength; }
    float GetWindStrength() const { return m_fWindStrength; }
    const CSpeedWind& GetWind() const { return m_Wind; }

    // The tree list, newest first; it does not own its trees. AddTree is false for null;
    // RemoveTree is true for any tree given, in the list or not.
    bool AddTree(CSpeedTreeWrapper* tree);
    bool RemoveTree(CSpeedTreeWrapper* tree);
    bool HasTree(const CSpeedTreeWrapper* tree) const;
    size_t GetTreeCount() const { return m_kTrees.size(); }
    const std::list<CSpeedTreeWrapper*>& GetTrees() const { return m_kTrees; }

    // The wind as the trees take it: the rocking and rustling leaf angles and the first four
    // wind matrices (identity until the wind has them).
    const std::vector<float>& GetLeafRockAngles() const { return m_RockAngles; }
    const std::vector<float>& GetLeafRustleAngles() const { return m_RustleAngles; }
    const float* GetWindMatrices() const { return m_WindMatrices; }

    // Grass switches and forwarding (nothing without a grass object).
    void SetGrassEnabled(bool on);
    bool IsGrassEnabled() const { return m_bGrass; }
    void SetGrassAlphaBlend(bool blend);
    bool IsGrassAlphaBlend() const { return m_bGrassAlphaBlend; }
    void SetGrassAnimation(bool on);
    bool IsGrassAnimated() const { return m_bGrassAnimation; }
    CGrass* GetGrass() const { return m_pGrass.get(); }
    void UpdateGrass(NiCamera* camera);
    void RenderGrass(NiCamera* camera);
    bool OnCellsChanged(int32_t kind, const std::set<int32_t>& cells);

    void SetGrassFactory(GrassFactory factory); // empty: the game's grass
    static std::unique_ptr<CGrass> MakeGameGrass(bool alphaBlend);

private:
    std::unique_ptr<CGrass> CreateGrass();
    void DestroyGrass();

    bool m_bInitialized = false;
    CSpeedWind m_Wind;
    float m_fWindStrength = 0.0f;
    float m_kWindDirection[3] = {1.0f, 1.0f, 1.0f};
    std::list<CSpeedTreeWrapper*> m_kTrees;
    std::unique_ptr<CGrass> m_pGrass;
    bool m_bGrass = true;
    bool m_bGrassAnimation = false;
    bool m_bGrassAlphaBlend = false;
    GrassFactory m_GrassFactory;

    float m_Time = 0.0f;
    std::vector<float> m_RockAngles;
    std::vector<float> m_RustleAngles;
    float m_WindMatrices[64] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1,
                                0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

TAMBER_DECLARE_SYSTEM(PLANTSYSTEM, PlantSystemImpl)
