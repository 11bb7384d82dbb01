/*
 * Copies, streams, compares and prints a render property whose own state is the flags word
 * m_usFlags. CopyMembers, LoadBinary, SaveBinary and GetViewerStrings call the NiProperty version
 * before handling that state, so base data comes first in the file as well. CreateClone starts
 * from a default object and leaves the filling to CopyMembers.
 */
#include "engine/main/NiSpecularProperty.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiSpecularProperty, NiProperty);
NiImplementCreateObject(NiSpecularProperty)

    NiSpecularProperty::NiSpecularProperty() = default;

NiSpecularProperty* NiSpecularProperty::GetDefault()
{
    return static_cast<NiSpecularProperty*>(GetDefaultProperty(SPECULAR));
}

NiObject* NiSpecularProperty::CreateClone(CloningProcess& kCloning)
{
    NiSpecularProperty* pkClone = new NiSpecularProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiSpecularProperty::CopyMembers(NiSpecularProperty* pkDest, CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    pkDest->m_usFlags = m_usFlags;
}

void NiSpecularProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    // SaveBinary writes the word directly, but loading goes through LoadFlags with SWITCH_MASK.
    m_usFlags = LoadFlags(kStream, SWITCH_MASK);
}

void NiSpecularProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiSpecularProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiSpecularProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
}

bool NiSpecularProperty::IsEqual(NiObject* pkObject)
{
    // The base test must stay first, because the cast relies on it having turned down unsuitable
    // objects. The result of GetSpecular is compared, not the raw word.
    return NiProperty::IsEqual(pkObject) &&
           GetSpecular() == static_cast<NiSpecularProperty*>(pkObject)->GetSpecular();
}

void NiSpecularProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSpecularProperty::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bSpec", GetSpecular()));
}
