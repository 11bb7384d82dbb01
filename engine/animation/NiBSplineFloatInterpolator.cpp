/*
 * Yields a float over time, either from a cubic B-spline channel in a shared pool or from a stored
 * value. The stored value doubles as the cache: a successful evaluation overwrites it, and it is
 * what UpdateFloat hands out. The handle selects the channel, and INVALID_HANDLE turns evaluation
 * off. Subclasses reuse CopyMembers and the streaming steps and add their own state after them.
 */
#include "engine/animation/NiBSplineFloatInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBSplineFloatInterpolator, NiBSplineInterpolator);
NiImplementCreateObject(NiBSplineFloatInterpolator)

    NiBSplineFloatInterpolator::NiBSplineFloatInterpolator() = default;

NiBSplineFloatInterpolator::NiBSplineFloatInterpolator(float fValue) : m_fFloatValue(fValue) {}

NiBSplineFloatInterpolator::NiBSplineFloatInterpolator(NiBSplineData* pkData, uint32_t uiHandle,
                                                       NiBSplineBasisData* pkBasisData)
    : NiBSplineInterpolator(pkData, pkBasisData), m_kFloatCPHandle(uiHandle)
{
}

NiBSplineFloatInterpolator::~NiBSplineFloatInterpolator() = default;

uint32_t NiBSplineFloatInterpolator::GetDimension(uint16_t usChannel) const
{
    return usChannel == 0 ? 1 : 0;
}

uint32_t NiBSplineFloatInterpolator::GetDegree(uint16_t usChannel) const
{
    // Degree 3 matches the four control points per span that NiBSplineData sums.
    return usChannel == 0 ? 3 : 0;
}

bool NiBSplineFloatInterpolator::IsChannelPosed(uint16_t usChannel) const
{
    // A missing channel counts as not posed, though it has no curve either.
    return usChannel == 0 && GetControlPointCount(0) == 0;
}

uint32_t NiBSplineFloatInterpolator::GetControlHandle(uint16_t usChannel) const
{
    return usChannel == 0 ? m_kFloatCPHandle : INVALID_HANDLE;
}

void NiBSplineFloatInterpolator::SetControlHandle(uint32_t uiHandle, uint16_t usChannel)
{
    if (usChannel == 0)
        m_kFloatCPHandle = uiHandle;
}

void NiBSplineFloatInterpolator::SetPoseValue(float fValue)
{
    m_fFloatValue = fValue;
    // Handle and pool go together, since a handle means nothing without its pool. Without this
    // step the next new time could evaluate the old curve and overwrite the pose.
    if (m_spData)
    {
        m_kFloatCPHandle = INVALID_HANDLE;
        m_spData = nullptr;
    }
}

bool NiBSplineFloatInterpolator::UpdateFloat(float fTime, NiObjectNET*, float& rkValue)
{
    // A repeat of the last time skips the evaluation and returns the stored value.
    if (fTime != GetLastTime())
    {
        float afValue[1];
        // The handle is tested first, so a posed interpolator does no curve work. If evaluation
        // fails, the previous value stands.
        if (m_kFloatCPHandle != INVALID_HANDLE &&
            EvaluateChannel(0, NormalizedTime(fTime), afValue))
            m_fFloatValue = afValue[0];
        // The time is recorded even when no curve was evaluated, so a failure is not retried until
        // the time changes.
        SetLastTime(fTime);
    }
    rkValue = m_fFloatValue;
    // Success is reported in every case, including a pose or a failed evaluation.
    return true;
}

void NiBSplineFloatInterpolator::CopyMembers(NiBSplineFloatInterpolator* pkDest,
                                             CloningProcess& kCloning)
{
    NiBSplineInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_fFloatValue = m_fFloatValue;
    // The handle is copied unchanged, which is right because clones share the pool it indexes.
    pkDest->m_kFloatCPHandle = m_kFloatCPHandle;
}

NiObject* NiBSplineFloatInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBSplineFloatInterpolator* pkClone = new NiBSplineFloatInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBSplineFloatInterpolator::LoadBinary(NifStream& kStream)
{
    NiBSplineInterpolator::LoadBinary(kStream);
    // Value first, then handle, as SaveBinary writes them.
    kStream.ReadValue(m_fFloatValue);
    kStream.ReadValue(m_kFloatCPHandle);
}

void NiBSplineFloatInterpolator::LinkObject(NifStream& kStream)
{
    NiBSplineInterpolator::LinkObject(kStream);
}

bool NiBSplineFloatInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBSplineInterpolator::RegisterStreamables(kStream);
}

void NiBSplineFloatInterpolator::SaveBinary(NifStream& kStream)
{
    NiBSplineInterpolator::SaveBinary(kStream);
    kStream.WriteValue(m_fFloatValue);
    kStream.WriteValue(m_kFloatCPHandle);
}

bool NiBSplineFloatInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBSplineInterpolator::IsEqual(pkObject))
        return false;
    const NiBSplineFloatInterpolator* pkOther = static_cast<NiBSplineFloatInterpolator*>(pkObject);
    // Values are compared as floats, so 0.0 equals -0.0 and a NaN value makes the objects differ.
    // The value may be the result of the last evaluation, so two interpolators on the same curve
    // can differ after updates at different times.
    return m_fFloatValue == pkOther->m_fFloatValue && m_kFloatCPHandle == pkOther->m_kFloatCPHandle;
}

void NiBSplineFloatInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBSplineInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineFloatInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("m_fFloatValue", m_fFloatValue));
    pkStrings->Add(FormatViewerUnsigned("m_kFloatCPHandle", m_kFloatCPHandle));
}
