#pragma once
// Produces one float per time from float keys (NiColorData), or a posed constant.
#include "engine/animation/NiColorData.h"
#include "engine/animation/NiKeyBasedInterpolator.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiColor.h"

class NiColorInterpolator : public NiKeyBasedInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    // All four components -FLT_MAX.
    static const NiColorA INVALID_COLOR;

    NiColorInterpolator();
    explicit NiColorInterpolator(NiColorData* pkData);
    explicit NiColorInterpolator(const NiColorA& kPoseValue);
    ~NiColorInterpolator() override;

    bool UpdateColor(float fTime, NiObjectNET* pkTarget, NiColorA& rkValue) override;
    bool SupportsColor() const override { return true; }

    // Releases the data and stores the value.
    void SetPoseValue(const NiColorA& kValue);
    const NiColorA& GetPoseValue() const { return m_kColorValue; }
    NiColorData* GetColorData() const { return m_spColorData; }
    void SetColorData(NiColorData* pkData) { m_spColorData = pkData; }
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
    void CopyMembers(NiColorInterpolator* pkDest, CloningProcess& kCloning);

    NiColorA m_kColorValue = INVALID_COLOR;
    NiColorDataPtr m_spColorData;
    uint32_t m_uiLastIdx = 0;
};

typedef NiPointer<NiColorInterpolator> NiColorInterpolatorPtr;
