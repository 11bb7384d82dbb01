#pragma once
// One kind's variables of a game object: id -> value. The values live in a
// std::unordered_map, which owns them and gives the walk order (the order the save game writes
// them in, so it must stay exactly the map's). Next to it an open-addressed index of
// power-of-two size maps ids to the map's values: the map's nodes stay where they are when it
// rehashes, so the pointers hold until their entry is erased. Lookups go through the index
// (one multiplication and mostly one probe) instead of the map's modulo and bucket walk.
//
// Every change of the map goes through this class, which keeps the index in step; iteration
// hands out the map's entries (the values writable, the keys not).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

template <class V>
class VariableTable
{
public:
    using Map = std::unordered_map<int32_t, V>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    VariableTable() = default;
    VariableTable(const VariableTable& other) : m_Map(other.m_Map) { Reindex(other.m_Capacity); }
    VariableTable(VariableTable&& other) noexcept
        : m_Map(std::move(other.m_Map)), m_Slots(std::move(other.m_Slots)),
          m_Capacity(std::exchange(other.m_Capacity, 0)), m_Shift(other.m_Shift),
          m_Indexed(std::exchange(other.m_Indexed, 0))
    {
        other.m_Map.clear();
    }
    VariableTable& operator=(const VariableTable& other)
    {
        if (this != &other)
        {
            m_Map = other.m_Map;
            Reindex(other.m_Capacity);
        }
        return *this;
    }
    VariableTable& operator=(VariableTable&& other) noexcept
    {
        if (this != &other)
        {
            m_Map = std::move(other.m_Map);
            m_Slots = std::move(other.m_Slots);
            m_Capacity = std::exchange(other.m_Capacity, 0);
            m_Shift = other.m_Shift;
            m_Indexed = std::exchange(other.m_Indexed, 0);
            other.m_Map.clear();
        }
        return *this;
    }

    // The value of the id, or null.
    V* Lookup(int32_t id)
    {
        if (id == kEmpty)
        {
            auto it = m_Map.find(id);
            return it == m_Map.end() ? nullptr : &it->second;
        }
        if (m_Capacity == 0)
            return nullptr;
        const size_t mask = m_Capacity - 1;
        for (size_t i = Home(id);; i = (i + 1) & mask)
        {
            const Slot& slot = m_Slots[i];
            if (slot.id == id)
                return slot.value;
            if (slot.id == kEmpty)
                return nullptr;
        }
    }
    const V* Lookup(int32_t id) const { return const_cast<VariableTable*>(this)->Lookup(id); }

    // The map's interface, as far as the objects' code uses it.
    size_t size() const { return m_Map.size(); }
    bool empty() const { return m_Map.empty(); }
    size_t count(int32_t id) const { return Lookup(id) ? 1 : 0; }
    iterator begin() { return m_Map.begin(); }
    iterator end() { return m_Map.end(); }
    const_iterator begin() const { return m_Map.begin(); }
    const_iterator end() const { return m_Map.end(); }
    iterator find(int32_t id) { return m_Map.find(id); }
    const_iterator find(int32_t id) const { return m_Map.find(id); }

    template <class... Args>
    std::pair<iterator, bool> try_emplace(int32_t id, Args&&... args)
    {
        auto result = m_Map.try_emplace(id, std::forward<Args>(args)...);
        if (result.second)
            Insert(id, &result.first->second);
        return result;
    }
    template <class Value>
    std::pair<iterator, bool> emplace(int32_t id, Value&& value)
    {
        return try_emplace(id, std::forward<Value>(value));
    }
    V& operator[](int32_t id) { return try_emplace(id).first->second; }
    size_t erase(int32_t id)
    {
        if (m_Map.erase(id) == 0)
            return 0;
        Unindex(id);
        return 1;
    }
    void clear()
    {
        m_Map.clear();
        for (size_t i = 0; i < m_Capacity; ++i)
            m_Slots[i] = Slot{};
        m_Indexed = 0;
    }

private:
    // An id the index cannot hold (it marks free slots): looked up in the map itself.
    static constexpr int32_t kEmpty = std::numeric_limits<int32_t>::min();
    static constexpr size_t kMinCapacity = 8;

    struct Slot
    {
        int32_t id = kEmpty;
        V* value = nullptr;
    };

    size_t Home(int32_t id) const
    {
        return static_cast<size_t>((static_cast<uint32_t>(id) * 0x9E3779B1u) >> m_Shift);
    }

    void Insert(int32_t id, V* value)
    {
        if (id == kEmpty)
            return;
        // At most half full, so that a probe ends soon.
        if ((m_Indexed + 1) * 2 > m_Capacity)
        {
            // The map holds the new entry already, so the rebuilt index has it.
            Reindex(m_Capacity == 0 ? kMinCapacity : m_Capacity * 2);
            return;
        }
        Place(id, value);
    }

    void Place(int32_t id, V* value)
    {
        const size_t mask = m_Capacity - 1;
        size_t i = Home(id);
        while (m_Slots[i].id != kEmpty)
            i = (i + 1) & mask;
        m_Slots[i] = Slot{id, value};
        ++m_Indexed;
    }

    // Builds the index anew from the map, with room for at least `capacity` slots.
    void Reindex(size_t capacity)
    {
        size_t needed = kMinCapacity;
        while (needed < m_Map.size() * 2 + 2)
            needed *= 2;
        while (needed < capacity)
            needed *= 2;
        if (m_Map.empty() && capacity == 0)
            needed = 0;
        m_Slots.reset(needed ? new Slot[needed] : nullptr);
        m_Capacity = needed;
        m_Indexed = 0;
        m_Shift = 32;
        for (size_t c = needed; c > 1; c >>= 1)
            --m_Shift;
        for (auto& [id, value] : m_Map)
            if (id != kEmpty)
                Place(id, &value);
    }

    // Takes the id out of the index, moving the entries behind it back so that no probe
    // stops early.
    void Unindex(int32_t id)
    {
        if (id == kEmpty || m_Capacity == 0)
            return;
        const size_t mask = m_Capacity - 1;
        size_t i = Home(id);
        while (m_Slots[i].id != id)
        {
            if (m_Slots[i].id == kEmpty)
                return;
            i = (i + 1) & mask;
        }
        for (size_t j = (i + 1) & mask; m_Slots[j].id != kEmpty; j = (j + 1) & mask)
        {
            const size_t home = Home(m_Slots[j].id);
            // The entry at j may move to i unless its home lies cyclically in (i, j].
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays)
                continue;
            m_Slots[i] = m_Slots[j];
            i = j;
        }
        m_Slots[i] = Slot{};
        --m_Indexed;
    }

    Map m_Map;
    std::unique_ptr<Slot[]> m_Slots;
    size_t m_Capacity = 0;
    uint32_t m_Shift = 32;
    size_t m_Indexed = 0;
};
