#pragma once
// Where the variable tables keep the values that the simulation reads on every update.
//
// A table's map allocates each entry as a node of its own; from the general heap those nodes
// end up among every other allocation, so that each read of a value misses the cache. The
// nodes of the frequently read ids (VariableSlotIds) come from here instead: large blocks
// handed out in order, where an object's values lie by number while it is built (NodeRun),
// whatever their kind, a few to a cache line. A node given back is kept by its size and
// handed out again first. The blocks stay for the life of the process.
//
// Only where a node lives changes: the maps keep their entries, their walk order and their
// ownership as before.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

namespace variable_nodes
{
// Nodes up to this size (bytes) can come from the store.
inline constexpr size_t kLargest = 256;

// The owner (the array of frequent values its tables share) and the number of the frequently
// read id whose node the table working on this thread is about to allocate; a number below 0:
// not such a node. Set by FrequentNodeScope only.
inline thread_local const void* t_Owner = nullptr;
inline thread_local int32_t t_Number = -1;

// A node of `bytes` (at most kLargest) from the store, aligned to 8; null when no memory is
// left for a block.
void* Take(size_t bytes);
// The node of the id that t_Owner and t_Number name: its place in the owner's run while a
// NodeRun lays one out for the owner, otherwise as Take.
void* TakeFrequent(size_t bytes);
// Gives a node back when it came from the store (the same `bytes` as it was taken with) and
// returns true; false (and nothing done) for memory from elsewhere.
bool Give(void* node, size_t bytes) noexcept;
// The nodes handed out by Take and TakeFrequent so far (for allocation counts, which must see
// these as well as the heap's).
size_t TakenCount() noexcept;
} // namespace variable_nodes

// For its lifetime the nodes that tables allocate on this thread are those of the frequently
// read id numbered `number` of the owner `owner` (when the number is 0 or more).
class FrequentNodeScope
{
public:
    FrequentNodeScope(const void* owner, int32_t number)
        : m_Owner(variable_nodes::t_Owner), m_Number(variable_nodes::t_Number)
    {
        variable_nodes::t_Owner = owner;
        variable_nodes::t_Number = number;
    }
    ~FrequentNodeScope()
    {
        variable_nodes::t_Owner = m_Owner;
        variable_nodes::t_Number = m_Number;
    }
    FrequentNodeScope(const FrequentNodeScope&) = delete;
    FrequentNodeScope& operator=(const FrequentNodeScope&) = delete;

private:
    const void* m_Owner;
    int32_t m_Number;
};

// While an object is built, the nodes of its frequently read values lie in one run of the
// store by number, so that values with numbers next to each other share cache lines, whatever
// order the object gains them in. The layout is that of the first object built under the same
// item (folder and name): the run of that one is learnt, not laid out. A node whose number the
// layout lacks, or that is taken a second time (erased and gained again), comes from the
// store as any other; the places of the run that the object does not take are given back to
// the store when the run ends. The nodes of the run are single nodes of the store like any
// other: given back one by one when erased.
class NodeRun
{
public:
    NodeRun(const void* owner, std::string_view folder, std::string_view name);
    ~NodeRun();
    NodeRun(const NodeRun&) = delete;
    NodeRun& operator=(const NodeRun&) = delete;

private:
    friend void* variable_nodes::TakeFrequent(size_t bytes);

    const void* m_Owner;
    // The item's layout; null when none is followed (another run of the item is under way).
    void* m_Layout = nullptr;
    // The run's start; null while the layout is learnt.
    char* m_Base = nullptr;
    NodeRun* m_Outer;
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
            if (count == 1 && variable_nodes::t_Number >= 0)
                if (void* node = variable_nodes::TakeFrequent(sizeof(T)))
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
