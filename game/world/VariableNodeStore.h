#pragma once
// Where the variable tables keep the values that the simulation reads on every update.
//
// A table's map allocates each entry as a node of its own; from the general heap those nodes
// end up among every other allocation, so that each read of a value misses the cache. The
// nodes of the frequently read ids (VariableSlotIds) come from here instead: large blocks
// handed out in order, so that the values an object gains while it is built lie next to each
// other whatever their kind, a few to a cache line. A node given back is kept by its size and
// handed out again first. The blocks stay for the life of the process.
//
// Only where a node lives changes: the maps keep their entries, their walk order and their
// ownership as before.
#include <cstddef>
#include <memory>
#include <type_traits>

namespace variable_nodes
{
// Nodes up to this size (bytes) can come from the store.
inline constexpr size_t kLargest = 256;

// Whether the table working on this thread is about to allocate the node of a frequently read
// id (set by FrequentNodeScope only).
inline thread_local bool t_Frequent = false;

// A node of `bytes` (at most kLargest) from the store, aligned to 8; null when no memory is
// left for a block.
void* Take(size_t bytes);
// Gives a node back when it came from the store (the same `bytes` as it was taken with) and
// returns true; false (and nothing done) for memory from elsewhere.
bool Give(void* node, size_t bytes) noexcept;
// The nodes handed out by Take so far (for allocation counts, which must see these as well as
// the heap's).
size_t TakenCount() noexcept;
} // namespace variable_nodes

// For its lifetime the nodes that tables allocate on this thread are those of frequently read
// ids (when `frequent`).
class FrequentNodeScope
{
public:
    explicit FrequentNodeScope(bool frequent) : m_Before(variable_nodes::t_Frequent)
    {
        variable_nodes::t_Frequent = frequent;
    }
    ~FrequentNodeScope() { variable_nodes::t_Frequent = m_Before; }
    FrequentNodeScope(const FrequentNodeScope&) = delete;
    FrequentNodeScope& operator=(const FrequentNodeScope&) = delete;

private:
    bool m_Before;
};

// The allocator of the tables' maps: single nodes of frequently read ids from the store,
// everything else (other nodes, bucket arrays) from the heap. Stateless: every instance can
// free what any other allocated.
template <class T>
struct VariableNodeAllocator
{
    using value_type = T;

    VariableNodeAllocator() noexcept = default;
    template <class U>
    VariableNodeAllocator(const VariableNodeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if constexpr (kStorable)
            if (count == 1 && variable_nodes::t_Frequent)
                if (void* node = variable_nodes::Take(sizeof(T)))
                    return static_cast<T*>(node);
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* pointer, size_t count) noexcept
    {
        if constexpr (kStorable)
            if (count == 1 && variable_nodes::Give(pointer, sizeof(T)))
                return;
        std::allocator<T>().deallocate(pointer, count);
    }

    template <class U>
    bool operator==(const VariableNodeAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    // A map's buckets are arrays of pointers: never from the store.
    static constexpr bool kStorable =
        !std::is_pointer_v<T> && alignof(T) <= 8 && sizeof(T) <= variable_nodes::kLargest;
};
