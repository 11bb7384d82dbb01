/*
 * Implements a controller around one interpolator reference, which may be null: each method that
 * calls into it tests it first. Queries by index or ID ignore their argument and refer to that one
 * interpolator. Cloning, registering, comparing and listing handle the base part first and then
 * pass on to the interpolator, while its link is read in LoadBinary itself, right after the base
 * data.
 */
#include "engine/animation/NiSingleInterpController.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiSingleInterpController, NiInterpController);

namespace
{
// Blocks of earlier files have no link at this place; reading one would shift every field that
// follows.
constexpr uint32_t kVersionInterpolatorLink = NifStream::MakeVersion(10, 1, 0, 104);
}

NiSingleInterpController::NiSingleInterpController() = default;

NiSingleInterpController::~NiSingleInterpController() = default;

bool NiSingleInterpController::HasCompatibleTarget() const
{
    return IsCompatibleTarget(GetTarget());
}

uint16_t NiSingleInterpController::GetInterpolatorCount() const
{
    return 1;
}

const char* NiSingleInterpController::GetInterpolatorID(uint16_t)
{
    // With a single interpolator no ID is needed to tell it apart, and GetInterpolatorIndex
    // answers 0 for whatever ID it gets.
    return nullptr;
}

uint16_t NiSingleInterpController::GetInterpolatorIndex(const char*) const
{
    return 0;
}

NiInterpolator* NiSingleInterpController::GetInterpolator(uint16_t) const
{
    return m_spInterpolator;
}

void NiSingleInterpController::SetInterpolator(NiInterpolator* pkInterpolator, uint16_t)
{
    m_spInterpolator = pkInterpolator;
}

void NiSingleInterpController::ResetKeyTimeRange()
{
    // Clearing both ends first leaves the range 0 to 0 when there is no interpolator, instead of
    // the range of one since removed.
    SetLoKeyTime(0.0f);
    SetHiKeyTime(0.0f);
    if (m_spInterpolator)
    {
        float fLo = 0.0f;
        float fHi = 0.0f;
        m_spInterpolator->GetKeyTimeRange(fLo, fHi);
        SetLoKeyTime(fLo);
        SetHiKeyTime(fHi);
    }
}

void NiSingleInterpController::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (m_spInterpolator)
        m_spInterpolator->EnsureKeysAtRange(fStart, fEnd);
}

void NiSingleInterpController::CopyMembers(NiSingleInterpController* pkDest,
                                           CloningProcess& kCloning)
{
    NiInterpController::CopyMembers(pkDest, kCloning);
    // Both controllers would drive the same interpolator if the pointer were copied. A null one
    // leaves the destination's pointer as it is.
    if (m_spInterpolator)
        pkDest->m_spInterpolator = static_cast<NiInterpolator*>(m_spInterpolator->CreateClone(kCloning));
}

void NiSingleInterpController::ProcessClone(CloningProcess& kCloning)
{
    NiInterpController::ProcessClone(kCloning);
    if (m_spInterpolator)
        m_spInterpolator->ProcessClone(kCloning);
}

void NiSingleInterpController::LoadBinary(NifStream& kStream)
{
    NiInterpController::LoadBinary(kStream);
    if (kStream.GetFileVersion() >= kVersionInterpolatorLink)
    {
        NiObject* pkObject = kStream.ReadLinkedObject();
        // A null link is accepted quietly. Only an object that is not an NiInterpolator is
        // reported, and the member then stays null.
        m_spInterpolator = NiDynamicCast(NiInterpolator, pkObject);
        if (pkObject && !m_spInterpolator)
            kStream.ReportBadData("a controller's interpolator link names another class");
    }
}

void NiSingleInterpController::LinkObject(NifStream& kStream)
{
    NiInterpController::LinkObject(kStream);
}

bool NiSingleInterpController::RegisterStreamables(NifStream& kStream)
{
    if (!NiInterpController::RegisterStreamables(kStream))
        return false;
    // Reached only when the base accepted this controller. The interpolator's own answer does not
    // change the result.
    if (m_spInterpolator)
        m_spInterpolator->RegisterStreamables(kStream);
    return true;
}

void NiSingleInterpController::SaveBinary(NifStream& kStream)
{
    NiInterpController::SaveBinary(kStream);
    kStream.SaveLinkID(m_spInterpolator);
}

bool NiSingleInterpController::IsEqual(NiObject* pkObject)
{
    if (!NiInterpController::IsEqual(pkObject))
        return false;
    NiSingleInterpController* pkOther = static_cast<NiSingleInterpController*>(pkObject);
    // Two missing interpolators are equal and one missing is a difference; otherwise the contents
    // decide, not the pointers.
    if (!m_spInterpolator || !pkOther->m_spInterpolator)
        return !m_spInterpolator && !pkOther->m_spInterpolator;
    return m_spInterpolator->IsEqual(pkOther->m_spInterpolator);
}

void NiSingleInterpController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSingleInterpController::ms_RTTI.GetName()));
    if (m_spInterpolator)
        m_spInterpolator->GetViewerStrings(pkStrings);
}
