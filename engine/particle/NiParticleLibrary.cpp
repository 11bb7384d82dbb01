/*
 * Makes the particle classes creatable by name. One constant table pairs each class name with its
 * create function; Init walks it to enter the pairs in the class registry and Shutdown walks it
 * again to take them out, so the two cannot drift apart. A single flag records which state the
 * library is in and turns repeated calls into no-ops. The engine reaches both functions through a
 * registration object that RegisterNiParticleLibrary hands over, and the name queries read the
 * same table whether or not Init has run.
 */
#include "engine/particle/NiParticleLibrary.h"

#include "engine/main/ClassRegistry.h"
#include "engine/particle/NiMeshPSysData.h"
#include "engine/particle/NiMeshParticleSystem.h"
#include "engine/particle/NiPSysAgeDeathModifier.h"
#include "engine/particle/NiPSysAirFieldAirFrictionCtlr.h"
#include "engine/particle/NiPSysAirFieldInheritVelocityCtlr.h"
#include "engine/particle/NiPSysAirFieldModifier.h"
#include "engine/particle/NiPSysAirFieldSpreadCtlr.h"
#include "engine/particle/NiPSysBombModifier.h"
#include "engine/particle/NiPSysBoundUpdateModifier.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysColliderManager.h"
#include "engine/particle/NiPSysColorModifier.h"
#include "engine/particle/NiPSysCylinderEmitter.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysDragFieldModifier.h"
#include "engine/particle/NiPSysDragModifier.h"
#include "engine/particle/NiPSysEmitterCtlr.h"
#include "engine/particle/NiPSysEmitterCtlrData.h"
#include "engine/particle/NiPSysEmitterDeclinationCtlr.h"
#include "engine/particle/NiPSysEmitterInitialRadiusCtlr.h"
#include "engine/particle/NiPSysEmitterLifeSpanCtlr.h"
#include "engine/particle/NiPSysEmitterPlanarAngleCtlr.h"
#include "engine/particle/NiPSysEmitterSpeedCtlr.h"
#include "engine/particle/NiPSysFieldAttenuationCtlr.h"
#include "engine/particle/NiPSysFieldMagnitudeCtlr.h"
#include "engine/particle/NiPSysFieldMaxDistanceCtlr.h"
#include "engine/particle/NiPSysGravityFieldModifier.h"
#include "engine/particle/NiPSysGravityModifier.h"
#include "engine/particle/NiPSysGravityStrengthCtlr.h"
#include "engine/particle/NiPSysGrowFadeModifier.h"
#include "engine/particle/NiPSysMeshEmitter.h"
#include "engine/particle/NiPSysMeshUpdateModifier.h"
#include "engine/particle/NiPSysModifierActiveCtlr.h"
#include "engine/particle/NiPSysPlanarCollider.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiPSysRadialFieldModifier.h"
#include "engine/particle/NiPSysResetOnLoopCtlr.h"
#include "engine/particle/NiPSysRotationModifier.h"
#include "engine/particle/NiPSysSpawnModifier.h"
#include "engine/particle/NiPSysSphereEmitter.h"
#include "engine/particle/NiPSysSphericalCollider.h"
#include "engine/particle/NiPSysTurbulenceFieldModifier.h"
#include "engine/particle/NiPSysUpdateCtlr.h"
#include "engine/particle/NiPSysVortexFieldModifier.h"
#include "engine/system/EngineLibraryRegistry.h"

namespace
{
// One row of the table. A new streamable class needs its header included above and a row here; an
// abstract base such as NiPSysVolumeEmitter has none, because no object of it can be created.
struct ClassEntry
{
    // The key for both registering and unregistering. It points to a string literal, so it stays
    // valid for the whole run of the program.
    const char* pcName;
    // The class's static CreateObject, stored as a plain function pointer so that rows of
    // unrelated classes share one type.
    NiCreateFunction pfnCreate;
};

// The library's classes in registration order.
const ClassEntry kClasses[] = {
    {"NiMeshParticleSystem", &NiMeshParticleSystem::CreateObject},
    {"NiMeshPSysData", &NiMeshPSysData::CreateObject},
    {"NiParticleSystem", &NiParticleSystem::CreateObject},
    {"NiPSysAirFieldAirFrictionCtlr", &NiPSysAirFieldAirFrictionCtlr::CreateObject},
    {"NiPSysAirFieldInheritVelocityCtlr", &NiPSysAirFieldInheritVelocityCtlr::CreateObject},
    {"NiPSysAirFieldModifier", &NiPSysAirFieldModifier::CreateObject},
    {"NiPSysAirFieldSpreadCtlr", &NiPSysAirFieldSpreadCtlr::CreateObject},
    {"NiPSysAgeDeathModifier", &NiPSysAgeDeathModifier::CreateObject},
    {"NiPSysBombModifier", &NiPSysBombModifier::CreateObject},
    {"NiPSysBoundUpdateModifier", &NiPSysBoundUpdateModifier::CreateObject},
    {"NiPSysBoxEmitter", &NiPSysBoxEmitter::CreateObject},
    {"NiPSysColliderManager", &NiPSysColliderManager::CreateObject},
    {"NiPSysColorModifier", &NiPSysColorModifier::CreateObject},
    {"NiPSysCylinderEmitter", &NiPSysCylinderEmitter::CreateObject},
    {"NiPSysData", &NiPSysData::CreateObject},
    {"NiPSysDragFieldModifier", &NiPSysDragFieldModifier::CreateObject},
    {"NiPSysDragModifier", &NiPSysDragModifier::CreateObject},
    {"NiPSysEmitterCtlr", &NiPSysEmitterCtlr::CreateObject},
    {"NiPSysEmitterCtlrData", &NiPSysEmitterCtlrData::CreateObject},
    {"NiPSysEmitterDeclinationCtlr", &NiPSysEmitterDeclinationCtlr::CreateObject},
    {"NiPSysEmitterInitialRadiusCtlr", &NiPSysEmitterInitialRadiusCtlr::CreateObject},
    {"NiPSysEmitterLifeSpanCtlr", &NiPSysEmitterLifeSpanCtlr::CreateObject},
    {"NiPSysEmitterPlanarAngleCtlr", &NiPSysEmitterPlanarAngleCtlr::CreateObject},
    {"NiPSysEmitterSpeedCtlr", &NiPSysEmitterSpeedCtlr::CreateObject},
    {"NiPSysFieldAttenuationCtlr", &NiPSysFieldAttenuationCtlr::CreateObject},
    {"NiPSysFieldMagnitudeCtlr", &NiPSysFieldMagnitudeCtlr::CreateObject},
    {"NiPSysFieldMaxDistanceCtlr", &NiPSysFieldMaxDistanceCtlr::CreateObject},
    {"NiPSysGravityModifier", &NiPSysGravityModifier::CreateObject},
    {"NiPSysGravityFieldModifier", &NiPSysGravityFieldModifier::CreateObject},
    {"NiPSysGravityStrengthCtlr", &NiPSysGravityStrengthCtlr::CreateObject},
    {"NiPSysGrowFadeModifier", &NiPSysGrowFadeModifier::CreateObject},
    {"NiPSysMeshEmitter", &NiPSysMeshEmitter::CreateObject},
    {"NiPSysMeshUpdateModifier", &NiPSysMeshUpdateModifier::CreateObject},
    {"NiPSysModifierActiveCtlr", &NiPSysModifierActiveCtlr::CreateObject},
    {"NiPSysPlanarCollider", &NiPSysPlanarCollider::CreateObject},
    {"NiPSysPositionModifier", &NiPSysPositionModifier::CreateObject},
    {"NiPSysRadialFieldModifier", &NiPSysRadialFieldModifier::CreateObject},
    {"NiPSysResetOnLoopCtlr", &NiPSysResetOnLoopCtlr::CreateObject},
    {"NiPSysRotationModifier", &NiPSysRotationModifier::CreateObject},
    {"NiPSysSpawnModifier", &NiPSysSpawnModifier::CreateObject},
    {"NiPSysSphereEmitter", &NiPSysSphereEmitter::CreateObject},
    {"NiPSysSphericalCollider", &NiPSysSphericalCollider::CreateObject},
    {"NiPSysTurbulenceFieldModifier", &NiPSysTurbulenceFieldModifier::CreateObject},
    {"NiPSysUpdateCtlr", &NiPSysUpdateCtlr::CreateObject},
    {"NiPSysVortexFieldModifier", &NiPSysVortexFieldModifier::CreateObject},
};
// Follows the table by itself when rows are added or removed. With 45 rows of two 8-byte pointers
// each, this is 720 / 16 = 45.
constexpr uint32_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

// True between a run of Init's body and the next run of Shutdown's. It is a plain bool without a
// lock, so Init and Shutdown must not run at the same time on different threads.
bool g_bInitialized = false;

// constinit makes the compiler reject any initialiser that would need to run at start-up. The
// object is thus ready before dynamic initialisers in other source files, and one of those may
// call RegisterNiParticleLibrary without depending on initialisation order.
constinit EngineLibraryRegistration g_kNiParticleRegistration(&ParticleLibrary::Init,
                                                              &ParticleLibrary::Shutdown);
} // namespace

void RegisterNiParticleLibrary()
{
    // Only hands the two function pointers over; the class names are entered later, when Init
    // runs.
    g_kNiParticleRegistration.Register();
}

bool ParticleLibrary::Init()
{
    // A second call must not enter the names again, yet it still answers true because the library
    // is ready.
    if (g_bInitialized)
        return true;
    g_bInitialized = true;
    // Walks from first row to last, the same order in which GetClassName numbers the names.
    for (const ClassEntry& kEntry : kClasses)
        RegisterCreateFunction(kEntry.pcName, kEntry.pfnCreate);
    return true;
}

void ParticleLibrary::Shutdown()
{
    // Without a preceding Init there is nothing to remove, so a stray or repeated call does
    // nothing.
    if (!g_bInitialized)
        return;
    // Clearing the flag lets a later Init register everything afresh.
    g_bInitialized = false;
    for (const ClassEntry& kEntry : kClasses)
        UnregisterCreateFunction(kEntry.pcName);
}

bool ParticleLibrary::IsInitialized()
{
    // Reports the flag alone; the registry is not asked.
    return g_bInitialized;
}

uint32_t ParticleLibrary::GetClassNameCount()
{
    // Counts table rows, so the answer is the same before Init and after Shutdown.
    return kClassCount;
}

const char* ParticleLibrary::GetClassName(uint32_t uiIndex)
{
    // The index is unsigned, so one comparison covers the whole range: with 45 rows, 44 gives the
    // last name and 45 gives null.
    return uiIndex < kClassCount ? kClasses[uiIndex].pcName : nullptr;
}
