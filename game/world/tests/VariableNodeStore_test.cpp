#include "game/world/VariableNodeStore.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{
// Nodes taken at once are distinct, aligned and writable in full; a node given back is taken
// again by the next request of its size, not by one of another size, and the others keep
// their contents meanwhile. Every node handed out, new or reused, is counted.
TEST(VariableNodeStore, HandsOutDistinctNodesAndReusesThoseGivenBack)
{
    const size_t takenBefore = variable_nodes::TakenCount();
    std::vector<unsigned char*> nodes;
    std::set<const unsigned char*> seen;
    for (size_t i = 0; i < 3000; ++i)
    {
        const size_t size = 8 + (i % 6) * 8;
        auto* node = static_cast<unsigned char*>(variable_nodes::Take(size));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 8, 0u);
        EXPECT_TRUE(seen.insert(node).second);
        std::memset(node, static_cast<int>(i % 251), size);
        nodes.push_back(node);
    }
    unsigned char* const given = nodes[1000]; // 8 + 4 * 8 bytes
    ASSERT_TRUE(variable_nodes::Give(given, 40));
    void* const other = variable_nodes::Take(16);
    EXPECT_NE(other, given);
    EXPECT_EQ(variable_nodes::Take(40), given);
    EXPECT_EQ(variable_nodes::TakenCount() - takenBefore, nodes.size() + 2);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (i == 1000)
            continue;
        const size_t size = 8 + (i % 6) * 8;
        for (size_t b = 0; b < size; ++b)
            ASSERT_EQ(nodes[i][b], i % 251) << "node " << i;
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_TRUE(variable_nodes::Give(nodes[i], 8 + (i % 6) * 8));
    EXPECT_TRUE(variable_nodes::Give(other, 16));
}

// Memory from elsewhere is refused and left alone; sizes past the largest are not served.
TEST(VariableNodeStore, RefusesWhatItDidNotHandOut)
{
    auto heap = std::make_unique<uint64_t[]>(4);
    heap[0] = 42;
    EXPECT_FALSE(variable_nodes::Give(heap.get(), 32));
    EXPECT_EQ(heap[0], 42u);
    EXPECT_FALSE(variable_nodes::Give(nullptr, 16));
    EXPECT_EQ(variable_nodes::Take(variable_nodes::kLargest + 1), nullptr);
    EXPECT_EQ(variable_nodes::Take(0), nullptr);
}

// The maps' allocator takes single nodes from the store only for frequently read ids, and its
// memory goes back where it came from whichever way it was taken.
TEST(VariableNodeStore, AllocatorServesOnlyTheFrequentNodesFromTheStore)
{
    struct Node
    {
        void* next;
        int32_t key;
        int32_t value;
    };
    VariableNodeAllocator<Node> allocator;
    Node* plain = allocator.allocate(1);
    Node* frequent = nullptr;
    int owner = 0;
    {
        const FrequentNodeScope scope(&owner, 0);
        frequent = allocator.allocate(1);
        {
            const FrequentNodeScope inner(&owner, -1);
            EXPECT_LT(variable_nodes::t_Number, 0);
        }
        EXPECT_EQ(variable_nodes::t_Number, 0);
        EXPECT_EQ(variable_nodes::t_Owner, &owner);
    }
    EXPECT_LT(variable_nodes::t_Number, 0);
    // Only the store's node is accepted back by the store.
    EXPECT_FALSE(variable_nodes::Give(plain, sizeof(Node)));
    ASSERT_TRUE(variable_nodes::Give(frequent, sizeof(Node)));
    {
        const FrequentNodeScope scope(&owner, 3);
        EXPECT_EQ(allocator.allocate(1), frequent);
        Node* array = allocator.allocate(3); // arrays come from the heap
        allocator.deallocate(array, 3);
    }
    allocator.deallocate(frequent, 1);
    allocator.deallocate(plain, 1);
}

// Runs of one item: the first learns which numbers its owner takes; the next lay those out in
// number order from the start of a cache line, whatever order they are taken in, and give the
// places they do not take back. Nodes of other owners, of numbers the layout lacks and of a
// number taken a second time come from the store as usual; so does everything of a run that
// starts while another run of its item is under way.
TEST(VariableNodeStore, RunsLayAnOwnersNodesOutByNumber)
{
    constexpr size_t kBytes = 24;
    int owner = 0;
    int other = 0;
    const auto take = [](const void* who, int32_t number)
    {
        const FrequentNodeScope scope(who, number);
        return static_cast<char*>(variable_nodes::TakeFrequent(kBytes));
    };
    const std::vector<int32_t> numbers = {9, 2, 7, 4, 0};
    {
        const NodeRun learn(&owner, "nodestore", "item");
        for (const int32_t number : numbers)
            ASSERT_TRUE(variable_nodes::Give(take(&owner, number), kBytes));
    }
    const size_t takenBefore = variable_nodes::TakenCount();
    std::vector<char*> placed(10, nullptr);
    char* foreign = nullptr;
    char* unlaid = nullptr;
    {
        const NodeRun run(&owner, "nodestore", "item");
        {
            // Another run of the item meanwhile follows no layout.
            const NodeRun inner(&owner, "nodestore", "item");
            unlaid = take(&owner, 0);
        }
        for (const int32_t number : {7, 0, 9, 2}) // 4 is left out
            placed[static_cast<size_t>(number)] = take(&owner, number);
        foreign = take(&other, 2);
        // The place of 7, given back, serves another owner; 7 taken again gets another node.
        ASSERT_TRUE(variable_nodes::Give(placed[7], kBytes));
        EXPECT_EQ(take(&other, 5), placed[7]);
        char* again = take(&owner, 7);
        EXPECT_NE(again, placed[7]);
        EXPECT_NE(take(&owner, 12), nullptr); // not in the layout
        ASSERT_TRUE(variable_nodes::Give(again, kBytes));
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(placed[0]) % 64, 0u); // a run starts on a line
    EXPECT_EQ(placed[2] - placed[0], static_cast<std::ptrdiff_t>(kBytes));
    EXPECT_EQ(placed[7] - placed[2], static_cast<std::ptrdiff_t>(2 * kBytes));
    EXPECT_EQ(placed[9] - placed[7], static_cast<std::ptrdiff_t>(kBytes));
    for (const char* node : {foreign, unlaid})
        EXPECT_TRUE(node < placed[0] || node >= placed[9] + kBytes);
    EXPECT_EQ(variable_nodes::TakenCount() - takenBefore, 9u);
    // The place of 4 went back to the store: the next node of its size is it.
    EXPECT_EQ(variable_nodes::Take(kBytes), placed[2] + kBytes);
}
} // namespace
