/*
 * Blends point values from weighted sources into one point and remembers the result. UpdatePoint3
 * hands UpdateItems two callbacks, one for a lone source and one for the weighted mix; both can
 * write the caller's value, the cached point and its validity flag. The cached point is saved,
 * cloned and compared with the object. The flag is not saved: loading works it out again from the
 * marker point.
 */
#include "engine/animation/NiBlendPoint3Interpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBlendPoint3Interpolator, NiBlendInterpolator);
NiImplementCreateObject(NiBlendPoint3Interpolator)

namespace
{
// Stands for "no value" both in memory and in the stream, where LoadBinary looks for exactly this
// point.
const NiPoint3 kInvalidPoint(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

NiBlendPoint3Interpolator::NiBlendPoint3Interpolator() = default;

NiBlendPoint3Interpolator::NiBlendPoint3Interpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize)
    : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize)
{
}

NiBlendPoint3Interpolator::~NiBlendPoint3Interpolator() = default;

bool NiBlendPoint3Interpolator::IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const
{
    return pkInterpolator && pkInterpolator->SupportsPoint3();
}

bool NiBlendPoint3Interpolator::UpdatePoint3(float fTime, NiObjectNET* pkTarget, NiPoint3& rkValue)
{
    return UpdateItems(
        fTime, [&] { return UpdateSingle(fTime, pkTarget, rkValue); },
        [&] { return BlendValues(fTime, pkTarget, rkValue); });
}

bool NiBlendPoint3Interpolator::UpdateSingle(float fTime, NiObjectNET* pkTarget, NiPoint3& rkValue)
{
    const float fItemTime = SingleTime(fTime);
    // Without a usable time or a source the method leaves before touching rkValue or the cached
    // point, so a caller must go by the return value.
    if (fItemTime == -FLT_MAX || !m_pkSingleInterpolator)
        return false;
    NiPoint3 kValue;
    if (m_pkSingleInterpolator->UpdatePoint3(fItemTime, pkTarget, kValue))
    {
        m_kPoint3Value = kValue;
        m_bValidValue = true;
        rkValue = kValue;
        return true;
    }
    // A source that failed to answer overwrites the earlier result, so GetValue does not go on
    // showing a stale point.
    m_kPoint3Value = kInvalidPoint;
    m_bValidValue = false;
    rkValue = kInvalidPoint;
    return false;
}

bool NiBlendPoint3Interpolator::BlendValues(float fTime, NiObjectNET* pkTarget, NiPoint3& rkValue)
{
    NiPoint3 kSum(0.0f, 0.0f, 0.0f);
    float fRemaining = 1.0f;
    const auto AddItem = [&](NiInterpolator& kItem, float fItemTime, float fWeight) {
        NiPoint3 kValue;
        // False tells SumWeightedItems that this source added nothing to kSum.
        if (!kItem.UpdatePoint3(fItemTime, pkTarget, kValue))
            return false;
        kSum += kValue * fWeight;
        return true;
    };
    m_bValidValue = SumWeightedItems(fTime, fRemaining, AddItem);
    if (!m_bValidValue)
    {
        m_kPoint3Value = kInvalidPoint;
        rkValue = kInvalidPoint;
        return false;
    }
    // Dividing by the weight that took part undoes the loss from silent sources. With fRemaining
    // at 0.75, a lone value of 8 weighted 0.75 sums to 6, and 6 / 0.75 gives 8 again.
    m_kPoint3Value = kSum / fRemaining;
    rkValue = m_kPoint3Value;
    return true;
}

NiObject* NiBlendPoint3Interpolator::CreateClone(CloningProcess& kCloning)
{
    NiBlendPoint3Interpolator* pkClone = new NiBlendPoint3Interpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBlendPoint3Interpolator::CopyMembers(NiBlendPoint3Interpolator* pkDest, CloningProcess& kCloning)
{
    CopyBlendMembers(pkDest, kCloning);
    pkDest->m_kPoint3Value = m_kPoint3Value;
    pkDest->m_bValidValue = m_bValidValue;
}

void NiBlendPoint3Interpolator::LoadBinary(NifStream& kStream)
{
    NiBlendInterpolator::LoadBinary(kStream);
    kStream.ReadPoint3(m_kPoint3Value);
    // SaveBinary writes no flag, so validity is derived from the point itself.
    m_bValidValue = m_kPoint3Value != kInvalidPoint;
}

void NiBlendPoint3Interpolator::LinkObject(NifStream& kStream)
{
    NiBlendInterpolator::LinkObject(kStream);
}

bool NiBlendPoint3Interpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBlendInterpolator::RegisterStreamables(kStream);
}

void NiBlendPoint3Interpolator::SaveBinary(NifStream& kStream)
{
    NiBlendInterpolator::SaveBinary(kStream);
    kStream.WritePoint3(m_kPoint3Value);
}

bool NiBlendPoint3Interpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBlendInterpolator::IsEqual(pkObject))
        return false;
    // The cast relies on the base comparison having turned down objects of another class.
    return m_kPoint3Value == static_cast<NiBlendPoint3Interpolator*>(pkObject)->m_kPoint3Value;
}

void NiBlendPoint3Interpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBlendInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendPoint3Interpolator::ms_RTTI.GetName()));
    pkStrings->Add(m_kPoint3Value.FormatViewerString("m_kPoint3Value"));
}
