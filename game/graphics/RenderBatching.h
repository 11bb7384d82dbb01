#pragma once
// Ordering of the frame's visible graphic objects before drawing: objects that show the same
// graphic resource are drawn together, far ones first within a resource, and each kind of
// object lands in its own render bucket. The render pass owns the arrays; these functions only
// fill and order them. A frame runs: RenderBuckets::Clear, FreeBatches, SortDrawEntries,
// BuildBatches, SortBatchesIntoBuckets, then draws bucket by bucket.
//
// A draw entry carries its object's batch key (the resource entry's serial number, -1 without
// an entry), bucket index (the resource kind, 0 to 8; 8 are trees) and camera distance, copied
// from the graphic object when the render pass fills the draw list.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class GraphicObject;

struct DrawEntry
{
    GraphicObject* object = nullptr;
    int32_t batchKey = -1;
    int32_t bucketIndex = 0;
    float cameraDistance = 0.0f;
};

// Entries of one batch key, in drawing order.
class DrawBatch
{
public:
    static constexpr size_t INITIAL_CAPACITY = 16;

    DrawBatch() { m_Entries.reserve(INITIAL_CAPACITY); }

    void Add(DrawEntry* entry) { m_Entries.push_back(entry); }
    bool IsEmpty() const { return m_Entries.empty(); }
    size_t GetSize() const { return m_Entries.size(); }
    DrawEntry* GetAt(size_t index) const { return m_Entries[index]; }
    std::vector<DrawEntry*>& GetEntries() { return m_Entries; }
    const std::vector<DrawEntry*>& GetEntries() const { return m_Entries; }

private:
    std::vector<DrawEntry*> m_Entries;
};

// The frame's batches; owned here between frames until FreeBatches.
using DrawBatchList = std::vector<std::unique_ptr<DrawBatch>>;

// Nine lists of batches, by bucket index. They do not own the batches.
struct RenderBuckets
{
    static constexpr int32_t BUCKET_COUNT = 9;
    static constexpr int32_t TREE_BUCKET = 8;

    std::array<std::vector<DrawBatch*>, BUCKET_COUNT> buckets;

    void Clear();
    std::vector<DrawBatch*>& operator[](size_t index) { return buckets[index]; }
    const std::vector<DrawBatch*>& operator[](size_t index) const { return buckets[index]; }
};

// Comparison functions in the C library's sort convention (negative, zero, positive).
// Key of the first minus key of the second (ascending keys).
int32_t CompareBatchKey(const DrawEntry& first, const DrawEntry& second);
// Distance of the second minus distance of the first, truncated towards zero: objects less
// than one unit apart compare equal.
int32_t CompareDistanceFarFirst(const DrawEntry& first, const DrawEntry& second);

// Orders the entries by ascending batch key (equal keys keep their order).
void SortDrawEntries(DrawEntry* entries, size_t count);
// Appends one batch per run of equal keys to the list (the entries must be sorted by key
// first: equal keys that are not adjacent form separate batches).
void BuildBatches(DrawEntry* entries, size_t count, DrawBatchList& batches);
// Sorts each non-empty batch far to near (stable: equal distances keep their order) and appends
// it to the bucket of its first entry's bucket index. A batch whose index lies outside 0 to 8
// goes to no bucket.
void SortBatchesIntoBuckets(DrawBatchList& batches, RenderBuckets& buckets);
// Deletes every batch and empties the list.
void FreeBatches(DrawBatchList& batches);
