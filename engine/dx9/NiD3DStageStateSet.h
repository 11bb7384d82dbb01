#pragma once
// The texture-stage states and sampler states of one texture stage, each kept either with the
// restore flag (restored table) or without it (kept table); a state is in at most one table of
// its kind. Sampler states are addressed by the engine's sampler index (0 ADDRESSU ... 12
// DMAPOFFSET, 13 without a device state). Sets come from a pool.
#include "engine/dx9/NiD3DObjectPool.h"

#include <cstdint>

class NiDX9RenderStateManager;

class NiD3DStageStateSet
{
public:
    static constexpr uint32_t kStageStateCount = 33;
    static constexpr uint32_t kSamplerCount = 14;

    NiD3DStageStateSet() = default;

    static NiD3DStageStateSet* AcquireStageStateSet();
    // Only pooled sets: cleared and back into the pool.
    static void ReleaseStageStateSet(NiD3DStageStateSet* pkSet);

    void SetStageState(uint32_t uiState, uint32_t uiValue, bool bRestore);
    void SetSamplerState(uint32_t uiIndex, uint32_t uiValue, bool bRestore);
    // Both presence flags of the entry are cleared; the counts stay.
    void RemoveStageState(uint32_t uiState);
    void RemoveSamplerState(uint32_t uiIndex);
    // The kept table first (restore false), then the restored table (restore true).
    bool GetStageState(uint32_t uiState, uint32_t& uiValue, bool& bRestore) const;
    bool GetSamplerState(uint32_t uiIndex, uint32_t& uiValue, bool& bRestore) const;
    void ClearStageStates();
    void ClearSamplerStates();

    uint32_t GetStageStateCount() const
    {
        return m_kRestoredStage.m_uiCount + m_kKeptStage.m_uiCount;
    }
    uint32_t GetKeptStageStateCount() const { return m_kKeptStage.m_uiCount; }
    uint32_t GetRestoredStageStateCount() const { return m_kRestoredStage.m_uiCount; }
    uint32_t GetSamplerStateCount() const
    {
        return m_kRestoredSampler.m_uiCount + m_kKeptSampler.m_uiCount;
    }
    uint32_t GetKeptSamplerStateCount() const { return m_kKeptSampler.m_uiCount; }
    uint32_t GetRestoredSamplerStateCount() const { return m_kRestoredSampler.m_uiCount; }

    // Iteration: bFirst restarts the table; false after its last entry.
    bool NextKeptStageState(bool bFirst, uint32_t& uiState, uint32_t& uiValue);
    bool NextRestoredStageState(bool bFirst, uint32_t& uiState, uint32_t& uiValue);
    bool NextKeptSamplerState(bool bFirst, uint32_t& uiIndex, uint32_t& uiValue);
    bool NextRestoredSamplerState(bool bFirst, uint32_t& uiIndex, uint32_t& uiValue);

    // Stage states only below the device's stage count; samplers for every stage. Always 0.
    uint32_t Apply(uint32_t uiStage);
    void Restore(uint32_t uiStage);

    bool IsPooled() const { return m_bPooled; }

    static void SetRenderStateManager(NiDX9RenderStateManager* pkManager);
    static NiDX9RenderStateManager* GetRenderStateManager() { return ms_pkRenderState; }
    static void CreatePool();
    static void DestroyPool();
    static NiD3DObjectPool<NiD3DStageStateSet>* GetPool() { return ms_pkPool; }

private:
    template <uint32_t N> struct Table
    {
        uint32_t m_uiCount = 0;
        uint32_t m_uiCursor = 0;
        uint32_t m_auiValues[N] = {};
        uint8_t m_aucPresent[N] = {};
        void Clear() { *this = Table(); }
        bool Next(bool bFirst, uint32_t& uiIndex, uint32_t& uiValue)
        {
            if (bFirst)
                m_uiCursor = 0;
            while (m_uiCursor < N)
            {
                const uint32_t i = m_uiCursor++;
                if (m_aucPresent[i])
                {
                    uiIndex = i;
                    uiValue = m_auiValues[i];
                    return true;
                }
            }
            return false;
        }
    };
    template <uint32_t N>
    static void Enter(Table<N>& kWanted, Table<N>& kOther, uint32_t uiIndex, uint32_t uiValue);

    bool m_bPooled = false;
    Table<kStageStateCount> m_kRestoredStage;
    Table<kStageStateCount> m_kKeptStage;
    Table<kSamplerCount> m_kRestoredSampler;
    Table<kSamplerCount> m_kKeptSampler;

    static NiDX9RenderStateManager* ms_pkRenderState;
    static NiD3DObjectPool<NiD3DStageStateSet>* ms_pkPool;
};
