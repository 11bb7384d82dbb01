/*
 * Stores the offset and half-range of a compact point curve on top of the base interpolator, which
 * holds the posed point and the curve's handle. The three components form one channel, so a single
 * pair scales x, y and z alike. Cloning, streaming and comparison each handle the base state first
 * and the pair second.
 */
#include "engine/animation/NiBSplineCompPoint3Interpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <bit>

NiImplementRTTI(NiBSplineCompPoint3Interpolator, NiBSplinePoint3Interpolator);
NiImplementCreateObject(NiBSplineCompPoint3Interpolator)

    NiBSplineCompPoint3Interpolator::NiBSplineCompPoint3Interpolator() = default;

// Only the posed point is set; the pair keeps its FLT_MAX defaults until SetOffset and
// SetHalfRange are called or a stream is loaded.
NiBSplineCompPoint3Interpolator::NiBSplineCompPoint3Interpolator(const NiPoint3& kValue)
    : NiBSplinePoint3Interpolator(kValue)
{
}

// The component with the widest spread sets the precision of all three. With offset 10 and
// half-range 20 the curve covers -10 to 30 in steps of 20 / 32767, about 0.0006, even for a
// component that hardly moves.
NiBSplineCompPoint3Interpolator::NiBSplineCompPoint3Interpolator(NiBSplineData* pkData,
                                                                 uint32_t uiHandle,
                                                                 NiBSplineBasisData* pkBasisData,
                                                                 float fOffset, float fHalfRange)
    : NiBSplinePoint3Interpolator(pkData, uiHandle, pkBasisData), m_fOffset(fOffset),
      m_fHalfRange(fHalfRange)
{
}

NiBSplineCompPoint3Interpolator::~NiBSplineCompPoint3Interpolator() = default;

float NiBSplineCompPoint3Interpolator::GetOffset(uint16_t usChannel) const
{
    return usChannel == 0 ? m_fOffset : FLT_MAX;
}

float NiBSplineCompPoint3Interpolator::GetHalfRange(uint16_t usChannel) const
{
    return usChannel == 0 ? m_fHalfRange : FLT_MAX;
}

void NiBSplineCompPoint3Interpolator::SetOffset(float fOffset, uint16_t usChannel)
{
    if (usChannel == 0)
        m_fOffset = fOffset;
}

void NiBSplineCompPoint3Interpolator::SetHalfRange(float fHalfRange, uint16_t usChannel)
{
    // Setting the half-range does not rescale stored integers; it changes the values they expand
    // to.
    if (usChannel == 0)
        m_fHalfRange = fHalfRange;
}

NiObject* NiBSplineCompPoint3Interpolator::CreateClone(CloningProcess& kCloning)
{
    NiBSplineCompPoint3Interpolator* pkClone = new NiBSplineCompPoint3Interpolator;
    CopyMembers(pkClone, kCloning);
    // The clone keeps the same handle, so it needs the same pair to read the same curve.
    pkClone->m_fOffset = m_fOffset;
    pkClone->m_fHalfRange = m_fHalfRange;
    return pkClone;
}

void NiBSplineCompPoint3Interpolator::LoadBinary(NifStream& kStream)
{
    NiBSplinePoint3Interpolator::LoadBinary(kStream);
    kStream.ReadValue(m_fOffset);
    kStream.ReadValue(m_fHalfRange);
}

void NiBSplineCompPoint3Interpolator::LinkObject(NifStream& kStream)
{
    // The pair is two plain floats, so this class adds no links of its own.
    NiBSplinePoint3Interpolator::LinkObject(kStream);
}

bool NiBSplineCompPoint3Interpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBSplinePoint3Interpolator::RegisterStreamables(kStream);
}

void NiBSplineCompPoint3Interpolator::SaveBinary(NifStream& kStream)
{
    NiBSplinePoint3Interpolator::SaveBinary(kStream);
    // A change to this order or to the types must be made in LoadBinary too, or saved data will be
    // misread.
    kStream.WriteValue(m_fOffset);
    kStream.WriteValue(m_fHalfRange);
}

bool NiBSplineCompPoint3Interpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBSplinePoint3Interpolator::IsEqual(pkObject))
        return false;
    const NiBSplineCompPoint3Interpolator* pkOther =
        static_cast<NiBSplineCompPoint3Interpolator*>(pkObject);
    return std::bit_cast<uint32_t>(m_fOffset) == std::bit_cast<uint32_t>(pkOther->m_fOffset) &&
           std::bit_cast<uint32_t>(m_fHalfRange) == std::bit_cast<uint32_t>(pkOther->m_fHalfRange);
}

void NiBSplineCompPoint3Interpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBSplinePoint3Interpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineCompPoint3Interpolator::ms_RTTI.GetName()));
}
