/*
 * Turns a birth rate and an on/off switch, both animated over time, into batches of particle ages
 * for the emitter. Update settles the evaluation time, picks the leading interpolators out of any
 * blends and hands over to one of two methods, for a constant or a keyed switch. Both cut the time
 * since the last emission into spans and let EmitBirths count each one. The last emission time,
 * switch state and rate interpolator are kept between calls, so that each update continues where
 * the previous one stopped. The rest manages the two interpolator slots, cloning and streaming,
 * including files that store the keys in a data object.
 */
#include "engine/particle/NiPSysEmitterCtlr.h"

#include "engine/animation/AnimationKeys.h"
#include "engine/animation/NiBlendBoolInterpolator.h"
#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiBoolData.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysEmitter.h"
#include "engine/particle/NiPSysEmitterCtlrData.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleLinks.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

NiImplementRTTI(NiPSysEmitterCtlr, NiPSysModifierCtlr);
NiImplementCreateObject(NiPSysEmitterCtlr)

    namespace
{
    // From this file version on, the switch is stored as a link to an interpolator. LinkObject
    // converts anything older.
    constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);
    constexpr uint16_t BIRTH_RATE_INDEX = 0;
    constexpr uint16_t EMITTER_ACTIVE_INDEX = 1;
    const char* const kBirthRateID = "BirthRate";
    const char* const kEmitterActiveID = "EmitterActive";

    // The time a blend gave its member of highest weight, or the unset time.
    float DominantTime(NiBlendInterpolator * pkBlend)
    {
        // Update passes the result of a cast, which is null when the interpolator is not a blend.
        if (!pkBlend)
            return NiPSysEmitterCtlr::UNSET_TIME;
        // Refreshes the weights before the leader is looked up. DominantMember does not do this
        // itself, so DominantTime has to run first.
        pkBlend->ComputeNormalizedWeights();
        const uint8_t ucIndex = pkBlend->GetHighestWeightedIndex();
        if (ucIndex == NiBlendInterpolator::INVALID_INDEX)
            return NiPSysEmitterCtlr::UNSET_TIME;
        return pkBlend->GetTime(ucIndex);
    }

    // Expects a non-null blend and returns null when it has no leading member.
    NiInterpolator* DominantMember(NiBlendInterpolator * pkBlend)
    {
        const uint8_t ucIndex = pkBlend->GetHighestWeightedIndex();
        return ucIndex == NiBlendInterpolator::INVALID_INDEX ? nullptr
                                                             : pkBlend->GetInterpolator(ucIndex);
    }

    // A product of time and rate as a whole number of births, truncated toward zero; kept
    // within a range that any count of a frame stays far from.
    int64_t WholeBirths(float fValue)
    {
        // Well inside the 64-bit range, so that even the difference between the two limits,
        // 8.0e18, fits into an int64_t when EmitBirths subtracts.
        constexpr double kLimit = 4.0e18;
        const double d = std::trunc(static_cast<double>(fValue));
        // The negated test catches NaN as well as values that are too low; d != d then holds only
        // for NaN, which counts as no births.
        if (!(d > -kLimit)) // NaN included
            return d != d ? 0 : static_cast<int64_t>(-kLimit);
        return static_cast<int64_t>(std::min(d, kLimit));
    }

    // The system time at which a batch is emitted: the system's last update time plus the
    // elapsed controller time. Without a last emission time, or when the system has not been
    // updated since it was made or restarted, there is no such base: the batch is emitted at
    // the evaluation time itself, so that every new particle has a finite age.
    float EmissionTime(bool bFromUnset, float fSystemTime, float fElapsed, float fEval)
    {
        if (bFromUnset || fSystemTime == NiParticleSystem::NEVER_UPDATED)
            return fEval;
        return fSystemTime + fElapsed;
    }

    float KeyTime(AnimationKey * pkKeys, uint32_t i, uint8_t ucStride)
    {
        return AnimationKeys::GetKeyAt(pkKeys, i, ucStride)->m_fTime;
    }

    bool KeyValue(AnimationKey * pkKeys, uint32_t i, uint8_t ucStride)
    {
        return static_cast<BoolKey*>(AnimationKeys::GetKeyAt(pkKeys, i, ucStride))->m_ucValue != 0;
    }
} // namespace

NiPSysEmitterCtlr::NiPSysEmitterCtlr() = default;

NiPSysEmitterCtlr::NiPSysEmitterCtlr(const char* pcModifierName)
    : NiPSysModifierCtlr(pcModifierName)
{
}

NiPSysEmitterCtlr::~NiPSysEmitterCtlr() = default;

bool NiPSysEmitterCtlr::IsCompatibleModifier(const NiPSysModifier* pkModifier) const
{
    return NiIsKindOf(NiPSysEmitter, pkModifier);
}

void NiPSysEmitterCtlr::Stop()
{
    // Forgets where counting stopped, so that a later start does not make up births for the time
    // in between.
    m_fLastEmissionTime = UNSET_TIME;
    NiPSysModifierCtlr::Stop();
}

// The result is null when there is no interpolator, the blend has no leader, or the leader is of
// another kind. Update gives up in each of these cases.
NiFloatInterpolator* NiPSysEmitterCtlr::PickBirthRateInterpolator() const
{
    NiInterpolator* pk = m_spInterpolator;
    if (NiBlendFloatInterpolator* pkBlend = NiDynamicCast(NiBlendFloatInterpolator, pk))
        pk = DominantMember(pkBlend);
    return NiDynamicCast(NiFloatInterpolator, pk);
}

NiBoolInterpolator* NiPSysEmitterCtlr::PickEmitterActiveInterpolator() const
{
    NiInterpolator* pk = m_spEmitterActive;
    if (NiBlendBoolInterpolator* pkBlend = NiDynamicCast(NiBlendBoolInterpolator, pk))
        pk = DominantMember(pkBlend);
    return NiDynamicCast(NiBoolInterpolator, pk);
}

void NiPSysEmitterCtlr::Update(float fTime)
{
    // Done before the early returns, so a step back in time is noted even in an update that emits
    // nothing.
    if (GetLastTime() > fTime)
        m_fLastEmissionTime = UNSET_TIME; // time ran backwards
    if (!NiIsKindOf(NiParticleSystem, GetTarget()) || !NiIsKindOf(NiPSysEmitter, m_pkModifier))
        return;
    if (IsManagerControlled())
        SetScaledTime(-FLT_MAX);
    if (CanSkipUpdate(fTime))
        return;
    if (!m_spInterpolator || !m_spEmitterActive)
        return;

    // Both calls must stay ahead of the Pick methods below, which choose the blend member by the
    // weights these calls normalize.
    const float fActiveBlendTime =
        DominantTime(NiDynamicCast(NiBlendBoolInterpolator, m_spEmitterActive));
    const float fRateBlendTime =
        DominantTime(NiDynamicCast(NiBlendFloatInterpolator, m_spInterpolator));
    NiBoolInterpolator* pkActive = PickEmitterActiveInterpolator();
    NiFloatInterpolator* pkRate = PickBirthRateInterpolator();
    if (!pkActive || !pkRate)
        return;
    // The birth-rate blend's time; else the switch blend's time (the time its sequence gave
    // it); else the controller time.
    float fEval = GetScaledTime();
    if (fRateBlendTime != UNSET_TIME)
        fEval = fRateBlendTime;
    else if (fActiveBlendTime != UNSET_TIME)
        fEval = fActiveBlendTime;

    // The new sequence has its own timeline, so the old last emission time cannot be compared with
    // it. This update only records time, state and interpolator; births begin with the next one.
    if (IsManagerControlled() && pkRate != m_pkLastBirthRate)
    {
        // Another sequence took over: start counting from here.
        m_fLastEmissionTime = fEval;
        bool bActive = false;
        // A failed evaluation counts as switched off.
        m_bLastActive = pkActive->UpdateBool(fEval, GetTarget(), bActive) && bActive;
        m_pkLastBirthRate = pkRate;
        return;
    }
    m_pkLastBirthRate = pkRate;

    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = pkActive->GetKeys(uiCount, uiType, ucStride);
    // A posed switch holds one value and has no keys. Missing keys therefore end the update only
    // when the switch is not posed.
    const bool bConstant = pkActive->IsChannelPosed(0);
    if ((!pkKeys || uiCount == 0) && !bConstant)
        return;
    if (bConstant)
        UpdateConstantActive(fEval, pkRate);
    else
        UpdateKeyedActive(fEval, pkRate, pkActive);
}

// Handles a switch that never changes, so only the rate can divide the interval. A posed rate
// needs one batch; a keyed rate is sampled in the middle of each piece, and a wrapped interval has
// two pieces.
void NiPSysEmitterCtlr::UpdateConstantActive(float fTime, NiFloatInterpolator* pkRate)
{
    NiBoolInterpolator* pkActive = PickEmitterActiveInterpolator();
    bool bActive = false;
    if (!pkActive->UpdateBool(0.0f, GetTarget(), bActive) || !bActive)
        return;
    const NiParticleSystem* pkSystem = static_cast<NiParticleSystem*>(GetTarget());
    float fFrom = m_fLastEmissionTime;
    const float fSystemTime = pkSystem->GetLastTime();
    // Without a last emission time the interval reaches back to the start of the keys.
    const bool bFirst = fFrom == UNSET_TIME;
    m_fLastEmissionTime = fTime;

    if (pkRate->IsChannelPosed(0))
    {
        // On the first call this difference means nothing, but EmissionTime ignores it when bFirst
        // is set.
        float fElapsed = fTime - fFrom;
        if (fFrom > fTime)
        {
            // After a wrap, births are counted from 0 up to the current time. With a last emission
            // at 1.8 and a time of 0.1, the interval is 0 to 0.1.
            fFrom = 0.0f;
            fElapsed = fTime;
        }
        float fRate = 0.0f;
        if (!pkRate->UpdateFloat(0.0f, GetTarget(), fRate))
            return;
        // The span starts at 0 in every call, so birth numbers run on from one update to the next.
        EmitBirths(EmissionTime(bFirst, fSystemTime, fElapsed, fTime), fTime, fFrom, 0.0f, fTime,
                   fRate);
        return;
    }

    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = pkRate->GetKeys(uiCount, uiType, ucStride);
    if (!pkKeys || uiCount == 0)
        return; // a keyed rate without keys gives no births
    const float fFirstKey = KeyTime(pkKeys, 0, ucStride);
    const float fLastKey = KeyTime(pkKeys, uiCount - 1, ucStride);
    float fTail = 0.0f;
    float fRate = 0.0f;
    // Taking the smaller value keeps fFrom from lying behind fTime when the time is still before
    // the first key; otherwise the test below would read that as a wrap.
    if (bFirst)
        fFrom = std::min(fFirstKey, fTime); // the rate is taken inside the keys
    if (fFrom > fTime)
    {
        // The time wrapped: the rest up to the last key, then from the first key on.
        fTail = fLastKey - fFrom;
        // The rate at the middle of the piece stands for the whole piece. With the last key at 2
        // and a last emission at 1.9, the tail is 0.1 and is sampled at 1.95.
        if (pkRate->UpdateFloat(fFrom + fTail * 0.5f, GetTarget(), fRate))
            EmitBirths(EmissionTime(false, fSystemTime, fTail, fTime), fLastKey, fFrom, fFirstKey,
                       fLastKey, fRate);
        fFrom = fFirstKey;
    }
    const float fSpan = fTime - fFrom;
    if (pkRate->UpdateFloat(fFrom + fSpan * 0.5f, GetTarget(), fRate))
    {
        // The tail is added so that the second batch lands after the first. With a tail of 0.1 and
        // a span of 0.2 it is emitted 0.3 after the system's last update.
        EmitBirths(EmissionTime(bFirst, fSystemTime, fSpan + fTail, fTime), fTime, fFrom, fFirstKey,
                   fTime, fRate);
    }
}

// Walks through the spans in which the switch is on, one per pass. A pass finds the next such
// span, emits its share and moves the start to where it stopped, so one long step can cover
// several on and off changes. The caller has checked that there is at least one key.
void NiPSysEmitterCtlr::UpdateKeyedActive(float fTime, NiFloatInterpolator* pkRate,
                                          NiBoolInterpolator* pkActive)
{
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    AnimationKey* pkKeys = pkActive->GetKeys(uiCount, uiType, ucStride);
    uint32_t uiHint = 0;
    const bool bNow =
        AnimationKeys::GenerateBoolValue(fTime, pkKeys, uiType, uiCount, uiHint, ucStride);
    if (m_fLastEmissionTime == UNSET_TIME)
    {
        // Nothing to count from yet: only the state is recorded.
        m_fLastEmissionTime = fTime;
        m_bLastActive = bNow;
        return;
    }
    // The old state is copied before the members take the new one. From here on the members are
    // already right for the next update, so the early returns below need no clean-up.
    float fFrom = m_fLastEmissionTime;
    bool bWas = m_bLastActive;
    m_fLastEmissionTime = fTime;
    m_bLastActive = bNow;

    const float fSystemTime = static_cast<NiParticleSystem*>(GetTarget())->GetLastTime();
    const uint32_t uiLast = uiCount - 1;
    // Every pass ends at a later key or stops, so the spans of one update are bounded by the
    // keys; the bound only guards against keys out of time order.
    for (uint32_t uiPass = 0; uiPass <= uiCount + 1; ++uiPass)
    {
        // Worked out again in each pass, because fFrom moves on.
        const bool bWrapped = fFrom > fTime;
        uint32_t uiStart = 0;
        if (bWas)
        {
            // The switch was on, so the span began at the key after the latest off key up to
            // fFrom. With keys off at 0, on at 1 and off at 3, and fFrom at 2, the search stops at
            // the key at 0 and the span starts at 1. If no off key is found, it starts at the
            // first key.
            for (uint32_t i = uiCount; i-- > 0;)
            {
                if (KeyTime(pkKeys, i, ucStride) <= fFrom && !KeyValue(pkKeys, i, ucStride))
                {
                    uiStart = i + 1;
                    break;
                }
            }
            if (uiStart > uiLast)
                return; // switched off at the last key: no span follows
        }
        else
        {
            bool bFound = false;
            // The switch was off, so the next on key after fFrom starts the span. Without a wrap
            // the key must also lie no later than the current time.
            for (uint32_t i = 0; i < uiCount && !bFound; ++i)
            {
                const float fKey = KeyTime(pkKeys, i, ucStride);
                if (fKey > fFrom && KeyValue(pkKeys, i, ucStride) && (bWrapped || fKey <= fTime))
                {
                    uiStart = i;
                    bFound = true;
                }
            }
            if (!bFound && !bWrapped)
                return;
            // Only a wrapped interval gets here without a find; it looks again from the first key
            // up to the current time.
            for (uint32_t i = 0; i < uiCount && !bFound; ++i)
            {
                if (KeyTime(pkKeys, i, ucStride) < fTime && KeyValue(pkKeys, i, ucStride))
                {
                    uiStart = i;
                    bFound = true;
                }
            }
            if (!bFound)
                return;
        }
        uint32_t uiEnd = uiLast;
        // The span ends at the first off key after its start, or at the last key if the switch is
        // not turned off again.
        for (uint32_t i = uiStart; i < uiCount; ++i)
        {
            if (!KeyValue(pkKeys, i, ucStride))
            {
                uiEnd = i;
                break;
            }
        }

        const float fStartKey = KeyTime(pkKeys, uiStart, ucStride);
        const float fEndKey = KeyTime(pkKeys, uiEnd, ucStride);
        float fTo = fTime;
        float fPartFrom = fFrom;
        float fSpanEnd = fEndKey;
        // Default sample point: the middle of the span. The cases below replace it where only part
        // of the span counts or the span is still running.
        float fRateTime = fStartKey + (fEndKey - fStartKey) * 0.5f;
        if (bWrapped && fEndKey > fFrom)
        {
            // The span reaches past the old position, so it belongs to the loop that is ending. It
            // is counted up to the last key, and EmitBirths cuts it at the span's own end.
            fTo = KeyTime(pkKeys, uiLast, ucStride);
        }
        else if (bWrapped)
        {
            // The span lies in the new loop: counting restarts at the first key and goes no
            // further than the current time.
            fPartFrom = KeyTime(pkKeys, 0, ucStride);
            fSpanEnd = std::min(fEndKey, fTime);
            fRateTime = fStartKey + (fSpanEnd - fStartKey) * 0.5f;
        }
        else if (fEndKey < fTime)
        {
            // The span is already over. This pass stops at its end and the next one searches from
            // there.
            fTo = fEndKey;
        }
        else
        {
            // The span is still open, so the rate of this moment is used.
            fRateTime = fTime;
        }
        float fRate = 0.0f;
        if (pkRate->UpdateFloat(fRateTime, GetTarget(), fRate))
        {
            // Across a wrap the plain difference is negative, so one loop length is added. With a
            // key range of 0 to 2, a last emission at 1.9 and a time of 0.2, the elapsed time is 2
            // + 0.2 - 1.9 = 0.3.
            const float fLoop = bWrapped ? GetHiKeyTime() - GetLoKeyTime() : 0.0f;
            EmitBirths(EmissionTime(false, fSystemTime, fLoop + fTime - fFrom, fTime), fTo,
                       fPartFrom, fStartKey, fSpanEnd, fRate);
        }

        // A last key that switches on stays on: the search has nothing after it.
        if (fEndKey >= fTime || (uiEnd == uiLast && KeyValue(pkKeys, uiEnd, ucStride)))
            return;
        fFrom = fTo;
        // The state is read from the keys at the new start, so that the next pass picks the right
        // one of its two searches.
        bWas = AnimationKeys::GenerateBoolValue(fTo, pkKeys, uiType, uiCount, uiHint, ucStride);
    }
}

// Numbers births from the start of the span, birth n falling n / fRate after it, and emits those
// whose number lies above the lower bound and up to the upper one. Fractions carry over without a
// stored remainder. At rate 10 from 1.0 to 1.25 in a span starting at 0, the bounds are 10 and 12,
// so births 11 and 12 are emitted with ages of about 0.15 and 0.05.
void NiPSysEmitterCtlr::EmitBirths(float fEmitTime, float fTo, float fFrom, float fSpanStart,
                                   float fSpanEnd, float fRate)
{
    // The negated tests also turn away NaN. A positive rate is needed for the division below, and
    // the time tests drop intervals that miss the span.
    if (!(fRate > 0.0f) || !(fSpanStart < fSpanEnd) || !(fTo > fSpanStart) || !(fFrom < fSpanEnd))
        return;
    // Update has checked that the modifier is an emitter before any path leads here.
    NiPSysEmitter* pkEmitter = static_cast<NiPSysEmitter*>(m_pkModifier);
    const float fUpper = std::min(fTo, fSpanEnd) - fSpanStart;
    const float fLower = std::max(fFrom - fSpanStart, 0.0f);
    const int64_t iLower = WholeBirths(fLower * fRate);
    const int64_t iUpper = WholeBirths(fUpper * fRate);

    // The list is a member, so its memory can be used again by the next batch.
    m_kAges.clear();
    // The batch count is 16-bit; the birth numbers themselves are not, so long runs keep
    // their ages.
    const uint16_t usBatch = static_cast<uint16_t>(std::max<int64_t>(iUpper - iLower, 0));
    const float fInterval = 1.0f / fRate;
    // The counter is wider than usBatch; a 16-bit one could never pass a batch of 65535, and the
    // loop would not end. Ages count back from the upper bound, oldest first.
    for (uint32_t j = 1; j <= usBatch; ++j)
        m_kAges.push_back(fUpper - static_cast<float>(iLower + j) * fInterval);
    // For an empty batch the pointer may be null, which NiPSysEmitter::Emit accepts as nothing to
    // do.
    pkEmitter->Emit(fEmitTime, usBatch, m_kAges.data());
}

// ---- interpolators -----------------------------------------------------------------------

uint16_t NiPSysEmitterCtlr::GetInterpolatorCount() const
{
    return 2;
}

const char* NiPSysEmitterCtlr::GetInterpolatorID(uint16_t usIndex)
{
    if (usIndex == BIRTH_RATE_INDEX)
        return kBirthRateID;
    return usIndex == EMITTER_ACTIVE_INDEX ? kEmitterActiveID : nullptr;
}

// IDs match without regard to case. A null or unknown one gives INVALID_INDEX.
uint16_t NiPSysEmitterCtlr::GetInterpolatorIndex(const char* pcID) const
{
    if (pcID && strcasecmp(pcID, kBirthRateID) == 0)
        return BIRTH_RATE_INDEX;
    if (pcID && strcasecmp(pcID, kEmitterActiveID) == 0)
        return EMITTER_ACTIVE_INDEX;
    return INVALID_INDEX;
}

NiInterpolator* NiPSysEmitterCtlr::GetInterpolator(uint16_t usIndex) const
{
    // The birth rate uses the inherited slot; only the switch has a member of its own.
    if (usIndex == BIRTH_RATE_INDEX)
        return m_spInterpolator;
    return usIndex == EMITTER_ACTIVE_INDEX ? static_cast<NiInterpolator*>(m_spEmitterActive)
                                           : nullptr;
}

void NiPSysEmitterCtlr::SetInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex)
{
    // An index other than these two is ignored without notice.
    if (usIndex == BIRTH_RATE_INDEX)
        m_spInterpolator = pkInterpolator;
    else if (usIndex == EMITTER_ACTIVE_INDEX)
        m_spEmitterActive = pkInterpolator;
}

void NiPSysEmitterCtlr::ResetKeyTimeRange()
{
    float fLo = 0.0f;
    float fHi = 0.0f;
    if (m_spInterpolator)
        m_spInterpolator->GetKeyTimeRange(fLo, fHi);
    if (m_spEmitterActive)
    {
        float fActiveLo = 0.0f;
        float fActiveHi = 0.0f;
        m_spEmitterActive->GetKeyTimeRange(fActiveLo, fActiveHi);
        // The ranges are merged only when both interpolators exist. A switch with keys from 2 to 5
        // and no rate gives 2 to 5, not 0 to 5. UpdateKeyedActive takes its loop length from the
        // result.
        if (m_spInterpolator)
        {
            fLo = std::min(fLo, fActiveLo);
            fHi = std::max(fHi, fActiveHi);
        }
        else
        {
            fLo = fActiveLo;
            fHi = fActiveHi;
        }
    }
    SetLoKeyTime(fLo);
    SetHiKeyTime(fHi);
}

void NiPSysEmitterCtlr::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (m_spInterpolator)
        m_spInterpolator->EnsureKeysAtRange(fStart, fEnd);
    if (m_spEmitterActive)
        m_spEmitterActive->EnsureKeysAtRange(fStart, fEnd);
}

// The defaults are rate 0 and switched off, so a fresh pose emits nothing until it is given
// values.
NiInterpolator* NiPSysEmitterCtlr::CreatePoseInterpolator(uint16_t usIndex)
{
    if (usIndex == BIRTH_RATE_INDEX)
        return new NiFloatInterpolator(0.0f);
    return usIndex == EMITTER_ACTIVE_INDEX ? new NiBoolInterpolator(false) : nullptr;
}

void NiPSysEmitterCtlr::SyncPoseInterpolator(NiInterpolator*, uint16_t) {}

// The unnamed flag has no effect here. An unknown index gives null.
NiBlendInterpolator* NiPSysEmitterCtlr::CreateBlendInterpolator(uint16_t usIndex,
                                                                bool bManagerControlled, bool,
                                                                float fWeightThreshold,
                                                                uint8_t ucArraySize)
{
    if (usIndex == BIRTH_RATE_INDEX)
        return new NiBlendFloatInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
    if (usIndex == EMITTER_ACTIVE_INDEX)
        return new NiBlendBoolInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
    return nullptr;
}

// Accepts the plain interpolator of the right kind or its blend, the two forms that the Pick
// methods can resolve.
bool NiPSysEmitterCtlr::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                 uint16_t usIndex) const
{
    if (usIndex == BIRTH_RATE_INDEX)
    {
        return NiIsKindOf(NiFloatInterpolator, pkInterpolator) ||
               NiIsKindOf(NiBlendFloatInterpolator, pkInterpolator);
    }
    if (usIndex == EMITTER_ACTIVE_INDEX)
    {
        return NiIsKindOf(NiBoolInterpolator, pkInterpolator) ||
               NiIsKindOf(NiBlendBoolInterpolator, pkInterpolator);
    }
    return false;
}

// ---- cloning, streaming, viewer ----------------------------------------------------------

NiObject* NiPSysEmitterCtlr::CreateClone(CloningProcess& kCloning)
{
    NiPSysEmitterCtlr* pkClone = new NiPSysEmitterCtlr;
    CopyMembers(pkClone, kCloning);
    // The switch interpolator gets its own clone, so animation state is not shared between the two
    // controllers.
    if (m_spEmitterActive)
        pkClone->m_spEmitterActive =
            static_cast<NiInterpolator*>(m_spEmitterActive->CreateClone(kCloning));
    return pkClone;
}

void NiPSysEmitterCtlr::ProcessClone(CloningProcess& kCloning)
{
    NiPSysModifierCtlr::ProcessClone(kCloning);
    if (m_spEmitterActive)
        m_spEmitterActive->ProcessClone(kCloning);
}

void NiPSysEmitterCtlr::LoadBinary(NifStream& kStream)
{
    NiPSysModifierCtlr::LoadBinary(kStream);
    // One link is read whatever the file version. What it points at, an interpolator or a data
    // object, is decided in LinkObject.
    kStream.ReadLinkID();
}

void NiPSysEmitterCtlr::LinkObject(NifStream& kStream)
{
    NiPSysModifierCtlr::LinkObject(kStream);
    if (kStream.GetFileVersion() >= kVersionInterpolators)
    {
        m_spEmitterActive =
            static_cast<NiInterpolator*>(kStream.ResolveNextLink(&NiInterpolator::ms_RTTI));
        return;
    }
    // Older files keep both key sets in a data object; the keys move into interpolators.
    NiPSysEmitterCtlrDataPtr spData = static_cast<NiPSysEmitterCtlrData*>(
        kStream.ResolveNextLink(&NiPSysEmitterCtlrData::ms_RTTI));
    if (!spData)
        return;
    KeyChannel& kRate = spData->GetBirthRateKeys();
    // Created even when the data holds no keys, so that the slot is filled after loading either
    // way.
    NiFloatInterpolator* pkRate = new NiFloatInterpolator;
    m_spInterpolator = pkRate;
    if (kRate.HasKeys())
    {
        pkRate->ReplaceKeys(kRate.GetKeys(), kRate.GetCount(), kRate.GetType());
        kRate.SetKeys(nullptr, 0, 0); // the interpolator owns them now
    }
    KeyChannel& kActive = spData->GetEmitterActiveKeys();
    NiBoolDataPtr spBoolData = new NiBoolData;
    if (kActive.HasKeys())
    {
        spBoolData->ReplaceKeys(kActive.GetKeys(), kActive.GetCount(), kActive.GetType());
        // Cleared for the same reason as the rate keys: spData is let go at the end of this method
        // and must not still hold the array.
        kActive.SetKeys(nullptr, 0, 0);
    }
    // Without keys the switch still exists; unless it counts as posed, Update then stops before
    // emitting.
    m_spEmitterActive = new NiBoolInterpolator(spBoolData);
}

bool NiPSysEmitterCtlr::RegisterStreamables(NifStream& kStream)
{
    if (NiPSysModifierCtlr::RegisterStreamables(kStream) && m_spEmitterActive)
        m_spEmitterActive->RegisterStreamables(kStream);
    return true;
}

void NiPSysEmitterCtlr::SaveBinary(NifStream& kStream)
{
    NiPSysModifierCtlr::SaveBinary(kStream);
    // Written in the newer layout, as a link to the interpolator itself.
    kStream.SaveLinkID(m_spEmitterActive);
}

bool NiPSysEmitterCtlr::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifierCtlr::IsEqual(pkObject))
        return false;
    return ParticleLinks::LinksEqual(m_spEmitterActive,
                                     static_cast<NiPSysEmitterCtlr*>(pkObject)->m_spEmitterActive);
}

void NiPSysEmitterCtlr::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifierCtlr::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysEmitterCtlr::ms_RTTI.GetName()));
    if (m_spEmitterActive)
        m_spEmitterActive->GetViewerStrings(pkStrings);
}
