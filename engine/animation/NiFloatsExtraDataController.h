#pragma once
// Animates one element of an NiFloatsExtraData, chosen by index (-1 for none).
#include "engine/animation/NiExtraDataController.h"

class NiFloatsExtraDataController : public NiExtraDataController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiFloatsExtraDataController();
    NiFloatsExtraDataController(const char* pcName, int32_t iIndex);
    ~NiFloatsExtraDataController() override;

    void Update(float fTime) override;
    // Posed at the extra data's present value (0.0 for an index outside the array or without
    // the extra data).
    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;
    // "name[index]", made on first request; null without a name.
    const char* GetControllerID() override;
    int32_t GetFloatsExtraDataIndex() const { return m_iFloatsExtraDataIndex; }
    void SetFloatsExtraDataIndex(int32_t iIndex);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    float GetTargetValue() const;

    int32_t m_iFloatsExtraDataIndex = -1;
    std::string m_kControllerID; // cached, not copied by cloning
};

typedef NiPointer<NiFloatsExtraDataController> NiFloatsExtraDataControllerPtr;
