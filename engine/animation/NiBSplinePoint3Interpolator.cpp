/*
 * Yields a point for a time from a single three-component curve, or the stored point when there is
 * no curve to evaluate. The stored point is also a cache: UpdatePoint3 writes each evaluated
 * result into it and hands it out again when the same time is asked for. Cloning, streaming and
 * comparing let the base class go first and then deal with the point and its handle.
 */
#include "engine/animation/NiBSplinePoint3Interpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBSplinePoint3Interpolator, NiBSplineInterpolator);
NiImplementCreateObject(NiBSplinePoint3Interpolator)

    NiBSplinePoint3Interpolator::NiBSplinePoint3Interpolator() = default;

NiBSplinePoint3Interpolator::NiBSplinePoint3Interpolator(const NiPoint3& kValue)
    : m_kPoint3Value(kValue)
{
}

// Until a first evaluation succeeds, the point is the origin given by the member's default.
NiBSplinePoint3Interpolator::NiBSplinePoint3Interpolator(NiBSplineData* pkData, uint32_t uiHandle,
                                                         NiBSplineBasisData* pkBasisData)
    : NiBSplineInterpolator(pkData, pkBasisData), m_kPoint3CPHandle(uiHandle)
{
}

NiBSplinePoint3Interpolator::~NiBSplinePoint3Interpolator() = default;

uint32_t NiBSplinePoint3Interpolator::GetDimension(uint16_t usChannel) const
{
    return usChannel == 0 ? 3 : 0;
}

uint32_t NiBSplinePoint3Interpolator::GetDegree(uint16_t usChannel) const
{
    return usChannel == 0 ? 3 : 0;
}

bool NiBSplinePoint3Interpolator::IsChannelPosed(uint16_t usChannel) const
{
    // A count of 0 covers a missing handle, pool or basis alike. The channel test is still needed,
    // because a channel that does not exist also has a count of 0 but is not posed.
    return usChannel == 0 && GetControlPointCount(0) == 0;
}

uint32_t NiBSplinePoint3Interpolator::GetControlHandle(uint16_t usChannel) const
{
    return usChannel == 0 ? m_kPoint3CPHandle : INVALID_HANDLE;
}

void NiBSplinePoint3Interpolator::SetControlHandle(uint32_t uiHandle, uint16_t usChannel)
{
    if (usChannel == 0)
        m_kPoint3CPHandle = uiHandle;
}

void NiBSplinePoint3Interpolator::SetPoseValue(const NiPoint3& kValue)
{
    m_kPoint3Value = kValue;
    // The handle goes together with the pool it refers to, so it cannot be applied to a pool set
    // later. The basis and the time range stay.
    if (m_spData)
    {
        m_kPoint3CPHandle = INVALID_HANDLE;
        m_spData = nullptr;
    }
}

bool NiBSplinePoint3Interpolator::UpdatePoint3(float fTime, NiObjectNET*, NiPoint3& rkValue)
{
    if (fTime != GetLastTime())
    {
        float afValue[3];
        // When the evaluation fails, the stored point is left alone, so the last result or the
        // pose is returned for this time.
        if (m_kPoint3CPHandle != INVALID_HANDLE &&
            EvaluateChannel(0, NormalizedTime(fTime), afValue))
            m_kPoint3Value = NiPoint3(afValue[0], afValue[1], afValue[2]);
        SetLastTime(fTime);
    }
    rkValue = m_kPoint3Value;
    // There is a point to return with or without a curve, so this update cannot fail.
    return true;
}

void NiBSplinePoint3Interpolator::CopyMembers(NiBSplinePoint3Interpolator* pkDest,
                                              CloningProcess& kCloning)
{
    NiBSplineInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_kPoint3Value = m_kPoint3Value;
    // The handle can be copied unchanged because the clone shares the same pool.
    pkDest->m_kPoint3CPHandle = m_kPoint3CPHandle;
}

NiObject* NiBSplinePoint3Interpolator::CreateClone(CloningProcess& kCloning)
{
    NiBSplinePoint3Interpolator* pkClone = new NiBSplinePoint3Interpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBSplinePoint3Interpolator::LoadBinary(NifStream& kStream)
{
    NiBSplineInterpolator::LoadBinary(kStream);
    // The point comes before the handle, as in SaveBinary; both methods must change together.
    kStream.ReadPoint3(m_kPoint3Value);
    kStream.ReadValue(m_kPoint3CPHandle);
}

void NiBSplinePoint3Interpolator::LinkObject(NifStream& kStream)
{
    NiBSplineInterpolator::LinkObject(kStream);
}

bool NiBSplinePoint3Interpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBSplineInterpolator::RegisterStreamables(kStream);
}

void NiBSplinePoint3Interpolator::SaveBinary(NifStream& kStream)
{
    NiBSplineInterpolator::SaveBinary(kStream);
    kStream.WritePoint3(m_kPoint3Value);
    kStream.WriteValue(m_kPoint3CPHandle);
}

bool NiBSplinePoint3Interpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBSplineInterpolator::IsEqual(pkObject))
        return false;
    const NiBSplinePoint3Interpolator* pkOther =
        static_cast<NiBSplinePoint3Interpolator*>(pkObject);
    // Handles are compared as numbers, so two curves of the same shape stored at different places
    // in a pool are not equal.
    return m_kPoint3Value == pkOther->m_kPoint3Value &&
           m_kPoint3CPHandle == pkOther->m_kPoint3CPHandle;
}

void NiBSplinePoint3Interpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBSplineInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplinePoint3Interpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_kPoint3CPHandle", m_kPoint3CPHandle));
}
