#include "game/graphics/RenderBatching.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Stable merge sort, far to near: an entry goes before another only when its distance is
// strictly greater. NaN distances compare greater than nothing and keep their place in a run.
void MergeSortFarFirst(std::vector<DrawEntry*>& entries, std::vector<DrawEntry*>& scratch)
{
    const size_t n = entries.size();
    if (n < 2)
        return;
    scratch.resize(n);
    for (size_t width = 1; width < n; width *= 2)
    {
        for (size_t left = 0; left < n; left += 2 * width)
        {
            const size_t middle = std::min(left + width, n);
            const size_t right = std::min(left + 2 * width, n);
            size_t i = left, j = middle, out = left;
            while (i < middle && j < right)
            {
                // Take from the right run only when it is strictly farther.
                if (entries[j]->cameraDistance > entries[i]->cameraDistance)
                    scratch[out++] = entries[j++];
                else
                    scratch[out++] = entries[i++];
            }
            while (i < middle)
                scratch[out++] = entries[i++];
            while (j < right)
                scratch[out++] = entries[j++];
        }
        entries.swap(scratch);
    }
}
} // namespace

void RenderBuckets::Clear()
{
    for (std::vector<DrawBatch*>& bucket : buckets)
        bucket.clear();
}

int32_t CompareBatchKey(const DrawEntry& first, const DrawEntry& second)
{
    // In 64 bits: keys far apart must not wrap round to the wrong sign.
    return ClampToInt32(static_cast<int64_t>(first.batchKey) - second.batchKey);
}

int32_t CompareDistanceFarFirst(const DrawEntry& first, const DrawEntry& second)
{
    const double difference =
        static_cast<double>(second.cameraDistance) - static_cast<double>(first.cameraDistance);
    // A distance that is not a number compares equal to everything.
    if (std::isnan(difference))
        return 0;
    const double limited = std::clamp(difference, double(std::numeric_limits<int32_t>::min()),
                                      double(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(limited);
}

void SortDrawEntries(DrawEntry* entries, size_t count)
{
    if (!entries || count < 2)
        return;
    std::stable_sort(entries, entries + count,
                     [](const DrawEntry& a, const DrawEntry& b)
                     { return a.batchKey < b.batchKey; });
}

void BuildBatches(DrawEntry* entries, size_t count, DrawBatchList& batches)
{
    if (!entries)
        return;
    size_t runs = 0;
    int32_t previous = -1;
    for (size_t i = 0; i < count; ++i)
    {
        if (entries[i].batchKey != previous)
            ++runs;
        previous = entries[i].batchKey;
    }
    batches.reserve(batches.size() + runs);

    DrawBatch* current = nullptr;
    bool first = true;
    for (size_t i = 0; i < count; ++i)
    {
        // The first entry always opens a batch, whatever its key.
        if (first || entries[i].batchKey != previous)
        {
            batches.push_back(std::make_unique<DrawBatch>());
            current = batches.back().get();
            first = false;
        }
        previous = entries[i].batchKey;
        current->Add(&entries[i]);
    }
}

void SortBatchesIntoBuckets(DrawBatchList& batches, RenderBuckets& buckets)
{
    std::vector<DrawEntry*> scratch;
    for (const std::unique_ptr<DrawBatch>& batch : batches)
    {
        if (!batch || batch->IsEmpty())
            continue;
        MergeSortFarFirst(batch->GetEntries(), scratch);
        const int32_t index = batch->GetAt(0)->bucketIndex;
        if (index < 0 || index >= RenderBuckets::BUCKET_COUNT)
            continue;
        buckets[static_cast<size_t>(index)].push_back(batch.get());
    }
}

void FreeBatches(DrawBatchList& batches)
{
    batches.clear();
}
