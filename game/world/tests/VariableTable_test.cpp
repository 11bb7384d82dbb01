#include "game/world/VariablePool.h"
#include "game/world/VariableTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
using VarTable = VariableTable<int32_t>;
using VarReference = std::unordered_map<int32_t, int32_t>;

// The table's walk (the order the save game writes) next to the plain map's.
std::vector<std::pair<int32_t, int32_t>> WalkOf(const VarTable& table)
{
    return {table.begin(), table.end()};
}
std::vector<std::pair<int32_t, int32_t>> WalkOf(const VarReference& map)
{
    return {map.begin(), map.end()};
}

// Every id of the range is found exactly when the reference holds it, with its value.
void ExpectSameLookups(const VarTable& table, const VarReference& reference,
                       const std::vector<int32_t>& ids)
{
    ASSERT_EQ(table.size(), reference.size());
    for (const int32_t id : ids)
    {
        const int32_t* value = table.Lookup(id);
        const auto it = reference.find(id);
        ASSERT_EQ(value != nullptr, it != reference.end()) << "id " << id;
        if (value)
        {
            ASSERT_EQ(*value, it->second) << "id " << id;
        }
        ASSERT_EQ(table.count(id), reference.count(id)) << "id " << id;
    }
}

// Random adds, writes and removals over ids that share index slots (multiples of a power of
// two, negatives, the smallest int): the lookups always agree with a plain map given the same
// steps, and the walk order is that map's own, whether the table's memory comes from the heap
// or from a pool (with a second table sharing the pool, as an object's tables do).
void FollowPlainMap(VariablePool* pool)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 200; ++i)
        ids.push_back(i * 64);
    for (int32_t i = 1; i < 40; ++i)
        ids.push_back(-i);
    ids.push_back(std::numeric_limits<int32_t>::min());
    ids.push_back(std::numeric_limits<int32_t>::max());

    std::mt19937 random(95);
    VarTable table(pool);
    VariableTable<std::string> neighbour(pool);
    VarReference reference;
    for (int step = 0; step < 20000; ++step)
    {
        const int32_t id = ids[random() % ids.size()];
        const int32_t value = static_cast<int32_t>(random() % 1000);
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
            neighbour[id] = std::string(static_cast<size_t>(value % 40), 'n');
            break;
        case 6:
        case 7:
        case 8:
            ASSERT_EQ(table.erase(id), reference.erase(id));
            break;
        default:
            // A write through the looked-up value lands in the map's entry.
            if (int32_t* found = table.Lookup(id))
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
            ASSERT_EQ(WalkOf(table), WalkOf(reference));
        }
    }
    ExpectSameLookups(table, reference, ids);
    ASSERT_EQ(WalkOf(table), WalkOf(reference));
    for (const auto& [id, text] : neighbour)
        ASSERT_EQ(text.find_first_not_of('n'), std::string::npos) << "id " << id;
}

TEST(VariableTable, FollowsAPlainMapThroughAddsRemovalsAndClears)
{
    FollowPlainMap(nullptr);
    VariablePool pool;
    FollowPlainMap(&pool);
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

// Tables of different pools: copies and assignments put the entries into the receiving table's
// own memory (a copy made without a pool into the heap's), so that each table outlives
// whatever other table it was filled from; moves within one pool hand over the nodes.
TEST(VariableTable, PooledTablesKeepTheirOwnMemory)
{
    auto first = std::make_unique<VariablePool>();
    VariablePool second;
    auto source = std::make_unique<VarTable>(first.get());
    for (int32_t id = 0; id < 50; ++id)
        source->try_emplace(id * 3, id);
    EXPECT_EQ(source->Pool(), first.get());

    VarTable copy(*source);
    VarTable assigned(&second);
    assigned = *source;
    VarTable moved(&second);
    moved = std::move(*source);
    EXPECT_EQ(copy.Pool(), nullptr);
    EXPECT_EQ(assigned.Pool(), &second);
    EXPECT_EQ(moved.Pool(), &second);
    EXPECT_EQ(source->size(), 0u); // NOLINT(bugprone-use-after-move): left empty
    EXPECT_EQ(source->Lookup(3), nullptr);
    source.reset();
    first.reset(); // the first pool's memory is gone: the others must not use it

    for (const VarTable* table : {&copy, &assigned, &moved})
    {
        ASSERT_EQ(table->size(), 50u);
        for (int32_t id = 0; id < 50; ++id)
        {
            ASSERT_NE(table->Lookup(id * 3), nullptr) << "id " << id * 3;
            EXPECT_EQ(*table->Lookup(id * 3), id);
        }
    }

    VarTable sibling(&second);
    sibling.try_emplace(7, 7);
    const int32_t* before = sibling.Lookup(7);
    VarTable taker(&second);
    taker = std::move(sibling);
    EXPECT_EQ(taker.Lookup(7), before);
    EXPECT_EQ(sibling.Lookup(7), nullptr); // NOLINT(bugprone-use-after-move): left empty
}

// A table that keeps adding and removing its variables reuses the pieces it gave back: the
// pool does not grow past what the largest state needed.
TEST(VariablePool, ReusesWhatItsTablesGiveBack)
{
    VariablePool pool;
    VarTable table(&pool);
    VariableTable<std::vector<int32_t>> lists(&pool);
    std::mt19937 random(7);
    size_t afterFirstRound = 0;
    for (int round = 0; round < 50; ++round)
    {
        for (int32_t id = 0; id < 40; ++id)
        {
            table.try_emplace(id, id);
            lists.try_emplace(id, std::vector<int32_t>(random() % 8, id));
        }
        for (int32_t id = 0; id < 40; ++id)
            if (random() % 4 != 0)
            {
                table.erase(id);
                lists.erase(id);
            }
        if (round % 10 == 9)
        {
            table.clear();
            lists.clear();
        }
        if (round == 0)
            afterFirstRound = pool.Reserved();
    }
    EXPECT_GT(afterFirstRound, 0u);
    EXPECT_LE(pool.Reserved(), afterFirstRound + 4096);
}

// Pieces of every size up to the largest the pool serves, and past it, are aligned for their
// type and do not overlap.
TEST(VariablePool, HandsOutAlignedPiecesThatDoNotOverlap)
{
    VariablePool pool;
    std::vector<std::pair<char*, size_t>> pieces;
    for (size_t bytes = 1; bytes <= VariablePool::kLargest + 40; bytes += 7)
    {
        auto* piece = static_cast<char*>(pool.Allocate(bytes, alignof(std::max_align_t)));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(piece) % alignof(std::max_align_t), 0u);
        std::fill(piece, piece + bytes, static_cast<char>(bytes));
        pieces.emplace_back(piece, bytes);
    }
    for (const auto& [piece, bytes] : pieces)
        for (size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(piece[i], static_cast<char>(bytes)) << bytes << " bytes";
    for (const auto& [piece, bytes] : pieces)
        pool.Release(piece, bytes, alignof(std::max_align_t));
}
} // namespace
