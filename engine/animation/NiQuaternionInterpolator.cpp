/*
 * Evaluates a rotation at a given time, from the keys of an NiRotData or from one stored
 * quaternion. m_kQuaternionValue serves both as the pose and as the result of the last evaluation,
 * and INVALID_QUATERNION in it means that there is no value. Without data, UpdateQuaternion
 * returns that stored value, which is how SetPoseValue and CollapseKeys turn a keyed interpolator
 * into a posed one. Clones share the key data, while CopyForTimeRange gives its copy data of its
 * own.
 */
#include "engine/animation/NiQuaternionInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiQuaternionInterpolator, NiKeyBasedInterpolator);
NiImplementCreateObject(NiQuaternionInterpolator)

const Quaternion NiQuaternionInterpolator::INVALID_QUATERNION(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);

NiQuaternionInterpolator::NiQuaternionInterpolator() = default;

NiQuaternionInterpolator::NiQuaternionInterpolator(NiRotData* pkData) : m_spQuaternionData(pkData) {}

NiQuaternionInterpolator::NiQuaternionInterpolator(const Quaternion& kPoseValue) : m_kQuaternionValue(kPoseValue) {}

NiQuaternionInterpolator::~NiQuaternionInterpolator() = default;

bool NiQuaternionInterpolator::UpdateQuaternion(float fTime, NiObjectNET*, Quaternion& rkValue)
{
    // A repeated time is answered from the stored value without touching the keys. The stored
    // value is handed out even when it is invalid, so callers must go by the return value.
    if (fTime == m_fLastTime)
    {
        rkValue = m_kQuaternionValue;
        return m_kQuaternionValue != INVALID_QUATERNION;
    }
    if (m_spQuaternionData && m_spQuaternionData->GetNumKeys() > 0)
    {
        uint32_t uiCount = 0;
        uint32_t uiType = 0;
        uint8_t ucStride = 0;
        AnimationKey* pkKeys = m_spQuaternionData->GetKeys(uiCount, uiType, ucStride);
        // The result goes into the member first, so that a later call with the same time can reuse
        // it. m_uiLastIdx carries the key position between calls.
        m_kQuaternionValue = AnimationKeys::GenerateRotationValue(fTime, pkKeys, uiType, uiCount,
                                                          m_uiLastIdx, ucStride);
    }
    // Reached with the old stored value when there are no keys, which is the posed case. On
    // failure neither rkValue nor m_fLastTime changes, so the next call tries again.
    if (m_kQuaternionValue == INVALID_QUATERNION)
        return false;
    rkValue = m_kQuaternionValue;
    m_fLastTime = fTime;
    return true;
}

void NiQuaternionInterpolator::SetPoseValue(const Quaternion& kValue)
{
    // While keys remained, the next evaluation would overwrite the pose, so the data has to go.
    m_spQuaternionData = nullptr;
    m_kQuaternionValue = kValue;
}

AnimationKey* NiQuaternionInterpolator::GetKeys(uint32_t& ruiCount, uint32_t& ruiType,
                                           uint8_t& rucStride) const
{
    if (!m_spQuaternionData)
    {
        ruiCount = 0;
        ruiType = 0;
        rucStride = 0;
        return nullptr;
    }
    return m_spQuaternionData->GetKeys(ruiCount, ruiType, rucStride);
}

// Replaces a track that never changes by a pose. A single non-Euler key is enough; several keys
// must be LINKEY or STEPKEY and all hold the same value. With three equal linear keys the first
// becomes the pose; if the third differs, the loop leaves at i = 2 and nothing has changed.
void NiQuaternionInterpolator::CollapseKeys()
{
    if (!m_spQuaternionData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spQuaternionData->GetKeys(uiCount, uiType, ucStride);
    if (uiCount == 0 || !pkKeys)
    {
        // An empty track leaves neither keys nor pose, so later updates report no value.
        m_spQuaternionData = nullptr;
        m_kQuaternionValue = INVALID_QUATERNION;
        return;
    }
    // The Euler form keeps separate key arrays for three axes, so the single-quaternion comparison
    // below cannot judge it.
    if (uiType == AnimationKeys::EULERKEY)
        return;
    // Copied by value, because releasing the data further down may free the key array while the
    // value is still needed.
    const Quaternion kFirst = static_cast<RotationKey*>(pkKeys)->m_kValue;
    if (uiCount > 1)
    {
        // Linear and step keys hold still between equal values. For other types equal values are
        // not taken as proof, and the track is kept.
        if (uiType != AnimationKeys::LINKEY && uiType != AnimationKeys::STEPKEY)
            return;
        for (uint32_t i = 1; i < uiCount; ++i)
        {
            // Keys of different types differ in size, so they are reached by stride; indexing
            // through the base pointer would land at wrong addresses.
            if (static_cast<RotationKey*>(AnimationKeys::GetKeyAt(pkKeys, i, ucStride))->m_kValue != kFirst)
                return;
        }
    }
    m_spQuaternionData = nullptr;
    m_kQuaternionValue = kFirst;
}

// Relies on keys being in time order, since it reads just the first and last of each array.
// Without keys the range is 0 to 0.
void NiQuaternionInterpolator::GetKeyTimeRange(float& rfBegin, float& rfEnd) const
{
    rfBegin = 0.0f;
    rfEnd = 0.0f;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = GetKeys(uiCount, uiType, ucStride);
    if (!pkKeys || uiCount == 0)
        return;
    if (uiType != AnimationKeys::EULERKEY)
    {
        rfBegin = pkKeys->m_fTime;
        rfEnd = AnimationKeys::GetKeyAt(pkKeys, uiCount - 1, ucStride)->m_fTime;
        return;
    }
    // Here pkKeys points to one holder object with an array for each axis. If the axes span 0.5 to
    // 2.0 and 0.0 to 1.5 and the third is empty, the range is 0.0 to 2.0.
    const EulerRotationKey* pkEuler = static_cast<EulerRotationKey*>(pkKeys);
    float fBegin = FLT_MAX;
    float fEnd = -FLT_MAX;
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (!pkEuler->m_auiNumKeys[i] || !pkEuler->m_apkKeys[i])
            continue;
        const float fFirst = pkEuler->m_apkKeys[i]->m_fTime;
        const float fLast = AnimationKeys::GetKeyAt(pkEuler->m_apkKeys[i], pkEuler->m_auiNumKeys[i] - 1,
                                                    pkEuler->m_aucKeySize[i])->m_fTime;
        if (fFirst < fBegin)
            fBegin = fFirst;
        if (fLast > fEnd)
            fEnd = fLast;
    }
    // fBegin is still FLT_MAX when no axis had keys; the zero range set at the top then stands.
    if (fBegin != FLT_MAX)
    {
        rfBegin = fBegin;
        rfEnd = fEnd;
    }
}

// Works on the data object itself, so clones that share it see the added keys too. The call may
// hand back another array and count, which must be stored again or the data would keep the old
// ones.
void NiQuaternionInterpolator::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (!m_spQuaternionData)
        return;
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = m_spQuaternionData->GetKeys(uiCount, uiType, ucStride);
    AnimationKeys::EnsureKeysAt(AnimationKeys::ROTKEY, uiType, pkKeys, uiCount, fStart, fEnd);
    // An insertion frees the old array itself.
    m_spQuaternionData->SetKeys(pkKeys, uiCount, uiType);
}

NiInterpolator* NiQuaternionInterpolator::CopyForTimeRange(float fStart, float fEnd)
{
    // The clone first shares the source's data, which is then swapped for a copy of the range, so
    // later edits to one do not reach the other. The saved key position belonged to the old array
    // and restarts at 0. A posed interpolator needs no more than the clone.
    NiQuaternionInterpolator* pkCopy = static_cast<NiQuaternionInterpolator*>(Clone());
    if (m_spQuaternionData)
    {
        pkCopy->m_spQuaternionData = m_spQuaternionData->GetSequenceData(fStart, fEnd);
        pkCopy->m_uiLastIdx = 0;
    }
    return pkCopy;
}

uint32_t NiQuaternionInterpolator::GetKeyCount(uint16_t) const
{
    return m_spQuaternionData ? m_spQuaternionData->GetNumKeys() : 0;
}

uint32_t NiQuaternionInterpolator::GetKeyType(uint16_t) const
{
    return m_spQuaternionData ? m_spQuaternionData->GetKeyType() : 0;
}

uint32_t NiQuaternionInterpolator::GetKeyContent(uint16_t) const
{
    // There is one channel, so the channel number is ignored here and in the neighbouring queries.
    // The content type is given even without data.
    return AnimationKeys::ROTKEY;
}

AnimationKey* NiQuaternionInterpolator::GetKeyArray(uint16_t) const
{
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    return GetKeys(uiCount, uiType, ucStride);
}

uint8_t NiQuaternionInterpolator::GetKeyStride(uint16_t) const
{
    return m_spQuaternionData ? m_spQuaternionData->GetKeyStride() : 0;
}

bool NiQuaternionInterpolator::IsChannelPosed(uint16_t) const
{
    // Both tests matter: an interpolator with neither data nor a valid value is empty, not posed.
    return !m_spQuaternionData && m_kQuaternionValue != INVALID_QUATERNION;
}

NiObject* NiQuaternionInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiQuaternionInterpolator* pkClone = new NiQuaternionInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiQuaternionInterpolator::CopyMembers(NiQuaternionInterpolator* pkDest, CloningProcess& kCloning)
{
    NiKeyBasedInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_kQuaternionValue = m_kQuaternionValue;
    // Copies the pointer and not the keys, so editing the keys through one interpolator affects
    // the other.
    pkDest->m_spQuaternionData = m_spQuaternionData;
    pkDest->m_uiLastIdx = m_uiLastIdx;
}

void NiQuaternionInterpolator::LoadBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::LoadBinary(kStream);
    // The order is w, x, y, z, then the data link, the same as in SaveBinary.
    float afValue[4] = {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    kStream.ReadValues(afValue, 4);
    m_kQuaternionValue = Quaternion(afValue[0], afValue[1], afValue[2], afValue[3]);
    NiObject* pkData = kStream.ReadLinkedObject();
    m_spQuaternionData = NiDynamicCast(NiRotData, pkData);
    // A missing link is normal and means a posed or empty interpolator; an object of another class
    // is reported and dropped.
    if (pkData && !m_spQuaternionData)
        kStream.ReportBadData("a quaternion interpolator's data link names another class");
}

void NiQuaternionInterpolator::LinkObject(NifStream& kStream)
{
    // The data link was already taken in LoadBinary, so just the base class has links to settle.
    NiKeyBasedInterpolator::LinkObject(kStream);
}

bool NiQuaternionInterpolator::RegisterStreamables(NifStream& kStream)
{
    if (!NiKeyBasedInterpolator::RegisterStreamables(kStream))
        return false;
    if (m_spQuaternionData)
        m_spQuaternionData->RegisterStreamables(kStream);
    return true;
}

void NiQuaternionInterpolator::SaveBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::SaveBinary(kStream);
    // Alters the live value as well as the written one.
    m_kQuaternionValue.ZeroTinyComponents();
    const float afValue[4] = {m_kQuaternionValue.w, m_kQuaternionValue.x, m_kQuaternionValue.y, m_kQuaternionValue.z};
    kStream.WriteValues(afValue, 4);
    kStream.SaveLinkID(m_spQuaternionData);
}

bool NiQuaternionInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiKeyBasedInterpolator::IsEqual(pkObject))
        return false;
    NiQuaternionInterpolator* pkOther = static_cast<NiQuaternionInterpolator*>(pkObject);
    if (m_kQuaternionValue != pkOther->m_kQuaternionValue)
        return false;
    // If either side lacks data, they match only when both do. Otherwise the keys are compared by
    // content, so separate but equal data objects match.
    if (!m_spQuaternionData || !pkOther->m_spQuaternionData)
        return !m_spQuaternionData && !pkOther->m_spQuaternionData;
    return m_spQuaternionData->IsEqual(pkOther->m_spQuaternionData);
}

void NiQuaternionInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiKeyBasedInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiQuaternionInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(m_kQuaternionValue.FormatViewerString("m_kQuaternionValue"));
    pkStrings->Add(FormatViewerPointer("m_spQuaternionData", m_spQuaternionData));
}
