#pragma once
// Produces one float per time from float keys (NiFloatData), or a posed constant.
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiKeyBasedInterpolator.h"
#include "engine/main/ClassRegistry.h"

class NiFloatInterpolator : public NiKeyBasedInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    static constexpr float INVALID_FLOAT = -FLT_MAX;

    NiFloatInterpolator();
    explicit NiFloatInterpolator(NiFloatData* pkData);
    explicit NiFloatInterpolator(float fPoseValue);
    ~NiFloatInterpolator() override;

    bool UpdateFloat(float fTime, NiObjectNET* pkTarget, float& rfValue) override;
    bool SupportsFloat() const override { return true; }

    // Releases the data and stores the value.
    void SetPoseValue(float fValue);
    float GetPoseValue() const { return m_fFloatValue; }
    NiFloatData* GetFloatData() const { return m_spFloatData; }
    void SetFloatData(NiFloatData* pkData) { m_spFloatData = pkData; }
    // The data's keys; null and zeros without data.
    AnimationKey* GetKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    // A count above 0 hands the keys to the data (made when missing) without freeing the old
    // array and resets the search hint; a count of 0 empties the data.
    void SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    // The same, freeing the old array.
    void ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);

    void CollapseKeys() override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;
    NiInterpolator* CopyForTimeRange(float fStart, float fEnd) override;

    uint16_t GetKeyChannelCount() const override { return 1; }
    uint32_t GetKeyCount(uint16_t usChannel) const override;
    uint32_t GetKeyType(uint16_t usChannel) const override;
    uint32_t GetKeyContent(uint16_t usChannel) const override;
    AnimationKey* GetKeyArray(uint16_t usChannel) const override;
    uint8_t GetKeyStride(uint16_t usChannel) const override;
    bool IsChannelPosed(uint16_t usChannel) const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiFloatInterpolator* pkDest, CloningProcess& kCloning);

    float m_fFloatValue = INVALID_FLOAT;
    NiFloatDataPtr m_spFloatData;
    uint32_t m_uiLastIdx = 0;
};

typedef NiPointer<NiFloatInterpolator> NiFloatInterpolatorPtr;
