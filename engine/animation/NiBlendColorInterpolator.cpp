/*
 * Blends colour sources into one cached RGBA value. UpdateColor passes the base class a direct
 * read for one source and a weighted sum for several. Both routes keep the cached colour and
 * m_bValidValue in step, with an impossible colour standing for no result. Only the colour goes to
 * the file, so loading has to work the flag out again.
 */
#include "engine/animation/NiBlendColorInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBlendColorInterpolator, NiBlendInterpolator);
NiImplementCreateObject(NiBlendColorInterpolator)

namespace
{
// This must equal the default of m_kColorValue in the header: a blend saved before its first
// result is recognised on loading by comparison with this value.
const NiColorA kInvalidColor(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
}

NiBlendColorInterpolator::NiBlendColorInterpolator() = default;

NiBlendColorInterpolator::NiBlendColorInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize)
    : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize)
{
}

NiBlendColorInterpolator::~NiBlendColorInterpolator() = default;

bool NiBlendColorInterpolator::IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const
{
    return pkInterpolator && pkInterpolator->SupportsColor();
}

bool NiBlendColorInterpolator::UpdateColor(float fTime, NiObjectNET* pkTarget, NiColorA& rkValue)
{
    return UpdateItems(
        fTime, [&] { return UpdateSingle(fTime, pkTarget, rkValue); },
        [&] { return BlendValues(fTime, pkTarget, rkValue); });
}

bool NiBlendColorInterpolator::UpdateSingle(float fTime, NiObjectNET* pkTarget, NiColorA& rkValue)
{
    const float fItemTime = SingleTime(fTime);
    // Leaving here changes neither the cache nor rkValue, so a caller must look at the return
    // value before using the colour.
    if (fItemTime == -FLT_MAX || !m_pkSingleInterpolator)
        return false;
    NiColorA kValue;
    if (m_pkSingleInterpolator->UpdateColor(fItemTime, pkTarget, kValue))
    {
        m_kColorValue = kValue;
        m_bValidValue = true;
        rkValue = kValue;
        return true;
    }
    // A source that was asked and failed wipes the earlier colour, and the caller receives the
    // sentinel too, not a leftover.
    m_kColorValue = kInvalidColor;
    m_bValidValue = false;
    rkValue = kInvalidColor;
    return false;
}

bool NiBlendColorInterpolator::BlendValues(float fTime, NiObjectNET* pkTarget, NiColorA& rkValue)
{
    NiColorA kSum(0.0f, 0.0f, 0.0f, 0.0f);
    float fRemaining = 1.0f;
    const auto AddItem = [&](NiInterpolator& kItem, float fItemTime, float fWeight) {
        NiColorA kValue;
        if (!kItem.UpdateColor(fItemTime, pkTarget, kValue))
            return false;
        // Alpha is weighted like the other three channels. A source that fails returns above,
        // before it can add anything.
        kSum += kValue * fWeight;
        return true;
    };
    m_bValidValue = SumWeightedItems(fTime, fRemaining, AddItem);
    if (!m_bValidValue)
    {
        m_kColorValue = kInvalidColor;
        rkValue = kInvalidColor;
        return false;
    }
    // Scaling makes up for sources that gave nothing. With red 1.0 at weight 0.5, red 0.0 at
    // weight 0.25 and fRemaining at 0.75, the sum 0.5 becomes about 0.667 and does not darken.
    m_kColorValue = kSum * (1.0f / fRemaining);
    rkValue = m_kColorValue;
    return true;
}

NiObject* NiBlendColorInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBlendColorInterpolator* pkClone = new NiBlendColorInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBlendColorInterpolator::CopyMembers(NiBlendColorInterpolator* pkDest, CloningProcess& kCloning)
{
    CopyBlendMembers(pkDest, kCloning);
    pkDest->m_kColorValue = m_kColorValue;
    // The flag has to travel with the colour, since a clone does not pass through LoadBinary where
    // it would be derived.
    pkDest->m_bValidValue = m_bValidValue;
}

void NiBlendColorInterpolator::LoadBinary(NifStream& kStream)
{
    NiBlendInterpolator::LoadBinary(kStream);
    kStream.ReadColorA(m_kColorValue);
    // The flag is not stored in the file; a colour equal to the sentinel means that nothing had
    // been blended when it was saved.
    m_bValidValue = m_kColorValue != kInvalidColor;
}

void NiBlendColorInterpolator::LinkObject(NifStream& kStream)
{
    NiBlendInterpolator::LinkObject(kStream);
}

bool NiBlendColorInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBlendInterpolator::RegisterStreamables(kStream);
}

void NiBlendColorInterpolator::SaveBinary(NifStream& kStream)
{
    NiBlendInterpolator::SaveBinary(kStream);
    kStream.WriteColorA(m_kColorValue);
}

bool NiBlendColorInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBlendInterpolator::IsEqual(pkObject))
        return false;
    return m_kColorValue == static_cast<NiBlendColorInterpolator*>(pkObject)->m_kColorValue;
}

void NiBlendColorInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBlendInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendColorInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(m_kColorValue.FormatViewerString("m_kColorValue"));
}
