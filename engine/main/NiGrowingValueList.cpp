/*
 * Grows and frees one owned heap array, keeping the count within capacity.
 */
#include "engine/main/NiGrowingValueList.h"

#include <algorithm>

void NiGrowingValueList::Add(uint32_t uiValue)
{
    if (m_uiCount == m_uiCapacity)
    {
        // Five appends to an empty list allocate 1, 2, 4, then 8.
        const uint32_t uiNewCapacity = m_uiCapacity ? m_uiCapacity * 2 : 1;
        uint32_t* puiNew = new uint32_t[uiNewCapacity];
        std::copy(m_puiItems, m_puiItems + m_uiCount, puiNew);
        delete[] m_puiItems;
        m_puiItems = puiNew;
        m_uiCapacity = uiNewCapacity;
    }
    m_puiItems[m_uiCount++] = uiValue;
}

void NiGrowingValueList::RemoveAll()
{
    delete[] m_puiItems;
    m_puiItems = nullptr;
    // With both at zero, the next Add allocates before writing.
    m_uiCapacity = 0;
    m_uiCount = 0;
}
