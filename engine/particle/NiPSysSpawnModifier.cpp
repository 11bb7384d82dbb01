/*
 * Creates new particles from an existing one, for instance when it collides or dies. SpawnFrom
 * decides whether the parent may spawn and how many children it gets, then calls SpawnOne for
 * each. SpawnOne reads the parent from the source system, converts it into the target system's
 * space if the two differ, and fills a reserved slot there. Each child is one generation further
 * on than its parent, which is what ends the chain.
 */
#include "engine/particle/NiPSysSpawnModifier.h"

#include "engine/main/Matrix33.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiMath.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleRandom.h"

#include <cmath>

NiImplementRTTI(NiPSysSpawnModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysSpawnModifier)

    namespace
{
    const float kPi = 4.0f * std::atan(1.0f);
} // namespace

NiPSysSpawnModifier::NiPSysSpawnModifier() = default;

NiPSysSpawnModifier::NiPSysSpawnModifier(const char* pcName, uint16_t usNumSpawnGenerations,
                                         float fPercentageSpawned, uint16_t usMinNumToSpawn,
                                         uint16_t usMaxNumToSpawn, float fSpawnSpeedChaos,
                                         float fSpawnDirChaos, float fLifeSpan, float fLifeSpanVar)
    : NiPSysModifier(pcName, ORDER_SPAWN), m_usNumSpawnGenerations(usNumSpawnGenerations),
      m_fPercentageSpawned(fPercentageSpawned), m_usMinNumToSpawn(usMinNumToSpawn),
      m_usMaxNumToSpawn(usMaxNumToSpawn), m_fSpawnSpeedChaos(fSpawnSpeedChaos),
      m_fSpawnDirChaos(fSpawnDirChaos), m_fLifeSpan(fLifeSpan), m_fLifeSpanVar(fLifeSpanVar)
{
}

NiPSysSpawnModifier::~NiPSysSpawnModifier() = default;

// Nothing happens per frame; the work is done when SpawnFrom is called.
void NiPSysSpawnModifier::Update(float, NiPSysData*) {}

void NiPSysSpawnModifier::SpawnFrom(float fTime, float fBirthTime, uint16_t usSlot,
                                    NiParticleSystem* pkSource)
{
    NiPSysData* pkSourceData = pkSource ? pkSource->GetPSysData() : nullptr;
    if (!pkSourceData || !pkSourceData->GetParticleRecords() ||
        usSlot >= pkSourceData->GetCapacity())
        return;
    // With a limit of 1, a particle of generation 0 may spawn, but its children, at generation 1,
    // may not.
    if (pkSourceData->GetParticleRecords()[usSlot].m_usGeneration >= m_usNumSpawnGenerations)
        return;
    // The percentage is compared directly with the draw, so it is a fraction: a quarter is 0.25,
    // not 25.
    if (ParticleRandom::Unit() > m_fPercentageSpawned)
        return;
    const float fExtra =
        static_cast<float>(static_cast<int32_t>(m_usMaxNumToSpawn) - m_usMinNumToSpawn) *
        ParticleRandom::Unit();
    int32_t iExtra = static_cast<int32_t>(fExtra);
    // Rounds to the nearest whole number, with an exact half going down. Minimum 2, maximum 5 and
    // a draw of 0.9 give 2.7, which becomes 3, so 5 particles are spawned.
    if (fExtra - static_cast<float>(iExtra) > 0.5f)
        ++iExtra;
    uint16_t usCount = static_cast<uint16_t>(m_usMinNumToSpawn + iExtra);
    // A parent that got past the checks above spawns at least one particle, even when minimum and
    // maximum are both 0.
    if (usCount == 0)
        usCount = 1;
    for (uint16_t i = 0; i < usCount; ++i)
        SpawnOne(fTime, fBirthTime, usSlot, pkSource);
}

void NiPSysSpawnModifier::SpawnOne(float fTime, float fBirthTime, uint16_t usSlot,
                                   NiParticleSystem* pkSource)
{
    NiPSysData* pkSourceData = pkSource ? pkSource->GetPSysData() : nullptr;
    NiPSysData* pkData = m_pkTarget ? m_pkTarget->GetPSysData() : nullptr;
    if (!pkSourceData || !pkData || !pkSourceData->GetParticleRecords() ||
        !pkData->GetParticleRecords() || !pkSourceData->GetVertices() ||
        usSlot >= pkSourceData->GetCapacity())
        return;

    // Copies of the parent's values, not references, so they hold whatever happens to the arrays
    // while a slot is reserved and filled. Source and target can be the same system.
    const NiPSysParticleRecord kParent = pkSourceData->GetParticleRecords()[usSlot];
    NiPoint3 kPosition = pkSourceData->GetVertices()[usSlot];
    NiPoint3 kVelocity = kParent.m_kVelocity;
    if (pkSource != m_pkTarget)
    {
        // Goes from the source's space to world space and then into the target's. The velocity is
        // only rotated, so its speed does not depend on either system's scale.
        const SpatialTransform kToSystem = SpatialTransform::Compose(
            m_pkTarget->GetWorldTransform().Invert(), pkSource->GetWorldTransform());
        kPosition = kToSystem * kPosition;
        kVelocity = kToSystem.m_Rotate * kVelocity;
    }

    const uint16_t usNew = pkData->ReserveParticleSlot();
    // Without a slot this child is dropped, and nothing has been changed in the parent.
    if (usNew == NiPSysData::INVALID_PARTICLE)
        return;

    // Positive chaos only adds speed: parent speed 4, chaos 0.2 and a draw of 0.5 give 4.4.
    const float fSpeed = kVelocity.Length() * (1.0f + ParticleRandom::Unit() * m_fSpawnSpeedChaos);
    // The chaos value is a share of half a turn. At 0 the child keeps to the parent's direction;
    // at 0.5 it can stray by up to 90 degrees.
    const float fTheta = ParticleRandom::Unit() * m_fSpawnDirChaos * kPi;
    const float fPhi = ParticleRandom::Unit() * 2.0f * kPi;
    const NiPoint3 kDirection(std::sin(fTheta) * std::cos(fPhi), std::sin(fTheta) * std::sin(fPhi),
                              std::cos(fTheta));

    // Turn the direction (drawn about +z) towards the parent's velocity.
    Matrix33 kTurn = Matrix33::IDENTITY;
    // Velocity (3,0,4) with direction (0,0,1) gives 4 * 4 - 25 = -9, so the turn below is made.
    // Its cosine is 4 / 5 and the child leaves along (0.6,0,0.8).
    const float fM =
        kVelocity.z * kVelocity.Dot(kDirection) - kVelocity.SquaredLength() * kDirection.z;
    // For a velocity along the z axis fM is about 0. The cross product with +z would then be a
    // zero vector and could not serve as an axis.
    if (fM < -0.0001f || fM > 0.0001f)
    {
        NiPoint3 kAxis = NiPoint3(0.0f, 0.0f, 1.0f).Cross(kVelocity);
        kAxis.Normalize();
        const float fLength = kVelocity.Length();
        const float fCos = fLength > 0.0f ? kVelocity.z / fLength : 1.0f;
        const float fAngle = NiACos(fCos);
        // The engine's rotation matrices turn by the negated angle (they are the transposes of
        // the right-handed ones): -angle takes +z onto the velocity's direction.
        kTurn.MakeRotation(fM < 0.0f ? -fAngle : fAngle, kAxis);
    }
    else if (kVelocity.z < 0.0f)
    {
        // A velocity straight down -z needs no axis: negating the direction points it the right
        // way.
        kTurn = Matrix33::IDENTITY * -1.0f;
    }

    NiPSysParticleRecord& kRecord = pkData->GetParticleRecords()[usNew];
    kRecord.m_kVelocity = (kTurn * kDirection) * fSpeed;
    kRecord.m_fAge = fTime - fBirthTime;
    // The variation is the full width of the range: life span 3 with variation 1 gives 2.5 to 3.5.
    kRecord.m_fLifeSpan = m_fLifeSpan + (ParticleRandom::Unit() - 0.5f) * m_fLifeSpanVar;
    kRecord.m_usGeneration = static_cast<uint16_t>(kParent.m_usGeneration + 1);
    kRecord.m_kRotationAxis = kParent.m_kRotationAxis;
    // Set to the birth time, not fTime, so the next position update also covers the time since
    // birth. Born at 2.0 in an update at 2.1, the child has age 0.1 and moves for that 0.1.
    kRecord.m_fLastUpdate = fBirthTime;
    if (pkData->GetVertices())
        pkData->GetVertices()[usNew] = kPosition;
    // Colors, radii and sizes are optional arrays, so each is inherited only if both systems have
    // it.
    if (pkData->GetColors() && pkSourceData->GetColors())
        pkData->GetColors()[usNew] = pkSourceData->GetColors()[usSlot];
    if (pkData->GetRadii() && pkSourceData->GetRadii())
        pkData->GetRadii()[usNew] = pkSourceData->GetRadii()[usSlot];
    if (pkData->GetSizes() && pkSourceData->GetSizes())
        pkData->GetSizes()[usNew] = pkSourceData->GetSizes()[usSlot];
    // Comes last so that whatever it sets off finds the particle's fields already filled in.
    m_pkTarget->AnnounceNewParticle(usNew);
}

NiObject* NiPSysSpawnModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysSpawnModifier* pkClone = new NiPSysSpawnModifier;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// Copies the settings only; the base class part has to be copied by the call below.
void NiPSysSpawnModifier::CopyMembers(NiPSysSpawnModifier* pkDest, CloningProcess& kCloning)
{
    NiPSysModifier::CopyMembers(pkDest, kCloning);
    pkDest->m_usNumSpawnGenerations = m_usNumSpawnGenerations;
    pkDest->m_fPercentageSpawned = m_fPercentageSpawned;
    pkDest->m_usMinNumToSpawn = m_usMinNumToSpawn;
    pkDest->m_usMaxNumToSpawn = m_usMaxNumToSpawn;
    pkDest->m_fSpawnSpeedChaos = m_fSpawnSpeedChaos;
    pkDest->m_fSpawnDirChaos = m_fSpawnDirChaos;
    pkDest->m_fLifeSpan = m_fLifeSpan;
    pkDest->m_fLifeSpanVar = m_fLifeSpanVar;
}

void NiPSysSpawnModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    // Values are read in the same order and with the same types as SaveBinary writes them, as the
    // stream calls carry no field names.
    kStream.ReadValue(m_usNumSpawnGenerations);
    kStream.ReadValue(m_fPercentageSpawned);
    kStream.ReadValue(m_usMinNumToSpawn);
    kStream.ReadValue(m_usMaxNumToSpawn);
    kStream.ReadValue(m_fSpawnSpeedChaos);
    kStream.ReadValue(m_fSpawnDirChaos);
    kStream.ReadValue(m_fLifeSpan);
    kStream.ReadValue(m_fLifeSpanVar);
}

void NiPSysSpawnModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
}

bool NiPSysSpawnModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysSpawnModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.WriteValue(m_usNumSpawnGenerations);
    kStream.WriteValue(m_fPercentageSpawned);
    kStream.WriteValue(m_usMinNumToSpawn);
    kStream.WriteValue(m_usMaxNumToSpawn);
    kStream.WriteValue(m_fSpawnSpeedChaos);
    kStream.WriteValue(m_fSpawnDirChaos);
    kStream.WriteValue(m_fLifeSpan);
    kStream.WriteValue(m_fLifeSpanVar);
}

bool NiPSysSpawnModifier::IsEqual(NiObject* pkObject)
{
    // Has to pass before the cast below, which makes no check of its own.
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    const NiPSysSpawnModifier* pkOther = static_cast<NiPSysSpawnModifier*>(pkObject);
    return m_usNumSpawnGenerations == pkOther->m_usNumSpawnGenerations &&
           m_fPercentageSpawned == pkOther->m_fPercentageSpawned &&
           m_usMinNumToSpawn == pkOther->m_usMinNumToSpawn &&
           m_usMaxNumToSpawn == pkOther->m_usMaxNumToSpawn &&
           m_fSpawnSpeedChaos == pkOther->m_fSpawnSpeedChaos &&
           m_fSpawnDirChaos == pkOther->m_fSpawnDirChaos && m_fLifeSpan == pkOther->m_fLifeSpan &&
           m_fLifeSpanVar == pkOther->m_fLifeSpanVar;
}

void NiPSysSpawnModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    // The title follows the base class's strings, so it heads only the values added here, listed
    // in the order they are saved.
    pkStrings->Add(FormatViewerTitle(NiPSysSpawnModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUShort("Num Spawn Generations", m_usNumSpawnGenerations));
    pkStrings->Add(FormatViewerFloat("Percentage Spawned", m_fPercentageSpawned));
    pkStrings->Add(FormatViewerUShort("Min Num to Spawn", m_usMinNumToSpawn));
    pkStrings->Add(FormatViewerUShort("Max Num to Spawn", m_usMaxNumToSpawn));
    pkStrings->Add(FormatViewerFloat("Spawn Speed Chaos", m_fSpawnSpeedChaos));
    pkStrings->Add(FormatViewerFloat("Spawn Dir Chaos", m_fSpawnDirChaos));
    pkStrings->Add(FormatViewerFloat("Life Span", m_fLifeSpan));
    pkStrings->Add(FormatViewerFloat("Life Span Variation", m_fLifeSpanVar));
}
