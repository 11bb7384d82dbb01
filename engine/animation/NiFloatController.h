#pragma once
// The base of the old controllers driven directly by one float track (NiFloatData).
#include "engine/animation/NiFloatData.h"
#include "engine/main/NiTimeController.h"

class NiFloatController : public NiTimeController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    ~NiFloatController() override;

    NiFloatData* GetFloatData() const { return m_spFloatData; }
    void SetFloatData(NiFloatData* pkData) { m_spFloatData = pkData; }
    // Null and zeros without data.
    AnimationKey* GetKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    // Creates the data when missing, replaces its keys, resets the search hint and sets the key
    // range to the first and last key times.
    void ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
    void ProcessClone(CloningProcess& kCloning) override;

protected:
    NiFloatController();
    void CopyMembers(NiFloatController* pkDest, CloningProcess& kCloning);

    uint32_t m_uiLastIdx = 0;
    NiFloatDataPtr m_spFloatData;
};

typedef NiPointer<NiFloatController> NiFloatControllerPtr;
