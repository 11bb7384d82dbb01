#pragma once
// The developer timing test of the path-finding library: collision queries over random pairs of
// points on a mesh, with the seconds each batch took written as text lines.
#include <cstdint>

class iMesh;
class iOutputStream;
class iShape;

// Uses every agent stored in the mesh as an obstacle; pairs are no further apart than distance
// on each axis. Random numbers come from platform::CrtRand().
void RunTimedQueries(iMesh* mesh, iShape* shape, int32_t distance, int32_t queryCount,
                     iOutputStream* outputStream);
