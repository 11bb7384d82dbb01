/*
 * Clones, streams, compares and lists the depth buffer state: a flags word with the test and write
 * switches, and a separate test function. Loading depends on the file version, since older files
 * end after the flags, while saving writes both.
 */
#include "engine/main/NiZBufferProperty.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiZBufferProperty, NiProperty);
NiImplementCreateObject(NiZBufferProperty)

    namespace
{
    // Indexed by the TestFunction value, from 0 for TEST_ALWAYS to 7 for TEST_NEVER; the order
    // must follow the enum.
    const char* const s_apcTestNames[] = {"TEST_ALWAYS",       "TEST_LESS",    "TEST_EQUAL",
                                          "TEST_LESSEQUAL",    "TEST_GREATER", "TEST_NOTEQUAL",
                                          "TEST_GREATEREQUAL", "TEST_NEVER"};
    // The test function is stored from this version; older files keep the default.
    constexpr uint32_t kTestFunctionVersion = NifStream::MakeVersion(4, 1, 0, 5);
} // namespace

NiZBufferProperty::NiZBufferProperty() = default;

NiZBufferProperty* NiZBufferProperty::GetDefault()
{
    // The cast needs the default registered under ZBUFFER to be of this class.
    return static_cast<NiZBufferProperty*>(GetDefaultProperty(ZBUFFER));
}

NiObject* NiZBufferProperty::CreateClone(CloningProcess& kCloning)
{
    NiZBufferProperty* pkClone = new NiZBufferProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiZBufferProperty::CopyMembers(NiZBufferProperty* pkDest, CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    // The flags word carries both switches, so they need no copying of their own.
    pkDest->m_usFlags = m_usFlags;
    pkDest->m_eTest = m_eTest;
}

void NiZBufferProperty::LoadBinary(NifStream& kStream)
{
    NiProperty::LoadBinary(kStream);
    m_usFlags = LoadFlags(kStream, LEGACY_MASK);
    // Reading the value from an older file would take bytes that belong to the data after this
    // property.
    if (kStream.GetFileVersion() >= kTestFunctionVersion)
    {
        uint32_t uiValue = 0;
        kStream.ReadValue(uiValue);
        m_eTest = static_cast<TestFunction>(uiValue);
    }
}

void NiZBufferProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiZBufferProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiZBufferProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(static_cast<uint32_t>(m_eTest));
}

bool NiZBufferProperty::IsEqual(NiObject* pkObject)
{
    if (!NiProperty::IsEqual(pkObject))
        return false;
    NiZBufferProperty* pkOther = static_cast<NiZBufferProperty*>(pkObject);
    // Compares the two switches instead of the whole word, so flags 0x0003 and 0x0007 count as
    // equal if the test function matches.
    return GetZBufferTest() == pkOther->GetZBufferTest() &&
           GetZBufferWrite() == pkOther->GetZBufferWrite() && m_eTest == pkOther->m_eTest;
}

void NiZBufferProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiZBufferProperty::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bZTest", GetZBufferTest()));
    pkStrings->Add(FormatViewerBool("m_bZWrite", GetZBufferWrite()));
    pkStrings->Add(FormatViewerEnum("m_eTest", s_apcTestNames, TEST_MAX, m_eTest));
}
