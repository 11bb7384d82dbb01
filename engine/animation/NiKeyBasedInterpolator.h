#pragma once
// An interpolator that evaluates key arrays. Its data is organised in key channels, each an
// array of keys of one content and one interpolation type (see AnimationKeys).
#include "engine/animation/AnimationKeys.h"
#include "engine/animation/NiInterpolator.h"

class NiKeyBasedInterpolator : public NiInterpolator
{
    NiDeclareRTTI

public:
    ~NiKeyBasedInterpolator() override;

    virtual uint16_t GetKeyChannelCount() const = 0;
    virtual uint32_t GetKeyCount(uint16_t usChannel) const = 0;
    virtual uint32_t GetKeyType(uint16_t usChannel) const = 0;
    // An AnimationKeys::KeyContent; NUMKEYCONTENTS for a channel that does not exist.
    virtual uint32_t GetKeyContent(uint16_t usChannel) const = 0;
    virtual AnimationKey* GetKeyArray(uint16_t usChannel) const = 0;
    virtual uint8_t GetKeyStride(uint16_t usChannel) const = 0;
    // True when the channel holds a constant pose instead of keys.
    virtual bool IsChannelPosed(uint16_t usChannel) const = 0;

    // The smallest first and the largest last key time over the channels with keys; (0, 0)
    // when none has keys.
    void GetKeyTimeRange(float& rfBegin, float& rfEnd) const override;

    AnimationKey* GetKeys(uint16_t usChannel, uint32_t& ruiCount, uint32_t& ruiType,
                          uint8_t& rucStride) const;
    // Bytes held by the channel's keys (for Euler keys the key and its axis arrays).
    uint32_t GetAllocatedKeySize(uint16_t usChannel) const;
    AnimationKey* GetKeyAt(uint32_t uiIndex, uint16_t usChannel) const;
    void ComputeDerivedKeyValues(uint16_t usChannel);

protected:
    NiKeyBasedInterpolator();
};

typedef NiPointer<NiKeyBasedInterpolator> NiKeyBasedInterpolatorPtr;
