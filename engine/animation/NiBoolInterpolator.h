#pragma once
// Produces one float per time from float keys (NiBoolData), or a posed constant.
#include "engine/animation/NiBoolData.h"
#include "engine/animation/NiKeyBasedInterpolator.h"
#include "engine/main/ClassRegistry.h"

class NiBoolInterpolator : public NiKeyBasedInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    static constexpr uint8_t INVALID_BOOL = 2;

    NiBoolInterpolator();
    explicit NiBoolInterpolator(NiBoolData* pkData);
    explicit NiBoolInterpolator(bool bPoseValue);
    ~NiBoolInterpolator() override;

    bool UpdateBool(float fTime, NiObjectNET* pkTarget, bool& rbValue) override;
    bool SupportsBool() const override { return true; }

    // Releases the data and stores the value.
    void SetPoseValue(bool bValue);
    // 0, 1 or INVALID_BOOL.
    uint8_t GetPoseValue() const { return m_bBoolValue; }
    NiBoolData* GetBoolData() const { return m_spBoolData; }
    void SetBoolData(NiBoolData* pkData) { m_spBoolData = pkData; }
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
    void CopyMembers(NiBoolInterpolator* pkDest, CloningProcess& kCloning);

    uint8_t m_bBoolValue = INVALID_BOOL;
    NiBoolDataPtr m_spBoolData;
    uint32_t m_uiLastIdx = 0;
};

typedef NiPointer<NiBoolInterpolator> NiBoolInterpolatorPtr;
