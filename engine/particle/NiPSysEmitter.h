#pragma once
// A modifier that creates particles when the emitter controller asks (Emit). It holds what every
// new particle draws from (speed, direction, colour, radius and life span, each with a random
// variation); the subclasses decide where a particle starts (PlaceNewParticle). Emitters do
// nothing in the per-frame modifier pass.
#include "engine/main/NiColor.h"
#include "engine/particle/NiPSysModifier.h"

class NiPoint3;
struct NiPSysParticleRecord;

class NiPSysEmitter : public NiPSysModifier
{
    NiDeclareRTTI

        public : ~NiPSysEmitter() override;

    // Creates up to usCount particles at time fTime; particle k has lived pfAges[k] seconds.
    // A particle older than its drawn life span is skipped; a full pool ends the emission.
    virtual void Emit(float fTime, uint16_t usCount, const float* pfAges);
    // Writes the start position (system space) of a particle whose velocity the record already
    // holds; may change the velocity.
    virtual void PlaceNewParticle(NiPoint3& rkPosition, NiPSysParticleRecord& rkRecord) = 0;

    void Update(float fTime, NiPSysData* pkData) override;

    float GetSpeed() const { return m_fSpeed; }
    void SetSpeed(float f) { m_fSpeed = f; }
    float GetSpeedVar() const { return m_fSpeedVar; }
    void SetSpeedVar(float f) { m_fSpeedVar = f; }
    float GetDeclination() const { return m_fDeclination; }
    void SetDeclination(float f) { m_fDeclination = f; }
    float GetDeclinationVar() const { return m_fDeclinationVar; }
    void SetDeclinationVar(float f) { m_fDeclinationVar = f; }
    float GetPlanarAngle() const { return m_fPlanarAngle; }
    void SetPlanarAngle(float f) { m_fPlanarAngle = f; }
    float GetPlanarAngleVar() const { return m_fPlanarAngleVar; }
    void SetPlanarAngleVar(float f) { m_fPlanarAngleVar = f; }
    const NiColorA& GetInitialColor() const { return m_kInitialColor; }
    void SetInitialColor(const NiColorA& k) { m_kInitialColor = k; }
    float GetInitialRadius() const { return m_fInitialRadius; }
    void SetInitialRadius(float f) { m_fInitialRadius = f; }
    float GetLifeSpan() const { return m_fLifeSpan; }
    void SetLifeSpan(float f) { m_fLifeSpan = f; }
    float GetLifeSpanVar() const { return m_fLifeSpanVar; }
    void SetLifeSpanVar(float f) { m_fLifeSpanVar = f; }

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiPSysEmitter();
    NiPSysEmitter(const char* pcName, uint32_t uiOrder, float fSpeed, float fSpeedVar,
                  float fDeclination, float fDeclinationVar, float fPlanarAngle,
                  float fPlanarAngleVar, const NiColorA& kInitialColor, float fInitialRadius,
                  float fLifeSpan, float fLifeSpanVar);
    void CopyMembers(NiPSysEmitter* pkDest, CloningProcess& kCloning);

    float m_fSpeed = 0.0f;
    float m_fSpeedVar = 0.0f;
    float m_fDeclination = 0.0f;
    float m_fDeclinationVar = 0.0f;
    float m_fPlanarAngle = 0.0f;
    float m_fPlanarAngleVar = 0.0f;
    NiColorA m_kInitialColor = NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
    float m_fInitialRadius = 1.0f;
    float m_fLifeSpan = 0.0f;
    float m_fLifeSpanVar = 0.0f;
};

typedef NiPointer<NiPSysEmitter> NiPSysEmitterPtr;
