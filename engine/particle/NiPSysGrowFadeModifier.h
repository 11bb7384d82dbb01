/*
 * Declares a modifier with two independent ramps, each with its own duration and generation
 * number. A particle whose generation matches neither gets size 1 from Update, and one that
 * matches both gets the smaller factor.
 */
#pragma once
// Scales particles of one generation up after birth and particles of one generation down
// before death; a size never drops below 0.0001.
#include "engine/particle/NiPSysModifier.h"

class NiPSysGrowFadeModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysGrowFadeModifier();
    NiPSysGrowFadeModifier(const char* pcName, float fGrowTime, uint16_t usGrowGeneration,
                           float fFadeTime, uint16_t usFadeGeneration);
    ~NiPSysGrowFadeModifier() override;

    float GetGrowTime() const { return m_fGrowTime; }
    void SetGrowTime(float f) { m_fGrowTime = f; }
    uint16_t GetGrowGeneration() const { return m_usGrowGeneration; }
    void SetGrowGeneration(uint16_t us) { m_usGrowGeneration = us; }
    float GetFadeTime() const { return m_fFadeTime; }
    void SetFadeTime(float f) { m_fFadeTime = f; }
    uint16_t GetFadeGeneration() const { return m_usFadeGeneration; }
    void SetFadeGeneration(uint16_t us) { m_usFadeGeneration = us; }

    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // In the same unit as the particle's age. The default of 0 means no growth phase.
    float m_fGrowTime = 0.0f;
    // Compared for equality, so later generations are not included.
    uint16_t m_usGrowGeneration = 0;
    // Length of the ramp counted back from the end of the life span; at 0 particles keep their
    // full size until then.
    float m_fFadeTime = 0.0f;
    uint16_t m_usFadeGeneration = 0;
};

typedef NiPointer<NiPSysGrowFadeModifier> NiPSysGrowFadeModifierPtr;
