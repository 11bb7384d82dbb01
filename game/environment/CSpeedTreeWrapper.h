#pragma once
// The plant system's tree object: one tree file loaded and computed through the tree library.
// TODO: the tree library does not exist here yet, so this wrapper holds only the calls the
// graphic-resource table makes (load, branch normal-map flag, compute) and no geometry, wind or
// levels of detail. Until then a tree file loads when it can be read and is not empty, and
// tests replace the library's answers with a script.
#include <functional>
#include <string>

class CSpeedTreeWrapper
{
public:
    // What the tree library would answer; an unset function keeps the stand-in's answer.
    struct Script
    {
        std::function<bool(const std::string& path)> load;
        std::function<bool()> compute;
        std::string branchTexture; // file name of the branch texture
    };
    static void SetScript(const Script* script); // null restores the stand-in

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

private:
    std::string m_Path;
    bool m_BranchNormalMap = false;
};
