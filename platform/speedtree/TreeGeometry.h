#pragma once
// The geometry of a grown tree, shared by the tree and its instances.
#include "platform/speedtree/TreeDescription.h"

#include <cstdint>
#include <vector>

namespace speedtree
{
// Branches or fronds of one level of detail: one strip over all of them.
struct IndexedLod
{
    std::vector<float> rest;      // positions as grown
    std::vector<float> positions; // positions as the wind left them
    std::vector<float> normals, binormals, tangents;
    std::vector<float> diffuse, selfShadow;
    std::vector<uint8_t> windIndices;
    std::vector<float> windWeights;
    std::vector<uint16_t> strip;
    uint16_t stripLength = 0;
    const uint16_t* stripPointer = nullptr; // strip.data(), for the geometry record

    uint32_t VertexCount() const { return static_cast<uint32_t>(rest.size() / 3); }
    void Clear() { *this = IndexedLod(); }
};

struct LeafLod
{
    std::vector<float> restCentres;
    std::vector<float> centres;
    std::vector<float> normals;
    std::vector<float> corners; // 16 per leaf
    std::vector<float> texCoords; // 8 per leaf
    std::vector<uint8_t> clusters;
    std::vector<uint8_t> windIndices;
    std::vector<float> windWeights;

    uint32_t LeafCount() const { return static_cast<uint32_t>(clusters.size()); }
};

// One branch of the skeleton: points from base to tip with their radius and wind weight.
struct SkeletonBranch
{
    uint32_t level = 0;
    uint32_t group = 0; // wind matrix group
    std::vector<float> points; // x, y, z
    std::vector<float> radii;
    std::vector<float> weights;
    float length = 0.0f;
};

struct TreeGeometry
{
    std::vector<IndexedLod> branches;
    std::vector<IndexedLod> fronds;
    std::vector<LeafLod> leaves;
    std::vector<float> leafTable;       // clusters × 4 corners × (x, y, z, 0)
    std::vector<float> sizeAdjustments; // one per leaf level
    float box[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<SkeletonBranch> skeleton; // transient: only growing needs it
};

struct GrowSettings
{
    uint32_t seed = 1;
    float size = -1.0f;     // negative: the description's
    float variance = -1.0f; // negative: the description's
    bool flipTextures = false;
    bool composite = true;
    const float* transform = nullptr; // 16 floats, row-major, or null
    uint32_t localStart = 0;
    uint32_t localCount = 1;
};

void GrowTree(const TreeDescription& description, const GrowSettings& settings,
              TreeGeometry& geometry);

// Leaf corner offsets facing a camera that looks along `direction`: each corner of the
// leaf's cluster, scaled and turned in the camera's plane by `angles` (degrees, one per leaf,
// or null).
void FaceLeaves(TreeGeometry& geometry, const float direction[3], uint32_t lod,
                const float* angles);
} // namespace speedtree
