/*
 * Carves consecutive pieces from one zero-filled heap block, counting a use for each, and deletes
 * the block with its last use.
 */
#include "engine/main/GeometryDataBlock.h"

GeometryDataBlock* GeometryDataBlock::Create(uint32_t uiSize)
{
    return new GeometryDataBlock(uiSize);
}

GeometryDataBlock::GeometryDataBlock(uint32_t uiSize)
    : m_uiSize(uiSize), m_pucMemory(uiSize ? new uint8_t[uiSize]() : nullptr)
{
}

void* GeometryDataBlock::Allocate(uint32_t uiBytes)
{
    if (uiBytes > GetFreeBytes() || !m_pucMemory)
        return nullptr;
    void* pvResult = m_pucMemory.get() + m_uiCursor;
    m_uiCursor += uiBytes;
    AddUse();
    return pvResult;
}

void GeometryDataBlock::RemoveUse()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last use.
    if (m_uiUseCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}
