/*
 * Keeps a rotation key track as a streamable object, the data that NiQuaternionInterpolator
 * evaluates. The container m_kKeys, set to ROTKEY on construction, does the storing, editing and
 * streaming, while this class adds the object identity that lets several interpolators share one
 * track.
 */
#include "engine/animation/NiRotData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiRotData, NiObject);
NiImplementCreateObject(NiRotData)

NiRotData::NiRotData() : m_kKeys(AnimationKeys::ROTKEY) {}

NiRotData::~NiRotData() = default;

void NiRotData::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.SetKeys(pkKeys, uiCount, uiType);
}

void NiRotData::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.ReplaceKeys(pkKeys, uiCount, uiType);
}

// Builds a separate object, so an interpolator that takes it no longer shares keys with the
// source.
NiPointer<NiRotData> NiRotData::GetSequenceData(float fStart, float fEnd) const
{
    NiPointer<NiRotData> spCopy = new NiRotData;
    m_kKeys.CopyRangeInto(spCopy->m_kKeys, fStart, fEnd);
    return spCopy;
}

void NiRotData::EnsureKeysAt(float fStart, float fEnd)
{
    m_kKeys.EnsureKeysAt(fStart, fEnd);
}

void NiRotData::LoadBinary(NifStream& kStream)
{
    // The base part comes before the keys, and SaveBinary must keep the same order.
    NiObject::LoadBinary(kStream);
    m_kKeys.Load(kStream);
}

void NiRotData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiRotData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiRotData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    m_kKeys.Save(kStream);
}

bool NiRotData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    // An unchecked cast: pkObject has to be an NiRotData by this point.
    return m_kKeys.IsEqual(static_cast<NiRotData*>(pkObject)->m_kKeys);
}

void NiRotData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiRotData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumKeys", m_kKeys.GetCount()));
}
