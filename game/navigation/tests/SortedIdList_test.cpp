// The cell's id list against an ordered set: the same answers and the same walking order
// through a run of additions, repeats and removals that grows the list past the ids it keeps
// in itself and back, and in copies taken on the way.
#include "game/navigation/SortedIdList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace
{
std::vector<uint32_t> SortedIdsOf(const SortedIdList& list)
{
    return {list.begin(), list.end()};
}
std::vector<uint32_t> SortedIdsOf(const std::set<uint32_t>& set)
{
    return {set.begin(), set.end()};
}
} // namespace

TEST(SortedIdList, AnswersAndWalksAsAnOrderedSet)
{
    struct Step
    {
        bool add;
        uint32_t id;
    };
    const Step steps[] = {
        {true, 40},  {true, 7},  {true, 40}, {true, 0},   {true, 4000000000u}, {false, 8},
        {true, 12},  {true, 3},  {true, 90}, {true, 41},  {true, 5},           {true, 3},
        {false, 40}, {true, 39}, {false, 0}, {false, 41}, {false, 4000000000u}, {false, 7},
        {false, 7},  {true, 1},  {false, 12}, {false, 90}, {false, 5},         {true, 2}};
    SortedIdList list;
    std::set<uint32_t> expected;
    for (const Step& s : steps)
    {
        if (s.add)
            EXPECT_EQ(list.insert(s.id), expected.insert(s.id).second) << "add " << s.id;
        else
            EXPECT_EQ(list.erase(s.id), expected.erase(s.id)) << "remove " << s.id;
        ASSERT_EQ(SortedIdsOf(list), SortedIdsOf(expected));
        ASSERT_EQ(list.size(), expected.size());
        for (const uint32_t id : {0u, 1u, 3u, 7u, 8u, 40u, 90u, 4000000000u})
            EXPECT_EQ(list.count(id), expected.count(id)) << id;
        const SortedIdList copy = list;
        EXPECT_EQ(SortedIdsOf(copy), SortedIdsOf(expected));
    }
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.count(2), 0u);
    EXPECT_TRUE(list.insert(2));
    EXPECT_EQ(SortedIdsOf(list), std::vector<uint32_t>{2});
}
