/*
 * Owns one array of animation keys and keeps its count, type and stride in step with it. Arrays
 * come from the stream in Load, from a caller through SetKeys or ReplaceKeys, or from a range
 * copy, and they all end in SetKeys, the one place where a channel gets its keys. The functions
 * that load, save, compare and delete keys are looked up in AnimationKeys by key content and type,
 * so both must describe the array held.
 */
#include "engine/animation/KeyChannel.h"

#include "engine/main/NifStream.h"

#include <cstdio>

void KeyChannel::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType, bool bTypeRequired)
{
    if (!pkKeys || uiCount == 0 || (bTypeRequired && uiType == 0))
    {
        // An array that is already the channel's own is not deleted here, only forgotten.
        if (pkKeys && pkKeys != m_pkKeys)
            AnimationKeys::DeleteKeys(m_uiContent, uiType, pkKeys);
        m_pkKeys = nullptr;
        m_uiNumKeys = 0;
        m_uiType = 0;
        m_ucStride = 0;
        return;
    }
    m_pkKeys = pkKeys;
    m_uiNumKeys = uiCount;
    m_uiType = uiType;
    m_ucStride = AnimationKeys::GetKeySize(m_uiContent, uiType);
}

void KeyChannel::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType,
                             bool bTypeRequired)
{
    // Setting the same pointer again, for instance with a new count, must not delete the array
    // that is about to be kept.
    if (m_pkKeys != pkKeys)
        Free();
    SetKeys(pkKeys, uiCount, uiType, bTypeRequired);
}

void KeyChannel::Free()
{
    // The delete needs the type of the array, so it runs before the fields are reset.
    AnimationKeys::DeleteKeys(m_uiContent, m_uiType, m_pkKeys);
    m_pkKeys = nullptr;
    m_uiNumKeys = 0;
    m_uiType = 0;
    m_ucStride = 0;
}

void KeyChannel::Load(NifStream& kStream, int32_t iImpliedType)
{
    uint32_t uiCount = 0;
    kStream.ReadValue(uiCount);
    // A count of 0 ends the record: no type follows it, just as Save writes none.
    if (uiCount == 0)
    {
        Free();
        return;
    }
    uint32_t uiType = static_cast<uint32_t>(iImpliedType);
    if (iImpliedType < 0)
        kStream.ReadValue(uiType);
    // Checked before the lookup below, whose result is called without a null test.
    if (!AnimationKeys::IsLoadableType(m_uiContent, uiType))
    {
        char acWhat[80];
        std::snprintf(acWhat, sizeof(acWhat), "unknown key type %u for key content %u", uiType,
                      m_uiContent);
        kStream.ReportBadData(acWhat);
        Free();
        return;
    }
    AnimationKey* pkKeys = AnimationKeys::GetLoadKeys(m_uiContent, uiType)(kStream, uiCount);
    if (pkKeys)
    {
        if (AnimationKeys::FillDerivedValuesFunction pfn =
                AnimationKeys::GetFillDerivedValues(m_uiContent, uiType))
            pfn(pkKeys, uiCount, AnimationKeys::GetKeySize(m_uiContent, uiType));
    }
    ReplaceKeys(pkKeys, pkKeys ? uiCount : 0, uiType);
}

void KeyChannel::Save(NifStream& kStream)
{
    const uint32_t uiCount = HasKeys() ? m_uiNumKeys : 0;
    kStream.WriteValue(uiCount);
    if (uiCount == 0)
        return;
    kStream.WriteValue(m_uiType);
    if (AnimationKeys::SaveKeysFunction pfn = AnimationKeys::GetSaveKeys(m_uiContent, m_uiType))
        pfn(kStream, m_pkKeys, m_uiNumKeys);
}

bool KeyChannel::IsEqual(const KeyChannel& kOther) const
{
    if (m_uiNumKeys != kOther.m_uiNumKeys || m_uiType != kOther.m_uiType ||
        m_ucStride != kOther.m_ucStride)
        return false;
    // The counts are equal here, so a missing array still matches when both are missing or the
    // count is 0.
    if (!m_pkKeys || !kOther.m_pkKeys)
        return m_pkKeys == kOther.m_pkKeys || m_uiNumKeys == 0;
    AnimationKeys::KeysEqualFunction pfn = AnimationKeys::GetKeysEqual(m_uiContent, m_uiType);
    if (!pfn)
        return false;
    for (uint32_t i = 0; i < m_uiNumKeys; ++i)
    {
        if (!pfn(AnimationKeys::GetKeyAt(m_pkKeys, i, m_ucStride),
                 AnimationKeys::GetKeyAt(kOther.m_pkKeys, i, kOther.m_ucStride)))
            return false;
    }
    return true;
}

void KeyChannel::CopyRangeInto(KeyChannel& kDest, float fStart, float fEnd) const
{
    AnimationKey* pkKeys = nullptr;
    uint32_t uiCount = 0;
    if (HasKeys())
        AnimationKeys::CopyKeyRange(m_uiContent, m_uiType, m_pkKeys, m_uiNumKeys, fStart, fEnd,
                                    pkKeys, uiCount);
    // Without keys this passes null and clears kDest. The stride is taken from kDest's own
    // content, so both channels need the same one.
    kDest.ReplaceKeys(pkKeys, uiCount, m_uiType);
}

void KeyChannel::EnsureKeysAt(float fStart, float fEnd)
{
    AnimationKey* pkKeys = m_pkKeys;
    uint32_t uiCount = m_uiNumKeys;
    AnimationKeys::EnsureKeysAt(m_uiContent, m_uiType, pkKeys, uiCount, fStart, fEnd);
    // The insertion freed the old array itself when it made a new one.
    m_pkKeys = nullptr;
    SetKeys(pkKeys, uiCount, m_uiType);
}
