#pragma once
// The tree library's tree: its texture names, materials, levels of detail, placement and wind.
// TODO: the tree library itself (reading tree files, growing branch, frond and leaf geometry,
// wind, billboards) does not exist here yet. This stand-in answers from a description that the
// tree wrapper's script supplies and keeps what it is told (level-of-detail limits, position,
// wind), so that the graphics can be built and checked against it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSpeedTreeRT
{
public:
    struct Textures
    {
        std::string branch;
        std::string compositeLeaf;
        std::string selfShadow;
    };
    // Diffuse, ambient, specular and emissive colours (three floats each), then shininess.
    typedef std::array<float, 13> Material;
    struct Description
    {
        Textures textures;
        Material branchMaterial{};
        Material leafMaterial{};
        Material frondMaterial{};
        uint32_t branchLevels = 1;
        uint32_t frondLevels = 1;
        // Leaves per leaf level; one level per entry.
        std::vector<uint32_t> leafCounts{8};
    };

    explicit CSpeedTreeRT(std::shared_ptr<const Description> description);
    ~CSpeedTreeRT();
    CSpeedTreeRT(const CSpeedTreeRT&) = delete;
    CSpeedTreeRT& operator=(const CSpeedTreeRT&) = delete;

    // A new tree that shares this one's description.
    std::unique_ptr<CSpeedTreeRT> MakeInstance() const;
    bool IsInstance() const { return m_Instance; }

    const Description& GetDescription() const { return *m_Description; }
    const Textures& GetTextures() const { return m_Description->textures; }
    const Material& GetBranchMaterial() const { return m_Description->branchMaterial; }
    const Material& GetLeafMaterial() const { return m_Description->leafMaterial; }
    const Material& GetFrondMaterial() const { return m_Description->frondMaterial; }
    uint32_t GetBranchLevelCount() const { return m_Description->branchLevels; }
    uint32_t GetFrondLevelCount() const { return m_Description->frondLevels; }
    uint32_t GetLeafLevelCount() const;
    // The number of leaves of a leaf level (0 past the last level).
    uint32_t GetLeafCount(uint32_t level) const;

    void SetLodLimits(float nearDistance, float farDistance);
    float GetLodNear() const { return m_LodNear; }
    float GetLodFar() const { return m_LodFar; }
    void SetTreePosition(const float position[3]);
    const float* GetTreePosition() const { return m_Position; }
    // The leaf-angle tables hold one value per leaf angle.
    void SetWindStrengthAndLeafAngles(float strength, const float* rockAngles,
                                      const float* rustleAngles, uint32_t angleCount);
    float GetWindStrength() const { return m_WindStrength; }
    uint32_t GetWindCalls() const { return m_WindCalls; }
    const std::vector<float>& GetRockAngles() const { return m_RockAngles; }

private:
    std::shared_ptr<const Description> m_Description;
    bool m_Instance = false;
    float m_LodNear = 0.0f;
    float m_LodFar = 0.0f;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_WindStrength = 0.0f;
    uint32_t m_WindCalls = 0;
    std::vector<float> m_RockAngles;
    std::vector<float> m_RustleAngles;
};
