/*
 * Declares a force modifier that adds one setting, the axis direction, to those its base keeps;
 * Update applies it, and the clone and viewer overrides carry it along.
 */
#pragma once
// Spins particles about the field object's axis (direction, in the field object's frame).
#include "engine/particle/NiPSysFieldModifier.h"

class NiPSysVortexFieldModifier : public NiPSysFieldModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysVortexFieldModifier();
    NiPSysVortexFieldModifier(const char* pcName, NiAVObject* pkFieldObj, float fMagnitude,
                              float fAttenuation, bool bUseMaxDistance, float fMaxDistance,
                              const NiPoint3& kDirection);
    ~NiPSysVortexFieldModifier() override;
    const NiPoint3& GetDirection() const { return m_kDirection; }
    // Any non-zero length will do, since Update normalises the axis.
    void SetDirection(const NiPoint3& kDirection) { m_kDirection = kDirection; }
    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // While this is zero, Update returns early, so a default-built modifier has no effect until
    // SetDirection or LoadBinary supplies an axis.
    NiPoint3 m_kDirection = NiPoint3(0.0f, 0.0f, 0.0f);
};

typedef NiPointer<NiPSysVortexFieldModifier> NiPSysVortexFieldModifierPtr;
