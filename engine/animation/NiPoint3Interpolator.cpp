/*
 * Yields a point for a given time, either sampled from position keys or held as a constant. One
 * field, m_kPoint3Value, serves both cases: it is the pose when there are no keys and the cache of
 * the last sample when there are. INVALID_POINT in that field marks that there is no value, and
 * UpdatePoint3 then returns false. CollapseKeys and SetPoseValue turn a keyed interpolator into a
 * posed one by releasing the data. The key accessors read from the data object, which clones
 * share.
 */
#include "engine/animation/NiPoint3Interpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiPoint3Interpolator, NiKeyBasedInterpolator);
NiImplementCreateObject(NiPoint3Interpolator)

const NiPoint3 NiPoint3Interpolator::INVALID_POINT(-FLT_MAX, -FLT_MAX, -FLT_MAX);

NiPoint3Interpolator::NiPoint3Interpolator() = default;

NiPoint3Interpolator::NiPoint3Interpolator(NiPosData* pkData) : m_spPoint3Data(pkData) {}

NiPoint3Interpolator::NiPoint3Interpolator(const NiPoint3& kPoseValue) : m_kPoint3Value(kPoseValue) {}

NiPoint3Interpolator::~NiPoint3Interpolator() = default;

bool NiPoint3Interpolator::UpdatePoint3(float fTime, NiObjectNET*, NiPoint3& rkValue)
{
    // A repeated time skips the key search and returns the stored point. rkValue is written here
    // even when the result is false, so callers must go by the return value.
    if (fTime == m_fLastTime)
    {
        rkValue = m_kPoint3Value;
        return m_kPoint3Value != INVALID_POINT;
    }
    if (m_spPoint3Data && m_spPoint3Data->GetNumKeys() > 0)
    {
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        uint8_t ucStride = 0;
        AnimationKey* pkKeys = m_spPoint3Data->GetKeys(uiCount, uiType, ucStride);
        // m_uiLastIdx carries the search position from one call to the next. The sample overwrites
        // the stored value, including a pose loaded along with the keys.
        m_kPoint3Value = AnimationKeys::GeneratePositionValue(fTime, pkKeys, uiType, uiCount,
                                                          m_uiLastIdx, ucStride);
    }
    // Without keys this tests the pose. On failure rkValue and m_fLastTime stay unchanged, so the
    // next call takes the full path again.
    if (m_kPoint3Value == INVALID_POINT)
        return false;
    rkValue = m_kPoint3Value;
    m_fLastTime = fTime;
    return true;
}

void NiPoint3Interpolator::SetPoseValue(const NiPoint3& kValue)
{
    m_spPoint3Data = nullptr;
    m_kPoint3Value = kValue;
}

AnimationKey* NiPoint3Interpolator::GetKeys(uint32_t& ruiCount, uint32_t& ruiType,
                                           uint8_t& rucStride) const
{
    if (!m_spPoint3Data)
    {
        ruiCount = 0;
        ruiType = 0;
        rucStride = 0;
        return nullptr;
    }
    return m_spPoint3Data->GetKeys(ruiCount, ruiType, rucStride);
}

void NiPoint3Interpolator::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (uiCount == 0)
    {
        // The data owns its keys: emptying it frees them.
        if (m_spPoint3Data)
            m_spPoint3Data->ReplaceKeys(nullptr, 0, 0);
        return;
    }
    if (!m_spPoint3Data)
        m_spPoint3Data = new NiPosData;
    m_spPoint3Data->SetKeys(pkKeys, uiCount, uiType);
    // The old hint may lie past the end of the new array, for example index 8 kept from ten keys
    // when only three are set now.
    m_uiLastIdx = 0;
}

// Replaces keys that can only ever give one value by that constant. A single key always collapses,
// whatever its type; empty data leaves INVALID_POINT, which discards any earlier pose.
void NiPoint3Interpolator::CollapseKeys()
{
    if (!m_spPoint3Data)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spPoint3Data->GetKeys(uiCount, uiType, ucStride);
    if (uiCount == 0 || !pkKeys)
    {
        m_spPoint3Data = nullptr;
        m_kPoint3Value = INVALID_POINT;
        return;
    }
    // Copied by value, since releasing the data below may free the key array.
    const NiPoint3 kFirst = static_cast<PositionKey*>(pkKeys)->m_kValue;
    if (uiCount > 1)
    {
        // Only linear and step keys are sure to stay on a value that all keys share; other types
        // may leave it between two keys. Three linear keys of (1, 2, 3) collapse to that point,
        // while one differing key keeps them all.
        if (uiType != AnimationKeys::LINKEY && uiType != AnimationKeys::STEPKEY)
            return;
        for (uint32_t i = 1; i < uiCount; ++i)
        {
            if (static_cast<PositionKey*>(AnimationKeys::GetKeyAt(pkKeys, i, ucStride))->m_kValue != kFirst)
                return;
        }
    }
    m_spPoint3Data = nullptr;
    m_kPoint3Value = kFirst;
}

void NiPoint3Interpolator::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (!m_spPoint3Data)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spPoint3Data->GetKeys(uiCount, uiType, ucStride);
    // The array and the count may both change here, so they are handed back to the data
    // afterwards.
    AnimationKeys::EnsureKeysAt(AnimationKeys::POSKEY, uiType, pkKeys, uiCount, fStart, fEnd);
    // An insertion frees the old array itself.
    m_spPoint3Data->SetKeys(pkKeys, uiCount, uiType);
}

NiInterpolator* NiPoint3Interpolator::CopyForTimeRange(float fStart, float fEnd)
{
    NiPoint3Interpolator* pkCopy = static_cast<NiPoint3Interpolator*>(Clone());
    if (m_spPoint3Data)
    {
        // The clone still shares the source's data at this point. Giving it its own range data
        // leaves the source untouched, and the hint restarts because it referred to the full key
        // array. A posed interpolator needs only the clone.
        pkCopy->m_spPoint3Data = m_spPoint3Data->GetSequenceData(fStart, fEnd);
        pkCopy->m_uiLastIdx = 0;
    }
    return pkCopy;
}

uint32_t NiPoint3Interpolator::GetKeyCount(uint16_t) const
{
    return m_spPoint3Data ? m_spPoint3Data->GetNumKeys() : 0;
}

uint32_t NiPoint3Interpolator::GetKeyType(uint16_t) const
{
    return m_spPoint3Data ? m_spPoint3Data->GetKeyType() : 0;
}

uint32_t NiPoint3Interpolator::GetKeyContent(uint16_t) const
{
    return AnimationKeys::POSKEY;
}

AnimationKey* NiPoint3Interpolator::GetKeyArray(uint16_t) const
{
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    // The locals need no initial values, because GetKeys fills them with or without data.
    return GetKeys(uiCount, uiType, ucStride);
}

uint8_t NiPoint3Interpolator::GetKeyStride(uint16_t) const
{
    return m_spPoint3Data ? m_spPoint3Data->GetKeyStride() : 0;
}

bool NiPoint3Interpolator::IsChannelPosed(uint16_t) const
{
    // Data with zero keys does not count as posed, although UpdatePoint3 would still return a
    // valid stored value.
    return !m_spPoint3Data && m_kPoint3Value != INVALID_POINT;
}

NiObject* NiPoint3Interpolator::CreateClone(CloningProcess& kCloning)
{
    NiPoint3Interpolator* pkClone = new NiPoint3Interpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPoint3Interpolator::CopyMembers(NiPoint3Interpolator* pkDest, CloningProcess& kCloning)
{
    NiKeyBasedInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_kPoint3Value = m_kPoint3Value;
    // The pointer is copied, not the keys, so a key edit made through one interpolator shows in
    // its clones.
    pkDest->m_spPoint3Data = m_spPoint3Data;
    pkDest->m_uiLastIdx = m_uiLastIdx;
}

void NiPoint3Interpolator::LoadBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::LoadBinary(kStream);
    // The point comes before the link, in the same order as SaveBinary writes them.
    kStream.ReadPoint3(m_kPoint3Value);
    NiObject* pkData = kStream.ReadLinkedObject();
    m_spPoint3Data = NiDynamicCast(NiPosData, pkData);
    // A null link is valid and leaves a posed interpolator. An object of another class is reported
    // and dropped.
    if (pkData && !m_spPoint3Data)
        kStream.ReportBadData("a point interpolator's data link names another class");
}

void NiPoint3Interpolator::LinkObject(NifStream& kStream)
{
    // The data link was already resolved in LoadBinary, so only the base has links to handle.
    NiKeyBasedInterpolator::LinkObject(kStream);
}

bool NiPoint3Interpolator::RegisterStreamables(NifStream& kStream)
{
    // A false from the base stops here, before the data is registered.
    if (!NiKeyBasedInterpolator::RegisterStreamables(kStream))
        return false;
    if (m_spPoint3Data)
        m_spPoint3Data->RegisterStreamables(kStream);
    return true;
}

void NiPoint3Interpolator::SaveBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::SaveBinary(kStream);
    kStream.WritePoint3(m_kPoint3Value);
    kStream.SaveLinkID(m_spPoint3Data);
}

bool NiPoint3Interpolator::IsEqual(NiObject* pkObject)
{
    if (!NiKeyBasedInterpolator::IsEqual(pkObject))
        return false;
    // The cast relies on the base comparison having rejected objects of another class.
    NiPoint3Interpolator* pkOther = static_cast<NiPoint3Interpolator*>(pkObject);
    if (m_kPoint3Value != pkOther->m_kPoint3Value)
        return false;
    // When either side lacks data, the two are equal only if both lack it. Otherwise the data
    // objects are compared through IsEqual, so separate copies can match; the search hint is
    // ignored.
    if (!m_spPoint3Data || !pkOther->m_spPoint3Data)
        return !m_spPoint3Data && !pkOther->m_spPoint3Data;
    return m_spPoint3Data->IsEqual(pkOther->m_spPoint3Data);
}

void NiPoint3Interpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiKeyBasedInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPoint3Interpolator::ms_RTTI.GetName()));
    pkStrings->Add(m_kPoint3Value.FormatViewerString("m_kPoint3Value"));
    pkStrings->Add(FormatViewerPointer("m_spPoint3Data", m_spPoint3Data));
}
