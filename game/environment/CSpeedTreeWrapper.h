#pragma once
// The plant system's tree object: one tree file loaded and computed through the tree library,
// with its branch, frond, leaf and billboard geometry. A tree resource holds one; each tree
// graphic object holds an instance that shares its geometry, or a clone with geometry of its
// own.
// TODO: the scene geometry is still one small card mesh per level of detail (as many leaf
// cards as the library's leaf level has leaves); building it from the library's branch, frond,
// leaf and billboard geometry, and the per-frame level and wind update, come with the
// environment's tree rendering.
#include "platform/speedtree/CSpeedTreeRT.h"

#include "engine/main/NiPointer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NiGeometry;
class NiNode;
class NiShader;

class CSpeedTreeWrapper
{
public:
    // Test seam: a failing computation, which a sound description never gives.
    struct Script
    {
        std::function<bool()> compute;
    };
    static void SetScript(const Script* script); // null restores the library's answer

    explicit CSpeedTreeWrapper(int option = 0);
    ~CSpeedTreeWrapper();
    CSpeedTreeWrapper(const CSpeedTreeWrapper&) = delete;
    CSpeedTreeWrapper& operator=(const CSpeedTreeWrapper&) = delete;

    // False, after a "SpeedTreeRT Error" box with the reason, when the file cannot be loaded.
    bool LoadTree(const std::string& path);
    // The file name of the branch texture (first of the tree's texture record).
    std::string GetBranchTextureFileName() const;
    void SetBranchNormalMap(bool on) { m_BranchNormalMap = on; }
    bool HasBranchNormalMap() const { return m_BranchNormalMap; }
    // Negative sizes leave the size unset.
    bool Compute(unsigned seed, float size, float sizeVariance);
    const std::string& GetPath() const { return m_Path; }

    // A tree object of a computed tree: an instance sharing this tree's geometry, or with copy
    // a tree with geometry of its own. Without a computed tree the result holds no tree.
    std::unique_ptr<CSpeedTreeWrapper> MakeInstance(bool copy) const;
    CSpeedTreeRT* GetSpeedTree() const { return m_Tree.get(); }
    // Nodes whose children are the levels of detail, one geometry each; null before Compute.
    NiNode* GetBranchGeometry() const;
    NiNode* GetFrondGeometry() const;
    NiNode* GetLeafGeometry() const;
    NiGeometry* GetBillboardGeometry() const;
    // The number of leaves of a leaf level (0 past the last level or before Compute).
    uint32_t GetLeafCount(uint32_t level) const;
    // Brings the leaf cards up to date with the camera.
    void RefreshLeafGeometry() { ++m_LeafRefreshes; }
    uint32_t GetLeafRefreshCount() const { return m_LeafRefreshes; }
    // Switches the geometry to the picking shaders and back.
    void UsePickingShaders(bool on);
    bool IsUsingPickingShaders() const { return m_Picking; }
    uint32_t GetPickingSwitchCount() const { return m_PickingSwitches; }
    // The geometries that the wind moves (fronds and leaves).
    void GetWindGeometries(std::vector<NiGeometry*>& geometries) const;
    // Set when the tree takes its wind from its own settings instead of the game's.
    bool m_OwnWind = false;

private:
    void BuildGeometry(const CSpeedTreeWrapper* shared);

    std::string m_Path;
    bool m_BranchNormalMap = false;
    std::unique_ptr<CSpeedTreeRT> m_Tree;
    NiPointer<NiNode> m_Branches;
    NiPointer<NiNode> m_Fronds;
    NiPointer<NiNode> m_Leaves;
    NiPointer<NiGeometry> m_Billboard;
    uint32_t m_LeafRefreshes = 0;
    bool m_Picking = false;
    uint32_t m_PickingSwitches = 0;
};
