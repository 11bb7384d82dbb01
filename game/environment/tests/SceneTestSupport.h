#pragma once
// Scene pieces for the projection tests: triangle meshes from corner lists.
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiTriShape.h"

#include <vector>

namespace scenetest
{
// A triangle list: every three points make one triangle, in the order given.
NiPointer<NiTriShape> Triangles(const std::vector<NiPoint3>& corners);
// Counter-clockwise (seen from above) triangles covering the square [x0, x1] x [y0, y1] at
// height z in cells of the given size: two triangles per cell.
NiPointer<NiTriShape> FlatGrid(float x0, float y0, float x1, float y1, float z, float cell);

} // namespace scenetest
