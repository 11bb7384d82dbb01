/*
 * Moves matrices, colours, planes and bounding spheres between a stream and memory through small
 * local float arrays. Every type has a reader and a writer that must keep the same element order.
 * The readers assign their target whether or not the read succeeded, so a caller has to look at
 * the returned bool to tell real data from a failed read.
 */
#pragma once
// Stream forms of the math value types that scene objects read and write in their blocks
// (all little-endian f32 in field order). A short read leaves zeros and marks the stream.
#include "engine/main/BoundingSphere.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NifStream.h"
#include "engine/main/Plane.h"

inline bool NiReadMatrix33(NifStream& kStream, Matrix33& kMatrix)
{
    float afValues[9];
    const bool bResult = kStream.ReadValues(afValues, 9);
    // Row by row: i = 5 goes to row 5 / 3 = 1 and column 5 % 3 = 2. The writer uses the same
    // mapping.
    for (int i = 0; i < 9; ++i)
        kMatrix.m[i / 3][i % 3] = afValues[i];
    return bResult;
}

// Writing snaps tiny elements of the matrix itself to zero first.
inline bool NiWriteMatrix33(NifStream& kStream, Matrix33& kMatrix)
{
    // Must come before the copy below so that the file and the caller's matrix agree. This change
    // is why the parameter is not const.
    kMatrix.SnapToZero();
    float afValues[9];
    for (int i = 0; i < 9; ++i)
        afValues[i] = kMatrix.m[i / 3][i % 3];
    return kStream.WriteValues(afValues, 9);
}

inline bool NiReadColor(NifStream& kStream, NiColor& kColor)
{
    float afValues[3];
    const bool bResult = kStream.ReadValues(afValues, 3);
    kColor = NiColor(afValues[0], afValues[1], afValues[2]);
    return bResult;
}

inline bool NiWriteColor(NifStream& kStream, const NiColor& kColor)
{
    const float afValues[3] = {kColor.r, kColor.g, kColor.b};
    return kStream.WriteValues(afValues, 3);
}

inline bool NiReadPlane(NifStream& kStream, Plane& kPlane)
{
    float afValues[4];
    const bool bResult = kStream.ReadValues(afValues, 4);
    // Normal x, y, z first, then the constant.
    kPlane = Plane(NiPoint3(afValues[0], afValues[1], afValues[2]), afValues[3]);
    return bResult;
}

inline bool NiWritePlane(NifStream& kStream, const Plane& kPlane)
{
    const float afValues[4] = {kPlane.m_Normal.x, kPlane.m_Normal.y, kPlane.m_Normal.z,
                               kPlane.m_fConstant};
    return kStream.WriteValues(afValues, 4);
}

inline bool NiReadBound(NifStream& kStream, BoundingSphere& kBound)
{
    float afValues[4];
    const bool bResult = kStream.ReadValues(afValues, 4);
    // Centre x, y, z first, then the radius as the fourth value.
    kBound = BoundingSphere(NiPoint3(afValues[0], afValues[1], afValues[2]), afValues[3]);
    return bResult;
}

inline bool NiWriteBound(NifStream& kStream, const BoundingSphere& kBound)
{
    const float afValues[4] = {kBound.m_Center.x, kBound.m_Center.y, kBound.m_Center.z,
                               kBound.m_fRadius};
    return kStream.WriteValues(afValues, 4);
}
