#pragma once
// One heap block shared by the geometry data objects of one scene-graph file that were written
// with the same block id: the data objects carve their arrays from it one after the other.
//
// Ownership: every holder counts one use. The stream that reads the block table holds one use
// per block while the block is in its table; each array carved from the block holds one more.
// The block frees its memory and itself when the last use goes.
#include <atomic>
#include <cstdint>
#include <memory>

class GeometryDataBlock
{
public:
    // A block of uiSize bytes (no memory for 0) with no uses yet; the creator takes the first
    // with AddUse.
    static GeometryDataBlock* Create(uint32_t uiSize);

    GeometryDataBlock(const GeometryDataBlock&) = delete;
    GeometryDataBlock& operator=(const GeometryDataBlock&) = delete;

    uint32_t GetSize() const { return m_uiSize; }
    // Bytes not yet carved.
    uint32_t GetFreeBytes() const { return m_uiSize - m_uiCursor; }
    uint32_t GetUseCount() const { return m_uiUseCount.load(std::memory_order_relaxed); }

    // Carves uiBytes from the cursor and counts one use; null (and no use) when fewer bytes are
    // left.
    void* Allocate(uint32_t uiBytes);

    void AddUse() { m_uiUseCount.fetch_add(1, std::memory_order_relaxed); }
    // Gives back one use; the last one deletes the block.
    void RemoveUse();

private:
    explicit GeometryDataBlock(uint32_t uiSize);
    ~GeometryDataBlock() = default;

    uint32_t m_uiSize;
    std::unique_ptr<uint8_t[]> m_pucMemory;
    uint32_t m_uiCursor = 0;
    std::atomic<uint32_t> m_uiUseCount{0};
};
