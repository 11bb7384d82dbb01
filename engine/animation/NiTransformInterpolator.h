/*
 * Declares a keyed interpolator in which every part of the transform is driven either by keys or
 * by a stored pose. Callers sample it through UpdateTransform, edit it through the pose setters,
 * and inspect it by channel number without knowing the key classes. Keys take precedence: a pose
 * part shows only while its channel has none.
 */
#pragma once
// Produces a transform per time from translation, rotation and scale keys (NiTransformData);
// channels without keys give their pose part. Channels: 0 translation (position keys),
// 1 rotation, 2 scale (float keys).
#include "engine/animation/NiKeyBasedInterpolator.h"
#include "engine/animation/NiQuatTransform.h"
#include "engine/animation/NiTransformData.h"
#include "engine/main/ClassRegistry.h"

class NiTransformInterpolator : public NiKeyBasedInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    // These numbers are the usChannel arguments of the key queries, and GetKeyChannelCount has to
    // agree with them.
    enum Channel : uint16_t
    {
        POSITION = 0,
        ROTATION = 1,
        SCALE = 2,
    };

    NiTransformInterpolator();
    explicit NiTransformInterpolator(NiTransformData* pkData);
    // Starts with a pose and no data object, so each valid part stays constant until keys are
    // supplied.
    explicit NiTransformInterpolator(const NiQuatTransform& kPose);
    ~NiTransformInterpolator() override;

    bool UpdateTransform(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue) override;
    bool SupportsTransform() const override { return true; }

    // Store the part and drop that channel's keys.
    void SetPoseTranslate(const NiPoint3& kTranslate);
    void SetPoseRotate(const Quaternion& kRotate);
    void SetPoseScale(float fScale);
    // The valid parts, in the order rotation, scale, translation.
    void SetPoseValue(const NiQuatTransform& kPose);
    // After an update this also contains the sampled parts of keyed channels, not just the posed
    // ones.
    const NiQuatTransform& GetPoseValue() const { return m_kTransformValue; }

    NiTransformData* GetTransformData() const { return m_spData; }
    void SetTransformData(NiTransformData* pkData) { m_spData = pkData; }
    AnimationKey* GetPosKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    AnimationKey* GetRotKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    AnimationKey* GetScaleKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;

    void CollapseKeys() override;
    void GetKeyTimeRange(float& rfBegin, float& rfEnd) const override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;
    NiInterpolator* CopyForTimeRange(float fStart, float fEnd) override;

    uint16_t GetKeyChannelCount() const override { return 3; }
    uint32_t GetKeyCount(uint16_t usChannel) const override;
    uint32_t GetKeyType(uint16_t usChannel) const override;
    uint32_t GetKeyContent(uint16_t usChannel) const override;
    AnimationKey* GetKeyArray(uint16_t usChannel) const override;
    uint8_t GetKeyStride(uint16_t usChannel) const override;
    bool IsChannelPosed(uint16_t usChannel) const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiTransformInterpolator* pkDest, CloningProcess& kCloning);
    // Null without data or for a channel number above SCALE.
    const KeyChannel* ChannelAt(uint16_t usChannel) const;

    // Serves as pose and as the latest result: sampling writes keyed parts here and leaves the
    // others alone.
    NiQuatTransform m_kTransformValue;
    // May be null, which means pose only; clones share it.
    NiTransformDataPtr m_spData;
    // One index per channel, handed to the key sampling on each update and meaningful only for the
    // present key array.
    uint32_t m_uiLastTransIdx = 0;
    uint32_t m_uiLastRotIdx = 0;
    uint32_t m_uiLastScaleIdx = 0;
};

typedef NiPointer<NiTransformInterpolator> NiTransformInterpolatorPtr;
