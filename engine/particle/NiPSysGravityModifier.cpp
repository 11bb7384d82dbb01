/*
 * Pulls particles along an axis or towards a point, both taken from the gravity object's frame in
 * the system's space. Update changes only velocities, adding a pull that can fade with distance
 * and then, if turbulence is set, a random push. Both are scaled by the time since the particle's
 * last update. The gravity object is a link, so it is copied or read first and settled later, in
 * ProcessClone after cloning and in LinkObject after loading.
 */
#include "engine/particle/NiPSysGravityModifier.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/ParticleLinks.h"
#include "engine/particle/ParticleRandom.h"

#include <cmath>

NiImplementRTTI(NiPSysGravityModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysGravityModifier)

    NiPSysGravityModifier::NiPSysGravityModifier() = default;

NiPSysGravityModifier::NiPSysGravityModifier(const char* pcName, NiAVObject* pkGravityObj,
                                             const NiPoint3& kGravityAxis, float fDecay,
                                             float fStrength, uint32_t eForceType,
                                             float fTurbulence, float fTurbulenceScale)
    : NiPSysModifier(pcName, ORDER_FORCE), m_pkGravityObj(pkGravityObj),
      m_kGravityAxis(kGravityAxis), m_fDecay(fDecay), m_fStrength(fStrength),
      m_eForceType(eForceType), m_fTurbulence(fTurbulence), m_fTurbulenceScale(fTurbulenceScale)
{
}

NiPSysGravityModifier::~NiPSysGravityModifier() = default;

void NiPSysGravityModifier::Update(float fTime, NiPSysData* pkData)
{
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    const NiPoint3* pkPositions = pkData->GetVertices();
    // Without a gravity object there is no centre or axis, so the modifier does nothing.
    if (pkData->GetActiveVertexCount() == 0 || !m_pkGravityObj || !pkRecords || !pkPositions)
        return;
    // The force type is read from the stream as a plain number, so an unknown one can get here.
    // Leaving now also lets the else branch in the loop mean spherical.
    if (m_eForceType != FORCE_PLANAR && m_eForceType != FORCE_SPHERICAL)
        return;
    const SpatialTransform kFrame = ParticleLinks::ObjectToSystem(m_pkTarget, m_pkGravityObj);
    const NiPoint3& kCenter = kFrame.m_Translate;
    NiPoint3 kAxis = kFrame.m_Rotate * m_kGravityAxis;
    // The axis is stored as given, so it is made unit length here. Otherwise its length would
    // scale both the planar pull and the measured distance.
    kAxis.Normalize();
    const float fGravity = m_fStrength * 1.6f;
    const float fTurbulence = m_fTurbulence * m_fTurbulenceScale * 500.0f;

    for (uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        // A particle with a step of 0 gets no change in velocity from the sums below.
        const float fStep = fTime - kRecord.m_fLastUpdate;
        NiPoint3 kDirection;
        float fDistance = 0.0f;
        if (m_eForceType == FORCE_PLANAR)
        {
            kDirection = kAxis;
            // Distance to the plane through the centre at right angles to the axis. The absolute
            // value makes the pull fade equally on both sides, while its direction stays the same.
            fDistance = std::fabs((kCenter - pkPositions[i]).Dot(kAxis));
        }
        else
        {
            // Points from the particle to the centre, so a positive strength attracts and a
            // negative one repels.
            kDirection = kCenter - pkPositions[i];
            // Normalize returns the length from before the call, which gives the distance and the
            // unit direction in one step.
            fDistance = kDirection.Normalize();
        }
        // Strength 2 gives 3.2 before decay. With decay 0.1 at distance 10 that is multiplied by
        // exp(-1), about 0.37, leaving about 1.18. A decay of 0 skips the exponential, as the
        // factor would be 1.
        const float fMagnitude =
            m_fDecay == 0.0f ? fGravity : fGravity * std::exp(-m_fDecay * fDistance);
        kRecord.m_kVelocity += kDirection * (fMagnitude * fStep);
        // Tests the turbulence alone, so with a scale of 0 the random numbers are still drawn but
        // add nothing.
        if (m_fTurbulence != 0.0f)
        {
            // Drawn into separate variables because C++ does not fix the order in which arguments
            // are evaluated. This way x, y and z take the random numbers in the same order on each
            // compiler.
            const float x = ParticleRandom::Symmetric();
            const float y = ParticleRandom::Symmetric();
            const float z = ParticleRandom::Symmetric();
            kRecord.m_kVelocity += NiPoint3(x, y, z) * (fStep * fTurbulence);
        }
    }
}

NiObject* NiPSysGravityModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysGravityModifier* pkClone = new NiPSysGravityModifier;
    CopyMembers(pkClone, kCloning);
    // Still the original's gravity object; ProcessClone replaces it once clones can be looked up.
    pkClone->m_pkGravityObj = m_pkGravityObj;
    pkClone->m_kGravityAxis = m_kGravityAxis;
    pkClone->m_fDecay = m_fDecay;
    pkClone->m_fStrength = m_fStrength;
    pkClone->m_eForceType = m_eForceType;
    pkClone->m_fTurbulence = m_fTurbulence;
    pkClone->m_fTurbulenceScale = m_fTurbulenceScale;
    return pkClone;
}

void NiPSysGravityModifier::ProcessClone(CloningProcess& kCloning)
{
    NiPSysModifier::ProcessClone(kCloning);
    // Looks up the clone made for this object and does nothing if there is none.
    if (auto* pkClone = ParticleLinks::CloneOf<NiPSysGravityModifier>(kCloning, this))
        pkClone->m_pkGravityObj = ParticleLinks::ClonedOrSame(kCloning, m_pkGravityObj);
}

void NiPSysGravityModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    // The link comes before the values in the stream, and LinkObject turns it into a pointer
    // later.
    kStream.ReadLinkID();
    kStream.ReadPoint3(m_kGravityAxis);
    kStream.ReadValue(m_fDecay);
    kStream.ReadValue(m_fStrength);
    kStream.ReadValue(m_eForceType);
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(10, 0, 1, 14))
    {
        kStream.ReadValue(m_fTurbulence);
        kStream.ReadValue(m_fTurbulenceScale);
    }
}

void NiPSysGravityModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
    // The base has to resolve its links first, because they were read first.
    m_pkGravityObj = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
}

bool NiPSysGravityModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysGravityModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    // Keeps the order that LoadBinary expects: link, axis, decay, strength, type, then the
    // turbulence pair.
    kStream.SaveLinkID(m_pkGravityObj);
    kStream.WritePoint3(m_kGravityAxis);
    kStream.WriteValue(m_fDecay);
    kStream.WriteValue(m_fStrength);
    kStream.WriteValue(m_eForceType);
    kStream.WriteValue(m_fTurbulence);
    kStream.WriteValue(m_fTurbulenceScale);
}

bool NiPSysGravityModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    // Valid only after the base comparison has succeeded, so the two checks must not be swapped.
    NiPSysGravityModifier* pkOther = static_cast<NiPSysGravityModifier*>(pkObject);
    return ParticleLinks::LinksEqual(m_pkGravityObj, pkOther->m_pkGravityObj) &&
           m_kGravityAxis == pkOther->m_kGravityAxis && m_fDecay == pkOther->m_fDecay &&
           m_fStrength == pkOther->m_fStrength && m_eForceType == pkOther->m_eForceType &&
           m_fTurbulence == pkOther->m_fTurbulence &&
           m_fTurbulenceScale == pkOther->m_fTurbulenceScale;
}

void NiPSysGravityModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysGravityModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("Gravity Object", ParticleLinks::NameOrNone(m_pkGravityObj)));
    pkStrings->Add(m_kGravityAxis.FormatViewerString("Gravity Axis"));
    pkStrings->Add(FormatViewerFloat("Decay", m_fDecay));
    pkStrings->Add(FormatViewerFloat("Strength", m_fStrength));
    // An unknown type gets a label of its own, since a loaded object can hold one.
    const char* pcType = m_eForceType == FORCE_PLANAR      ? "FORCE_PLANAR"
                         : m_eForceType == FORCE_SPHERICAL ? "FORCE_SPHERICAL"
                                                           : "Unknown";
    pkStrings->Add(FormatViewerString("Force Type", pcType));
    pkStrings->Add(FormatViewerFloat("Turbulence", m_fTurbulence));
    pkStrings->Add(FormatViewerFloat("TurbulenceScale", m_fTurbulenceScale));
}
