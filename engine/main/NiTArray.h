#pragma once
// The engine's array with holes, indexed by slot. The used size is the highest stored index
// + 1, the count the number of entries that are not null; entries past the used size are
// null. A store past the allocated size grows the array by its grow-by step.
//   NiTPrimitiveArray<T>: plain values or plain pointers.
//   NiTObjectArray<T>:    counted references (NiPointer<T>) to engine objects.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <utility>

template <class T> class NiTArray
{
public:
    static constexpr uint32_t InvalidIndex = 0xFFFFFFFFu;

    explicit NiTArray(uint32_t uiMaxSize = 0, uint32_t uiGrowBy = 1)
        : m_uiMaxSize(uiMaxSize), m_uiGrowBy(uiGrowBy)
    {
        m_pBase = m_uiMaxSize ? new T[m_uiMaxSize]() : nullptr;
    }
    virtual ~NiTArray() { delete[] m_pBase; }
    NiTArray(const NiTArray&) = delete;
    NiTArray& operator=(const NiTArray&) = delete;

    uint32_t GetAllocatedSize() const { return m_uiMaxSize; }
    uint32_t GetSize() const { return m_uiSize; }
    uint32_t GetEffectiveSize() const { return m_uiESize; }
    uint32_t GetGrowBy() const { return m_uiGrowBy; }
    void SetGrowBy(uint32_t uiGrowBy) { m_uiGrowBy = uiGrowBy; }

    // A null entry for an index outside the allocation.
    const T& GetAt(uint32_t uiIndex) const
    {
        static const T s_null{};
        return uiIndex < m_uiMaxSize ? m_pBase[uiIndex] : s_null;
    }

    void SetSize(uint32_t uiMaxSize)
    {
        if (uiMaxSize == m_uiMaxSize)
            return;
        if (uiMaxSize < m_uiSize)
        {
            for (uint32_t i = uiMaxSize; i < m_uiSize; ++i)
            {
                if (!IsNull(m_pBase[i]))
                {
                    m_pBase[i] = T();
                    --m_uiESize;
                }
            }
            m_uiSize = uiMaxSize;
        }
        T* pNew = uiMaxSize ? new T[uiMaxSize]() : nullptr;
        for (uint32_t i = 0; i < m_uiSize; ++i)
            pNew[i] = std::move(m_pBase[i]);
        delete[] m_pBase;
        m_pBase = pNew;
        m_uiMaxSize = uiMaxSize;
    }

    // Ignored when the index is not below the allocated size.
    void SetAt(uint32_t uiIndex, const T& value)
    {
        if (uiIndex >= m_uiMaxSize)
            return;
        if (uiIndex >= m_uiSize)
        {
            m_uiSize = uiIndex + 1;
            if (!IsNull(value))
                ++m_uiESize;
        }
        else
        {
            const bool bWasNull = IsNull(m_pBase[uiIndex]);
            const bool bIsNull = IsNull(value);
            if (bWasNull && !bIsNull)
                ++m_uiESize;
            else if (!bWasNull && bIsNull)
                --m_uiESize;
        }
        m_pBase[uiIndex] = value;
    }

    uint32_t SetAtGrow(uint32_t uiIndex, const T& value)
    {
        if (uiIndex >= m_uiMaxSize)
        {
            // A grow-by of 0 would leave the index outside and drop the store.
            const uint32_t uiStep = m_uiGrowBy ? m_uiGrowBy : 1;
            if (uiIndex <= InvalidIndex - uiStep)
                SetSize(uiIndex + uiStep);
        }
        SetAt(uiIndex, value);
        return uiIndex;
    }

    uint32_t Add(const T& value) { return SetAtGrow(m_uiSize, value); }

    // The first hole below the used size, else appended; InvalidIndex for a null value.
    uint32_t AddFirstEmpty(const T& value)
    {
        if (IsNull(value))
            return InvalidIndex;
        for (uint32_t i = 0; i < m_uiSize; ++i)
        {
            if (IsNull(m_pBase[i]))
            {
                m_pBase[i] = value;
                ++m_uiESize;
                return i;
            }
        }
        return Add(value);
    }

    // Leaves a hole; the used size drops only when the last used entry is removed.
    T RemoveAt(uint32_t uiIndex)
    {
        if (uiIndex >= m_uiSize)
            return T();
        T element = std::move(m_pBase[uiIndex]);
        m_pBase[uiIndex] = T();
        if (!IsNull(element))
            --m_uiESize;
        if (uiIndex == m_uiSize - 1)
            --m_uiSize;
        return element;
    }

    // Clears every entry; the allocation stays.
    void RemoveAll()
    {
        for (uint32_t i = 0; i < m_uiSize; ++i)
            m_pBase[i] = T();
        m_uiSize = 0;
        m_uiESize = 0;
    }

protected:
    static bool IsNull(const T& value) { return value == T(); }

    T* m_pBase = nullptr;
    uint32_t m_uiMaxSize;
    uint32_t m_uiSize = 0;
    uint32_t m_uiESize = 0;
    uint32_t m_uiGrowBy;
};

template <class T> class NiTPrimitiveArray : public NiTArray<T>
{
public:
    explicit NiTPrimitiveArray(uint32_t uiMaxSize = 0, uint32_t uiGrowBy = 1)
        : NiTArray<T>(uiMaxSize, uiGrowBy)
    {
    }
};

template <class T> class NiTObjectArray : public NiTArray<NiPointer<T>>
{
public:
    explicit NiTObjectArray(uint32_t uiMaxSize = 0, uint32_t uiGrowBy = 1)
        : NiTArray<NiPointer<T>>(uiMaxSize, uiGrowBy)
    {
    }
};
