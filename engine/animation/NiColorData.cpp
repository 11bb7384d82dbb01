/*
 * Holds colour keys as a streamable object and passes the work of copying, loading, saving and
 * comparing them to m_kKeys, which is set up for COLORKEY content. One instance can serve several
 * interpolators, as a cloned NiColorInterpolator keeps pointing to the data of its source.
 */
#include "engine/animation/NiColorData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiColorData, NiObject);
NiImplementCreateObject(NiColorData)

NiColorData::NiColorData() : m_kKeys(AnimationKeys::COLORKEY) {}

NiColorData::~NiColorData() = default;

// Does not free the old array, for callers that have already disposed of it or still use it;
// ReplaceKeys frees it.
void NiColorData::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.SetKeys(pkKeys, uiCount, uiType);
}

void NiColorData::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.ReplaceKeys(pkKeys, uiCount, uiType);
}

NiPointer<NiColorData> NiColorData::GetSequenceData(float fStart, float fEnd) const
{
    NiPointer<NiColorData> spCopy = new NiColorData;
    m_kKeys.CopyRangeInto(spCopy->m_kKeys, fStart, fEnd);
    return spCopy;
}

void NiColorData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_kKeys.Load(kStream);
}

void NiColorData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiColorData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiColorData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    m_kKeys.Save(kStream);
}

bool NiColorData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    // The cast is reached only after the base comparison has accepted the other object.
    return m_kKeys.IsEqual(static_cast<NiColorData*>(pkObject)->m_kKeys);
}

void NiColorData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiColorData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumKeys", m_kKeys.GetCount()));
}
