/*
 * Carves vertex buffers into byte ranges, always at a block's high-water mark. AllocateRange takes
 * a listed block with enough room at its end or makes a new one, moves the mark up and puts the
 * block back at its new place in the list. ReleaseRange lowers the mark when the topmost range
 * goes, and destroys the block once nothing in it is in use. Space freed below the mark is not
 * handed out again until the mark drops past it. Range and block objects come from free lists
 * shared by all chains, while the buffers belong to their blocks.
 */
#include "engine/dx9/NiDX9VertexBufferChain.h"

#include "platform/d3d9/D3D9.h"

#include <vector>

namespace
{
// Process-wide free lists of ranges and blocks, refilled 32 at a time. They rely on the
// renderer's precache lock like the groups that use them.
template <class T> class FreeList
{
public:
    ~FreeList() { Empty(); }
    // Refills only when empty: the first call makes 32 items, returns the last and leaves 31. A
    // recycled item still holds its old values, which is why both Create methods clear it.
    T* Take()
    {
        if (m_kFree.empty())
        {
            for (uint32_t i = 0; i < 32; ++i)
                m_kFree.push_back(new T);
        }
        T* pkItem = m_kFree.back();
        m_kFree.pop_back();
        return pkItem;
    }
    void Give(T* pkItem) { m_kFree.push_back(pkItem); }
    void Empty()
    {
        for (T* pkItem : m_kFree)
            delete pkItem;
        m_kFree.clear();
    }
    uint32_t Size() const { return static_cast<uint32_t>(m_kFree.size()); }

private:
    std::vector<T*> m_kFree;
};

FreeList<NiDX9VertexRange>& Ranges()
{
    static FreeList<NiDX9VertexRange> s_kList;
    return s_kList;
}

FreeList<NiDX9VertexBufferBlock>& Blocks()
{
    static FreeList<NiDX9VertexBufferBlock> s_kList;
    return s_kList;
}
} // namespace

// ---- ranges -------------------------------------------------------------------------------

NiDX9VertexRange* NiDX9VertexRange::Create()
{
    NiDX9VertexRange* pkRange = Ranges().Take();
    *pkRange = NiDX9VertexRange();
    return pkRange;
}

void NiDX9VertexRange::Free(NiDX9VertexRange* pkRange)
{
    if (pkRange)
        Ranges().Give(pkRange);
}

void NiDX9VertexRange::EmptyFreeList()
{
    Ranges().Empty();
}

uint32_t NiDX9VertexRange::GetFreeListSize()
{
    return Ranges().Size();
}

// ---- blocks -------------------------------------------------------------------------------

NiDX9VertexBufferBlock* NiDX9VertexBufferBlock::Create()
{
    NiDX9VertexBufferBlock* pkBlock = Blocks().Take();
    pkBlock->Reset();
    return pkBlock;
}

void NiDX9VertexBufferBlock::Free(NiDX9VertexBufferBlock* pkBlock)
{
    if (pkBlock)
        Blocks().Give(pkBlock);
}

void NiDX9VertexBufferBlock::EmptyFreeList()
{
    Blocks().Empty();
}

uint32_t NiDX9VertexBufferBlock::GetFreeListSize()
{
    return Blocks().Size();
}

void NiDX9VertexBufferBlock::Reset()
{
    m_pkChain = nullptr;
    m_uiIndex = 0;
    m_pkVB = nullptr;
    m_uiSize = 0;
    m_uiKey = 0;
    m_uiUsage = 0;
    m_ePool = platform::D3DPOOL_MANAGED;
    m_uiHighWaterMark = 0;
    m_uiFreeAtEnd = 0;
    m_uiTotalFree = 0;
    m_kRanges.clear();
    m_pkNext = nullptr;
    m_pkPrev = nullptr;
    m_bLinked = false;
}

// ---- chain --------------------------------------------------------------------------------

NiDX9VertexBufferChain::NiDX9VertexBufferChain(uint32_t uiCreator, uint32_t uiKey, uint32_t uiFlags,
                                               uint32_t uiBlockSize,
                                               platform::IDirect3DDevice9* pkDevice)
    : m_uiCreator(uiCreator), m_uiKey(uiKey), m_uiFlags(uiFlags), m_uiBlockSize(uiBlockSize),
      m_pkDevice(pkDevice)
{
    if (m_pkDevice)
        m_pkDevice->AddRef();
    m_uiUsage = platform::D3DUSAGE_WRITEONLY;
    if (m_uiFlags & SOFTWARE_PROCESSING)
        m_uiUsage |= platform::D3DUSAGE_SOFTWAREPROCESSING;
}

NiDX9VertexBufferChain::~NiDX9VertexBufferChain()
{
    for (NiDX9VertexBufferBlock* pkBlock : m_kBlocks)
    {
        if (pkBlock)
            DestroyBlock(pkBlock);
    }
    m_kBlocks.clear();
    // DestroyBlock does not touch the ordered list, so its ends are reset here.
    m_pkOrderedHead = m_pkOrderedTail = nullptr;
    if (m_pkDevice)
        m_pkDevice->Release();
}

uint32_t NiDX9VertexBufferChain::GetBlockCount() const
{
    uint32_t uiCount = 0;
    for (const NiDX9VertexBufferBlock* pkBlock : m_kBlocks)
        uiCount += pkBlock ? 1 : 0;
    return uiCount;
}

bool NiDX9VertexBufferChain::IsLinked(const NiDX9VertexBufferBlock* pkBlock)
{
    return pkBlock->m_bLinked;
}

void NiDX9VertexBufferChain::Unlink(NiDX9VertexBufferBlock* pkBlock)
{
    // A nearly full block is kept out of the list, so ReleaseRange can pass one that has nothing
    // to unlink.
    if (!IsLinked(pkBlock))
        return;
    if (pkBlock->m_pkPrev)
        pkBlock->m_pkPrev->m_pkNext = pkBlock->m_pkNext;
    else
        m_pkOrderedHead = pkBlock->m_pkNext;
    if (pkBlock->m_pkNext)
        pkBlock->m_pkNext->m_pkPrev = pkBlock->m_pkPrev;
    else
        m_pkOrderedTail = pkBlock->m_pkPrev;
    pkBlock->m_pkNext = pkBlock->m_pkPrev = nullptr;
    pkBlock->m_bLinked = false;
}

// Keeps the list ascending by free space at the end, with a newcomer after its equals: 300 put
// into 200, 300, 500 lands just before 500. The block must not be linked already, because its
// links are overwritten.
void NiDX9VertexBufferChain::InsertOrdered(NiDX9VertexBufferBlock* pkBlock)
{
    NiDX9VertexBufferBlock* pkAfter = m_pkOrderedHead;
    while (pkAfter && pkAfter->m_uiFreeAtEnd <= pkBlock->m_uiFreeAtEnd)
        pkAfter = pkAfter->m_pkNext;
    // Insert before pkAfter (the first block with more free space), or at the tail.
    pkBlock->m_pkNext = pkAfter;
    pkBlock->m_pkPrev = pkAfter ? pkAfter->m_pkPrev : m_pkOrderedTail;
    if (pkBlock->m_pkPrev)
        pkBlock->m_pkPrev->m_pkNext = pkBlock;
    else
        m_pkOrderedHead = pkBlock;
    if (pkAfter)
        pkAfter->m_pkPrev = pkBlock;
    else
        m_pkOrderedTail = pkBlock;
    pkBlock->m_bLinked = true;
}

NiDX9VertexBufferBlock* NiDX9VertexBufferChain::CreateBlock(uint32_t uiSize)
{
    if (!m_pkDevice)
        return nullptr;
    // With a block size of 65536, a request for 1000 bytes makes a 65536-byte buffer and one for
    // 100000 makes 100000. EXACT_SIZE makes the buffer just as long as the request in both cases.
    uint32_t uiLength = uiSize > m_uiBlockSize ? uiSize : m_uiBlockSize;
    if (m_uiFlags & EXACT_SIZE)
        uiLength = uiSize;
    // The key is the fixed-function format of the streams (plus the software-processing bit of
    // the shared group); streams without one (bit 31) are bound by stride and declaration only.
    const uint32_t uiFVF = (m_uiKey & 0x80000000u) ? 0u : (m_uiKey & ~0x40000000u);
    platform::IDirect3DVertexBuffer9* pkVB = nullptr;
    if (m_pkDevice->CreateVertexBuffer(uiLength, m_uiUsage, uiFVF, m_ePool, &pkVB) !=
            platform::D3D_OK ||
        !pkVB)
        return nullptr;

    NiDX9VertexBufferBlock* pkBlock = NiDX9VertexBufferBlock::Create();
    pkBlock->m_pkChain = this;
    pkBlock->m_pkVB = pkVB;
    pkBlock->m_uiSize = uiLength;
    pkBlock->m_uiKey = m_uiKey;
    pkBlock->m_uiUsage = m_uiUsage;
    pkBlock->m_ePool = m_ePool;
    pkBlock->m_uiHighWaterMark = 0;
    pkBlock->m_uiFreeAtEnd = uiLength;
    pkBlock->m_uiTotalFree = uiLength;

    // The first empty slot is reused and live blocks never move, so a block's index stays valid
    // for ReleaseRange.
    uint32_t uiIndex = 0;
    while (uiIndex < m_kBlocks.size() && m_kBlocks[uiIndex])
        ++uiIndex;
    if (uiIndex == m_kBlocks.size())
        m_kBlocks.push_back(pkBlock);
    else
        m_kBlocks[uiIndex] = pkBlock;
    pkBlock->m_uiIndex = uiIndex;
    return pkBlock;
}

// Returns the block, its remaining ranges and its buffer reference. Clearing the slot in m_kBlocks
// and the place in the ordered list is left to the caller.
void NiDX9VertexBufferChain::DestroyBlock(NiDX9VertexBufferBlock* pkBlock)
{
    for (NiDX9VertexRange* pkRange : pkBlock->m_kRanges)
        NiDX9VertexRange::Free(pkRange);
    pkBlock->m_kRanges.clear();
    if (pkBlock->m_pkVB)
        pkBlock->m_pkVB->Release();
    pkBlock->m_pkVB = nullptr;
    NiDX9VertexBufferBlock::Free(pkBlock);
}

NiDX9VertexRange* NiDX9VertexBufferChain::AllocateRange(uint32_t uiSize, bool bForceNewBlock)
{
    NiDX9VertexBufferBlock* pkBlock = nullptr;
    if (!bForceNewBlock)
    {
        // The list is ascending, so the first fit is also the tightest: with 200, 300 and 900
        // bytes free, a request for 250 takes the 300.
        for (NiDX9VertexBufferBlock* pk = m_pkOrderedHead; pk; pk = pk->m_pkNext)
        {
            if (pk->m_uiFreeAtEnd >= uiSize)
            {
                pkBlock = pk;
                // Taken out before its free space changes, because the list order depends on that
                // value.
                Unlink(pkBlock);
                break;
            }
        }
    }
    if (!pkBlock)
    {
        pkBlock = CreateBlock(uiSize);
        if (!pkBlock)
            return nullptr;
    }

    NiDX9VertexRange* pkRange = NiDX9VertexRange::Create();
    pkRange->SetBlock(pkBlock);
    pkRange->SetVB(pkBlock->m_pkVB);
    pkRange->SetOffset(pkBlock->m_uiHighWaterMark);
    pkRange->SetSize(uiSize);
    pkBlock->m_uiHighWaterMark += uiSize;
    pkBlock->m_uiFreeAtEnd -= uiSize;
    pkBlock->m_uiTotalFree -= uiSize;

    uint32_t uiIndex = 0;
    while (uiIndex < pkBlock->m_kRanges.size() && pkBlock->m_kRanges[uiIndex])
        ++uiIndex;
    if (uiIndex == pkBlock->m_kRanges.size())
        pkBlock->m_kRanges.push_back(pkRange);
    else
        pkBlock->m_kRanges[uiIndex] = pkRange;
    pkRange->SetIndex(uiIndex);

    // A block with 128 bytes or less at its end stays out of the list, so searches skip it until a
    // release gives it room.
    if (pkBlock->m_uiFreeAtEnd > RESORT_THRESHOLD)
        InsertOrdered(pkBlock);
    return pkRange;
}

void NiDX9VertexBufferChain::ReleaseRange(NiDX9VertexRange* pkRange)
{
    if (!pkRange)
        return;
    NiDX9VertexBufferBlock* pkBlock = pkRange->GetBlock();
    // Ignores a range that has no block, belongs to another chain or no longer sits in its slot.
    if (!pkBlock || pkBlock->m_pkChain != this ||
        pkRange->GetIndex() >= pkBlock->m_kRanges.size() ||
        pkBlock->m_kRanges[pkRange->GetIndex()] != pkRange)
        return;

    pkBlock->m_kRanges[pkRange->GetIndex()] = nullptr;
    const uint32_t uiOldFreeAtEnd = pkBlock->m_uiFreeAtEnd;
    // Only a range ending at the mark can lower it, down to the furthest end still in use. With A
    // at 0 to 400 and B at 400 to 700, releasing A leaves the mark at 700; releasing B then drops
    // it to 0, which recovers A's space too.
    if (pkRange->GetOffset() + pkRange->GetSize() == pkBlock->m_uiHighWaterMark)
    {
        uint32_t uiMark = 0;
        for (const NiDX9VertexRange* pk : pkBlock->m_kRanges)
        {
            if (pk && pk->GetOffset() + pk->GetSize() > uiMark)
                uiMark = pk->GetOffset() + pk->GetSize();
        }
        pkBlock->m_uiHighWaterMark = uiMark;
    }
    pkBlock->m_uiTotalFree += pkRange->GetSize();
    pkBlock->m_uiFreeAtEnd = pkBlock->m_uiSize - pkBlock->m_uiHighWaterMark;
    NiDX9VertexRange::Free(pkRange);

    // The end space is what orders the list, so a hole lower down needs no move.
    if (pkBlock->m_uiFreeAtEnd == uiOldFreeAtEnd)
        return;
    Unlink(pkBlock);
    // True once no range is left, since the last one in use always ends at the mark.
    if (pkBlock->m_uiTotalFree == pkBlock->m_uiSize)
    {
        m_kBlocks[pkBlock->m_uiIndex] = nullptr;
        DestroyBlock(pkBlock);
    }
    else
    {
        InsertOrdered(pkBlock);
    }
}
