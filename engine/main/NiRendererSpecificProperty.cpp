/*
 * Manages a single optional data object that a property owns on behalf of a renderer. SetData is
 * the one place that swaps it, the destructor frees it, and cloning asks it for a copy. Streaming,
 * comparison and registration go straight to the base, so the data neither reaches a file nor
 * affects equality.
 */
#include "engine/main/NiRendererSpecificProperty.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiRendererSpecificProperty, NiProperty);
NiImplementCreateObject(NiRendererSpecificProperty)

    NiRendererSpecificProperty::NiRendererSpecificProperty() = default;

NiRendererSpecificProperty::~NiRendererSpecificProperty()
{
    delete m_pkData;
}

NiRendererSpecificProperty* NiRendererSpecificProperty::GetDefault()
{
    return static_cast<NiRendererSpecificProperty*>(GetDefaultProperty(RENDERER_SPECIFIC));
}

void NiRendererSpecificProperty::SetData(NiRendererSpecificData* pkData)
{
    // Handing in the object already held must change nothing; otherwise the delete below would
    // destroy it and leave m_pkData dangling.
    if (pkData == m_pkData)
        return;
    delete m_pkData;
    m_pkData = pkData;
}

NiObject* NiRendererSpecificProperty::CreateClone(CloningProcess& kCloning)
{
    NiRendererSpecificProperty* pkClone = new NiRendererSpecificProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiRendererSpecificProperty::CopyMembers(NiRendererSpecificProperty* pkDest,
                                             CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    // The clone gets its own object through Clone, since a shared pointer would be deleted twice,
    // once by each destructor.
    pkDest->SetData(m_pkData ? m_pkData->Clone(kCloning) : nullptr);
}

void NiRendererSpecificProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
}

void NiRendererSpecificProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiRendererSpecificProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiRendererSpecificProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
}

bool NiRendererSpecificProperty::IsEqual(NiObject* pkObject)
{
    return NiProperty::IsEqual(pkObject);
}

void NiRendererSpecificProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiRendererSpecificProperty::ms_RTTI.GetName()));
}
