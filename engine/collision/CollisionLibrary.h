#pragma once
// The collision library's registration with the engine and the tables it owns: the creation
// table that reads volume records by kind, the four pair-test tables and the three factory
// hooks of BoundingVolume.
//
// RegisterCollisionLibrary() hands CollisionLibraryInit / CollisionLibraryShutdown to the
// engine's library table (once; later calls only count); the engine runs them at start and
// end (see engine/system/EngineLibraryRegistry.h). Between init and shutdown the tables are
// filled; outside that window the pair tests answer false, CreateFromStream gives null and
// the hooks yield null.
#include "engine/collision/BoundingVolume.h"

#include <cstdint>

void RegisterCollisionLibrary();
// Runs its body once until shut down. Always true.
bool CollisionLibraryInit();
// Only after CollisionLibraryInit: empties the creation table, frees the test tables and
// clears the hooks.
void CollisionLibraryShutdown();
bool IsCollisionLibraryInitialized();

// Reads the payload of a record of its kind at a union nesting depth into a new volume; null
// when the record is damaged.
using VolumeCreateFunction = BoundingVolume* (*)(NifStream& kStream, uint32_t uiDepth);

// ---- table access (dispatch and tests) ----------------------------------------------------
// Null for an empty cell, an index out of range or while the library is not initialised.
// Pair cells are indexed 6 * kind of the first volume + kind of the second.
VolumeCreateFunction GetVolumeCreateFunction(int32_t iKind);
PairTestFunction GetPairTestFunction(uint32_t uiCell);
PairFindFunction GetPairFindFunction(uint32_t uiCell);
TriangleTestFunction GetTriangleTestFunction(int32_t iKind);
TriangleFindFunction GetTriangleFindFunction(int32_t iKind);

using SphereFromBoundHook = SphereVolume* (*)(const BoundingSphere& kBound);
using BoxFromPointsHook = BoxVolume* (*)(uint16_t usCount, const NiPoint3* pkPoints);
SphereFromBoundHook GetSphereFromBoundHook();
SphereFromBoundHook GetNewSphereFromBoundHook();
BoxFromPointsHook GetBoxFromPointsHook();
