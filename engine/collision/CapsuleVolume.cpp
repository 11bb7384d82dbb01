/*
 * Keeps a capsule in two forms: the centre, axis, extent and radius that are set and streamed, and
 * the segment plus radius that GetCapsule hands out. The radius exists once, inside m_kCapsule,
 * while the segment is derived by UpdateSegment. Any code that changes one of the four values must
 * call UpdateSegment afterwards, or the segment goes stale. Loading, copying and the world update
 * therefore assign all four first and rebuild once.
 */
#include "engine/collision/CapsuleVolume.h"

#include "engine/main/NiMath.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NifStream.h"
#include "engine/main/SpatialTransform.h"

CapsuleVolume::CapsuleVolume()
{
    m_kCapsule.m_fRadius = 1.0f;
    UpdateSegment();
}

CapsuleVolume::CapsuleVolume(float fRadius, float fExtent, const NiPoint3& kCenter,
                             const NiPoint3& kAxis)
    : m_kCenter(kCenter), m_kAxis(kAxis), m_fExtent(fExtent)
{
    // The radius is a member of m_kCapsule, so it is set here rather than in the initialiser list,
    // and before UpdateSegment reads it.
    m_kCapsule.m_fRadius = fRadius;
    UpdateSegment();
}

void CapsuleVolume::UpdateSegment()
{
    // The caps add one radius beyond each segment end, so the radius is taken off the half length.
    // Extent 3, radius 1, centre (0, 0, 0) and axis (1, 0, 0) give fHalf 2, origin (-2, 0, 0) and
    // direction (4, 0, 0); the tips then lie at x = -3 and 3. The segment runs along the axis only
    // while the extent exceeds the radius.
    const float fHalf = m_fExtent - m_kCapsule.m_fRadius;
    m_kCapsule.m_kSegment.m_kOrigin = m_kCenter - m_kAxis * fHalf;
    m_kCapsule.m_kSegment.m_kDirection = m_kAxis * (2.0f * fHalf);
}

void CapsuleVolume::SetCenter(const NiPoint3& kCenter)
{
    m_kCenter = kCenter;
    UpdateSegment();
}

void CapsuleVolume::SetAxis(const NiPoint3& kAxis)
{
    m_kAxis = kAxis;
    UpdateSegment();
}

void CapsuleVolume::SetExtent(float fExtent)
{
    m_fExtent = fExtent;
    UpdateSegment();
}

void CapsuleVolume::SetRadius(float fRadius)
{
    m_kCapsule.m_fRadius = fRadius;
    UpdateSegment();
}

bool CapsuleVolume::LoadBinary(NifStream& kStream)
{
    if (!BoundingVolume::LoadBinary(kStream))
        return false;
    // Centre, axis, extent, radius, in the order SaveBinary writes them. The segment is not
    // stored, so it is rebuilt after the read.
    float afPayload[8];
    if (!kStream.ReadValues(afPayload, 8))
        return false;
    m_kCenter = NiPoint3(afPayload[0], afPayload[1], afPayload[2]);
    m_kAxis = NiPoint3(afPayload[3], afPayload[4], afPayload[5]);
    m_fExtent = afPayload[6];
    m_kCapsule.m_fRadius = afPayload[7];
    UpdateSegment();
    return true;
}

void CapsuleVolume::SaveBinary(NifStream& kStream) const
{
    BoundingVolume::SaveBinary(kStream);
    kStream.WritePoint3(m_kCenter);
    kStream.WritePoint3(m_kAxis);
    kStream.WriteValue(m_fExtent);
    kStream.WriteValue(m_kCapsule.m_fRadius);
}

void CapsuleVolume::UpdateWorldData(const BoundingVolume& kModel,
                                    const SpatialTransform& kTransform)
{
    if (kModel.Type() != CAPSULE_BV)
        return;
    const CapsuleVolume& kCapsule = static_cast<const CapsuleVolume&>(kModel);
    m_kCenter =
        (kTransform.m_Rotate * kCapsule.m_kCenter) * kTransform.m_fScale + kTransform.m_Translate;
    // The axis is only rotated; extent and radius take the same scale, so the capsule keeps its
    // proportions.
    m_kAxis = kTransform.m_Rotate * kCapsule.m_kAxis;
    m_fExtent = kTransform.m_fScale * kCapsule.m_fExtent;
    m_kCapsule.m_fRadius = kTransform.m_fScale * kCapsule.m_kCapsule.m_fRadius;
    UpdateSegment();
}

BoundingVolume* CapsuleVolume::CreateDefault() const
{
    return new CapsuleVolume;
}

BoundingVolume* CapsuleVolume::Clone() const
{
    // The constructor rebuilds the segment from the four values, so it needs no copying. The
    // caller owns the result.
    return new CapsuleVolume(m_kCapsule.m_fRadius, m_fExtent, m_kCenter, m_kAxis);
}

void CapsuleVolume::CopyFrom(const BoundingVolume& kOther)
{
    if (kOther.Type() != CAPSULE_BV)
        return;
    const CapsuleVolume& kCapsule = static_cast<const CapsuleVolume&>(kOther);
    m_kCenter = kCapsule.m_kCenter;
    m_kAxis = kCapsule.m_kAxis;
    m_fExtent = kCapsule.m_fExtent;
    m_kCapsule.m_fRadius = kCapsule.m_kCapsule.m_fRadius;
    UpdateSegment();
}

bool CapsuleVolume::IsEqual(const BoundingVolume& kOther) const
{
    if (kOther.Type() != CAPSULE_BV)
        return false;
    // Compares the derived form. When extent equals radius the direction is zero whatever the
    // axis, so a differing axis leaves no trace in what is compared.
    return m_kCapsule == static_cast<const CapsuleVolume&>(kOther).m_kCapsule;
}

void CapsuleVolume::AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const
{
    pkStrings->Add(FormatMathText("%s = CAPSULE_BV", pcLabel));
}
