#pragma once
// The engine's doubly linked list. Nodes come from the shared node pool; a list of counted
// elements (NiTPointerList<NiPointer<T>>) holds a reference per node and releases it when the
// node is freed. Elements must fit a pointer.
#include "engine/main/NiTPointerAllocator.h"

#include <cstdint>
#include <new>
#include <utility>

// An iteration position: null past either end.
typedef void* NiTListIterator;

template <class T> struct NiTListNode
{
    NiTListNode* m_pkNext;
    NiTListNode* m_pkPrev;
    T m_element;
};

template <class T> class NiTPointerList
{
public:
    typedef NiTListNode<T> Node;
    static_assert(sizeof(Node) <= sizeof(NiTPoolNode) && alignof(Node) <= alignof(NiTPoolNode),
                  "list elements must fit a pool node");

    explicit NiTPointerList(NiTNodePool& kPool = NiTPointerAllocator::GetSharedPool())
        : m_kAllocator(kPool)
    {
    }
    ~NiTPointerList() { RemoveAll(); }
    NiTPointerList(const NiTPointerList&) = delete;
    NiTPointerList& operator=(const NiTPointerList&) = delete;

    uint32_t GetSize() const { return m_uiCount; }
    bool IsEmpty() const { return m_uiCount == 0; }

    void AddHead(const T& element)
    {
        Node* pkNode = NewNode(element);
        pkNode->m_pkNext = m_pkHead;
        if (m_pkHead)
            m_pkHead->m_pkPrev = pkNode;
        else
            m_pkTail = pkNode;
        m_pkHead = pkNode;
        ++m_uiCount;
    }
    void AddTail(const T& element)
    {
        Node* pkNode = NewNode(element);
        pkNode->m_pkPrev = m_pkTail;
        if (m_pkTail)
            m_pkTail->m_pkNext = pkNode;
        else
            m_pkHead = pkNode;
        m_pkTail = pkNode;
        ++m_uiCount;
    }

    // A null element from an empty list.
    T RemoveHead() { return m_pkHead ? RemovePos(m_pkHead) : T(); }
    T RemoveTail() { return m_pkTail ? RemovePos(m_pkTail) : T(); }

    // Unlinks the node at the position and returns its element.
    T RemovePos(NiTListIterator pos)
    {
        Node* pkNode = static_cast<Node*>(pos);
        if (!pkNode)
            return T();
        if (pkNode->m_pkPrev)
            pkNode->m_pkPrev->m_pkNext = pkNode->m_pkNext;
        else
            m_pkHead = pkNode->m_pkNext;
        if (pkNode->m_pkNext)
            pkNode->m_pkNext->m_pkPrev = pkNode->m_pkPrev;
        else
            m_pkTail = pkNode->m_pkPrev;
        --m_uiCount;
        T element = std::move(pkNode->m_element);
        DeleteNode(pkNode);
        return element;
    }

    // Removes the first node holding the element; returns the element either way.
    T Remove(const T& element)
    {
        NiTListIterator pos = FindPos(element);
        return pos ? RemovePos(pos) : element;
    }

    // The first node holding the element, from the head or from a given position on.
    NiTListIterator FindPos(const T& element, NiTListIterator start = nullptr) const
    {
        for (Node* pkNode = start ? static_cast<Node*>(start) : m_pkHead; pkNode;
             pkNode = pkNode->m_pkNext)
            if (pkNode->m_element == element)
                return pkNode;
        return nullptr;
    }

    void RemoveAll()
    {
        while (Node* pkNode = m_pkHead)
        {
            m_pkHead = pkNode->m_pkNext;
            DeleteNode(pkNode);
        }
        m_pkTail = nullptr;
        m_uiCount = 0;
    }

    NiTListIterator GetHeadPos() const { return m_pkHead; }
    NiTListIterator GetTailPos() const { return m_pkTail; }
    NiTListIterator GetNextPos(NiTListIterator pos) const
    {
        return pos ? static_cast<Node*>(pos)->m_pkNext : nullptr;
    }
    NiTListIterator GetPrevPos(NiTListIterator pos) const
    {
        return pos ? static_cast<Node*>(pos)->m_pkPrev : nullptr;
    }
    const T& Get(NiTListIterator pos) const { return static_cast<Node*>(pos)->m_element; }
    // The element at the position; the position moves to the next (previous) node.
    const T& GetNext(NiTListIterator& pos) const
    {
        Node* pkNode = static_cast<Node*>(pos);
        pos = pkNode->m_pkNext;
        return pkNode->m_element;
    }
    const T& GetPrev(NiTListIterator& pos) const
    {
        Node* pkNode = static_cast<Node*>(pos);
        pos = pkNode->m_pkPrev;
        return pkNode->m_element;
    }
    // A null element from an empty list.
    const T& GetHead() const { return m_pkHead ? m_pkHead->m_element : Null(); }
    const T& GetTail() const { return m_pkTail ? m_pkTail->m_element : Null(); }

private:
    static const T& Null()
    {
        static const T s_null{};
        return s_null;
    }
    Node* NewNode(const T& element)
    {
        Node* pkNode = new (m_kAllocator.Allocate()) Node();
        pkNode->m_element = element;
        return pkNode;
    }
    // Releases (or clears) the element and returns the node to the pool.
    void DeleteNode(Node* pkNode)
    {
        pkNode->m_element = T();
        pkNode->~Node();
        m_kAllocator.Free(pkNode);
    }

    NiTPointerAllocator m_kAllocator;
    Node* m_pkHead = nullptr;
    Node* m_pkTail = nullptr;
    uint32_t m_uiCount = 0;
};
