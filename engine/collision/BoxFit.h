#pragma once
// Fits an oriented box to a point set: centre, three unit axes (a right-handed frame) and the
// half extents along them.
#include "engine/main/NiPoint3.h"

#include <cstdint>

// Points lying in a coordinate plane (some coordinate constant) get the axis-aligned box,
// whose half extents are at least 0.1. Otherwise the axes are the principal axes of the
// points' covariance about their mean. No points give a box of half extents 0.1 at the origin.
void FitBoxToPoints(uint16_t usCount, const NiPoint3* pkPoints, NiPoint3& kCenter,
                    NiPoint3 akAxis[3], float afExtent[3]);
