/*
 * Blends rotations from weighted sources into one unit quaternion and remembers it.
 * UpdateQuaternion hands UpdateItems a callback for a lone source and one for the mix; both write
 * the result to the caller and to the cached member. There is no validity flag: a quaternion with
 * -FLT_MAX in all four components marks a missing result, and that marker is also what a failed
 * update leaves behind.
 */
#include "engine/animation/NiBlendQuaternionInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBlendQuaternionInterpolator, NiBlendInterpolator);
NiImplementCreateObject(NiBlendQuaternionInterpolator)

namespace
{
const Quaternion kInvalidRotation(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
}

NiBlendQuaternionInterpolator::NiBlendQuaternionInterpolator() = default;

NiBlendQuaternionInterpolator::NiBlendQuaternionInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize)
    : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize)
{
}

NiBlendQuaternionInterpolator::~NiBlendQuaternionInterpolator() = default;

bool NiBlendQuaternionInterpolator::IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const
{
    return pkInterpolator && pkInterpolator->SupportsQuaternion();
}

bool NiBlendQuaternionInterpolator::UpdateQuaternion(float fTime, NiObjectNET* pkTarget, Quaternion& rkValue)
{
    return UpdateItems(
        fTime, [&] { return UpdateSingle(fTime, pkTarget, rkValue); },
        [&] { return BlendValues(fTime, pkTarget, rkValue); });
}

bool NiBlendQuaternionInterpolator::UpdateSingle(float fTime, NiObjectNET* pkTarget, Quaternion& rkValue)
{
    const float fItemTime = SingleTime(fTime);
    Quaternion kValue;
    // A missing time, a missing source and a source that fails all end the same way, with the
    // marker in both the cache and rkValue.
    if (fItemTime != -FLT_MAX && m_pkSingleInterpolator &&
        m_pkSingleInterpolator->UpdateQuaternion(fItemTime, pkTarget, kValue))
    {
        m_kQuaternionValue = kValue;
        rkValue = kValue;
        return true;
    }
    m_kQuaternionValue = kInvalidRotation;
    rkValue = kInvalidRotation;
    return false;
}

bool NiBlendQuaternionInterpolator::BlendValues(float fTime, NiObjectNET* pkTarget, Quaternion& rkValue)
{
    Quaternion kSum(0.0f, 0.0f, 0.0f, 0.0f);
    float fTotal = 0.0f;
    bool bAny = false;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& kItem = m_pkInterpArray[i];
        // Written as a negated comparison so that a NaN weight is skipped too, along with zero and
        // negative ones.
        if (!kItem.m_spInterpolator || !(kItem.m_fNormalizedWeight > 0.0f))
            continue;
        const float fItemTime = ItemTime(i, fTime);
        Quaternion kValue;
        if (fItemTime == -FLT_MAX || !kItem.m_spInterpolator->UpdateQuaternion(fItemTime, pkTarget, kValue))
            continue;
        // q and -q are the same rotation, but adding them cancels out, so a value facing away from
        // the sum is negated first. The first contributor has no sum to compare with, hence the
        // fTotal test.
        if (fTotal > 0.0f && kValue.Dot(kSum) < 0.0f)
            kValue = -kValue;
        // The mean so far counts with the weight gathered up to now. For weights 0.5, 0.3 and 0.2
        // the second step mixes 0.5 against 0.3, and the third mixes 0.8 against 0.2. Normalising
        // at each step makes skipped sources harmless, but it also makes the result depend on
        // array order.
        kSum = kSum * fTotal + kValue * kItem.m_fNormalizedWeight;
        kSum.Normalize();
        fTotal += kItem.m_fNormalizedWeight;
        bAny = true;
    }
    if (!bAny)
    {
        m_kQuaternionValue = kInvalidRotation;
        rkValue = kInvalidRotation;
        return false;
    }
    m_kQuaternionValue = kSum;
    rkValue = kSum;
    return true;
}

NiObject* NiBlendQuaternionInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBlendQuaternionInterpolator* pkClone = new NiBlendQuaternionInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBlendQuaternionInterpolator::CopyMembers(NiBlendQuaternionInterpolator* pkDest, CloningProcess& kCloning)
{
    CopyBlendMembers(pkDest, kCloning);
    pkDest->m_kQuaternionValue = m_kQuaternionValue;
}

void NiBlendQuaternionInterpolator::LoadBinary(NifStream& kStream)
{
    NiBlendInterpolator::LoadBinary(kStream);
    // Preset to the marker, in the same component order that SaveBinary writes: w, x, y, z.
    float afValue[4] = {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    kStream.ReadValues(afValue, 4);
    m_kQuaternionValue = Quaternion(afValue[0], afValue[1], afValue[2], afValue[3]);
}

void NiBlendQuaternionInterpolator::LinkObject(NifStream& kStream)
{
    NiBlendInterpolator::LinkObject(kStream);
}

bool NiBlendQuaternionInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBlendInterpolator::RegisterStreamables(kStream);
}

void NiBlendQuaternionInterpolator::SaveBinary(NifStream& kStream)
{
    NiBlendInterpolator::SaveBinary(kStream);
    // This works on the member itself, so saving can slightly change the value GetValue returns.
    m_kQuaternionValue.ZeroTinyComponents();
    const float afValue[4] = {m_kQuaternionValue.w, m_kQuaternionValue.x, m_kQuaternionValue.y,
                              m_kQuaternionValue.z};
    kStream.WriteValues(afValue, 4);
}

bool NiBlendQuaternionInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBlendInterpolator::IsEqual(pkObject))
        return false;
    return m_kQuaternionValue == static_cast<NiBlendQuaternionInterpolator*>(pkObject)->m_kQuaternionValue;
}

void NiBlendQuaternionInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBlendInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendQuaternionInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(m_kQuaternionValue.FormatViewerString("m_kQuaternionValue"));
}
