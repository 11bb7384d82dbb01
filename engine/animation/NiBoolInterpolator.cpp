/*
 * Yields a bool over time, either from shared key data or from one stored value. Without keys
 * m_bBoolValue is the constant pose, and INVALID_BOOL there means there is nothing to apply; with
 * keys it caches the result of the last lookup. m_uiLastIdx carries the key position from one
 * update to the next, so the methods that install a new array set it back to 0. Cloned
 * interpolators share the data object, while CopyForTimeRange gives its copy separate keys.
 */
#include "engine/animation/NiBoolInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBoolInterpolator, NiKeyBasedInterpolator);
NiImplementCreateObject(NiBoolInterpolator)

NiBoolInterpolator::NiBoolInterpolator() = default;

NiBoolInterpolator::NiBoolInterpolator(NiBoolData* pkData) : m_spBoolData(pkData) {}

NiBoolInterpolator::NiBoolInterpolator(bool bPoseValue) : m_bBoolValue(bPoseValue ? 1 : 0) {}

NiBoolInterpolator::~NiBoolInterpolator() = default;

bool NiBoolInterpolator::UpdateBool(float fTime, NiObjectNET*, bool& rbValue)
{
    // A repeated time is answered from the stored value without a key lookup. INVALID_BOOL gives
    // false both as the value and as the result.
    if (fTime == m_fLastTime)
    {
        rbValue = m_bBoolValue == 1;
        return m_bBoolValue != INVALID_BOOL;
    }
    if (m_spBoolData && m_spBoolData->GetNumKeys() > 0)
    {
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        uint8_t ucStride = 0;
        AnimationKey* pkKeys = m_spBoolData->GetKeys(uiCount, uiType, ucStride);
        m_bBoolValue = AnimationKeys::GenerateBoolValue(fTime, pkKeys, uiType, uiCount,
                                                         m_uiLastIdx, ucStride)
                           ? 1
                           : 0;
    }
    // Reached with INVALID_BOOL only when there are no keys and no pose. m_fLastTime is left alone
    // then, while a pose passes through and gives the same value at every time.
    if (m_bBoolValue == INVALID_BOOL)
    {
        rbValue = false;
        return false;
    }
    rbValue = m_bBoolValue == 1;
    m_fLastTime = fTime;
    return true;
}

void NiBoolInterpolator::SetPoseValue(bool bValue)
{
    // Only this interpolator's reference is dropped, so others sharing the data keep their keys.
    // With data still present, UpdateBool would overwrite the pose at the next new time.
    m_spBoolData = nullptr;
    m_bBoolValue = bValue ? 1 : 0;
}

AnimationKey* NiBoolInterpolator::GetKeys(uint32_t& ruiCount, uint32_t& ruiType,
                                           uint8_t& rucStride) const
{
    if (!m_spBoolData)
    {
        ruiCount = 0;
        ruiType = 0;
        rucStride = 0;
        return nullptr;
    }
    return m_spBoolData->GetKeys(ruiCount, ruiType, rucStride);
}

void NiBoolInterpolator::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (uiCount == 0)
    {
        // The data owns its keys: emptying it frees them.
        if (m_spBoolData)
            m_spBoolData->ReplaceKeys(nullptr, 0, 0);
        return;
    }
    if (!m_spBoolData)
        m_spBoolData = new NiBoolData;
    // The previous array is not freed here, so the caller must already have charge of it;
    // ReplaceKeys is the variant that frees it.
    m_spBoolData->SetKeys(pkKeys, uiCount, uiType);
    // An index kept from a longer array could lie past the end of the new one, for example index 9
    // with only 4 keys.
    m_uiLastIdx = 0;
}

void NiBoolInterpolator::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (uiCount == 0)
    {
        if (m_spBoolData)
            m_spBoolData->ReplaceKeys(nullptr, 0, 0);
        return;
    }
    if (!m_spBoolData)
        m_spBoolData = new NiBoolData;
    // Pointers obtained earlier from GetKeys are dead after this call, since the old array is
    // freed.
    m_spBoolData->ReplaceKeys(pkKeys, uiCount, uiType);
    m_uiLastIdx = 0;
}

// Turns a track that never changes into a pose. Step keys with values 1, 1, 1 become the constant
// true and the data is released; 1, 0, 1 stays keyed.
void NiBoolInterpolator::CollapseKeys()
{
    if (!m_spBoolData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spBoolData->GetKeys(uiCount, uiType, ucStride);
    if (uiCount == 0 || !pkKeys)
    {
        m_spBoolData = nullptr;
        // Data without keys says nothing about the value, so the result is "no value" and not a
        // false pose.
        m_bBoolValue = INVALID_BOOL;
        return;
    }
    const uint8_t ucFirst = static_cast<BoolKey*>(pkKeys)->m_ucValue;
    if (uiCount > 1)
    {
        // With two or more keys, only linear and step tracks are collapsed; other key types stay
        // keyed even when their values agree. A single key collapses whatever its type.
        if (uiType != AnimationKeys::LINKEY && uiType != AnimationKeys::STEPKEY)
            return;
        for (uint32_t i = 1; i < uiCount; ++i)
        {
            // Keys are reached through the stride because their size depends on the key type. The
            // raw bytes are compared, so 1 and 2 count as different although both are nonzero.
            if (static_cast<BoolKey*>(AnimationKeys::GetKeyAt(pkKeys, i, ucStride))->m_ucValue != ucFirst)
                return;
        }
    }
    // Releasing the data may free the key array, so pkKeys must not be read from here on; ucFirst
    // was copied out beforehand.
    m_spBoolData = nullptr;
    m_bBoolValue = ucFirst ? 1 : 0;
}

void NiBoolInterpolator::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (!m_spBoolData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spBoolData->GetKeys(uiCount, uiType, ucStride);
    // The array pointer and the count may both come back changed, so they have to be stored again.
    // ReplaceKeys would be wrong for that, as it would free an array that an insertion has already
    // freed.
    AnimationKeys::EnsureKeysAt(AnimationKeys::BOOLKEY, uiType, pkKeys, uiCount, fStart, fEnd);
    // An insertion frees the old array itself.
    m_spBoolData->SetKeys(pkKeys, uiCount, uiType);
}

NiInterpolator* NiBoolInterpolator::CopyForTimeRange(float fStart, float fEnd)
{
    NiBoolInterpolator* pkCopy = static_cast<NiBoolInterpolator*>(Clone());
    if (m_spBoolData)
    {
        // Clone shares the data object, so the copy is given a new one and the source keeps its
        // full track. A range from 2 to 5 becomes a track running from 0 to 3.
        pkCopy->m_spBoolData = m_spBoolData->GetSequenceData(fStart, fEnd);
        pkCopy->m_uiLastIdx = 0;
    }
    return pkCopy;
}

uint32_t NiBoolInterpolator::GetKeyCount(uint16_t) const
{
    return m_spBoolData ? m_spBoolData->GetNumKeys() : 0;
}

uint32_t NiBoolInterpolator::GetKeyType(uint16_t) const
{
    return m_spBoolData ? m_spBoolData->GetKeyType() : 0;
}

uint32_t NiBoolInterpolator::GetKeyContent(uint16_t) const
{
    return AnimationKeys::BOOLKEY;
}

AnimationKey* NiBoolInterpolator::GetKeyArray(uint16_t) const
{
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    // The three locals need no initial values: GetKeys writes all of them, with or without data.
    return GetKeys(uiCount, uiType, ucStride);
}

uint8_t NiBoolInterpolator::GetKeyStride(uint16_t) const
{
    return m_spBoolData ? m_spBoolData->GetKeyStride() : 0;
}

bool NiBoolInterpolator::IsChannelPosed(uint16_t) const
{
    // Data that holds no keys still counts as not posed; CollapseKeys or SetPoseValue has to drop
    // it first.
    return !m_spBoolData && m_bBoolValue != INVALID_BOOL;
}

NiObject* NiBoolInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBoolInterpolator* pkClone = new NiBoolInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBoolInterpolator::CopyMembers(NiBoolInterpolator* pkDest, CloningProcess& kCloning)
{
    NiKeyBasedInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_bBoolValue = m_bBoolValue;
    // Only the reference is copied, so changing keys through one of the two interpolators shows in
    // the other.
    pkDest->m_spBoolData = m_spBoolData;
    pkDest->m_uiLastIdx = m_uiLastIdx;
}

void NiBoolInterpolator::LoadBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::LoadBinary(kStream);
    kStream.ReadValue(m_bBoolValue);
    // Larger bytes are taken as true, which keeps the member from exceeding INVALID_BOOL.
    if (m_bBoolValue > INVALID_BOOL)
        m_bBoolValue = 1;
    NiObject* pkData = kStream.ReadLinkedObject();
    m_spBoolData = NiDynamicCast(NiBoolData, pkData);
    // An empty link is accepted silently; only an object of another class is reported, and the
    // interpolator then has no data.
    if (pkData && !m_spBoolData)
        kStream.ReportBadData("a bool interpolator's data link names another class");
}

void NiBoolInterpolator::LinkObject(NifStream& kStream)
{
    NiKeyBasedInterpolator::LinkObject(kStream);
}

bool NiBoolInterpolator::RegisterStreamables(NifStream& kStream)
{
    if (!NiKeyBasedInterpolator::RegisterStreamables(kStream))
        return false;
    if (m_spBoolData)
        m_spBoolData->RegisterStreamables(kStream);
    return true;
}

void NiBoolInterpolator::SaveBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::SaveBinary(kStream);
    // The order must match LoadBinary: base fields, value byte, data link.
    kStream.WriteValue(m_bBoolValue);
    kStream.SaveLinkID(m_spBoolData);
}

bool NiBoolInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiKeyBasedInterpolator::IsEqual(pkObject))
        return false;
    NiBoolInterpolator* pkOther = static_cast<NiBoolInterpolator*>(pkObject);
    if (m_bBoolValue != pkOther->m_bBoolValue)
        return false;
    // If either side has no data, they are equal only when both have none. Otherwise the keys are
    // compared, so two separate data objects with the same keys match.
    if (!m_spBoolData || !pkOther->m_spBoolData)
        return !m_spBoolData && !pkOther->m_spBoolData;
    return m_spBoolData->IsEqual(pkOther->m_spBoolData);
}

void NiBoolInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiKeyBasedInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBoolInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerByte("m_bBoolValue", m_bBoolValue));
    pkStrings->Add(FormatViewerPointer("m_spBoolData", m_spBoolData));
}
