/*
 * Each update turns the target so that one of its axes lies along the line to m_pkLookAt, using
 * the rotation from NiLookAtInterpolator::LookAtRotation and storing it as the target's local
 * rotation. One flag word holds both the flip bit and the axis. The look-at pointer is uncounted:
 * loading reads a link id first and resolves it in LinkObject, and cloning redirects it in
 * ProcessClone.
 */
#include "engine/animation/NiLookAtController.h"

#include "engine/animation/NiLookAtInterpolator.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiLookAtController, NiTimeController);
NiImplementCreateObject(NiLookAtController)

NiLookAtController::NiLookAtController() = default;

NiLookAtController::~NiLookAtController() = default;

void NiLookAtController::Update(float)
{
    NiAVObject* pkTarget = NiDynamicCast(NiAVObject, GetTarget());
    if (!m_pkLookAt || !pkTarget || !GetActive())
        return;
    const NiPoint3& kLocal = pkTarget->GetTranslate();
    // The world position is rebuilt from the parent's world transform and the current local
    // translation, so the target's own world transform need not be up to date. Without a parent,
    // local and world space are the same.
    Matrix33 kParentRotate = Matrix33::IDENTITY;
    NiPoint3 kWorld = kLocal;
    if (NiNode* pkParent = pkTarget->GetParent())
    {
        kParentRotate = pkParent->GetWorldRotate();
        kWorld = kParentRotate * kLocal * pkParent->GetWorldScale() + pkParent->GetWorldTranslate();
    }
    const NiPoint3 kTargetPoint = m_pkLookAt->GetWorldTranslate();
    if ((kTargetPoint - kWorld).SquaredLength() < 0.001f)
    {
        pkTarget->SetRotate(Matrix33::IDENTITY);
        return;
    }
    // World rotation is parent times local, so the parent's transpose, which is the inverse of a
    // rotation, brings the result into the parent's space.
    pkTarget->SetRotate(kParentRotate.Transpose() *
                        NiLookAtInterpolator::LookAtRotation(kWorld, kTargetPoint, GetAxis(), GetFlip(), false));
}

bool NiLookAtController::TargetIsRequiredType() const
{
    return NiIsKindOf(NiAVObject, GetTarget());
}

NiObject* NiLookAtController::CreateClone(CloningProcess& kCloning)
{
    NiLookAtController* pkClone = new NiLookAtController;
    NiTimeController::CopyMembers(pkClone, kCloning);
    pkClone->m_usLookAtFlags = m_usLookAtFlags;
    pkClone->m_pkLookAt = m_pkLookAt;
    return pkClone;
}

void NiLookAtController::ProcessClone(CloningProcess& kCloning)
{
    NiTimeController::ProcessClone(kCloning);
    NiObject* pkCloneObject = nullptr;
    // CreateClone leaves the clone looking at the original's object. It is redirected here if that
    // object was cloned too; otherwise both look at the same one.
    if (!kCloning.GetCloneMap().GetAt(this, pkCloneObject) || !pkCloneObject)
        return;
    NiObject* pkLookAtClone = nullptr;
    if (m_pkLookAt && kCloning.GetCloneMap().GetAt(m_pkLookAt, pkLookAtClone) && pkLookAtClone)
        static_cast<NiLookAtController*>(pkCloneObject)->m_pkLookAt = static_cast<NiAVObject*>(pkLookAtClone);
}

void NiLookAtController::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
    // Older files keep the flip and axis in bits 5 to 7 of the general controller flags. For
    // example, 0xA0 >> 5 gives 5: flip set, axis 2.
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(10, 0, 1, 2))
        kStream.ReadValue(m_usLookAtFlags);
    else
        m_usLookAtFlags = static_cast<uint16_t>((kStream.GetLegacyControllerFlags() & 0xFF) >> 5);
    kStream.ReadLinkID();
}

void NiLookAtController::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
    m_pkLookAt = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
}

bool NiLookAtController::RegisterStreamables(NifStream& kStream)
{
    if (!NiTimeController::RegisterStreamables(kStream))
        return false;
    if (m_pkLookAt)
        m_pkLookAt->RegisterStreamables(kStream);
    return true;
}

void NiLookAtController::SaveBinary(NifStream& kStream)
{
    NiTimeController::SaveBinary(kStream);
    kStream.WriteValue(m_usLookAtFlags);
    kStream.SaveLinkID(m_pkLookAt);
}

bool NiLookAtController::IsEqual(NiObject* pkObject)
{
    if (!NiTimeController::IsEqual(pkObject))
        return false;
    NiLookAtController* pkOther = static_cast<NiLookAtController*>(pkObject);
    if (m_usLookAtFlags != pkOther->m_usLookAtFlags)
        return false;
    if (!m_pkLookAt || !pkOther->m_pkLookAt)
        return !m_pkLookAt && !pkOther->m_pkLookAt;
    return m_pkLookAt->IsEqual(pkOther->m_pkLookAt);
}

void NiLookAtController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiLookAtController::ms_RTTI.GetName()));
}
