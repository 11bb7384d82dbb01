/*
 * Blends float sources into one cached number. UpdateFloat offers the base class a direct read for
 * a lone source and a weighted average for several, and each stores its result in m_fFloatValue
 * before returning it. No separate validity flag exists: -FLT_MAX in the cache means no value, and
 * it is saved, loaded and cloned like any other number.
 */
#include "engine/animation/NiBlendFloatInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBlendFloatInterpolator, NiBlendInterpolator);
NiImplementCreateObject(NiBlendFloatInterpolator)

NiBlendFloatInterpolator::NiBlendFloatInterpolator() = default;

NiBlendFloatInterpolator::NiBlendFloatInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize)
    : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize)
{
}

NiBlendFloatInterpolator::~NiBlendFloatInterpolator() = default;

bool NiBlendFloatInterpolator::IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const
{
    return pkInterpolator && pkInterpolator->SupportsFloat();
}

bool NiBlendFloatInterpolator::UpdateFloat(float fTime, NiObjectNET* pkTarget, float& rfValue)
{
    return UpdateItems(
        fTime, [&] { return UpdateSingle(fTime, pkTarget, rfValue); },
        [&] { return BlendValues(fTime, pkTarget, rfValue); });
}

bool NiBlendFloatInterpolator::UpdateSingle(float fTime, NiObjectNET* pkTarget, float& rfValue)
{
    const float fItemTime = SingleTime(fTime);
    // This exit leaves rfValue and the cache as they were; only a source that was really asked can
    // replace them.
    if (fItemTime == -FLT_MAX || !m_pkSingleInterpolator)
        return false;
    float fValue = 0.0f;
    if (m_pkSingleInterpolator->UpdateFloat(fItemTime, pkTarget, fValue))
    {
        m_fFloatValue = fValue;
        rfValue = fValue;
        return true;
    }
    // The failed read clears the cache as well, so GetValue does not go on giving the number of an
    // earlier update.
    m_fFloatValue = -FLT_MAX;
    rfValue = -FLT_MAX;
    return false;
}

bool NiBlendFloatInterpolator::BlendValues(float fTime, NiObjectNET* pkTarget, float& rfValue)
{
    float fSum = 0.0f;
    float fRemaining = 1.0f;
    const auto AddItem = [&](NiInterpolator& kItem, float fItemTime, float fWeight) {
        float fValue = 0.0f;
        if (!kItem.UpdateFloat(fItemTime, pkTarget, fValue))
            return false;
        // Reached only when the source produced a value, so the placeholder zero in fValue does
        // not pull the sum down.
        fSum += fWeight * fValue;
        return true;
    };
    const bool bAny = SumWeightedItems(fTime, fRemaining, AddItem);
    if (!bAny)
    {
        m_fFloatValue = -FLT_MAX;
        rfValue = -FLT_MAX;
        return false;
    }
    // The division restores a full average when some source was silent. With 10 at weight 0.5, 20
    // at weight 0.3 and fRemaining at 0.8, the sum 11 becomes 13.75. The check on bAny comes
    // first, because without a contributor there is nothing to average.
    m_fFloatValue = fSum / fRemaining;
    rfValue = m_fFloatValue;
    return true;
}

NiObject* NiBlendFloatInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBlendFloatInterpolator* pkClone = new NiBlendFloatInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBlendFloatInterpolator::CopyMembers(NiBlendFloatInterpolator* pkDest, CloningProcess& kCloning)
{
    CopyBlendMembers(pkDest, kCloning);
    // Copied apart from the items, so a manager-controlled clone has the last value although its
    // slots are empty.
    pkDest->m_fFloatValue = m_fFloatValue;
}

void NiBlendFloatInterpolator::LoadBinary(NifStream& kStream)
{
    NiBlendInterpolator::LoadBinary(kStream);
    // The number follows the whole base block, in the order SaveBinary writes it; the sentinel
    // passes through unchanged.
    kStream.ReadValue(m_fFloatValue);
}

void NiBlendFloatInterpolator::LinkObject(NifStream& kStream)
{
    NiBlendInterpolator::LinkObject(kStream);
}

bool NiBlendFloatInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBlendInterpolator::RegisterStreamables(kStream);
}

void NiBlendFloatInterpolator::SaveBinary(NifStream& kStream)
{
    NiBlendInterpolator::SaveBinary(kStream);
    kStream.WriteValue(m_fFloatValue);
}

bool NiBlendFloatInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBlendInterpolator::IsEqual(pkObject))
        return false;
    // The comparison is exact, with no tolerance; two blends without a value both hold -FLT_MAX
    // and so match.
    return m_fFloatValue == static_cast<NiBlendFloatInterpolator*>(pkObject)->m_fFloatValue;
}

void NiBlendFloatInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBlendInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendFloatInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("m_fFloatValue", m_fFloatValue));
}
