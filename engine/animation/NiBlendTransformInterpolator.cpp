#include "engine/animation/NiBlendTransformInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBlendTransformInterpolator, NiBlendInterpolator);
NiImplementCreateObject(NiBlendTransformInterpolator)

namespace
{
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
    bool bResult = false;
    if (m_ucInterpCount == 1)
    {
        bResult = UpdateSingle(fTime, pkTarget, rkValue);
    }
    else if (m_ucInterpCount > 1)
    {
        ComputeNormalizedWeights();
        bResult = BlendValues(fTime, pkTarget, rkValue);
    }
    m_fLastTime = fTime;
    return bResult;
}

bool NiBlendTransformInterpolator::UpdateSingle(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue)
{
    const float fItemTime = SingleTime(fTime);
    if (fItemTime != -FLT_MAX && m_pkSingleInterpolator &&
        m_pkSingleInterpolator->UpdateTransform(fItemTime, pkTarget, rkValue))
        return true;
    rkValue.MakeInvalid();
    return false;
}

bool NiBlendTransformInterpolator::BlendValues(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue)
{
    NiPoint3 kTranslate(0.0f, 0.0f, 0.0f);
    float fTranslateRemaining = 1.0f;
    Quaternion kRotate(0.0f, 0.0f, 0.0f, 0.0f);
    float fScale = 0.0f;
    float fScaleRemaining = 1.0f;
    bool bTranslate = false;
    bool bRotate = false;
    bool bScale = false;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& kItem = m_pkInterpArray[i];
        const float w = kItem.m_fNormalizedWeight;
        if (!kItem.m_spInterpolator || !(w > 0.0f))
            continue;
        const float fItemTime = ItemTime(i, fTime);
        NiQuatTransform kValue;
        if (fItemTime == -FLT_MAX || !kItem.m_spInterpolator->UpdateTransform(fItemTime, pkTarget, kValue))
        {
            fTranslateRemaining -= w;
            fScaleRemaining -= w;
            continue;
        }
        if (kValue.IsTranslateValid())
        {
            kTranslate += kValue.GetTranslate() * w;
            bTranslate = true;
        }
        else
        {
            fTranslateRemaining -= w;
        }
        if (kValue.IsRotateValid())
        {
            Quaternion kR = kValue.GetRotate();
            if (bRotate && kR.Dot(kRotate) < 0.0f)
                kR = -kR;
            kRotate = kRotate + kR * w;
            bRotate = true;
        }
        if (kValue.IsScaleValid())
        {
            fScale += kValue.GetScale() * w;
            bScale = true;
        }
        else
        {
            fScaleRemaining -= w;
        }
    }
    rkValue.MakeInvalid();
    if (bTranslate)
        rkValue.SetTranslate(kTranslate / fTranslateRemaining);
    if (bRotate)
    {
        kRotate.Normalize();
        rkValue.SetRotate(kRotate);
    }
    if (bScale)
        rkValue.SetScale(fScale / fScaleRemaining);
    return bTranslate || bRotate || bScale;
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
    if (!NiBlendInterpolator::IsEqual(pkObject))
        return false;
    return true;
}

void NiBlendTransformInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBlendInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendTransformInterpolator::ms_RTTI.GetName()));
}
