#pragma once
// The collision walk over two scene graphs for one time step, object pair by object pair:
// TestCollisions answers whether some pair collides, FindCollisions reports every contact to
// the contact callbacks of the objects involved. Each object's collision mode chooses the test
// (oriented-box trees, single triangles, bounding volume, world bounding sphere or none); its
// propagation mode decides whether the walk continues into the objects below it. Objects
// without collision data are transparent (a switch node shows only its active child).
//
// Before the detailed test of a pair whose objects both have volumes, the volumes serve as a
// quick rejection; triangle objects of more than 25 vertices get a fitted box for it, and an
// object in USE_NIBOUND mode tested against triangles gets the sphere of its world bound. The
// walk creates world vertices and trees on first need; they stay.
//
// The tree test of two meshes ends the walk exactly when the trees meet (the collided flag is
// then set), as the tree path of a mesh against a volume does.
//
// Below: recursive helpers that prepare whole scene graphs (each visits an object, then the
// existing children of a node in order).
#include "engine/main/NiPoint3.h"

#include <cstdint>

class NiAVObject;

struct CollisionTestRecord
{
    CollisionTestRecord(NiAVObject* pkRoot, NiAVObject* pkObject, int32_t iTreeDepth,
                        int32_t iTreeBinSize)
        : m_pkRoot(pkRoot), m_pkObject(pkObject), m_iTreeDepth(iTreeDepth),
          m_iTreeBinSize(iTreeBinSize)
    {
    }

    // Set while the walk descends the other record's object for this pair.
    bool m_bDescendingOther = false;
    NiAVObject* m_pkRoot;
    NiAVObject* m_pkObject;
    // Depth limit of the tree tests (negative: none) and the bin size of trees the walk builds.
    int32_t m_iTreeDepth;
    int32_t m_iTreeBinSize;
};

// True when the walk found a pair that collides (the flag of the last pair tested, unless a
// test ended the walk).
bool TestCollisions(float fDeltaTime, CollisionTestRecord& kA, CollisionTestRecord& kB);
// 1 when a contact callback ended the walk, else 0.
int32_t FindCollisions(float fDeltaTime, CollisionTestRecord& kA, CollisionTestRecord& kB);

// ---- recursive helpers ------------------------------------------------------------------------
// The object has collision data, or (with bRecurse) an object below it has.
bool HasCollisionDataRecursive(NiAVObject* pkObject, bool bRecurse);
// Every triangle geometry without collision data gets one in the mode, propagation
// PROPAGATE_NEVER.
void CreateCollisionDataRecursive(NiAVObject* pkObject, int32_t eCollisionMode);
// Both velocities of every collision data.
void SetVelocityRecursive(NiAVObject* pkObject, const NiPoint3& kVelocity);
// Geometry without collision data gets a default one first.
void CreateWorldVerticesRecursive(NiAVObject* pkObject);
void UpdateWorldVerticesRecursive(NiAVObject* pkObject);
void DestroyWorldVerticesRecursive(NiAVObject* pkObject);
void CreateWorldNormalsRecursive(NiAVObject* pkObject);
void UpdateWorldNormalsRecursive(NiAVObject* pkObject);
void DestroyWorldNormalsRecursive(NiAVObject* pkObject);
// Every triangle geometry gets collision data (a default one when missing) and a tree.
void CreateOBBTreesRecursive(NiAVObject* pkObject, int32_t iBinSize);
void DestroyOBBTreesRecursive(NiAVObject* pkObject);
void UpdateWorldDataRecursive(NiAVObject* pkObject);
