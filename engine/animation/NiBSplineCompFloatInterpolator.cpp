/*
 * Adds to the float curve interpolator the offset and half-range that turn 16-bit control points
 * back into floats. Evaluation and the posed value stay in the base class; the overrides here
 * answer for the pair and keep it with the object when it is cloned, saved, loaded or compared.
 * Each of those overrides runs the base step first and then handles the two floats.
 */
#include "engine/animation/NiBSplineCompFloatInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <bit>

NiImplementRTTI(NiBSplineCompFloatInterpolator, NiBSplineFloatInterpolator);
NiImplementCreateObject(NiBSplineCompFloatInterpolator)

    NiBSplineCompFloatInterpolator::NiBSplineCompFloatInterpolator() = default;

NiBSplineCompFloatInterpolator::NiBSplineCompFloatInterpolator(float fValue)
    : NiBSplineFloatInterpolator(fValue)
{
}

// The handle indexes the pool's compact array, and the pair must be the one that
// AppendCompactControlPoints returned with that handle. For example, offset 2 and half-range 4
// cover values from -2 to 6.
NiBSplineCompFloatInterpolator::NiBSplineCompFloatInterpolator(NiBSplineData* pkData,
                                                               uint32_t uiHandle,
                                                               NiBSplineBasisData* pkBasisData,
                                                               float fOffset, float fHalfRange)
    : NiBSplineFloatInterpolator(pkData, uiHandle, pkBasisData), m_fOffset(fOffset),
      m_fHalfRange(fHalfRange)
{
}

NiBSplineCompFloatInterpolator::~NiBSplineCompFloatInterpolator() = default;

float NiBSplineCompFloatInterpolator::GetOffset(uint16_t usChannel) const
{
    return usChannel == 0 ? m_fOffset : FLT_MAX;
}

float NiBSplineCompFloatInterpolator::GetHalfRange(uint16_t usChannel) const
{
    // FLT_MAX marks a missing channel, so a caller must not use it as a scale.
    return usChannel == 0 ? m_fHalfRange : FLT_MAX;
}

void NiBSplineCompFloatInterpolator::SetOffset(float fOffset, uint16_t usChannel)
{
    // Channel 0 is the sole channel, and a call for another one changes nothing.
    if (usChannel == 0)
        m_fOffset = fOffset;
}

void NiBSplineCompFloatInterpolator::SetHalfRange(float fHalfRange, uint16_t usChannel)
{
    if (usChannel == 0)
        m_fHalfRange = fHalfRange;
}

NiObject* NiBSplineCompFloatInterpolator::CreateClone(CloningProcess& kCloning)
{
    // The clone has to be of this class: a plain float interpolator has no place for the pair.
    NiBSplineCompFloatInterpolator* pkClone = new NiBSplineCompFloatInterpolator;
    CopyMembers(pkClone, kCloning);
    pkClone->m_fOffset = m_fOffset;
    pkClone->m_fHalfRange = m_fHalfRange;
    return pkClone;
}

void NiBSplineCompFloatInterpolator::LoadBinary(NifStream& kStream)
{
    // The base part comes first in the stream, so reading the pair earlier would take the base's
    // bytes for it.
    NiBSplineFloatInterpolator::LoadBinary(kStream);
    kStream.ReadValue(m_fOffset);
    kStream.ReadValue(m_fHalfRange);
}

void NiBSplineCompFloatInterpolator::LinkObject(NifStream& kStream)
{
    NiBSplineFloatInterpolator::LinkObject(kStream);
}

bool NiBSplineCompFloatInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBSplineFloatInterpolator::RegisterStreamables(kStream);
}

void NiBSplineCompFloatInterpolator::SaveBinary(NifStream& kStream)
{
    NiBSplineFloatInterpolator::SaveBinary(kStream);
    kStream.WriteValue(m_fOffset);
    kStream.WriteValue(m_fHalfRange);
}

bool NiBSplineCompFloatInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBSplineFloatInterpolator::IsEqual(pkObject))
        return false;
    // The cast checks nothing itself and relies on the base comparison having turned away objects
    // of another class.
    const NiBSplineCompFloatInterpolator* pkOther =
        static_cast<NiBSplineCompFloatInterpolator*>(pkObject);
    return std::bit_cast<uint32_t>(m_fOffset) == std::bit_cast<uint32_t>(pkOther->m_fOffset) &&
           std::bit_cast<uint32_t>(m_fHalfRange) == std::bit_cast<uint32_t>(pkOther->m_fHalfRange);
}

void NiBSplineCompFloatInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBSplineFloatInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineCompFloatInterpolator::ms_RTTI.GetName()));
}
