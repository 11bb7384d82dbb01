#pragma once
// The render states one pass (or a whole shader) sets before drawing. Each entry is either
// plain (set without saving) or restored (set with saving and put back after drawing); a state
// is in at most one of the two lists, and new entries go to the head of their list. Groups and
// their entries come from pools made at the renderer library's start-up.
#include "engine/dx9/NiD3DObjectPool.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

class NiDX9Renderer;
class NiDX9RenderStateManager;

class NiD3DStateGroup
{
public:
    struct StateNode
    {
        uint32_t m_uiState = 0;
        uint32_t m_uiValue = 0;
        StateNode* m_pkNext = nullptr;
        StateNode* m_pkPrev = nullptr;
        bool m_bFromPool = false;
    };
    struct StateList
    {
        uint32_t m_uiCount = 0;
        StateNode* m_pkHead = nullptr;
    };

    NiD3DStateGroup() = default;
    ~NiD3DStateGroup(); // returns its entries to the entry pool
    NiD3DStateGroup(const NiD3DStateGroup&) = delete;
    NiD3DStateGroup& operator=(const NiD3DStateGroup&) = delete;

    // From the pool (a group made directly when the pools do not exist).
    static NiD3DStateGroup* AcquireStateGroup();
    // Null: nothing. Pooled groups are emptied and go back; others are deleted.
    static void ReleaseStateGroup(NiD3DStateGroup* pkGroup);

    void SetState(uint32_t uiState, uint32_t uiValue, bool bRestore);
    void RemoveState(uint32_t uiState);
    bool GetState(uint32_t uiState, uint32_t& uiValue, bool& bRestore) const;
    // Plain entries first (not saved), then the restored ones (saved); head first.
    uint32_t Apply();
    // Puts back every restored entry's saved value.
    uint32_t Restore();

    uint32_t GetPlainCount() const { return m_kPlain.m_uiCount; }
    uint32_t GetRestoredCount() const { return m_kRestored.m_uiCount; }
    const StateNode* GetPlainHead() const { return m_kPlain.m_pkHead; }
    const StateNode* GetRestoredHead() const { return m_kRestored.m_pkHead; }
    bool IsPooled() const { return m_bPooled; }

    // Class-wide bindings (set by the shader system's initialisation, cleared on detach).
    static void SetRenderer(NiDX9Renderer* pkRenderer);
    static void SetRenderStateManager(NiDX9RenderStateManager* pkManager);
    static NiDX9RenderStateManager* GetRenderStateManager() { return ms_pkRenderState; }

    // Pools: made at library start-up, destroyed at shut-down (groups before entries).
    static void CreatePools();
    static void DestroyPools();
    static NiD3DObjectPool<NiD3DStateGroup>* GetGroupPool() { return ms_pkGroupPool; }
    static NiD3DObjectPool<StateNode>* GetNodePool() { return ms_pkNodePool; }

private:
    void ClearLists();
    static StateNode* FindIn(const StateList& kList, uint32_t uiState);
    static void Unlink(StateList& kList, StateNode* pkNode);
    static void PushHead(StateList& kList, StateNode* pkNode);
    static StateNode* NewNode();
    static void FreeNode(StateNode* pkNode);

    bool m_bPooled = false;
    StateList m_kPlain;
    StateList m_kRestored;

    static NiD3DObjectPool<NiD3DStateGroup>* ms_pkGroupPool;
    static NiD3DObjectPool<StateNode>* ms_pkNodePool;
    static NiDX9Renderer* ms_pkRenderer;
    static NiDX9RenderStateManager* ms_pkRenderState;
};
