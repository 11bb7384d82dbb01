/*
 * Keeps the one piece of state that controllers driven by interpolators share, the
 * manager-controlled bit, and makes the decision that opens their updates. SetManagerControlled
 * writes the bit into the flag word of NiTimeController, and BeginUpdate reads it back to choose
 * between going on at once and asking CanSkipUpdate. Streaming, comparison and cloning pass
 * straight to the base, apart from a byte that a narrow range of file versions adds on load.
 */
#include "engine/animation/NiInterpController.h"

#include "engine/animation/NiInterpolator.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiInterpController, NiTimeController);

namespace
{
constexpr uint32_t kVersionFirstManagerByte = NifStream::MakeVersion(10, 1, 0, 104);
constexpr uint32_t kVersionLastManagerByte = NifStream::MakeVersion(10, 1, 0, 108);
} // namespace

NiInterpController::NiInterpController()
{
    SetManagerControlled(false);
}

NiInterpController::~NiInterpController() = default;

void NiInterpController::ResetKeyTimeRange()
{
    SetLoKeyTime(0.0f);
    SetHiKeyTime(0.0f);
}

const char* NiInterpController::GetControllerID()
{
    return nullptr;
}

void NiInterpController::SetManagerControlled(bool bManagerControlled)
{
    // The other flag bits are written back as they were read. With bit 5 as the mask, flags 0x000C
    // become 0x002C when set and 0x000C again when cleared.
    const uint16_t usFlags = GetFlags();
    SetFlags(static_cast<uint16_t>(bManagerControlled ? (usFlags | ANIMATION_LIBRARY_MASK)
                                                      : (usFlags & ~ANIMATION_LIBRARY_MASK)));
}

bool NiInterpController::BeginUpdate(float fTime, NiInterpolator* pkInterpolator)
{
    if (IsManagerControlled())
    {
        // This path returns before CanSkipUpdate is asked, so fTime plays no part in it.
        SetScaledTime(-FLT_MAX);
        return true;
    }
    // A null interpolator lets the skip stand.
    if (CanSkipUpdate(fTime))
        return pkInterpolator && pkInterpolator->NeedsUpdateEveryFrame();
    return true;
}

void NiInterpController::CopyMembers(NiInterpController* pkDest, CloningProcess& kCloning)
{
    NiTimeController::CopyMembers(pkDest, kCloning);
}

void NiInterpController::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    // Both ends of the range count. Outside it no byte may be taken, or all later reads would be
    // shifted, and the bit stays as the base load left it.
    if (uiVersion >= kVersionFirstManagerByte && uiVersion <= kVersionLastManagerByte)
    {
        uint8_t ucManagerControlled = 0;
        kStream.ReadValue(ucManagerControlled);
        SetManagerControlled(ucManagerControlled != 0);
    }
}

void NiInterpController::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
}

bool NiInterpController::RegisterStreamables(NifStream& kStream)
{
    return NiTimeController::RegisterStreamables(kStream);
}

void NiInterpController::SaveBinary(NifStream& kStream)
{
    NiTimeController::SaveBinary(kStream);
}

bool NiInterpController::IsEqual(NiObject* pkObject)
{
    return NiTimeController::IsEqual(pkObject);
}

void NiInterpController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiInterpController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("IsManagerControlled", IsManagerControlled()));
}
