/*
 * Samples up to three key channels at a time and merges the results into one stored transform,
 * which also holds the pose of channels without keys. UpdateTransform overwrites just the keyed
 * parts, so posed parts persist from call to call. Setting a pose or collapsing constant keys
 * moves a channel from keyed to posed by storing the value and emptying the channel. The
 * per-channel queries go through ChannelAt, which turns missing data and unknown channel numbers
 * into null. Clones share the key data, whereas a copy for a time range gets its own.
 */
#include "engine/animation/NiTransformInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiTransformInterpolator, NiKeyBasedInterpolator);
NiImplementCreateObject(NiTransformInterpolator)

NiTransformInterpolator::NiTransformInterpolator() = default;

NiTransformInterpolator::NiTransformInterpolator(NiTransformData* pkData) : m_spData(pkData) {}

NiTransformInterpolator::NiTransformInterpolator(const NiQuatTransform& kPose)
    : m_kTransformValue(kPose)
{
}

NiTransformInterpolator::~NiTransformInterpolator() = default;

namespace
{
// The key range of one channel; Euler rotations contribute each axis with keys.
void WidenByChannel(const KeyChannel& kChannel, float& rfBegin, float& rfEnd)
{
    // An empty channel must not touch the range, or its missing first key would be read.
    if (!kChannel.HasKeys())
        return;
    if (kChannel.GetContent() == AnimationKeys::ROTKEY && kChannel.GetType() == AnimationKeys::EULERKEY)
    {
        // An Euler channel points to one key that holds three separate arrays, one per axis, so
        // the times come from those arrays. With X keyed from 0 to 2 and Z from 1 to 3, the range
        // widens to 0 to 3.
        const EulerRotationKey* pkEuler = static_cast<EulerRotationKey*>(kChannel.GetKeys());
        for (uint32_t i = 0; i < 3; ++i)
        {
            if (!pkEuler->m_auiNumKeys[i] || !pkEuler->m_apkKeys[i])
                continue;
            const float fFirst = pkEuler->m_apkKeys[i]->m_fTime;
            const float fLast = AnimationKeys::GetKeyAt(pkEuler->m_apkKeys[i],
                                                        pkEuler->m_auiNumKeys[i] - 1,
                                                        pkEuler->m_aucKeySize[i])->m_fTime;
            if (fFirst < rfBegin)
                rfBegin = fFirst;
            if (fLast > rfEnd)
                rfEnd = fLast;
        }
        return;
    }
    // Just the first and last keys are read, which relies on the keys being sorted by time.
    const float fFirst = kChannel.GetKeys()->m_fTime;
    const float fLast =
        AnimationKeys::GetKeyAt(kChannel.GetKeys(), kChannel.GetCount() - 1, kChannel.GetStride())->m_fTime;
    if (fFirst < rfBegin)
        rfBegin = fFirst;
    if (fLast > rfEnd)
        rfEnd = fLast;
}

// True when the channel may become a pose: one key (not Euler), or linear or step keys that all
// equal the first.
template <class K, class V>
bool IsConstantChannel(const KeyChannel& kChannel, V K::*pValue)
{
    // The type test also protects the cast below, because an Euler key does not have the layout of
    // K.
    if (!kChannel.HasKeys() || kChannel.GetType() == AnimationKeys::EULERKEY)
        return false;
    K* pkFirst = static_cast<K*>(kChannel.GetKeys());
    // A lone key is constant whatever its type, so this precedes the test for linear and step
    // keys.
    if (kChannel.GetCount() == 1)
        return true;
    // Other key types can leave the common value between two equal keys, so equal values alone
    // prove nothing for them.
    if (kChannel.GetType() != AnimationKeys::LINKEY && kChannel.GetType() != AnimationKeys::STEPKEY)
        return false;
    for (uint32_t i = 1; i < kChannel.GetCount(); ++i)
    {
        K* pkKey = static_cast<K*>(AnimationKeys::GetKeyAt(kChannel.GetKeys(), i, kChannel.GetStride()));
        // The comparison is exact: scale keys 2, 2, 2 are constant, but 2, 2, 2.001 are not.
        // Written as a negated equality, it also treats a NaN float as a difference.
        if (!(pkKey->*pValue == pkFirst->*pValue))
            return false;
    }
    return true;
}
} // namespace

// Common lookup for the channel queries. Null means either no data object or a number above SCALE,
// and the callers answer both cases with 0 or null.
const KeyChannel* NiTransformInterpolator::ChannelAt(uint16_t usChannel) const
{
    if (!m_spData)
        return nullptr;
    switch (usChannel)
    {
    case POSITION:
        return &m_spData->PosChannel();
    case ROTATION:
        return &m_spData->RotChannel();
    case SCALE:
        return &m_spData->ScaleChannel();
    default:
        return nullptr;
    }
}

bool NiTransformInterpolator::UpdateTransform(float fTime, NiObjectNET*, NiQuatTransform& rkValue)
{
    // A repeated time returns the stored transform without sampling. Pose setters write into that
    // same transform, so a new pose is seen even at an unchanged time.
    if (fTime == m_fLastTime)
    {
        rkValue = m_kTransformValue;
        return !m_kTransformValue.IsInvalid();
    }
    if (m_spData)
    {
        const KeyChannel& kPos = m_spData->PosChannel();
        // A channel without keys is skipped, which leaves its pose part as it was. Each channel
        // has its own last index, because the key arrays differ in length and times.
        if (kPos.HasKeys())
            m_kTransformValue.SetTranslate(AnimationKeys::GeneratePositionValue(
                fTime, kPos.GetKeys(), kPos.GetType(), kPos.GetCount(), m_uiLastTransIdx, kPos.GetStride()));
        const KeyChannel& kRot = m_spData->RotChannel();
        if (kRot.HasKeys())
            m_kTransformValue.SetRotate(AnimationKeys::GenerateRotationValue(
                fTime, kRot.GetKeys(), kRot.GetType(), kRot.GetCount(), m_uiLastRotIdx, kRot.GetStride()));
        const KeyChannel& kScale = m_spData->ScaleChannel();
        if (kScale.HasKeys())
            m_kTransformValue.SetScale(AnimationKeys::GenerateFloatValue(
                fTime, kScale.GetKeys(), kScale.GetType(), kScale.GetCount(), m_uiLastScaleIdx,
                kScale.GetStride()));
    }
    rkValue = m_kTransformValue;
    // The time is remembered only after a usable result, so a failed evaluation does not count as
    // the last one. The output has been written even when false is returned.
    if (m_kTransformValue.IsInvalid())
        return false;
    m_fLastTime = fTime;
    return true;
}

// The keys have to go as well as the value being stored: otherwise the next UpdateTransform would
// sample them and overwrite the pose. The data object itself stays, even when its last channel
// becomes empty. The rotation and scale setters work the same way.
void NiTransformInterpolator::SetPoseTranslate(const NiPoint3& kTranslate)
{
    m_kTransformValue.SetTranslate(kTranslate);
    if (m_spData)
        m_spData->ReplacePosKeys(nullptr, 0, 0);
}

void NiTransformInterpolator::SetPoseRotate(const Quaternion& kRotate)
{
    m_kTransformValue.SetRotate(kRotate);
    if (m_spData)
        m_spData->ReplaceRotKeys(nullptr, 0, 0);
}

void NiTransformInterpolator::SetPoseScale(float fScale)
{
    m_kTransformValue.SetScale(fScale);
    if (m_spData)
        m_spData->ReplaceScaleKeys(nullptr, 0, 0);
}

// A part that is not valid in the given pose keeps both its old value and its keys.
void NiTransformInterpolator::SetPoseValue(const NiQuatTransform& kPose)
{
    if (kPose.IsRotateValid())
        SetPoseRotate(kPose.GetRotate());
    if (kPose.IsScaleValid())
        SetPoseScale(kPose.GetScale());
    if (kPose.IsTranslateValid())
        SetPoseTranslate(kPose.GetTranslate());
}

AnimationKey* NiTransformInterpolator::GetPosKeys(uint32_t& ruiCount, uint32_t& ruiType,
                                                  uint8_t& rucStride) const
{
    // Cleared first so that the caller gets zeros, not leftover values, when there is no data
    // object. The rotation and scale getters do the same.
    ruiCount = ruiType = 0;
    rucStride = 0;
    return m_spData ? m_spData->GetPosKeys(ruiCount, ruiType, rucStride) : nullptr;
}

AnimationKey* NiTransformInterpolator::GetRotKeys(uint32_t& ruiCount, uint32_t& ruiType,
                                                  uint8_t& rucStride) const
{
    ruiCount = ruiType = 0;
    rucStride = 0;
    return m_spData ? m_spData->GetRotKeys(ruiCount, ruiType, rucStride) : nullptr;
}

AnimationKey* NiTransformInterpolator::GetScaleKeys(uint32_t& ruiCount, uint32_t& ruiType,
                                                    uint8_t& rucStride) const
{
    ruiCount = ruiType = 0;
    rucStride = 0;
    return m_spData ? m_spData->GetScaleKeys(ruiCount, ruiType, rucStride) : nullptr;
}

// Replaces constant channels by pose parts, then lets go of the data object if nothing is left in
// it. For example, a scale channel with linear keys 1.5 and 1.5 becomes the pose scale 1.5 with no
// keys, while a position channel that moves stays keyed.
void NiTransformInterpolator::CollapseKeys()
{
    if (!m_spData)
        return;
    KeyChannel& kPos = m_spData->PosChannel();
    if (IsConstantChannel(kPos, &PositionKey::m_kValue))
    {
        // The value is read out before ReplaceKeys frees the array it lives in.
        m_kTransformValue.SetTranslate(static_cast<PositionKey*>(kPos.GetKeys())->m_kValue);
        kPos.ReplaceKeys(nullptr, 0, 0);
    }
    KeyChannel& kRot = m_spData->RotChannel();
    if (IsConstantChannel(kRot, &RotationKey::m_kValue))
    {
        m_kTransformValue.SetRotate(static_cast<RotationKey*>(kRot.GetKeys())->m_kValue);
        kRot.ReplaceKeys(nullptr, 0, 0);
    }
    KeyChannel& kScale = m_spData->ScaleChannel();
    if (IsConstantChannel(kScale, &FloatKey::m_fValue))
    {
        m_kTransformValue.SetScale(static_cast<FloatKey*>(kScale.GetKeys())->m_fValue);
        kScale.ReplaceKeys(nullptr, 0, 0);
    }
    // This has to be the last step: the three channel references point into the data object, which
    // may be destroyed here. Channels that were already empty count as well, so data without any
    // keys is also released.
    if (!kPos.HasKeys() && !kRot.HasKeys() && !kScale.HasKeys())
        m_spData = nullptr;
}

void NiTransformInterpolator::GetKeyTimeRange(float& rfBegin, float& rfEnd) const
{
    // Starts as an inverted range, so the first key found replaces both ends. Position keys from
    // 0.5 to 2 and scale keys from 1 to 3 give 0.5 to 3.
    rfBegin = FLT_MAX;
    rfEnd = -FLT_MAX;
    if (m_spData)
    {
        WidenByChannel(m_spData->PosChannel(), rfBegin, rfEnd);
        WidenByChannel(m_spData->RotChannel(), rfBegin, rfEnd);
        WidenByChannel(m_spData->ScaleChannel(), rfBegin, rfEnd);
    }
    // Both ends untouched means no channel had keys; a purely posed interpolator reports 0 to 0.
    if (rfBegin == FLT_MAX && rfEnd == -FLT_MAX)
    {
        rfBegin = 0.0f;
        rfEnd = 0.0f;
    }
}

// Channels without keys are skipped, so a posed channel stays posed.
void NiTransformInterpolator::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (!m_spData)
        return;
    if (m_spData->RotChannel().HasKeys())
        m_spData->RotChannel().EnsureKeysAt(fStart, fEnd);
    if (m_spData->PosChannel().HasKeys())
        m_spData->PosChannel().EnsureKeysAt(fStart, fEnd);
    if (m_spData->ScaleChannel().HasKeys())
        m_spData->ScaleChannel().EnsureKeysAt(fStart, fEnd);
}

NiInterpolator* NiTransformInterpolator::CopyForTimeRange(float fStart, float fEnd)
{
    // The clone at first shares this object's keys and is then given its own cut-out data. With no
    // data, the copy is just the pose.
    NiTransformInterpolator* pkCopy = static_cast<NiTransformInterpolator*>(Clone());
    if (m_spData)
        pkCopy->m_spData = m_spData->GetSequenceData(fStart, fEnd);
    // The cloned indices belong to the full arrays and could lie beyond the end of the shorter
    // ones.
    pkCopy->m_uiLastTransIdx = 0;
    pkCopy->m_uiLastRotIdx = 0;
    pkCopy->m_uiLastScaleIdx = 0;
    return pkCopy;
}

uint32_t NiTransformInterpolator::GetKeyCount(uint16_t usChannel) const
{
    const KeyChannel* pkChannel = ChannelAt(usChannel);
    return pkChannel ? pkChannel->GetCount() : 0;
}

uint32_t NiTransformInterpolator::GetKeyType(uint16_t usChannel) const
{
    const KeyChannel* pkChannel = ChannelAt(usChannel);
    return pkChannel ? pkChannel->GetType() : 0;
}

// Depends on the channel number alone, so it answers even without data or keys. NUMKEYCONTENTS
// marks an unknown channel.
uint32_t NiTransformInterpolator::GetKeyContent(uint16_t usChannel) const
{
    switch (usChannel)
    {
    case POSITION:
        return AnimationKeys::POSKEY;
    case ROTATION:
        return AnimationKeys::ROTKEY;
    case SCALE:
        return AnimationKeys::FLOATKEY;
    default:
        return AnimationKeys::NUMKEYCONTENTS;
    }
}

AnimationKey* NiTransformInterpolator::GetKeyArray(uint16_t usChannel) const
{
    const KeyChannel* pkChannel = ChannelAt(usChannel);
    return pkChannel ? pkChannel->GetKeys() : nullptr;
}

uint8_t NiTransformInterpolator::GetKeyStride(uint16_t usChannel) const
{
    const KeyChannel* pkChannel = ChannelAt(usChannel);
    return pkChannel ? pkChannel->GetStride() : 0;
}

bool NiTransformInterpolator::IsChannelPosed(uint16_t usChannel) const
{
    const KeyChannel* pkChannel = ChannelAt(usChannel);
    // Keys are tested first because sampling writes into the same transform: after an update a
    // keyed channel has a valid part too, yet it is not posed.
    if (pkChannel && pkChannel->HasKeys())
        return false;
    switch (usChannel)
    {
    case POSITION:
        return m_kTransformValue.IsTranslateValid();
    case ROTATION:
        return m_kTransformValue.IsRotateValid();
    case SCALE:
        return m_kTransformValue.IsScaleValid();
    default:
        return false;
    }
}

NiObject* NiTransformInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiTransformInterpolator* pkClone = new NiTransformInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiTransformInterpolator::CopyMembers(NiTransformInterpolator* pkDest, CloningProcess& kCloning)
{
    NiKeyBasedInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_kTransformValue = m_kTransformValue;
    // Copies the pointer, not the keys: source and clone refer to one data object, and a change to
    // its channels shows in both.
    pkDest->m_spData = m_spData;
    pkDest->m_uiLastTransIdx = m_uiLastTransIdx;
    pkDest->m_uiLastRotIdx = m_uiLastRotIdx;
    pkDest->m_uiLastScaleIdx = m_uiLastScaleIdx;
}

void NiTransformInterpolator::LoadBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::LoadBinary(kStream);
    m_kTransformValue.LoadBinary(kStream);
    NiObject* pkData = kStream.ReadLinkedObject();
    m_spData = NiDynamicCast(NiTransformData, pkData);
    // The cast turns an object of the wrong class into null, which would look like a missing link.
    // Testing the original pointer tells them apart; a null link is valid and means pose only.
    if (pkData && !m_spData)
        kStream.ReportBadData("a transform interpolator's data link names another class");
}

void NiTransformInterpolator::LinkObject(NifStream& kStream)
{
    NiKeyBasedInterpolator::LinkObject(kStream);
}

bool NiTransformInterpolator::RegisterStreamables(NifStream& kStream)
{
    // A false from the base ends the registration before the data is reached.
    if (!NiKeyBasedInterpolator::RegisterStreamables(kStream))
        return false;
    if (m_spData)
        m_spData->RegisterStreamables(kStream);
    return true;
}

void NiTransformInterpolator::SaveBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::SaveBinary(kStream);
    // The pose precedes the data link, as LoadBinary expects.
    m_kTransformValue.SaveBinary(kStream);
    kStream.SaveLinkID(m_spData);
}

bool NiTransformInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiKeyBasedInterpolator::IsEqual(pkObject))
        return false;
    NiTransformInterpolator* pkOther = static_cast<NiTransformInterpolator*>(pkObject);
    if (m_kTransformValue != pkOther->m_kTransformValue)
        return false;
    // Two interpolators without data are equal once their poses match; data on just one side makes
    // them different. The last-key indices take no part in the comparison.
    if (!m_spData || !pkOther->m_spData)
        return !m_spData && !pkOther->m_spData;
    return m_spData->IsEqual(pkOther->m_spData);
}

void NiTransformInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiKeyBasedInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTransformInterpolator::ms_RTTI.GetName()));
    m_kTransformValue.GetViewerStrings(pkStrings);
    if (m_spData)
        m_spData->GetViewerStrings(pkStrings);
}
