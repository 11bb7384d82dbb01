#include "game/world/VariableNodeStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TAMBER_NODES_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TAMBER_NODES_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TAMBER_NODES_POISON(address, size) ((void)(address), (void)(size))
#define TAMBER_NODES_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace variable_nodes
{
namespace
{
// Blocks are aligned to their size, so the block of an address is found by masking.
constexpr size_t kBlockSize = size_t{256} * 1024;
constexpr size_t kGrain = 8;

struct Store
{
    std::mutex lock;
    // The unused rest of the newest block.
    char* next = nullptr;
    char* end = nullptr;
    // Given-back nodes by size in grains, each linked through its first word.
    std::array<void*, kLargest / kGrain + 1> free{};
    // The blocks' starts, ascending.
    std::vector<uintptr_t> blocks;
    // Nodes handed out since the start.
    size_t taken = 0;
};

// Never destroyed: tables that outlive the static objects of the process still give their
// nodes back here.
Store& TheStore()
{
    static Store* const store = new Store;
    return *store;
}

size_t Rounded(size_t bytes)
{
    return (std::max<size_t>(bytes, sizeof(void*)) + kGrain - 1) & ~(kGrain - 1);
}

bool InBlock(const Store& store, uintptr_t address)
{
    const uintptr_t block = address & ~(uintptr_t{kBlockSize} - 1);
    return std::binary_search(store.blocks.begin(), store.blocks.end(), block);
}
} // namespace

void* Take(size_t bytes)
{
    if (bytes == 0 || bytes > kLargest)
        return nullptr;
    const size_t size = Rounded(bytes);
    Store& store = TheStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    void*& head = store.free[size / kGrain];
    if (head)
    {
        void* node = head;
        TAMBER_NODES_UNPOISON(node, size);
        head = *static_cast<void**>(node);
        ++store.taken;
        return node;
    }
    if (static_cast<size_t>(store.end - store.next) < size)
    {
        char* block = static_cast<char*>(std::aligned_alloc(kBlockSize, kBlockSize));
        if (!block)
            return nullptr;
        const uintptr_t start = reinterpret_cast<uintptr_t>(block);
        try
        {
            store.blocks.insert(std::upper_bound(store.blocks.begin(), store.blocks.end(), start),
                                start);
        }
        catch (...)
        {
            std::free(block);
            return nullptr;
        }
        TAMBER_NODES_POISON(block, kBlockSize);
        store.next = block;
        store.end = block + kBlockSize;
    }
    void* node = store.next;
    store.next += size;
    ++store.taken;
    TAMBER_NODES_UNPOISON(node, size);
    return node;
}

bool Give(void* node, size_t bytes) noexcept
{
    if (!node || bytes == 0 || bytes > kLargest)
        return false;
    const size_t size = Rounded(bytes);
    Store& store = TheStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    if (!InBlock(store, reinterpret_cast<uintptr_t>(node)))
        return false;
    void*& head = store.free[size / kGrain];
    *static_cast<void**>(node) = head;
    head = node;
    TAMBER_NODES_POISON(node, size);
    return true;
}
size_t TakenCount() noexcept
{
    Store& store = TheStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    return store.taken;
}
} // namespace variable_nodes
