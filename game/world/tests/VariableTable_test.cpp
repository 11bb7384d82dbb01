#include "game/world/VariableTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
using VarTable = VariableTable<int32_t>;

// The value a step stores: the number itself, or for lists a list that owns heap memory.
template <class V>
V ValueOf(int32_t number)
{
    if constexpr (std::is_same_v<V, int32_t>)
        return number;
    else
        return V(static_cast<size_t>(number % 7 + 1), number);
}

// The walk of a table (the order the save game writes) or of a plain map.
template <class V, class Walked>
std::vector<std::pair<int32_t, V>> WalkOf(const Walked& walked)
{
    return {walked.begin(), walked.end()};
}

// Every id of the range is found exactly when the reference holds it, with its value.
template <class V>
void ExpectSameLookups(const VariableTable<V>& table,
                       const std::unordered_map<int32_t, V>& reference,
                       const std::vector<int32_t>& ids)
{
    ASSERT_EQ(table.size(), reference.size());
    for (const int32_t id : ids)
    {
        const V* value = table.Lookup(id);
        const auto it = reference.find(id);
        ASSERT_EQ(value != nullptr, it != reference.end()) << "id " << id;
        if (value)
        {
            ASSERT_EQ(*value, it->second) << "id " << id;
        }
        ASSERT_EQ(table.count(id), reference.count(id)) << "id " << id;
    }
}

// Random adds, writes, removals, copies and clears over the ids; at the step `declareAt` the
// ids of `declareLate` are declared frequent. The lookups always agree with a plain map given
// the same steps, and the walk order is that map's own.
template <class V = int32_t>
void FollowPlainMap(const std::vector<int32_t>& ids, uint32_t seed, int declareAt,
                    const std::vector<int32_t>& declareLate)
{
    std::mt19937 random(seed);
    VariableTable<V> table;
    std::unordered_map<int32_t, V> reference;
    for (int step = 0; step < 20000; ++step)
    {
        if (step == declareAt)
            for (const int32_t id : declareLate)
                VariableSlotIds::Declare(id);
        if (step % 3001 == 7)
        {
            // A copy finds the same values; the steps go on with the copy, moved in.
            VariableTable<V> copy(table);
            ExpectSameLookups(copy, reference, ids);
            table = std::move(copy);
        }
        const int32_t id = ids[random() % ids.size()];
        const V value = ValueOf<V>(static_cast<int32_t>(random() % 1000));
        switch (random() % 10)
        {
        case 0:
        case 1:
        case 2:
            ASSERT_EQ(table.try_emplace(id, value).second, reference.try_emplace(id, value).second);
            break;
        case 3:
        case 4:
            ASSERT_EQ(table.emplace(id, value).second, reference.emplace(id, value).second);
            break;
        case 5:
            table[id] = value;
            reference[id] = value;
            break;
        case 6:
        case 7:
        case 8:
            ASSERT_EQ(table.erase(id), reference.erase(id));
            break;
        default:
            // A write through the looked-up value lands in the map's entry.
            if (V* found = table.Lookup(id))
            {
                *found = value;
                reference[id] = value;
            }
            if (step % 5000 == 9)
            {
                table.clear();
                reference.clear();
            }
            break;
        }
        if (step % 97 == 0)
        {
            ExpectSameLookups(table, reference, ids);
            ASSERT_EQ(WalkOf<V>(table), WalkOf<V>(reference));
        }
    }
    ExpectSameLookups(table, reference, ids);
    ASSERT_EQ(WalkOf<V>(table), WalkOf<V>(reference));
}

// Ids that share index slots (multiples of a power of two, negatives, the smallest and the
// largest int), none declared frequent.
TEST(VariableTable, FollowsAPlainMapThroughAddsRemovalsAndClears)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 200; ++i)
        ids.push_back(i * 64);
    for (int32_t i = 1; i < 40; ++i)
        ids.push_back(-i);
    ids.push_back(std::numeric_limits<int32_t>::min());
    ids.push_back(std::numeric_limits<int32_t>::max());
    ASSERT_NO_FATAL_FAILURE(FollowPlainMap(ids, 95, -1, {}));
}

// When a test declares an id of its range frequent: before any table holds it, while tables
// hold some of them (the test does that), or never.
enum class When
{
    Now,
    Late,
    Never
};

// `count` ids from `first`, `step` apart; `when(i)` says for the i-th when it is declared. Those
// to declare now are declared; those to declare later are added to `late`.
template <class Choose>
std::vector<int32_t> IdsOfRange(int32_t first, int32_t step, int32_t count, Choose when,
                                std::vector<int32_t>& late)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t id = first + i * step;
        ids.push_back(id);
        if (when(i) == When::Now)
            VariableSlotIds::Declare(id);
        else if (when(i) == When::Late)
            late.push_back(id);
    }
    return ids;
}

// Ids of a range no other test uses: every third declared frequent before any table holds
// it, every third declared while tables hold some of them (they keep the index), the rest
// never; besides them ids past the declarable range and negatives.
TEST(VariableTable, FrequentIdsFollowAPlainMapWhereverTheyAreDeclared)
{
    std::vector<int32_t> late;
    std::vector<int32_t> ids =
        IdsOfRange(40000, 5, 150, [](int32_t i) { return static_cast<When>(i % 3); }, late);
    VariableSlotIds::Declare(VariableSlotIds::kLimit); // past the range: refused
    EXPECT_FALSE(VariableSlotIds::IsDeclared(VariableSlotIds::kLimit));
    for (int32_t i = 0; i < 20; ++i)
    {
        ids.push_back(VariableSlotIds::kLimit + i * 16);
        ids.push_back(-1 - i);
    }
    ASSERT_NO_FATAL_FAILURE(FollowPlainMap(ids, 101, 5000, late));
}

// Values that own heap memory, of ids declared frequent before and while tables hold them:
// their nodes are given back and handed out again through adds, removals, clears, copies and
// moves, and the table still follows the plain map.
TEST(VariableTable, FrequentListsFollowAPlainMap)
{
    std::vector<int32_t> late;
    const std::vector<int32_t> ids = IdsOfRange(
        50000, 3, 120, [](int32_t i) { return i % 4 != 3 ? When::Now : When::Late; }, late);
    ASSERT_NO_FATAL_FAILURE(FollowPlainMap<std::vector<int32_t>>(ids, 77, 9000, late));
}

// A value stays where it is while its table gains and loses other entries, frequent or not,
// and the node of an erased value serves other values without touching those that stay.
TEST(VariableTable, FrequentValuesStayWhereTheyAreWhileOthersComeAndGo)
{
    using Lists = VariableTable<std::vector<int32_t>>;
    for (int32_t id = 51000; id < 51200; ++id)
        VariableSlotIds::Declare(id);
    Lists table;
    Lists other;
    std::vector<const std::vector<int32_t>*> kept;
    for (int32_t id = 51000; id < 51100; ++id)
    {
        table.try_emplace(id, std::vector<int32_t>(3, id));
        kept.push_back(table.Lookup(id));
    }
    for (int round = 0; round < 20; ++round)
    {
        for (int32_t id = 51100; id < 51200; ++id)
        {
            (id % 2 ? table : other).try_emplace(id, std::vector<int32_t>(5, -id));
            table.try_emplace(id + 100000, std::vector<int32_t>(2, round)); // not frequent
        }
        for (int32_t id = 51100; id < 51200; ++id)
        {
            EXPECT_EQ(table.erase(id), id % 2 ? 1u : 0u);
            EXPECT_EQ(other.erase(id), id % 2 ? 0u : 1u);
            table.erase(id + 100000);
        }
    }
    ASSERT_EQ(table.size(), 100u);
    for (int32_t id = 51000; id < 51100; ++id)
    {
        ASSERT_EQ(table.Lookup(id), kept[static_cast<size_t>(id - 51000)]) << "id " << id;
        EXPECT_EQ(*table.Lookup(id), std::vector<int32_t>(3, id)) << "id " << id;
    }
}

// Copies find their own values (not the original's) and moves keep the values where they were.
TEST(VariableTable, CopiesIndexTheirOwnValuesAndMovesKeepThem)
{
    VarTable original;
    for (int32_t id = 0; id < 100; ++id)
        original.try_emplace(id * 7, id);
    const int32_t* before = original.Lookup(21);
    ASSERT_NE(before, nullptr);

    VarTable copy(original);
    *copy.Lookup(21) = -1;
    EXPECT_EQ(*original.Lookup(21), 3);
    EXPECT_EQ(*copy.Lookup(21), -1);
    VarTable assigned;
    assigned.try_emplace(5, 5);
    assigned = copy;
    EXPECT_EQ(assigned.Lookup(5), nullptr);
    EXPECT_EQ(*assigned.Lookup(21), -1);
    EXPECT_NE(assigned.Lookup(21), copy.Lookup(21));

    VarTable moved(std::move(original));
    EXPECT_EQ(moved.Lookup(21), before);
    EXPECT_EQ(moved.size(), 100u);
    EXPECT_EQ(original.size(), 0u); // NOLINT(bugprone-use-after-move): left empty
    EXPECT_EQ(original.Lookup(21), nullptr);
    original.try_emplace(21, 8); // the moved-from table is usable again
    EXPECT_EQ(*original.Lookup(21), 8);
    EXPECT_EQ(*moved.Lookup(21), 3);
}
} // namespace

namespace
{
struct FamilyA
{
};
struct FamilyB
{
};

// The array finds every value it was given, wherever it lies (in one block, below and above
// each other, or in another allocation altogether); a value replaced or reset is found as it
// now stands, and a number never given is empty.
TEST(VariableTable, TheFrequentArrayFindsNearAndFarValuesAlike)
{
    std::vector<char> block(size_t{1} << 17);
    char* const first = block.data() + (size_t{1} << 16);
    auto far = std::make_unique<int64_t>(5);
    const struct
    {
        int32_t number;
        void* value;
    } cases[] = {
        {0, first},
        {1, first + 100},
        {2, first - 100},
        {3, first + 16000},
        {4, first - 16000},
        {5, first + 40000},
        {6, first - 40000},
        {7, far.get()},
        // Addresses far apart (never read, only handed back): at least one of them lies out of
        // any base's four-byte reach.
        {8, reinterpret_cast<void*>(uintptr_t{0x10000})},
        {9, reinterpret_cast<void*>(uintptr_t{0x7ff000000000})},
        {FrequentValues::kNear - 1, first + 8},
        {FrequentValues::kNear, first + 16}, // the heap part
    };
    FrequentValues values;
    for (const auto& c : cases)
        values.Set(c.number, c.value);
    for (const auto& c : cases)
        EXPECT_EQ(values.Get(c.number), c.value) << "number " << c.number;
    EXPECT_EQ(values.Get(10), nullptr);
    EXPECT_EQ(values.Get(FrequentValues::kNear + 1), nullptr);

    // A near value moved out of reach, a far one moved near, one reset.
    values.Set(1, first + 50000);
    values.Set(5, first + 200);
    values.Reset(3);
    EXPECT_EQ(values.Get(1), first + 50000);
    EXPECT_EQ(values.Get(5), first + 200);
    EXPECT_EQ(values.Get(3), nullptr);
    EXPECT_EQ(values.Get(0), first);
}

// Tables of two families with one owner's array: the same frequent id numbered in each family
// finds each table's own value through the table and through the array; an erase, a clear or
// a move out of one table leaves the other's value alone, and a copy's values are its own.
// Half the ids are numbered past the array's own part.
TEST(VariableTable, TablesSharingAnArrayFindOnlyTheirOwnValues)
{
    using TableA = VariableTable<int32_t, FamilyA>;
    using TableB = VariableTable<int32_t, FamilyB>;
    for (int32_t id = 52000; id < 52040; ++id)
        VariableSlotIds::Declare(id);
    FrequentValues shared;
    TableA a(shared);
    TableB b(shared);
    for (int32_t id = 52000; id < 52040; ++id)
    {
        if (id == 52020)
        {
            // Takes numbers enough that the ids from here on are numbered past the near part.
            VariableTable<int32_t, FamilyA> taker;
            for (int32_t taken = 0; taken < FrequentValues::kNear; ++taken)
            {
                VariableSlotIds::Declare(53000 + taken);
                taker.try_emplace(53000 + taken, taken);
            }
        }
        a.try_emplace(id, id);
        if (id % 2 == 0)
            b.try_emplace(id, -id);
    }
    const auto expect = [&](const char* step, bool aHolds, bool bHolds)
    {
        for (int32_t id = 52000; id < 52040; ++id)
        {
            const bool inA = aHolds, inB = bHolds && id % 2 == 0;
            ASSERT_EQ(a.Lookup(id), a.Lookup(shared, id)) << step << " id " << id;
            ASSERT_EQ(b.Lookup(id), b.Lookup(shared, id)) << step << " id " << id;
            ASSERT_EQ(a.Lookup(id) != nullptr, inA) << step << " id " << id;
            ASSERT_EQ(b.Lookup(id) != nullptr, inB) << step << " id " << id;
            if (inA)
            {
                ASSERT_EQ(*a.Lookup(id), id) << step << " id " << id;
            }
            if (inB)
            {
                ASSERT_EQ(*b.Lookup(id), -id) << step << " id " << id;
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(expect("filled", true, true));

    TableB copy(b);
    *copy.Lookup(52002) = 7;
    EXPECT_EQ(*b.Lookup(52002), -52002);

    for (int32_t id = 52000; id < 52040; id += 2)
        EXPECT_EQ(a.erase(id), 1u);
    for (int32_t id = 52000; id < 52040; id += 2)
    {
        EXPECT_EQ(a.Lookup(id), nullptr) << id;
        ASSERT_NE(b.Lookup(id), nullptr) << id;
        EXPECT_EQ(*b.Lookup(id), -id) << id;
    }
    for (int32_t id = 52000; id < 52040; id += 2)
        a.try_emplace(id, id);

    TableB moved(std::move(b));
    ASSERT_NO_FATAL_FAILURE(expect("moved out", true, false));
    EXPECT_EQ(*moved.Lookup(52004), -52004);
    b = std::move(moved);
    ASSERT_NO_FATAL_FAILURE(expect("moved back", true, true));
    b = copy;
    EXPECT_EQ(*b.Lookup(52002), 7);
    EXPECT_EQ(b.Lookup(52002), b.Lookup(shared, 52002));
    *b.Lookup(52002) = -52002;
    a.clear();
    ASSERT_NO_FATAL_FAILURE(expect("a cleared", false, true));
}

// Ids numbered through the families one after the other, in an order other than the one the
// tables gain them in: an object built under a run after the first of its item finds its
// values in that order, next to each other, and the tables still follow plain maps through
// copies, moves, erases and clears. An id that a family held before it was numbered keeps going
// through the index.
TEST(VariableTable, NumberedValuesOfARunLieInNumberOrder)
{
    using TableA = VariableTable<int32_t, FamilyA>;
    using TableB = VariableTable<int32_t, FamilyB>;
    TableA early;
    early.try_emplace(54020, 1); // not declared yet: indexed for good in family A
    TableA::Number(54020);
    std::vector<int32_t> numbered;
    for (int32_t i = 0; i < 12; ++i)
    {
        const int32_t id = 54000 + i;
        if (i % 3 == 0)
            TableB::Number(id);
        else
            TableA::Number(id);
        numbered.push_back(id);
    }
    const auto isB = [](int32_t id) { return (id - 54000) % 3 == 0; };
    struct Object
    {
        FrequentValues shared;
        TableA a{shared};
        TableB b{shared};
    };
    const auto build = [&](Object& o, std::unordered_map<int32_t, int32_t>& ra,
                           std::unordered_map<int32_t, int32_t>& rb)
    {
        const NodeRun run(&o.shared, "tables", "object");
        for (auto id = numbered.rbegin(); id != numbered.rend(); ++id)
        {
            if (isB(*id))
                o.b.try_emplace(*id, *id);
            else
                o.a.try_emplace(*id, *id);
            (isB(*id) ? rb : ra).try_emplace(*id, *id);
            o.a.try_emplace(*id + 1000, -*id); // never numbered: from the heap
            ra.try_emplace(*id + 1000, -*id);
        }
    };
    Object first;
    Object second;
    std::unordered_map<int32_t, int32_t> firstA, firstB, ra, rb;
    build(first, firstA, firstB);
    build(second, ra, rb);
    const auto at = [&](Object& o, int32_t id)
    { return reinterpret_cast<uintptr_t>(isB(id) ? o.b.Lookup(id) : o.a.Lookup(id)); };
    for (size_t i = 1; i < numbered.size(); ++i)
    {
        const uintptr_t before = at(second, numbered[i - 1]);
        const uintptr_t after = at(second, numbered[i]);
        EXPECT_GT(after, before) << numbered[i];
        EXPECT_LE(after - before, 64u) << numbered[i];
    }
    EXPECT_EQ(WalkOf<int32_t>(second.a), WalkOf<int32_t>(ra));
    EXPECT_EQ(WalkOf<int32_t>(second.b), WalkOf<int32_t>(rb));
    EXPECT_EQ(WalkOf<int32_t>(first.a), WalkOf<int32_t>(firstA));

    std::vector<int32_t> ids = numbered;
    for (const int32_t id : numbered)
        ids.push_back(id + 1000);
    TableA copy(second.a);
    for (const int32_t id : ids)
    {
        const int32_t* value = copy.Lookup(id);
        ASSERT_EQ(value != nullptr, ra.count(id) == 1) << id;
        if (value)
        {
            EXPECT_EQ(*value, ra.at(id)) << id;
            EXPECT_NE(value, second.a.Lookup(id)) << id;
        }
    }
    TableA moved(std::move(second.a));
    for (const int32_t id : ids)
        EXPECT_EQ(moved.Lookup(id) != nullptr, ra.count(id) == 1) << id;
    EXPECT_EQ(moved.erase(54001), 1u);
    EXPECT_EQ(moved.Lookup(54001), nullptr);
    moved.try_emplace(54001, 5); // gained again after the run: a node of the store
    EXPECT_EQ(*moved.Lookup(54001), 5);
    second.b.clear();
    for (const int32_t id : numbered)
        EXPECT_EQ(second.b.Lookup(id), nullptr) << id;
    EXPECT_EQ(*early.Lookup(54020), 1);
    first.a.try_emplace(54020, 2);
    EXPECT_EQ(*first.a.Lookup(54020), 2);
    EXPECT_EQ(*early.Lookup(54020), 1);
}
} // namespace
