#pragma once
// The collision library's convex bounding volumes: a plain polymorphic value family (no
// reference count, no run-time type record) whose holder owns and deletes each volume.
//
// Kinds: 0 sphere, 1 box, 2 capsule, 4 union, 5 half-space. Kind 3 is only a stream record
// (read as a sphere); no volume reports it. The kind is the first field of a volume's stream
// record and the row and column of the pair tables.
//
// Pair tests run over one time step dt: both volumes are in world space and move by their
// velocities (translation only). A test answers whether they meet at some time in [0, dt]; a
// find also gives the time of first contact (0 when they touch at the start), a contact point
// at that time and, when asked, unit normals: the normal of A points from A towards B, the
// normal of B from B towards A. Outputs are meaningful only when the answer is true.
#include "engine/main/NiPoint3.h"

#include <cstdint>

class BoundingSphere;
class BoxVolume;
class NifStream;
class SpatialTransform;
class SphereVolume;
template <class T> class NiTPrimitiveArray;
using NiViewerStringsArray = NiTPrimitiveArray<char*>;

class BoundingVolume
{
public:
    enum : int32_t
    {
        BASE_BV = -1,
        SPHERE_BV = 0,
        BOX_BV = 1,
        CAPSULE_BV = 2,
        // Stream records only: read into a sphere.
        LEGACY_BV = 3,
        UNION_BV = 4,
        HALFSPACE_BV = 5,
        MAX_BV = 6
    };

    // Unions nested deeper than this in a stream record make the record damaged.
    static constexpr uint32_t MAX_UNION_DEPTH = 32;

    BoundingVolume() = default;
    BoundingVolume(const BoundingVolume&) = delete;
    BoundingVolume& operator=(const BoundingVolume&) = delete;

    // Reads the kind's payload (the creator has read the kind). False when the record is
    // damaged (short, or content the stream cannot hold); the stream then knows the load
    // failed.
    virtual bool LoadBinary(NifStream& kStream);
    // Writes the kind as a 32-bit integer, then the payload.
    virtual void SaveBinary(NifStream& kStream) const;
    virtual ~BoundingVolume();

    virtual int32_t Type() const { return BASE_BV; }
    // The position of the child that produced the last positive union test.
    virtual int32_t HitChildIndex() const { return 0; }

    // This volume becomes the model volume moved by the transform. The model is a volume of
    // the same kind (for a union: of the same structure, as CreateDefault makes it).
    virtual void UpdateWorldData(const BoundingVolume& kModel,
                                 const SpatialTransform& kTransform) = 0;
    // A new volume of the same kind with default values (a union: of the same structure).
    virtual BoundingVolume* CreateDefault() const = 0;
    virtual BoundingVolume* Clone() const = 0;
    // Takes the other's values; the other is of the same kind.
    virtual void CopyFrom(const BoundingVolume& kOther) = 0;
    virtual bool IsEqual(const BoundingVolume& kOther) const = 0;
    virtual bool IsNotEqual(const BoundingVolume& kOther) const { return !IsEqual(kOther); }
    // Appends the viewer lines under the label.
    virtual void AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const = 0;

    // ---- the family's static operations -----------------------------------------------
    // Reads a kind and its record. Null for a kind outside 0..5 or a damaged record; the
    // stream is then marked damaged (a payload whose length only the kind tells cannot be
    // skipped). Null while the collision library is not initialised.
    static BoundingVolume* CreateFromStream(NifStream& kStream);
    // The same at a union nesting depth (unions call it for their children).
    static BoundingVolume* CreateFromStream(NifStream& kStream, uint32_t uiDepth);

    // The library's single shared sphere, set to the bound; every call overwrites it and the
    // caller never deletes it. Null while the library is not initialised.
    static SphereVolume* SphereFromBound(const BoundingSphere& kBound);
    // A new sphere with the bound's centre and radius, owned by the caller.
    static SphereVolume* NewSphereFromBound(const BoundingSphere& kBound);
    // A new box enclosing the points; null for no points.
    static BoxVolume* BoxFromPoints(uint16_t usCount, const NiPoint3* pkPoints);

    // ---- pair tests (dispatched by the kinds of the volumes) ------------------------------
    static bool TestIntersect(float fDeltaTime, const BoundingVolume& kA,
                              const NiPoint3& kVelocityA, const BoundingVolume& kB,
                              const NiPoint3& kVelocityB);
    static bool FindIntersect(float fDeltaTime, const BoundingVolume& kA,
                              const NiPoint3& kVelocityA, const BoundingVolume& kB,
                              const NiPoint3& kVelocityB, float& fTime, NiPoint3& kPoint,
                              bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB);
    // A volume against one moving triangle (V0, V1, V2).
    static bool TestTriangleIntersect(float fDeltaTime, const BoundingVolume& kVolume,
                                      const NiPoint3& kVelocity, const NiPoint3& kV0,
                                      const NiPoint3& kV1, const NiPoint3& kV2,
                                      const NiPoint3& kTriangleVelocity);
    static bool FindTriangleIntersect(float fDeltaTime, const BoundingVolume& kVolume,
                                      const NiPoint3& kVelocity, const NiPoint3& kV0,
                                      const NiPoint3& kV1, const NiPoint3& kV2,
                                      const NiPoint3& kTriangleVelocity, float& fTime,
                                      NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalVolume,
                                      NiPoint3& kNormalTriangle);

    // The viewer name of a kind ("SPHERE_BV" ...), null for a kind without a class.
    static const char* KindName(int32_t iKind);
};

// Pair-table function types: every cell has exactly its entry point's signature, the first
// volume being the row's kind.
using PairTestFunction = bool (*)(float, const BoundingVolume&, const NiPoint3&,
                                  const BoundingVolume&, const NiPoint3&);
using PairFindFunction = bool (*)(float, const BoundingVolume&, const NiPoint3&,
                                  const BoundingVolume&, const NiPoint3&, float&, NiPoint3&, bool,
                                  NiPoint3&, NiPoint3&);
using TriangleTestFunction = bool (*)(float, const BoundingVolume&, const NiPoint3&,
                                      const NiPoint3&, const NiPoint3&, const NiPoint3&,
                                      const NiPoint3&);
using TriangleFindFunction = bool (*)(float, const BoundingVolume&, const NiPoint3&,
                                      const NiPoint3&, const NiPoint3&, const NiPoint3&,
                                      const NiPoint3&, float&, NiPoint3&, bool, NiPoint3&,
                                      NiPoint3&);
