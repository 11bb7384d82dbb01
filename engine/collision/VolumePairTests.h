#pragma once
// The pair tests whose table cells name no box as the first volume: sphere against sphere,
// capsule against sphere and capsule, half-space against sphere, box, capsule and half-space,
// the union against any volume, and the sphere, capsule, half-space and union against one
// moving triangle. Each has exactly the signature of its entry point in BoundingVolume.h and
// follows its contract; the first volume is of the row's kind.
//
// Choices where the behaviour is open:
// - A capsule and a sphere exactly touching count as in contact (time 0).
// - A capsule-sphere find whose swept distance reaches the radius sum while none of its sample
//   spheres reports a contact places the contact at the swept closest points, so its time
//   always lies in [0, dt].
// - A moving capsule-capsule pair that already touches reports time 0 like a still one.
// - Two overlapping opposite half-spaces meet at ((dP - dQ) / 2) nP, half-way between their
//   planes; two half-spaces with the same normal meet on the deeper plane.
// - A box meeting a half-space later in the step gets the plane normal n.
#include "engine/collision/BoundingVolume.h"

// ---- sphere and capsule ---------------------------------------------------------------------
bool TestSphereSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                      const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindSphereSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                      const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                      NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB);
bool TestCapsuleSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                       const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindCapsuleSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                       const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                       NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB);
bool TestCapsuleCapsule(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                        const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindCapsuleCapsule(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                        const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                        NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA,
                        NiPoint3& kNormalB);

// ---- half-space (first) against another volume ----------------------------------------------
bool TestHalfSpaceSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                         const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindHalfSpaceSphere(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                         const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                         NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA,
                         NiPoint3& kNormalB);
bool TestHalfSpaceBox(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                      const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindHalfSpaceBox(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                      const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                      NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB);
bool TestHalfSpaceCapsule(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                          const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindHalfSpaceCapsule(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                          const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                          NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA,
                          NiPoint3& kNormalB);
bool TestHalfSpaceHalfSpace(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                            const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindHalfSpaceHalfSpace(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                            const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                            NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA,
                            NiPoint3& kNormalB);

// ---- unions (a union's children move with the union) ----------------------------------------
bool TestUnionOther(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                    const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindUnionOther(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                    const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                    NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB);
bool TestUnionUnion(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                    const BoundingVolume& kB, const NiPoint3& kVelocityB);
bool FindUnionUnion(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                    const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                    NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB);

// ---- volumes against a moving triangle ------------------------------------------------------
bool TestSphereTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                        const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                        const NiPoint3& kTriangleVelocity);
bool FindSphereTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                        const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                        const NiPoint3& kTriangleVelocity, float& fTime, NiPoint3& kPoint,
                        bool bCalcNormals, NiPoint3& kNormalVolume, NiPoint3& kNormalTriangle);
bool TestCapsuleTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                         const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                         const NiPoint3& kTriangleVelocity);
bool FindCapsuleTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                         const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                         const NiPoint3& kTriangleVelocity, float& fTime, NiPoint3& kPoint,
                         bool bCalcNormals, NiPoint3& kNormalVolume, NiPoint3& kNormalTriangle);
bool TestHalfSpaceTriangle(float fDeltaTime, const BoundingVolume& kVolume,
                           const NiPoint3& kVelocity, const NiPoint3& kV0, const NiPoint3& kV1,
                           const NiPoint3& kV2, const NiPoint3& kTriangleVelocity);
bool FindHalfSpaceTriangle(float fDeltaTime, const BoundingVolume& kVolume,
                           const NiPoint3& kVelocity, const NiPoint3& kV0, const NiPoint3& kV1,
                           const NiPoint3& kV2, const NiPoint3& kTriangleVelocity, float& fTime,
                           NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalVolume,
                           NiPoint3& kNormalTriangle);
bool TestUnionTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                       const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                       const NiPoint3& kTriangleVelocity);
bool FindUnionTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                       const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                       const NiPoint3& kTriangleVelocity, float& fTime, NiPoint3& kPoint,
                       bool bCalcNormals, NiPoint3& kNormalVolume, NiPoint3& kNormalTriangle);
