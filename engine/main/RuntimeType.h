#pragma once
// Run-time type records: one static record per class, holding the class name (the name written
// to and looked up in scene-graph files) and the base class's record. Kind tests and safe
// down-casts walk the record chain of an object.
class NiObject;

class RuntimeType
{
public:
    // Records are constant-initialised, so they are valid before any dynamic initialiser runs.
    constexpr RuntimeType(const char* pcName, const RuntimeType* pkBaseRTTI)
        : m_pcName(pcName), m_pkBaseRTTI(pkBaseRTTI)
    {
    }
    RuntimeType(const RuntimeType&) = delete;
    RuntimeType& operator=(const RuntimeType&) = delete;

    const char* GetName() const { return m_pcName; }
    const RuntimeType* GetBaseRTTI() const { return m_pkBaseRTTI; }

    // True when this record is pkRTTI or derives from it.
    bool IsDerivedFrom(const RuntimeType* pkRTTI) const
    {
        for (const RuntimeType* p = this; p; p = p->m_pkBaseRTTI)
            if (p == pkRTTI)
                return true;
        return false;
    }

    // The forms below accept any object with GetRTTI (NiObject and the roots outside it).
    template <class T> static bool IsKindOf(const RuntimeType* pkRTTI, const T* pkObject)
    {
        return pkObject && pkObject->GetRTTI()->IsDerivedFrom(pkRTTI);
    }
    template <class T> static bool IsExactKindOf(const RuntimeType* pkRTTI, const T* pkObject)
    {
        return pkObject && pkObject->GetRTTI() == pkRTTI;
    }
    template <class T> static T* DynamicCast(const RuntimeType* pkRTTI, T* pkObject)
    {
        return IsKindOf(pkRTTI, pkObject) ? pkObject : nullptr;
    }

    // Engine objects, also reached through counted pointers.
    static bool IsKindOf(const RuntimeType* pkRTTI, const NiObject* pkObject);
    static bool IsExactKindOf(const RuntimeType* pkRTTI, const NiObject* pkObject);
    static NiObject* DynamicCast(const RuntimeType* pkRTTI, NiObject* pkObject);
    static const NiObject* DynamicCast(const RuntimeType* pkRTTI, const NiObject* pkObject);

private:
    const char* m_pcName;
    const RuntimeType* m_pkBaseRTTI;
};

// In a class of a hierarchy's root: the record and the virtual GetRTTI.
#define NiDeclareRootRTTI                                                                          \
public:                                                                                            \
    static const RuntimeType ms_RTTI;                                                              \
    virtual const RuntimeType* GetRTTI() const                                                     \
    {                                                                                              \
        return &ms_RTTI;                                                                           \
    }

// In every derived class.
#define NiDeclareRTTI                                                                              \
public:                                                                                            \
    static const RuntimeType ms_RTTI;                                                              \
    const RuntimeType* GetRTTI() const override                                                    \
    {                                                                                              \
        return &ms_RTTI;                                                                           \
    }

// In the class's source file.
#define NiImplementRootRTTI(classname) const RuntimeType classname::ms_RTTI(#classname, nullptr)
#define NiImplementRTTI(classname, baseclassname)                                                  \
    const RuntimeType classname::ms_RTTI(#classname, &baseclassname::ms_RTTI)

#define NiIsKindOf(classname, pkObject) RuntimeType::IsKindOf(&classname::ms_RTTI, pkObject)
#define NiIsExactKindOf(classname, pkObject)                                                       \
    RuntimeType::IsExactKindOf(&classname::ms_RTTI, pkObject)
#define NiDynamicCast(classname, pkObject)                                                         \
    static_cast<classname*>(RuntimeType::DynamicCast(&classname::ms_RTTI, pkObject))
