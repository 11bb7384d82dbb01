/*
 * Drives one colour of a material from an animated point value, with x, y and z as red, green and
 * blue. Update gets the value from the base class, clamps it and passes it to the setter that the
 * low bits of m_usFlags select. GetTargetPoint3Value and GetControllerID use the same selector, so
 * the three must agree on what each number means. The interpolator and legacy key data are left to
 * the base class.
 */
#include "engine/animation/NiMaterialColorController.h"

#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>

NiImplementRTTI(NiMaterialColorController, NiPoint3InterpController);
NiImplementCreateObject(NiMaterialColorController)

    namespace
{
    // From this version on the selector has its own word in the file; before it, the selector is
    // part of the general controller flags.
    constexpr uint32_t kVersionOwnFlags = NifStream::MakeVersion(10, 0, 1, 2);

    // Each component is limited separately: (1.5, -0.2, 0.5) becomes (1, 0, 0.5).
    NiColor Clamped(const NiPoint3& kValue)
    {
        return NiColor(std::clamp(kValue.x, 0.0f, 1.0f), std::clamp(kValue.y, 0.0f, 1.0f),
                       std::clamp(kValue.z, 0.0f, 1.0f));
    }
} // namespace

NiMaterialColorController::NiMaterialColorController() = default;

NiMaterialColorController::~NiMaterialColorController() = default;

void NiMaterialColorController::SetColorField(uint16_t usField)
{
    SetFlagWord(usField, FIELD_MASK, 0);
}

void NiMaterialColorController::SetFlagWord(uint16_t usFlags, uint16_t usMask, uint16_t usShift)
{
    // Replaces just the bits under usMask; a value too large for the mask loses its upper bits.
    // With m_usFlags at 0x18, storing field 2 gives 0x1A, and storing 9 would give 0x19, which is
    // field 1.
    m_usFlags = static_cast<uint16_t>((m_usFlags & ~usMask) | ((usFlags << usShift) & usMask));
}

bool NiMaterialColorController::IsCompatibleTarget(NiObjectNET* pkTarget) const
{
    return NiIsKindOf(NiMaterialProperty, pkTarget);
}

void NiMaterialColorController::GetTargetPoint3Value(NiPoint3& rkValue)
{
    // Set first, so the caller gets a defined value even when the target is no material or the
    // selector picks no colour.
    rkValue = NiPoint3(0.0f, 0.0f, 0.0f);
    const NiMaterialProperty* pkMaterial = NiDynamicCast(NiMaterialProperty, GetTarget());
    if (!pkMaterial)
        return;
    const NiColor* pkColor = nullptr;
    switch (GetColorField())
    {
    case AMB:
        pkColor = &pkMaterial->GetAmbientColor();
        break;
    case DIFF:
        pkColor = &pkMaterial->GetDiffuseColor();
        break;
    case SPEC:
        pkColor = &pkMaterial->GetSpecularColor();
        break;
    case SELF_ILLUM:
        pkColor = &pkMaterial->GetEmittance();
        break;
    default:
        return;
    }
    rkValue = NiPoint3(pkColor->r, pkColor->g, pkColor->b);
}

const char* NiMaterialColorController::GetControllerID()
{
    // The order must follow the Field values, since the selector is the index. The strings are
    // static, so callers must not free them.
    static const char* const s_apcIDs[4] = {"AMB", "DIFF", "SPEC", "SELF_ILLUM"};
    const uint16_t usField = GetColorField();
    return usField < 4 ? s_apcIDs[usField] : nullptr;
}

void NiMaterialColorController::Update(float fTime)
{
    NiPoint3 kValue;
    // If there is no value for this time the material keeps the colour it has.
    if (!UpdateValue(fTime, kValue))
        return;
    NiMaterialProperty* pkMaterial = NiDynamicCast(NiMaterialProperty, GetTarget());
    if (!pkMaterial)
        return;
    const NiColor kColor = Clamped(kValue);
    switch (GetColorField())
    {
    case AMB:
        pkMaterial->SetAmbientColor(kColor);
        break;
    case DIFF:
        pkMaterial->SetDiffuseColor(kColor);
        break;
    case SPEC:
        pkMaterial->SetSpecularColor(kColor);
        break;
    case SELF_ILLUM:
        pkMaterial->SetEmittance(kColor);
        break;
    default:
        break;
    }
}

NiObject* NiMaterialColorController::CreateClone(CloningProcess& kCloning)
{
    NiMaterialColorController* pkClone = new NiMaterialColorController;
    CopyMembers(pkClone, kCloning);
    // The selector belongs to this class, so the inherited CopyMembers does not carry it over.
    pkClone->m_usFlags = m_usFlags;
    return pkClone;
}

void NiMaterialColorController::LoadBinary(NifStream& kStream)
{
    NiPoint3InterpController::LoadBinary(kStream);
    if (kStream.GetFileVersion() >= kVersionOwnFlags)
        kStream.ReadValue(m_usFlags);
    else
        m_usFlags = static_cast<uint8_t>(kStream.GetLegacyControllerFlags() >> 5);
    LoadLegacyData(kStream);
}

void NiMaterialColorController::LinkObject(NifStream& kStream)
{
    NiPoint3InterpController::LinkObject(kStream);
    LinkLegacyData(kStream);
}

bool NiMaterialColorController::RegisterStreamables(NifStream& kStream)
{
    return NiPoint3InterpController::RegisterStreamables(kStream);
}

void NiMaterialColorController::SaveBinary(NifStream& kStream)
{
    NiPoint3InterpController::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
}

bool NiMaterialColorController::IsEqual(NiObject* pkObject)
{
    if (!NiPoint3InterpController::IsEqual(pkObject))
        return false;
    // Just the selected field counts: flag words 0x00 and 0x08 are equal here, although SaveBinary
    // writes the whole word.
    return GetColorField() == static_cast<NiMaterialColorController*>(pkObject)->GetColorField();
}

void NiMaterialColorController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPoint3InterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiMaterialColorController::ms_RTTI.GetName()));
    // GetControllerID gives null for selectors 4 to 7, so a placeholder is shown for them.
    const char* pcID = GetControllerID();
    pkStrings->Add(FormatViewerString("m_eColorField", pcID ? pcID : "NONE"));
}
