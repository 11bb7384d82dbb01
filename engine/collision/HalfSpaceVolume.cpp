/*
 * Keeps a solid half-space as a plane with a separate reference point, and carries the plane from
 * model to world space. SetPlane brings the normal to unit length; the constructors and CopyFrom
 * go through it, while loading, cloning and world updates write the plane directly. Methods that
 * take another volume check its kind first, because the static_cast that follows is valid for a
 * half-space only.
 */
#include "engine/collision/HalfSpaceVolume.h"

#include "engine/main/NiMath.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NifStream.h"
#include "engine/main/SpatialTransform.h"

HalfSpaceVolume::HalfSpaceVolume() : HalfSpaceVolume(NiPoint3::ZERO, NiPoint3::UNIT_Y) {}

HalfSpaceVolume::HalfSpaceVolume(const NiPoint3& kPoint, const NiPoint3& kNormal) : m_kPoint(kPoint)
{
    SetPlane(Plane(kNormal, kNormal.Dot(kPoint)));
}

void HalfSpaceVolume::SetPlane(const Plane& kPlane)
{
    // Dividing both parts by the same length leaves the plane where it was: normal (0, 2, 0) with
    // constant 6 becomes (0, 1, 0) with 3.
    const float fLength = kPlane.m_Normal.Length();
    if (fLength > 0.0f)
    {
        m_kPlane.m_Normal = kPlane.m_Normal / fLength;
        m_kPlane.m_fConstant = kPlane.m_fConstant / fLength;
    }
    else
    {
        m_kPlane = kPlane;
    }
}

bool HalfSpaceVolume::LoadBinary(NifStream& kStream)
{
    if (!BoundingVolume::LoadBinary(kStream))
        return false;
    // Normal, constant, then point, in the order SaveBinary writes them.
    float afPayload[7];
    if (!kStream.ReadValues(afPayload, 7))
        return false;
    // Taken as stored, not normalised.
    m_kPlane.m_Normal = NiPoint3(afPayload[0], afPayload[1], afPayload[2]);
    m_kPlane.m_fConstant = afPayload[3];
    m_kPoint = NiPoint3(afPayload[4], afPayload[5], afPayload[6]);
    return true;
}

void HalfSpaceVolume::SaveBinary(NifStream& kStream) const
{
    BoundingVolume::SaveBinary(kStream);
    kStream.WritePoint3(m_kPlane.m_Normal);
    kStream.WriteValue(m_kPlane.m_fConstant);
    kStream.WritePoint3(m_kPoint);
}

void HalfSpaceVolume::UpdateWorldData(const BoundingVolume& kModel,
                                      const SpatialTransform& kTransform)
{
    if (kModel.Type() != HALFSPACE_BV)
        return;
    const Plane& kModelPlane = static_cast<const HalfSpaceVolume&>(kModel).m_kPlane;
    m_kPlane.m_Normal = kTransform.m_Rotate * kModelPlane.m_Normal;
    // A point moves by scale, rotation and translation, so the constant scales and then gains the
    // shift along the rotated normal, which must be set first. With constant 2, scale 3 and a
    // shift of 5 along the normal it is 3 * 2 + 5 = 11.
    m_kPlane.m_fConstant = kTransform.m_fScale * kModelPlane.m_fConstant +
                           m_kPlane.m_Normal.Dot(kTransform.m_Translate);
}

BoundingVolume* HalfSpaceVolume::CreateDefault() const
{
    return new HalfSpaceVolume;
}

BoundingVolume* HalfSpaceVolume::Clone() const
{
    HalfSpaceVolume* pkClone = new HalfSpaceVolume;
    pkClone->m_kPlane = m_kPlane;
    pkClone->m_kPoint = m_kPoint;
    return pkClone;
}

void HalfSpaceVolume::CopyFrom(const BoundingVolume& kOther)
{
    if (kOther.Type() != HALFSPACE_BV)
        return;
    SetPlane(static_cast<const HalfSpaceVolume&>(kOther).m_kPlane);
}

bool HalfSpaceVolume::IsEqual(const BoundingVolume& kOther) const
{
    if (kOther.Type() != HALFSPACE_BV)
        return false;
    return m_kPlane == static_cast<const HalfSpaceVolume&>(kOther).m_kPlane;
}

void HalfSpaceVolume::AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const
{
    pkStrings->Add(FormatMathText("%s = HALFSPACE_BV", pcLabel));
}
