#pragma once
// A tree of oriented boxes over the triangles of one mesh, two children per branch, built once
// in model space. Its world boxes follow the owner's world transform lazily: every change of
// the stored transform raises the tree's change counter, and a node recomputes its world box
// only when its stamp differs from the counter.
//
// Two trees are tested against each other over one time step: each carries the step and its
// object's world velocity, and boxes and triangles move at constant velocity during the step.
// The test answers whether the trees meet (overlapping leaf boxes count); the find reports
// each contact (time, point, normals, triangles) to the owners' contact callbacks.
//
// Depths limit the descent: a depth of 0 stops at the current node and counts its box as the
// contact, each step down one side passes that side's depth minus 1, and a negative depth never
// stops the descent. Leaves point into the owner's world vertex array, which must outlive the
// tree.
#include "engine/collision/BoxVolume.h"
#include "engine/main/SpatialTransform.h"

#include <cstdint>
#include <memory>

class NiAVObject;
class OrientedBoxTree;
class RayPicker;

// A node's box in model space and in world space.
struct OrientedBox
{
    BoxShape m_kModel;
    BoxShape m_kWorld;

    // The world box from the model box: centre moved, axes rotated, half extents scaled.
    void SetWorld(const SpatialTransform& kTransform);
};

class OrientedBoxNode
{
public:
    OrientedBoxNode() = default;
    OrientedBoxNode(const OrientedBoxNode&) = delete;
    OrientedBoxNode& operator=(const OrientedBoxNode&) = delete;
    virtual ~OrientedBoxNode();

    virtual bool IsLeaf() const { return false; }

    // Refreshes the world box when the stamp differs from the tree's counter.
    void Refresh(const OrientedBoxTree& kTree);

    OrientedBox m_kBox;
    std::unique_ptr<OrientedBoxNode> m_spLeft;
    std::unique_ptr<OrientedBoxNode> m_spRight;
    uint32_t m_uiStamp = 0;
};

// A leaf: one triangle, as pointers to its world vertex positions.
class OrientedBoxLeaf : public OrientedBoxNode
{
public:
    bool IsLeaf() const override { return true; }

    const NiPoint3* m_apkVertex[3] = {nullptr, nullptr, nullptr};
};

class OrientedBoxTree
{
public:
    // Builds over the usTriangles triangles of the list (three vertex indices each, below the
    // arrays' length: the caller checks). One triangle makes a leaf root; none makes no root
    // (the tree then never meets anything). Ranges of fewer than iBinSize + 1 triangles stay
    // childless branches; a bin size below 1 counts as 1.
    OrientedBoxTree(uint16_t usTriangles, const uint16_t* pusTriangleList,
                    const NiPoint3* pkModelVertex, const NiPoint3* pkWorldVertex, int32_t iBinSize);
    OrientedBoxTree(const OrientedBoxTree&) = delete;
    OrientedBoxTree& operator=(const OrientedBoxTree&) = delete;
    virtual ~OrientedBoxTree();

    // Stores the transform and raises the counter when it differs from the stored one.
    void SetWorldTransform(const SpatialTransform& kTransform);
    const SpatialTransform& GetWorldTransform() const { return m_kWorldTransform; }
    uint32_t GetChangeCounter() const { return m_uiChangeCounter; }
    void SetTimeStep(float fDeltaTime) { m_fDeltaTime = fDeltaTime; }
    float GetTimeStep() const { return m_fDeltaTime; }
    void SetWorldVelocity(const NiPoint3& kVelocity) { m_kWorldVelocity = kVelocity; }
    const NiPoint3& GetWorldVelocity() const { return m_kWorldVelocity; }
    const OrientedBoxNode* GetRoot() const { return m_spRoot.get(); }

    // False for the tree itself and for a tree without triangles.
    virtual bool TestIntersect(OrientedBoxTree* pkOther, NiAVObject* pkObjectA,
                               NiAVObject* pkObjectB, int32_t iDepthA, int32_t iDepthB);
    // 0 when the search ran to its end, else the first non-zero combined callback answer;
    // rbCollided becomes true when any contact was found.
    virtual int32_t FindIntersect(OrientedBoxTree* pkOther, NiAVObject* pkRootA,
                                  NiAVObject* pkRootB, NiAVObject* pkObjectA, NiAVObject* pkObjectB,
                                  int32_t iDepthA, int32_t iDepthB, bool& rbCollided);

    // Picks the ray (world space) against the tree's triangles: boxes by slab tests, leaves by
    // the picker's triangle test and front-only setting. Every hit becomes a result of the
    // picker for the object (point, ray parameter and, when the picker wants normals, the
    // triangle's unit normal). rbHit tells whether the last leaf tested was hit. Always 0, so
    // that every hit is collected.
    virtual int32_t Pick(const NiPoint3& kOrigin, const NiPoint3& kDirection, RayPicker& kPicker,
                         bool& rbHit, NiAVObject* pkObject);

    // The unit normal of a box at a point: the box's flat axis when its normalised half
    // extents are at most 0.0001 along one (tested in axis order), else the gradient of the
    // box's inscribed ellipsoid.
    static NiPoint3 BoxContactNormal(const BoxShape& kBox, const NiPoint3& kPoint);

private:
    float m_fDeltaTime = 0.0f;
    std::unique_ptr<OrientedBoxNode> m_spRoot;
    NiPoint3 m_kWorldVelocity;
    SpatialTransform m_kWorldTransform;
    // Nodes start with stamp 0 and their world box set from the identity transform, which is
    // the stored transform until the first change.
    uint32_t m_uiChangeCounter = 0;
};
