/*
 * Wraps a float key array as a streamable object, so that controllers and interpolators can refer
 * to it by link. The work is handed to m_kKeys, whose key type is fixed as float at construction.
 * The keys are stored within the object's own data and need no links, which is why LinkObject and
 * RegisterStreamables only call the base class.
 */
#include "engine/animation/NiFloatData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiFloatData, NiObject);
NiImplementCreateObject(NiFloatData)

NiFloatData::NiFloatData() : m_kKeys(AnimationKeys::FLOATKEY) {}

NiFloatData::~NiFloatData() = default;

void NiFloatData::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.SetKeys(pkKeys, uiCount, uiType, true);
}

void NiFloatData::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.ReplaceKeys(pkKeys, uiCount, uiType, true);
}

NiPointer<NiFloatData> NiFloatData::GetSequenceData(float fStart, float fEnd) const
{
    // The range goes into a new object and this track stays unchanged. The smart pointer holds the
    // copy until the caller takes it over.
    NiPointer<NiFloatData> spCopy = new NiFloatData;
    m_kKeys.CopyRangeInto(spCopy->m_kKeys, fStart, fEnd);
    return spCopy;
}

void NiFloatData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_kKeys.Load(kStream);
}

void NiFloatData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiFloatData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiFloatData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    m_kKeys.Save(kStream);
}

bool NiFloatData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    return m_kKeys.IsEqual(static_cast<NiFloatData*>(pkObject)->m_kKeys);
}

void NiFloatData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiFloatData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumKeys", m_kKeys.GetCount()));
}
