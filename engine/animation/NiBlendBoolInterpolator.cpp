/*
 * Turns several weighted bool sources into one answer and remembers it as a byte. UpdateBool hands
 * the base class two routes: reading one source directly, or a vote over the weighted sources. A
 * route that reaches its sources writes the cache and the caller's value together, and that cache
 * is what cloning, saving and comparing carry. Slots, priorities and weights stay with
 * NiBlendInterpolator.
 */
#include "engine/animation/NiBlendBoolInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBlendBoolInterpolator, NiBlendInterpolator);
NiImplementCreateObject(NiBlendBoolInterpolator)

NiBlendBoolInterpolator::NiBlendBoolInterpolator() = default;

NiBlendBoolInterpolator::NiBlendBoolInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize)
    : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize)
{
}

NiBlendBoolInterpolator::~NiBlendBoolInterpolator() = default;

bool NiBlendBoolInterpolator::IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const
{
    return pkInterpolator && pkInterpolator->SupportsBool();
}

bool NiBlendBoolInterpolator::UpdateBool(float fTime, NiObjectNET* pkTarget, bool& rbValue)
{
    return UpdateItems(
        fTime, [&] { return UpdateSingle(fTime, pkTarget, rbValue); },
        [&] { return BlendValues(fTime, pkTarget, rbValue); });
}

bool NiBlendBoolInterpolator::UpdateSingle(float fTime, NiObjectNET* pkTarget, bool& rbValue)
{
    const float fItemTime = SingleTime(fTime);
    // With no usable time or no source the call fails before touching rbValue or the cache, so
    // both keep what they held.
    if (fItemTime == -FLT_MAX || !m_pkSingleInterpolator)
        return false;
    bool bValue = false;
    if (m_pkSingleInterpolator->UpdateBool(fItemTime, pkTarget, bValue))
    {
        m_bBoolValue = bValue ? 1 : 0;
        rbValue = bValue;
        return true;
    }
    // Here the source was asked and gave nothing. Unlike the early exit above, this drops the old
    // result.
    m_bBoolValue = 2;
    rbValue = false;
    return false;
}

bool NiBlendBoolInterpolator::BlendValues(float fTime, NiObjectNET* pkTarget, bool& rbValue)
{
    float fSum = 0.0f;
    float fRemaining = 1.0f;
    const auto AddItem = [&](NiInterpolator& kItem, float fItemTime, float fWeight) {
        bool bValue = false;
        if (!kItem.UpdateBool(fItemTime, pkTarget, bValue))
            return false;
        // A true adds its whole weight and a false adds zero, so fSum is the weight in favour of
        // true.
        fSum += fWeight * (bValue ? 1.0f : 0.0f);
        return true;
    };
    const bool bAny = SumWeightedItems(fTime, fRemaining, AddItem);
    if (!bAny)
    {
        m_bBoolValue = 2;
        rbValue = false;
        return false;
    }
    // Dividing by the remaining weight keeps a silent source from counting as false. With true at
    // 0.45, false at 0.35 and fRemaining at 0.8, the share is 0.5625 and the answer is true;
    // undivided, 0.45 would have given false.
    const bool bValue = fSum / fRemaining >= 0.5f;
    m_bBoolValue = bValue ? 1 : 0;
    rbValue = bValue;
    return true;
}

NiObject* NiBlendBoolInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBlendBoolInterpolator* pkClone = new NiBlendBoolInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBlendBoolInterpolator::CopyMembers(NiBlendBoolInterpolator* pkDest, CloningProcess& kCloning)
{
    CopyBlendMembers(pkDest, kCloning);
    // The cached value is copied even for a manager-controlled blend, whose clone starts without
    // items.
    pkDest->m_bBoolValue = m_bBoolValue;
}

void NiBlendBoolInterpolator::LoadBinary(NifStream& kStream)
{
    NiBlendInterpolator::LoadBinary(kStream);
    kStream.ReadValue(m_bBoolValue);
    // A byte outside the three known states is taken as true, so the cache stays within 0 to 2.
    if (m_bBoolValue > 2)
        m_bBoolValue = 1;
}

void NiBlendBoolInterpolator::LinkObject(NifStream& kStream)
{
    NiBlendInterpolator::LinkObject(kStream);
}

bool NiBlendBoolInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBlendInterpolator::RegisterStreamables(kStream);
}

void NiBlendBoolInterpolator::SaveBinary(NifStream& kStream)
{
    NiBlendInterpolator::SaveBinary(kStream);
    kStream.WriteValue(m_bBoolValue);
}

bool NiBlendBoolInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBlendInterpolator::IsEqual(pkObject))
        return false;
    return m_bBoolValue == static_cast<NiBlendBoolInterpolator*>(pkObject)->m_bBoolValue;
}

void NiBlendBoolInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBlendInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendBoolInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerByte("m_bBoolValue", m_bBoolValue));
}
