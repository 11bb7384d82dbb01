/*
 * Keeps a dithering switch inside a flag word and carries that word through cloning and streaming.
 * Loading goes through LoadFlags with the switch mask, while saving writes the word as it stands.
 */
#include "engine/main/NiDitherProperty.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiDitherProperty, NiProperty);
NiImplementCreateObject(NiDitherProperty)

    NiDitherProperty::NiDitherProperty() = default;

NiDitherProperty* NiDitherProperty::GetDefault()
{
    // The cast is unchecked: the default registered under DITHER must be an NiDitherProperty.
    return static_cast<NiDitherProperty*>(GetDefaultProperty(DITHER));
}

NiObject* NiDitherProperty::CreateClone(CloningProcess& kCloning)
{
    NiDitherProperty* pkClone = new NiDitherProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiDitherProperty::CopyMembers(NiDitherProperty* pkDest, CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    // The whole word is copied, not just the switch.
    pkDest->m_usFlags = m_usFlags;
}

void NiDitherProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    m_usFlags = LoadFlags(kStream, SWITCH_MASK);
}

void NiDitherProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiDitherProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiDitherProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
}

bool NiDitherProperty::IsEqual(NiObject* pkObject)
{
    // The base comparison comes first, so the cast is not reached when it fails. Beyond the base,
    // only the switch counts; other differences in the flag word do not make two properties
    // unequal.
    return NiProperty::IsEqual(pkObject) &&
           GetDithering() == static_cast<NiDitherProperty*>(pkObject)->GetDithering();
}

void NiDitherProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiDitherProperty::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bDither", GetDithering()));
}
