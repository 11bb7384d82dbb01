/*
 * Gives a colour curve its compact form by adding one offset and one half-range to the state held
 * by the base interpolator. The base keeps the posed colour, the control handle and the link to
 * the pool, while the code here carries the pair through construction, cloning, streaming and
 * comparison. The pair describes the control points behind the handle, so handle, offset and
 * half-range have to change together.
 */
#include "engine/animation/NiBSplineCompColorInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <bit>

NiImplementRTTI(NiBSplineCompColorInterpolator, NiBSplineColorInterpolator);
NiImplementCreateObject(NiBSplineCompColorInterpolator)

    NiBSplineCompColorInterpolator::NiBSplineCompColorInterpolator() = default;

// With a pose there are no integers to expand, so offset and half-range stay at FLT_MAX.
NiBSplineCompColorInterpolator::NiBSplineCompColorInterpolator(const NiColorA& kValue)
    : NiBSplineColorInterpolator(kValue)
{
}

// One pair serves r, g, b and a. With offset 0.5 and half-range 0.5, a stored -32767 expands to 0,
// 0 to 0.5 and 32767 to 1.
NiBSplineCompColorInterpolator::NiBSplineCompColorInterpolator(NiBSplineData* pkData,
                                                               uint32_t uiHandle,
                                                               NiBSplineBasisData* pkBasisData,
                                                               float fOffset, float fHalfRange)
    : NiBSplineColorInterpolator(pkData, uiHandle, pkBasisData), m_fOffset(fOffset),
      m_fHalfRange(fHalfRange)
{
}

NiBSplineCompColorInterpolator::~NiBSplineCompColorInterpolator() = default;

float NiBSplineCompColorInterpolator::GetOffset(uint16_t usChannel) const
{
    return usChannel == 0 ? m_fOffset : FLT_MAX;
}

float NiBSplineCompColorInterpolator::GetHalfRange(uint16_t usChannel) const
{
    return usChannel == 0 ? m_fHalfRange : FLT_MAX;
}

void NiBSplineCompColorInterpolator::SetOffset(float fOffset, uint16_t usChannel)
{
    // A value for a channel other than 0 is dropped without a report.
    if (usChannel == 0)
        m_fOffset = fOffset;
}

void NiBSplineCompColorInterpolator::SetHalfRange(float fHalfRange, uint16_t usChannel)
{
    if (usChannel == 0)
        m_fHalfRange = fHalfRange;
}

NiObject* NiBSplineCompColorInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBSplineCompColorInterpolator* pkClone = new NiBSplineCompColorInterpolator;
    // CopyMembers covers the inherited state only; without the two assignments after it the clone
    // would expand its integers with FLT_MAX.
    CopyMembers(pkClone, kCloning);
    pkClone->m_fOffset = m_fOffset;
    pkClone->m_fHalfRange = m_fHalfRange;
    return pkClone;
}

void NiBSplineCompColorInterpolator::LoadBinary(NifStream& kStream)
{
    NiBSplineColorInterpolator::LoadBinary(kStream);
    // The pair follows the base data, offset first, in the order SaveBinary writes it.
    kStream.ReadValue(m_fOffset);
    kStream.ReadValue(m_fHalfRange);
}

void NiBSplineCompColorInterpolator::LinkObject(NifStream& kStream)
{
    NiBSplineColorInterpolator::LinkObject(kStream);
}

bool NiBSplineCompColorInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBSplineColorInterpolator::RegisterStreamables(kStream);
}

void NiBSplineCompColorInterpolator::SaveBinary(NifStream& kStream)
{
    NiBSplineColorInterpolator::SaveBinary(kStream);
    kStream.WriteValue(m_fOffset);
    kStream.WriteValue(m_fHalfRange);
}

bool NiBSplineCompColorInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBSplineColorInterpolator::IsEqual(pkObject))
        return false;
    const NiBSplineCompColorInterpolator* pkOther =
        static_cast<NiBSplineCompColorInterpolator*>(pkObject);
    // Comparing bits makes a NaN equal to the same NaN, but 0.0 different from -0.0.
    return std::bit_cast<uint32_t>(m_fOffset) == std::bit_cast<uint32_t>(pkOther->m_fOffset) &&
           std::bit_cast<uint32_t>(m_fHalfRange) == std::bit_cast<uint32_t>(pkOther->m_fHalfRange);
}

void NiBSplineCompColorInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBSplineColorInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineCompColorInterpolator::ms_RTTI.GetName()));
}
