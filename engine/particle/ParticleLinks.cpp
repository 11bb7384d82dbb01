#include "engine/particle/ParticleLinks.h"

#include "engine/main/NiAVObject.h"
#include "engine/particle/NiParticleSystem.h"

namespace ParticleLinks
{
SpatialTransform ObjectToSystem(const NiParticleSystem* pkSystem, const NiAVObject* pkObject)
{
    if (!pkObject)
        return SpatialTransform();
    if (!pkSystem)
        return pkObject->GetWorldTransform();
    return SpatialTransform::Compose(pkSystem->GetWorldTransform().Invert(),
                                     pkObject->GetWorldTransform());
}

const char* NameOrNone(const NiAVObject* pkObject)
{
    return pkObject && pkObject->GetName() ? pkObject->GetName() : "None";
}
} // namespace ParticleLinks
