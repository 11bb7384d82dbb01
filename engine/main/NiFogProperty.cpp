/*
 * Implements the fog property: one word of packed flags, a depth and a colour, with their
 * streaming, cloning, comparison and listing. Most of the care lies in LoadBinary, which brings
 * three generations of flag storage to the single layout that the accessors expect. SaveBinary
 * writes only that current layout, as its own word.
 */
#include "engine/main/NiFogProperty.h"

#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiFogProperty, NiProperty);
NiImplementCreateObject(NiFogProperty)

    namespace
{
    // Indexed by the fog function value, so the order and number of names must follow the
    // FogFunction enum.
    const char* const s_apcFunctionNames[] = {"FOG_Z_LINEAR", "FOG_RANGE_SQ", "FOG_VERTEX_ALPHA"};
    // From this version old files keep the current flag layout in their legacy word.
    constexpr uint32_t kCurrentLegacyLayoutVersion = NifStream::MakeVersion(5, 0, 0, 22);
} // namespace

NiFogProperty::NiFogProperty() = default;

NiFogProperty* NiFogProperty::GetDefault()
{
    // The cast holds only while the default kept under FOG is a NiFogProperty.
    return static_cast<NiFogProperty*>(GetDefaultProperty(FOG));
}

NiObject* NiFogProperty::CreateClone(CloningProcess& kCloning)
{
    NiFogProperty* pkClone = new NiFogProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiFogProperty::CopyMembers(NiFogProperty* pkDest, CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    pkDest->m_usFlags = m_usFlags;
    pkDest->m_fDepth = m_fDepth;
    pkDest->m_kColor = m_kColor;
}

void NiFogProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion >= kOwnFlagsVersion)
    {
        kStream.ReadValue(m_usFlags);
    }
    else if (uiVersion >= kCurrentLegacyLayoutVersion)
    {
        // The legacy word is taken from the stream object, not read here. Only the three fog bits
        // are kept, since the word carries flags of other properties too.
        m_usFlags = static_cast<uint16_t>(kStream.GetLegacyPropertyFlags() & 0x0007);
    }
    else
    {
        // Older layout: fog on in bit 1, the function in bits 3-4.
        const uint16_t usLegacy = kStream.GetLegacyPropertyFlags();
        // Cleared first because SetFog and SetField each change only their own bits. A legacy word
        // of 0x000A has bit 1 set and 1 in bits 3-4, so it becomes 0x0003: fog on, function
        // FOG_RANGE_SQ.
        m_usFlags = 0;
        SetFog((usLegacy & 0x0002) != 0);
        m_usFlags = SetField(m_usFlags, static_cast<uint16_t>((usLegacy >> 3) & 0x3), FOG_FUNC_MASK,
                             FOG_FUNC_POS);
    }
    kStream.ReadValue(m_fDepth);
    NiReadColor(kStream, m_kColor);
}

void NiFogProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiFogProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiFogProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(m_fDepth);
    NiWriteColor(kStream, m_kColor);
}

bool NiFogProperty::IsEqual(NiObject* pkObject)
{
    if (!NiProperty::IsEqual(pkObject))
        return false;
    // The cast relies on the base comparison having turned away null and other classes. Fog state
    // and function are compared decoded, so flag bits outside these two fields do not matter.
    NiFogProperty* pkOther = static_cast<NiFogProperty*>(pkObject);
    return GetFog() == pkOther->GetFog() && GetFogFunction() == pkOther->GetFogFunction() &&
           m_fDepth == pkOther->m_fDepth && m_kColor == pkOther->m_kColor;
}

void NiFogProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiFogProperty::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("Enable", GetFog()));
    pkStrings->Add(
        FormatViewerEnum("Function", s_apcFunctionNames, FOG_MAX_FUNCTIONS, GetFogFunction()));
    pkStrings->Add(FormatViewerFloat("Depth", m_fDepth));
    pkStrings->Add(m_kColor.FormatViewerString("Color"));
}
