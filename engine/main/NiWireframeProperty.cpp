/*
 * Clones, streams, compares and lists a property whose state is one flags word. Cloning and
 * streaming carry the word itself, whereas comparing and listing look at the switch that
 * GetWireframe reads.
 */
#include "engine/main/NiWireframeProperty.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiWireframeProperty, NiProperty);
NiImplementCreateObject(NiWireframeProperty)

    NiWireframeProperty::NiWireframeProperty() = default;

NiWireframeProperty* NiWireframeProperty::GetDefault()
{
    // The cast needs the default registered under WIREFRAME to be of this class.
    return static_cast<NiWireframeProperty*>(GetDefaultProperty(WIREFRAME));
}

NiObject* NiWireframeProperty::CreateClone(CloningProcess& kCloning)
{
    NiWireframeProperty* pkClone = new NiWireframeProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiWireframeProperty::CopyMembers(NiWireframeProperty* pkDest, CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    // The whole word is copied, including bits that GetWireframe may not look at.
    pkDest->m_usFlags = m_usFlags;
}

void NiWireframeProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    // The base's part has to be read first, as SaveBinary writes it ahead of the flags.
    m_usFlags = LoadFlags(kStream, SWITCH_MASK);
}

void NiWireframeProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiWireframeProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiWireframeProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
}

bool NiWireframeProperty::IsEqual(NiObject* pkObject)
{
    // The base comparison comes first and guards the cast. After that the switches are compared,
    // not the raw flags words.
    return NiProperty::IsEqual(pkObject) &&
           GetWireframe() == static_cast<NiWireframeProperty*>(pkObject)->GetWireframe();
}

void NiWireframeProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiWireframeProperty::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bWireframe", GetWireframe()));
}
