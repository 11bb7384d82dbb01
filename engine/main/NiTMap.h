#pragma once
// The engine's chained hash maps. A new key goes to the front of its bucket; setting a key
// that is present replaces its value (a counted value is released) and keeps the item count.
//   NiTMap<K, V>              integer or pointer keys, bucket = key mod bucket count; items
//                             from new and delete.
//   NiTPointerMap<K, V>       the same with items from the shared node pool.
//   NiTStringMap<V>           text keys (hash below), items from new and delete.
//   NiTStringPointerMap<V>    text keys, items from the shared node pool.
// Values may be NiPointer<T>, which the map then counts.
//
// The item operations are virtual; a class that overrides ClearValue or DeleteItem empties
// the map in its own destructor (RemoveAll), since a base destructor no longer reaches them.
#include "engine/main/NiTPointerAllocator.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// An iteration position: null when the iteration has ended.
typedef void* NiTMapIterator;

template <class TKey, class TVal> struct NiTMapItem
{
    NiTMapItem* m_pkNext;
    TKey m_key;
    TVal m_val;
};

template <class TKey, class TVal> class NiTMapBase
{
public:
    typedef NiTMapItem<TKey, TVal> Item;

    explicit NiTMapBase(uint32_t uiHashSize = 37) : m_uiHashSize(uiHashSize ? uiHashSize : 1)
    {
        m_ppkHashTable = new Item*[m_uiHashSize]();
    }
    virtual ~NiTMapBase() { delete[] m_ppkHashTable; }
    NiTMapBase(const NiTMapBase&) = delete;
    NiTMapBase& operator=(const NiTMapBase&) = delete;

    uint32_t GetCount() const { return m_uiCount; }
    bool IsEmpty() const { return m_uiCount == 0; }
    uint32_t GetHashSize() const { return m_uiHashSize; }

    void SetAt(TKey key, const TVal& val)
    {
        const uint32_t uiIndex = KeyToHashIndex(key);
        for (Item* pkItem = m_ppkHashTable[uiIndex]; pkItem; pkItem = pkItem->m_pkNext)
        {
            if (IsKeysEqual(key, pkItem->m_key))
            {
                ClearValue(pkItem);
                SetValue(pkItem, key, val);
                return;
            }
        }
        Item* pkItem = NewItem();
        SetValue(pkItem, key, val);
        pkItem->m_pkNext = m_ppkHashTable[uiIndex];
        m_ppkHashTable[uiIndex] = pkItem;
        ++m_uiCount;
    }

    // Writes the value only when the key is present.
    bool GetAt(TKey key, TVal& val) const
    {
        for (Item* pkItem = m_ppkHashTable[KeyToHashIndex(key)]; pkItem; pkItem = pkItem->m_pkNext)
        {
            if (IsKeysEqual(key, pkItem->m_key))
            {
                val = pkItem->m_val;
                return true;
            }
        }
        return false;
    }

    bool RemoveAt(TKey key)
    {
        Item** ppkLink = &m_ppkHashTable[KeyToHashIndex(key)];
        for (Item* pkItem = *ppkLink; pkItem; ppkLink = &pkItem->m_pkNext, pkItem = *ppkLink)
        {
            if (IsKeysEqual(key, pkItem->m_key))
            {
                *ppkLink = pkItem->m_pkNext;
                ClearValue(pkItem);
                DeleteItem(pkItem);
                --m_uiCount;
                return true;
            }
        }
        return false;
    }

    void RemoveAll()
    {
        for (uint32_t i = 0; i < m_uiHashSize; ++i)
        {
            while (Item* pkItem = m_ppkHashTable[i])
            {
                m_ppkHashTable[i] = pkItem->m_pkNext;
                ClearValue(pkItem);
                DeleteItem(pkItem);
            }
        }
        m_uiCount = 0;
    }

    // Buckets in index order, each chain from its front.
    NiTMapIterator GetFirstPos() const
    {
        for (uint32_t i = 0; i < m_uiHashSize; ++i)
            if (m_ppkHashTable[i])
                return m_ppkHashTable[i];
        return nullptr;
    }
    void GetNext(NiTMapIterator& pos, TKey& key, TVal& val) const
    {
        Item* pkItem = static_cast<Item*>(pos);
        key = pkItem->m_key;
        val = pkItem->m_val;
        if (pkItem->m_pkNext)
        {
            pos = pkItem->m_pkNext;
            return;
        }
        for (uint32_t i = KeyToHashIndex(pkItem->m_key) + 1; i < m_uiHashSize; ++i)
        {
            if (m_ppkHashTable[i])
            {
                pos = m_ppkHashTable[i];
                return;
            }
        }
        pos = nullptr;
    }

protected:
    virtual uint32_t KeyToHashIndex(TKey key) const
    {
        if constexpr (std::is_pointer_v<TKey>)
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) % m_uiHashSize);
        else
            return static_cast<uint32_t>(key) % m_uiHashSize;
    }
    virtual bool IsKeysEqual(TKey key1, TKey key2) const { return key1 == key2; }
    virtual void SetValue(Item* pkItem, TKey key, const TVal& val)
    {
        pkItem->m_key = key;
        pkItem->m_val = val;
    }
    // Releases a counted value; plain values are cleared.
    virtual void ClearValue(Item* pkItem) { pkItem->m_val = TVal(); }
    virtual Item* NewItem() = 0;
    virtual void DeleteItem(Item* pkItem) = 0;

    uint32_t m_uiHashSize;
    Item** m_ppkHashTable;
    uint32_t m_uiCount = 0;
};

template <class TKey, class TVal> class NiTMap : public NiTMapBase<TKey, TVal>
{
public:
    typedef typename NiTMapBase<TKey, TVal>::Item Item;

    explicit NiTMap(uint32_t uiHashSize = 37) : NiTMapBase<TKey, TVal>(uiHashSize) {}
    ~NiTMap() override { this->RemoveAll(); }

protected:
    Item* NewItem() override { return new Item(); }
    void DeleteItem(Item* pkItem) override { delete pkItem; }
};

template <class TKey, class TVal> class NiTPointerMap : public NiTMapBase<TKey, TVal>
{
public:
    typedef typename NiTMapBase<TKey, TVal>::Item Item;
    static_assert(sizeof(Item) <= sizeof(NiTPoolNode) && alignof(Item) <= alignof(NiTPoolNode),
                  "pointer-map items must fit a pool node");

    explicit NiTPointerMap(uint32_t uiHashSize = 37,
                           NiTNodePool& kPool = NiTPointerAllocator::GetSharedPool())
        : NiTMapBase<TKey, TVal>(uiHashSize), m_kAllocator(kPool)
    {
    }
    ~NiTPointerMap() override { this->RemoveAll(); }

protected:
    Item* NewItem() override { return new (m_kAllocator.Allocate()) Item(); }
    void DeleteItem(Item* pkItem) override
    {
        pkItem->~Item();
        m_kAllocator.Free(pkItem);
    }

    NiTPointerAllocator m_kAllocator;
};

// Text keys over either map kind. The hash: h = 0; h = h * 33 + each byte taken as signed,
// in wrapping 32-bit arithmetic; bucket = h (unsigned) mod bucket count. Keys compare as
// strcmp does. With copy-keys set the map keeps its own copy of each key (freed with its
// item); otherwise it keeps the caller's pointer, which must outlive the entry. A null key is
// a key of its own.
template <class TParent, class TVal> class NiTStringTemplateMap : public TParent
{
public:
    typedef typename TParent::Item Item;

    explicit NiTStringTemplateMap(uint32_t uiHashSize = 37, bool bCopy = true)
        : TParent(uiHashSize), m_bCopy(bCopy)
    {
    }
    ~NiTStringTemplateMap() override { this->RemoveAll(); }

    bool GetCopyKeys() const { return m_bCopy; }

    static uint32_t HashString(const char* pcKey)
    {
        uint32_t h = 0;
        if (pcKey)
            for (const char* p = pcKey; *p; ++p)
                h = h * 33u +
                    static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        return h;
    }

protected:
    uint32_t KeyToHashIndex(const char* pcKey) const override
    {
        return HashString(pcKey) % this->m_uiHashSize;
    }
    bool IsKeysEqual(const char* pcKey1, const char* pcKey2) const override
    {
        if (!pcKey1 || !pcKey2)
            return pcKey1 == pcKey2;
        return std::strcmp(pcKey1, pcKey2) == 0;
    }
    // The old copy of a key is freed only after the new one is made: a caller may pass the
    // entry's own key (as GetNext hands it out) when replacing its value.
    void SetValue(Item* pkItem, const char* pcKey, const TVal& val) override
    {
        const char* pcOld = pkItem->m_key;
        if (m_bCopy && pcKey)
        {
            const size_t uiLen = std::strlen(pcKey) + 1;
            char* pcCopy = new char[uiLen];
            std::memcpy(pcCopy, pcKey, uiLen);
            pkItem->m_key = pcCopy;
        }
        else
        {
            pkItem->m_key = pcKey;
        }
        if (m_bCopy)
            delete[] pcOld;
        pkItem->m_val = val;
    }
    void DeleteItem(Item* pkItem) override
    {
        if (m_bCopy)
            delete[] pkItem->m_key;
        pkItem->m_key = nullptr;
        TParent::DeleteItem(pkItem);
    }

    bool m_bCopy;
};

template <class TVal>
class NiTStringMap : public NiTStringTemplateMap<NiTMap<const char*, TVal>, TVal>
{
public:
    explicit NiTStringMap(uint32_t uiHashSize = 37, bool bCopy = true)
        : NiTStringTemplateMap<NiTMap<const char*, TVal>, TVal>(uiHashSize, bCopy)
    {
    }
};

template <class TVal>
class NiTStringPointerMap : public NiTStringTemplateMap<NiTPointerMap<const char*, TVal>, TVal>
{
public:
    explicit NiTStringPointerMap(uint32_t uiHashSize = 37, bool bCopy = true)
        : NiTStringTemplateMap<NiTPointerMap<const char*, TVal>, TVal>(uiHashSize, bCopy)
    {
    }
};
