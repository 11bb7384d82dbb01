#pragma once
// The set of variable ids a game object has, whatever their kind: open addressing over a
// power-of-two table of ids, so that adding an id allocates nothing but the occasional larger
// table. Only membership and the count are asked for; the set has no order to walk.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class VariableIdSet
{
public:
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }

    size_t count(int32_t id) const
    {
        if (id == kEmpty)
            return m_HasEmptyId ? 1 : 0;
        if (m_Slots.empty())
            return 0;
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Home(id);; i = (i + 1) & mask)
        {
            if (m_Slots[i] == id)
                return 1;
            if (m_Slots[i] == kEmpty)
                return 0;
        }
    }

    // True when the id was added, false when the set had it already.
    bool insert(int32_t id)
    {
        if (id == kEmpty)
        {
            if (m_HasEmptyId)
                return false;
            m_HasEmptyId = true;
            ++m_Count;
            return true;
        }
        // At most half full.
        if (2 * (m_Count + 1) > m_Slots.size())
            Grow();
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Home(id);; i = (i + 1) & mask)
        {
            if (m_Slots[i] == id)
                return false;
            if (m_Slots[i] == kEmpty)
            {
                m_Slots[i] = id;
                ++m_Count;
                return true;
            }
        }
    }

    // Empties the set; the table keeps its size for the ids to come.
    void clear()
    {
        for (int32_t& slot : m_Slots)
            slot = kEmpty;
        m_Count = 0;
        m_HasEmptyId = false;
    }

private:
    static constexpr int32_t kEmpty = std::numeric_limits<int32_t>::min();

    size_t Home(int32_t id) const
    {
        // Fibonacci hashing: the top bits of the product index the table.
        const uint64_t product =
            static_cast<uint64_t>(static_cast<uint32_t>(id)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(product >> m_Shift);
    }

    void Grow()
    {
        std::vector<int32_t> old;
        old.swap(m_Slots);
        const size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_Slots.assign(capacity, kEmpty);
        m_Shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            --m_Shift;
        const size_t mask = capacity - 1;
        for (int32_t id : old)
        {
            if (id == kEmpty)
                continue;
            size_t i = Home(id);
            while (m_Slots[i] != kEmpty)
                i = (i + 1) & mask;
            m_Slots[i] = id;
        }
    }

    std::vector<int32_t> m_Slots;
    size_t m_Count = 0;
    unsigned m_Shift = 64;
    bool m_HasEmptyId = false;
};
