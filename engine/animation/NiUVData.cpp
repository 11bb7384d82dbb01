/*
 * Keeps four float key channels, addressed by index, beside four floats that record what was last
 * applied to the texture coordinates. The key calls check the index and forward to the channel, so
 * an index of 4 or more reads as an empty channel and changes nothing. Loading and saving walk the
 * channels in index order, which makes the Channel enum part of the stream layout. The applied
 * values are run-time state: they are neither streamed nor compared.
 */
#include "engine/animation/NiUVData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiUVData, NiObject);
NiImplementCreateObject(NiUVData)

    NiUVData::NiUVData()
    : m_akChannels{KeyChannel(AnimationKeys::FLOATKEY), KeyChannel(AnimationKeys::FLOATKEY),
                   KeyChannel(AnimationKeys::FLOATKEY), KeyChannel(AnimationKeys::FLOATKEY)}
{
}

NiUVData::~NiUVData() = default;

AnimationKey* NiUVData::GetKeys(uint32_t uiChannel, uint32_t& ruiCount, uint32_t& ruiType,
                                uint8_t& rucStride) const
{
    if (uiChannel >= CHANNEL_COUNT)
    {
        // All three outputs are written on this path too, so a caller can loop over the count
        // without testing the pointer first.
        ruiCount = 0;
        ruiType = 0;
        rucStride = 0;
        return nullptr;
    }
    const KeyChannel& kChannel = m_akChannels[uiChannel];
    ruiCount = kChannel.GetCount();
    ruiType = kChannel.GetType();
    rucStride = kChannel.GetStride();
    return kChannel.GetKeys();
}

void NiUVData::ReplaceKeys(uint32_t uiChannel, AnimationKey* pkKeys, uint32_t uiCount,
                           uint32_t uiType)
{
    // With an index out of range nothing takes pkKeys, so the array stays with the caller. The
    // same holds for SetKeys.
    if (uiChannel < CHANNEL_COUNT)
        m_akChannels[uiChannel].ReplaceKeys(pkKeys, uiCount, uiType);
}

void NiUVData::SetKeys(uint32_t uiChannel, AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (uiChannel < CHANNEL_COUNT)
        m_akChannels[uiChannel].SetKeys(pkKeys, uiCount, uiType);
}

void NiUVData::EnsureKeysAtRange(float fStart, float fEnd)
{
    for (KeyChannel& kChannel : m_akChannels)
    {
        // A channel without keys is skipped and stays empty.
        if (kChannel.HasKeys())
            kChannel.EnsureKeysAt(fStart, fEnd);
    }
}

float NiUVData::GetAppliedValue(uint32_t uiChannel) const
{
    return uiChannel < CHANNEL_COUNT ? m_afApplied[uiChannel] : 0.0f;
}

void NiUVData::SetAppliedValue(uint32_t uiChannel, float fValue)
{
    if (uiChannel < CHANNEL_COUNT)
        m_afApplied[uiChannel] = fValue;
}

void NiUVData::ResetAppliedValues()
{
    // The identity mapping is offset 0 and tiling 1, the values a new object starts with. Tilings
    // are factors, so clearing all four to 0 would not be neutral.
    m_afApplied[U_OFFSET] = 0.0f;
    m_afApplied[V_OFFSET] = 0.0f;
    m_afApplied[U_TILING] = 1.0f;
    m_afApplied[V_TILING] = 1.0f;
}

void NiUVData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    for (KeyChannel& kChannel : m_akChannels)
        kChannel.Load(kStream);
}

void NiUVData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiUVData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiUVData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    for (KeyChannel& kChannel : m_akChannels)
        kChannel.Save(kStream);
}

bool NiUVData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    // The cast checks nothing: pkObject has to be a NiUVData by this point.
    const NiUVData* pkOther = static_cast<NiUVData*>(pkObject);
    for (uint32_t i = 0; i < CHANNEL_COUNT; ++i)
    {
        if (!m_akChannels[i].IsEqual(pkOther->m_akChannels[i]))
            return false;
    }
    return true;
}

void NiUVData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiUVData::ms_RTTI.GetName()));
    // The labels go by axis, so the channels are listed as 0, 2, 1, 3 and not in index order.
    pkStrings->Add(FormatViewerUnsigned("m_uiNumUOffsetKeys", m_akChannels[U_OFFSET].GetCount()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumUTilingKeys", m_akChannels[U_TILING].GetCount()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumVOffsetKeys", m_akChannels[V_OFFSET].GetCount()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumVTilingKeys", m_akChannels[V_TILING].GetCount()));
}
