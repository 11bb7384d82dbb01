/*
 * Copies, streams, compares and prints a stencil state of eight fields. LoadBinary and SaveBinary
 * go through these fields in one shared order after the NiProperty data, with the enums stored as
 * 32-bit numbers. CreateClone makes a default object and lets CopyMembers fill it. A new field has
 * to be added to CopyMembers, both stream methods, IsEqual and GetViewerStrings together.
 */
#include "engine/main/NiStencilProperty.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiStencilProperty, NiProperty);
NiImplementCreateObject(NiStencilProperty)

    namespace
{
    // Entries stand in the order of the TestFunction codes, so code 4 belongs to TEST_GREATER. The
    // two tables below follow Action and DrawMode in the same way, and reordering an enum means
    // reordering its table.
    const char* const s_apcTestNames[] = {"TEST_NEVER",        "TEST_LESS",    "TEST_EQUAL",
                                          "TEST_LESSEQUAL",    "TEST_GREATER", "TEST_NOTEQUAL",
                                          "TEST_GREATEREQUAL", "TEST_ALWAYS"};
    const char* const s_apcActionNames[] = {"ACTION_KEEP",      "ACTION_ZERO",
                                            "ACTION_REPLACE",   "ACTION_INCREMENT",
                                            "ACTION_DECREMENT", "ACTION_INVERT"};
    const char* const s_apcDrawNames[] = {"DRAW_CCW_OR_BOTH", "DRAW_CCW", "DRAW_CW", "DRAW_BOTH"};

    // Reads the code into a plain uint32_t and casts it, since a number does not convert to an
    // enum by itself. The start value of 0 keeps the result defined even if the read stores
    // nothing.
    template <class E> void ReadEnum(NifStream & kStream, E & eValue)
    {
        uint32_t uiValue = 0;
        kStream.ReadValue(uiValue);
        eValue = static_cast<E>(uiValue);
    }
} // namespace

NiStencilProperty::NiStencilProperty() = default;

NiStencilProperty* NiStencilProperty::GetDefault()
{
    // The cast relies on the default kept for STENCIL being a NiStencilProperty.
    return static_cast<NiStencilProperty*>(GetDefaultProperty(STENCIL));
}

NiObject* NiStencilProperty::CreateClone(CloningProcess& kCloning)
{
    NiStencilProperty* pkClone = new NiStencilProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiStencilProperty::CopyMembers(NiStencilProperty* pkDest, CloningProcess& kCloning)
{
    NiProperty::CopyMembers(pkDest, kCloning);
    pkDest->m_ucEnable = m_ucEnable;
    pkDest->m_eTest = m_eTest;
    pkDest->m_uiRef = m_uiRef;
    pkDest->m_uiMask = m_uiMask;
    pkDest->m_eFailAction = m_eFailAction;
    pkDest->m_eZFailAction = m_eZFailAction;
    pkDest->m_ePassAction = m_ePassAction;
    pkDest->m_eDrawMode = m_eDrawMode;
}

void NiStencilProperty::LoadBinary(NifStream& kStream)
{
    // Old files' legacy flags word is of no use here.
    NiProperty::LoadBinary(kStream);
    // This sequence is the file layout and must match SaveBinary step by step, as a swapped pair
    // would still read without error but land in the wrong fields.
    kStream.ReadValue(m_ucEnable);
    ReadEnum(kStream, m_eTest);
    kStream.ReadValue(m_uiRef);
    kStream.ReadValue(m_uiMask);
    ReadEnum(kStream, m_eFailAction);
    ReadEnum(kStream, m_eZFailAction);
    ReadEnum(kStream, m_ePassAction);
    ReadEnum(kStream, m_eDrawMode);
}

void NiStencilProperty::LinkObject(NifStream& kStream)
{
    NiProperty::LinkObject(kStream);
}

bool NiStencilProperty::RegisterStreamables(NifStream& kStream)
{
    return NiProperty::RegisterStreamables(kStream);
}

void NiStencilProperty::SaveBinary(NifStream& kStream)
{
    NiProperty::SaveBinary(kStream);
    kStream.WriteValue(m_ucEnable);
    // The cast fixes the written type to the uint32_t that ReadEnum expects.
    kStream.WriteValue(static_cast<uint32_t>(m_eTest));
    kStream.WriteValue(m_uiRef);
    kStream.WriteValue(m_uiMask);
    kStream.WriteValue(static_cast<uint32_t>(m_eFailAction));
    kStream.WriteValue(static_cast<uint32_t>(m_eZFailAction));
    kStream.WriteValue(static_cast<uint32_t>(m_ePassAction));
    kStream.WriteValue(static_cast<uint32_t>(m_eDrawMode));
}

bool NiStencilProperty::IsEqual(NiObject* pkObject)
{
    if (!NiProperty::IsEqual(pkObject))
        return false;
    NiStencilProperty* pkOther = static_cast<NiStencilProperty*>(pkObject);
    // Compares the stored enable byte itself, not the bool from GetStencilOn. The other seven
    // fields take part even when the stencil is off.
    return m_ucEnable == pkOther->m_ucEnable && m_eTest == pkOther->m_eTest &&
           m_uiRef == pkOther->m_uiRef && m_uiMask == pkOther->m_uiMask &&
           m_eFailAction == pkOther->m_eFailAction && m_eZFailAction == pkOther->m_eZFailAction &&
           m_ePassAction == pkOther->m_ePassAction && m_eDrawMode == pkOther->m_eDrawMode;
}

void NiStencilProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiProperty::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiStencilProperty::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_bEnable", m_ucEnable));
    pkStrings->Add(FormatViewerUnsigned("m_uiRef", m_uiRef));
    pkStrings->Add(FormatViewerUnsigned("m_uiMask", m_uiMask));
    // The MAX enumerators passed here equal the table lengths: 8 tests, 6 actions and 4 draw
    // modes.
    pkStrings->Add(FormatViewerEnum("m_eTest", s_apcTestNames, TEST_MAX, m_eTest));
    pkStrings->Add(FormatViewerEnum("m_eFailAct", s_apcActionNames, ACTION_MAX, m_eFailAction));
    pkStrings->Add(FormatViewerEnum("m_eZFailAct", s_apcActionNames, ACTION_MAX, m_eZFailAction));
    pkStrings->Add(FormatViewerEnum("m_ePassAct", s_apcActionNames, ACTION_MAX, m_ePassAction));
    pkStrings->Add(FormatViewerEnum("m_eDrawMode", s_apcDrawNames, DRAW_MAX, m_eDrawMode));
}
