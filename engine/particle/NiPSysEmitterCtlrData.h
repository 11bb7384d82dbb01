#pragma once
// The birth-rate and emitter-active keys that older files store for an emitter controller; the
// controller turns them into interpolators while linking.
#include "engine/animation/KeyChannel.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

class NiPSysEmitterCtlrData : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysEmitterCtlrData();
    ~NiPSysEmitterCtlrData() override;

    KeyChannel& GetBirthRateKeys() { return m_kBirthRate; }
    KeyChannel& GetEmitterActiveKeys() { return m_kEmitterActive; }
    // Replace a set as a whole; the previous array is freed, the new one taken over.
    void ReplaceBirthRateKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    void ReplaceEmitterActiveKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    KeyChannel m_kBirthRate{AnimationKeys::FLOATKEY};
    KeyChannel m_kEmitterActive{AnimationKeys::BOOLKEY};
};

typedef NiPointer<NiPSysEmitterCtlrData> NiPSysEmitterCtlrDataPtr;
