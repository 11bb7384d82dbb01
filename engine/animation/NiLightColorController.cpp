/*
 * Drives a light's colours from a point value, taking x, y and z as red, green and blue. The
 * ambient bit in this class's own flag word decides which colour is read for a pose, which are
 * written on update and which ID the controller reports. Update gets its value from UpdateValue
 * and touches the light only when that succeeds. Loading fills the flag word from one of two
 * places, depending on the file version.
 */
#include "engine/animation/NiLightColorController.h"

#include "engine/main/NiLight.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>

NiImplementRTTI(NiLightColorController, NiPoint3InterpController);
NiImplementCreateObject(NiLightColorController)

    namespace
{
    constexpr uint32_t kVersionOwnFlags = NifStream::MakeVersion(10, 0, 1, 2);
}

NiLightColorController::NiLightColorController() = default;

NiLightColorController::~NiLightColorController() = default;

void NiLightColorController::SetAmbient(bool bAmbient)
{
    SetFlagWord(bAmbient ? 1 : 0, AMBIENT_MASK, 0);
}

void NiLightColorController::SetFlagWord(uint16_t usFlags, uint16_t usMask, uint16_t usShift)
{
    // The value is shifted first and then masked, so stray bits can't spill into neighbours.
    // SetAmbient(true) turns 0x0006 into 0x0007, and SetAmbient(false) turns it back.
    m_usFlags = static_cast<uint16_t>((m_usFlags & ~usMask) | ((usFlags << usShift) & usMask));
}

bool NiLightColorController::IsCompatibleTarget(NiObjectNET* pkTarget) const
{
    return NiIsKindOf(NiLight, pkTarget);
}

void NiLightColorController::GetTargetPoint3Value(NiPoint3& rkValue)
{
    rkValue = NiPoint3(0.0f, 0.0f, 0.0f);
    if (const NiLight* pkLight = NiDynamicCast(NiLight, GetTarget()))
    {
        const NiColor& kColor =
            GetAmbient() ? pkLight->GetAmbientColor() : pkLight->GetDiffuseColor();
        rkValue = NiPoint3(kColor.r, kColor.g, kColor.b);
    }
}

const char* NiLightColorController::GetControllerID()
{
    return GetAmbient() ? "Ambient" : "Diffuse";
}

void NiLightColorController::Update(float fTime)
{
    NiPoint3 kValue;
    // Without a value the light keeps its colours and its revision ID.
    if (!UpdateValue(fTime, kValue))
        return;
    NiLight* pkLight = NiDynamicCast(NiLight, GetTarget());
    if (!pkLight)
        return;
    // Interpolated values can leave the colour range: (1.2, 0.5, -0.1) becomes (1, 0.5, 0).
    const NiColor kColor(std::clamp(kValue.x, 0.0f, 1.0f), std::clamp(kValue.y, 0.0f, 1.0f),
                         std::clamp(kValue.z, 0.0f, 1.0f));
    const NiColor kBlack(0.0f, 0.0f, 0.0f);
    // Both branches set all three colours, so nothing remains from before the ambient bit was
    // switched.
    if (GetAmbient())
    {
        pkLight->SetAmbientColor(kColor);
        pkLight->SetDiffuseColor(kBlack);
        pkLight->SetSpecularColor(kBlack);
    }
    else
    {
        pkLight->SetAmbientColor(kBlack);
        pkLight->SetDiffuseColor(kColor);
        pkLight->SetSpecularColor(kColor);
    }
    // The revision ID is raised once for each of the three colours set above.
    for (int i = 0; i < 3; ++i)
        pkLight->IncRevisionID();
}

NiObject* NiLightColorController::CreateClone(CloningProcess& kCloning)
{
    NiLightColorController* pkClone = new NiLightColorController;
    CopyMembers(pkClone, kCloning);
    // The flag word belongs to this class, so the inherited CopyMembers does not carry it over.
    pkClone->m_usFlags = m_usFlags;
    return pkClone;
}

void NiLightColorController::LoadBinary(NifStream& kStream)
{
    NiPoint3InterpController::LoadBinary(kStream);
    // Older files keep these bits in the controller flags, starting at bit 5. Legacy flags 0x0060
    // give 3, so the ambient bit is set; 0x000C gives 0, which means diffuse.
    if (kStream.GetFileVersion() >= kVersionOwnFlags)
        kStream.ReadValue(m_usFlags);
    else
        m_usFlags = static_cast<uint16_t>((kStream.GetLegacyControllerFlags() >> 5) & 0x3F);
    // Comes after the flag word, in stream order, and is completed by LinkLegacyData in
    // LinkObject.
    LoadLegacyData(kStream);
}

void NiLightColorController::LinkObject(NifStream& kStream)
{
    NiPoint3InterpController::LinkObject(kStream);
    LinkLegacyData(kStream);
}

bool NiLightColorController::RegisterStreamables(NifStream& kStream)
{
    return NiPoint3InterpController::RegisterStreamables(kStream);
}

void NiLightColorController::SaveBinary(NifStream& kStream)
{
    NiPoint3InterpController::SaveBinary(kStream);
    // The whole word is written, so bits other than the ambient one are kept too.
    kStream.WriteValue(m_usFlags);
}

bool NiLightColorController::IsEqual(NiObject* pkObject)
{
    if (!NiPoint3InterpController::IsEqual(pkObject))
        return false;
    // Other flag bits don't count: words 0x0001 and 0x0003 compare as equal.
    return GetAmbient() == static_cast<NiLightColorController*>(pkObject)->GetAmbient();
}

void NiLightColorController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPoint3InterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiLightColorController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("Ambient", GetAmbient()));
}
