/*
 * Moves a scene object by the result of a path interpolator and streams that interpolator's
 * settings as fields of its own. Update evaluates the interpolator at the scaled time and writes
 * the translation, plus the rotation when following is on. The interpolator is created with the
 * controller and used without null checks, so m_spPath must stay set. Loading takes two steps:
 * LoadBinary sets the scalar settings, then LinkObject attaches the key data, which relies on the
 * flags being in place.
 */
#include "engine/animation/NiPathController.h"

#include "engine/animation/NiQuatTransform.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiPathController, NiTimeController);
NiImplementCreateObject(NiPathController)

NiPathController::NiPathController() : m_spPath(new NiPathInterpolator) {}

NiPathController::~NiPathController() = default;

void NiPathController::Update(float fTime)
{
    NiAVObject* pkTarget = NiDynamicCast(NiAVObject, GetTarget());
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    // Both channels need keys, and uiCount is reused, so it is tested after each call. Keep
    // CanSkipUpdate ahead of GetScaledTime below: it is the one call here that receives fTime,
    // while GetScaledTime takes no argument.
    if (!pkTarget || !m_spPath->GetPathKeys(uiCount, uiType, ucStride) || uiCount == 0 ||
        !m_spPath->GetProgressKeys(uiCount, uiType, ucStride) || uiCount == 0 || CanSkipUpdate(fTime))
        return;
    NiQuatTransform kValue;
    if (!m_spPath->UpdateTransform(GetScaledTime(), pkTarget, kValue))
        return;
    if (m_spPath->GetFollow() && kValue.IsRotateValid())
        pkTarget->SetRotate(kValue.GetRotate().ToRotationMatrix());
    // Needs no validity test, because UpdateTransform sets a translation whenever it returns true.
    // Scale is left alone.
    pkTarget->SetTranslate(kValue.GetTranslate());
}

bool NiPathController::TargetIsRequiredType() const
{
    return NiIsKindOf(NiAVObject, GetTarget());
}

void NiPathController::ReplaceProgressKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    m_spPath->ReplaceProgressKeys(pkKeys, uiCount, uiType);
    float fBegin, fEnd;
    m_spPath->GetKeyTimeRange(fBegin, fEnd);
    // Channel 1 is the progress channel. Without keys in it the controller keeps its former range
    // instead of taking the 0 to 0 that GetKeyTimeRange reports.
    if (m_spPath->GetKeyCount(1) > 0)
    {
        SetLoKeyTime(fBegin);
        SetHiKeyTime(fEnd);
    }
}

NiObject* NiPathController::CreateClone(CloningProcess& kCloning)
{
    NiPathController* pkClone = new NiPathController;
    NiTimeController::CopyMembers(pkClone, kCloning);
    // Replaces the interpolator that the clone's constructor made; the smart pointer releases that
    // one.
    pkClone->m_spPath = static_cast<NiPathInterpolator*>(m_spPath->CreateClone(kCloning));
    return pkClone;
}

void NiPathController::ProcessClone(CloningProcess& kCloning)
{
    NiTimeController::ProcessClone(kCloning);
    m_spPath->ProcessClone(kCloning);
}

void NiPathController::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
    uint16_t usFlags = 0;
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(10, 0, 1, 2))
        kStream.ReadValue(usFlags);
    else
        usFlags = static_cast<uint16_t>(kStream.GetLegacyControllerFlags() >> 5);
    int32_t iBankDir = 1;
    float fMaxBankAngle = 0.0f;
    float fSmoothing = 0.0f;
    int16_t sFollowAxis = 0;
    kStream.ReadValue(iBankDir);
    kStream.ReadValue(fMaxBankAngle);
    kStream.ReadValue(fSmoothing);
    kStream.ReadValue(sFollowAxis);
    m_spPath->SetPathFlags(usFlags);
    m_spPath->SetBankDir(iBankDir);
    m_spPath->SetMaxBankAngle(fMaxBankAngle);
    m_spPath->SetSmoothing(fSmoothing);
    m_spPath->SetFollowAxis(sFollowAxis);
    // The path link comes first, then the progress link; LinkObject has to resolve them in this
    // order.
    kStream.ReadLinkID();
    kStream.ReadLinkID();
}

void NiPathController::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
    NiPosData* pkPath = static_cast<NiPosData*>(kStream.ResolveNextLink(&NiPosData::ms_RTTI));
    NiFloatData* pkProgress = static_cast<NiFloatData*>(kStream.ResolveNextLink(&NiFloatData::ms_RTTI));
    // Going through AttachData, not plain pointer assignment, also refreshes the curve length and
    // curvature for the loaded keys.
    m_spPath->AttachData(pkPath, pkProgress);
}

// The interpolator itself is not registered, since its settings are written inside this
// controller; its data objects are, so that the links to them can be saved.
bool NiPathController::RegisterStreamables(NifStream& kStream)
{
    if (!NiTimeController::RegisterStreamables(kStream))
        return false;
    if (m_spPath->GetPathData())
        m_spPath->GetPathData()->RegisterStreamables(kStream);
    if (m_spPath->GetProgressData())
        m_spPath->GetProgressData()->RegisterStreamables(kStream);
    return true;
}

void NiPathController::SaveBinary(NifStream& kStream)
{
    NiTimeController::SaveBinary(kStream);
    kStream.WriteValue(m_spPath->GetPathFlags());
    kStream.WriteValue(m_spPath->GetBankDir());
    kStream.WriteValue(m_spPath->GetMaxBankAngle());
    kStream.WriteValue(m_spPath->GetSmoothing());
    kStream.WriteValue(m_spPath->GetFollowAxis());
    kStream.SaveLinkID(m_spPath->GetPathData());
    kStream.SaveLinkID(m_spPath->GetProgressData());
}

bool NiPathController::IsEqual(NiObject* pkObject)
{
    if (!NiTimeController::IsEqual(pkObject))
        return false;
    return m_spPath->IsEqual(static_cast<NiPathController*>(pkObject)->m_spPath);
}

void NiPathController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPathController::ms_RTTI.GetName()));
}
