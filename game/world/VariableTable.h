#pragma once
// One kind's variables of a game object: id -> value. The values live in a
// std::unordered_map, which owns them and gives the walk order (the order the save game writes
// them in, so it must stay exactly the map's). Next to it an open-addressed index of
// power-of-two size maps ids to the map's values: the map's nodes stay where they are when it
// rehashes, so the pointers hold until their entry is erased. Lookups go through the index
// (one multiplication and mostly one probe) instead of the map's modulo and bucket walk.
//
// The ids that the simulation reads on every update skip the index: an id declared frequent
// (VariableSlotIds::Declare) gets a number of its own the first time a table of its family
// (the Tag, one per kind of a game object) gains it, or when the family numbers it (Number).
// Numbers are counted across all families: ids numbered one after the other (read together by
// an update) get numbers next to each other. Pointers to their values lie in an array by
// number (FrequentValues) that all the tables of one game object share: a read of such an id
// touches the array's line and the value's, not the table. An id's number, or that it has
// none, is fixed at that first insertion and never changes afterwards, so a table always finds
// an id where it put it; declaring an id that a table of the family held already does nothing.
//
// The map's nodes of those ids come from the node store (VariableNodeStore.h), which lays an
// object's values out by number while it is built; the other nodes come from the heap.
//
// Every change of the map goes through this class, which keeps the index and the array in
// step; iteration hands out the map's entries (the values writable, the keys not).
#include "game/world/VariableNodeStore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// The process-wide set of ids declared frequent, and the count of numbers given to them.
// Ids from 0 below kLimit can be declared.
class VariableSlotIds
{
public:
    static constexpr int32_t kLimit = 1 << 16;

    // A new number, one past the last one given (to whatever family).
    static int32_t NextNumber() { return s_Numbered++; }
    // How many numbers were given so far.
    static int32_t NumberCount() { return s_Numbered; }

    static void Declare(int32_t id)
    {
        if (id < 0 || id >= kLimit)
            return;
        if (static_cast<size_t>(id) >= s_Declared.size())
            s_Declared.resize(static_cast<size_t>(id) + 1, false);
        s_Declared[static_cast<size_t>(id)] = true;
    }
    static bool IsDeclared(int32_t id)
    {
        return id >= 0 && static_cast<size_t>(id) < s_Declared.size() &&
               s_Declared[static_cast<size_t>(id)];
    }

private:
    static inline std::vector<bool> s_Declared;
    static inline int32_t s_Numbered = 0;
};

// The values of numbered ids, by number (null: no table of the owner holds the id): one array
// for the tables of one owner together. The first numbers lie in the array itself, so that an
// owner that holds it at its start reaches them from its own address, without reading a
// pointer first; the numbers past them go to an array on the heap.
//
// The near numbers are found through four-byte offsets from one base for the whole process:
// the values lie in the node store's blocks (VariableNodeStore.h), close enough together for
// an offset to reach them, so that an offset says where one is in half a pointer's room and an
// update that reads a few dozen numbers touches half as many lines. A value out of the
// offsets' reach keeps its pointer, which the offset then sends the look-up to; a number that no
// table holds says so in the offset itself.
class FrequentValues
{
public:
    static constexpr int32_t kNear = 256;

    FrequentValues() { std::fill_n(m_Offset, kNear, kAbsent); }
    FrequentValues(const FrequentValues&) = delete;
    FrequentValues& operator=(const FrequentValues&) = delete;

    void* Get(int32_t number) const
    {
        if (static_cast<uint32_t>(number) < static_cast<uint32_t>(kNear))
        {
            const int32_t offset = m_Offset[number];
            if (offset > kPointer)
                return reinterpret_cast<void*>(s_Base + static_cast<intptr_t>(offset));
            return offset == kAbsent ? nullptr : m_Near[number];
        }
        return GetFar(number);
    }
    void Set(int32_t number, void* value)
    {
        if (static_cast<uint32_t>(number) < static_cast<uint32_t>(kNear))
        {
            m_Near[number] = value;
            m_Offset[number] = OffsetOf(value);
            return;
        }
        const size_t at = static_cast<size_t>(number - kNear);
        if (at >= m_FarCount)
            Grow(at);
        m_Far[at] = value;
    }
    void Reset(int32_t number)
    {
        if (static_cast<uint32_t>(number) < static_cast<uint32_t>(kNear))
        {
            m_Near[number] = nullptr;
            m_Offset[number] = kAbsent;
        }
        else if (static_cast<size_t>(number - kNear) < m_FarCount)
            m_Far[number - kNear] = nullptr;
    }

private:
    // The two lowest offsets: no value, and one to be found through its pointer.
    static constexpr int32_t kAbsent = std::numeric_limits<int32_t>::min();
    static constexpr int32_t kPointer = kAbsent + 1;

    // The value's offset from the base, or kPointer when it lies out of reach. The base is the
    // first value set in the process and never moves.
    static int32_t OffsetOf(void* value)
    {
        const intptr_t address = reinterpret_cast<intptr_t>(value);
        if (s_Base == 0)
            s_Base = address;
        const intptr_t offset = address - s_Base;
        return offset > kPointer && offset <= std::numeric_limits<int32_t>::max()
                   ? static_cast<int32_t>(offset)
                   : kPointer;
    }

    [[gnu::noinline]] void* GetFar(int32_t number) const
    {
        if (number < 0 || static_cast<size_t>(number - kNear) >= m_FarCount)
            return nullptr;
        return m_Far[number - kNear];
    }
    void Grow(size_t at)
    {
        // Room for every number given so far, so that an owner mostly allocates once.
        const size_t given = static_cast<size_t>(VariableSlotIds::NumberCount());
        const size_t count =
            (std::max(at + 1, given > kNear ? given - kNear : size_t{0}) + 7) & ~size_t{7};
        std::unique_ptr<void*[]> grown(new void*[count]);
        std::fill_n(std::copy_n(m_Far.get(), m_FarCount, grown.get()), count - m_FarCount,
                    nullptr);
        m_Far = std::move(grown);
        m_FarCount = static_cast<uint32_t>(count);
    }

    static inline intptr_t s_Base = 0;

    int32_t m_Offset[kNear];
    void* m_Near[kNear] = {};
    std::unique_ptr<void*[]> m_Far;
    uint32_t m_FarCount = 0;
};

// A table that is built without a FrequentValues of an owner keeps one of its own; so do its
// copies and the tables moved into (the values of a table belong to its owner's array only).
template <class V, class Tag = V>
class VariableTable
{
public:
    using Map = std::unordered_map<int32_t, V, std::hash<int32_t>, std::equal_to<int32_t>,
                                   VariableNodeAllocator<std::pair<const int32_t, V>>>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    VariableTable() : m_Own(std::make_unique<FrequentValues>()), m_Frequent(m_Own.get()) {}
    // A table whose numbered values go to the owner's array (which outlives the table).
    explicit VariableTable(FrequentValues& frequent) : m_Frequent(&frequent) {}
    VariableTable(const VariableTable& other)
        : m_Map(other.m_Map), m_Own(std::make_unique<FrequentValues>()),
          m_Frequent(m_Own.get())
    {
        Reindex(other.m_Capacity);
        NumberAll();
    }
    VariableTable(VariableTable&& other) noexcept
        : m_Own(std::make_unique<FrequentValues>()), m_Frequent(m_Own.get())
    {
        TakeFrom(other);
    }
    VariableTable& operator=(const VariableTable& other)
    {
        if (this != &other)
        {
            UnnumberAll();
            m_Map = other.m_Map;
            Reindex(other.m_Capacity);
            NumberAll();
        }
        return *this;
    }
    VariableTable& operator=(VariableTable&& other) noexcept
    {
        if (this != &other)
        {
            UnnumberAll();
            TakeFrom(other);
        }
        return *this;
    }
    ~VariableTable() = default;

    // Gives the id its number in the family now, unless a table of the family held the id
    // already (its number, or that it has none, stays then): ids numbered one after the other
    // get numbers next to each other, whatever order the objects gain them in.
    static void Number(int32_t id)
    {
        VariableSlotIds::Declare(id);
        NumberOnInsert(id);
    }

    // The value of the id, or null.
    V* Lookup(int32_t id) { return Lookup(*m_Frequent, id); }
    const V* Lookup(int32_t id) const { return const_cast<VariableTable*>(this)->Lookup(id); }
    // The same, for an owner that hands its array in: a numbered id is found in the array
    // without reading the table.
    V* Lookup(const FrequentValues& frequent, int32_t id)
    {
        const uint32_t at = static_cast<uint32_t>(id);
        if (at < s_NumberView.count)
        {
            const int32_t number = s_NumberView.data[at];
            if (number >= 0)
                return static_cast<V*>(frequent.Get(number));
            if (number == kUntouched)
                return nullptr;
            return LookupIndexed(id);
        }
        // No table of the family ever held an id of the numbered range past the ones seen.
        if (at < static_cast<uint32_t>(VariableSlotIds::kLimit))
            return nullptr;
        return LookupIndexed(id);
    }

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
        const int32_t number = NumberOnInsert(id);
        std::pair<iterator, bool> result;
        {
            const FrequentNodeScope frequent(m_Frequent, number);
            result = m_Map.try_emplace(id, std::forward<Args>(args)...);
        }
        if (result.second)
            Insert(id, number, &result.first->second);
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
        UnnumberAll();
        m_Map.clear();
        for (size_t i = 0; i < m_Capacity; ++i)
            m_Slots[i] = Slot{};
        m_Indexed = 0;
    }

private:
    // An id the index cannot hold (it marks free slots): looked up in the map itself.
    static constexpr int32_t kEmpty = std::numeric_limits<int32_t>::min();
    static constexpr size_t kMinCapacity = 8;
    // An id's number in the family: none assigned yet (no table of the family ever held the
    // id), none for good (the id goes through the index), or the number from 0 on.
    static constexpr int32_t kUntouched = -2;
    static constexpr int32_t kIndexed = -1;

    struct Slot
    {
        int32_t id = kEmpty;
        V* value = nullptr;
    };

    // Out of line, so that the numbered look-up above stays small enough to be inlined.
    [[gnu::noinline]] V* LookupIndexed(int32_t id)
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

    size_t Home(int32_t id) const
    {
        return static_cast<size_t>((static_cast<uint32_t>(id) * 0x9E3779B1u) >> m_Shift);
    }

    // The id's number, fixed on the first insertion of the id into a table of the family.
    static int32_t NumberOnInsert(int32_t id)
    {
        if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(VariableSlotIds::kLimit))
            return kIndexed;
        const size_t at = static_cast<size_t>(id);
        if (at >= s_Numbers.size())
        {
            s_Numbers.resize(std::min<size_t>(std::max(at + 1, s_Numbers.size() * 2),
                                              static_cast<size_t>(VariableSlotIds::kLimit)),
                             kUntouched);
            s_NumberView = {s_Numbers.data(), static_cast<uint32_t>(s_Numbers.size())};
        }
        int32_t& number = s_Numbers[at];
        if (number == kUntouched)
            number = VariableSlotIds::IsDeclared(id) ? VariableSlotIds::NextNumber() : kIndexed;
        return number;
    }
    // The number of an id that a table of the family holds or held.
    static int32_t NumberOf(int32_t id)
    {
        if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(VariableSlotIds::kLimit) ||
            static_cast<size_t>(id) >= s_Numbers.size())
            return kIndexed;
        return s_Numbers[static_cast<size_t>(id)];
    }

    // The entry just added to the map, with the number NumberOnInsert gave its id.
    void Insert(int32_t id, int32_t number, V* value)
    {
        if (number >= 0)
        {
            m_Frequent->Set(number, value);
            return;
        }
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

    // Builds the index anew from the map, with room for at least `capacity` slots. The
    // numbered values are not in the index; their nodes stay where they are.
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
        m_Capacity = static_cast<uint32_t>(needed);
        m_Indexed = 0;
        m_Shift = 32;
        for (size_t c = needed; c > 1; c >>= 1)
            --m_Shift;
        for (auto& [id, value] : m_Map)
            if (NumberOf(id) < 0 && id != kEmpty)
                Place(id, &value);
    }

    // Enters the map's numbered values into the array, or takes them out of it.
    void NumberAll()
    {
        for (auto& [id, value] : m_Map)
            if (const int32_t number = NumberOf(id); number >= 0)
                m_Frequent->Set(number, &value);
    }
    void UnnumberAll()
    {
        for (const auto& entry : m_Map)
            if (const int32_t number = NumberOf(entry.first); number >= 0)
                m_Frequent->Reset(number);
    }

    // The map and index of `other`, which is left empty; the numbered values move from its
    // array to this table's.
    void TakeFrom(VariableTable& other) noexcept
    {
        other.UnnumberAll();
        m_Map = std::move(other.m_Map);
        other.m_Map.clear();
        m_Slots = std::move(other.m_Slots);
        m_Capacity = std::exchange(other.m_Capacity, 0);
        m_Shift = std::exchange(other.m_Shift, 32);
        m_Indexed = std::exchange(other.m_Indexed, 0);
        NumberAll();
    }

    // Takes the id out of the index, moving the entries behind it back so that no probe
    // stops early.
    void Unindex(int32_t id)
    {
        if (const int32_t number = NumberOf(id); number >= 0)
        {
            m_Frequent->Reset(number);
            return;
        }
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
    uint32_t m_Capacity = 0;
    uint32_t m_Shift = 32;
    uint32_t m_Indexed = 0;
    // The array of a table without an owner; null when the owner's is used.
    std::unique_ptr<FrequentValues> m_Own;
    FrequentValues* m_Frequent;

    // Per family: id -> number.
    static inline std::vector<int32_t> s_Numbers;
    // The same, as the look-up reads it: where the numbers are and how many, next to each other
    // (the vector's size would cost a subtraction and a shift on every look-up).
    struct NumberView
    {
        const int32_t* data = nullptr;
        uint32_t count = 0;
    };
    static inline NumberView s_NumberView;
};
