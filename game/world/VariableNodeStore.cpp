#include "game/world/VariableNodeStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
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
constexpr size_t kLine = 64;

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

// The places of an item's frequently read nodes in a run: by number, in number order.
struct Layout
{
    // By number: the place's offset in the run plus one (0: no place) and its size.
    std::vector<uint32_t> at;
    std::vector<uint16_t> size;
    size_t total = 0;
    bool learnt = false;
    // A run of the item is under way (at most one at a time follows a layout).
    bool busy = false;
    // While the layout is learnt: the numbers and sizes taken, in the order taken.
    std::vector<std::pair<int32_t, uint16_t>> seen;
    // While a run follows the layout: by number, whether its place was handed out.
    std::vector<uint8_t> used;
};

// Layouts by item folder, then name.
using Layouts = std::map<std::string, std::map<std::string, Layout, std::less<>>, std::less<>>;

Layouts& TheLayouts()
{
    static Layouts* const layouts = new Layouts;
    return *layouts;
}

thread_local NodeRun* t_Run = nullptr;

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

// A fresh block when the rest of the newest one is shorter than `size`; false when no memory
// is left. The caller holds the lock.
bool MakeRoom(Store& store, size_t size)
{
    if (static_cast<size_t>(store.end - store.next) >= size)
        return true;
    char* block = static_cast<char*>(std::aligned_alloc(kBlockSize, kBlockSize));
    if (!block)
        return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    try
    {
        store.blocks.insert(std::upper_bound(store.blocks.begin(), store.blocks.end(), start),
                            start);
    }
    catch (...)
    {
        std::free(block);
        return false;
    }
    TAMBER_NODES_POISON(block, kBlockSize);
    store.next = block;
    store.end = block + kBlockSize;
    return true;
}

void* TakeLocked(Store& store, size_t bytes)
{
    const size_t size = Rounded(bytes);
    void*& head = store.free[size / kGrain];
    if (head)
    {
        void* node = head;
        TAMBER_NODES_UNPOISON(node, size);
        head = *static_cast<void**>(node);
        ++store.taken;
        return node;
    }
    if (!MakeRoom(store, size))
        return nullptr;
    void* node = store.next;
    store.next += size;
    ++store.taken;
    TAMBER_NODES_UNPOISON(node, size);
    return node;
}

void GiveLocked(Store& store, void* node, size_t size) noexcept
{
    void*& head = store.free[size / kGrain];
    *static_cast<void**>(node) = head;
    head = node;
    TAMBER_NODES_POISON(node, size);
}
} // namespace

void* Take(size_t bytes)
{
    if (bytes == 0 || bytes > kLargest)
        return nullptr;
    Store& store = TheStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    return TakeLocked(store, bytes);
}

void* TakeFrequent(size_t bytes)
{
    if (bytes == 0 || bytes > kLargest)
        return nullptr;
    Store& store = TheStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    const NodeRun* run = t_Run;
    const int32_t number = t_Number;
    if (run && run->m_Layout && number >= 0 && t_Owner == run->m_Owner)
    {
        Layout& layout = *static_cast<Layout*>(run->m_Layout);
        const uint16_t size = static_cast<uint16_t>(Rounded(bytes));
        const size_t n = static_cast<size_t>(number);
        if (!run->m_Base)
        {
            if (!layout.learnt &&
                std::none_of(layout.seen.begin(), layout.seen.end(),
                             [number](const auto& seen) { return seen.first == number; }))
                layout.seen.emplace_back(number, size);
        }
        else if (n < layout.at.size() && layout.at[n] != 0 && layout.size[n] == size &&
                 !layout.used[n])
        {
            layout.used[n] = 1;
            ++store.taken;
            return run->m_Base + (layout.at[n] - 1);
        }
    }
    return TakeLocked(store, bytes);
}

bool Give(void* node, size_t bytes) noexcept
{
    if (!node || bytes == 0 || bytes > kLargest)
        return false;
    Store& store = TheStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    if (!InBlock(store, reinterpret_cast<uintptr_t>(node)))
        return false;
    GiveLocked(store, node, Rounded(bytes));
    return true;
}
size_t TakenCount() noexcept
{
    Store& store = TheStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    return store.taken;
}
} // namespace variable_nodes

NodeRun::NodeRun(const void* owner, std::string_view folder, std::string_view name)
    : m_Owner(owner), m_Outer(variable_nodes::t_Run)
{
    using namespace variable_nodes;
    t_Run = this;
    Store& store = TheStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    Layouts& layouts = TheLayouts();
    auto items = layouts.find(folder);
    if (items == layouts.end())
        items = layouts.emplace(std::string(folder), Layouts::mapped_type{}).first;
    auto item = items->second.find(name);
    if (item == items->second.end())
        item = items->second.emplace(std::string(name), Layout{}).first;
    Layout& layout = item->second;
    if (layout.busy)
        return;
    if (layout.learnt)
    {
        // Nothing to lay out, or more than a block holds: the nodes come from the store.
        if (layout.total == 0 || layout.total + kLine > kBlockSize ||
            !MakeRoom(store, layout.total + kLine))
            return;
        // The run starts on a cache line; the bytes skipped go back as a node of their size.
        const size_t skipped = static_cast<size_t>(-reinterpret_cast<uintptr_t>(store.next)) &
                               (kLine - 1);
        if (skipped != 0)
        {
            TAMBER_NODES_UNPOISON(store.next, skipped);
            GiveLocked(store, store.next, skipped);
            store.next += skipped;
        }
        m_Base = store.next;
        store.next += layout.total;
        TAMBER_NODES_UNPOISON(m_Base, layout.total);
        std::fill(layout.used.begin(), layout.used.end(), uint8_t{0});
    }
    layout.busy = true;
    m_Layout = &layout;
}

NodeRun::~NodeRun()
{
    using namespace variable_nodes;
    t_Run = m_Outer;
    if (!m_Layout)
        return;
    Store& store = TheStore();
    const std::lock_guard<std::mutex> hold(store.lock);
    Layout& layout = *static_cast<Layout*>(m_Layout);
    layout.busy = false;
    if (!m_Base)
    {
        // The first object of the item: its numbers in number order make the layout.
        std::sort(layout.seen.begin(), layout.seen.end());
        const size_t count =
            layout.seen.empty() ? 0 : static_cast<size_t>(layout.seen.back().first) + 1;
        layout.at.assign(count, 0);
        layout.size.assign(count, 0);
        layout.used.assign(count, 0);
        for (const auto& [number, size] : layout.seen)
        {
            layout.at[static_cast<size_t>(number)] = static_cast<uint32_t>(layout.total + 1);
            layout.size[static_cast<size_t>(number)] = size;
            layout.total += size;
        }
        layout.seen.clear();
        layout.seen.shrink_to_fit();
        layout.learnt = true;
        return;
    }
    for (size_t n = 0; n < layout.at.size(); ++n)
        if (layout.at[n] != 0 && !layout.used[n])
            GiveLocked(store, m_Base + (layout.at[n] - 1), layout.size[n]);
}
