/*
 * Keeps a position key track as a streamable object. The constructor fixes the key content as
 * POSKEY; after that, editing, streaming and comparison pass straight to the key container
 * m_kKeys, with the NiObject part handled first where the base class has one.
 */
#include "engine/animation/NiPosData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiPosData, NiObject);
NiImplementCreateObject(NiPosData)

NiPosData::NiPosData() : m_kKeys(AnimationKeys::POSKEY) {}

NiPosData::~NiPosData() = default;

void NiPosData::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.SetKeys(pkKeys, uiCount, uiType);
}

void NiPosData::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.ReplaceKeys(pkKeys, uiCount, uiType);
}

// The source track stays as it is: the keys for the range go into a fresh object, which the
// returned smart pointer keeps alive.
NiPointer<NiPosData> NiPosData::GetSequenceData(float fStart, float fEnd) const
{
    NiPointer<NiPosData> spCopy = new NiPosData;
    m_kKeys.CopyRangeInto(spCopy->m_kKeys, fStart, fEnd);
    return spCopy;
}

void NiPosData::EnsureKeysAt(float fStart, float fEnd)
{
    m_kKeys.EnsureKeysAt(fStart, fEnd);
}

void NiPosData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_kKeys.Load(kStream);
}

void NiPosData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiPosData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiPosData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    m_kKeys.Save(kStream);
}

bool NiPosData::IsEqual(NiObject* pkObject)
{
    // The cast below is unchecked, so it relies on the base comparison to turn away an object of
    // another class.
    if (!NiObject::IsEqual(pkObject))
        return false;
    return m_kKeys.IsEqual(static_cast<NiPosData*>(pkObject)->m_kKeys);
}

void NiPosData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPosData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumKeys", m_kKeys.GetCount()));
}
