/*
 * Computes a transform that points one axis of an object at another scene object, with optional
 * tracks for translation, roll and scale. UpdateTransform samples the tracks, gets the world
 * rotation from LookAtRotation, moves it into the parent's space and gathers the parts in
 * m_kTransformValue, which keeps its contents between calls. The object to look at is held as an
 * uncounted pointer or by name: StoreTargetNames swaps the pointer for the name, and
 * BindNamedTargets looks the name up again. The key methods pass their work on to whichever tracks
 * are set.
 */
#include "engine/animation/NiLookAtInterpolator.h"

#include "engine/animation/InterpolatorLinks.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiAVObjectPalette.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>

NiImplementRTTI(NiLookAtInterpolator, NiInterpolator);
NiImplementCreateObject(NiLookAtInterpolator)

NiLookAtInterpolator::NiLookAtInterpolator() = default;

NiLookAtInterpolator::NiLookAtInterpolator(NiAVObject* pkLookAt, uint16_t usAxis, bool bFlip) : m_pkLookAt(pkLookAt)
{
    // Axis and flip share m_usFlags: axis 2 with flip gives (2 << 1) | 1 = 5. The mask keeps two
    // axis bits, so an axis of 4 would be stored as 0.
    SetAxis(usAxis);
    SetFlip(bFlip);
}

NiLookAtInterpolator::~NiLookAtInterpolator() = default;

void NiLookAtInterpolator::SetLookAt(NiAVObject* pkLookAt)
{
    m_pkLookAt = pkLookAt;
    m_pcLookAtName.reset();
}

Matrix33 NiLookAtInterpolator::LookAtRotation(const NiPoint3& kFrom, const NiPoint3& kTo, uint16_t usAxis, bool bFlip,
                                              bool bDownUp)
{
    NiPoint3 kD = kTo - kFrom;
    // The length is tested before Normalize, since a near-zero vector has no usable direction. The
    // limit is on the squared length, so it is a distance of about 0.03.
    if (kD.SquaredLength() < 0.001f)
        return Matrix33::IDENTITY;
    kD.Normalize();
    NiPoint3 kUp(0, 0, 1);
    // fB is the dot product of the direction and the up vector; with up as (0, 0, 1) that is just
    // z. It becomes y when the up vector changes below.
    float fB = kD.z;
    const bool bUp = kD.z > 0.999f && kD.z < 1.001f;
    const bool bDown = kD.z > -1.001f && kD.z < -0.999f;
    // A direction parallel to the up vector leaves nothing after the projection below, so another
    // up vector is needed there. Straight down is included only when the caller asks for it
    // through bDownUp.
    if (bUp || (bDownUp && bDown))
    {
        kUp = NiPoint3(0, 1, 0);
        fB = kD.y;
    }
    // Taking away the part of up that lies along the direction leaves a vector at right angles to
    // it. For direction (0.6, 0, 0.8), fB is 0.8 and the difference is (-0.48, 0, 0.36), which
    // normalizes to (-0.8, 0, 0.6).
    NiPoint3 kU = kUp - kD * fB;
    kU.Normalize();
    // Without flip the chosen axis gets the reversed direction, so it points away from kTo; with
    // flip it points at kTo. kU is the same for either sign.
    if (!bFlip)
        kD = -kD;
    const NiPoint3 kV = kU.Cross(kD);
    Matrix33 kM;
    // The direction goes into the column of the chosen axis. The minus signs on kV and kU keep
    // each frame right-handed, so the matrix stays a rotation and not a mirror image; swapping
    // columns means working the signs out again.
    switch (usAxis)
    {
    case X:
        kM.FromColumns(kD, kU, -kV);
        break;
    case Y:
        kM.FromColumns(kV, kD, -kU);
        break;
    default:
        // Axis 3 has no frame of its own; it is treated as Z.
        kM.FromColumns(kV, kU, kD);
        break;
    }
    return kM;
}

bool NiLookAtInterpolator::UpdateTransform(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue)
{
    NiAVObject* pkObject = NiDynamicCast(NiAVObject, pkTarget);
    // Without an object to look at, or a scene object to turn, both the caller's value and the
    // stored one are made invalid. A track that fails further down invalidates just the stored
    // value and leaves rkValue unwritten, so callers must go by the return value.
    if (!m_pkLookAt || !pkObject)
    {
        rkValue.MakeInvalid();
        m_kTransformValue.MakeInvalid();
        return false;
    }
    const NiPoint3 kTargetPoint = m_pkLookAt->GetWorldTranslate();

    // The direction is measured from where the translation track puts the object at this time, not
    // from where it stands now. With no track the current local translation is used for the
    // direction, and the translation in m_kTransformValue is left as it was.
    NiPoint3 kLocal = pkObject->GetTranslate();
    if (m_spTranslate)
    {
        if (!m_spTranslate->UpdatePoint3(fTime, pkObject, kLocal))
        {
            m_kTransformValue.MakeInvalid();
            return false;
        }
        m_kTransformValue.SetTranslate(kLocal);
    }

    Matrix33 kParentRotate = Matrix33::IDENTITY;
    NiPoint3 kWorld = kLocal;
    if (NiNode* pkParent = pkObject->GetParent())
    {
        kParentRotate = pkParent->GetWorldRotate();
        kWorld = kParentRotate * kLocal * pkParent->GetWorldScale() + pkParent->GetWorldTranslate();
    }

    Matrix33 kRotate = Matrix33::IDENTITY;
    // When the object nearly coincides with its target the local rotation stays the identity, and
    // the roll track is not sampled.
    if ((kTargetPoint - kWorld).SquaredLength() >= 0.001f)
    {
        kRotate = kParentRotate.Transpose() * LookAtRotation(kWorld, kTargetPoint, GetAxis(), GetFlip(), true);
        if (m_spRoll)
        {
            float fRoll = 0.0f;
            if (!m_spRoll->UpdateFloat(fTime, pkObject, fRoll))
            {
                m_kTransformValue.MakeInvalid();
                return false;
            }
            Matrix33 kZ;
            kZ.MakeZRotation(-fRoll);
            // Multiplying on the right applies the roll first, about the object's own Z, before
            // the look-at rotation. The other order would roll it about the parent's Z.
            kRotate = kRotate * kZ;
        }
    }
    Quaternion kQuat;
    kQuat.FromRotation(kRotate);
    m_kTransformValue.SetRotate(kQuat);

    if (m_spScale)
    {
        float fScale = 0.0f;
        if (!m_spScale->UpdateFloat(fTime, pkObject, fScale))
        {
            m_kTransformValue.MakeInvalid();
            return false;
        }
        m_kTransformValue.SetScale(fScale);
    }

    if (m_kTransformValue.IsInvalid())
    {
        rkValue.MakeInvalid();
        return false;
    }
    // The caller's value and m_fLastTime change together, once every track that is set has
    // succeeded.
    rkValue = m_kTransformValue;
    m_fLastTime = fTime;
    return true;
}

// ---- key data --------------------------------------------------------------------------------

void NiLookAtInterpolator::CollapseKeys()
{
    for (NiInterpolator* pk : Tracks())
    {
        if (pk)
            pk->CollapseKeys();
    }
}

void NiLookAtInterpolator::GetKeyTimeRange(float& rfBegin, float& rfEnd) const
{
    // The reversed limits let the first usable track set both ends. If none does, begin is still
    // greater than end and the range becomes 0 to 0.
    float fBegin = FLT_MAX;
    float fEnd = -FLT_MAX;
    for (NiInterpolator* pk : Tracks())
    {
        if (!pk)
            continue;
        float fStart = 0.0f, fStop = 0.0f;
        pk->GetKeyTimeRange(fStart, fStop);
        // A track whose range has no length is skipped, so that it cannot stretch the result.
        // Ranges 0 to 2, 1 to 5 and 7 to 7 give 0 to 5.
        if (fStart == fStop)
            continue;
        fBegin = std::min(fBegin, fStart);
        fEnd = std::max(fEnd, fStop);
    }
    if (fBegin > fEnd)
    {
        fBegin = 0.0f;
        fEnd = 0.0f;
    }
    rfBegin = fBegin;
    rfEnd = fEnd;
}

void NiLookAtInterpolator::EnsureKeysAtRange(float fStart, float fEnd)
{
    for (NiInterpolator* pk : Tracks())
    {
        if (pk)
            pk->EnsureKeysAtRange(fStart, fEnd);
    }
}

NiInterpolator* NiLookAtInterpolator::CopyForTimeRange(float fStart, float fEnd)
{
    // The cast needs the base method to return a NiLookAtInterpolator. Tracks that are set are
    // then replaced in the copy by their own copies for the range.
    NiLookAtInterpolator* pkCopy = static_cast<NiLookAtInterpolator*>(NiInterpolator::CopyForTimeRange(fStart, fEnd));
    if (m_spTranslate)
        pkCopy->m_spTranslate = m_spTranslate->CopyForTimeRange(fStart, fEnd);
    if (m_spRoll)
        pkCopy->m_spRoll = m_spRoll->CopyForTimeRange(fStart, fEnd);
    if (m_spScale)
        pkCopy->m_spScale = m_spScale->CopyForTimeRange(fStart, fEnd);
    return pkCopy;
}

bool NiLookAtInterpolator::BindNamedTargets(NiAVObjectPalette* pkPalette)
{
    // An object that is already bound counts as success and the palette is not searched. A failed
    // search keeps the name, so binding can be tried again with another palette.
    if (m_pkLookAt)
        return true;
    if (!pkPalette || !m_pcLookAtName)
        return false;
    NiAVObject* pkFound = pkPalette->GetAVObject(m_pcLookAtName.get());
    if (!pkFound)
        return false;
    SetLookAt(pkFound);
    return true;
}

bool NiLookAtInterpolator::StoreTargetNames()
{
    if (m_pkLookAt && m_pkLookAt->GetName())
    {
        // The name is copied before the pointer is dropped, so it does not depend on the object
        // living on. With no bound object, or one without a name, any stored name is cleared and
        // the result is false.
        m_pcLookAtName = NiCopyText(m_pkLookAt->GetName());
        m_pkLookAt = nullptr;
        return true;
    }
    m_pcLookAtName.reset();
    return false;
}

// ---- cloning ---------------------------------------------------------------------------------

NiObject* NiLookAtInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiLookAtInterpolator* pkClone = new NiLookAtInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiLookAtInterpolator::CopyMembers(NiLookAtInterpolator* pkDest, CloningProcess& kCloning)
{
    NiInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_usFlags = m_usFlags;
    // For now the clone points at the original's look-at object; ProcessClone redirects it if that
    // object has a clone.
    pkDest->m_pkLookAt = m_pkLookAt;
    pkDest->m_kTransformValue = m_kTransformValue;
    if (m_spTranslate)
        pkDest->m_spTranslate = static_cast<NiInterpolator*>(m_spTranslate->GetOrCreateClone(kCloning));
    if (m_spRoll)
        pkDest->m_spRoll = static_cast<NiInterpolator*>(m_spRoll->GetOrCreateClone(kCloning));
    if (m_spScale)
        pkDest->m_spScale = static_cast<NiInterpolator*>(m_spScale->GetOrCreateClone(kCloning));
}

void NiLookAtInterpolator::ProcessClone(CloningProcess& kCloning)
{
    NiInterpolator::ProcessClone(kCloning);
    NiObject* pkCloneObject = nullptr;
    if (!kCloning.GetCloneMap().GetAt(this, pkCloneObject) || !pkCloneObject)
        return;
    NiObject* pkLookAtClone = nullptr;
    if (m_pkLookAt && kCloning.GetCloneMap().GetAt(m_pkLookAt, pkLookAtClone) && pkLookAtClone)
        static_cast<NiLookAtInterpolator*>(pkCloneObject)->m_pkLookAt = static_cast<NiAVObject*>(pkLookAtClone);
}

// ---- streaming -------------------------------------------------------------------------------

void NiLookAtInterpolator::LoadBinary(NifStream& kStream)
{
    NiInterpolator::LoadBinary(kStream);
    kStream.ReadValue(m_usFlags);
    NiObject* pkLookAt = kStream.ReadLinkedObject();
    // A link to an object of another class leaves the pointer null and is reported; a null link is
    // accepted without a report.
    m_pkLookAt = NiDynamicCast(NiAVObject, pkLookAt);
    if (pkLookAt && !m_pkLookAt)
        kStream.ReportBadData("a look-at interpolator's target link names another class");
    m_pcLookAtName = kStream.ReadString();
    m_kTransformValue.LoadBinary(kStream);
    // The tracks must be read in the order SaveBinary writes them: translation, roll, scale. A
    // rejected link leaves its track unset. Links are turned into objects here, which is why
    // LinkObject has just the base class to call.
    for (NiInterpolatorPtr* pspTrack : {&m_spTranslate, &m_spRoll, &m_spScale})
    {
        NiObject* pkTrack = kStream.ReadLinkedObject();
        NiInterpolator* pkInterpolator = NiDynamicCast(NiInterpolator, pkTrack);
        if (pkTrack && !pkInterpolator)
            kStream.ReportBadData("a look-at interpolator's track link names another class");
        // A track that leads back here would hold this interpolator for ever.
        else if (pkInterpolator && InterpolatorLinks::Reaches(pkInterpolator, this))
            kStream.ReportBadData("a look-at interpolator's track leads back to it");
        else
            *pspTrack = pkInterpolator;
    }
}

void NiLookAtInterpolator::LinkObject(NifStream& kStream)
{
    NiInterpolator::LinkObject(kStream);
}

bool NiLookAtInterpolator::RegisterStreamables(NifStream& kStream)
{
    if (!NiInterpolator::RegisterStreamables(kStream))
        return false;
    for (NiInterpolator* pk : Tracks())
    {
        if (pk)
            pk->RegisterStreamables(kStream);
    }
    return true;
}

void NiLookAtInterpolator::SaveBinary(NifStream& kStream)
{
    NiInterpolator::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.SaveLinkID(m_pkLookAt);
    kStream.WriteString(m_pcLookAtName.get());
    m_kTransformValue.SaveBinary(kStream);
    kStream.SaveLinkID(m_spTranslate);
    kStream.SaveLinkID(m_spRoll);
    kStream.SaveLinkID(m_spScale);
}

bool NiLookAtInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiInterpolator::IsEqual(pkObject))
        return false;
    NiLookAtInterpolator* pkOther = static_cast<NiLookAtInterpolator*>(pkObject);
    // Two null pointers are equal and one null is not; otherwise the objects are compared by
    // content, so separate but matching tracks count as equal. The stored name is not compared.
    auto Equal = [](NiObject* pkA, NiObject* pkB) { return (!pkA && !pkB) || (pkA && pkB && pkA->IsEqual(pkB)); };
    return m_usFlags == pkOther->m_usFlags && Equal(m_pkLookAt, pkOther->m_pkLookAt) &&
           m_kTransformValue == pkOther->m_kTransformValue && Equal(m_spTranslate, pkOther->m_spTranslate) &&
           Equal(m_spRoll, pkOther->m_spRoll) && Equal(m_spScale, pkOther->m_spScale);
}

void NiLookAtInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiLookAtInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerPointer("m_pkLookAt", m_pkLookAt));
    m_kTransformValue.GetViewerStrings(pkStrings);
    for (NiInterpolator* pk : Tracks())
    {
        if (pk)
            pk->GetViewerStrings(pkStrings);
    }
}
