#pragma once
// Produces one float per time from float keys (NiPosData), or a posed constant.
#include "engine/animation/NiPosData.h"
#include "engine/animation/NiKeyBasedInterpolator.h"
#include "engine/main/ClassRegistry.h"

class NiPoint3Interpolator : public NiKeyBasedInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    // Every component -FLT_MAX.
    static const NiPoint3 INVALID_POINT;

    NiPoint3Interpolator();
    explicit NiPoint3Interpolator(NiPosData* pkData);
    explicit NiPoint3Interpolator(const NiPoint3& kPoseValue);
    ~NiPoint3Interpolator() override;

    bool UpdatePoint3(float fTime, NiObjectNET* pkTarget, NiPoint3& rkValue) override;
    bool SupportsPoint3() const override { return true; }

    // Releases the data and stores the value.
    void SetPoseValue(const NiPoint3& kValue);
    const NiPoint3& GetPoseValue() const { return m_kPoint3Value; }
    NiPosData* GetPosData() const { return m_spPoint3Data; }
    void SetPosData(NiPosData* pkData) { m_spPoint3Data = pkData; }
    // The data's keys; null and zeros without data.
    AnimationKey* GetKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    // A count above 0 hands the keys to the data (made when missing) without freeing the old
    // array and resets the search hint; a count of 0 empties the data.
    void SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);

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
    void CopyMembers(NiPoint3Interpolator* pkDest, CloningProcess& kCloning);

    NiPoint3 m_kPoint3Value = INVALID_POINT;
    NiPosDataPtr m_spPoint3Data;
    uint32_t m_uiLastIdx = 0;
};

typedef NiPointer<NiPoint3Interpolator> NiPoint3InterpolatorPtr;
