#pragma once
// Fixtures of the property, texture, extra-data and morph controller tests and the B-spline
// tests: small targets and data objects built in code.
#include "engine/animation/NiBSplineData.h"
#include "engine/animation/NiMorphData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"

namespace ctltest
{
// A texturing property with a base map (a texture named "base.tga") and one shader map.
NiTexturingPropertyPtr TexturingWithMaps();
// A triangle (0,0,0) (1,0,0) (0,1,0) with one texture set (0,0) (1,0) (0,1).
NiTriShapePtr MorphShape();
// Relative targets "Base" (the triangle) and "Smile" (offset (0,0,1) at weight 0.25).
NiMorphDataPtr MorphData();
// A node with extra data "Glow" (float 0.5), "Wave" (floats 1, 2, 3), "Tint" (colour 1,0,0,1).
NiNodePtr NodeWithExtraData();
// Float control points 0, 0, 10, 10 at handle 0 and four rotations at handle 4, and the same
// compacted at compact handles 0 and 4.
NiBSplineDataPtr SplinePool();
} // namespace ctltest
