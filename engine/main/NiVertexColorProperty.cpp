/*
 * Clones, streams, compares and lists the property that selects how vertex colours are used.
 * Loading and saving go through the base's part, the flags, the source mode and the lighting mode
 * in that order, and the two modes take 32 bits each in the stream.
 */
#include "engine/main/NiVertexColorProperty.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiVertexColorProperty, NiProperty);
NiImplementCreateObject(NiVertexColorProperty)

    namespace
{
    // The names are indexed by the enum value, so their order and number must follow
    // SourceVertexMode and LightingMode.
    const char* const s_apcSourceNames[] = {"SOURCE_IGNORE", "SOURCE_EMISSIVE", "SOURCE_AMB_DIFF"};
    const char* const s_apcLightingNames[] = {"LIGHTING_E", "LIGHTING_E_A_D"};
} // namespace

NiVertexColorProperty::NiVertexColorProperty() = default;

NiVertexColorProperty* NiVertexColorProperty::GetDefault()
{
    // The cast needs the default registered under VERTEX_COLOR to be of this class.
    return static_cast<NiVertexColorProperty*>(GetDefaultProperty(VERTEX_COLOR));
}

NiObject* NiVertexColorProperty::CreateClone(CloningProcess& kCloning)
{
    NiVertexColorProperty* pkClone = new NiVertexColorProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiVertexColorProperty::CopyMembers(NiVertexColorProperty* pkDest, CloningProcess& kCloning)
{
    // The base's members are copied first; a new field of this class must be added below, or
    // clones would lose it.
    NiProperty::CopyMembers(pkDest, kCloning);
    pkDest->m_usFlags = m_usFlags;
    pkDest->m_eSource = m_eSource;
    pkDest->m_eLighting = m_eLighting;
}

void NiVertexColorProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    m_usFlags = LoadFlags(kStream, LEGACY_MASK);
    uint32_t uiValue = 0;
    kStream.ReadValue(uiValue);
    m_eSource = static_cast<SourceVertexMode>(uiValue);
    // Cleared again so that the source mode cannot end up as the lighting mode if the second read
    // stores nothing.
    uiValue = 0;
    kStream.ReadValue(uiValue);
    m_eLighting = static_cast<LightingMode>(uiValue);
}

void NiVertexColorProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiVertexColorProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiVertexColorProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    // The order and widths must stay in step with LoadBinary.
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(static_cast<uint32_t>(m_eSource));
    kStream.WriteValue(static_cast<uint32_t>(m_eLighting));
}

bool NiVertexColorProperty::IsEqual(NiObject* pkObject)
{
    if (!NiProperty::IsEqual(pkObject))
        return false;
    NiVertexColorProperty* pkOther = static_cast<NiVertexColorProperty*>(pkObject);
    // Two properties that differ in their flags alone still count as equal.
    return m_eSource == pkOther->m_eSource && m_eLighting == pkOther->m_eLighting;
}

void NiVertexColorProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiVertexColorProperty::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerEnum("m_eSource", s_apcSourceNames, SOURCE_MAX, m_eSource));
    pkStrings->Add(FormatViewerEnum("m_eLighting", s_apcLightingNames, LIGHTING_MAX, m_eLighting));
}
