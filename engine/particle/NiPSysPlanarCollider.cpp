/*
 * Bounces particles off a flat rectangle of limited size, or slides them along it. Prepare turns
 * the size, the axes and the current transforms into a cached plane, centre, rotation and squared
 * half sizes, and it has to run before Test, which reads only those cached values. Test finds
 * where a particle's straight path meets the rectangle, cuts the end time down to that moment and
 * keeps the time for Resolve, which then changes the velocity. Colliders form a chain, so Prepare
 * and Test also pass the work on to the next one.
 */
#include "engine/particle/NiPSysPlanarCollider.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysColliderManager.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleLinks.h"

#include <algorithm>
#include <cmath>

NiImplementRTTI(NiPSysPlanarCollider, NiPSysCollider);
NiImplementCreateObject(NiPSysPlanarCollider)

    namespace
{
    // How far a point rounded past the plane is moved back, relative to its largest coordinate.
    const float kBackOff = std::ldexp(1.0f, -21);
    // Distance from the plane, on either side, below which a point counts as lying on it.
    constexpr float kOnPlane = 0.001f;
} // namespace

NiPSysPlanarCollider::NiPSysPlanarCollider() = default;

NiPSysPlanarCollider::NiPSysPlanarCollider(float fBounce, bool bSpawnOnCollide, bool bDieOnCollide,
                                           NiPSysSpawnModifier* pkSpawnModifier,
                                           NiAVObject* pkColliderObj, float fWidth, float fHeight,
                                           const NiPoint3& kXAxis, const NiPoint3& kYAxis)
    : NiPSysCollider(fBounce, bSpawnOnCollide, bDieOnCollide, pkSpawnModifier),
      m_pkColliderObj(pkColliderObj), m_fWidth(fWidth), m_fHeight(fHeight), m_kXAxis(kXAxis),
      m_kYAxis(kYAxis)
{
}

NiPSysPlanarCollider::~NiPSysPlanarCollider() = default;

void NiPSysPlanarCollider::Prepare()
{
    NiParticleSystem* pkSystem = m_pkManager ? m_pkManager->GetSystemPointer() : nullptr;
    // Zero normal and zero constant together mean the plane has not been worked out yet; a normal
    // built from two crossed axes has length 1.
    const bool bUnset =
        m_kPlane.m_Normal == NiPoint3(0.0f, 0.0f, 0.0f) && m_kPlane.m_fConstant == 0.0f;
    bool bMoved = false;
    if (m_pkColliderObj)
    {
        const SpatialTransform kSystem =
            pkSystem ? pkSystem->GetWorldTransform() : SpatialTransform();
        // Either transform changing moves the rectangle relative to the particles, so both are
        // compared with the ones used last time.
        bMoved = m_pkColliderObj->GetWorldTransform() != m_kLastColliderTransform ||
                 kSystem != m_kLastSystemTransform;
    }
    if (bUnset || bMoved)
    {
        m_kPosition = NiPoint3(0.0f, 0.0f, 0.0f);
        m_kRotation = Matrix33::IDENTITY;
        // The order of the axes picks the side the normal points to: (1,0,0) and (0,1,0) give
        // (0,0,1).
        NiPoint3 kNormal = m_kXAxis.Cross(m_kYAxis);
        kNormal.Normalize();
        float fWidth = m_fWidth;
        float fHeight = m_fHeight;
        if (m_pkColliderObj)
        {
            const SpatialTransform kFrame =
                ParticleLinks::ObjectToSystem(pkSystem, m_pkColliderObj);
            m_kPosition = kFrame.m_Translate;
            m_kRotation = kFrame.m_Rotate;
            kNormal = kFrame.m_Rotate * kNormal;
            kNormal.Normalize();
            fWidth *= kFrame.m_fScale;
            fHeight *= kFrame.m_fScale;
            m_kLastColliderTransform = m_pkColliderObj->GetWorldTransform();
            m_kLastSystemTransform = pkSystem ? pkSystem->GetWorldTransform() : SpatialTransform();
        }
        // Kept halved and squared to match the squared lengths in InsideRectangle: width 4 at
        // scale 0.5 becomes 2, half of that is 1, and its square is 1.
        m_fHalfSqScaledWidth = (fWidth * 0.5f) * (fWidth * 0.5f);
        m_fHalfSqScaledHeight = (fHeight * 0.5f) * (fHeight * 0.5f);
        // With this constant, normal dot point minus constant is the signed distance from the
        // plane, which Test relies on.
        m_kPlane = Plane(kNormal, kNormal.Dot(m_kPosition));
    }
    // The chain goes on even when this collider had nothing to recompute, as the next one may have
    // moved.
    if (m_spNext)
        m_spNext->Prepare();
}

// Projects the offset from the centre onto each turned axis and compares squared lengths, so one
// test covers both halves of a side. The axes need length 1 for the projections to be true
// distances. A point exactly on the edge counts as outside.
bool NiPSysPlanarCollider::InsideRectangle(const NiPoint3& kPoint) const
{
    const NiPoint3 kOffset = kPoint - m_kPosition;
    const NiPoint3 kX = m_kRotation * m_kXAxis;
    const NiPoint3 kY = m_kRotation * m_kYAxis;
    const NiPoint3 kAlongX = kX * kOffset.Dot(kX);
    const NiPoint3 kAlongY = kY * kOffset.Dot(kY);
    return kAlongX.SquaredLength() < m_fHalfSqScaledWidth &&
           kAlongY.SquaredLength() < m_fHalfSqScaledHeight;
}

NiPSysCollider* NiPSysPlanarCollider::Test(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                                           uint16_t usSlot)
{
    const NiPoint3* pkPositions = pkData->GetVertices();
    const NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords();
    if (!pkPositions || !pkRecords)
        return TestNext(fStartTime, rfEndTime, pkData, usSlot, false);
    const NiPoint3& kX = pkPositions[usSlot];
    const NiPoint3& kV = pkRecords[usSlot].m_kVelocity;
    const NiPoint3& kN = m_kPlane.m_Normal;
    const float fDist = kN.Dot(kX) - m_kPlane.m_fConstant;

    bool bHit = false;
    if (std::fabs(fDist) < kOnPlane)
    {
        if (InsideRectangle(kX))
        {
            // Lying on the plane inside the rectangle: hit at once, nothing else is asked.
            rfEndTime = fStartTime;
            m_fCollisionTime = fStartTime;
            m_kCollisionPoint = kX;
            return this;
        }
    }
    else
    {
        const float fSpan = rfEndTime - fStartTime;
        const float fW = kN.Dot(kV * fSpan);
        float fEnd = fDist + fW;
        // A step that ends this close to the plane is not a crossing: the product below becomes 0.
        // A later step starting from there takes the on-plane branch instead.
        if (std::fabs(fEnd) < kOnPlane)
            fEnd = 0.0f;
        if (fDist * fEnd < 0.0f)
        {
            // Opposite signs at the two ends mean fW is not zero and fS lies between 0 and fSpan.
            // Distance 2, span 0.5 and fW -4 give fEnd -2 and fS 0.25, halfway through the step.
            const float fS = -fDist * fSpan / fW;
            NiPoint3 kY = kX + kV * fS;
            // Rounding can put the hit point on the far side, from where the next step would seem
            // to start behind the plane. It is moved back to the side the particle came from.
            if (fDist * (kN.Dot(kY) - m_kPlane.m_fConstant) < 0.0f)
            {
                const float fEps = kBackOff * std::max(std::fabs(kY.x),
                                                       std::max(std::fabs(kY.y), std::fabs(kY.z)));
                kY = fDist < 0.0f ? kY - kN * fEps : kY + kN * fEps;
            }
            if (InsideRectangle(kY))
            {
                // The shortened end time goes on to TestNext, so a crossing found later with it
                // has to come earlier than this one.
                rfEndTime = fStartTime + fS;
                m_fCollisionTime = rfEndTime;
                m_kCollisionPoint = kY;
                bHit = true;
            }
        }
    }
    return TestNext(fStartTime, rfEndTime, pkData, usSlot, bHit);
}

// Takes the velocity apart along the normal. With normal (0,0,1), velocity (1,0,-4) and bounce
// 0.5, fG is -4: the bounce gives (0.5,0,2), while the slide gives (1,0,0).
void NiPSysPlanarCollider::Resolve(float fTime, NiPSysData* pkData, uint16_t usSlot)
{
    if (NiPSysParticleRecord* pkRecords = pkData->GetParticleRecords())
    {
        NiPoint3& rkV = pkRecords[usSlot].m_kVelocity;
        const NiPoint3& kN = m_kPlane.m_Normal;
        const float fG = kN.Dot(rkV);
        if (m_fCollisionTime == fTime && fG < 0.001f)
            rkV = rkV - kN * fG; // slides along the plane
        else
            rkV = (rkV - kN * (2.0f * fG)) * m_fBounce;
    }
    // Runs after the velocity change, so the base class finds the new velocity in the record.
    NiPSysCollider::Resolve(fTime, pkData, usSlot);
}

NiObject* NiPSysPlanarCollider::CreateClone(CloningProcess& kCloning)
{
    NiPSysPlanarCollider* pkClone = new NiPSysPlanarCollider;
    // The cached plane and transforms are not copied, being derived data, and the collider object
    // is left for ProcessClone to set.
    CopyMembers(pkClone, kCloning);
    pkClone->m_fWidth = m_fWidth;
    pkClone->m_fHeight = m_fHeight;
    pkClone->m_kXAxis = m_kXAxis;
    pkClone->m_kYAxis = m_kYAxis;
    return pkClone;
}

void NiPSysPlanarCollider::ProcessClone(CloningProcess& kCloning)
{
    if (auto* pkClone = ParticleLinks::CloneOf<NiPSysPlanarCollider>(kCloning, this))
        pkClone->m_pkColliderObj = ParticleLinks::ClonedOrSame(kCloning, m_pkColliderObj);
    NiPSysCollider::ProcessClone(kCloning);
}

void NiPSysPlanarCollider::LoadBinary(NifStream& kStream)
{
    NiPSysCollider::LoadBinary(kStream);
    // Only reads past the link here; LinkObject turns it into a pointer. The fields must be read
    // in the order SaveBinary writes them.
    kStream.ReadLinkID();
    kStream.ReadValue(m_fWidth);
    kStream.ReadValue(m_fHeight);
    kStream.ReadPoint3(m_kXAxis);
    kStream.ReadPoint3(m_kYAxis);
}

void NiPSysPlanarCollider::LinkObject(NifStream& kStream)
{
    // Links are resolved in the order they were read, so the base class has to take its own first.
    NiPSysCollider::LinkObject(kStream);
    m_pkColliderObj = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
}

bool NiPSysPlanarCollider::RegisterStreamables(NifStream& kStream)
{
    return NiPSysCollider::RegisterStreamables(kStream);
}

void NiPSysPlanarCollider::SaveBinary(NifStream& kStream)
{
    NiPSysCollider::SaveBinary(kStream);
    kStream.SaveLinkID(m_pkColliderObj);
    kStream.WriteValue(m_fWidth);
    kStream.WriteValue(m_fHeight);
    kStream.WritePoint3(m_kXAxis);
    kStream.WritePoint3(m_kYAxis);
}

bool NiPSysPlanarCollider::IsEqual(NiObject* pkObject)
{
    // The base comparison has to pass before the cast below. Cached values are left out of the
    // comparison.
    if (!NiPSysCollider::IsEqual(pkObject))
        return false;
    NiPSysPlanarCollider* pkOther = static_cast<NiPSysPlanarCollider*>(pkObject);
    return ParticleLinks::LinksEqual(m_pkColliderObj, pkOther->m_pkColliderObj) &&
           m_fWidth == pkOther->m_fWidth && m_fHeight == pkOther->m_fHeight &&
           m_kXAxis == pkOther->m_kXAxis && m_kYAxis == pkOther->m_kYAxis;
}

void NiPSysPlanarCollider::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysCollider::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysPlanarCollider::ms_RTTI.GetName()));
    pkStrings->Add(
        FormatViewerString("Collider Object", ParticleLinks::NameOrNone(m_pkColliderObj)));
    pkStrings->Add(FormatViewerFloat("Width", m_fWidth));
    pkStrings->Add(FormatViewerFloat("Height", m_fHeight));
    pkStrings->Add(m_kXAxis.FormatViewerString("X-Axis"));
    pkStrings->Add(m_kYAxis.FormatViewerString("Y-Axis"));
}
