#pragma once
// Point transforms over whole arrays, through two replaceable function pointers. Both start
// as the plain implementations; SelectPointTransforms installs the specialised ones on a
// recognised processor (kinds 1 to 6, ProcessorDetection.h). The per-vector helpers
// (NormalizeFast, NormalizeArrayFast, AddScaledArray, BlendArray) are members of NiPoint3.
#include <cstdint>

class Matrix33;
class NiPoint3;
class SpatialTransform;

// pkDest[i] = M * pkSource[i]
using BatchRotatePointsFunction = void (*)(uint16_t usCount, const NiPoint3* pkSource,
                                           NiPoint3* pkDest, const Matrix33& kM);
// pkDest[i] = s * (M * pkSource[i]) + t for the transform (M, t, s)
using BatchTransformPointsFunction = void (*)(uint16_t usCount, const NiPoint3* pkSource,
                                              NiPoint3* pkDest, const SpatialTransform& kTransform);

extern BatchRotatePointsFunction BatchRotatePoints;
extern BatchTransformPointsFunction BatchTransformPoints;

// Detects the processor on first use; installs the plain implementations, then the
// specialised ones when the kind is 1 to 6.
void SelectPointTransforms();

// Plain: M * p, and (M * p) * s + t per component.
void BatchRotatePointsPlain(uint16_t usCount, const NiPoint3* pkSource, NiPoint3* pkDest,
                            const Matrix33& kM);
void BatchTransformPointsPlain(uint16_t usCount, const NiPoint3* pkSource, NiPoint3* pkDest,
                               const SpatialTransform& kTransform);
// Specialised: four points per step; the transform first forms s * M and computes
// (s M) p + t, which may differ from the plain result in the last bits.
void BatchRotatePointsSpecialised(uint16_t usCount, const NiPoint3* pkSource, NiPoint3* pkDest,
                                  const Matrix33& kM);
void BatchTransformPointsSpecialised(uint16_t usCount, const NiPoint3* pkSource, NiPoint3* pkDest,
                                     const SpatialTransform& kTransform);
