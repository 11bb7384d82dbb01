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
    bool bResult = false;
    if (m_ucInterpCount == 1)
    {
        bResult = UpdateSingle(fTime, pkTarget, rfValue);
    }
    else if (m_ucInterpCount > 1)
    {
        ComputeNormalizedWeights();
        bResult = BlendValues(fTime, pkTarget, rfValue);
    }
    m_fLastTime = fTime;
    return bResult;
}

bool NiBlendFloatInterpolator::UpdateSingle(float fTime, NiObjectNET* pkTarget, float& rfValue)
{
    const float fItemTime = SingleTime(fTime);
    if (fItemTime == -FLT_MAX || !m_pkSingleInterpolator)
        return false;
    float fValue = 0.0f;
    if (m_pkSingleInterpolator->UpdateFloat(fItemTime, pkTarget, fValue))
    {
        m_fFloatValue = fValue;
        rfValue = fValue;
        return true;
    }
    m_fFloatValue = -FLT_MAX;
    rfValue = -FLT_MAX;
    return false;
}

bool NiBlendFloatInterpolator::BlendValues(float fTime, NiObjectNET* pkTarget, float& rfValue)
{
    float fSum = 0.0f;
    float fRemaining = 1.0f;
    bool bAny = false;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& kItem = m_pkInterpArray[i];
        if (!kItem.m_spInterpolator || !(kItem.m_fNormalizedWeight > 0.0f))
            continue;
        const float fItemTime = ItemTime(i, fTime);
        float fValue = 0.0f;
        if (fItemTime != -FLT_MAX && kItem.m_spInterpolator->UpdateFloat(fItemTime, pkTarget, fValue))
        {
            fSum += kItem.m_fNormalizedWeight * fValue;
            bAny = true;
        }
        else
        {
            fRemaining -= kItem.m_fNormalizedWeight;
        }
    }
    if (!bAny)
    {
        m_fFloatValue = -FLT_MAX;
        rfValue = -FLT_MAX;
        return false;
    }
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
    pkDest->m_fFloatValue = m_fFloatValue;
}

void NiBlendFloatInterpolator::LoadBinary(NifStream& kStream)
{
    NiBlendInterpolator::LoadBinary(kStream);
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
    return m_fFloatValue == static_cast<NiBlendFloatInterpolator*>(pkObject)->m_fFloatValue;
}

void NiBlendFloatInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBlendInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendFloatInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("m_fFloatValue", m_fFloatValue));
}
