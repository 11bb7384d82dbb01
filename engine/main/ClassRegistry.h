#pragma once
// The process-wide class registry: class name -> the function that creates an empty object of
// that class. The scene-graph reader looks every class name of a file up here. The core
// library creates the registry in its initialise function and deletes it in its shut-down;
// every engine library registers its own classes from its initialise function.
//
// How a streamable class joins:
//   class NiFoo : public NiObjectNET
//   {
//       NiDeclareRTTI
//       NiDeclareStream
//       ...
//   };
//   // NiFoo.cpp
//   NiImplementRTTI(NiFoo, NiObjectNET);
//   NiImplementCreateObject(NiFoo)
//   void NiFoo::LoadBinary(NifStream& kStream) { NiObjectNET::LoadBinary(kStream); ... }
//   ...
// and the library's initialise function calls RegisterCreateFunction("NiFoo",
// &NiFoo::CreateObject) (the core library keeps its list in NiMainLibrary.cpp). The registered
// name is the class's type-record name, which is what the writer puts into files.
#include <cstdint>

class NiObject;
class NifStream;
template <class T> class NiTPrimitiveArray;

// Creates a new object of its class with the default constructor, not yet referenced.
using NiCreateFunction = NiObject* (*)();

// Stores the function under the name (an existing entry is replaced). The name is not copied:
// it must outlive the entry (class names are static texts). Nothing while the registry does
// not exist (before the core library's initialise function, after its shut-down).
void RegisterCreateFunction(const char* pcClassName, NiCreateFunction pfnCreate);
// Removes the entry; nothing when absent.
void UnregisterCreateFunction(const char* pcClassName);
// The function, or null when the name is not registered.
NiCreateFunction GetCreateFunction(const char* pcClassName);
// A new object of the registered class, or null when the name is not registered.
NiObject* CreateObjectByName(const char* pcClassName);

// Called as callback(stream, top-level object) after each load (NifStream).
using NiPostLoadCallback = void (*)(NifStream& kStream, NiObject* pkObject);

// The process-wide post-load callback array (grow-by 3), null while the registry does not
// exist. NifStream::RegisterPostLoadCallback and the reader use it.
NiTPrimitiveArray<NiPostLoadCallback>* GetPostLoadCallbacks();

// The core library's set-up and tear-down of the registry and the post-load callback array.
void CreateClassRegistry();
void DestroyClassRegistry();
bool ClassRegistryExists();

// In a streamable class's declaration: the create function and the stream and equality
// overrides.
#define NiDeclareStream                                                                            \
public:                                                                                            \
    static NiObject* CreateObject();                                                               \
    void LoadBinary(NifStream& kStream) override;                                                  \
    void LinkObject(NifStream& kStream) override;                                                  \
    bool RegisterStreamables(NifStream& kStream) override;                                         \
    void SaveBinary(NifStream& kStream) override;                                                  \
    bool IsEqual(NiObject* pkObject) override;

// In the class's source file.
#define NiImplementCreateObject(classname)                                                         \
    NiObject* classname::CreateObject()                                                            \
    {                                                                                              \
        return new classname;                                                                      \
    }
