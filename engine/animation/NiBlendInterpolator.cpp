/*
 * Keeps an array of weighted, prioritised sources and turns weight, ease spinner and priority into
 * normalized weights for the derived blends. Adding or removing an item, or changing its weight or
 * priority, only marks the weights stale; ComputeNormalizedWeights does the work when it is next
 * called, and with three or more items it reuses cached sums until ClearWeightSums drops them. A
 * lone item is also tracked by m_ucSingleIdx, m_pkSingleInterpolator and m_fSingleTime, which have
 * to change together with the count. Saving and cloning a manager-controlled blend carry its
 * settings and slot count but not its items.
 */
#include "engine/animation/NiBlendInterpolator.h"

#include "engine/animation/InterpolatorLinks.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstdio>

NiImplementRTTI(NiBlendInterpolator, NiInterpolator);

// Shared by all blend interpolators: the number of slots a full array gains at a time. Zero
// forbids growth, and adding to a full array then fails.
uint8_t NiBlendInterpolator::ms_ucArrayGrowBy = 2;

namespace
{
// From this version on the settings come before the items, and the cached weight sums are stored
// too.
constexpr uint32_t kVersionNewLayout = NifStream::MakeVersion(10, 1, 0, 112);
// The last version with 16-bit counts and 32-bit priorities; the test against it is inclusive.
constexpr uint32_t kVersionWidePriorities = NifStream::MakeVersion(10, 1, 0, 109);
// The first version that stores the link to the single item and its time.
constexpr uint32_t kVersionSingleLink = NifStream::MakeVersion(10, 1, 0, 108);

// Files up to 10.1.0.109 store priorities as i32; 0x80000000 stands for no priority.
int8_t PriorityFromWide(int32_t iValue)
{
    if (static_cast<uint32_t>(iValue) == 0x80000000u)
        return NiBlendInterpolator::NO_PRIORITY;
    // The low byte is reinterpreted as signed, so 0xFFFFFFFF becomes -1 and 5 stays 5.
    return static_cast<int8_t>(static_cast<uint8_t>(iValue & 0xFF));
}

// Resolves one item link and gives null for an empty link, for an object of another class and for
// a loop back to the owner. The last two are reported as bad data; the null also lowers the item
// count that LoadBinary checks at its end.
NiInterpolator* ReadInterpolatorLink(NifStream& kStream, const NiBlendInterpolator* pkOwner)
{
    NiObject* pkObject = kStream.ReadLinkedObject();
    NiInterpolator* pkInterpolator = NiDynamicCast(NiInterpolator, pkObject);
    if (pkObject && !pkInterpolator)
        kStream.ReportBadData("a blend interpolator's item names another class");
    // Updates and clones follow the items: a loop would never end (nor be freed).
    if (pkInterpolator && InterpolatorLinks::Reaches(pkInterpolator, pkOwner))
    {
        kStream.ReportBadData("a blend interpolator is its own item");
        return nullptr;
    }
    return pkInterpolator;
}
} // namespace

NiBlendInterpolator::NiBlendInterpolator() = default;

NiBlendInterpolator::NiBlendInterpolator(bool bManagerControlled, float fWeightThreshold,
                                         uint8_t ucArraySize)
    : m_ucArraySize(ucArraySize), m_fWeightThreshold(fWeightThreshold)
{
    SetManagerControlled(bManagerControlled);
    // With zero slots the array pointer stays null. The loops over slots are bounded by
    // m_ucArraySize and so do not touch it.
    if (m_ucArraySize)
        m_pkInterpArray.reset(new InterpInfo[m_ucArraySize]);
}

NiBlendInterpolator::~NiBlendInterpolator() = default;

// Marks the three cached values as unknown. ComputeNormalizedWeights tests only the first of them,
// so they must be cleared together, and it looks at them only if the compute flag is set as well.
void NiBlendInterpolator::ClearWeightSums()
{
    m_fHighSumOfWeights = -FLT_MAX;
    m_fNextHighSumOfWeights = -FLT_MAX;
    m_fHighEaseSpinner = -FLT_MAX;
}

void NiBlendInterpolator::SetOnlyUseHighestWeight(bool bOn)
{
    SetFlag(ONLY_USE_HIGHEST_WEIGHT_MASK, bOn);
    // The cached sums stay valid, since they depend on weights, spinners and priorities but not on
    // this choice; only the final weights have to be redone.
    SetComputeNormalizedWeights(true);
}

// Finds the two highest distinct priorities among the occupied slots in one pass. For priorities
// 1, 5, 3 the pair (high, next) goes from (1, none) to (5, 1) to (5, 3). A second item at the top
// priority changes nothing, and with one distinct priority the next one stays NO_PRIORITY.
void NiBlendInterpolator::ComputePriorities()
{
    m_cHighPriority = NO_PRIORITY;
    m_cNextHighPriority = NO_PRIORITY;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& kItem = m_pkInterpArray[i];
        if (!kItem.m_spInterpolator || kItem.m_cPriority <= m_cNextHighPriority)
            continue;
        if (kItem.m_cPriority > m_cHighPriority)
        {
            m_cNextHighPriority = m_cHighPriority;
            m_cHighPriority = kItem.m_cPriority;
        }
        else if (kItem.m_cPriority < m_cHighPriority)
        {
            m_cNextHighPriority = kItem.m_cPriority;
        }
    }
}

bool NiBlendInterpolator::ReallocateArrays()
{
    if (ms_ucArrayGrowBy == 0)
        return false;
    // Index 255 is the failure answer, so 255 slots are the most.
    const uint32_t uiNewSize = std::min<uint32_t>(255u, static_cast<uint32_t>(m_ucArraySize) + ms_ucArrayGrowBy);
    // A full array of 255 slots cannot grow. At 254 slots a step of 2 is cut to 1, because the sum
    // is capped first.
    if (uiNewSize <= m_ucArraySize)
        return false;
    std::unique_ptr<InterpInfo[]> pkNew(new InterpInfo[uiNewSize]);
    // Items keep their positions, so indexes already handed out by AddInterpInfo stay good after
    // growth.
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
        pkNew[i] = std::move(m_pkInterpArray[i]);
    m_pkInterpArray = std::move(pkNew);
    m_ucArraySize = static_cast<uint8_t>(uiNewSize);
    return true;
}

// Puts a source into the first free slot and returns its index, or INVALID_INDEX for a null source
// or when no slot can be had. A slot freed by RemoveInterpInfo is used again, so an index names
// its item only until that item is removed.
uint8_t NiBlendInterpolator::AddInterpInfo(NiInterpolator* pkInterpolator, float fWeight,
                                           int8_t cPriority, float fEaseSpinner)
{
    if (!pkInterpolator)
        return INVALID_INDEX;
    uint8_t ucIndex = INVALID_INDEX;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        if (!m_pkInterpArray[i].m_spInterpolator)
        {
            ucIndex = i;
            break;
        }
    }
    if (ucIndex == INVALID_INDEX)
    {
        const uint8_t ucOldSize = m_ucArraySize;
        if (!ReallocateArrays())
            return INVALID_INDEX;
        // Growth happens only when every old slot is taken, so the first new slot is at the old
        // size.
        ucIndex = ucOldSize;
    }

    InterpInfo& kItem = m_pkInterpArray[ucIndex];
    kItem.m_spInterpolator = pkInterpolator;
    kItem.m_fWeight = fWeight;
    kItem.m_cPriority = cPriority;
    kItem.m_fEaseSpinner = fEaseSpinner;

    // Keeps the two top priorities current without a scan. With 5 and 2 in place, adding 3 gives 5
    // and 3, adding 7 gives 7 and 5, and adding another 5 changes nothing.
    if (m_cNextHighPriority < cPriority)
    {
        if (m_cHighPriority < cPriority)
        {
            m_cNextHighPriority = m_cHighPriority;
            m_cHighPriority = cPriority;
        }
        else if (cPriority != m_cHighPriority)
        {
            m_cNextHighPriority = cPriority;
        }
    }

    // The count is tested before it grows: the first item becomes the single one, and any further
    // item ends that state, so the index, pointer and time are all cleared.
    if (m_ucInterpCount++ == 0)
    {
        m_ucSingleIdx = ucIndex;
        m_pkSingleInterpolator = pkInterpolator;
    }
    else
    {
        m_ucSingleIdx = INVALID_INDEX;
        m_pkSingleInterpolator = nullptr;
        m_fSingleTime = -FLT_MAX;
    }
    SetComputeNormalizedWeights(true);
    ClearWeightSums();
    return ucIndex;
}

// Empties a slot and hands its source back to the caller, or returns null if the index is out of
// range or the slot is empty. The other items keep their indexes.
NiInterpolatorPtr NiBlendInterpolator::RemoveInterpInfo(uint8_t ucIndex)
{
    if (ucIndex >= m_ucArraySize || !m_pkInterpArray[ucIndex].m_spInterpolator)
        return nullptr;
    InterpInfo& kItem = m_pkInterpArray[ucIndex];
    // This reference has to be taken before Clear, which could otherwise release the last hold on
    // the source that is to be returned.
    NiInterpolatorPtr spRemoved = kItem.m_spInterpolator;
    const int8_t cPriority = kItem.m_cPriority;
    kItem.Clear();

    // Another item may share the removed priority, and only a scan can tell. An item below the two
    // top priorities cannot affect them, so it needs none.
    if (cPriority == m_cHighPriority || cPriority == m_cNextHighPriority)
        ComputePriorities();

    --m_ucInterpCount;
    if (m_ucInterpCount == 1)
    {
        uint8_t ucRemaining = INVALID_INDEX;
        // With two slots and one item left, that item must be in the other slot, and no search is
        // needed.
        if (m_ucArraySize == 2)
        {
            ucRemaining = ucIndex == 0 ? 1 : 0;
        }
        else
        {
            for (uint8_t i = 0; i < m_ucArraySize; ++i)
            {
                if (m_pkInterpArray[i].m_spInterpolator)
                    ucRemaining = i;
            }
        }
        m_ucSingleIdx = ucRemaining;
        if (ucRemaining != INVALID_INDEX)
        {
            m_pkSingleInterpolator = m_pkInterpArray[ucRemaining].m_spInterpolator;
            // From here on GetTime and SetTime use m_fSingleTime for this item, so the time kept
            // in its slot is taken over.
            m_fSingleTime = m_pkInterpArray[ucRemaining].m_fUpdateTime;
        }
    }
    else if (m_ucInterpCount == 0)
    {
        m_ucSingleIdx = INVALID_INDEX;
        m_pkSingleInterpolator = nullptr;
        m_fSingleTime = -FLT_MAX;
    }
    SetComputeNormalizedWeights(true);
    ClearWeightSums();
    return spRemoved;
}

// Common path for weight and ease spinner, chosen by the member pointer. A change to a lone item
// is dropped, not stored, because its normalized weight is 1 whatever the input. An index outside
// the array is ignored.
void NiBlendInterpolator::SetWeightInput(float InterpInfo::*pfInput, float fValue, uint8_t ucIndex)
{
    if (ucIndex >= m_ucArraySize || (m_ucInterpCount == 1 && ucIndex == m_ucSingleIdx))
        return;
    float& rfInput = m_pkInterpArray[ucIndex].*pfInput;
    // Setting the same value again keeps the cached sums, so repeating it for each update costs no
    // recomputation.
    if (rfInput != fValue)
    {
        rfInput = fValue;
        SetComputeNormalizedWeights(true);
        ClearWeightSums();
    }
}

void NiBlendInterpolator::SetWeight(float fWeight, uint8_t ucIndex)
{
    SetWeightInput(&InterpInfo::m_fWeight, fWeight, ucIndex);
}

void NiBlendInterpolator::SetEaseSpinner(float fEaseSpinner, uint8_t ucIndex)
{
    SetWeightInput(&InterpInfo::m_fEaseSpinner, fEaseSpinner, ucIndex);
}

void NiBlendInterpolator::SetTime(float fTime, uint8_t ucIndex)
{
    // A lone item's time lives in m_fSingleTime and the others' in their slots; GetTime makes the
    // same choice. Times have no part in the weights, so nothing is marked stale here.
    if (m_ucInterpCount == 1 && ucIndex == m_ucSingleIdx)
        m_fSingleTime = fTime;
    else if (ucIndex < m_ucArraySize)
        m_pkInterpArray[ucIndex].m_fUpdateTime = fTime;
}

void NiBlendInterpolator::SetPriority(int8_t cPriority, uint8_t ucIndex)
{
    if (ucIndex >= m_ucArraySize)
        return;
    InterpInfo& kItem = m_pkInterpArray[ucIndex];
    if (kItem.m_cPriority == cPriority)
        return;
    kItem.m_cPriority = cPriority;
    if (m_cHighPriority < cPriority)
    {
        m_cNextHighPriority = m_cHighPriority;
        m_cHighPriority = cPriority;
    }
    else
    {
        // The item may have left one of the two top priorities or entered the second, so both are
        // looked up afresh.
        ComputePriorities();
    }
    SetComputeNormalizedWeights(true);
    ClearWeightSums();
}

float NiBlendInterpolator::GetWeight(uint8_t ucIndex) const
{
    return ucIndex < m_ucArraySize ? m_pkInterpArray[ucIndex].m_fWeight : 0.0f;
}

float NiBlendInterpolator::GetEaseSpinner(uint8_t ucIndex) const
{
    return ucIndex < m_ucArraySize ? m_pkInterpArray[ucIndex].m_fEaseSpinner : 0.0f;
}

float NiBlendInterpolator::GetTime(uint8_t ucIndex) const
{
    if (m_ucInterpCount == 1 && ucIndex == m_ucSingleIdx)
        return m_fSingleTime;
    return ucIndex < m_ucArraySize ? m_pkInterpArray[ucIndex].m_fUpdateTime : -FLT_MAX;
}

int8_t NiBlendInterpolator::GetPriority(uint8_t ucIndex) const
{
    // Zero is also an ordinary priority, so the result alone does not tell a bad index from an
    // item at priority 0.
    return ucIndex < m_ucArraySize ? m_pkInterpArray[ucIndex].m_cPriority : 0;
}

// Returns the weight as last computed and does not bring it up to date; ComputeNormalizedWeights
// has to run first after a change.
float NiBlendInterpolator::GetNormalizedWeight(uint8_t ucIndex) const
{
    return ucIndex < m_ucArraySize ? m_pkInterpArray[ucIndex].m_fNormalizedWeight : 0.0f;
}

NiInterpolator* NiBlendInterpolator::GetInterpolator(uint8_t ucIndex) const
{
    return ucIndex < m_ucArraySize ? static_cast<NiInterpolator*>(m_pkInterpArray[ucIndex].m_spInterpolator)
                                   : nullptr;
}

// Gives the lone item at once, otherwise the slot with the largest normalized weight as last
// computed. Equal weights go to the lower index, and if no weight is above zero the result is
// INVALID_INDEX.
uint8_t NiBlendInterpolator::GetHighestWeightedIndex() const
{
    if (m_ucInterpCount == 1)
        return m_ucSingleIdx;
    if (m_ucArraySize == 0)
        return INVALID_INDEX;
    uint8_t ucBest = INVALID_INDEX;
    float fBest = 0.0f;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        if (m_pkInterpArray[i].m_fNormalizedWeight > fBest)
        {
            fBest = m_pkInterpArray[i].m_fNormalizedWeight;
            ucBest = i;
        }
    }
    return ucBest;
}

// Shares out a total weight of 1 among the items of the two highest priorities. The highest one
// takes its part according to how far it has eased in and leaves the rest to the next. Then the
// threshold and the highest-weight-only choice are applied. Without a pending change it returns at
// once.
void NiBlendInterpolator::ComputeNormalizedWeights()
{
    if (!GetComputeNormalizedWeights())
        return;
    SetComputeNormalizedWeights(false);

    if (m_ucInterpCount == 1)
    {
        if (m_ucSingleIdx < m_ucArraySize)
            m_pkInterpArray[m_ucSingleIdx].m_fNormalizedWeight = 1.0f;
        return;
    }
    if (m_ucInterpCount == 0)
        return;

    // Two items are worked out directly from their own values, without the cached sums or the
    // stored top priorities.
    if (m_ucInterpCount == 2)
    {
        InterpInfo* pkA = nullptr;
        InterpInfo* pkB = nullptr;
        for (uint8_t i = 0; i < m_ucArraySize && !pkB; ++i)
        {
            if (!m_pkInterpArray[i].m_spInterpolator)
                continue;
            if (!pkA)
                pkA = &m_pkInterpArray[i];
            else
                pkB = &m_pkInterpArray[i];
        }
        if (!pkA || !pkB)
            return;
        const float a = pkA->m_fWeight * pkA->m_fEaseSpinner;
        const float b = pkB->m_fWeight * pkB->m_fEaseSpinner;
        // If both eased weights are zero, the divisions below would have zero as divisor; neither
        // item then contributes.
        if (a == 0.0f && b == 0.0f)
        {
            pkA->m_fNormalizedWeight = 0.0f;
            pkB->m_fNormalizedWeight = 0.0f;
            return;
        }
        if (pkA->m_cPriority > pkB->m_cPriority)
        {
            // A fully eased-in item of higher priority hides the other completely. Leaving here
            // also avoids a division by zero when its own weight is 0, since the formula below
            // would then have nothing to divide by.
            if (pkA->m_fEaseSpinner == 1.0f)
            {
                pkA->m_fNormalizedWeight = 1.0f;
                pkB->m_fNormalizedWeight = 0.0f;
                return;
            }
            const float e = pkA->m_fEaseSpinner;
            // The spinner counts twice for the higher item: once inside a and once as its share
            // against the other. With both weights 1, A's spinner 0.5 and B's 1, a is 0.5 and b is
            // 1; the parts 0.25 and 0.5 are scaled to 1/3 and 2/3.
            const float k = 1.0f / (a * e + b * (1.0f - e));
            pkA->m_fNormalizedWeight = a * e * k;
            pkB->m_fNormalizedWeight = b * (1.0f - e) * k;
        }
        else if (pkB->m_cPriority > pkA->m_cPriority)
        {
            if (pkB->m_fEaseSpinner == 1.0f)
            {
                pkA->m_fNormalizedWeight = 0.0f;
                pkB->m_fNormalizedWeight = 1.0f;
                return;
            }
            // The same split with the roles exchanged: B's spinner now decides how much is left
            // for A.
            const float e = pkB->m_fEaseSpinner;
            const float k = 1.0f / (a * (1.0f - e) + b * e);
            pkA->m_fNormalizedWeight = a * (1.0f - e) * k;
            pkB->m_fNormalizedWeight = b * e * k;
        }
        else
        {
            // At equal priority the eased weights alone decide: 0.5 and 1.5 become 0.25 and 0.75.
            const float k = 1.0f / (a + b);
            pkA->m_fNormalizedWeight = a * k;
            pkB->m_fNormalizedWeight = b * k;
        }

        if (GetOnlyUseHighestWeight())
        {
            // On a tie the item in the lower slot wins. The threshold is not applied on this path,
            // as one item already has the full weight.
            if (pkA->m_fNormalizedWeight >= pkB->m_fNormalizedWeight)
            {
                pkA->m_fNormalizedWeight = 1.0f;
                pkB->m_fNormalizedWeight = 0.0f;
            }
            else
            {
                pkA->m_fNormalizedWeight = 0.0f;
                pkB->m_fNormalizedWeight = 1.0f;
            }
            return;
        }
        // An item below the threshold gives its share to the other: with a threshold of 0.2,
        // weights 0.15 and 0.85 become 0 and 1. Both can fall below it only when it is above one
        // half, and then both end at 0.
        if (m_fWeightThreshold > 0.0f)
        {
            const bool bDropA = pkA->m_fNormalizedWeight < m_fWeightThreshold;
            const bool bDropB = pkB->m_fNormalizedWeight < m_fWeightThreshold;
            if (bDropA)
                pkA->m_fNormalizedWeight = 0.0f;
            if (bDropB)
                pkB->m_fNormalizedWeight = 0.0f;
            if (bDropA && !bDropB)
                pkB->m_fNormalizedWeight = 1.0f;
            else if (bDropB && !bDropA)
                pkA->m_fNormalizedWeight = 1.0f;
        }
        return;
    }

    // Three or more items.
    if (m_fHighSumOfWeights == -FLT_MAX)
    {
        m_fHighSumOfWeights = 0.0f;
        m_fNextHighSumOfWeights = 0.0f;
        m_fHighEaseSpinner = 0.0f;
        for (uint8_t i = 0; i < m_ucArraySize; ++i)
        {
            const InterpInfo& kItem = m_pkInterpArray[i];
            if (!kItem.m_spInterpolator)
                continue;
            const float fEased = kItem.m_fWeight * kItem.m_fEaseSpinner;
            // Items below the two top priorities are in neither sum and receive weight 0 further
            // down.
            if (kItem.m_cPriority == m_cHighPriority)
            {
                m_fHighSumOfWeights += fEased;
                if (kItem.m_fEaseSpinner > m_fHighEaseSpinner)
                    m_fHighEaseSpinner = kItem.m_fEaseSpinner;
            }
            else if (kItem.m_cPriority == m_cNextHighPriority)
            {
                m_fNextHighSumOfWeights += fEased;
            }
        }
    }
    // The most eased-in item of the highest priority sets the split for the whole group. Take one
    // high item with weight 1 and spinner 0.5, and two next items with weight and spinner 1: D =
    // 0.5 * 2 + 0.5 * 0.5 = 1.25 and k = 0.8, so the high item gets 0.2 and the next ones 0.4
    // each.
    const float E = m_fHighEaseSpinner;
    const float D = (1.0f - E) * m_fNextHighSumOfWeights + E * m_fHighSumOfWeights;
    // If nothing has any weight, k becomes 0 and so do all the item weights, in place of a
    // division by zero.
    const float k = D > 0.0f ? 1.0f / D : 0.0f;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        InterpInfo& kItem = m_pkInterpArray[i];
        if (!kItem.m_spInterpolator)
            continue;
        const float fEased = kItem.m_fWeight * kItem.m_fEaseSpinner;
        if (kItem.m_cPriority == m_cHighPriority)
            kItem.m_fNormalizedWeight = k * fEased * E;
        else if (kItem.m_cPriority == m_cNextHighPriority)
            kItem.m_fNormalizedWeight = (1.0f - E) * k * fEased;
        else
            kItem.m_fNormalizedWeight = 0.0f;
    }

    // Small weights are cut first and the survivors are then scaled back to a total of 1. With a
    // threshold of 0.2, weights 0.1, 0.45 and 0.45 become 0, 0.5 and 0.5. If none survives, all of
    // them stay at 0.
    if (m_fWeightThreshold > 0.0f)
    {
        float fSum = 0.0f;
        for (uint8_t i = 0; i < m_ucArraySize; ++i)
        {
            InterpInfo& kItem = m_pkInterpArray[i];
            if (!kItem.m_spInterpolator)
                continue;
            if (kItem.m_fNormalizedWeight != 0.0f && kItem.m_fNormalizedWeight < m_fWeightThreshold)
                kItem.m_fNormalizedWeight = 0.0f;
            fSum += kItem.m_fNormalizedWeight;
        }
        if (fSum != 1.0f)
        {
            const float fScale = fSum != 0.0f ? 1.0f / fSum : 0.0f;
            for (uint8_t i = 0; i < m_ucArraySize; ++i)
            {
                InterpInfo& kItem = m_pkInterpArray[i];
                if (kItem.m_spInterpolator && kItem.m_fNormalizedWeight != 0.0f)
                    kItem.m_fNormalizedWeight *= fScale;
            }
        }
    }

    // This runs after the threshold, so it chooses among the weights that are left. The strict
    // comparison lets the lower slot win a tie.
    if (GetOnlyUseHighestWeight())
    {
        float fBest = -1.0f;
        uint8_t ucBest = 0;
        for (uint8_t i = 0; i < m_ucArraySize; ++i)
        {
            if (m_pkInterpArray[i].m_fNormalizedWeight > fBest)
            {
                fBest = m_pkInterpArray[i].m_fNormalizedWeight;
                ucBest = i;
            }
        }
        for (uint8_t i = 0; i < m_ucArraySize; ++i)
            m_pkInterpArray[i].m_fNormalizedWeight = i == ucBest ? 1.0f : 0.0f;
    }
}

void NiBlendInterpolator::CollapseKeys()
{
    // A lone source is reached through its direct pointer; with several, each occupied slot passes
    // the call on.
    if (m_ucInterpCount == 1 && m_pkSingleInterpolator)
    {
        m_pkSingleInterpolator->CollapseKeys();
        return;
    }
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        if (m_pkInterpArray[i].m_spInterpolator)
            m_pkInterpArray[i].m_spInterpolator->CollapseKeys();
    }
}

void NiBlendInterpolator::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (m_ucInterpCount == 1 && m_pkSingleInterpolator)
    {
        m_pkSingleInterpolator->EnsureKeysAtRange(fStart, fEnd);
        return;
    }
    // Every source gets the same range, whatever its weight or priority at the moment.
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        if (m_pkInterpArray[i].m_spInterpolator)
            m_pkInterpArray[i].m_spInterpolator->EnsureKeysAtRange(fStart, fEnd);
    }
}

// ---- cloning ---------------------------------------------------------------------------------

void NiBlendInterpolator::CopyBlendMembers(NiBlendInterpolator* pkDest, CloningProcess& kCloning)
{
    NiInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_ucFlags = m_ucFlags;
    pkDest->m_ucArraySize = m_ucArraySize;
    pkDest->m_fWeightThreshold = m_fWeightThreshold;
    // The clone gets its own array with the same number of slots, so item indexes mean the same in
    // both.
    pkDest->m_pkInterpArray.reset(m_ucArraySize ? new InterpInfo[m_ucArraySize] : nullptr);
    // The clone is first put into the state of a blend without items, because a manager-controlled
    // one is left exactly so by the return below.
    pkDest->m_ucInterpCount = 0;
    pkDest->m_ucSingleIdx = INVALID_INDEX;
    pkDest->m_pkSingleInterpolator = nullptr;
    pkDest->m_fSingleTime = -FLT_MAX;
    pkDest->m_cHighPriority = NO_PRIORITY;
    pkDest->m_cNextHighPriority = NO_PRIORITY;
    pkDest->ClearWeightSums();
    if (GetManagerControlled())
        return;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& kSource = m_pkInterpArray[i];
        InterpInfo& kDest = pkDest->m_pkInterpArray[i];
        // The plain copy makes both slots share one source for a moment; the next statement
        // replaces it by a clone, so that updating one blend does not drive the other's source.
        kDest = kSource;
        if (kSource.m_spInterpolator)
            kDest.m_spInterpolator =
                static_cast<NiInterpolator*>(kSource.m_spInterpolator->CreateClone(kCloning));
    }
    pkDest->m_ucInterpCount = m_ucInterpCount;
    pkDest->m_ucSingleIdx = m_ucSingleIdx;
    pkDest->m_fSingleTime = m_fSingleTime;
    pkDest->m_cHighPriority = m_cHighPriority;
    pkDest->m_cNextHighPriority = m_cNextHighPriority;
    pkDest->m_fHighSumOfWeights = m_fHighSumOfWeights;
    pkDest->m_fNextHighSumOfWeights = m_fNextHighSumOfWeights;
    pkDest->m_fHighEaseSpinner = m_fHighEaseSpinner;
    // The pointer is taken from the clone's own slot. Copying the member would leave it pointing
    // at the original's source, which the clone does not hold.
    if (m_ucSingleIdx < m_ucArraySize)
        pkDest->m_pkSingleInterpolator = pkDest->m_pkInterpArray[m_ucSingleIdx].m_spInterpolator;
}

void NiBlendInterpolator::ProcessClone(CloningProcess& kCloning)
{
    NiInterpolator::ProcessClone(kCloning);
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        if (m_pkInterpArray[i].m_spInterpolator)
            m_pkInterpArray[i].m_spInterpolator->ProcessClone(kCloning);
    }
    // The clone's single interpolator already is its own item's clone (CopyBlendMembers).
}

// ---- streaming -------------------------------------------------------------------------------

void NiBlendInterpolator::LoadBinary(NifStream& kStream)
{
    NiInterpolator::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    NiInterpolator* pkSingleLink = nullptr;
    bool bSingleLinkRead = false;
    uint32_t uiStoredCount = 0;
    uint32_t uiStoredSingle = INVALID_INDEX;

    // Slots start with default values, and a size of zero leaves the array null. The size has to
    // fit in a byte, as it does at both calls.
    auto AllocateItems = [&](uint32_t uiSize) {
        m_ucArraySize = static_cast<uint8_t>(uiSize);
        m_pkInterpArray.reset(m_ucArraySize ? new InterpInfo[m_ucArraySize] : nullptr);
    };

    if (uiVersion >= kVersionNewLayout)
    {
        kStream.ReadValue(m_ucFlags);
        // The pending mark is not taken from the file, so the stored normalized weights are used
        // until something changes.
        SetComputeNormalizedWeights(false);
        uint8_t ucSize = 0;
        kStream.ReadValue(ucSize);
        kStream.ReadValue(m_fWeightThreshold);
        AllocateItems(ucSize);
        // In this layout such a blend ends here, just as SaveBinary stops; reading on would take
        // the following data for items.
        if (GetManagerControlled())
            return;

        uint8_t aucBytes[4] = {0, INVALID_INDEX, 0, 0};
        kStream.ReadValues(aucBytes, 4);
        uiStoredCount = aucBytes[0];
        uiStoredSingle = aucBytes[1];
        m_cHighPriority = static_cast<int8_t>(aucBytes[2]);
        m_cNextHighPriority = static_cast<int8_t>(aucBytes[3]);
        float afFloats[4] = {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
        // The order is single time, high sum, next-high sum and highest spinner, the same as
        // SaveBinary writes them.
        kStream.ReadValues(afFloats, 4);
        m_fSingleTime = afFloats[0];
        m_fHighSumOfWeights = afFloats[1];
        m_fNextHighSumOfWeights = afFloats[2];
        m_fHighEaseSpinner = afFloats[3];
        // Each item takes 17 bytes.
        if (!kStream.GetInput()->HasRemaining(m_ucArraySize, 17))
        {
            kStream.ReportBadData("blend interpolator items exceed the file");
            return;
        }
        for (uint8_t i = 0; i < m_ucArraySize; ++i)
        {
            InterpInfo& kItem = m_pkInterpArray[i];
            kItem.m_spInterpolator = ReadInterpolatorLink(kStream, this);
            kStream.ReadValue(kItem.m_fWeight);
            kStream.ReadValue(kItem.m_fNormalizedWeight);
            kStream.ReadValue(kItem.m_cPriority);
            kStream.ReadValue(kItem.m_fEaseSpinner);
        }
        // The stored link serves only as a check at the end; the pointer that is kept comes from
        // the item itself.
        pkSingleLink = ReadInterpolatorLink(kStream, this);
        bSingleLinkRead = true;
    }
    else
    {
        // The older layout puts the items before the flags, so they are read even for a
        // manager-controlled blend: that flag is not known yet.
        const bool bWide = uiVersion <= kVersionWidePriorities;
        uint32_t uiSize = 0;
        if (bWide)
        {
            uint16_t usSize = 0;
            uint16_t usGrowBy = 0;
            kStream.ReadValue(usSize);
            // This value is not used, but it has to be read to keep the position in the stream
            // right.
            kStream.ReadValue(usGrowBy);
            uiSize = usSize & 0xFF;
        }
        else
        {
            uint8_t ucSize = 0;
            kStream.ReadValue(ucSize);
            uiSize = ucSize;
        }
        AllocateItems(uiSize);
        // The 20 bytes are the usual 17 with a priority of four bytes in place of one.
        if (!kStream.GetInput()->HasRemaining(m_ucArraySize, bWide ? 20 : 17))
        {
            kStream.ReportBadData("blend interpolator items exceed the file");
            return;
        }
        for (uint8_t i = 0; i < m_ucArraySize; ++i)
        {
            InterpInfo& kItem = m_pkInterpArray[i];
            kItem.m_spInterpolator = ReadInterpolatorLink(kStream, this);
            kStream.ReadValue(kItem.m_fWeight);
            kStream.ReadValue(kItem.m_fNormalizedWeight);
            if (bWide)
            {
                int32_t iPriority = 0;
                kStream.ReadValue(iPriority);
                kItem.m_cPriority = PriorityFromWide(iPriority);
            }
            else
            {
                kStream.ReadValue(kItem.m_cPriority);
            }
            kStream.ReadValue(kItem.m_fEaseSpinner);
        }
        uint8_t ucManager = 0;
        kStream.ReadValue(ucManager);
        kStream.ReadValue(m_fWeightThreshold);
        uint8_t ucHighest = 0;
        kStream.ReadValue(ucHighest);
        // These files hold two separate bytes in place of the flags. Starting from zero also
        // leaves the compute flag off, so the weights just read stay in use.
        m_ucFlags = 0;
        SetManagerControlled(ucManager != 0);
        SetFlag(ONLY_USE_HIGHEST_WEIGHT_MASK, ucHighest != 0);
        if (bWide)
        {
            uint16_t ausValues[2] = {0, INVALID_INDEX};
            kStream.ReadValues(ausValues, 2);
            uiStoredCount = ausValues[0] & 0xFF;
            uiStoredSingle = ausValues[1] & 0xFF;
        }
        else
        {
            uint8_t aucValues[2] = {0, INVALID_INDEX};
            kStream.ReadValues(aucValues, 2);
            uiStoredCount = aucValues[0];
            uiStoredSingle = aucValues[1];
        }
        // Files before this version have neither link nor single time, and the link check below is
        // then skipped.
        if (uiVersion >= kVersionSingleLink)
        {
            pkSingleLink = ReadInterpolatorLink(kStream, this);
            bSingleLinkRead = true;
            kStream.ReadValue(m_fSingleTime);
        }
        if (bWide)
        {
            int32_t aiPriorities[2] = {0, 0};
            kStream.ReadValues(aiPriorities, 2);
            m_cHighPriority = PriorityFromWide(aiPriorities[0]);
            m_cNextHighPriority = PriorityFromWide(aiPriorities[1]);
        }
        else
        {
            int8_t acPriorities[2] = {NO_PRIORITY, NO_PRIORITY};
            kStream.ReadValues(acPriorities, 2);
            m_cHighPriority = acPriorities[0];
            m_cNextHighPriority = acPriorities[1];
        }
        // This layout has no cached sums; clearing them makes the first computation with three or
        // more items build them.
        ClearWeightSums();
    }

    // The count and the single item must describe the items really present; the single
    // interpolator is always the single item's own (a plain pointer must not name an object
    // that nothing holds).
    uint32_t uiPresent = 0;
    // With exactly one item present this is its slot, whatever the file claims; with more it is
    // merely the last one.
    uint8_t ucLastPresent = INVALID_INDEX;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        if (m_pkInterpArray[i].m_spInterpolator)
        {
            ++uiPresent;
            ucLastPresent = i;
        }
    }
    // The stored index and link are compared only when one item is present. A link refused by
    // ReadInterpolatorLink counts as an empty slot, so a file that claims 2 items and has one
    // refused ends here with 1.
    if (uiPresent != uiStoredCount ||
        (uiPresent == 1 && uiStoredSingle != ucLastPresent) ||
        (bSingleLinkRead && uiPresent == 1 && pkSingleLink != m_pkInterpArray[ucLastPresent].m_spInterpolator))
    {
        char acWhat[96];
        std::snprintf(acWhat, sizeof(acWhat),
                      "blend interpolator claims %u items (single %u) but holds %u", uiStoredCount,
                      uiStoredSingle, uiPresent);
        kStream.ReportBadData(acWhat);
        return;
    }
    m_ucInterpCount = static_cast<uint8_t>(uiPresent);
    m_ucSingleIdx = uiPresent == 1 ? ucLastPresent : INVALID_INDEX;
    m_pkSingleInterpolator = uiPresent == 1 ? static_cast<NiInterpolator*>(m_pkInterpArray[ucLastPresent].m_spInterpolator)
                                            : nullptr;
    // Without a lone item the stored time has no meaning and goes back to the unset value.
    if (uiPresent != 1)
        m_fSingleTime = -FLT_MAX;
}

void NiBlendInterpolator::LinkObject(NifStream& kStream)
{
    NiInterpolator::LinkObject(kStream);
}

bool NiBlendInterpolator::RegisterStreamables(NifStream& kStream)
{
    if (!NiInterpolator::RegisterStreamables(kStream))
        return false;
    // Registers just the sources that SaveBinary will link to. The two conditions must stay alike:
    // a link that is written needs an object that was registered.
    if (!GetManagerControlled())
    {
        for (uint8_t i = 0; i < m_ucArraySize; ++i)
        {
            if (m_pkInterpArray[i].m_spInterpolator)
                m_pkInterpArray[i].m_spInterpolator->RegisterStreamables(kStream);
        }
    }
    return true;
}

// Writes the newest of the layouts that LoadBinary knows, field by field in the same order; a
// change here needs its counterpart there and a new version test.
void NiBlendInterpolator::SaveBinary(NifStream& kStream)
{
    NiInterpolator::SaveBinary(kStream);
    // The pending mark is a state of the running blend and not part of its data, so it is left
    // out.
    kStream.WriteValue(static_cast<uint8_t>(m_ucFlags & ~COMPUTE_NORMALIZED_WEIGHTS_MASK));
    kStream.WriteValue(m_ucArraySize);
    kStream.WriteValue(m_fWeightThreshold);
    if (GetManagerControlled())
        return;
    // From here to m_fHighEaseSpinner come four bytes and four floats, which LoadBinary reads as
    // two blocks.
    kStream.WriteValue(m_ucInterpCount);
    kStream.WriteValue(m_ucSingleIdx);
    kStream.WriteValue(m_cHighPriority);
    kStream.WriteValue(m_cNextHighPriority);
    kStream.WriteValue(m_fSingleTime);
    kStream.WriteValue(m_fHighSumOfWeights);
    kStream.WriteValue(m_fNextHighSumOfWeights);
    kStream.WriteValue(m_fHighEaseSpinner);
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& kItem = m_pkInterpArray[i];
        kStream.SaveLinkID(kItem.m_spInterpolator);
        kStream.WriteValue(kItem.m_fWeight);
        kStream.WriteValue(kItem.m_fNormalizedWeight);
        kStream.WriteValue(kItem.m_cPriority);
        kStream.WriteValue(kItem.m_fEaseSpinner);
    }
    kStream.SaveLinkID(m_pkSingleInterpolator);
}

bool NiBlendInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiInterpolator::IsEqual(pkObject))
        return false;
    NiBlendInterpolator* pkOther = static_cast<NiBlendInterpolator*>(pkObject);
    if (m_ucArraySize != pkOther->m_ucArraySize)
        return false;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
    {
        const InterpInfo& a = m_pkInterpArray[i];
        const InterpInfo& b = pkOther->m_pkInterpArray[i];
        // Two empty slots agree, one empty against one filled does not, and two filled ones are
        // compared by content, not by address.
        if (!a.m_spInterpolator || !b.m_spInterpolator)
        {
            if (a.m_spInterpolator || b.m_spInterpolator)
                return false;
        }
        else if (!a.m_spInterpolator->IsEqual(b.m_spInterpolator))
        {
            return false;
        }
        if (a.m_fWeight != b.m_fWeight || a.m_fNormalizedWeight != b.m_fNormalizedWeight ||
            a.m_cPriority != b.m_cPriority || a.m_fEaseSpinner != b.m_fEaseSpinner)
            return false;
    }
    // Whether a recomputation is pending does not count as a difference. Slot times and cached
    // sums are not compared either.
    const uint8_t ucMask = static_cast<uint8_t>(~COMPUTE_NORMALIZED_WEIGHTS_MASK);
    if ((m_ucFlags & ucMask) != (pkOther->m_ucFlags & ucMask) ||
        m_fWeightThreshold != pkOther->m_fWeightThreshold ||
        m_ucInterpCount != pkOther->m_ucInterpCount || m_ucSingleIdx != pkOther->m_ucSingleIdx)
        return false;
    // Both pointers have to be set before the sources can be compared; two null pointers count as
    // equal.
    if (!m_pkSingleInterpolator || !pkOther->m_pkSingleInterpolator)
    {
        if (m_pkSingleInterpolator || pkOther->m_pkSingleInterpolator)
            return false;
    }
    else if (!m_pkSingleInterpolator->IsEqual(pkOther->m_pkSingleInterpolator))
    {
        return false;
    }
    return m_fSingleTime == pkOther->m_fSingleTime && m_cHighPriority == pkOther->m_cHighPriority &&
           m_cNextHighPriority == pkOther->m_cNextHighPriority;
}

void NiBlendInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    // Inherited entries come first, then a title with this class's name and its own settings; the
    // individual items are not listed.
    NiInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBlendInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("ManagerControlled", GetManagerControlled()));
    pkStrings->Add(FormatViewerBool("m_bOnlyUseHighestWeight", GetOnlyUseHighestWeight()));
    pkStrings->Add(FormatViewerByte("m_ucArraySize", m_ucArraySize));
    pkStrings->Add(FormatViewerByte("ms_ucArrayGrowBy", ms_ucArrayGrowBy));
    pkStrings->Add(FormatViewerByte("m_ucInterpCount", m_ucInterpCount));
    pkStrings->Add(FormatViewerByte("m_ucSingleIdx", m_ucSingleIdx));
    pkStrings->Add(FormatViewerFloat("m_fWeightThreshold", m_fWeightThreshold));
}
