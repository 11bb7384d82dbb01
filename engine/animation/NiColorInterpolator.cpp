/*
 * Gives a colour for a time, either sampled from the keys of an NiColorData or taken from a stored
 * constant. m_kColorValue serves both cases: it is the constant when there is no data and the last
 * sample when there is, and INVALID_COLOR in it means there is nothing to give. m_uiLastIdx is the
 * search hint, which SetKeys and ReplaceKeys set back to 0 when they put in new keys. Clones share
 * the data object with their source, so an edit of the keys reaches both, while collapsing only
 * drops this interpolator's own reference.
 */
#include "engine/animation/NiColorInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiColorInterpolator, NiKeyBasedInterpolator);
NiImplementCreateObject(NiColorInterpolator)

const NiColorA NiColorInterpolator::INVALID_COLOR(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);

NiColorInterpolator::NiColorInterpolator() = default;

NiColorInterpolator::NiColorInterpolator(NiColorData* pkData) : m_spColorData(pkData) {}

NiColorInterpolator::NiColorInterpolator(const NiColorA& kPoseValue) : m_kColorValue(kPoseValue) {}

NiColorInterpolator::~NiColorInterpolator() = default;

bool NiColorInterpolator::UpdateColor(float fTime, NiObjectNET*, NiColorA& rkValue)
{
    // The stored colour answers a repeated time without a search. After SetPoseValue it holds the
    // new constant, so the answer is still current.
    if (fTime == m_fLastTime)
    {
        rkValue = m_kColorValue;
        return m_kColorValue != INVALID_COLOR;
    }
    if (m_spColorData && m_spColorData->GetNumKeys() > 0)
    {
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        uint8_t ucStride = 0;
        AnimationKey* pkKeys = m_spColorData->GetKeys(uiCount, uiType, ucStride);
        m_kColorValue = AnimationKeys::GenerateColorValue(fTime, pkKeys, uiType, uiCount,
                                                          m_uiLastIdx, ucStride);
    }
    // rkValue and m_fLastTime stay untouched, so the caller's colour survives and the same time is
    // tried again on the next call.
    if (m_kColorValue == INVALID_COLOR)
        return false;
    rkValue = m_kColorValue;
    m_fLastTime = fTime;
    return true;
}

// Dropping the data is what makes the value last; with keys left, the next sample would overwrite
// it.
void NiColorInterpolator::SetPoseValue(const NiColorA& kValue)
{
    m_spColorData = nullptr;
    m_kColorValue = kValue;
}

AnimationKey* NiColorInterpolator::GetKeys(uint32_t& ruiCount, uint32_t& ruiType,
                                           uint8_t& rucStride) const
{
    if (!m_spColorData)
    {
        ruiCount = 0;
        ruiType = 0;
        rucStride = 0;
        return nullptr;
    }
    return m_spColorData->GetKeys(ruiCount, ruiType, rucStride);
}

void NiColorInterpolator::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (uiCount == 0)
    {
        // The data owns its keys: emptying it frees them.
        if (m_spColorData)
            m_spColorData->ReplaceKeys(nullptr, 0, 0);
        return;
    }
    if (!m_spColorData)
        m_spColorData = new NiColorData;
    m_spColorData->SetKeys(pkKeys, uiCount, uiType);
    m_uiLastIdx = 0;
}

void NiColorInterpolator::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (uiCount == 0)
    {
        if (m_spColorData)
            m_spColorData->ReplaceKeys(nullptr, 0, 0);
        return;
    }
    if (!m_spColorData)
        m_spColorData = new NiColorData;
    m_spColorData->ReplaceKeys(pkKeys, uiCount, uiType);
    m_uiLastIdx = 0;
}

// Turns keys that cannot change the result into a constant. No keys gives INVALID_COLOR, one key
// gives its value, and several keys collapse only if they all have the same value: three linear
// keys of one red become that red, while a differing third key leaves the data as it is.
void NiColorInterpolator::CollapseKeys()
{
    if (!m_spColorData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spColorData->GetKeys(uiCount, uiType, ucStride);
    if (uiCount == 0 || !pkKeys)
    {
        m_spColorData = nullptr;
        m_kColorValue = INVALID_COLOR;
        return;
    }
    const NiColorA kFirst = static_cast<ColorKey*>(pkKeys)->m_kValue;
    if (uiCount > 1)
    {
        // A curve of another type may leave its key values between the keys, so equal values do
        // not prove it constant.
        if (uiType != AnimationKeys::LINKEY && uiType != AnimationKeys::STEPKEY)
            return;
        for (uint32_t i = 1; i < uiCount; ++i)
        {
            if (static_cast<ColorKey*>(AnimationKeys::GetKeyAt(pkKeys, i, ucStride))->m_kValue != kFirst)
                return;
        }
    }
    m_spColorData = nullptr;
    m_kColorValue = kFirst;
}

void NiColorInterpolator::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (!m_spColorData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spColorData->GetKeys(uiCount, uiType, ucStride);
    // May exchange pkKeys and uiCount for a larger array. SetKeys is used below because
    // ReplaceKeys would free the old array a second time, or free the one still in use when
    // nothing was inserted.
    AnimationKeys::EnsureKeysAt(AnimationKeys::COLORKEY, uiType, pkKeys, uiCount, fStart, fEnd);
    // An insertion frees the old array itself.
    m_spColorData->SetKeys(pkKeys, uiCount, uiType);
}

NiInterpolator* NiColorInterpolator::CopyForTimeRange(float fStart, float fEnd)
{
    // The clone shares this data at first; giving it the cut copy instead leaves the source keys
    // whole.
    NiColorInterpolator* pkCopy = static_cast<NiColorInterpolator*>(Clone());
    if (m_spColorData)
    {
        pkCopy->m_spColorData = m_spColorData->GetSequenceData(fStart, fEnd);
        // The cut copy numbers its keys from 0, so the hint copied by the clone no longer fits.
        pkCopy->m_uiLastIdx = 0;
    }
    return pkCopy;
}

uint32_t NiColorInterpolator::GetKeyCount(uint16_t) const
{
    return m_spColorData ? m_spColorData->GetNumKeys() : 0;
}

uint32_t NiColorInterpolator::GetKeyType(uint16_t) const
{
    return m_spColorData ? m_spColorData->GetKeyType() : 0;
}

uint32_t NiColorInterpolator::GetKeyContent(uint16_t) const
{
    return AnimationKeys::COLORKEY;
}

AnimationKey* NiColorInterpolator::GetKeyArray(uint16_t) const
{
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    return GetKeys(uiCount, uiType, ucStride);
}

uint8_t NiColorInterpolator::GetKeyStride(uint16_t) const
{
    return m_spColorData ? m_spColorData->GetKeyStride() : 0;
}

bool NiColorInterpolator::IsChannelPosed(uint16_t) const
{
    // Data without any keys in it still counts as not posed.
    return !m_spColorData && m_kColorValue != INVALID_COLOR;
}

NiObject* NiColorInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiColorInterpolator* pkClone = new NiColorInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiColorInterpolator::CopyMembers(NiColorInterpolator* pkDest, CloningProcess& kCloning)
{
    NiKeyBasedInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_kColorValue = m_kColorValue;
    // Copies the pointer, not the keys.
    pkDest->m_spColorData = m_spColorData;
    pkDest->m_uiLastIdx = m_uiLastIdx;
}

void NiColorInterpolator::LoadBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::LoadBinary(kStream);
    kStream.ReadColorA(m_kColorValue);
    NiObject* pkData = kStream.ReadLinkedObject();
    m_spColorData = NiDynamicCast(NiColorData, pkData);
    // A null link is valid and leaves the interpolator with its constant; only an object of
    // another class is reported.
    if (pkData && !m_spColorData)
        kStream.ReportBadData("a colour interpolator's data link names another class");
}

void NiColorInterpolator::LinkObject(NifStream& kStream)
{
    NiKeyBasedInterpolator::LinkObject(kStream);
}

bool NiColorInterpolator::RegisterStreamables(NifStream& kStream)
{
    if (!NiKeyBasedInterpolator::RegisterStreamables(kStream))
        return false;
    // SaveBinary writes a link to the data, so the data is registered with the stream as well.
    if (m_spColorData)
        m_spColorData->RegisterStreamables(kStream);
    return true;
}

void NiColorInterpolator::SaveBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::SaveBinary(kStream);
    kStream.WriteColorA(m_kColorValue);
    kStream.SaveLinkID(m_spColorData);
}

bool NiColorInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiKeyBasedInterpolator::IsEqual(pkObject))
        return false;
    NiColorInterpolator* pkOther = static_cast<NiColorInterpolator*>(pkObject);
    if (m_kColorValue != pkOther->m_kColorValue)
        return false;
    // Without data on either side the constants compared above decide; data on one side only means
    // not equal.
    if (!m_spColorData || !pkOther->m_spColorData)
        return !m_spColorData && !pkOther->m_spColorData;
    return m_spColorData->IsEqual(pkOther->m_spColorData);
}

void NiColorInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiKeyBasedInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiColorInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(m_kColorValue.FormatViewerString("m_kColorValue"));
    pkStrings->Add(FormatViewerPointer("m_spColorData", m_spColorData));
}
