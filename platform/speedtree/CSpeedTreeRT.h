#pragma once
// The tree library: trees grown from a tree description (TreeDescription.h) with the game's
// 0..32767 generator, so that one description and one seed always give the same tree.
//
// A computed tree has branches and fronds (one 16-bit strip per level of detail), leaves
// (camera-facing quads given by centre and corner offsets) and two billboards for the far
// distance. The level of detail follows the camera distance between the near and far limits:
// level 1 is full geometry, level 0 billboards only. Wind comes from a few wind matrices that
// the game hands in; in software mode ComputeWindEffects moves every vertex by its weighted
// matrix and turns the leaf corners by the leaf angles; in the other modes the computed
// vertices never move (the vertex shaders move them).
//
// Instances share their tree's geometry; clones are new trees grown from a new seed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace speedtree
{
struct TreeDescription;
struct TreeGeometry;
} // namespace speedtree

class CSpeedTreeRT
{
public:
    enum EWindMethod
    {
        WIND_GPU = 0,
        WIND_CPU = 1,
        WIND_NONE = 2
    };
    enum ELightingMethod
    {
        LIGHT_DYNAMIC = 0,
        LIGHT_STATIC = 1
    };
    // Kinds of GetGeometry, to be combined.
    enum EGeometryKind : uint32_t
    {
        GEOMETRY_BRANCHES = 1,
        GEOMETRY_FRONDS = 2,
        GEOMETRY_LEAVES = 4,
        GEOMETRY_BILLBOARDS = 8,
        GEOMETRY_ALL = 15
    };

    struct Textures
    {
        std::string branch;
        std::vector<std::string> leaves;
        std::vector<std::string> fronds;
        std::string compositeLeaf;
        std::string selfShadow;
    };
    // Diffuse, ambient, specular and emissive colours (three floats each), then shininess.
    typedef std::array<float, 13> Material;

    // Branches or fronds of one level of detail. Arrays point into the tree's geometry and stay
    // valid until the tree (and every instance sharing it) is gone or recomputed.
    struct Indexed
    {
        int32_t lod = -1; // the level these arrays belong to; -1 with none
        uint32_t vertexCount = 0;
        const float* positions = nullptr;        // x, y, z per vertex
        const float* normals = nullptr;          // x, y, z
        const float* binormals = nullptr;        // x, y, z
        const float* tangents = nullptr;         // x, y, z
        const float* diffuseCoords = nullptr;    // u, v
        const float* selfShadowCoords = nullptr; // u, v
        const uint8_t* windMatrixIndices = nullptr;
        const float* windWeights = nullptr;
        uint32_t stripCount = 0;
        const uint16_t* stripLengths = nullptr;
        const uint16_t* const* strips = nullptr;
        float alphaTest = 84.0f; // of the current level of detail
    };
    // One of the two leaf layers: which leaf level it shows, and its arrays.
    struct Leaves
    {
        bool active = false;
        int32_t lod = -1;
        float alphaTest = 255.0f;
        uint32_t leafCount = 0;
        const float* centres = nullptr;       // x, y, z per leaf
        const float* normals = nullptr;       // x, y, z per leaf
        const float* cornerOffsets = nullptr; // 4 corners × (x, y, z, 0) per leaf
        const float* texCoords = nullptr;     // 4 corners × (u, v) per leaf
        const uint8_t* clusterIndices = nullptr;
        const uint8_t* windMatrixIndices = nullptr;
        const float* windWeights = nullptr;
    };
    struct Billboard
    {
        bool active = false;
        float alphaTest = 255.0f;
        const float* corners = nullptr;   // 4 × (x, y, z): bottom left, bottom right, top right,
                                          // top left, in the tree's x-z plane
        const float* texCoords = nullptr; // 4 × (u, v)
    };
    struct Geometry
    {
        Indexed branches;
        Indexed fronds;
        Leaves leaves[2];
        Billboard billboards[2];
    };

    CSpeedTreeRT();
    ~CSpeedTreeRT();
    CSpeedTreeRT(const CSpeedTreeRT&) = delete;
    CSpeedTreeRT& operator=(const CSpeedTreeRT&) = delete;

    // Settings shared by every tree.
    static void SetNumWindMatrices(uint32_t count);
    static uint32_t GetNumWindMatrices();
    static void SetWindMatrix(uint32_t index, const float matrix[16]); // row-major, row vectors
    static void SetTextureFlip(bool flip);
    static void SetDropToBillboard(bool drop);
    static void SetTime(float seconds);
    static float GetTime();
    // The camera's position and the direction from the trees towards it (the negated view
    // direction); leaves and billboard images turn to face it.
    static void SetCamera(const float position[3], const float direction[3]);
    // The text of the last failure of any tree.
    static const char* GetCurrentError();

    // Reads a description file (through the platform's path layer) or text.
    bool LoadTree(const std::string& path);
    bool LoadTreeFromMemory(const char* text, size_t size, const std::string& name);
    // A new tree of the same description and settings, placed at (x, y, z), that grows from its
    // own seed (seed 0: the next of a process-wide sequence); null when this tree has nothing
    // loaded.
    std::unique_ptr<CSpeedTreeRT> Clone(float x, float y, float z, uint32_t seed = 0) const;
    // A tree sharing this one's geometry; null before Compute.
    std::unique_ptr<CSpeedTreeRT> MakeInstance() const;
    const CSpeedTreeRT* InstanceOf() const { return m_InstanceOf; }

    void SetBranchLightingMethod(ELightingMethod method) { m_BranchLighting = method; }
    void SetLeafLightingMethod(ELightingMethod method) { m_LeafLighting = method; }
    void SetFrondLightingMethod(ELightingMethod method) { m_FrondLighting = method; }
    void SetBranchWindMethod(EWindMethod method) { m_BranchWind = method; }
    void SetLeafWindMethod(EWindMethod method) { m_LeafWind = method; }
    void SetFrondWindMethod(EWindMethod method) { m_FrondWind = method; }
    // Replaces the description's height and variance (negative values keep them).
    void SetTreeSize(float size, float variance);
    void SetNumLeafRockingGroups(uint32_t groups) { m_RockingGroups = groups ? groups : 1; }
    // Grows the tree. `transform` (16 floats, row-major, or null) moves the grown geometry;
    // with `composite` the leaf, frond and billboard coordinates address the composite map.
    bool Compute(const float* transform, uint32_t seed, bool composite);
    // Minimum x, y, z then maximum x, y, z of the computed tree, in tree space.
    void GetBoundingBox(float box[6]) const;
    void SetLeafRockingState(bool on) { m_LeafRocking = on; }
    void SetLodLimits(float nearDistance, float farDistance);
    void GetLodLimits(float& nearDistance, float& farDistance) const;
    // The strength, the strength before it and the time offset; negative values keep them.
    void SetWindStrength(float strength, float oldStrength, float timeOffset);
    // Which global wind matrices the tree's matrix groups use: start + group % count.
    void SetLocalMatrices(uint32_t start, uint32_t count);
    void SetTreePosition(const float position[3]);
    const float* GetTreePosition() const { return m_Position; }

    void SetWindStrengthAndLeafAngles(float strength, const float* rockAngles,
                                      const float* rustleAngles, uint32_t count);
    float GetWindStrength() const { return m_WindStrength; }
    const std::vector<float>& GetRockAngles() const { return m_RockAngles; }
    const std::vector<float>& GetRustleAngles() const { return m_RustleAngles; }
    void ComputeLodLevel();
    float GetLodLevel() const { return m_LodLevel; }
    void SetLodLevel(float level);
    int32_t GetDiscreteBranchLodLevel(float level) const;
    int32_t GetDiscreteFrondLodLevel(float level) const;
    void ComputeWindEffects(bool branches, bool leaves, bool fronds);

    uint16_t GetNumBranchLodLevels() const;
    uint16_t GetNumFrondLodLevels() const;
    uint16_t GetNumLeafLodLevels() const;
    // Leaf clusters × 4 corners × (x, y, z, 0): the corners of every leaf shape in the camera's
    // plane, indexed by cluster × 4 + corner. `count` is the number of floats.
    const float* GetLeafBillboardTable(uint32_t& count) const;
    // One per leaf level: how much its leaves are scaled up to cover for the thinning.
    const float* GetLeafLodSizeAdjustments() const;
    const Textures& GetTextures() const { return m_Textures; }
    const Material& GetBranchMaterial() const;
    const Material& GetFrondMaterial() const;
    const Material& GetLeafMaterial() const;
    // Drops what only growing needs (the branch skeleton); the geometry stays.
    void DeleteTransientData();
    bool HasTransientData() const;
    void DeleteBranchGeometry();

    // Fills the record with the kinds asked for (EGeometryKind); a level of -1 is the current
    // one. An explicit leaf level fills layer 0 with it.
    void GetGeometry(Geometry& geometry, uint32_t kinds = GEOMETRY_ALL, int32_t branchLod = -1,
                     int32_t frondLod = -1, int32_t leafLod = -1) const;

private:
    bool Loaded(std::shared_ptr<const speedtree::TreeDescription> description);
    void CopySettingsTo(CSpeedTreeRT& tree) const;
    // The leaf levels shown at the current level of detail, with their visibility (0..1).
    void LeafLayers(int32_t lods[2], float visibility[2]) const;
    float BillboardVisibility() const;
    void UpdateBillboards() const;

    std::shared_ptr<const speedtree::TreeDescription> m_Description;
    std::shared_ptr<speedtree::TreeGeometry> m_Geometry;
    const CSpeedTreeRT* m_InstanceOf = nullptr;
    Textures m_Textures;
    uint32_t m_Variation = 0;
    float m_Size = -1.0f;
    float m_SizeVariance = -1.0f;
    ELightingMethod m_BranchLighting = LIGHT_DYNAMIC;
    ELightingMethod m_LeafLighting = LIGHT_DYNAMIC;
    ELightingMethod m_FrondLighting = LIGHT_DYNAMIC;
    EWindMethod m_BranchWind = WIND_NONE;
    EWindMethod m_LeafWind = WIND_NONE;
    EWindMethod m_FrondWind = WIND_NONE;
    uint32_t m_RockingGroups = 1;
    bool m_LeafRocking = false;
    float m_LodNear = 100.0f;
    float m_LodFar = 1000.0f;
    float m_LodLevel = 1.0f;
    float m_WindStrength = 0.0f;
    float m_OldWindStrength = 0.0f;
    float m_WindTimeOffset = 0.0f;
    uint32_t m_LocalStart = 0;
    uint32_t m_LocalCount = 1;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    std::vector<float> m_RockAngles;
    std::vector<float> m_RustleAngles;
    // Billboard corners and coordinates for the current camera.
    mutable float m_BillboardCorners[12] = {};
    mutable float m_BillboardCoords[2][8] = {};
};
