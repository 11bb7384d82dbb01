/*
 * Drives the alpha of a NiMaterialProperty from the value its base class computes. Update asks
 * UpdateValue for the value at the given time and writes it to the target, while
 * GetTargetFloatValue reads the present alpha back. Streaming and comparison are left to the base
 * class, apart from the extra legacy data step in loading and linking.
 */
#include "engine/animation/NiAlphaController.h"

#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiAlphaController, NiFloatInterpController);
NiImplementCreateObject(NiAlphaController)

    NiAlphaController::NiAlphaController() = default;

NiAlphaController::~NiAlphaController() = default;

bool NiAlphaController::IsCompatibleTarget(NiObjectNET* pkTarget) const
{
    return NiIsKindOf(NiMaterialProperty, pkTarget);
}

// Leaves rfValue as the caller set it when the target is no material.
void NiAlphaController::GetTargetFloatValue(float& rfValue)
{
    if (const NiMaterialProperty* pkMaterial = NiDynamicCast(NiMaterialProperty, GetTarget()))
        rfValue = pkMaterial->GetAlpha();
}

void NiAlphaController::Update(float fTime)
{
    float fValue = 0.0f;
    // When no value is delivered, the material keeps its alpha.
    if (!UpdateValue(fTime, fValue))
        return;
    if (NiMaterialProperty* pkMaterial = NiDynamicCast(NiMaterialProperty, GetTarget()))
        pkMaterial->SetAlpha(fValue);
}

NiObject* NiAlphaController::CreateClone(CloningProcess& kCloning)
{
    NiAlphaController* pkClone = new NiAlphaController;
    // The class adds no fields, so the inherited copy fills the whole clone.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiAlphaController::LoadBinary(NifStream& kStream)
{
    NiFloatInterpController::LoadBinary(kStream);
    LoadLegacyData(kStream);
}

void NiAlphaController::LinkObject(NifStream& kStream)
{
    NiFloatInterpController::LinkObject(kStream);
    LinkLegacyData(kStream);
}

bool NiAlphaController::RegisterStreamables(NifStream& kStream)
{
    return NiFloatInterpController::RegisterStreamables(kStream);
}

void NiAlphaController::SaveBinary(NifStream& kStream)
{
    NiFloatInterpController::SaveBinary(kStream);
}

bool NiAlphaController::IsEqual(NiObject* pkObject)
{
    return NiFloatInterpController::IsEqual(pkObject);
}

void NiAlphaController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiFloatInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiAlphaController::ms_RTTI.GetName()));
}
