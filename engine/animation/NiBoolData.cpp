/*
 * Stores a keyed bool track that interpolators can share. A KeyChannel fixed to BOOLKEY does the
 * work of holding, cutting, reading, writing and comparing the keys, and the streaming and
 * comparison methods here run the NiObject part first and then hand over to it.
 */
#include "engine/animation/NiBoolData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBoolData, NiObject);
NiImplementCreateObject(NiBoolData)

namespace
{
constexpr uint32_t kVersionKeyType = NifStream::MakeVersion(10, 1, 0, 104);
}

NiBoolData::NiBoolData() : m_kKeys(AnimationKeys::BOOLKEY) {}

NiBoolData::~NiBoolData() = default;

void NiBoolData::SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.SetKeys(pkKeys, uiCount, uiType);
}

void NiBoolData::ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_kKeys.ReplaceKeys(pkKeys, uiCount, uiType);
}

NiPointer<NiBoolData> NiBoolData::GetSequenceData(float fStart, float fEnd) const
{
    // The copy gets its own keys, so editing the returned data leaves this track as it was.
    NiPointer<NiBoolData> spCopy = new NiBoolData;
    m_kKeys.CopyRangeInto(spCopy->m_kKeys, fStart, fEnd);
    return spCopy;
}

void NiBoolData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_kKeys.Load(kStream, kStream.GetFileVersion() < kVersionKeyType ? static_cast<int32_t>(AnimationKeys::STEPKEY) : -1);
}

void NiBoolData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiBoolData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiBoolData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    m_kKeys.Save(kStream);
}

bool NiBoolData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    return m_kKeys.IsEqual(static_cast<NiBoolData*>(pkObject)->m_kKeys);
}

void NiBoolData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBoolData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumKeys", m_kKeys.GetCount()));
}
