/*
 * Provides the kind tests and casts for NiObject, asking the object about its own class and
 * answering false or null for a null object.
 */
#include "engine/main/RuntimeType.h"

#include "engine/main/NiObject.h"

bool RuntimeType::IsKindOf(const RuntimeType* pkRTTI, const NiObject* pkObject)
{
    return pkObject && pkObject->IsKindOf(pkRTTI);
}

bool RuntimeType::IsExactKindOf(const RuntimeType* pkRTTI, const NiObject* pkObject)
{
    return pkObject && pkObject->IsExactly(pkRTTI);
}

NiObject* RuntimeType::DynamicCast(const RuntimeType* pkRTTI, NiObject* pkObject)
{
    // The pointer comes back unchanged; NiDynamicCast adds the static_cast.
    return IsKindOf(pkRTTI, pkObject) ? pkObject : nullptr;
}

const NiObject* RuntimeType::DynamicCast(const RuntimeType* pkRTTI, const NiObject* pkObject)
{
    return IsKindOf(pkRTTI, pkObject) ? pkObject : nullptr;
}
