#pragma once
// Produces one float per time from float keys (NiRotData), or a posed constant.
#include "engine/animation/NiRotData.h"
#include "engine/animation/NiKeyBasedInterpolator.h"
#include "engine/main/ClassRegistry.h"

class NiQuaternionInterpolator : public NiKeyBasedInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    // Every component -FLT_MAX.
    static const Quaternion INVALID_QUATERNION;

    NiQuaternionInterpolator();
    explicit NiQuaternionInterpolator(NiRotData* pkData);
    explicit NiQuaternionInterpolator(const Quaternion& kPoseValue);
    ~NiQuaternionInterpolator() override;

    bool UpdateQuaternion(float fTime, NiObjectNET* pkTarget, Quaternion& rkValue) override;
    bool SupportsQuaternion() const override { return true; }

    // Releases the data and stores the value.
    void SetPoseValue(const Quaternion& kValue);
    const Quaternion& GetPoseValue() const { return m_kQuaternionValue; }
    NiRotData* GetRotData() const { return m_spQuaternionData; }
    void SetRotData(NiRotData* pkData) { m_spQuaternionData = pkData; }
    // The data's keys; null and zeros without data.
    AnimationKey* GetKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;

    void CollapseKeys() override;
    // Euler keys give the smallest first and largest last time of their axes.
    void GetKeyTimeRange(float& rfBegin, float& rfEnd) const override;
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
    void CopyMembers(NiQuaternionInterpolator* pkDest, CloningProcess& kCloning);

    Quaternion m_kQuaternionValue = INVALID_QUATERNION;
    NiRotDataPtr m_spQuaternionData;
    uint32_t m_uiLastIdx = 0;
};

typedef NiPointer<NiQuaternionInterpolator> NiQuaternionInterpolatorPtr;
