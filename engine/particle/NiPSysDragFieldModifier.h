/*
 * Declares a field modifier that changes velocities in Update, with the direction settings as its
 * own state on top of the inherited field settings. The setters only store values, which the next
 * Update reads.
 */
#pragma once
// Slows particles down, optionally only along a direction in the field object's frame.
#include "engine/particle/NiPSysFieldModifier.h"

class NiPSysDragFieldModifier : public NiPSysFieldModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysDragFieldModifier();
    NiPSysDragFieldModifier(const char* pcName, NiAVObject* pkFieldObj, float fMagnitude,
                            float fAttenuation, bool bUseMaxDistance, float fMaxDistance,
                            bool bUseDirection, const NiPoint3& kDirection);
    ~NiPSysDragFieldModifier() override;
    bool GetUseDirection() const { return m_bUseDirection; }
    void SetUseDirection(bool bUse) { m_bUseDirection = bUse; }
    const NiPoint3& GetDirection() const { return m_kDirection; }
    void SetDirection(const NiPoint3& kDirection) { m_kDirection = kDirection; }
    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // When off, the drag does not depend on the particle's heading.
    bool m_bUseDirection = false;
    // Need not be of unit length: Update rotates it into the particles' frame and normalizes the
    // result.
    NiPoint3 m_kDirection = NiPoint3(0.0f, 0.0f, 0.0f);
};

typedef NiPointer<NiPSysDragFieldModifier> NiPSysDragFieldModifierPtr;
