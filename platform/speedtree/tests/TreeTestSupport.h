/*
 * Supplies one tree text and the steps that turn it into a usable object. LoadSmallTree parses the
 * text and sets the local matrices, and ComputedSmallTree goes on to grow the tree; both answer
 * null when a step fails, so callers check the pointer first. ResetLibrary acts on static settings
 * shared by all trees and is called separately, before a test depends on them.
 */
#pragma once
// A small tree of every kind of geometry, and the library's shared settings put back.
#include "platform/speedtree/CSpeedTreeRT.h"

#include <cstring>
#include <memory>
#include <string>

namespace treetest
{
inline const char* const kSmallTree = R"(# a small broad-leaved tree
size 8 2
trunk 4 6 0.04 0.6 5
branches 5 3 5 0.5 0.5 50 0.3
branches 3 2 4 0.5 0.5 40 0.2
fronds 1 2 3 1.0 0.4
leaves 2 4 0.6 0.3
leafclusters 6
lods 3 2 3
leafreduction 0.5
fadeband 0.25
billboards 4 0 0.5 1 1
branchtexture bark.dds
leaftexture leaf1.dds 0 0 0.5 0.5
leaftexture leaf2.dds 0.5 0 1 0.5
frondtexture frond.dds 0 0.5 0.5 1
compositetexture composite.dds
shadowtexture shadow.dds
branchmaterial 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 0.05 0.06 0.07 12
)";

inline void ResetLibrary()
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CSpeedTreeRT::SetNumWindMatrices(4);
    for (uint32_t i = 0; i < 4; ++i)
        CSpeedTreeRT::SetWindMatrix(i, kIdentity);
    CSpeedTreeRT::SetTextureFlip(false);
    CSpeedTreeRT::SetDropToBillboard(true);
    const float origin[3] = {0, 0, 0};
    const float forward[3] = {0, -1, 0};
    CSpeedTreeRT::SetCamera(origin, forward);
}

inline std::unique_ptr<CSpeedTreeRT> LoadSmallTree(const char* text = kSmallTree)
{
    auto tree = std::make_unique<CSpeedTreeRT>();
    if (!tree->LoadTreeFromMemory(text, std::strlen(text), "small.spt"))
        return nullptr;
    // The 4 agrees with the number of wind matrices ResetLibrary sets.
    tree->SetLocalMatrices(0, 4);
    return tree;
}

inline std::unique_ptr<CSpeedTreeRT> ComputedSmallTree(uint32_t seed = 1,
                                                       const char* text = kSmallTree)
{
    auto tree = LoadSmallTree(text);
    if (!tree || !tree->Compute(nullptr, seed, true))
        return nullptr;
    return tree;
}
} // namespace treetest
