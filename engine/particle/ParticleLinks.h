#pragma once
// Small helpers the particle classes share for the objects they point at without owning.
#include "engine/main/CloningProcess.h"
#include "engine/main/NiObject.h"
#include "engine/main/SpatialTransform.h"

class NiAVObject;
class NiParticleSystem;

namespace ParticleLinks
{
// The clone made for the object in this cloning process, or the object itself.
template <class T> T* ClonedOrSame(CloningProcess& kCloning, T* pkObject)
{
    NiObject* pkClone = nullptr;
    if (pkObject && kCloning.GetCloneMap().GetAt(pkObject, pkClone) && pkClone)
        return static_cast<T*>(pkClone);
    return pkObject;
}

// The clone of this object in the process, or null.
template <class T> T* CloneOf(CloningProcess& kCloning, NiObject* pkSource)
{
    NiObject* pkClone = nullptr;
    if (kCloning.GetCloneMap().GetAt(pkSource, pkClone))
        return static_cast<T*>(pkClone);
    return nullptr;
}

// Both absent, or both present and equal.
inline bool LinksEqual(NiObject* pkA, NiObject* pkB)
{
    if (!pkA || !pkB)
        return pkA == pkB;
    return pkA->IsEqual(pkB);
}

// The object's frame in the system's space: inverse(system world) * object world. The identity
// without an object; the object's world transform without a system.
SpatialTransform ObjectToSystem(const NiParticleSystem* pkSystem, const NiAVObject* pkObject);

// Whether the object can be reached from the start through counted references that the
// particle classes and the scene graph hold (node children, geometry model data, particle
// modifiers' meshes, the mesh nodes of both kinds of mesh particle data). A file that makes
// such a reference lead back would keep its objects alive for ever.
bool Reaches(NiObject* pkStart, const NiObject* pkTarget);

// The object's name for viewer lines, "None" without an object.
const char* NameOrNone(const NiAVObject* pkObject);
} // namespace ParticleLinks
