/*
 * Holds three independent key channels and passes each request on to the right one. Interpolators
 * sample the arrays through the getters or the channel accessors, and empty a channel by replacing
 * its keys with a null array. The content kind of each channel is fixed in the constructor, while
 * the key type and count come with each array. GetSequenceData cuts a time range out into a
 * separate object and leaves this one as it was.
 */
#include "engine/animation/NiTransformData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiTransformData, NiObject);
NiImplementCreateObject(NiTransformData)

NiTransformData::NiTransformData()
    : m_kRot(AnimationKeys::ROTKEY), m_kPos(AnimationKeys::POSKEY), m_kScale(AnimationKeys::FLOATKEY)
{
}

NiTransformData::~NiTransformData() = default;

namespace
{
// Gathers count, type and stride in one call, since a caller needs all three to step through the
// returned array. The pointer is the channel's own array, not a copy, so it must not be kept
// across a replacement of the keys.
AnimationKey* Keys(const KeyChannel& kChannel, uint32_t& ruiCount, uint32_t& ruiType,
                   uint8_t& rucStride)
{
    ruiCount = kChannel.GetCount();
    ruiType = kChannel.GetType();
    rucStride = kChannel.GetStride();
    return kChannel.GetKeys();
}
} // namespace

AnimationKey* NiTransformData::GetRotKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const
{
    return Keys(m_kRot, ruiCount, ruiType, rucStride);
}
AnimationKey* NiTransformData::GetPosKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const
{
    return Keys(m_kPos, ruiCount, ruiType, rucStride);
}
AnimationKey* NiTransformData::GetScaleKeys(uint32_t& ruiCount, uint32_t& ruiType,
                                            uint8_t& rucStride) const
{
    return Keys(m_kScale, ruiCount, ruiType, rucStride);
}

void NiTransformData::SetRotKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kRot.SetKeys(pkKeys, uiCount, uiType);
}
void NiTransformData::SetPosKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kPos.SetKeys(pkKeys, uiCount, uiType);
}
void NiTransformData::SetScaleKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kScale.SetKeys(pkKeys, uiCount, uiType);
}
// The pose setters of NiTransformInterpolator call the Replace functions with (nullptr, 0, 0) to
// empty a channel; pointers obtained earlier from the getters are then stale.
void NiTransformData::ReplaceRotKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kRot.ReplaceKeys(pkKeys, uiCount, uiType);
}
void NiTransformData::ReplacePosKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kPos.ReplaceKeys(pkKeys, uiCount, uiType);
}
void NiTransformData::ReplaceScaleKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kScale.ReplaceKeys(pkKeys, uiCount, uiType);
}

// Each channel is cut by itself, so one can come out with a different number of keys than another.
// The smart pointer keeps the new object alive until the caller has stored it.
NiPointer<NiTransformData> NiTransformData::GetSequenceData(float fStart, float fEnd) const
{
    NiTransformDataPtr spCopy = new NiTransformData;
    m_kRot.CopyRangeInto(spCopy->m_kRot, fStart, fEnd);
    m_kPos.CopyRangeInto(spCopy->m_kPos, fStart, fEnd);
    m_kScale.CopyRangeInto(spCopy->m_kScale, fStart, fEnd);
    return spCopy;
}

void NiTransformData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    // Rotation, position, scale is the stream order. SaveBinary writes the same order, and the two
    // must change together.
    m_kRot.Load(kStream);
    m_kPos.Load(kStream);
    m_kScale.Load(kStream);
}

void NiTransformData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiTransformData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiTransformData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    m_kRot.Save(kStream);
    m_kPos.Save(kStream);
    m_kScale.Save(kStream);
}

bool NiTransformData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    // The cast relies on the base comparison having refused objects of other classes.
    NiTransformData* pkOther = static_cast<NiTransformData*>(pkObject);
    return m_kRot.IsEqual(pkOther->m_kRot) && m_kPos.IsEqual(pkOther->m_kPos) &&
           m_kScale.IsEqual(pkOther->m_kScale);
}

void NiTransformData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTransformData::ms_RTTI.GetName()));
    // Only the counts are listed, not the keys themselves.
    pkStrings->Add(FormatViewerUnsigned("m_uiNumRotKeys", m_kRot.GetCount()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumPosKeys", m_kPos.GetCount()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumScaleKeys", m_kScale.GetCount()));
}
