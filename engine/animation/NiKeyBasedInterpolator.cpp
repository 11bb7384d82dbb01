/*
 * Answers questions about key arrays in terms of the channel accessors that subclasses supply:
 * time range, memory size, single keys and derived values. Nothing is cached, so each call asks
 * the accessors for the channel's array, count and stride again. Keys are reached through the
 * stride because their size depends on content and type.
 */
#include "engine/animation/NiKeyBasedInterpolator.h"

NiImplementRTTI(NiKeyBasedInterpolator, NiInterpolator);

NiKeyBasedInterpolator::NiKeyBasedInterpolator() = default;

NiKeyBasedInterpolator::~NiKeyBasedInterpolator() = default;

void NiKeyBasedInterpolator::GetKeyTimeRange(float& rfBegin, float& rfEnd) const
{
    // The range starts inside out so that the first channel with keys replaces both ends. Channels
    // covering 0.5 to 2 and 0 to 1.5 give 0 to 2.
    rfBegin = FLT_MAX;
    rfEnd = -FLT_MAX;
    for (uint16_t us = 0; us < GetKeyChannelCount(); ++us)
    {
        AnimationKey* pkKeys = GetKeyArray(us);
        const uint32_t uiCount = GetKeyCount(us);
        if (!pkKeys || uiCount == 0)
            continue;
        const uint8_t ucStride = GetKeyStride(us);
        // Just the first and last keys are read, so the keys of a channel must be in ascending
        // time order.
        const float fFirst = pkKeys->m_fTime;
        const float fLast = AnimationKeys::GetKeyAt(pkKeys, uiCount - 1, ucStride)->m_fTime;
        if (fFirst < rfBegin)
            rfBegin = fFirst;
        if (fLast > rfEnd)
            rfEnd = fLast;
    }
    // Both ends still at their starting values means that no channel had keys.
    if (rfBegin == FLT_MAX && rfEnd == -FLT_MAX)
    {
        rfBegin = 0.0f;
        rfEnd = 0.0f;
    }
}

AnimationKey* NiKeyBasedInterpolator::GetKeys(uint16_t usChannel, uint32_t& ruiCount,
                                              uint32_t& ruiType, uint8_t& rucStride) const
{
    ruiCount = GetKeyCount(usChannel);
    ruiType = GetKeyType(usChannel);
    rucStride = GetKeyStride(usChannel);
    return GetKeyArray(usChannel);
}

uint32_t NiKeyBasedInterpolator::GetAllocatedKeySize(uint16_t usChannel) const
{
    const uint32_t uiCount = GetKeyCount(usChannel);
    if (GetKeyType(usChannel) == AnimationKeys::EULERKEY)
    {
        const EulerRotationKey* pkEuler = static_cast<EulerRotationKey*>(GetKeyArray(usChannel));
        if (!pkEuler)
            return 0;
        // The three axes are added one by one because each has its own key count and key type,
        // which the channel's stride can't express.
        uint64_t uiSize = sizeof(EulerRotationKey);
        for (uint32_t i = 0; i < 3; ++i)
            uiSize += static_cast<uint64_t>(pkEuler->m_auiNumKeys[i]) *
                      AnimationKeys::GetFloatKeySize(pkEuler->m_auiType[i]);
        return uiSize > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(uiSize);
    }
    // The product is formed in 64 bits and capped instead of wrapping: 300,000,000 keys of 16
    // bytes make 4,800,000,000, which is returned as 4,294,967,295.
    const uint64_t uiSize = static_cast<uint64_t>(uiCount) * GetKeyStride(usChannel);
    return uiSize > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(uiSize);
}

AnimationKey* NiKeyBasedInterpolator::GetKeyAt(uint32_t uiIndex, uint16_t usChannel) const
{
    AnimationKey* pkKeys = GetKeyArray(usChannel);
    // With five keys, indices 0 to 4 are valid and 5 gives null.
    if (!pkKeys || uiIndex >= GetKeyCount(usChannel))
        return nullptr;
    return AnimationKeys::GetKeyAt(pkKeys, uiIndex, GetKeyStride(usChannel));
}

void NiKeyBasedInterpolator::ComputeDerivedKeyValues(uint16_t usChannel)
{
    AnimationKey* pkKeys = GetKeyArray(usChannel);
    const uint32_t uiCount = GetKeyCount(usChannel);
    if (!pkKeys || uiCount == 0)
        return;
    // Without a function for this pair of content and type, the keys stay as they are.
    if (AnimationKeys::FillDerivedValuesFunction pfn =
            AnimationKeys::GetFillDerivedValues(GetKeyContent(usChannel), GetKeyType(usChannel)))
        pfn(pkKeys, uiCount, GetKeyStride(usChannel));
}
