#pragma once
// The collision record of one scene object: how the object takes part in collision tests (its
// collision mode), whether a test continues into the objects below it (its propagation mode),
// its bounding volume in model space with a world-space copy that follows the object's world
// transform, its velocities, its contact callback and, for triangle geometry, world-space
// copies of the vertices and normals and an oriented-box tree over the triangles.
//
// Stream record after the collision object's part (the scene object's link id): propagation
// mode (i32), collision mode (i32, from 10.0.1.6), a has-volume byte and, when it is not 0,
// the volume record. Files before 10.0.1.6 numbered the propagation modes differently; the
// scene object converts them after linking (ConvertOldFlags).
//
// World vertices and normals are made on demand, recomputed only when flagged as changed, and
// every UpdateWorldData flags them. When the geometry's vertex count differs from the arrays'
// length they are made again (and the tree, which points into the vertex array, is dropped).
#include "engine/collision/ContactRecord.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiCollisionObject.h"

#include <cstdint>
#include <functional>
#include <memory>

class BoundingVolume;
class NiGeometryData;
class OrientedBoxTree;

class NiCollisionData : public NiCollisionObject
{
    NiDeclareRTTI NiDeclareStream

        public : enum CollisionMode : int32_t {
            USE_OBB = 0,
            USE_TRI = 1,
            USE_ABV = 2,
            NOTEST = 3,
            USE_NIBOUND = 4
        };
    enum PropagationMode : int32_t
    {
        PROPAGATE_ON_SUCCESS = 0,
        PROPAGATE_ON_FAILURE = 1,
        PROPAGATE_ALWAYS = 2,
        PROPAGATE_NEVER = 3
    };
    // Answers of a contact callback.
    enum : int32_t
    {
        CONTACT_CONTINUE = 0,
        CONTACT_END_WALK = 1,
        CONTACT_END_PAIR = 2
    };
    // Pair test kinds (PairTestKind): 0 OBB-OBB, 1 OBB-TRI, 2 OBB-ABV, 3 OBB-NIBOUND, 4 TRI-TRI,
    // 5 TRI-ABV, 6 TRI-NIBOUND, 7 ABV-ABV, 8 ABV-NIBOUND, 9 NIBOUND-NIBOUND, 10 no test.
    static constexpr int32_t NO_TEST = 10;

    using ContactCallback = std::function<int32_t(ContactRecord&)>;

    NiCollisionData();
    // Attaches itself to the scene object.
    explicit NiCollisionData(NiAVObject* pkSceneObject);
    ~NiCollisionData() override;

    // The collision data of a scene object, null when it has none (or another kind).
    static NiCollisionData* Of(const NiAVObject* pkObject);

    // ---- modes, velocities, callback -----------------------------------------------------
    int32_t GetCollisionMode() const { return m_eCollisionMode; }
    // Also keeps the geometry's data available when the mode tests triangles.
    void SetCollisionMode(int32_t eMode);
    int32_t GetPropagationMode() const { return m_ePropagationMode; }
    void SetPropagationMode(int32_t eMode) { m_ePropagationMode = eMode; }
    const NiPoint3& GetLocalVelocity() const { return m_kLocalVelocity; }
    void SetLocalVelocity(const NiPoint3& kVelocity) { m_kLocalVelocity = kVelocity; }
    const NiPoint3& GetWorldVelocity() const { return m_kWorldVelocity; }
    void SetWorldVelocity(const NiPoint3& kVelocity) { m_kWorldVelocity = kVelocity; }
    const ContactCallback& GetContactCallback() const { return m_kCallback; }
    void SetContactCallback(ContactCallback kCallback) { m_kCallback = std::move(kCallback); }

    // ---- volumes -------------------------------------------------------------------------
    BoundingVolume* GetModelABV() const { return m_pkModelABV.get(); }
    BoundingVolume* GetWorldABV() const { return m_pkWorldABV.get(); }
    // Takes ownership and replaces both volumes; the world volume is updated at once when
    // the scene object is known. Null removes both.
    void SetModelABV(BoundingVolume* pkVolume);
    // The world volume from the model volume and the scene object's world transform.
    void RefreshWorldABV();

    // ---- geometry kept for the triangle modes --------------------------------------------
    // For geometry: its model data, and in the modes USE_OBB and USE_TRI the keep bits 0x33
    // are set on it. Null for other objects.
    static NiGeometryData* KeepGeometryDataForCollision(NiAVObject* pkObject, int32_t eMode);

    // ---- world vertices and normals ------------------------------------------------------
    void CreateWorldVertices();
    void UpdateWorldVertices();
    void DestroyWorldVertices();
    void InvalidateWorldVertices() { m_bWorldVerticesChanged = true; }
    void CreateWorldNormals();
    void UpdateWorldNormals();
    void DestroyWorldNormals();
    void InvalidateWorldNormals() { m_bWorldNormalsChanged = true; }
    const NiPoint3* GetWorldVertices() const { return m_pkWorldVertex.get(); }
    const NiPoint3* GetWorldNormals() const { return m_pkWorldNormal.get(); }
    uint16_t GetWorldVertexCount() const { return m_usVertexCount; }
    uint16_t GetWorldTriangleCount() const { return m_usTriangleCount; }
    bool AreWorldVerticesChanged() const { return m_bWorldVerticesChanged; }
    bool AreWorldNormalsChanged() const { return m_bWorldNormalsChanged; }
    // The scene object's triangle count (0 for an object that is not triangle geometry).
    uint16_t GetTriangleCount() const;
    // Pointers into the world vertex array; false with nulls for a missing array, a
    // triangle that repeats an index or one whose indices lie beyond the array.
    bool GetWorldTriangle(uint16_t usTriangle, const NiPoint3*& rpkP0, const NiPoint3*& rpkP1,
                          const NiPoint3*& rpkP2) const;

    // ---- oriented-box tree ---------------------------------------------------------------
    // Builds the tree over the triangles of a triangle shape or strips (world vertices made
    // and brought up to date first). Nothing when a tree exists, the object is no triangle
    // geometry, no triangle remains or an index lies beyond the vertex count.
    void CreateOBBTree(int32_t iBinSize);
    void DestroyOBBTree();
    OrientedBoxTree* GetOBBTree() const { return m_pkOBBTree.get(); }
    // Hand both trees the step, the owners' world velocities and transforms, then test (or
    // find) this tree against the other's. False / 0 when either has no tree.
    bool TestOBBTrees(float fDeltaTime, NiCollisionData* pkOther, int32_t iDepthA, int32_t iDepthB);
    int32_t FindOBBTrees(float fDeltaTime, NiCollisionData* pkOther, NiAVObject* pkRootA,
                         NiAVObject* pkRootB, int32_t iDepthA, int32_t iDepthB, bool& rbCollided);

    // ---- callbacks and test kinds --------------------------------------------------------
    // Both modes PROPAGATE_ALWAYS or PROPAGATE_NEVER.
    static bool CallbacksApply(int32_t ePropagationA, int32_t ePropagationB);
    // Calls object A's callback (else root A's when object A's data has none), then, with the
    // record's halves swapped, B's likewise; only when CallbacksApply holds. 1 when the first
    // answered 1, 0 when both answered 0, else 1 when the second answered 1, else 2.
    static int32_t InvokeContactCallbacks(ContactRecord& kRecord, int32_t ePropagationA,
                                          int32_t ePropagationB);
    static int32_t PairTestKind(int32_t eModeA, int32_t eModeB);
    // NO_TEST when either object has no collision data.
    static int32_t PairTestKind(const NiAVObject* pkA, const NiAVObject* pkB);
    // "USE_OBB" ... ; "UNKNOWN!!!" for any other value.
    static const char* CollisionModeName(int32_t eMode);
    static const char* PropagationModeName(int32_t eMode);

    // ---- collision object slots ----------------------------------------------------------
    void SetSceneObject(NiAVObject* pkSceneObject) override;
    void UpdateWorldData() override;
    // New model data: its data is kept as the mode needs, the tree (built over the old
    // triangles) is dropped and the world arrays are flagged.
    void OnModelDataChanged() override;
    // Files up to 5.0.0.18: the old mode and, when flagged, a volume record from the stream.
    void ConvertOldBoundingVolume(const OldBoundingVolume& kRecord) override;
    // Files before 10.0.1.6: maps the old propagation numbering (and sets a collision mode).
    void ConvertOldFlags(uint32_t uiFileVersion, uint32_t uiReserved) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    // A copy of data that has a tree builds its own once it is attached to its scene object.
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiCollisionData* pkDest, CloningProcess& kCloning);

private:
    // The arrays made again when the geometry's vertex count changed.
    void FitWorldArrays();

    NiPoint3 m_kLocalVelocity;
    NiPoint3 m_kWorldVelocity;
    int32_t m_ePropagationMode = PROPAGATE_ALWAYS;
    int32_t m_eCollisionMode = NOTEST;
    std::unique_ptr<BoundingVolume> m_pkModelABV;
    std::unique_ptr<BoundingVolume> m_pkWorldABV;
    std::unique_ptr<OrientedBoxTree> m_pkOBBTree;
    ContactCallback m_kCallback;
    std::unique_ptr<NiPoint3[]> m_pkWorldVertex;
    std::unique_ptr<NiPoint3[]> m_pkWorldNormal;
    bool m_bWorldVerticesChanged = false;
    bool m_bWorldNormalsChanged = false;
    uint16_t m_usVertexCount = 0;
    uint16_t m_usTriangleCount = 0;
    uint16_t m_usNormalCount = 0;
};

typedef NiPointer<NiCollisionData> NiCollisionDataPtr;
