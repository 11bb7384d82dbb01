/*
 * Clones, streams, compares and lists an extra data object that carries one integer. Copying,
 * loading, saving and listing let the base class go first and then treat m_iValue, so the value
 * sits directly after the base data in a file. The comparison works alone and does not ask the
 * base class.
 */
#include "engine/main/NiIntegerExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiIntegerExtraData, NiExtraData);
NiImplementCreateObject(NiIntegerExtraData)

    NiIntegerExtraData::~NiIntegerExtraData() = default;

NiObject* NiIntegerExtraData::CreateClone(CloningProcess& kCloning)
{
    NiIntegerExtraData* pkClone = new NiIntegerExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiIntegerExtraData::CopyMembers(NiIntegerExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    pkDest->m_iValue = m_iValue;
}

void NiIntegerExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    kStream.ReadValue(m_iValue);
}

// An integer refers to no other object, so linking has nothing to add to the base step.
void NiIntegerExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiIntegerExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiIntegerExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    kStream.WriteValue(m_iValue);
}

// Null or an object of another class gives false; the class test also makes the cast below valid.
bool NiIntegerExtraData::IsEqual(NiObject* pkObject)
{
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    return m_iValue == static_cast<NiIntegerExtraData*>(pkObject)->m_iValue;
}

void NiIntegerExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiIntegerExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerInt("m_iValue", m_iValue));
}
