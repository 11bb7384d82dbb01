/*
 * Keeps the table from class name to create function and the list of post-load callbacks, both
 * living from CreateClassRegistry to DestroyClassRegistry. Outside that time registrations are
 * ignored and lookups give null, so libraries must register after the set-up.
 */
#include "engine/main/ClassRegistry.h"

#include "engine/main/NiTArray.h"
#include "engine/main/NiTMap.h"

#include <memory>

namespace
{
// Keys are the callers' static class names, not copied.
std::unique_ptr<NiTStringPointerMap<NiCreateFunction>> g_pkCreateFunctions;
std::unique_ptr<NiTPrimitiveArray<NiPostLoadCallback>> g_pkPostLoadCallbacks;
} // namespace

// Calling it again keeps the existing entries, since each container is made only when absent.
void CreateClassRegistry()
{
    if (!g_pkCreateFunctions)
        g_pkCreateFunctions = std::make_unique<NiTStringPointerMap<NiCreateFunction>>(59, false);
    if (!g_pkPostLoadCallbacks)
        g_pkPostLoadCallbacks = std::make_unique<NiTPrimitiveArray<NiPostLoadCallback>>(0, 3);
}

void DestroyClassRegistry()
{
    g_pkCreateFunctions.reset();
    g_pkPostLoadCallbacks.reset();
}

bool ClassRegistryExists()
{
    // Testing one container is enough, because both are created and dropped together.
    return g_pkCreateFunctions != nullptr;
}

void RegisterCreateFunction(const char* pcClassName, NiCreateFunction pfnCreate)
{
    if (g_pkCreateFunctions && pcClassName)
        g_pkCreateFunctions->SetAt(pcClassName, pfnCreate);
}

void UnregisterCreateFunction(const char* pcClassName)
{
    if (g_pkCreateFunctions && pcClassName)
        g_pkCreateFunctions->RemoveAt(pcClassName);
}

NiCreateFunction GetCreateFunction(const char* pcClassName)
{
    NiCreateFunction pfnCreate = nullptr;
    if (g_pkCreateFunctions && pcClassName)
        g_pkCreateFunctions->GetAt(pcClassName, pfnCreate);
    return pfnCreate;
}

NiObject* CreateObjectByName(const char* pcClassName)
{
    NiCreateFunction pfnCreate = GetCreateFunction(pcClassName);
    return pfnCreate ? pfnCreate() : nullptr;
}

NiTPrimitiveArray<NiPostLoadCallback>* GetPostLoadCallbacks()
{
    // The registry keeps ownership; the pointer must not be used after DestroyClassRegistry.
    return g_pkPostLoadCallbacks.get();
}
