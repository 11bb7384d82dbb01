/*
 * Helpers for relations between particle objects and the scene: placing an object in a system's
 * frame, searching for a path from one object to another, and naming an object for display. The
 * search keeps its own stack and visited set, so it ends even on cyclic graphs and does not
 * recurse.
 */
#include "engine/particle/ParticleLinks.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiParticleMeshesData.h"
#include "engine/particle/NiMeshPSysData.h"
#include "engine/particle/NiPSysMeshEmitter.h"
#include "engine/particle/NiPSysMeshUpdateModifier.h"
#include "engine/particle/NiParticleSystem.h"

#include <unordered_set>
#include <vector>

namespace ParticleLinks
{
SpatialTransform ObjectToSystem(const NiParticleSystem* pkSystem, const NiAVObject* pkObject)
{
    if (!pkObject)
        return SpatialTransform();
    if (!pkSystem)
        return pkObject->GetWorldTransform();
    // The inverse system transform brings the object's world transform into system space:
    // unrotated at scale 1, a system at (10,0,0) and an object at (13,0,0) give (3,0,0).
    return SpatialTransform::Compose(pkSystem->GetWorldTransform().Invert(),
                                     pkObject->GetWorldTransform());
}

bool Reaches(NiObject* pkStart, const NiObject* pkTarget)
{
    std::unordered_set<const NiObject*> kSeen;
    std::vector<NiObject*> kStack;
    auto kPush = [&](NiObject* pkObject)
    {
        // Nulls are dropped, and an object enters the stack only the first time it is seen, which
        // is what stops loops.
        if (pkObject && kSeen.insert(pkObject).second)
            kStack.push_back(pkObject);
    };
    kPush(pkStart);
    while (!kStack.empty())
    {
        NiObject* pkObject = kStack.back();
        kStack.pop_back();
        // The start is tested too, so Reaches(x, x) is true; a null start gives false.
        if (pkObject == pkTarget)
            return true;
        // These type tests are not exclusive: an object that matches several has the links of each
        // followed. A new class that holds such objects needs its own branch here, or loops
        // through it go unnoticed.
        if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
        {
            for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
                kPush(pkNode->GetChildAt(i));
        }
        if (NiGeometry* pkGeometry = NiDynamicCast(NiGeometry, pkObject))
            kPush(pkGeometry->GetModelData());
        if (NiMeshPSysData* pkData = NiDynamicCast(NiMeshPSysData, pkObject))
            kPush(pkData->GetParticleMeshes());
        if (NiParticleMeshesData* pkData = NiDynamicCast(NiParticleMeshesData, pkObject))
            kPush(pkData->GetContainerNode());
        if (NiParticleSystem* pkSystem = NiDynamicCast(NiParticleSystem, pkObject))
        {
            const NiParticleSystem::ModifierList& kList = pkSystem->GetModifiers();
            for (NiTListIterator pos = kList.GetHeadPos(); pos;)
                kPush(kList.GetNext(pos));
        }
        if (NiPSysMeshUpdateModifier* pkUpdate = NiDynamicCast(NiPSysMeshUpdateModifier, pkObject))
        {
            for (uint32_t i = 0; i < pkUpdate->GetMeshCount(); ++i)
                kPush(pkUpdate->GetMeshAt(i));
        }
        if (NiPSysMeshEmitter* pkEmitter = NiDynamicCast(NiPSysMeshEmitter, pkObject))
        {
            for (uint32_t i = 0; i < pkEmitter->GetGeometryEmitterCount(); ++i)
                kPush(pkEmitter->GetGeometryEmitter(i));
        }
    }
    return false;
}

const char* NameOrNone(const NiAVObject* pkObject)
{
    // A missing object and an unnamed one both read "None", so the result is never null.
    return pkObject && pkObject->GetName() ? pkObject->GetName() : "None";
}
} // namespace ParticleLinks
