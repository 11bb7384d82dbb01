/*
 * Blends whole transforms from weighted sources, leaving the arithmetic to NiQuatTransformMix.
 * UpdateTransform hands UpdateItems a callback for a lone source and one for the mix, and the
 * result goes straight to the caller. Unlike the point and rotation blenders, this class caches no
 * value, so cloning, saving and comparing involve base class data alone.
 */
#include "engine/animation/NiBlendTransformInterpolator.h"

#include "engine/animation/NiQuatTransformMix.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBlendTransformInterpolator, NiBlendInterpolator);
NiImplementCreateObject(NiBlendTransformInterpolator)

namespace
{
// The last file version whose records carry a transform after the base data.
constexpr uint32_t kVersionDroppedTransform = NifStream::MakeVersion(10, 1, 0, 109);
}

NiBlendTransformInterpolator::NiBlendTransformInterpolator() = default;

NiBlendTransformInterpolator::NiBlendTransformInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize)
    : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize)
{
}

NiBlendTransformInterpolator::~NiBlendTransformInterpolator() = default;

bool NiBlendTransformInterpolator::IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const
{
    return pkInterpolator && pkInterpolator->SupportsTransform();
}

bool NiBlendTransformInterpolator::UpdateTransform(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue)
{
    return UpdateItems(
        fTime, [&] { return UpdateSingle(fTime, pkTarget, rkValue); },
        [&] { return BlendValues(fTime, pkTarget, rkValue); });
}

bool NiBlendTransformInterpolator::UpdateSingle(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue)
{
    const float fItemTime = SingleTime(fTime);
    if (fItemTime != -FLT_MAX && m_pkSingleInterpolator &&
        m_pkSingleInterpolator->UpdateTransform(fItemTime, pkTarget, rkValue))
        return true;
    // The source wrote directly into rkValue and may have filled part of it before failing, so the
    // whole transform is reset.
    rkValue.MakeInvalid();
    return false;
}

bool NiBlendTransformInterpolator::BlendValues(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue)
{
    NiQuatTransformMix kMix;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& kItem = m_pkInterpArray[i];
        const float w = kItem.m_fNormalizedWeight;
        // The negated test also skips a NaN weight.
        if (!kItem.m_spInterpolator || !(w > 0.0f))
            continue;
        const float fItemTime = ItemTime(i, fTime);
        NiQuatTransform kValue;
        if (fItemTime == -FLT_MAX || !kItem.m_spInterpolator->UpdateTransform(fItemTime, pkTarget, kValue))
        {
            // The mixer is told about the lost weight so that it can re-normalise over the sources
            // that did answer.
            kMix.Skip(w);
            continue;
        }
        kMix.Add(kValue, w);
    }
    // Invalidate first, then apply: parts that no source supplied stay marked invalid instead of
    // keeping what the caller had in rkValue.
    rkValue.MakeInvalid();
    kMix.Apply(rkValue);
    // True as soon as the mix holds something, so a caller still has to check which parts of the
    // transform are valid.
    return kMix.HasValue();
}

NiObject* NiBlendTransformInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBlendTransformInterpolator* pkClone = new NiBlendTransformInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBlendTransformInterpolator::CopyMembers(NiBlendTransformInterpolator* pkDest, CloningProcess& kCloning)
{
    CopyBlendMembers(pkDest, kCloning);
}

void NiBlendTransformInterpolator::LoadBinary(NifStream& kStream)
{
    NiBlendInterpolator::LoadBinary(kStream);
    if (kStream.GetFileVersion() <= kVersionDroppedTransform)
    {
        // The old transform is read and thrown away purely to move the stream past it; without
        // this the data that follows would be read from the wrong position.
        NiQuatTransform kDropped;
        kDropped.LoadBinary(kStream);
    }
}

void NiBlendTransformInterpolator::LinkObject(NifStream& kStream)
{
    NiBlendInterpolator::LinkObject(kStream);
}

bool NiBlendTransformInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBlendInterpolator::RegisterStreamables(kStream);
}

void NiBlendTransformInterpolator::SaveBinary(NifStream& kStream)
{
    NiBlendInterpolator::SaveBinary(kStream);
}

bool NiBlendTransformInterpolator::IsEqual(NiObject* pkObject)
{
    // With no data of its own, the class adds nothing to the base comparison.
    if (!NiBlendInterpolator::IsEqual(pkObject))
        return false;
    return true;
}

void NiBlendTransformInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBlendInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendTransformInterpolator::ms_RTTI.GetName()));
}
