#pragma once
// A counted reference to an engine object (anything with IncRefCount and DecRefCount).
#include <type_traits>
#include <utility>

template <class T> class NiPointer
{
public:
    NiPointer(T* pObject = nullptr) : m_pObject(pObject)
    {
        if (m_pObject)
            m_pObject->IncRefCount();
    }
    NiPointer(const NiPointer& kOther) : NiPointer(kOther.m_pObject) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> NiPointer(const NiPointer<U>& kOther)
        : NiPointer(static_cast<T*>(kOther))
    {
    }
    NiPointer(NiPointer&& kOther) noexcept : m_pObject(std::exchange(kOther.m_pObject, nullptr)) {}
    ~NiPointer()
    {
        if (m_pObject)
            m_pObject->DecRefCount();
    }

    // The new object is referenced before the old one is released, so that assigning an
    // object that only the old one keeps alive (the next link of a chain) is safe.
    NiPointer& operator=(T* pObject)
    {
        if (m_pObject != pObject)
        {
            if (pObject)
                pObject->IncRefCount();
            T* pOld = m_pObject;
            m_pObject = pObject;
            if (pOld)
                pOld->DecRefCount();
        }
        return *this;
    }
    NiPointer& operator=(const NiPointer& kOther) { return *this = kOther.m_pObject; }
    NiPointer& operator=(NiPointer&& kOther) noexcept
    {
        if (this != &kOther)
        {
            T* pOld = std::exchange(m_pObject, std::exchange(kOther.m_pObject, nullptr));
            if (pOld)
                pOld->DecRefCount();
        }
        return *this;
    }

    operator T*() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    T* operator->() const { return m_pObject; }

    bool operator==(const NiPointer& kOther) const { return m_pObject == kOther.m_pObject; }
    bool operator==(const T* pObject) const { return m_pObject == pObject; }
    bool operator==(T* pObject) const { return m_pObject == pObject; }
    bool operator==(std::nullptr_t) const { return m_pObject == nullptr; }

private:
    T* m_pObject;
};

// Declares a class and its counted pointer type, ClassPtr.
#define NiSmartPointer(classname)                                                                  \
    class classname;                                                                               \
    typedef NiPointer<classname> classname##Ptr
