/*
 * Attaches a single boolean to the extra data base class and carries it through streaming,
 * cloning, comparison and viewer text. The base part is handled first in each of the stream
 * methods, so LoadBinary and SaveBinary agree on the order.
 */
#include "engine/main/NiBooleanExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBooleanExtraData, NiExtraData);
NiImplementCreateObject(NiBooleanExtraData)

    NiBooleanExtraData::~NiBooleanExtraData() = default;

NiObject* NiBooleanExtraData::CreateClone(CloningProcess& kCloning)
{
    NiBooleanExtraData* pkClone = new NiBooleanExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBooleanExtraData::CopyMembers(NiBooleanExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    // The clone starts with the default value, so the flag has to be copied here.
    pkDest->m_bValue = m_bValue;
}

void NiBooleanExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    // Has to mirror SaveBinary: base data first, then the flag.
    kStream.ReadBool(m_bValue);
}

void NiBooleanExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiBooleanExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiBooleanExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    kStream.WriteBool(m_bValue);
}

bool NiBooleanExtraData::IsEqual(NiObject* pkObject)
{
    // Checks for null and for exactly the same class before the cast; the base data takes no part
    // in the comparison.
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    return m_bValue == static_cast<NiBooleanExtraData*>(pkObject)->m_bValue;
}

void NiBooleanExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBooleanExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bValue", m_bValue));
}
