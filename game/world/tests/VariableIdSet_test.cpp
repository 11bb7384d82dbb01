#include "game/world/VariableIdSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>

// Many ids, repeated and spread (dense small ids as the symbol table hands them out, large
// and negative ones too), through several growths of the table: the set answers as a
// std::set does, before and after a clear.
TEST(VariableIdSet, AnswersAsAnOrderedSetThroughGrowthAndClear)
{
    VariableIdSet ids;
    std::set<int32_t> expected;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> small(0, 900);
    std::uniform_int_distribution<int32_t> any(std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max());
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 1500; ++i)
        {
            const int32_t id = i % 3 == 0 ? any(random) : small(random);
            EXPECT_EQ(ids.insert(id), expected.insert(id).second) << id;
        }
        // The extremes, the value an empty slot holds included.
        for (int32_t id : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                           -1, 0})
        {
            EXPECT_EQ(ids.insert(id), expected.insert(id).second) << id;
            EXPECT_FALSE(ids.insert(id));
        }
        EXPECT_EQ(ids.size(), expected.size());
        for (int32_t id = -50; id < 1000; ++id)
            EXPECT_EQ(ids.count(id), expected.count(id)) << id;
        for (int32_t id : expected)
            EXPECT_EQ(ids.count(id), 1u) << id;

        ids.clear();
        expected.clear();
        EXPECT_TRUE(ids.empty());
        EXPECT_EQ(ids.count(0), 0u);
        EXPECT_EQ(ids.count(std::numeric_limits<int32_t>::min()), 0u);
    }
}
