/*
 * Keeps a separate offset and half-range for each of the three channels of a compact transform
 * curve: 0 translation, 1 rotation, 2 scale. The base interpolator holds the pose and the handles,
 * and the code here indexes two parallel arrays by channel. Separate pairs let a translation that
 * spans hundreds of units leave the precision of rotation and scale untouched. Cloning, streaming
 * and comparison walk the channels in the same order after the base step.
 */
#include "engine/animation/NiBSplineCompTransformInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <bit>

NiImplementRTTI(NiBSplineCompTransformInterpolator, NiBSplineTransformInterpolator);
NiImplementCreateObject(NiBSplineCompTransformInterpolator)

    NiBSplineCompTransformInterpolator::NiBSplineCompTransformInterpolator() = default;

NiBSplineCompTransformInterpolator::NiBSplineCompTransformInterpolator(const NiQuatTransform& kPose)
    : NiBSplineTransformInterpolator(kPose)
{
}

// No offsets or half-ranges are taken here, so all three pairs start at FLT_MAX. The caller must
// follow with SetOffset and SetHalfRange for each channel that has a curve, before it is
// evaluated.
NiBSplineCompTransformInterpolator::NiBSplineCompTransformInterpolator(
    NiBSplineData* pkData, uint32_t uiTransHandle, uint32_t uiRotHandle, uint32_t uiScaleHandle,
    NiBSplineBasisData* pkBasisData)
    : NiBSplineTransformInterpolator(pkData, uiTransHandle, uiRotHandle, uiScaleHandle, pkBasisData)
{
}

NiBSplineCompTransformInterpolator::~NiBSplineCompTransformInterpolator() = default;

float NiBSplineCompTransformInterpolator::GetOffset(uint16_t usChannel) const
{
    // The channel is unsigned, so this one test keeps the index inside the array; 3 and above give
    // FLT_MAX.
    return usChannel < 3 ? m_afOffset[usChannel] : FLT_MAX;
}

float NiBSplineCompTransformInterpolator::GetHalfRange(uint16_t usChannel) const
{
    return usChannel < 3 ? m_afHalfRange[usChannel] : FLT_MAX;
}

void NiBSplineCompTransformInterpolator::SetOffset(float fOffset, uint16_t usChannel)
{
    // The same bound guards the write, and a channel of 3 or more is ignored.
    if (usChannel < 3)
        m_afOffset[usChannel] = fOffset;
}

void NiBSplineCompTransformInterpolator::SetHalfRange(float fHalfRange, uint16_t usChannel)
{
    if (usChannel < 3)
        m_afHalfRange[usChannel] = fHalfRange;
}

NiObject* NiBSplineCompTransformInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBSplineCompTransformInterpolator* pkClone = new NiBSplineCompTransformInterpolator;
    CopyMembers(pkClone, kCloning);
    // CopyMembers knows nothing of these arrays, so every pair is copied here.
    for (int i = 0; i < 3; ++i)
    {
        pkClone->m_afOffset[i] = m_afOffset[i];
        pkClone->m_afHalfRange[i] = m_afHalfRange[i];
    }
    return pkClone;
}

void NiBSplineCompTransformInterpolator::LoadBinary(NifStream& kStream)
{
    NiBSplineTransformInterpolator::LoadBinary(kStream);
    // The pairs are interleaved by channel: offset 0, half-range 0, offset 1, half-range 1 and so
    // on. Reading all offsets first would mix them up.
    for (int i = 0; i < 3; ++i)
    {
        kStream.ReadValue(m_afOffset[i]);
        kStream.ReadValue(m_afHalfRange[i]);
    }
}

void NiBSplineCompTransformInterpolator::LinkObject(NifStream& kStream)
{
    NiBSplineTransformInterpolator::LinkObject(kStream);
}

bool NiBSplineCompTransformInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBSplineTransformInterpolator::RegisterStreamables(kStream);
}

void NiBSplineCompTransformInterpolator::SaveBinary(NifStream& kStream)
{
    NiBSplineTransformInterpolator::SaveBinary(kStream);
    for (int i = 0; i < 3; ++i)
    {
        kStream.WriteValue(m_afOffset[i]);
        kStream.WriteValue(m_afHalfRange[i]);
    }
}

bool NiBSplineCompTransformInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBSplineTransformInterpolator::IsEqual(pkObject))
        return false;
    const NiBSplineCompTransformInterpolator* pkOther =
        static_cast<NiBSplineCompTransformInterpolator*>(pkObject);
    for (int i = 0; i < 3; ++i)
    {
        // Bits are compared, not values, so channels without a curve match while both sides still
        // hold FLT_MAX.
        if (std::bit_cast<uint32_t>(m_afOffset[i]) !=
                std::bit_cast<uint32_t>(pkOther->m_afOffset[i]) ||
            std::bit_cast<uint32_t>(m_afHalfRange[i]) !=
                std::bit_cast<uint32_t>(pkOther->m_afHalfRange[i]))
            return false;
    }
    return true;
}

void NiBSplineCompTransformInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBSplineTransformInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineCompTransformInterpolator::ms_RTTI.GetName()));
}
