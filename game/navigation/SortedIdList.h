#pragma once
// A set of object ids kept as a sorted array: walked in increasing order like an ordered set,
// but adding and taking out ids allocates nothing while the list holds a few ids (they stay
// in the list itself) and, past that, nothing once its array has grown to the most ids it has
// held, so that occupants walking from cell to cell leave the heap alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class SortedIdList
{
public:
    using const_iterator = const uint32_t*;

    SortedIdList() = default;
    SortedIdList(const SortedIdList& other) { *this = other; }
    SortedIdList& operator=(const SortedIdList& other)
    {
        if (this != &other)
        {
            m_Size = 0;
            m_Spill.clear();
            Place(other.begin(), other.end());
        }
        return *this;
    }

    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + m_Size; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }

    size_t count(uint32_t id) const { return std::binary_search(begin(), end(), id) ? 1 : 0; }

    // True when the id was added, false when the list had it already.
    bool insert(uint32_t id)
    {
        const uint32_t* at = std::lower_bound(begin(), end(), id);
        if (at != end() && *at == id)
            return false;
        const size_t k = static_cast<size_t>(at - begin());
        if (m_Size < kInline)
        {
            std::copy_backward(m_Inline + k, m_Inline + m_Size, m_Inline + m_Size + 1);
            m_Inline[k] = id;
        }
        else
        {
            if (m_Size == kInline)
                m_Spill.assign(m_Inline, m_Inline + kInline);
            m_Spill.insert(m_Spill.begin() + static_cast<std::ptrdiff_t>(k), id);
        }
        ++m_Size;
        return true;
    }

    // The number of ids taken out (0 or 1).
    size_t erase(uint32_t id)
    {
        const uint32_t* at = std::lower_bound(begin(), end(), id);
        if (at == end() || *at != id)
            return 0;
        const size_t k = static_cast<size_t>(at - begin());
        if (m_Size <= kInline)
            std::copy(m_Inline + k + 1, m_Inline + m_Size, m_Inline + k);
        else
        {
            m_Spill.erase(m_Spill.begin() + static_cast<std::ptrdiff_t>(k));
            if (m_Size == kInline + 1)
                std::copy(m_Spill.begin(), m_Spill.end(), m_Inline); // the array keeps its room
        }
        --m_Size;
        return 1;
    }

    void clear()
    {
        m_Size = 0;
        m_Spill.clear();
    }

private:
    static constexpr size_t kInline = 6;

    const uint32_t* Data() const { return m_Size <= kInline ? m_Inline : m_Spill.data(); }
    void Place(const uint32_t* first, const uint32_t* last)
    {
        m_Size = static_cast<size_t>(last - first);
        if (m_Size <= kInline)
            std::copy(first, last, m_Inline);
        else
            m_Spill.assign(first, last);
    }

    size_t m_Size = 0;
    uint32_t m_Inline[kInline] = {};
    std::vector<uint32_t> m_Spill; // every id while there are more than fit in the list itself
};
