/*
 * Drives the app-culled flag of a scene object from a bool value over time. Update gets the value
 * from the base class and writes its negation to the flag; GetTargetBoolValue reads the flag back
 * through the same negation, so true means shown in both directions. Loading and linking each add
 * a legacy step after the base class, while saving uses the base class alone.
 */
#include "engine/animation/NiVisController.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiVisController, NiBoolInterpController);
NiImplementCreateObject(NiVisController)

    NiVisController::NiVisController() = default;

NiVisController::~NiVisController() = default;

bool NiVisController::IsCompatibleTarget(NiObjectNET* pkTarget) const
{
    return NiIsKindOf(NiAVObject, pkTarget);
}

void NiVisController::GetTargetBoolValue(bool& rbValue)
{
    // Without a NiAVObject target rbValue is left untouched, so the caller has to initialise it.
    if (const NiAVObject* pkObject = NiDynamicCast(NiAVObject, GetTarget()))
        rbValue = !pkObject->GetAppCulled();
}

void NiVisController::Update(float fTime)
{
    bool bVisible = false;
    // When no value comes back the flag keeps its last state; the initial false is not applied.
    if (!UpdateValue(fTime, bVisible))
        return;
    if (NiAVObject* pkObject = NiDynamicCast(NiAVObject, GetTarget()))
        pkObject->SetAppCulled(!bVisible);
}

NiObject* NiVisController::CreateClone(CloningProcess& kCloning)
{
    NiVisController* pkClone = new NiVisController;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiVisController::LoadBinary(NifStream& kStream)
{
    NiBoolInterpController::LoadBinary(kStream);
    LoadLegacyData(kStream);
}

void NiVisController::LinkObject(NifStream& kStream)
{
    NiBoolInterpController::LinkObject(kStream);
    LinkLegacyData(kStream);
}

bool NiVisController::RegisterStreamables(NifStream& kStream)
{
    return NiBoolInterpController::RegisterStreamables(kStream);
}

void NiVisController::SaveBinary(NifStream& kStream)
{
    NiBoolInterpController::SaveBinary(kStream);
}

bool NiVisController::IsEqual(NiObject* pkObject)
{
    return NiBoolInterpController::IsEqual(pkObject);
}

void NiVisController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBoolInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiVisController::ms_RTTI.GetName()));
}
