/*
 * Interpolates an RGBA colour along a B-spline, or returns a fixed colour when there is no curve.
 * The curve is a handle to control points in the shared spline data, and it is the only channel,
 * number 0. UpdateColor evaluates it and keeps the result in m_kColorAValue, which thus serves as
 * pose value and as cache of the last evaluation. Cloning, streaming and comparison handle the
 * base class first and then the colour and the handle.
 */
#include "engine/animation/NiBSplineColorInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBSplineColorInterpolator, NiBSplineInterpolator);
NiImplementCreateObject(NiBSplineColorInterpolator)

    NiBSplineColorInterpolator::NiBSplineColorInterpolator() = default;

NiBSplineColorInterpolator::NiBSplineColorInterpolator(const NiColorA& kValue)
    : m_kColorAValue(kValue)
{
}

NiBSplineColorInterpolator::NiBSplineColorInterpolator(NiBSplineData* pkData, uint32_t uiHandle,
                                                       NiBSplineBasisData* pkBasisData)
    : NiBSplineInterpolator(pkData, pkBasisData), m_kColorACPHandle(uiHandle)
{
}

NiBSplineColorInterpolator::~NiBSplineColorInterpolator() = default;

// Four floats for each control point: red, green, blue and alpha. Other channels do not exist and
// report 0.
uint32_t NiBSplineColorInterpolator::GetDimension(uint16_t usChannel) const
{
    return usChannel == 0 ? 4 : 0;
}

uint32_t NiBSplineColorInterpolator::GetDegree(uint16_t usChannel) const
{
    // Degree 3 makes the curve cubic.
    return usChannel == 0 ? 3 : 0;
}

// Posed means that the channel has no control points, so the stored colour stands for all times.
bool NiBSplineColorInterpolator::IsChannelPosed(uint16_t usChannel) const
{
    return usChannel == 0 && GetControlPointCount(0) == 0;
}

uint32_t NiBSplineColorInterpolator::GetControlHandle(uint16_t usChannel) const
{
    return usChannel == 0 ? m_kColorACPHandle : INVALID_HANDLE;
}

void NiBSplineColorInterpolator::SetControlHandle(uint32_t uiHandle, uint16_t usChannel)
{
    if (usChannel == 0)
        m_kColorACPHandle = uiHandle;
}

// A fixed colour replaces the curve: handle and data are dropped together, otherwise the next
// update at a new time would overwrite the colour.
void NiBSplineColorInterpolator::SetPoseValue(const NiColorA& kValue)
{
    m_kColorAValue = kValue;
    if (m_spData)
    {
        m_kColorACPHandle = INVALID_HANDLE;
        m_spData = nullptr;
    }
}

bool NiBSplineColorInterpolator::UpdateColor(float fTime, NiObjectNET*, NiColorA& rkValue)
{
    // A second call for the same time skips the evaluation and returns the stored colour.
    if (fTime != GetLastTime())
    {
        float afValue[4];
        // If there is no curve or its evaluation fails, the previous colour stays and is returned.
        if (m_kColorACPHandle != INVALID_HANDLE &&
            EvaluateChannel(0, NormalizedTime(fTime), afValue))
            m_kColorAValue = NiColorA(afValue[0], afValue[1], afValue[2], afValue[3]);
        SetLastTime(fTime);
    }
    rkValue = m_kColorAValue;
    return true;
}

void NiBSplineColorInterpolator::CopyMembers(NiBSplineColorInterpolator* pkDest,
                                             CloningProcess& kCloning)
{
    NiBSplineInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_kColorAValue = m_kColorAValue;
    // The handle is a plain number and means something only with the spline data it was made for.
    pkDest->m_kColorACPHandle = m_kColorACPHandle;
}

NiObject* NiBSplineColorInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBSplineColorInterpolator* pkClone = new NiBSplineColorInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBSplineColorInterpolator::LoadBinary(NifStream& kStream)
{
    NiBSplineInterpolator::LoadBinary(kStream);
    // Colour first, then handle, in the order SaveBinary writes them.
    kStream.ReadColorA(m_kColorAValue);
    kStream.ReadValue(m_kColorACPHandle);
}

void NiBSplineColorInterpolator::LinkObject(NifStream& kStream)
{
    NiBSplineInterpolator::LinkObject(kStream);
}

bool NiBSplineColorInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBSplineInterpolator::RegisterStreamables(kStream);
}

void NiBSplineColorInterpolator::SaveBinary(NifStream& kStream)
{
    NiBSplineInterpolator::SaveBinary(kStream);
    // After an update this is the last evaluated colour, not the one loaded or set at first.
    kStream.WriteColorA(m_kColorAValue);
    kStream.WriteValue(m_kColorACPHandle);
}

bool NiBSplineColorInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBSplineInterpolator::IsEqual(pkObject))
        return false;
    const NiBSplineColorInterpolator* pkOther = static_cast<NiBSplineColorInterpolator*>(pkObject);
    return m_kColorAValue == pkOther->m_kColorAValue &&
           m_kColorACPHandle == pkOther->m_kColorACPHandle;
}

void NiBSplineColorInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBSplineInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineColorInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_kColorACPHandle", m_kColorACPHandle));
}
