#pragma once
// The mesh-level loops of the collision walk, each over one time step with the two objects'
// collision data (world velocities, modes and volumes):
// - every triangle pair of two meshes (the triangles come from the collision data's world
//   vertices; a triangle that repeats an index is skipped);
// - a volume against every triangle of a mesh: the first object is the triangle side when its
//   mode is USE_OBB or USE_TRI, else the second is;
// - a volume pair, where an object without a volume stands in with its world bound.
// Tests set rbCollided on a hit. Finds fill the record (time, point, normals, triangles),
// set rbCollided and hand every contact to NiCollisionData::InvokeContactCallbacks: an answer
// of 1 ends the loop with 1, 2 ends it with 0.
#include "engine/main/NiPoint3.h"

#include <cstdint>

class NiAVObject;
struct ContactRecord;

bool TestTrianglePairs(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB, bool& rbCollided);
int32_t FindTrianglePairs(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB,
                          ContactRecord& kRecord, bool& rbCollided);

// The triangle side's world vertices are made and brought up to date first; the volume side
// needs a model volume (false / 0 without one). The test answers true only when a hit is
// found and NiCollisionData::CallbacksApply holds for the two propagation modes.
bool TestVolumeAgainstTriangles(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB,
                                bool& rbCollided);
int32_t FindVolumeAgainstTriangles(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB,
                                   ContactRecord& kRecord, bool& rbCollided);

// False when either object has no collision data.
bool TestVolumePair(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB);
bool FindVolumePair(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB, float& rfTime,
                    NiPoint3& rkPoint, bool bCalcNormals, NiPoint3& rkNormalA, NiPoint3& rkNormalB);
