/*
 * Evaluates one float over time, either from the keys of an NiFloatData or from a stored constant.
 * m_fFloatValue serves both cases: it is the constant while there is no data and the last
 * evaluated result while there are keys, and INVALID_FLOAT in it means there is no value to give.
 * UpdateFloat reuses that result when asked for the same time again, and passes m_uiLastIdx along
 * as a search hint that SetKeys and ReplaceKeys reset. CollapseKeys turns keys that never change
 * the value into a constant. A clone points at the same key data as its source, while
 * CopyForTimeRange gives its copy separate data.
 */
#include "engine/animation/NiFloatInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiFloatInterpolator, NiKeyBasedInterpolator);
NiImplementCreateObject(NiFloatInterpolator)

NiFloatInterpolator::NiFloatInterpolator() = default;

// The constant stays INVALID_FLOAT here, so with null or empty data UpdateFloat reports no value
// until a pose or keys are set.
NiFloatInterpolator::NiFloatInterpolator(NiFloatData* pkData) : m_spFloatData(pkData) {}

NiFloatInterpolator::NiFloatInterpolator(float fPoseValue) : m_fFloatValue(fPoseValue) {}

NiFloatInterpolator::~NiFloatInterpolator() = default;

bool NiFloatInterpolator::UpdateFloat(float fTime, NiObjectNET*, float& rfValue)
{
    // A repeated time skips the key search. On this path rfValue is written even when the result
    // is false, so a caller must test the result before using the value.
    if (fTime == m_fLastTime)
    {
        rfValue = m_fFloatValue;
        return m_fFloatValue != INVALID_FLOAT;
    }
    // Without keys the stored constant passes through unchanged. With keys it is overwritten, so
    // m_fFloatValue then holds the value at fTime.
    if (m_spFloatData && m_spFloatData->GetNumKeys() > 0)
    {
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        uint8_t ucStride = 0;
        AnimationKey* pkKeys = m_spFloatData->GetKeys(uiCount, uiType, ucStride);
        m_fFloatValue = AnimationKeys::GenerateFloatValue(fTime, pkKeys, uiType, uiCount,
                                                          m_uiLastIdx, ucStride);
    }
    // On failure neither rfValue nor m_fLastTime is touched, so the next call with this time tries
    // again.
    if (m_fFloatValue == INVALID_FLOAT)
        return false;
    rfValue = m_fFloatValue;
    m_fLastTime = fTime;
    return true;
}

// The new value also counts for a repeated time, because the shortcut in UpdateFloat returns
// m_fFloatValue itself.
void NiFloatInterpolator::SetPoseValue(float fValue)
{
    m_spFloatData = nullptr;
    m_fFloatValue = fValue;
}

AnimationKey* NiFloatInterpolator::GetKeys(uint32_t& ruiCount, uint32_t& ruiType,
                                           uint8_t& rucStride) const
{
    if (!m_spFloatData)
    {
        ruiCount = 0;
        ruiType = 0;
        rucStride = 0;
        return nullptr;
    }
    return m_spFloatData->GetKeys(ruiCount, ruiType, rucStride);
}

// Works on the data object in place, so clones that point at the same NiFloatData see the new keys
// too. With a count of 0 pkKeys is not looked at.
void NiFloatInterpolator::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (uiCount == 0)
    {
        // The data owns its keys: emptying it frees them.
        if (m_spFloatData)
            m_spFloatData->ReplaceKeys(nullptr, 0, 0);
        return;
    }
    if (!m_spFloatData)
        m_spFloatData = new NiFloatData;
    m_spFloatData->SetKeys(pkKeys, uiCount, uiType);
    // The hint is an index into the previous array and could lie beyond the end of a shorter new
    // one.
    m_uiLastIdx = 0;
}

void NiFloatInterpolator::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (uiCount == 0)
    {
        if (m_spFloatData)
            m_spFloatData->ReplaceKeys(nullptr, 0, 0);
        return;
    }
    if (!m_spFloatData)
        m_spFloatData = new NiFloatData;
    m_spFloatData->ReplaceKeys(pkKeys, uiCount, uiType);
    m_uiLastIdx = 0;
}

// Replaces the keys by a constant when they cannot give more than one value. Linear keys 0.5, 0.5,
// 0.5 become the pose 0.5, while 0.5, 0.5, 0.6 stay as they are. The comparison is exact, with no
// tolerance.
void NiFloatInterpolator::CollapseKeys()
{
    if (!m_spFloatData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spFloatData->GetKeys(uiCount, uiType, ucStride);
    if (uiCount == 0 || !pkKeys)
    {
        // Data without keys leaves no value at all: UpdateFloat then returns false and
        // IsChannelPosed is false too.
        m_spFloatData = nullptr;
        m_fFloatValue = INVALID_FLOAT;
        return;
    }
    // Read before the data is released, since pkKeys belongs to it. A single key collapses
    // whatever its type.
    const float fFirst = static_cast<FloatKey*>(pkKeys)->m_fValue;
    if (uiCount > 1)
    {
        // Other key types can curve between two equal keys, so equal key values do not prove a
        // constant result.
        if (uiType != AnimationKeys::LINKEY && uiType != AnimationKeys::STEPKEY)
            return;
        for (uint32_t i = 1; i < uiCount; ++i)
        {
            if (static_cast<FloatKey*>(AnimationKeys::GetKeyAt(pkKeys, i, ucStride))->m_fValue != fFirst)
                return;
        }
    }
    m_spFloatData = nullptr;
    m_fFloatValue = fFirst;
}

// Hands the array back with SetKeys, not ReplaceKeys: after an insertion the old array is already
// gone, and ReplaceKeys would free it a second time.
void NiFloatInterpolator::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (!m_spFloatData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spFloatData->GetKeys(uiCount, uiType, ucStride);
    AnimationKeys::EnsureKeysAt(AnimationKeys::FLOATKEY, uiType, pkKeys, uiCount, fStart, fEnd);
    // An insertion frees the old array itself.
    m_spFloatData->SetKeys(pkKeys, uiCount, uiType);
}

NiInterpolator* NiFloatInterpolator::CopyForTimeRange(float fStart, float fEnd)
{
    // The clone first shares this object's data. Giving it the extracted range replaces only its
    // own pointer, so the source keeps its full keys.
    NiFloatInterpolator* pkCopy = static_cast<NiFloatInterpolator*>(Clone());
    if (m_spFloatData)
    {
        pkCopy->m_spFloatData = m_spFloatData->GetSequenceData(fStart, fEnd);
        pkCopy->m_uiLastIdx = 0;
    }
    return pkCopy;
}

uint32_t NiFloatInterpolator::GetKeyCount(uint16_t) const
{
    return m_spFloatData ? m_spFloatData->GetNumKeys() : 0;
}

// 0 is also what comes back without data, so check GetKeyCount before relying on the type.
uint32_t NiFloatInterpolator::GetKeyType(uint16_t) const
{
    return m_spFloatData ? m_spFloatData->GetKeyType() : 0;
}

uint32_t NiFloatInterpolator::GetKeyContent(uint16_t) const
{
    return AnimationKeys::FLOATKEY;
}

AnimationKey* NiFloatInterpolator::GetKeyArray(uint16_t) const
{
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    return GetKeys(uiCount, uiType, ucStride);
}

uint8_t NiFloatInterpolator::GetKeyStride(uint16_t) const
{
    return m_spFloatData ? m_spFloatData->GetKeyStride() : 0;
}

// Data with no keys in it still counts as not posed, even though UpdateFloat would then give the
// stored constant.
bool NiFloatInterpolator::IsChannelPosed(uint16_t) const
{
    return !m_spFloatData && m_fFloatValue != INVALID_FLOAT;
}

NiObject* NiFloatInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiFloatInterpolator* pkClone = new NiFloatInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiFloatInterpolator::CopyMembers(NiFloatInterpolator* pkDest, CloningProcess& kCloning)
{
    NiKeyBasedInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_fFloatValue = m_fFloatValue;
    pkDest->m_spFloatData = m_spFloatData;
    pkDest->m_uiLastIdx = m_uiLastIdx;
}

void NiFloatInterpolator::LoadBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::LoadBinary(kStream);
    kStream.ReadValue(m_fFloatValue);
    // The linked object is fetched during loading, so LinkObject has nothing of its own to
    // resolve. A null link is accepted silently, while an object of another class is reported and
    // dropped.
    NiObject* pkData = kStream.ReadLinkedObject();
    m_spFloatData = NiDynamicCast(NiFloatData, pkData);
    if (pkData && !m_spFloatData)
        kStream.ReportBadData("a float interpolator's data link names another class");
}

void NiFloatInterpolator::LinkObject(NifStream& kStream)
{
    NiKeyBasedInterpolator::LinkObject(kStream);
}

bool NiFloatInterpolator::RegisterStreamables(NifStream& kStream)
{
    if (!NiKeyBasedInterpolator::RegisterStreamables(kStream))
        return false;
    if (m_spFloatData)
        m_spFloatData->RegisterStreamables(kStream);
    return true;
}

void NiFloatInterpolator::SaveBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::SaveBinary(kStream);
    kStream.WriteValue(m_fFloatValue);
    kStream.SaveLinkID(m_spFloatData);
}

bool NiFloatInterpolator::IsEqual(NiObject* pkObject)
{
    // The cast below relies on the base comparison having turned away objects of another class.
    if (!NiKeyBasedInterpolator::IsEqual(pkObject))
        return false;
    NiFloatInterpolator* pkOther = static_cast<NiFloatInterpolator*>(pkObject);
    if (m_fFloatValue != pkOther->m_fFloatValue)
        return false;
    // When either side lacks data, the two are equal only if both lack it.
    if (!m_spFloatData || !pkOther->m_spFloatData)
        return !m_spFloatData && !pkOther->m_spFloatData;
    return m_spFloatData->IsEqual(pkOther->m_spFloatData);
}

void NiFloatInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiKeyBasedInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiFloatInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("m_fFloatValue", m_fFloatValue));
    pkStrings->Add(FormatViewerPointer("m_spFloatData", m_spFloatData));
}
