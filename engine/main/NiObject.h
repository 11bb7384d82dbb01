#pragma once
// The base of almost every engine class: a run-time type record, deep cloning through a
// cloning process, the hooks with which scene-graph files are read, linked and written, and
// viewer strings that describe an object for debugging views.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/main/RuntimeType.h"

#include <cstdint>

class CloningProcess;
class GeometryDataBlock;
class NifStream;
template <class T> class NiTPrimitiveArray;

// Heap texts, each "name = value"; the owner of the array frees them with delete[].
using NiViewerStringsArray = NiTPrimitiveArray<char*>;

class NiObject : public NiRefObject
{
    NiDeclareRootRTTI;

public:
    ~NiObject() override;

    // Cloning. The base returns the object itself; concrete classes allocate their own kind
    // and fill it with CopyMembers.
    virtual NiObject* CreateClone(CloningProcess& kCloning);

    // Scene-graph files: each class reads, links and writes its fields after its base's.
    virtual void LoadBinary(NifStream& kStream);
    virtual void LinkObject(NifStream& kStream);
    // False when the object was registered already.
    virtual bool RegisterStreamables(NifStream& kStream);
    virtual void SaveBinary(NifStream& kStream);

    // True when the other object exists and has the same class name; derived classes then
    // compare their fields.
    virtual bool IsEqual(NiObject* pkObject);

    virtual void GetViewerStrings(NiViewerStringsArray* pkStrings);
    virtual void GetDetailViewerStrings(NiViewerStringsArray* pkStrings);

    // Runs once every clone exists, to redirect references between clones.
    virtual void ProcessClone(CloningProcess& kCloning);

    virtual void PostLinkObject(NifStream& kStream);

    // Shared allocation blocks of loaded geometry data.
    virtual uint32_t GetBlockAllocationSize() const;
    virtual GeometryDataBlock* GetBlock() const;
    virtual void SetBlock(GeometryDataBlock* pkBlock);

    // A deep copy, returned uncounted. The first form uses a process of its own; the second
    // lets a caller clone several roots so that objects they share are cloned once.
    NiObject* Clone();
    NiObject* Clone(CloningProcess& kCloning);
    // The clone already made for this object in the process, else a new one.
    NiObject* GetOrCreateClone(CloningProcess& kCloning);

    bool IsKindOf(const RuntimeType* pkRTTI) const { return GetRTTI()->IsDerivedFrom(pkRTTI); }
    bool IsExactly(const RuntimeType* pkRTTI) const { return GetRTTI() == pkRTTI; }

protected:
    NiObject() = default;

    // Enters source -> clone into the process's clone map; every class's CopyMembers calls
    // its base's first.
    void CopyMembers(NiObject* pkDest, CloningProcess& kCloning);
};

typedef NiPointer<NiObject> NiObjectPtr;
