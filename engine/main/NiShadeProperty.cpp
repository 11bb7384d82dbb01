/*
 * Stores, streams and compares the smooth shading switch, which sits in one bit of a flags word.
 * Cloning and saving carry the whole word, while comparison and the viewer look at the switch
 * alone.
 */
#include "engine/main/NiShadeProperty.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiShadeProperty, NiProperty);
NiImplementCreateObject(NiShadeProperty)

    NiShadeProperty::NiShadeProperty() = default;

NiShadeProperty* NiShadeProperty::GetDefault()
{
    // The cast relies on the default kept for SHADE being of this class.
    return static_cast<NiShadeProperty*>(GetDefaultProperty(SHADE));
}

NiObject* NiShadeProperty::CreateClone(CloningProcess& kCloning)
{
    NiShadeProperty* pkClone = new NiShadeProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiShadeProperty::CopyMembers(NiShadeProperty* pkDest, CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    pkDest->m_usFlags = m_usFlags;
}

void NiShadeProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    // Must stay a single 16-bit read after the base data, to match SaveBinary.
    m_usFlags = LoadFlags(kStream, SWITCH_MASK);
}

void NiShadeProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiShadeProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiShadeProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
}

bool NiShadeProperty::IsEqual(NiObject* pkObject)
{
    // The base comparison runs first and guards the cast. Only the switch counts after that: flags
    // 0x0001 and 0x0003 are equal, 0x0000 and 0x0001 are not.
    return NiProperty::IsEqual(pkObject) &&
           GetSmooth() == static_cast<NiShadeProperty*>(pkObject)->GetSmooth();
}

void NiShadeProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiShadeProperty::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bSmooth", GetSmooth()));
}
