/*
 * Fills new particle slots when asked through Emit. For each requested birth it draws a life span,
 * reserves a slot, draws speed and angles, writes the simulation record, lets the subclass place
 * the particle, and then fills the drawn arrays and tells the system about it. The order matters:
 * the subclass sees a record that already has velocity, age and life span, and the announcement
 * comes once the slot is complete. The other methods copy, stream, compare and show the emission
 * settings, which Emit only reads.
 */
#include "engine/particle/NiPSysEmitter.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleRandom.h"

#include <cmath>

NiImplementRTTI(NiPSysEmitter, NiPSysModifier);

NiPSysEmitter::NiPSysEmitter() = default;

NiPSysEmitter::NiPSysEmitter(const char* pcName, uint32_t uiOrder, float fSpeed, float fSpeedVar,
                             float fDeclination, float fDeclinationVar, float fPlanarAngle,
                             float fPlanarAngleVar, const NiColorA& kInitialColor,
                             float fInitialRadius, float fLifeSpan, float fLifeSpanVar)
    : NiPSysModifier(pcName, uiOrder), m_fSpeed(fSpeed), m_fSpeedVar(fSpeedVar),
      m_fDeclination(fDeclination), m_fDeclinationVar(fDeclinationVar),
      m_fPlanarAngle(fPlanarAngle), m_fPlanarAngleVar(fPlanarAngleVar),
      m_kInitialColor(kInitialColor), m_fInitialRadius(fInitialRadius), m_fLifeSpan(fLifeSpan),
      m_fLifeSpanVar(fLifeSpanVar)
{
}

NiPSysEmitter::~NiPSysEmitter() = default;

// Empty on purpose: births come through Emit, not through the per-frame pass.
void NiPSysEmitter::Update(float, NiPSysData*) {}

void NiPSysEmitter::Emit(float fTime, uint16_t usCount, const float* pfAges)
{
    NiPSysData* pkData = m_pkTarget ? m_pkTarget->GetPSysData() : nullptr;
    // Without a target system, records or ages there is nothing to fill, so the whole request is
    // dropped.
    if (!pkData || !pfAges || !pkData->GetParticleRecords())
        return;
    for (uint16_t k = 0; k < usCount; ++k)
    {
        // The variation is the full width of the spread, centred on the life span: with life span
        // 2, variation 1 and a draw of 0.75 the result is 2.25. It is drawn before a slot is
        // reserved, so a skipped particle leaves no unused slot behind.
        const float fLifeSpan = m_fLifeSpan + (ParticleRandom::Unit() - 0.5f) * m_fLifeSpanVar;
        if (pfAges[k] > fLifeSpan)
            continue; // it would be dead already
        const uint16_t usSlot = pkData->ReserveParticleSlot();
        // Stops the whole batch, because the remaining births would find the pool just as full.
        // Particles already created in this call stay.
        if (usSlot == NiPSysData::INVALID_PARTICLE)
            return;

        // Speed is centred by subtracting 0.5 from the draw, as the life span is. The angles below
        // use Symmetric and multiply it by the whole variation.
        const float fSpeed = m_fSpeed + (ParticleRandom::Unit() - 0.5f) * m_fSpeedVar;
        const float fDeclination = m_fDeclination + ParticleRandom::Symmetric() * m_fDeclinationVar;
        const float fPlanarAngle = m_fPlanarAngle + ParticleRandom::Symmetric() * m_fPlanarAngleVar;

        NiPSysParticleRecord& kRecord = pkData->GetParticleRecords()[usSlot];
        kRecord.m_usGeneration = 0;
        const float fSinDec = std::sin(fDeclination);
        // Spherical angles in radians around the z axis. Declination 0 points along +z whatever
        // the planar angle; a declination of pi/2 with planar angle 0 points along +x. The
        // direction has length 1, so the speed alone sets the length of the velocity.
        kRecord.m_kVelocity = NiPoint3(fSinDec * std::cos(fPlanarAngle),
                                       fSinDec * std::sin(fPlanarAngle), std::cos(fDeclination)) *
                              fSpeed;
        kRecord.m_fAge = pfAges[k];
        kRecord.m_fLifeSpan = fLifeSpan;
        kRecord.m_kRotationAxis = NiPoint3(1.0f, 0.0f, 0.0f);

        // Without a position array a local point takes its place, so PlaceNewParticle still runs
        // and can still change the velocity.
        NiPoint3 kPosition = pkData->GetVertices() ? pkData->GetVertices()[usSlot] : NiPoint3();
        PlaceNewParticle(kPosition, kRecord);
        if (pkData->GetVertices())
            pkData->GetVertices()[usSlot] = kPosition;

        // Each drawn array is optional and tested on its own. They are written after placement, so
        // the settings here have the last word.
        if (pkData->GetColors())
            pkData->GetColors()[usSlot] = m_kInitialColor;
        if (pkData->GetRadii())
            pkData->GetRadii()[usSlot] = m_fInitialRadius;
        if (pkData->GetSizes())
            pkData->GetSizes()[usSlot] = 1.0f;
        // Stamped with the moment of birth, not the moment of emission. At time 10 with age 0.02
        // this gives 9.98, so the first step measured from it also covers the time the particle
        // has already lived.
        kRecord.m_fLastUpdate = fTime - kRecord.m_fAge;
        // Comes last, so that whoever is told about the slot finds it completely filled.
        m_pkTarget->AnnounceNewParticle(usSlot);
    }
}

// For the CreateClone of subclasses, as this class is abstract and cannot be cloned by itself. A
// new setting must be added here and in LoadBinary, SaveBinary and IsEqual.
void NiPSysEmitter::CopyMembers(NiPSysEmitter* pkDest, CloningProcess& kCloning)
{
    NiPSysModifier::CopyMembers(pkDest, kCloning);
    pkDest->m_fSpeed = m_fSpeed;
    pkDest->m_fSpeedVar = m_fSpeedVar;
    pkDest->m_fDeclination = m_fDeclination;
    pkDest->m_fDeclinationVar = m_fDeclinationVar;
    pkDest->m_fPlanarAngle = m_fPlanarAngle;
    pkDest->m_fPlanarAngleVar = m_fPlanarAngleVar;
    pkDest->m_kInitialColor = m_kInitialColor;
    pkDest->m_fInitialRadius = m_fInitialRadius;
    pkDest->m_fLifeSpan = m_fLifeSpan;
    pkDest->m_fLifeSpanVar = m_fLifeSpanVar;
}

void NiPSysEmitter::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    // The values have no tags, so this order must be the same as in SaveBinary.
    kStream.ReadValue(m_fSpeed);
    kStream.ReadValue(m_fSpeedVar);
    kStream.ReadValue(m_fDeclination);
    kStream.ReadValue(m_fDeclinationVar);
    kStream.ReadValue(m_fPlanarAngle);
    kStream.ReadValue(m_fPlanarAngleVar);
    kStream.ReadColorA(m_kInitialColor);
    kStream.ReadValue(m_fInitialRadius);
    kStream.ReadValue(m_fLifeSpan);
    kStream.ReadValue(m_fLifeSpanVar);
}

void NiPSysEmitter::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
}

bool NiPSysEmitter::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysEmitter::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.WriteValue(m_fSpeed);
    kStream.WriteValue(m_fSpeedVar);
    kStream.WriteValue(m_fDeclination);
    kStream.WriteValue(m_fDeclinationVar);
    kStream.WriteValue(m_fPlanarAngle);
    kStream.WriteValue(m_fPlanarAngleVar);
    kStream.WriteColorA(m_kInitialColor);
    kStream.WriteValue(m_fInitialRadius);
    kStream.WriteValue(m_fLifeSpan);
    kStream.WriteValue(m_fLifeSpanVar);
}

bool NiPSysEmitter::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    const NiPSysEmitter* pkOther = static_cast<NiPSysEmitter*>(pkObject);
    // Floats are compared exactly; the smallest difference in a setting makes two emitters
    // unequal.
    return m_fSpeed == pkOther->m_fSpeed && m_fSpeedVar == pkOther->m_fSpeedVar &&
           m_fDeclination == pkOther->m_fDeclination &&
           m_fDeclinationVar == pkOther->m_fDeclinationVar &&
           m_fPlanarAngle == pkOther->m_fPlanarAngle &&
           m_fPlanarAngleVar == pkOther->m_fPlanarAngleVar &&
           m_kInitialColor == pkOther->m_kInitialColor &&
           m_fInitialRadius == pkOther->m_fInitialRadius && m_fLifeSpan == pkOther->m_fLifeSpan &&
           m_fLifeSpanVar == pkOther->m_fLifeSpanVar;
}

void NiPSysEmitter::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysEmitter::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("Speed", m_fSpeed));
    pkStrings->Add(FormatViewerFloat("Speed Variation", m_fSpeedVar));
    pkStrings->Add(FormatViewerFloat("Declination", m_fDeclination));
    pkStrings->Add(FormatViewerFloat("Declination Variation", m_fDeclinationVar));
    pkStrings->Add(FormatViewerFloat("Planar Angle", m_fPlanarAngle));
    pkStrings->Add(FormatViewerFloat("Planar Angle Variation", m_fPlanarAngleVar));
    pkStrings->Add(m_kInitialColor.FormatViewerString("Initial Color"));
    pkStrings->Add(FormatViewerFloat("Initial Radius", m_fInitialRadius));
    pkStrings->Add(FormatViewerFloat("Life Span", m_fLifeSpan));
    pkStrings->Add(FormatViewerFloat("Life Span Variation", m_fLifeSpanVar));
}
