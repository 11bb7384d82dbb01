/*
 * Declares a field force with a direction held in two forms, of which Update uses the unit one so
 * that the direction's length does not change the push.
 */
#pragma once
// Accelerates particles along a direction given in the field object's frame.
#include "engine/particle/NiPSysFieldModifier.h"

class NiPSysGravityFieldModifier : public NiPSysFieldModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysGravityFieldModifier();
    NiPSysGravityFieldModifier(const char* pcName, NiAVObject* pkFieldObj, float fMagnitude,
                               float fAttenuation, bool bUseMaxDistance, float fMaxDistance,
                               const NiPoint3& kDirection);
    ~NiPSysGravityFieldModifier() override;
    const NiPoint3& GetDirection() const { return m_kDirection; }
    // Also derives the unit direction.
    void SetDirection(const NiPoint3& kDirection);
    // Still in the field object's frame; Update rotates it.
    const NiPoint3& GetUnitDirection() const { return m_kUnitDirection; }
    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Keeps its original length, as this is the form that is saved and shown.
    NiPoint3 m_kDirection = NiPoint3(0.0f, -1.0f, 0.0f);
    // Follows m_kDirection through SetDirection. The defaults agree because (0, -1, 0) already has
    // length 1.
    NiPoint3 m_kUnitDirection = NiPoint3(0.0f, -1.0f, 0.0f);
};

typedef NiPointer<NiPSysGravityFieldModifier> NiPSysGravityFieldModifierPtr;
