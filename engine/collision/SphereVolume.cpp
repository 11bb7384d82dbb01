/*
 * Keeps a sphere volume as one centre and one radius and loads, saves, copies, compares and places
 * it. Both loaders run the base class read first and then fill a local array, so a failed read
 * returns false with centre and radius unchanged. Methods given another volume check its type
 * before the cast; on a mismatch they do nothing, or report inequality.
 */
#include "engine/collision/SphereVolume.h"

#include "engine/main/NiMath.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NifStream.h"
#include "engine/main/SpatialTransform.h"

#include <cmath>

bool SphereVolume::LoadBinary(NifStream& kStream)
{
    if (!BoundingVolume::LoadBinary(kStream))
        return false;
    float afPayload[4];
    if (!kStream.ReadValues(afPayload, 4))
        return false;
    m_kCenter = NiPoint3(afPayload[0], afPayload[1], afPayload[2]);
    m_fRadius = afPayload[3];
    return true;
}

bool SphereVolume::LoadLegacyRecord(NifStream& kStream)
{
    if (!BoundingVolume::LoadBinary(kStream))
        return false;
    float afPayload[12];
    if (!kStream.ReadValues(afPayload, 12))
        return false;
    m_kCenter = NiPoint3(afPayload[0], afPayload[1], afPayload[2]);
    // Three points fill slots 0 to 8 and F0 and F1 take 9 and 10, so the radius sits in slot 11.
    m_fRadius = afPayload[11];
    return true;
}

void SphereVolume::SaveBinary(NifStream& kStream) const
{
    BoundingVolume::SaveBinary(kStream);
    kStream.WritePoint3(m_kCenter);
    kStream.WriteValue(m_fRadius);
}

void SphereVolume::UpdateWorldData(const BoundingVolume& kModel, const SpatialTransform& kTransform)
{
    if (kModel.Type() != SPHERE_BV)
        return;
    const SphereVolume& kSphere = static_cast<const SphereVolume&>(kModel);
    // Rotation and scale act before the translation is added: centre (1, 0, 0) with no rotation,
    // scale 2 and translation (0, 0, 5) gives (2, 0, 5), and a radius of 3 becomes 6.
    m_kCenter =
        (kTransform.m_Rotate * kSphere.m_kCenter) * kTransform.m_fScale + kTransform.m_Translate;
    m_fRadius = kTransform.m_fScale * kSphere.m_fRadius;
}

BoundingVolume* SphereVolume::CreateDefault() const
{
    return new SphereVolume;
}

BoundingVolume* SphereVolume::Clone() const
{
    return new SphereVolume(m_fRadius, m_kCenter);
}

void SphereVolume::CopyFrom(const BoundingVolume& kOther)
{
    if (kOther.Type() != SPHERE_BV)
        return;
    const SphereVolume& kSphere = static_cast<const SphereVolume&>(kOther);
    m_kCenter = kSphere.m_kCenter;
    m_fRadius = kSphere.m_fRadius;
}

bool SphereVolume::IsEqual(const BoundingVolume& kOther) const
{
    if (kOther.Type() != SPHERE_BV)
        return false;
    const SphereVolume& kSphere = static_cast<const SphereVolume&>(kOther);
    return m_kCenter == kSphere.m_kCenter && m_fRadius == kSphere.m_fRadius;
}

void SphereVolume::AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const
{
    pkStrings->Add(FormatMathText("%s = SPHERE_BV", pcLabel));
    pkStrings->Add(m_kCenter.FormatViewerString("     center"));
    // Truncated toward zero to two decimals.
    const float fShown = std::trunc(m_fRadius * 100.0f) * 0.01f;
    pkStrings->Add(FormatMathText("     radius = %g", static_cast<double>(fShown)));
}
