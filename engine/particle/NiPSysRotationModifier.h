#pragma once
// Turns each particle about its own axis at a fixed speed; a new particle gets a random axis or
// the initial axis. Does nothing when the data has no rotations.
#include "engine/main/NiPoint3.h"
#include "engine/particle/NiPSysModifier.h"

class NiPSysRotationModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysRotationModifier();
    NiPSysRotationModifier(const char* pcName, float fRotationSpeed, bool bRandomInitialAxis,
                           const NiPoint3& kInitialAxis);
    ~NiPSysRotationModifier() override;

    float GetRotationSpeed() const { return m_fRotationSpeed; }
    void SetRotationSpeed(float f) { m_fRotationSpeed = f; }
    bool GetRandomInitialAxis() const { return m_bRandomInitialAxis; }
    void SetRandomInitialAxis(bool b) { m_bRandomInitialAxis = b; }
    const NiPoint3& GetInitialAxis() const { return m_kInitialAxis; }
    void SetInitialAxis(const NiPoint3& k) { m_kInitialAxis = k; }

    void Update(float fTime, NiPSysData* pkData) override;
    void OnParticleBorn(NiPSysData* pkData, uint16_t usSlot) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    float m_fRotationSpeed = 0.0f; // radians per second
    bool m_bRandomInitialAxis = true;
    NiPoint3 m_kInitialAxis = NiPoint3(1.0f, 0.0f, 0.0f);
};

typedef NiPointer<NiPSysRotationModifier> NiPSysRotationModifierPtr;
