#pragma once
// A list of u32 values that doubles its capacity when full (1 when empty), so that appending
// many values does not reallocate per value. The stream's link-id and link-count lists are of
// this kind.
#include <cstdint>

class NiGrowingValueList
{
public:
    NiGrowingValueList() = default;
    ~NiGrowingValueList() { delete[] m_puiItems; }
    NiGrowingValueList(const NiGrowingValueList&) = delete;
    NiGrowingValueList& operator=(const NiGrowingValueList&) = delete;

    void Add(uint32_t uiValue);
    // 0 for an index not below the count.
    uint32_t GetAt(uint32_t uiIndex) const { return uiIndex < m_uiCount ? m_puiItems[uiIndex] : 0; }
    uint32_t GetSize() const { return m_uiCount; }
    uint32_t GetCapacity() const { return m_uiCapacity; }
    // Frees the items; capacity and count become 0.
    void RemoveAll();

private:
    uint32_t* m_puiItems = nullptr;
    uint32_t m_uiCapacity = 0;
    uint32_t m_uiCount = 0;
};
