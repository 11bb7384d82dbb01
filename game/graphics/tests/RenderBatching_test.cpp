/*
 * Checks how draw entries are grouped into batches and how batches are filed into render buckets.
 * Entries may first go through SortDrawEntries; BuildBatches then cuts the array wherever the key
 * changes, and SortBatchesIntoBuckets orders the entries inside a batch from far to near and files
 * the batch by the kind of its first entry. Batches hold pointers into the caller's entry array,
 * so that vector has to stay alive and unchanged in size while they are in use. Buckets in turn
 * point at batches owned by the list, so they are cleared before FreeBatches.
 */
#include "game/graphics/RenderBatching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Entries with the keys given; the entry's distance and bucket default to its position and 0.
std::vector<DrawEntry> Entries(const std::vector<int32_t>& keys)
{
    std::vector<DrawEntry> entries;
    for (size_t i = 0; i < keys.size(); ++i)
        entries.push_back(DrawEntry{nullptr, keys[i], 0, static_cast<float>(i)});
    return entries;
}

// The keys of each batch, batch by batch.
std::vector<std::vector<int32_t>> BatchKeys(const DrawBatchList& batches)
{
    std::vector<std::vector<int32_t>> result;
    for (const auto& batch : batches)
    {
        result.emplace_back();
        for (const DrawEntry* entry : batch->GetEntries())
            result.back().push_back(entry->batchKey);
    }
    return result;
}

struct BatchCase
{
    const char* name;
    std::vector<int32_t> keys;
    std::vector<std::vector<int32_t>> expected;
};

TEST(RenderBatching, BuildBatchesMakesOneBatchPerRunOfEqualKeys)
{
    const BatchCase cases[] = {
        {"sorted", {3, 3, 5}, {{3, 3}, {5}}},
        {"unsorted keys split", {3, 5, 3}, {{3}, {5}, {3}}},
        {"starts with no resource", {-1, -1, 2}, {{-1, -1}, {2}}},
        {"empty", {}, {}},
        {"single", {7}, {{7}}},
    };
    for (const BatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<DrawEntry> entries = Entries(c.keys);
        DrawBatchList batches;
        BuildBatches(entries.data(), entries.size(), batches);
        EXPECT_EQ(BatchKeys(batches), c.expected);
        FreeBatches(batches);
        EXPECT_TRUE(batches.empty());
    }
}

TEST(RenderBatching, SortingFirstJoinsEqualKeysAndKeepsTheirOrder)
{
    std::vector<DrawEntry> entries = Entries({5, 3, 5, -1, 3});
    SortDrawEntries(entries.data(), entries.size());
    DrawBatchList batches;
    BuildBatches(entries.data(), entries.size(), batches);
    // Positions 0 to 4 carry keys 5, 3, 5, -1, 3, so the 3s come from positions 1 and 4 and the 5s
    // from 0 and 2. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    ASSERT_EQ(BatchKeys(batches), (std::vector<std::vector<int32_t>>{{-1}, {3, 3}, {5, 5}}));
    // Equal keys in their incoming order (the distance records the position).
    EXPECT_EQ(batches[1]->GetAt(0)->cameraDistance, 1.0f);
    EXPECT_EQ(batches[1]->GetAt(1)->cameraDistance, 4.0f);
    EXPECT_EQ(batches[2]->GetAt(0)->cameraDistance, 0.0f);
}

TEST(RenderBatching, BatchesSortFarFirstAndGoToTheirFirstEntrysBucket)
{
    // One batch with distances 10, 50, 50, 20 whose first entry after sorting is of kind 6.
    std::vector<DrawEntry> entries = {
        {nullptr, 4, 2, 10.0f}, {nullptr, 4, 6, 50.0f}, {nullptr, 4, 3, 50.0f},
        {nullptr, 4, 2, 20.0f}, {nullptr, 9, 8, 1.0f},
    };
    DrawBatchList batches;
    BuildBatches(entries.data(), entries.size(), batches);
    RenderBuckets buckets;
    SortBatchesIntoBuckets(batches, buckets);

    const std::vector<DrawEntry*>& sorted = batches[0]->GetEntries();
    ASSERT_EQ(sorted.size(), 4u);
    // The tie at distance 50 keeps the incoming order, which puts the entry of kind 6 in front of
    // the one of kind 3 and so decides the bucket. Before sorting, the first entry was of kind 2.
    EXPECT_EQ(sorted[0], &entries[1]);
    EXPECT_EQ(sorted[1], &entries[2]);
    EXPECT_EQ(sorted[2], &entries[3]);
    EXPECT_EQ(sorted[3], &entries[0]);

    for (int32_t i = 0; i < RenderBuckets::BUCKET_COUNT; ++i)
    {
        const size_t expected = (i == 6 || i == RenderBuckets::TREE_BUCKET) ? 1u : 0u;
        EXPECT_EQ(buckets[i].size(), expected) << "bucket " << i;
    }
    EXPECT_EQ(buckets[6][0], batches[0].get());
    EXPECT_EQ(buckets[8][0], batches[1].get());

    buckets.Clear();
    FreeBatches(batches);
    for (int32_t i = 0; i < RenderBuckets::BUCKET_COUNT; ++i)
        EXPECT_TRUE(buckets[i].empty());
}

TEST(RenderBatching, BatchesOfAnUnknownKindGoToNoBucket)
{
    // Kind 9 is one past the 8 used for trees above, and -1 lies below zero. The differing keys
    // give both entries a batch of their own.
    std::vector<DrawEntry> entries = {{nullptr, 1, 9, 0.0f}, {nullptr, 2, -1, 0.0f}};
    DrawBatchList batches;
    BuildBatches(entries.data(), entries.size(), batches);
    RenderBuckets buckets;
    SortBatchesIntoBuckets(batches, buckets);
    for (int32_t i = 0; i < RenderBuckets::BUCKET_COUNT; ++i)
        EXPECT_TRUE(buckets[i].empty()) << "bucket " << i;
}

TEST(RenderBatching, LongBatchesSortStably)
{
    // More entries than one merge pass covers, with many equal distances.
    std::vector<DrawEntry> entries;
    // The distances run 0, 2, 4, 1, 3 and repeat, so each of the five values occurs 20 times.
    for (int32_t i = 0; i < 100; ++i)
        entries.push_back(DrawEntry{nullptr, 1, 0, static_cast<float>((i * 7) % 5)});
    DrawBatchList batches;
    BuildBatches(entries.data(), entries.size(), batches);
    RenderBuckets buckets;
    SortBatchesIntoBuckets(batches, buckets);
    const std::vector<DrawEntry*>& sorted = batches[0]->GetEntries();
    ASSERT_EQ(sorted.size(), entries.size());
    for (size_t i = 1; i < sorted.size(); ++i)
    {
        ASSERT_GE(sorted[i - 1]->cameraDistance, sorted[i]->cameraDistance) << i;
        if (sorted[i - 1]->cameraDistance == sorted[i]->cameraDistance)
        {
            // The pointers lead into one vector, so a lower address means an earlier incoming
            // position.
            ASSERT_LT(sorted[i - 1], sorted[i]) << i;
        }
    }
}

struct CompareCase
{
    float first, second;
    int32_t expected;
};

TEST(RenderBatching, ComparisonsFollowTheSortConvention)
{
    // The result is second minus first as a whole number: 50 - 10 = 40, and a positive value puts
    // the first entry behind the second. A difference too large for an int32_t is held at its
    // maximum, and a NaN distance compares as equal.
    const CompareCase distances[] = {
        {10.2f, 10.9f, 0},        {10.0f, 50.0f, 40},
        {50.0f, 10.0f, -40},      {0.0f, 1e20f, std::numeric_limits<int32_t>::max()},
        {std::nanf(""), 5.0f, 0},
    };
    for (const CompareCase& c : distances)
    {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(CompareDistanceFarFirst(DrawEntry{nullptr, 0, 0, c.first},
                                          DrawEntry{nullptr, 0, 0, c.second}),
                  c.expected);
    }

    // Keys compare as first minus second, which sorts them upwards: 3 - 5 = -2 and 5 - (-1) = 6.
    EXPECT_EQ(CompareBatchKey(DrawEntry{nullptr, 3}, DrawEntry{nullptr, 5}), -2);
    EXPECT_EQ(CompareBatchKey(DrawEntry{nullptr, 5}, DrawEntry{nullptr, -1}), 6);
    // Keys far apart keep the sign instead of wrapping round.
    EXPECT_LT(CompareBatchKey(DrawEntry{nullptr, std::numeric_limits<int32_t>::min()},
                              DrawEntry{nullptr, 1}),
              0);
    EXPECT_GT(CompareBatchKey(DrawEntry{nullptr, std::numeric_limits<int32_t>::max()},
                              DrawEntry{nullptr, -1}),
              0);
}
} // namespace
