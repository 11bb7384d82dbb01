/*
 * Finds when a moving particle crosses a sphere's surface and reflects its velocity there. Prepare
 * brings the sphere into the particle system's space and has to run before Test, which works with
 * that cached centre and squared radius. Test shortens the step's end time on a hit and stores the
 * collision point, which Resolve then uses for the surface normal. Prepare and Test also hand the
 * work on to the next collider in the chain. The stored point belongs to the collider, not to a
 * particle, so Resolve must come before another particle's hit overwrites it.
 */
#include "engine/particle/NiPSysSphericalCollider.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiMath.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysColliderManager.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleLinks.h"

NiImplementRTTI(NiPSysSphericalCollider, NiPSysCollider);
NiImplementCreateObject(NiPSysSphericalCollider)

    namespace
{
    constexpr float kOnSurface = 0.001f;
} // namespace

NiPSysSphericalCollider::NiPSysSphericalCollider() = default;

NiPSysSphericalCollider::NiPSysSphericalCollider(float fBounce, bool bSpawnOnCollide,
                                                 bool bDieOnCollide,
                                                 NiPSysSpawnModifier* pkSpawnModifier,
                                                 NiAVObject* pkColliderObj, float fRadius)
    : NiPSysCollider(fBounce, bSpawnOnCollide, bDieOnCollide, pkSpawnModifier),
      m_pkColliderObj(pkColliderObj)
{
    SetRadius(fRadius);
}

NiPSysSphericalCollider::~NiPSysSphericalCollider() = default;

void NiPSysSphericalCollider::SetRadius(float fRadius)
{
    if (fRadius >= 0.0f)
        m_fRadius = fRadius;
}

// Recomputes the cached sphere when the world transform of the collider object or of the system
// has changed since the last call. Without a collider object the sphere sits at the origin of the
// system's space with its radius unscaled.
void NiPSysSphericalCollider::Prepare()
{
    NiParticleSystem* pkSystem = m_pkManager ? m_pkManager->GetSystemPointer() : nullptr;
    const SpatialTransform kCollider =
        m_pkColliderObj ? m_pkColliderObj->GetWorldTransform() : SpatialTransform();
    const SpatialTransform kSystem = pkSystem ? pkSystem->GetWorldTransform() : SpatialTransform();
    if (kCollider != m_kLastColliderTransform || kSystem != m_kLastSystemTransform)
    {
        const SpatialTransform kFrame =
            m_pkColliderObj ? ParticleLinks::ObjectToSystem(pkSystem, m_pkColliderObj)
                            : SpatialTransform();
        m_kPosition = kFrame.m_Translate;
        m_fScaledRadius = kFrame.m_fScale * m_fRadius;
        m_fRadiusSq = m_fScaledRadius * m_fScaledRadius;
        m_kLastColliderTransform = kCollider;
        m_kLastSystemTransform = kSystem;
    }
    // Outside the change check, because the next collider has its own transforms to compare.
    if (m_spNext)
        m_spNext->Prepare();
}

// Solves for the time at which the straight path kX + kV * t meets the sphere. With centre 0,
// radius 1, position (-3, 0, 0) and velocity (2, 0, 0), the closest approach is at 1.5 and the
// half chord takes 0.5, so the hit is at 1.0 in (-1, 0, 0).
NiPSysCollider* NiPSysSphericalCollider::Test(float fStartTime, float& rfEndTime,
                                              NiPSysData* pkData, uint16_t usSlot)
{
    const NiPoint3* pkPositions = pkData->GetVertices();
    const NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    if (!pkPositions || !pkRecords)
        return TestNext(fStartTime, rfEndTime, pkData, usSlot, false);
    const NiPoint3& kX = pkPositions[usSlot];
    const NiPoint3& kV = pkRecords[usSlot].m_kVelocity;
    const NiPoint3 kOffset = kX - m_kPosition;
    // Squared distance minus squared radius, so kOnSurface is a tolerance in squared units. A
    // particle within it counts as neither inside nor outside and gets no hit, which keeps one
    // resting on the surface from colliding again at once.
    const float fM = kOffset.SquaredLength() - m_fRadiusSq;
    const bool bInside = fM < -kOnSurface;
    const bool bOutside = fM > kOnSurface;

    bool bHit = false;
    const float fSpeedSq = kV.SquaredLength();
    if ((bInside || bOutside) && fSpeedSq > 0.0f)
    {
        // Positive when the particle moves towards the centre. One outside that moves away can't
        // hit; one inside meets the surface whichever way it goes.
        const float fK = -kOffset.Dot(kV);
        if (bInside || fK > 0.0f)
        {
            const float fA = 1.0f / fSpeedSq;
            float fS = fK * fA; // closest approach
            const float fO = (kX + kV * fS - m_kPosition).SquaredLength();
            if (bInside || fO < m_fRadiusSq)
            {
                // Time from the closest approach to the surface. The argument isn't negative: from
                // outside, fO was just checked, and from inside the closest approach is no farther
                // out than the particle itself.
                const float fH = NiSqrt(fA * (m_fRadiusSq - fO));
                // A particle inside leaves at the later crossing, one outside enters at the
                // earlier.
                fS = bInside ? fS + fH : fS - fH;
                if (fS < rfEndTime - fStartTime)
                {
                    // Later colliders in the chain get this shortened end time, so they must hit
                    // strictly earlier to replace this one.
                    rfEndTime = fS + fStartTime;
                    m_fCollisionTime = rfEndTime;
                    m_kCollisionPoint = kX + kV * fS;
                    bHit = true;
                }
            }
        }
    }
    return TestNext(fStartTime, rfEndTime, pkData, usSlot, bHit);
}

void NiPSysSphericalCollider::Resolve(float fTime, NiPSysData* pkData, uint16_t usSlot)
{
    NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    if (pkRecords && m_fScaledRadius != 0.0f)
    {
        NiPoint3& rkV = pkRecords[usSlot].m_kVelocity;
        // The collision point lies on the surface, so dividing by the radius gives a unit normal.
        // A zero radius is excluded above, and the velocity then stays as it is.
        const NiPoint3 kN = (m_kCollisionPoint - m_kPosition) / m_fScaledRadius;
        const float fG = kN.Dot(rkV);
        // Mirrors the velocity, then scales all of it, not just the part along the normal: normal
        // (-1, 0, 0), velocity (2, 1, 0) and bounce 0.5 give (-1, 0.5, 0). The normal's sign
        // cancels out, so hits from inside work alike.
        rkV = (rkV - kN * (2.0f * fG)) * m_fBounce;
    }
    NiPSysCollider::Resolve(fTime, pkData, usSlot);
}

NiObject* NiPSysSphericalCollider::CreateClone(CloningProcess& kCloning)
{
    NiPSysSphericalCollider* pkClone = new NiPSysSphericalCollider;
    CopyMembers(pkClone, kCloning);
    // The inherited CopyMembers doesn't know the radius. The clone's last transforms stay unset,
    // so its first Prepare computes the cached sphere.
    pkClone->m_fRadius = m_fRadius;
    return pkClone;
}

void NiPSysSphericalCollider::ProcessClone(CloningProcess& kCloning)
{
    // CreateClone leaves the collider object null; the link is set here, where the cloning process
    // can be asked for the object's clone.
    if (auto* pkClone = ParticleLinks::CloneOf<NiPSysSphericalCollider>(kCloning, this))
        pkClone->m_pkColliderObj = ParticleLinks::ClonedOrSame(kCloning, m_pkColliderObj);
    NiPSysCollider::ProcessClone(kCloning);
}

void NiPSysSphericalCollider::LoadBinary(NifStream& kStream)
{
    NiPSysCollider::LoadBinary(kStream);
    kStream.ReadLinkID();
    // Streams below this version hold no radius, so the value already in the member stays.
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(10, 0, 1, 19))
    {
        float fRadius = 1.0f;
        kStream.ReadValue(fRadius);
        SetRadius(fRadius);
    }
}

void NiPSysSphericalCollider::LinkObject(NifStream& kStream)
{
    NiPSysCollider::LinkObject(kStream);
    m_pkColliderObj = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
}

bool NiPSysSphericalCollider::RegisterStreamables(NifStream& kStream)
{
    return NiPSysCollider::RegisterStreamables(kStream);
}

void NiPSysSphericalCollider::SaveBinary(NifStream& kStream)
{
    NiPSysCollider::SaveBinary(kStream);
    kStream.SaveLinkID(m_pkColliderObj);
    kStream.WriteValue(m_fRadius);
}

bool NiPSysSphericalCollider::IsEqual(NiObject* pkObject)
{
    if (!NiPSysCollider::IsEqual(pkObject))
        return false;
    NiPSysSphericalCollider* pkOther = static_cast<NiPSysSphericalCollider*>(pkObject);
    return ParticleLinks::LinksEqual(m_pkColliderObj, pkOther->m_pkColliderObj) &&
           m_fRadius == pkOther->m_fRadius;
}

void NiPSysSphericalCollider::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysCollider::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysSphericalCollider::ms_RTTI.GetName()));
    pkStrings->Add(
        FormatViewerString("Collider Object", ParticleLinks::NameOrNone(m_pkColliderObj)));
    pkStrings->Add(FormatViewerFloat("Radius", m_fRadius));
}
