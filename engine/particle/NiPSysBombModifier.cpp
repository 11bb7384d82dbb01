/*
 * Adds velocity to particles so that a positive m_fDeltaV drives them away from a centre, an axis
 * or a plane. Update brings the bomb object's position and axis into the particle system's space,
 * then picks a direction and distance for each particle by symmetry, scales the push by the decay
 * and multiplies it by the time since that particle's last update. The bomb object is a plain
 * pointer, so cloning and loading each take two passes: the values first, the link afterwards.
 */
#include "engine/particle/NiPSysBombModifier.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/ParticleLinks.h"

#include <cmath>

NiImplementRTTI(NiPSysBombModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysBombModifier)

    NiPSysBombModifier::NiPSysBombModifier() = default;

NiPSysBombModifier::NiPSysBombModifier(const char* pcName, NiAVObject* pkBombObj,
                                       const NiPoint3& kBombAxis, float fDecay, float fDeltaV,
                                       uint32_t eDecayType, uint32_t eSymmType)
    : NiPSysModifier(pcName, ORDER_FORCE), m_pkBombObj(pkBombObj), m_kBombAxis(kBombAxis),
      m_fDecay(fDecay), m_fDeltaV(fDeltaV), m_eDecayType(eDecayType), m_eSymmType(eSymmType)
{
}

NiPSysBombModifier::~NiPSysBombModifier() = default;

void NiPSysBombModifier::Update(float fTime, NiPSysData* pkData)
{
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    const NiPoint3* pkPositions = pkData->GetVertices();
    if (!pkRecords || !pkPositions)
        return;
    // With no bomb object the push is centred on the system's own origin.
    NiPoint3 kCenter(0.0f, 0.0f, 0.0f);
    NiPoint3 kAxis = m_kBombAxis;
    if (m_pkBombObj && pkData->GetActiveVertexCount() > 0)
    {
        const SpatialTransform kFrame = ParticleLinks::ObjectToSystem(m_pkTarget, m_pkBombObj);
        kCenter = kFrame.m_Translate;
        kAxis = kFrame.m_Rotate * m_kBombAxis;
        kAxis.Normalize();
    }

    for (uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i)
    {
        NiPSysParticleRecord& kRecord = pkRecords[i];
        // Skips particles already brought up to fTime, whose step would be zero or negative; the
        // negated form also skips a NaN time.
        if (!(kRecord.m_fLastUpdate < fTime))
            continue;
        const NiPoint3 kOffset = pkPositions[i] - kCenter;
        const float fRadius = kOffset.Length();
        // Reach is measured from the centre for every symmetry, so m_fDecay bounds a ball even for
        // CYLINDRICAL and PLANAR. The test also keeps the divisions by m_fDecay below from meeting
        // zero.
        if (m_eDecayType != NONE && (fRadius > m_fDecay || !(m_fDecay > 0.0f)))
            continue; // out of reach (a decay distance of 0 reaches nothing)

        NiPoint3 kDirection;
        float fDistance = 0.0f;
        switch (m_eSymmType)
        {
        case SPHERICAL:
            // A particle exactly at the centre has no direction to go: it gets no push.
            if (fRadius == 0.0f)
                continue;
            kDirection = kOffset / fRadius;
            fDistance = fRadius;
            break;
        case CYLINDRICAL:
            // Removing the part of the offset along the axis leaves the part pointing straight out
            // from it. With axis (0, 0, 1) and offset (3, 4, 7) that is (3, 4, 0), so the distance
            // is 5 and the direction (0.6, 0.8, 0). On the axis itself the direction stays zero
            // and no velocity is added.
            kDirection = kOffset - kAxis * kOffset.Dot(kAxis);
            fDistance = kDirection.Length();
            if (fDistance != 0.0f)
                kDirection = kDirection / fDistance;
            break;
        case PLANAR:
            // The sign tells the side of the plane: -2 becomes a distance of 2 with the axis
            // reversed. A particle in the plane itself is pushed along the axis.
            fDistance = kOffset.Dot(kAxis);
            kDirection = kAxis;
            if (fDistance < 0.0f)
            {
                fDistance = -fDistance;
                kDirection = kAxis * -1.0f;
            }
            break;
        default:
            continue;
        }

        // With m_fDecay 10 and distance 4, LINEAR gives 0.6 and EXPONENTIAL gives exp(-0.4), about
        // 0.67. LINEAR reaches 0 at the decay distance, while EXPONENTIAL is still about 0.37
        // there and is cut off by the reach test.
        float fFactor = 1.0f;
        if (m_eDecayType == LINEAR)
            fFactor = (m_fDecay - fDistance) / m_fDecay;
        else if (m_eDecayType == EXPONENTIAL)
            fFactor = std::exp(-fDistance / m_fDecay);
        // m_fDeltaV acts as velocity per unit of time: factor 0.6, m_fDeltaV 5 and a step of 0.1
        // add 0.3. The last update time is read here, not advanced.
        kRecord.m_kVelocity += kDirection * (fFactor * m_fDeltaV * (fTime - kRecord.m_fLastUpdate));
    }
}

NiObject* NiPSysBombModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysBombModifier* pkClone = new NiPSysBombModifier;
    CopyMembers(pkClone, kCloning);
    // Still the original's object; ProcessClone may redirect it afterwards.
    pkClone->m_pkBombObj = m_pkBombObj;
    pkClone->m_kBombAxis = m_kBombAxis;
    pkClone->m_fDecay = m_fDecay;
    pkClone->m_fDeltaV = m_fDeltaV;
    pkClone->m_eDecayType = m_eDecayType;
    pkClone->m_eSymmType = m_eSymmType;
    return pkClone;
}

void NiPSysBombModifier::ProcessClone(CloningProcess& kCloning)
{
    NiPSysModifier::ProcessClone(kCloning);
    if (auto* pkClone = ParticleLinks::CloneOf<NiPSysBombModifier>(kCloning, this))
        pkClone->m_pkBombObj = ParticleLinks::ClonedOrSame(kCloning, m_pkBombObj);
}

void NiPSysBombModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    // Only the link's ID is read here, in the place where SaveBinary writes it; LinkObject sets
    // the pointer later.
    kStream.ReadLinkID();
    kStream.ReadPoint3(m_kBombAxis);
    kStream.ReadValue(m_fDecay);
    kStream.ReadValue(m_fDeltaV);
    kStream.ReadValue(m_eDecayType);
    kStream.ReadValue(m_eSymmType);
}

void NiPSysBombModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
    // The base class has to take its own links first, since its data comes first in the stream.
    m_pkBombObj = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
}

bool NiPSysBombModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysBombModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.SaveLinkID(m_pkBombObj);
    kStream.WritePoint3(m_kBombAxis);
    kStream.WriteValue(m_fDecay);
    kStream.WriteValue(m_fDeltaV);
    kStream.WriteValue(m_eDecayType);
    kStream.WriteValue(m_eSymmType);
}

bool NiPSysBombModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    NiPSysBombModifier* pkOther = static_cast<NiPSysBombModifier*>(pkObject);
    return ParticleLinks::LinksEqual(m_pkBombObj, pkOther->m_pkBombObj) &&
           m_kBombAxis == pkOther->m_kBombAxis && m_fDecay == pkOther->m_fDecay &&
           m_fDeltaV == pkOther->m_fDeltaV && m_eDecayType == pkOther->m_eDecayType &&
           m_eSymmType == pkOther->m_eSymmType;
}

void NiPSysBombModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysBombModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("Bomb Object", ParticleLinks::NameOrNone(m_pkBombObj)));
    pkStrings->Add(m_kBombAxis.FormatViewerString("Bomb Axis"));
    pkStrings->Add(FormatViewerFloat("Decay", m_fDecay));
    pkStrings->Add(FormatViewerFloat("DeltaV", m_fDeltaV));
    const char* pcDecay = m_eDecayType == NONE          ? "NONE"
                          : m_eDecayType == LINEAR      ? "LINEAR"
                          : m_eDecayType == EXPONENTIAL ? "EXPONENTIAL"
                                                        : "Unknown";
    pkStrings->Add(FormatViewerString("Decay Type", pcDecay));
    const char* pcSymm = m_eSymmType == SPHERICAL     ? "SPHERICAL"
                         : m_eSymmType == CYLINDRICAL ? "CYLINDRICAL"
                         : m_eSymmType == PLANAR      ? "PLANAR"
                                                      : "Unknown";
    pkStrings->Add(FormatViewerString("Symmetry Type", pcSymm));
}
