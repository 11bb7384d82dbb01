/*
 * Holds the texture-stage and sampler states of one stage and sends them to the render-state
 * manager. Each kind has a kept and a restored table, indexed directly by state number, with a
 * presence byte per entry. The setters go through Enter, which keeps an entry in one table of the
 * pair; Apply then writes the present entries, and Restore asks the manager to put back those of
 * the restored tables. The manager pointer and the pool are shared by all sets, and without a
 * manager Apply and Restore do nothing.
 */
#include "engine/dx9/NiD3DStageStateSet.h"

#include "engine/dx9/NiDX9RenderStateManager.h"

NiDX9RenderStateManager* NiD3DStageStateSet::ms_pkRenderState = nullptr;
NiD3DObjectPool<NiD3DStageStateSet>* NiD3DStageStateSet::ms_pkPool = nullptr;

void NiD3DStageStateSet::SetRenderStateManager(NiDX9RenderStateManager* pkManager)
{
    ms_pkRenderState = pkManager;
}

void NiD3DStageStateSet::CreatePool()
{
    // A repeated call keeps the existing pool, so sets already handed out from it stay valid.
    if (!ms_pkPool)
        ms_pkPool = new NiD3DObjectPool<NiD3DStageStateSet>(8);
}

void NiD3DStageStateSet::DestroyPool()
{
    delete ms_pkPool;
    ms_pkPool = nullptr;
}

NiD3DStageStateSet* NiD3DStageStateSet::AcquireStageStateSet()
{
    NiD3DStageStateSet* pkSet = ms_pkPool ? ms_pkPool->Acquire() : new NiD3DStageStateSet;
    // Recorded at each acquire, since ReleaseStageStateSet decides by this flag whether to delete
    // the set or return it.
    pkSet->m_bPooled = ms_pkPool != nullptr;
    return pkSet;
}

void NiD3DStageStateSet::ReleaseStageStateSet(NiD3DStageStateSet* pkSet)
{
    if (!pkSet)
        return;
    if (!pkSet->m_bPooled)
    {
        // A set made without a pool belongs to whoever releases it.
        delete pkSet;
        return;
    }
    // Emptied before the return, so that no state of the old user reaches the next one; Clear also
    // resets the counts and the iteration cursors.
    pkSet->m_kRestoredStage.Clear();
    pkSet->m_kKeptStage.Clear();
    pkSet->m_kRestoredSampler.Clear();
    pkSet->m_kKeptSampler.Clear();
    if (ms_pkPool)
        ms_pkPool->Return(pkSet);
}

// Puts a value into kWanted and takes the entry out of kOther, which keeps a state in at most one
// table of its kind. For example, if state 11 is in kOther and is entered into kWanted with value
// 5, the count of kOther drops by one, that of kWanted rises by one, and 5 is stored. The index is
// not checked here, so callers must have done it.
template <uint32_t N>
void NiD3DStageStateSet::Enter(Table<N>& kWanted, Table<N>& kOther, uint32_t uiIndex,
                               uint32_t uiValue)
{
    // The counts change only when the entry is new to kWanted; setting the same state twice counts
    // once and just replaces the value.
    if (!kWanted.m_aucPresent[uiIndex])
    {
        if (kOther.m_aucPresent[uiIndex])
        {
            kOther.m_aucPresent[uiIndex] = 0;
            --kOther.m_uiCount;
        }
        kWanted.m_aucPresent[uiIndex] = 1;
        ++kWanted.m_uiCount;
    }
    kWanted.m_auiValues[uiIndex] = uiValue;
}

void NiD3DStageStateSet::SetStageState(uint32_t uiState, uint32_t uiValue, bool bRestore)
{
    // Valid states are 0 to 32; anything from 33 on is ignored without a report, which also
    // protects the array accesses in Enter.
    if (uiState >= kStageStateCount)
        return;
    if (bRestore)
        Enter(m_kRestoredStage, m_kKeptStage, uiState, uiValue);
    else
        Enter(m_kKeptStage, m_kRestoredStage, uiState, uiValue);
}

void NiD3DStageStateSet::SetSamplerState(uint32_t uiIndex, uint32_t uiValue, bool bRestore)
{
    if (uiIndex >= kSamplerCount)
        return;
    if (bRestore)
        Enter(m_kRestoredSampler, m_kKeptSampler, uiIndex, uiValue);
    else
        Enter(m_kKeptSampler, m_kRestoredSampler, uiIndex, uiValue);
}

void NiD3DStageStateSet::RemoveStageState(uint32_t uiState)
{
    if (uiState >= kStageStateCount)
        return;
    m_kRestoredStage.m_aucPresent[uiState] = 0;
    m_kKeptStage.m_aucPresent[uiState] = 0;
}

void NiD3DStageStateSet::RemoveSamplerState(uint32_t uiIndex)
{
    if (uiIndex >= kSamplerCount)
        return;
    m_kRestoredSampler.m_aucPresent[uiIndex] = 0;
    m_kKeptSampler.m_aucPresent[uiIndex] = 0;
}

// When the state is absent or out of range, false is returned and both output arguments keep what
// the caller had in them.
bool NiD3DStageStateSet::GetStageState(uint32_t uiState, uint32_t& uiValue, bool& bRestore) const
{
    if (uiState >= kStageStateCount)
        return false;
    if (m_kKeptStage.m_aucPresent[uiState])
    {
        uiValue = m_kKeptStage.m_auiValues[uiState];
        bRestore = false;
        return true;
    }
    if (m_kRestoredStage.m_aucPresent[uiState])
    {
        uiValue = m_kRestoredStage.m_auiValues[uiState];
        bRestore = true;
        return true;
    }
    return false;
}

bool NiD3DStageStateSet::GetSamplerState(uint32_t uiIndex, uint32_t& uiValue, bool& bRestore) const
{
    if (uiIndex >= kSamplerCount)
        return false;
    if (m_kKeptSampler.m_aucPresent[uiIndex])
    {
        uiValue = m_kKeptSampler.m_auiValues[uiIndex];
        bRestore = false;
        return true;
    }
    if (m_kRestoredSampler.m_aucPresent[uiIndex])
    {
        uiValue = m_kRestoredSampler.m_auiValues[uiIndex];
        bRestore = true;
        return true;
    }
    return false;
}

void NiD3DStageStateSet::ClearStageStates()
{
    m_kRestoredStage.Clear();
    m_kKeptStage.Clear();
}

void NiD3DStageStateSet::ClearSamplerStates()
{
    m_kRestoredSampler.Clear();
    m_kKeptSampler.Clear();
}

// The position lives in the table itself, so a table supports one walk at a time, while walks over
// different tables do not disturb each other. With states 2 and 7 present, the first call gives 2
// and leaves the cursor at 3, the second gives 7, and the third runs to the end and returns false.
bool NiD3DStageStateSet::NextKeptStageState(bool bFirst, uint32_t& uiState, uint32_t& uiValue)
{
    return m_kKeptStage.Next(bFirst, uiState, uiValue);
}

bool NiD3DStageStateSet::NextRestoredStageState(bool bFirst, uint32_t& uiState, uint32_t& uiValue)
{
    return m_kRestoredStage.Next(bFirst, uiState, uiValue);
}

bool NiD3DStageStateSet::NextKeptSamplerState(bool bFirst, uint32_t& uiIndex, uint32_t& uiValue)
{
    return m_kKeptSampler.Next(bFirst, uiIndex, uiValue);
}

bool NiD3DStageStateSet::NextRestoredSamplerState(bool bFirst, uint32_t& uiIndex, uint32_t& uiValue)
{
    return m_kRestoredSampler.Next(bFirst, uiIndex, uiValue);
}

uint32_t NiD3DStageStateSet::Apply(uint32_t uiStage)
{
    if (!ms_pkRenderState)
        return 0;
    // The device can have more samplers than texture stages, so a stage beyond the stage count
    // skips this loop and still gets its sampler states below.
    if (uiStage < ms_pkRenderState->GetStageCount())
        for (uint32_t uiState = 0; uiState < kStageStateCount; ++uiState)
        {
            // Absent states are not written at all, so they keep whatever value was set before.
            if (m_kKeptStage.m_aucPresent[uiState])
                ms_pkRenderState->SetTextureStageState(uiStage, uiState,
                                                       m_kKeptStage.m_auiValues[uiState], false);
            else if (m_kRestoredStage.m_aucPresent[uiState])
                ms_pkRenderState->SetTextureStageState(
                    uiStage, uiState, m_kRestoredStage.m_auiValues[uiState], false);
        }
    for (uint32_t uiIndex = 0; uiIndex < kSamplerCount; ++uiIndex)
    {
        if (m_kKeptSampler.m_aucPresent[uiIndex])
            ms_pkRenderState->SetSamplerState(uiStage, uiIndex, m_kKeptSampler.m_auiValues[uiIndex],
                                              false);
        else if (m_kRestoredSampler.m_aucPresent[uiIndex])
            ms_pkRenderState->SetSamplerState(uiStage, uiIndex,
                                              m_kRestoredSampler.m_auiValues[uiIndex], false);
    }
    return 0;
}

// Hands back only the entries of the restored tables; kept values remain set after drawing. The
// value to go back to comes from the manager, as this set stores only the values it wants.
void NiD3DStageStateSet::Restore(uint32_t uiStage)
{
    if (!ms_pkRenderState)
        return;
    for (uint32_t uiState = 0; uiState < kStageStateCount; ++uiState)
        if (m_kRestoredStage.m_aucPresent[uiState])
            ms_pkRenderState->RestoreTextureStageState(uiStage, uiState);
    for (uint32_t uiIndex = 0; uiIndex < kSamplerCount; ++uiIndex)
        if (m_kRestoredSampler.m_aucPresent[uiIndex])
            ms_pkRenderState->RestoreSamplerState(uiStage, uiIndex);
}
