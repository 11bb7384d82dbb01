#pragma once
// The pair tests of the box volume: box against sphere, capsule, box and one moving triangle,
// each as a test and as a find (see BoundingVolume.h for the contract). The box is always the
// first volume; in every find the normal of the other volume is the negation of the box's.
// Box against sphere and capsule measure distances to the box's parallelepiped form; box
// against box and triangle are separating-axis tests for linearly moving pieces.
#include "engine/collision/BoundingVolume.h"
#include "engine/collision/DistanceKernels.h"

class BoxVolume;
struct BoxShape;

bool TestBoxSphere(float fDeltaTime, const BoundingVolume& kBox, const NiPoint3& kBoxVelocity,
                   const BoundingVolume& kSphere, const NiPoint3& kSphereVelocity);
bool FindBoxSphere(float fDeltaTime, const BoundingVolume& kBox, const NiPoint3& kBoxVelocity,
                   const BoundingVolume& kSphere, const NiPoint3& kSphereVelocity, float& fTime,
                   NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalBox,
                   NiPoint3& kNormalSphere);

bool TestBoxCapsule(float fDeltaTime, const BoundingVolume& kBox, const NiPoint3& kBoxVelocity,
                    const BoundingVolume& kCapsule, const NiPoint3& kCapsuleVelocity);
bool FindBoxCapsule(float fDeltaTime, const BoundingVolume& kBox, const NiPoint3& kBoxVelocity,
                    const BoundingVolume& kCapsule, const NiPoint3& kCapsuleVelocity, float& fTime,
                    NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalBox,
                    NiPoint3& kNormalCapsule);

bool TestBoxBox(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindBoxBox(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB);

// The same two tests on box shapes: the swept separating-axis test, and the time and point of
// first contact without moving the point onto the boxes (time 0 and the point midway between
// the centres when they overlap at the start).
bool TestBoxShapes(float fDeltaTime, const BoxShape& kA, const NiPoint3& kVelocityA,
                   const BoxShape& kB, const NiPoint3& kVelocityB);
bool FindBoxShapesFirstContact(float fDeltaTime, const BoxShape& kA, const NiPoint3& kVelocityA,
                               const BoxShape& kB, const NiPoint3& kVelocityB, float& fTime,
                               NiPoint3& kPoint);

bool TestBoxTriangle(float fDeltaTime, const BoundingVolume& kBox, const NiPoint3& kBoxVelocity,
                     const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                     const NiPoint3& kTriangleVelocity);
bool FindBoxTriangle(float fDeltaTime, const BoundingVolume& kBox, const NiPoint3& kBoxVelocity,
                     const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                     const NiPoint3& kTriangleVelocity, float& fTime, NiPoint3& kPoint,
                     bool bCalcNormals, NiPoint3& kNormalBox, NiPoint3& kNormalTriangle);

// Moves a box-box contact point onto each box that a tiny sphere at the point does not touch
// during the step: every coordinate beyond 0.99 of a half extent (measured from the box
// centre at the contact time) goes onto that face.
void SnapContactPoint(float fDeltaTime, const BoxVolume& kX, const NiPoint3& kVelocityX,
                      const BoxVolume& kY, const NiPoint3& kVelocityY, float fTime,
                      NiPoint3& kPoint);

// The outward normal of a box region: each axis whose code is +1 adds the axis, -1 subtracts
// it; axes the direction (unless zero) crosses at right angles are skipped. One axis comes
// back unchanged, a sum normalised (an empty sum stays zero).
NiPoint3 BoxRegionNormal(const BoxShape& kBox, int32_t iCode0, int32_t iCode1, int32_t iCode2,
                         const NiPoint3& kDirection);

// What the gap functions read: the moving piece relative to the box's start position and
// the parameters of their last distance evaluation.
struct BoxGapRecord
{
    NiPoint3 m_kCenter;   // sphere centre
    Segment m_kSegment;   // capsule segment
    NiPoint3 m_kVelocity; // relative velocity W
    Parallelepiped m_kBox;
    float m_fRadiusSquared = 0.0f;
    float m_fU = 0.0f;
    float m_fP = 0.0f;
    float m_fQ = 0.0f;
    float m_fR = 0.0f;
};

// squared distance of (centre + t W) to the box - r^2, with its parameters kept.
float SphereBoxGap(float fTime, void* pvRecord);
// squared distance of the segment moved by t W to the box - r^2, with its parameters kept.
float CapsuleBoxGap(float fTime, void* pvRecord);
