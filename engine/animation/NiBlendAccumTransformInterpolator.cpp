/*
 * Blends the motion of several transform sources into one running transform, so that a looping
 * source carries on from where it was instead of jumping back. With one source, the accumulated
 * transform is an offset and the result is that offset composed with the source's value; with
 * several, it is the result itself and grows by weighted steps. AddInterpInfo and RemoveInterpInfo
 * convert between these two meanings as the count passes between one and two. The records in
 * m_pkAccumArray run parallel to the base class's source slots, so an index means the same source
 * in both.
 */
#include "engine/animation/NiBlendAccumTransformInterpolator.h"

#include "engine/animation/NiQuatTransformMix.h"
#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBlendAccumTransformInterpolator, NiBlendInterpolator);
NiImplementCreateObject(NiBlendAccumTransformInterpolator)

namespace
{
const NiQuatTransform kIdentity(NiPoint3(0.0f, 0.0f, 0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f), 1.0f);

// The source's value at a time (all parts invalid when it has none).
NiQuatTransform ValueAt(NiInterpolator* pkSource, float fTime, NiObjectNET* pkTarget)
{
    NiQuatTransform kValue;
    // A source may write to its output and still fail, so the value is cleared explicitly.
    if (!pkSource->UpdateTransform(fTime, pkTarget, kValue))
        kValue.MakeInvalid();
    return kValue;
}

Quaternion RotationOrIdentity(const NiQuatTransform& kValue)
{
    return kValue.IsRotateValid() ? kValue.GetRotate() : Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

// The frame that turns the source's motion into the accumulated transform's orientation.
Matrix33 RefFrame(const NiQuatTransform& kAccum, const NiQuatTransform& kSource)
{
    // With an accumulated heading of 90 degrees and a source heading of 30 about the same axis,
    // the frame turns by 60, so a step along the source's heading becomes a step along the
    // accumulated one. A missing rotation counts as identity.
    return (RotationOrIdentity(kAccum) * RotationOrIdentity(kSource).UnitInverse()).ToRotationMatrix();
}

void RotateTranslation(NiQuatTransform& kValue, const Matrix33& kFrame)
{
    if (kValue.IsTranslateValid())
        kValue.SetTranslate(kFrame * kValue.GetTranslate());
}
} // namespace

NiBlendAccumTransformInterpolator::NiBlendAccumTransformInterpolator() = default;

NiBlendAccumTransformInterpolator::NiBlendAccumTransformInterpolator(bool bManagerControlled,
                                                                     float fWeightThreshold,
                                                                     uint8_t ucArraySize)
    : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize)
{
    // With no slots the array stays null, so an index must be checked against m_ucArraySize before
    // use.
    if (m_ucArraySize)
        m_pkAccumArray.reset(new AccumRecord[m_ucArraySize]);
}

NiBlendAccumTransformInterpolator::~NiBlendAccumTransformInterpolator() = default;

bool NiBlendAccumTransformInterpolator::IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const
{
    return pkInterpolator && pkInterpolator->SupportsTransform();
}

bool NiBlendAccumTransformInterpolator::ReallocateArrays()
{
    // Read before the base call, which changes the size; the old count is needed for the copy
    // below.
    const uint8_t ucOldSize = m_ucArraySize;
    if (!NiBlendInterpolator::ReallocateArrays())
        return false;
    std::unique_ptr<AccumRecord[]> pkNew(new AccumRecord[m_ucArraySize]);
    // Each record keeps its index, because it belongs to the source in the same slot. The new
    // array must be at least as large as the old one.
    for (uint8_t i = 0; i < ucOldSize; ++i)
        pkNew[i] = m_pkAccumArray[i];
    m_pkAccumArray = std::move(pkNew);
    return true;
}

uint8_t NiBlendAccumTransformInterpolator::AddInterpInfo(NiInterpolator* pkInterpolator,
                                                         float fWeight, int8_t cPriority,
                                                         float fEaseSpinner)
{
    // Taken before the base call, since a second source ends the single state and the earlier
    // index is needed to fold in that source's position.
    const uint8_t ucPreviousSingle = m_ucSingleIdx;
    const uint8_t ucIndex = NiBlendInterpolator::AddInterpInfo(pkInterpolator, fWeight, cPriority, fEaseSpinner);
    if (ucIndex == INVALID_INDEX)
        return ucIndex;
    // The slot may still hold the history of an earlier source.
    m_pkAccumArray[ucIndex].Reset();
    if (m_ucInterpCount == 1)
    {
        // The next single update takes this source's first value out of the accumulated transform,
        // so the motion goes on from the place already reached.
        m_bReset = true;
    }
    else if (m_ucInterpCount == 2 && ucPreviousSingle < m_ucArraySize)
    {
        AccumRecord& kPrevious = m_pkAccumArray[ucPreviousSingle];
        // The accumulated transform changes from an offset into the full result: an offset of 10
        // with a last value of 3 becomes 13. The record is then cleared, so its value is not
        // counted again and blending starts it afresh.
        if (!m_kAccumulatedTransform.IsInvalid() && !kPrevious.m_kLastValue.IsInvalid())
            m_kAccumulatedTransform = m_kAccumulatedTransform.Compose(kPrevious.m_kLastValue);
        kPrevious.Reset();
    }
    return ucIndex;
}

NiInterpolatorPtr NiBlendAccumTransformInterpolator::RemoveInterpInfo(uint8_t ucIndex)
{
    if (ucIndex >= m_ucArraySize)
        return nullptr;
    // When the only source leaves, its last value is folded in so that the place reached is kept.
    // This comes before the base call, which changes the count and the single index tested here.
    if (m_ucInterpCount == 1 && ucIndex == m_ucSingleIdx)
    {
        const AccumRecord& kRecord = m_pkAccumArray[ucIndex];
        if (!m_kAccumulatedTransform.IsInvalid() && !kRecord.m_kLastValue.IsInvalid())
            m_kAccumulatedTransform = m_kAccumulatedTransform.Compose(kRecord.m_kLastValue);
    }
    NiInterpolatorPtr spRemoved = NiBlendInterpolator::RemoveInterpInfo(ucIndex);
    if (m_ucInterpCount == 1 && spRemoved && m_ucSingleIdx < m_ucArraySize)
    {
        // The accumulated transform holds the full result of the blend. The reset makes the next
        // UpdateSingle turn it back into an offset, and clearing the record drops the blend step
        // held in its delta, which single mode uses for a whole cycle.
        m_bReset = true;
        m_pkAccumArray[m_ucSingleIdx].Reset();
    }
    return spRemoved;
}

bool NiBlendAccumTransformInterpolator::UpdateTransform(float fTime, NiObjectNET* pkTarget,
                                                        NiQuatTransform& rkValue)
{
    bool bResult = false;
    // With no sources the update returns false and leaves rkValue as it was.
    if (m_ucInterpCount == 1)
    {
        bResult = UpdateSingle(fTime, pkTarget, rkValue);
    }
    else if (m_ucInterpCount > 1)
    {
        // The weights must be current before BlendValues, which both selects and scales the
        // sources by them.
        ComputeNormalizedWeights();
        bResult = BlendValues(fTime, pkTarget, rkValue);
    }
    m_fLastTime = fTime;
    return bResult;
}

bool NiBlendAccumTransformInterpolator::UpdateSingle(float fTime, NiObjectNET* pkTarget,
                                                     NiQuatTransform& rkValue)
{
    const float fItemTime = SingleTime(fTime);
    // A time of -FLT_MAX means the source has no time to be evaluated at.
    if (fItemTime == -FLT_MAX || !m_pkSingleInterpolator || m_ucSingleIdx >= m_ucArraySize)
    {
        rkValue.MakeInvalid();
        return false;
    }
    AccumRecord& kRecord = m_pkAccumArray[m_ucSingleIdx];
    // A repeated time keeps the last value, and a wrap is not counted a second time.
    if (fItemTime != kRecord.m_fLastTime)
    {
        if (fItemTime < kRecord.m_fLastTime)
        {
            // The source wrapped: the motion of one whole cycle is added once per wrap.
            if (kRecord.m_kDeltaValue.IsInvalid())
            {
                float fBegin = 0.0f;
                float fEnd = 0.0f;
                m_pkSingleInterpolator->GetKeyTimeRange(fBegin, fEnd);
                const NiQuatTransform kEnd = ValueAt(m_pkSingleInterpolator, fEnd, pkTarget);
                const NiQuatTransform kBegin = ValueAt(m_pkSingleInterpolator, fBegin, pkTarget);
                // For a pure translation running from 2 to 12 the delta is 10. An offset of -2
                // gives 10 at the end of the cycle; after the wrap the offset is 8 and the begin
                // value 2 gives 10 again, so there is no jump.
                kRecord.m_kDeltaValue = kEnd.Compose(kBegin.HierarchicalInverse());
            }
            if (!m_kAccumulatedTransform.IsInvalid())
                m_kAccumulatedTransform = m_kAccumulatedTransform.Compose(kRecord.m_kDeltaValue);
        }
        kRecord.m_kLastValue = ValueAt(m_pkSingleInterpolator, fItemTime, pkTarget);
    }
    kRecord.m_fLastTime = fItemTime;

    if (m_bReset || m_kAccumulatedTransform.IsInvalid())
    {
        // Composing with the inverse makes the first output equal to the transform reached so far:
        // 13 with a source starting at 4 becomes an offset of 9, and 9 plus 4 is 13. Without an
        // earlier transform, the motion starts from identity.
        const NiQuatTransform kInverse = kRecord.m_kLastValue.HierarchicalInverse();
        m_kAccumulatedTransform = m_kAccumulatedTransform.IsInvalid()
                                      ? kInverse
                                      : m_kAccumulatedTransform.Compose(kInverse);
        m_bReset = false;
    }
    // No start could be taken from the source. The invalid state itself makes the next update try
    // again.
    if (m_kAccumulatedTransform.IsInvalid())
    {
        rkValue.MakeInvalid();
        return false;
    }
    rkValue = m_kAccumulatedTransform.Compose(kRecord.m_kLastValue);
    return true;
}

void NiBlendAccumTransformInterpolator::AdvanceRecord(uint8_t ucIndex, float fTime, NiObjectNET* pkTarget)
{
    AccumRecord& kRecord = m_pkAccumArray[ucIndex];
    NiInterpolator* pkSource = m_pkInterpArray[ucIndex].m_spInterpolator;
    if (fTime == kRecord.m_fLastTime || !pkSource)
    {
        // No time has passed or there is no source, so the step is no motion. Leaving the previous
        // delta in place would add it a second time.
        kRecord.m_kDeltaValue = kIdentity;
        kRecord.m_fLastTime = fTime;
        return;
    }
    if (m_bReset || kRecord.m_kLastValue.IsInvalid())
    {
        m_bReset = false;
        // Using the current value as the last one makes the first step zero motion, however far
        // from the origin the source starts. The frame is fixed here and kept until the source
        // wraps.
        kRecord.m_kLastValue = ValueAt(pkSource, fTime, pkTarget);
        kRecord.m_kRefFrame = RefFrame(m_kAccumulatedTransform, kRecord.m_kLastValue);
    }
    const NiQuatTransform kNow = ValueAt(pkSource, fTime, pkTarget);
    if (fTime < kRecord.m_fLastTime)
    {
        float fBegin = 0.0f;
        float fEnd = 0.0f;
        pkSource->GetKeyTimeRange(fBegin, fEnd);
        // A wrapped step has two pieces, from the last value to the end and from the begin to now.
        // With a last value of 9, an end of 10, a begin of 0 and a current value of 2, the step is
        // 1 plus 2, not -7. This allows for one wrap per step.
        NiQuatTransform kToEnd =
            kRecord.m_kLastValue.InvertParts().ComposeAdditive(ValueAt(pkSource, fEnd, pkTarget));
        RotateTranslation(kToEnd, kRecord.m_kRefFrame);
        const NiQuatTransform kBegin = ValueAt(pkSource, fBegin, pkTarget);
        // The second piece starts from the begin orientation of the cycle, so it needs a new
        // frame, which then serves the following steps. The first piece has to be turned before
        // the old frame is overwritten.
        kRecord.m_kRefFrame = RefFrame(m_kAccumulatedTransform, kBegin);
        NiQuatTransform kFromBegin = kBegin.InvertParts().ComposeAdditive(kNow);
        RotateTranslation(kFromBegin, kRecord.m_kRefFrame);
        kRecord.m_kDeltaValue = kToEnd.ComposeAdditive(kFromBegin);
    }
    else
    {
        NiQuatTransform kDelta = kRecord.m_kLastValue.InvertParts().ComposeAdditive(kNow);
        RotateTranslation(kDelta, kRecord.m_kRefFrame);
        kRecord.m_kDeltaValue = kDelta;
    }
    kRecord.m_kLastValue = kNow;
    kRecord.m_fLastTime = fTime;
}

bool NiBlendAccumTransformInterpolator::BlendValues(float fTime, NiObjectNET* pkTarget,
                                                    NiQuatTransform& rkValue)
{
    // All records are advanced before any is mixed, while the accumulated transform still holds
    // the previous result that their frames are built from.
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& kItem = m_pkInterpArray[i];
        if (!kItem.m_spInterpolator || kItem.m_fNormalizedWeight == 0.0f)
            continue;
        const float fItemTime = ItemTime(i, fTime);
        if (fItemTime != -FLT_MAX)
            AdvanceRecord(i, fItemTime, pkTarget);
    }

    bool bUseLastValues = false;
    if (m_kAccumulatedTransform.IsInvalid())
    {
        // With nothing accumulated yet, the blend starts from identity and mixes the sources'
        // values instead of their steps, so the first result is their blended place and not the
        // origin.
        m_kAccumulatedTransform = kIdentity;
        bUseLastValues = true;
    }

    NiQuatTransformMix kMix;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& kItem = m_pkInterpArray[i];
        const float w = kItem.m_fNormalizedWeight;
        if (!kItem.m_spInterpolator || !(w > 0.0f))
            continue;
        if (ItemTime(i, fTime) == -FLT_MAX)
        {
            // The source has no value at this time, but its weight is still reported to the mix.
            kMix.Skip(w);
            continue;
        }
        const AccumRecord& kRecord = m_pkAccumArray[i];
        const NiQuatTransform& kValue = bUseLastValues ? kRecord.m_kLastValue : kRecord.m_kDeltaValue;
        kMix.Add(kValue, w);
    }
    if (!kMix.HasValue())
    {
        rkValue.MakeInvalid();
        return false;
    }
    NiQuatTransform kBlended;
    kMix.Apply(kBlended);
    // Additive, since AdvanceRecord has already turned the translation steps into the accumulated
    // orientation; composing hierarchically would turn them again.
    m_kAccumulatedTransform = m_kAccumulatedTransform.ComposeAdditive(kBlended);
    if (m_kAccumulatedTransform.IsInvalid())
    {
        rkValue.MakeInvalid();
        return false;
    }
    rkValue = m_kAccumulatedTransform;
    return true;
}

bool NiBlendAccumTransformInterpolator::GetAccumulatedTransform(NiQuatTransform& rkValue) const
{
    if (m_kAccumulatedTransform.IsInvalid())
        return false;
    // With one source the accumulated transform is only the offset, so the last value must be
    // composed on. Nothing is evaluated here: the answer is the state as of the last update, and
    // rkValue is untouched when the method returns false.
    if (m_ucInterpCount == 1 && m_ucSingleIdx < m_ucArraySize)
        rkValue = m_kAccumulatedTransform.Compose(m_pkAccumArray[m_ucSingleIdx].m_kLastValue);
    else
        rkValue = m_kAccumulatedTransform;
    return true;
}

NiObject* NiBlendAccumTransformInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiBlendAccumTransformInterpolator* pkClone = new NiBlendAccumTransformInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBlendAccumTransformInterpolator::CopyMembers(NiBlendAccumTransformInterpolator* pkDest,
                                                    CloningProcess& kCloning)
{
    CopyBlendMembers(pkDest, kCloning);
    pkDest->m_kAccumulatedTransform = m_kAccumulatedTransform;
    pkDest->m_bReset = m_bReset;
    pkDest->m_pkAccumArray.reset(m_ucArraySize ? new AccumRecord[m_ucArraySize] : nullptr);
    // The history is copied too, so the clone continues the motion from the same point.
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
        pkDest->m_pkAccumArray[i] = m_pkAccumArray[i];
}

void NiBlendAccumTransformInterpolator::LoadBinary(NifStream& kStream)
{
    // The base part must be read first, because it supplies the number of slots that sizes the
    // array and the loop.
    NiBlendInterpolator::LoadBinary(kStream);
    m_pkAccumArray.reset(m_ucArraySize ? new AccumRecord[m_ucArraySize] : nullptr);
    // Each record stores two transforms and a matrix.
    if (!kStream.GetInput()->HasRemaining(m_ucArraySize, 2 * 32 + 36))
    {
        kStream.ReportBadData("root-motion records exceed the file");
        return;
    }
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        AccumRecord& kRecord = m_pkAccumArray[i];
        // The last time of a record and m_bReset are not in the stream.
        kRecord.m_kLastValue.LoadBinary(kStream);
        kRecord.m_kDeltaValue.LoadBinary(kStream);
        NiReadMatrix33(kStream, kRecord.m_kRefFrame);
    }
    m_kAccumulatedTransform.LoadBinary(kStream);
}

void NiBlendAccumTransformInterpolator::LinkObject(NifStream& kStream)
{
    NiBlendInterpolator::LinkObject(kStream);
}

bool NiBlendAccumTransformInterpolator::RegisterStreamables(NifStream& kStream)
{
    return NiBlendInterpolator::RegisterStreamables(kStream);
}

void NiBlendAccumTransformInterpolator::SaveBinary(NifStream& kStream)
{
    NiBlendInterpolator::SaveBinary(kStream);
    // No count is written here; LoadBinary takes it from the base part, so exactly m_ucArraySize
    // records must follow.
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        AccumRecord& kRecord = m_pkAccumArray[i];
        kRecord.m_kLastValue.SaveBinary(kStream);
        kRecord.m_kDeltaValue.SaveBinary(kStream);
        NiWriteMatrix33(kStream, kRecord.m_kRefFrame);
    }
    m_kAccumulatedTransform.SaveBinary(kStream);
}

bool NiBlendAccumTransformInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiBlendInterpolator::IsEqual(pkObject))
        return false;
    // Of the state added by this class, only the accumulated transform is compared; differing
    // records or a pending reset do not make two objects unequal.
    return m_kAccumulatedTransform ==
           static_cast<NiBlendAccumTransformInterpolator*>(pkObject)->m_kAccumulatedTransform;
}

void NiBlendAccumTransformInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBlendInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendAccumTransformInterpolator::ms_RTTI.GetName()));
    m_kAccumulatedTransform.GetViewerStrings(pkStrings);
}
