/*
 * Builds a transform from up to three curves, with the stored transform supplying the parts that
 * have none. UpdateTransform normalises the time once, evaluates each channel that has a handle
 * and writes the results into the stored transform, which therefore serves as pose, cache and last
 * result at once. Each part carries its own validity, so a transform may be only partly filled.
 * The channel numbers select the dimension, the handle and the validity test, and these must agree
 * with the enum.
 */
#include "engine/animation/NiBSplineTransformInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBSplineTransformInterpolator, NiBSplineInterpolator);
NiImplementCreateObject(NiBSplineTransformInterpolator)

    NiBSplineTransformInterpolator::NiBSplineTransformInterpolator()
{
    // With no valid part, updates return false until a pose is set or a curve is evaluated.
    m_kTransformValue.MakeInvalid();
}

NiBSplineTransformInterpolator::NiBSplineTransformInterpolator(const NiQuatTransform& kPose)
    : m_kTransformValue(kPose)
{
}

NiBSplineTransformInterpolator::NiBSplineTransformInterpolator(NiBSplineData* pkData,
                                                               uint32_t uiTransHandle,
                                                               uint32_t uiRotHandle,
                                                               uint32_t uiScaleHandle,
                                                               NiBSplineBasisData* pkBasisData)
    : NiBSplineInterpolator(pkData, pkBasisData), m_kTransCPHandle(uiTransHandle),
      m_kRotCPHandle(uiRotHandle), m_kScaleCPHandle(uiScaleHandle)
{
    // Each part becomes valid when its curve is first evaluated. A part given INVALID_HANDLE stays
    // invalid unless a pose is set for it.
    m_kTransformValue.MakeInvalid();
}

NiBSplineTransformInterpolator::~NiBSplineTransformInterpolator() = default;

uint32_t NiBSplineTransformInterpolator::GetDimension(uint16_t usChannel) const
{
    // Indexed by Channel, so the order must follow the enum: position, rotation, scale.
    static const uint32_t s_auiDimensions[3] = {3, 4, 1};
    return usChannel < 3 ? s_auiDimensions[usChannel] : 0;
}

uint32_t NiBSplineTransformInterpolator::GetDegree(uint16_t usChannel) const
{
    return usChannel < 3 ? 3 : 0;
}

bool NiBSplineTransformInterpolator::IsChannelPosed(uint16_t usChannel) const
{
    // Lacking a curve is not enough to be posed: the stored part must be valid as well. A channel
    // can thus be neither animated nor posed, and then it adds nothing to the result.
    if (GetControlPointCount(usChannel) != 0)
        return false;
    switch (usChannel)
    {
    case POSITION:
        return m_kTransformValue.IsTranslateValid();
    case ROTATION:
        return m_kTransformValue.IsRotateValid();
    case SCALE:
        return m_kTransformValue.IsScaleValid();
    default:
        return false;
    }
}

uint32_t NiBSplineTransformInterpolator::GetControlHandle(uint16_t usChannel) const
{
    switch (usChannel)
    {
    case POSITION:
        return m_kTransCPHandle;
    case ROTATION:
        return m_kRotCPHandle;
    case SCALE:
        return m_kScaleCPHandle;
    default:
        // The base class reads this as a channel without a curve, so its count is 0 and its
        // evaluation returns false.
        return INVALID_HANDLE;
    }
}

void NiBSplineTransformInterpolator::SetControlHandle(uint32_t uiHandle, uint16_t usChannel)
{
    switch (usChannel)
    {
    case POSITION:
        m_kTransCPHandle = uiHandle;
        break;
    case ROTATION:
        m_kRotCPHandle = uiHandle;
        break;
    case SCALE:
        m_kScaleCPHandle = uiHandle;
        break;
    default:
        break;
    }
}

void NiBSplineTransformInterpolator::SetPoseValue(const NiQuatTransform& kPose)
{
    m_kTransformValue = kPose;
    // With data, all three curves go, even for parts that kPose leaves invalid; such a part then
    // has neither a curve nor a value. Without data no curve can be evaluated, so the handles may
    // stay.
    if (m_spData)
    {
        m_kTransCPHandle = INVALID_HANDLE;
        m_kRotCPHandle = INVALID_HANDLE;
        m_kScaleCPHandle = INVALID_HANDLE;
        m_spData = nullptr;
    }
}

void NiBSplineTransformInterpolator::SetPoseTranslate(const NiPoint3& kTranslate)
{
    m_kTransformValue.SetTranslate(kTranslate);
    // The pool is kept because the other two channels may still draw on it. Clearing this handle
    // stops the next update from overwriting the posed part.
    if (m_spData)
        m_kTransCPHandle = INVALID_HANDLE;
}

void NiBSplineTransformInterpolator::SetPoseRotate(const Quaternion& kRotate)
{
    m_kTransformValue.SetRotate(kRotate);
    if (m_spData)
        m_kRotCPHandle = INVALID_HANDLE;
}

void NiBSplineTransformInterpolator::SetPoseScale(float fScale)
{
    m_kTransformValue.SetScale(fScale);
    if (m_spData)
        m_kScaleCPHandle = INVALID_HANDLE;
}

bool NiBSplineTransformInterpolator::UpdateTransform(float fTime, NiObjectNET*,
                                                     NiQuatTransform& rkValue)
{
    // A new time evaluates the curves; a repeated one goes straight to the stored transform.
    if (fTime != GetLastTime())
    {
        const float fT = NormalizedTime(fTime);
        // Sized for rotation, the largest channel, and reused by all three. Each result is copied
        // out before the next evaluation overwrites it.
        float afValue[4];
        if (m_kTransCPHandle != INVALID_HANDLE && EvaluateChannel(POSITION, fT, afValue))
            m_kTransformValue.SetTranslate(NiPoint3(afValue[0], afValue[1], afValue[2]));
        if (m_kRotCPHandle != INVALID_HANDLE && EvaluateChannel(ROTATION, fT, afValue))
        {
            Quaternion kRotate(afValue[0], afValue[1], afValue[2], afValue[3]);
            // A spline mixes the four components separately, so the result is generally not of
            // unit length and must be normalised before it is used as a rotation.
            kRotate.FastNormalize();
            m_kTransformValue.SetRotate(kRotate);
        }
        if (m_kScaleCPHandle != INVALID_HANDLE && EvaluateChannel(SCALE, fT, afValue))
            m_kTransformValue.SetScale(afValue[0]);
        // Written before the validity test, so the caller's transform is overwritten even when the
        // update returns false.
        rkValue = m_kTransformValue;
        if (m_kTransformValue.IsInvalid())
            return false;
        // Recorded only on success, so a failed update is evaluated again when the same time is
        // asked for.
        SetLastTime(fTime);
        return true;
    }
    rkValue = m_kTransformValue;
    // Validity is tested again because SetPoseValue can replace the stored transform without
    // changing the last time.
    return !m_kTransformValue.IsInvalid();
}

void NiBSplineTransformInterpolator::CopyMembers(NiBSplineTransformInterpolator* pkDest,
                                                 CloningProcess& kCloning)
{
    NiBSplineInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_kTransformValue = m_kTransformValue;
    // The handles stay meaningful in the clone because the base class shares the pool with it.
    pkDest->m_kTransCPHandle = m_kTransCPHandle;
    pkDest->m_kRotCPHandle = m_kRotCPHandle;
    pkDest->m_kScaleCPHandle = m_kScaleCPHandle;
}

NiObject* NiBSplineTransformInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBSplineTransformInterpolator* pkClone = new NiBSplineTransformInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBSplineTransformInterpolator::LoadBinary(NifStream& kStream)
{
    NiBSplineInterpolator::LoadBinary(kStream);
    // The order is that of SaveBinary: transform, then the position, rotation and scale handles. A
    // change to one method needs the same change in the other.
    m_kTransformValue.LoadBinary(kStream);
    kStream.ReadValue(m_kTransCPHandle);
    kStream.ReadValue(m_kRotCPHandle);
    kStream.ReadValue(m_kScaleCPHandle);
}

void NiBSplineTransformInterpolator::LinkObject(NifStream& kStream)
{
    NiBSplineInterpolator::LinkObject(kStream);
}

bool NiBSplineTransformInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBSplineInterpolator::RegisterStreamables(kStream);
}

void NiBSplineTransformInterpolator::SaveBinary(NifStream& kStream)
{
    NiBSplineInterpolator::SaveBinary(kStream);
    m_kTransformValue.SaveBinary(kStream);
    kStream.WriteValue(m_kTransCPHandle);
    kStream.WriteValue(m_kRotCPHandle);
    kStream.WriteValue(m_kScaleCPHandle);
}

bool NiBSplineTransformInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBSplineInterpolator::IsEqual(pkObject))
        return false;
    const NiBSplineTransformInterpolator* pkOther =
        static_cast<NiBSplineTransformInterpolator*>(pkObject);
    // Since updates write into the stored transform, two interpolators with the same curves can
    // differ here merely because they were last evaluated at different times.
    return m_kTransformValue == pkOther->m_kTransformValue &&
           m_kTransCPHandle == pkOther->m_kTransCPHandle &&
           m_kRotCPHandle == pkOther->m_kRotCPHandle &&
           m_kScaleCPHandle == pkOther->m_kScaleCPHandle;
}

void NiBSplineTransformInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBSplineInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineTransformInterpolator::ms_RTTI.GetName()));
    m_kTransformValue.GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerUnsigned("m_kTransCPHandle", m_kTransCPHandle));
    pkStrings->Add(FormatViewerUnsigned("m_kRotCPHandle", m_kRotCPHandle));
    pkStrings->Add(FormatViewerUnsigned("m_kScaleCPHandle", m_kScaleCPHandle));
}
