/*
 * Declares the field modifier together with the timing state its Update relies on: the frequency,
 * the interval derived from it and the time of the last kick.
 */
#pragma once
// Kicks particles with random velocity changes, at most frequency times a time unit.
#include "engine/particle/NiPSysFieldModifier.h"

class NiPSysTurbulenceFieldModifier : public NiPSysFieldModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysTurbulenceFieldModifier();
    NiPSysTurbulenceFieldModifier(const char* pcName, NiAVObject* pkFieldObj, float fMagnitude,
                                  float fAttenuation, bool bUseMaxDistance, float fMaxDistance,
                                  float fFrequency);
    ~NiPSysTurbulenceFieldModifier() override;
    float GetFrequency() const { return m_fFrequency; }
    // Also derives the kick interval.
    void SetFrequency(float fFrequency);
    float GetKickInterval() const { return m_fKickInterval; }
    float GetLastKickTime() const { return m_fLastKickTime; }
    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Change it through SetFrequency, or the interval no longer matches.
    float m_fFrequency = 0.0f;
    // The same value SetFrequency derives for a frequency of 0.
    float m_fKickInterval = 10000.0f;
    // Adding the interval to so large a negative number changes nothing in float, so the first
    // Update finds a kick due.
    float m_fLastKickTime = -3.4028235e38f; // no kick yet
};

typedef NiPointer<NiPSysTurbulenceFieldModifier> NiPSysTurbulenceFieldModifierPtr;
