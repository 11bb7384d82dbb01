#pragma once
// Mixes the values of several source interpolators, one item per active sequence, into the one
// value a controller applies. Each item has a weight, an ease factor, a priority and its own
// time. Items of the highest priority dominate, the next priority fills in while the highest
// ones ease in or out, lower priorities are ignored. The members of this class mix one value
// kind each.
#include "engine/animation/NiInterpolator.h"

#include <cstdint>
#include <memory>

class NiBlendInterpolator : public NiInterpolator
{
    NiDeclareRTTI

public:
    static constexpr uint8_t INVALID_INDEX = 255;
    static constexpr int8_t NO_PRIORITY = -128;
    // Slots added when the item array is full.
    static uint8_t ms_ucArrayGrowBy;

    // Flag bits.
    static constexpr uint8_t MANAGER_CONTROLLED_MASK = 0x01;
    static constexpr uint8_t ONLY_USE_HIGHEST_WEIGHT_MASK = 0x02;
    static constexpr uint8_t COMPUTE_NORMALIZED_WEIGHTS_MASK = 0x04;

    struct InterpInfo
    {
        NiInterpolatorPtr m_spInterpolator;
        float m_fWeight = 0.0f;
        float m_fNormalizedWeight = 0.0f;
        int8_t m_cPriority = 0;
        float m_fEaseSpinner = 0.0f;
        float m_fUpdateTime = -FLT_MAX;

        void Clear() { *this = InterpInfo(); }
    };

    ~NiBlendInterpolator() override;

    // The item index, INVALID_INDEX when the array is full and may not grow.
    virtual uint8_t AddInterpInfo(NiInterpolator* pkInterpolator, float fWeight, int8_t cPriority = 0,
                                  float fEaseSpinner = 1.0f);
    // The removed interpolator (kept alive for the caller); null for a free or invalid index.
    virtual NiInterpolatorPtr RemoveInterpInfo(uint8_t ucIndex);
    virtual bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const = 0;
    // Grows the item array by the grow step; false when it may not grow.
    virtual bool ReallocateArrays();

    // ---- blend inputs --------------------------------------------------------------------
    // Ignored for the only item; otherwise a change flags the weights for recomputation.
    void SetWeight(float fWeight, uint8_t ucIndex);
    void SetEaseSpinner(float fEaseSpinner, uint8_t ucIndex);
    // The single time for the only item, else the item's time.
    void SetTime(float fTime, uint8_t ucIndex);
    void SetPriority(int8_t cPriority, uint8_t ucIndex);

    float GetWeight(uint8_t ucIndex) const;
    float GetEaseSpinner(uint8_t ucIndex) const;
    float GetTime(uint8_t ucIndex) const;
    int8_t GetPriority(uint8_t ucIndex) const;
    float GetNormalizedWeight(uint8_t ucIndex) const;
    NiInterpolator* GetInterpolator(uint8_t ucIndex) const;

    // The item with the largest normalised weight above 0; INVALID_INDEX when none.
    uint8_t GetHighestWeightedIndex() const;
    // Only when flagged; clears the flag first.
    void ComputeNormalizedWeights();

    // ---- flags and sizes -----------------------------------------------------------------
    bool GetManagerControlled() const { return (m_ucFlags & MANAGER_CONTROLLED_MASK) != 0; }
    void SetManagerControlled(bool bOn) { SetFlag(MANAGER_CONTROLLED_MASK, bOn); }
    bool GetOnlyUseHighestWeight() const { return (m_ucFlags & ONLY_USE_HIGHEST_WEIGHT_MASK) != 0; }
    void SetOnlyUseHighestWeight(bool bOn);
    bool GetComputeNormalizedWeights() const
    {
        return (m_ucFlags & COMPUTE_NORMALIZED_WEIGHTS_MASK) != 0;
    }
    void SetComputeNormalizedWeights(bool bOn) { SetFlag(COMPUTE_NORMALIZED_WEIGHTS_MASK, bOn); }
    uint8_t GetFlags() const { return m_ucFlags; }

    uint8_t GetArraySize() const { return m_ucArraySize; }
    uint8_t GetInterpCount() const { return m_ucInterpCount; }
    uint8_t GetSingleIdx() const { return m_ucSingleIdx; }
    int8_t GetHighPriority() const { return m_cHighPriority; }
    int8_t GetNextHighPriority() const { return m_cNextHighPriority; }
    float GetWeightThreshold() const { return m_fWeightThreshold; }
    void SetWeightThreshold(float fThreshold) { m_fWeightThreshold = fThreshold; }
    NiInterpolator* GetSingleInterpolator() const { return m_pkSingleInterpolator; }
    float GetSingleTime() const { return m_fSingleTime; }

    // Forwarded to the only item, else to every item.
    void CollapseKeys() override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
    void ProcessClone(CloningProcess& kCloning) override;

    // Copies the blend part into another blend interpolator (the multi-target controller copies
    // its inline blend interpolators this way).
    void CopyBlendMembers(NiBlendInterpolator* pkDest, CloningProcess& kCloning);

protected:
    // The stream constructor: no items, single index 255, no priorities.
    NiBlendInterpolator();
    NiBlendInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize);

    void SetFlag(uint8_t ucMask, bool bOn)
    {
        m_ucFlags = static_cast<uint8_t>(bOn ? (m_ucFlags | ucMask) : (m_ucFlags & ~ucMask));
    }
    void ClearWeightSums();
    // Sets a weight or ease factor of an item (not the only one); a change flags the weights
    // for recomputation.
    void SetWeightInput(float InterpInfo::*pfInput, float fValue, uint8_t ucIndex);
    void ComputePriorities();
    // The time an item is evaluated at.
    float ItemTime(uint8_t ucIndex, float fTime) const
    {
        return GetManagerControlled() ? m_pkInterpArray[ucIndex].m_fUpdateTime : fTime;
    }
    float SingleTime(float fTime) const { return GetManagerControlled() ? m_fSingleTime : fTime; }

    // The update every value kind shares: the only item on its own (fnSingle), several items
    // mixed by their normalised weights (fnBlend); remembers the time.
    template <class FSingle, class FBlend>
    bool UpdateItems(float fTime, FSingle&& fnSingle, FBlend&& fnBlend)
    {
        bool bResult = false;
        if (m_ucInterpCount == 1)
        {
            bResult = fnSingle();
        }
        else if (m_ucInterpCount > 1)
        {
            ComputeNormalizedWeights();
            bResult = fnBlend();
        }
        m_fLastTime = fTime;
        return bResult;
    }

    // The linear mix: fnItem(kInterpolator, fItemTime, fWeight) adds the item's weighted value to
    // the caller's sum and returns true, or returns false when the item has no value then. False
    // when no item gave a value; otherwise rfRemaining is the weight share of those that did.
    template <class FItem>
    bool SumWeightedItems(float fTime, float& rfRemaining, FItem&& fnItem) const
    {
        rfRemaining = 1.0f;
        bool bAny = false;
        for (uint8_t i = 0; i < m_ucArraySize; ++i)
        {
            const InterpInfo& kItem = m_pkInterpArray[i];
            if (!kItem.m_spInterpolator || !(kItem.m_fNormalizedWeight > 0.0f))
                continue;
            const float fItemTime = ItemTime(i, fTime);
            if (fItemTime != -FLT_MAX &&
                fnItem(*kItem.m_spInterpolator, fItemTime, kItem.m_fNormalizedWeight))
                bAny = true;
            else
                rfRemaining -= kItem.m_fNormalizedWeight;
        }
        return bAny;
    }

    uint8_t m_ucFlags = 0;
    uint8_t m_ucArraySize = 0;
    uint8_t m_ucInterpCount = 0;
    uint8_t m_ucSingleIdx = INVALID_INDEX;
    int8_t m_cHighPriority = NO_PRIORITY;
    int8_t m_cNextHighPriority = NO_PRIORITY;
    std::unique_ptr<InterpInfo[]> m_pkInterpArray;
    NiInterpolator* m_pkSingleInterpolator = nullptr; // the only item's interpolator
    float m_fWeightThreshold = 0.0f;
    float m_fSingleTime = -FLT_MAX;
    float m_fHighSumOfWeights = -FLT_MAX;
    float m_fNextHighSumOfWeights = -FLT_MAX;
    float m_fHighEaseSpinner = -FLT_MAX;
};

typedef NiPointer<NiBlendInterpolator> NiBlendInterpolatorPtr;
