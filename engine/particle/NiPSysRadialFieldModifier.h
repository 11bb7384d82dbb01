/*
 * Declares a field modifier that adds one setting to its base class: how strongly attenuation
 * counts in the radial push.
 */
#pragma once
// Pushes particles away from the field object's position, in proportion to their distance.
#include "engine/particle/NiPSysFieldModifier.h"

class NiPSysRadialFieldModifier : public NiPSysFieldModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysRadialFieldModifier();
    NiPSysRadialFieldModifier(const char* pcName, NiAVObject* pkFieldObj, float fMagnitude,
                              float fAttenuation, bool bUseMaxDistance, float fMaxDistance,
                              float fRadialType);
    ~NiPSysRadialFieldModifier() override;
    float GetRadialType() const { return m_fRadialType; }
    // Kept within 0..1.
    void SetRadialType(float fRadialType);
    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Multiplies the attenuated distance in Update. At 0 attenuation has no effect; at 1 it has
    // its full effect.
    float m_fRadialType = 0.0f;
};

typedef NiPointer<NiPSysRadialFieldModifier> NiPSysRadialFieldModifierPtr;
