#pragma once
// Colours each particle from colour keys by the fraction of its life it has lived. Does nothing
// without colour keys or when the data has no colours.
#include "engine/particle/NiPSysModifier.h"

class NiColorData;

class NiPSysColorModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysColorModifier();
    NiPSysColorModifier(const char* pcName, NiColorData* pkColorData);
    ~NiPSysColorModifier() override;

    NiColorData* GetColorData() const;
    // Shares the data and takes its first and last key times.
    void SetColorData(NiColorData* pkColorData);

    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiPointer<NiColorData> m_spColorData;
    float m_fLoKeyTime = 0.0f;
    float m_fHiKeyTime = 0.0f;
};

typedef NiPointer<NiPSysColorModifier> NiPSysColorModifierPtr;
