#include "game/world/VariableNodeStore.h"

#include <gtest/gtest.h>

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
    {
        const FrequentNodeScope scope(true);
        frequent = allocator.allocate(1);
        {
            const FrequentNodeScope inner(false);
            EXPECT_FALSE(variable_nodes::t_Frequent);
        }
        EXPECT_TRUE(variable_nodes::t_Frequent);
    }
    EXPECT_FALSE(variable_nodes::t_Frequent);
    // Only the store's node is accepted back by the store.
    EXPECT_FALSE(variable_nodes::Give(plain, sizeof(Node)));
    ASSERT_TRUE(variable_nodes::Give(frequent, sizeof(Node)));
    {
        const FrequentNodeScope scope(true);
        EXPECT_EQ(allocator.allocate(1), frequent);
        Node* array = allocator.allocate(3); // arrays come from the heap
        allocator.deallocate(array, 3);
    }
    allocator.deallocate(frequent, 1);
    allocator.deallocate(plain, 1);
}
} // namespace
