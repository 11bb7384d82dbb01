/*
 * Keeps one owned text on top of the NiExtraData state and copies, streams, compares and prints
 * it. The constructor, SetValue and CopyMembers go through NiCopyText, so objects do not share a
 * buffer and a null text stays null.
 */
#include "engine/main/NiStringExtraData.h"

#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiStringExtraData, NiExtraData);
NiImplementCreateObject(NiStringExtraData)

    NiStringExtraData::NiStringExtraData(const char* pcValue)
    : m_pcString(NiCopyText(pcValue))
{
}

NiStringExtraData::~NiStringExtraData() = default;

void NiStringExtraData::SetValue(const char* pcValue)
{
    // The new copy is made before the assignment frees the old text, so the object's own
    // GetValue() may be passed in.
    m_pcString = NiCopyText(pcValue);
}

NiObject* NiStringExtraData::CreateClone(CloningProcess& kCloning)
{
    NiStringExtraData* pkClone = new NiStringExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiStringExtraData::CopyMembers(NiStringExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    pkDest->SetValue(GetValue());
}

void NiStringExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    // The returned buffer is taken over without another copy.
    m_pcString = kStream.ReadString();
}

void NiStringExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiStringExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiStringExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    kStream.WriteString(GetValue());
}

bool NiStringExtraData::IsEqual(NiObject* pkObject)
{
    // The types must match exactly, which makes the cast below valid. NiExtraData::IsEqual is not
    // called, so type and text alone decide.
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    return NiTextEqual(GetValue(), static_cast<NiStringExtraData*>(pkObject)->GetValue());
}

void NiStringExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiStringExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("m_pString", GetValue()));
}
