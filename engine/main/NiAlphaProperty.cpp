/*
 * Copies, streams, compares and lists the alpha settings, which live in one packed flag word and a
 * separate test reference byte. Cloning and saving handle the word whole, whereas comparison and
 * the viewer go through the accessors field by field. Each step runs the NiProperty part first.
 */
#include "engine/main/NiAlphaProperty.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiAlphaProperty, NiProperty);
NiImplementCreateObject(NiAlphaProperty)

    namespace
{
    // Indexed by AlphaFunction value, so the order must match the enum; entry 6 is ALPHA_SRCALPHA.
    const char* const s_apcBlendNames[] = {
        "ALPHA_ONE",       "ALPHA_ZERO",         "ALPHA_SRCCOLOR",   "ALPHA_INVSRCCOLOR",
        "ALPHA_DESTCOLOR", "ALPHA_INVDESTCOLOR", "ALPHA_SRCALPHA",   "ALPHA_INVSRCALPHA",
        "ALPHA_DESTALPHA", "ALPHA_INVDESTALPHA", "ALPHA_SRCALPHASAT"};
    // Indexed by TestFunction value in the same way.
    const char* const s_apcTestNames[] = {"TEST_ALWAYS",       "TEST_LESS",    "TEST_EQUAL",
                                          "TEST_LESSEQUAL",    "TEST_GREATER", "TEST_NOTEQUAL",
                                          "TEST_GREATEREQUAL", "TEST_NEVER"};
} // namespace

NiAlphaProperty::NiAlphaProperty() = default;

NiAlphaProperty* NiAlphaProperty::GetDefault()
{
    // The cast relies on the default stored under ALPHA being an NiAlphaProperty.
    return static_cast<NiAlphaProperty*>(GetDefaultProperty(ALPHA));
}

NiObject* NiAlphaProperty::CreateClone(CloningProcess& kCloning)
{
    NiAlphaProperty* pkClone = new NiAlphaProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiAlphaProperty::CopyMembers(NiAlphaProperty* pkDest, CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    pkDest->m_usFlags = m_usFlags;
    pkDest->m_ucTestRef = m_ucTestRef;
}

void NiAlphaProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    // The mask covers bits 0 to 13, all those with a meaning here. Flags come before the reference
    // byte, in the order SaveBinary writes them.
    m_usFlags = LoadFlags(kStream, LEGACY_MASK);
    kStream.ReadValue(m_ucTestRef);
}

void NiAlphaProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiAlphaProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiAlphaProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(m_ucTestRef);
}

bool NiAlphaProperty::IsEqual(NiObject* pkObject)
{
    // The cast below is valid only for an object of this class, so the base comparison has to come
    // first.
    if (!NiProperty::IsEqual(pkObject))
        return false;
    NiAlphaProperty* pkOther = static_cast<NiAlphaProperty*>(pkObject);
    // Comparing by field leaves bits 14 and 15 out: flag words 0x00EC and 0x40EC count as equal.
    return GetAlphaBlending() == pkOther->GetAlphaBlending() &&
           GetSrcBlendMode() == pkOther->GetSrcBlendMode() &&
           GetDestBlendMode() == pkOther->GetDestBlendMode() &&
           GetAlphaTesting() == pkOther->GetAlphaTesting() &&
           GetTestMode() == pkOther->GetTestMode() && GetNoSorter() == pkOther->GetNoSorter() &&
           m_ucTestRef == pkOther->m_ucTestRef;
}

void NiAlphaProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiAlphaProperty::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bAlpha", GetAlphaBlending()));
    // The count goes along with the table because the four-bit field can hold 0 to 15, while only
    // 0 to 10 have names.
    pkStrings->Add(
        FormatViewerEnum("m_eSrcBlend", s_apcBlendNames, ALPHA_MAX_MODES, GetSrcBlendMode()));
    pkStrings->Add(
        FormatViewerEnum("m_eDestBlend", s_apcBlendNames, ALPHA_MAX_MODES, GetDestBlendMode()));
    pkStrings->Add(FormatViewerBool("m_bAlphaTest", GetAlphaTesting()));
    pkStrings->Add(FormatViewerEnum("m_eTestMode", s_apcTestNames, TEST_MAX_MODES, GetTestMode()));
    pkStrings->Add(FormatViewerBool("m_bNoSorter", GetNoSorter()));
    pkStrings->Add(FormatViewerUnsigned("m_ucTestRef", m_ucTestRef));
}
