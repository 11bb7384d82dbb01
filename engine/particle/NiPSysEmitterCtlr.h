#pragma once
// Decides how many particles an emitter creates and how old each one already is, from a float
// birth rate (particles per second, interpolator 0, "BirthRate") and a bool switch
// (interpolator 1, "EmitterActive"). Births fall at span start + k / rate for whole k >= 1 and
// are counted from absolute controller times, so fractions carry over between updates without
// a stored remainder.
#include "engine/particle/NiPSysModifierCtlr.h"

#include <vector>

class NiBoolInterpolator;
class NiFloatInterpolator;

class NiPSysEmitterCtlr : public NiPSysModifierCtlr
{
    NiDeclareRTTI NiDeclareStream

        public : static constexpr float UNSET_TIME = -3.4028235e38f;

    NiPSysEmitterCtlr();
    explicit NiPSysEmitterCtlr(const char* pcModifierName);
    ~NiPSysEmitterCtlr() override;

    NiInterpolator* GetEmitterActiveInterpolator() const { return m_spEmitterActive; }
    float GetLastEmissionTime() const { return m_fLastEmissionTime; }

    void Stop() override;
    void Update(float fTime) override;

    uint16_t GetInterpolatorCount() const override;
    const char* GetInterpolatorID(uint16_t usIndex) override;
    uint16_t GetInterpolatorIndex(const char* pcID) const override;
    NiInterpolator* GetInterpolator(uint16_t usIndex = 0) const override;
    void SetInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex = 0) override;
    void ResetKeyTimeRange() override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;
    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
    // The interpolator to evaluate: the stored one, or a blend's member of highest weight.
    NiFloatInterpolator* PickBirthRateInterpolator() const;
    NiBoolInterpolator* PickEmitterActiveInterpolator() const;
    // Counts the births of the part from..to of the active span b..z at the rate and hands
    // them to the emitter at system time fEmitTime, aged up to min(to, z).
    void EmitBirths(float fEmitTime, float fTo, float fFrom, float fSpanStart, float fSpanEnd,
                    float fRate);

private:
    void UpdateConstantActive(float fTime, NiFloatInterpolator* pkRate);
    void UpdateKeyedActive(float fTime, NiFloatInterpolator* pkRate, NiBoolInterpolator* pkActive);

    NiInterpolatorPtr m_spEmitterActive;
    const NiInterpolator* m_pkLastBirthRate = nullptr; // only compared
    float m_fLastEmissionTime = UNSET_TIME;
    bool m_bLastActive = false;
    std::vector<float> m_kAges; // one batch's ages; keeps its capacity
};

typedef NiPointer<NiPSysEmitterCtlr> NiPSysEmitterCtlrPtr;
