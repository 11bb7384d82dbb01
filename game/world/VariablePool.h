#pragma once
// Memory for the variable tables of one game object. Their map entries, bucket arrays and
// indexes come from a few blocks that the object owns, handed out in the order they are asked
// for, so that one object's variables lie together instead of between every other object's:
// a controller that reads a cold object's variables then waits for far fewer cache lines.
//
// Pieces of up to kLargest bytes are cut from the blocks; a piece given back goes on the free
// list of its size and is handed out again before the block grows. Larger pieces, and pieces
// that need more than the usual alignment, come from the heap. The blocks are freed with the
// pool, so every table served by it must be gone first (the object declares the pool before
// its tables).
//
// VariablePoolAllocator hands the pool to a container. It stays with the container: copies,
// moves and swaps between containers of different pools move the entries, never the memory,
// and a copy of a container made without naming a pool uses the heap.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>

class VariablePool
{
public:
    static constexpr size_t kGrain = 16;
    static constexpr size_t kLargest = 1024;

    VariablePool() = default;
    VariablePool(const VariablePool&) = delete;
    VariablePool& operator=(const VariablePool&) = delete;
    ~VariablePool()
    {
        while (m_Blocks)
        {
            Block* next = m_Blocks->next;
            ::operator delete(m_Blocks);
            m_Blocks = next;
        }
    }

    void* Allocate(size_t bytes, size_t alignment)
    {
        if (bytes > kLargest || alignment > kGrain)
            return alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__
                       ? ::operator new(bytes, std::align_val_t(alignment))
                       : ::operator new(bytes);
        const size_t size = Rounded(bytes);
        Piece*& free = m_Free[size / kGrain - 1];
        if (free)
        {
            Piece* piece = free;
            free = piece->next;
            return piece;
        }
        if (static_cast<size_t>(m_End - m_Next) < size)
            Grow();
        void* piece = m_Next;
        m_Next += size;
        return piece;
    }

    void Release(void* memory, size_t bytes, size_t alignment) noexcept
    {
        if (!memory)
            return;
        if (bytes > kLargest || alignment > kGrain)
        {
            if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
                ::operator delete(memory, std::align_val_t(alignment));
            else
                ::operator delete(memory);
            return;
        }
        Give(memory, Rounded(bytes));
    }

    // Where the first block's pieces start (the variables an object is made with), or null
    // before the first piece: for read-ahead hints.
    const void* Front() const { return m_First; }

    // Bytes of the blocks, their headers included.
    size_t Reserved() const { return m_Reserved; }

private:
    struct Piece
    {
        Piece* next;
    };
    // Heads every block; its size keeps the pieces behind it aligned.
    struct alignas(kGrain) Block
    {
        Block* next;
    };
    static constexpr size_t kFirstBlock = 2048;
    static constexpr size_t kBiggestBlock = 4096;

    static size_t Rounded(size_t bytes)
    {
        return bytes == 0 ? kGrain : (bytes + kGrain - 1) / kGrain * kGrain;
    }

    void Give(void* memory, size_t size) noexcept
    {
        Piece* piece = static_cast<Piece*>(memory);
        Piece*& free = m_Free[size / kGrain - 1];
        piece->next = free;
        free = piece;
    }

    void Grow()
    {
        // What is left of the current block serves later pieces of its size.
        if (m_End - m_Next >= static_cast<std::ptrdiff_t>(kGrain))
            Give(m_Next, static_cast<size_t>(m_End - m_Next));
        const size_t bytes = m_Reserved == 0 ? kFirstBlock : kBiggestBlock;
        auto* block = static_cast<Block*>(::operator new(bytes));
        block->next = m_Blocks;
        m_Blocks = block;
        if (!m_First)
            m_First = block + 1;
        m_Next = reinterpret_cast<char*>(block + 1);
        m_End = reinterpret_cast<char*>(block) + bytes;
        m_Reserved += bytes;
    }

    static_assert(kBiggestBlock - sizeof(Block) >= kLargest);
    static_assert(kFirstBlock - sizeof(Block) >= kLargest);

    Piece* m_Free[kLargest / kGrain] = {};
    char* m_Next = nullptr;
    char* m_End = nullptr;
    Block* m_Blocks = nullptr;
    const void* m_First = nullptr;
    size_t m_Reserved = 0;
};

template <class T>
class VariablePoolAllocator
{
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::false_type;

    VariablePoolAllocator() noexcept = default;
    explicit VariablePoolAllocator(VariablePool* pool) noexcept : m_Pool(pool) {}
    template <class U>
    VariablePoolAllocator(const VariablePoolAllocator<U>& other) noexcept : m_Pool(other.Pool())
    {
    }

    T* allocate(size_t count)
    {
        if (count > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        if (!m_Pool)
            return static_cast<T*>(Heap(count * sizeof(T)));
        return static_cast<T*>(m_Pool->Allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* memory, size_t count) noexcept
    {
        if (!m_Pool)
        {
            if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
                ::operator delete(memory, std::align_val_t(alignof(T)));
            else
                ::operator delete(memory);
            return;
        }
        m_Pool->Release(memory, count * sizeof(T), alignof(T));
    }

    // A container copied without a pool of its own lives on the heap.
    VariablePoolAllocator select_on_container_copy_construction() const
    {
        return VariablePoolAllocator();
    }

    VariablePool* Pool() const { return m_Pool; }

    template <class U>
    bool operator==(const VariablePoolAllocator<U>& other) const
    {
        return m_Pool == other.Pool();
    }

private:
    static void* Heap(size_t bytes)
    {
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            return ::operator new(bytes, std::align_val_t(alignof(T)));
        else
            return ::operator new(bytes);
    }

    VariablePool* m_Pool = nullptr;
};
