/*
 * Keeps render states in two doubly linked lists, plain and restored, and sends them to the
 * render-state manager around drawing. SetState finds or creates an entry, Apply walks both lists,
 * and Restore walks only the restored one. The saved values live in the manager, not in the group,
 * so Restore is meaningful only after Apply. Groups and entries come from two shared pools or,
 * without them, from new, and each object remembers its origin so that it is given back the same
 * way.
 */
#include "engine/dx9/NiD3DStateGroup.h"

#include "engine/dx9/NiDX9RenderStateManager.h"

using namespace platform;

NiD3DObjectPool<NiD3DStateGroup>* NiD3DStateGroup::ms_pkGroupPool = nullptr;
NiD3DObjectPool<NiD3DStateGroup::StateNode>* NiD3DStateGroup::ms_pkNodePool = nullptr;
NiDX9Renderer* NiD3DStateGroup::ms_pkRenderer = nullptr;
NiDX9RenderStateManager* NiD3DStateGroup::ms_pkRenderState = nullptr;

NiD3DStateGroup::~NiD3DStateGroup()
{
    ClearLists();
}

void NiD3DStateGroup::CreatePools()
{
    // Each pool is tested separately, so a repeated call creates only what is absent.
    if (!ms_pkGroupPool)
        ms_pkGroupPool = new NiD3DObjectPool<NiD3DStateGroup>(8);
    if (!ms_pkNodePool)
        ms_pkNodePool = new NiD3DObjectPool<StateNode>(16);
}

void NiD3DStateGroup::DestroyPools()
{
    // Groups hand their entries back while they are destroyed, so the entry pool goes last.
    delete ms_pkGroupPool;
    ms_pkGroupPool = nullptr;
    delete ms_pkNodePool;
    ms_pkNodePool = nullptr;
}

void NiD3DStateGroup::SetRenderer(NiDX9Renderer* pkRenderer)
{
    ms_pkRenderer = pkRenderer;
}

void NiD3DStateGroup::SetRenderStateManager(NiDX9RenderStateManager* pkManager)
{
    ms_pkRenderState = pkManager;
}

NiD3DStateGroup* NiD3DStateGroup::AcquireStateGroup()
{
    NiD3DStateGroup* pkGroup = ms_pkGroupPool ? ms_pkGroupPool->Acquire() : new NiD3DStateGroup;
    pkGroup->m_bPooled = ms_pkGroupPool != nullptr;
    return pkGroup;
}

void NiD3DStateGroup::ReleaseStateGroup(NiD3DStateGroup* pkGroup)
{
    if (!pkGroup)
        return;
    // The entries go back at once instead of waiting in an idle group, and a reused group starts
    // out empty.
    pkGroup->ClearLists();
    if (pkGroup->m_bPooled && ms_pkGroupPool)
        ms_pkGroupPool->Return(pkGroup);
    else if (!pkGroup->m_bPooled)
        delete pkGroup;
}

NiD3DStateGroup::StateNode* NiD3DStateGroup::NewNode()
{
    StateNode* pkNode = ms_pkNodePool ? ms_pkNodePool->Acquire() : new StateNode;
    pkNode->m_bFromPool = ms_pkNodePool != nullptr;
    pkNode->m_pkNext = pkNode->m_pkPrev = nullptr;
    return pkNode;
}

void NiD3DStateGroup::FreeNode(StateNode* pkNode)
{
    pkNode->m_pkNext = pkNode->m_pkPrev = nullptr;
    // The entry's origin decides, not whether a pool exists now: an entry made with new before the
    // pools existed is still deleted.
    if (!pkNode->m_bFromPool)
        delete pkNode;
    else if (ms_pkNodePool)
        ms_pkNodePool->Return(pkNode);
}

void NiD3DStateGroup::ClearLists()
{
    for (StateList* pkList : {&m_kPlain, &m_kRestored})
    {
        StateNode* pkNode = pkList->m_pkHead;
        while (pkNode)
        {
            // The successor must be read first, because FreeNode clears the links or deletes the
            // entry.
            StateNode* pkNext = pkNode->m_pkNext;
            FreeNode(pkNode);
            pkNode = pkNext;
        }
        pkList->m_pkHead = nullptr;
        pkList->m_uiCount = 0;
    }
}

NiD3DStateGroup::StateNode* NiD3DStateGroup::FindIn(const StateList& kList, uint32_t uiState)
{
    for (StateNode* pkNode = kList.m_pkHead; pkNode; pkNode = pkNode->m_pkNext)
        if (pkNode->m_uiState == uiState)
            return pkNode;
    return nullptr;
}

// The entry must really be in kList, since that list's head and count are adjusted. Taking A out
// of A, B, C makes B the head with no predecessor and leaves a count of 2.
void NiD3DStateGroup::Unlink(StateList& kList, StateNode* pkNode)
{
    if (pkNode->m_pkPrev)
        pkNode->m_pkPrev->m_pkNext = pkNode->m_pkNext;
    else
        kList.m_pkHead = pkNode->m_pkNext;
    if (pkNode->m_pkNext)
        pkNode->m_pkNext->m_pkPrev = pkNode->m_pkPrev;
    pkNode->m_pkNext = pkNode->m_pkPrev = nullptr;
    --kList.m_uiCount;
}

// The newest entry comes first, so states added as 1, 2, 3 are applied as 3, 2, 1.
void NiD3DStateGroup::PushHead(StateList& kList, StateNode* pkNode)
{
    pkNode->m_pkPrev = nullptr;
    pkNode->m_pkNext = kList.m_pkHead;
    if (kList.m_pkHead)
        kList.m_pkHead->m_pkPrev = pkNode;
    kList.m_pkHead = pkNode;
    ++kList.m_uiCount;
}

// Looks in both lists before making an entry, which is what keeps a state from appearing in both.
// An entry already in the right list changes its value and keeps its place; one in the other list
// is moved to the head of the wanted list without a new allocation.
void NiD3DStateGroup::SetState(uint32_t uiState, uint32_t uiValue, bool bRestore)
{
    StateList& kWanted = bRestore ? m_kRestored : m_kPlain;
    StateNode* pkNode = FindIn(m_kPlain, uiState);
    const bool bInPlain = pkNode != nullptr;
    if (!pkNode)
        pkNode = FindIn(m_kRestored, uiState);
    if (pkNode)
    {
        pkNode->m_uiValue = uiValue;
        // Equal flags mean the wrong list: true and true is an entry in the plain list that should
        // be restored, false and false is one in the restored list that should be plain.
        if (bInPlain == bRestore) // in the other list than the one asked for
        {
            Unlink(bInPlain ? m_kPlain : m_kRestored, pkNode);
            PushHead(kWanted, pkNode);
        }
        return;
    }
    pkNode = NewNode();
    pkNode->m_uiState = uiState;
    pkNode->m_uiValue = uiValue;
    PushHead(kWanted, pkNode);
}

void NiD3DStateGroup::RemoveState(uint32_t uiState)
{
    // A state is in at most one list, so the search can stop at the first hit; an unknown state
    // changes nothing.
    for (StateList* pkList : {&m_kPlain, &m_kRestored})
        if (StateNode* pkNode = FindIn(*pkList, uiState))
        {
            Unlink(*pkList, pkNode);
            FreeNode(pkNode);
            return;
        }
}

// Returns false and leaves both output arguments untouched when the state is in neither list.
bool NiD3DStateGroup::GetState(uint32_t uiState, uint32_t& uiValue, bool& bRestore) const
{
    if (const StateNode* pkNode = FindIn(m_kPlain, uiState))
    {
        uiValue = pkNode->m_uiValue;
        bRestore = false;
        return true;
    }
    if (const StateNode* pkNode = FindIn(m_kRestored, uiState))
    {
        uiValue = pkNode->m_uiValue;
        bRestore = true;
        return true;
    }
    return false;
}

uint32_t NiD3DStateGroup::Apply()
{
    if (!ms_pkRenderState)
        return 0;
    for (StateNode* pkNode = m_kPlain.m_pkHead; pkNode; pkNode = pkNode->m_pkNext)
        ms_pkRenderState->SetRenderState(static_cast<D3DRENDERSTATETYPE>(pkNode->m_uiState),
                                         pkNode->m_uiValue, false);
    // The true flag asks the manager to save the present value, which is the one Restore later
    // puts back.
    for (StateNode* pkNode = m_kRestored.m_pkHead; pkNode; pkNode = pkNode->m_pkNext)
        ms_pkRenderState->SetRenderState(static_cast<D3DRENDERSTATETYPE>(pkNode->m_uiState),
                                         pkNode->m_uiValue, true);
    return 0;
}

uint32_t NiD3DStateGroup::Restore()
{
    if (!ms_pkRenderState)
        return 0;
    for (StateNode* pkNode = m_kRestored.m_pkHead; pkNode; pkNode = pkNode->m_pkNext)
        ms_pkRenderState->RestoreRenderState(static_cast<D3DRENDERSTATETYPE>(pkNode->m_uiState));
    return 0;
}
