/*
 * Loads, saves, clones, compares and lists one float on top of what the extra data base handles.
 * Loading, saving, copying and listing run the base version first, so the base part comes before
 * the float in the file. LoadBinary and SaveBinary must keep that same order.
 */
#include "engine/main/NiFloatExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiFloatExtraData, NiExtraData);
NiImplementCreateObject(NiFloatExtraData)

    NiFloatExtraData::~NiFloatExtraData() = default;

NiObject* NiFloatExtraData::CreateClone(CloningProcess& kCloning)
{
    NiFloatExtraData* pkClone = new NiFloatExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiFloatExtraData::CopyMembers(NiFloatExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    pkDest->m_fValue = m_fValue;
}

void NiFloatExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    kStream.ReadValue(m_fValue);
}

void NiFloatExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiFloatExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiFloatExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    kStream.WriteValue(m_fValue);
}

// The class must match exactly, so an object of a subclass is not equal, and the name takes no
// part. A NaN value makes an object unequal even to itself.
bool NiFloatExtraData::IsEqual(NiObject* pkObject)
{
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    return m_fValue == static_cast<NiFloatExtraData*>(pkObject)->m_fValue;
}

void NiFloatExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiFloatExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("m_fValue", m_fValue));
}
