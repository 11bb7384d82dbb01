/*
 * Holds an oriented box as a centre, three axes and three half extents, and converts it, streams
 * it, moves it into world space, copies it and compares it. A world box is derived from a model
 * box: UpdateWorldData reads the model and overwrites this object, so repeated updates do not
 * accumulate. Operations that take another volume check its kind before the cast and do nothing,
 * or answer false, on a mismatch. SaveBinary and LoadBinary share one field order and must change
 * together.
 */
#include "engine/collision/BoxVolume.h"

#include "engine/collision/DistanceKernels.h"
#include "engine/main/NiMath.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NifStream.h"
#include "engine/main/SpatialTransform.h"

Parallelepiped BoxShape::ToParallelepiped() const
{
    Parallelepiped kBox;
    // Each product is a half edge, so subtracting all three from the centre reaches one corner.
    // With centre (0, 0, 0), the coordinate axes and extents (1, 2, 3), the origin is (-1, -2, -3)
    // and the edges are (2, 0, 0), (0, 4, 0) and (0, 0, 6).
    const NiPoint3 kE0 = m_akAxis[0] * m_afExtent[0];
    const NiPoint3 kE1 = m_akAxis[1] * m_afExtent[1];
    const NiPoint3 kE2 = m_akAxis[2] * m_afExtent[2];
    kBox.m_kOrigin = m_kCenter - kE0 - kE1 - kE2;
    kBox.m_kEdge0 = kE0 * 2.0f;
    kBox.m_kEdge1 = kE1 * 2.0f;
    kBox.m_kEdge2 = kE2 * 2.0f;
    return kBox;
}

BoxVolume::BoxVolume(const NiPoint3& kExtents, const NiPoint3& kCenter, const NiPoint3& kAxis0,
                     const NiPoint3& kAxis1, const NiPoint3& kAxis2)
{
    m_kBox.m_kCenter = kCenter;
    m_kBox.m_akAxis[0] = kAxis0;
    m_kBox.m_akAxis[1] = kAxis1;
    m_kBox.m_akAxis[2] = kAxis2;
    m_kBox.m_afExtent[0] = kExtents.x;
    m_kBox.m_afExtent[1] = kExtents.y;
    m_kBox.m_afExtent[2] = kExtents.z;
}

bool BoxVolume::LoadBinary(NifStream& kStream)
{
    if (!BoundingVolume::LoadBinary(kStream))
        return false;
    // Centre in 0 to 2, axes in 3 to 11, extents in 12 to 14. The box is assigned only after the
    // whole read succeeds, so a short record leaves it as it was.
    float afPayload[15];
    if (!kStream.ReadValues(afPayload, 15))
        return false;
    m_kBox.m_kCenter = NiPoint3(afPayload[0], afPayload[1], afPayload[2]);
    for (int i = 0; i < 3; ++i)
    {
        // For i = 1 the axis comes from entries 6, 7 and 8 and its extent from entry 13.
        m_kBox.m_akAxis[i] =
            NiPoint3(afPayload[3 + 3 * i], afPayload[4 + 3 * i], afPayload[5 + 3 * i]);
        m_kBox.m_afExtent[i] = afPayload[12 + i];
    }
    return true;
}

void BoxVolume::SaveBinary(NifStream& kStream) const
{
    BoundingVolume::SaveBinary(kStream);
    kStream.WritePoint3(m_kBox.m_kCenter);
    for (int i = 0; i < 3; ++i)
        kStream.WritePoint3(m_kBox.m_akAxis[i]);
    kStream.WriteValues(m_kBox.m_afExtent, 3);
}

void BoxVolume::UpdateWorldData(const BoundingVolume& kModel, const SpatialTransform& kTransform)
{
    if (kModel.Type() != BOX_BV)
        return;
    const BoxShape& kModelBox = static_cast<const BoxVolume&>(kModel).m_kBox;
    // Rotation and scale act before translation, so the offset itself is not scaled: centre (1, 0,
    // 0) with no rotation, scale 2 and translation (0, 0, 5) becomes (2, 0, 5).
    m_kBox.m_kCenter =
        (kTransform.m_Rotate * kModelBox.m_kCenter) * kTransform.m_fScale + kTransform.m_Translate;
    for (int i = 0; i < 3; ++i)
    {
        // Axes are rotated but not scaled, which keeps them unit length; the extents carry the
        // scale.
        m_kBox.m_akAxis[i] = kTransform.m_Rotate * kModelBox.m_akAxis[i];
        m_kBox.m_afExtent[i] = kTransform.m_fScale * kModelBox.m_afExtent[i];
    }
}

BoundingVolume* BoxVolume::CreateDefault() const
{
    return new BoxVolume;
}

BoundingVolume* BoxVolume::Clone() const
{
    BoxVolume* pkClone = new BoxVolume;
    pkClone->m_kBox = m_kBox;
    return pkClone;
}

void BoxVolume::CopyFrom(const BoundingVolume& kOther)
{
    if (kOther.Type() != BOX_BV)
        return;
    m_kBox = static_cast<const BoxVolume&>(kOther).m_kBox;
}

bool BoxVolume::IsEqual(const BoundingVolume& kOther) const
{
    // The comparison is exact and by slot, so the same solid described with its axes reordered or
    // negated counts as different.
    if (kOther.Type() != BOX_BV)
        return false;
    const BoxShape& kBox = static_cast<const BoxVolume&>(kOther).m_kBox;
    if (m_kBox.m_kCenter != kBox.m_kCenter)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        if (m_kBox.m_akAxis[i] != kBox.m_akAxis[i] || m_kBox.m_afExtent[i] != kBox.m_afExtent[i])
            return false;
    }
    return true;
}

void BoxVolume::AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const
{
    pkStrings->Add(FormatMathText("%s = BOX_BV", pcLabel));
}
