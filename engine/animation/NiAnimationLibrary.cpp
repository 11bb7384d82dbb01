/*
 * Connects the animation classes to the engine's start and stop. RegisterNiAnimationLibrary enters
 * the Init and Shutdown pair in the library registry. Init registers the key types, then a create
 * function for each name in kClasses, then the post-load pass that converts old controllers;
 * Shutdown withdraws the names and that pass. One flag makes repeated calls of either harmless,
 * and the same table answers the queries for class names.
 */
#include "engine/animation/NiAnimationLibrary.h"

#include "engine/animation/AnimationKeys.h"
#include "engine/animation/LegacyControllerConversion.h"
#include "engine/animation/NiAlphaController.h"
#include "engine/animation/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/NiBlendBoolInterpolator.h"
#include "engine/animation/NiBlendColorInterpolator.h"
#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiBlendPoint3Interpolator.h"
#include "engine/animation/NiBlendQuaternionInterpolator.h"
#include "engine/animation/NiBlendTransformInterpolator.h"
#include "engine/animation/NiBoneLODController.h"
#include "engine/animation/NiBoolData.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiBoolTimelineInterpolator.h"
#include "engine/animation/NiBSplineBasisData.h"
#include "engine/animation/NiBSplineColorInterpolator.h"
#include "engine/animation/NiBSplineCompColorInterpolator.h"
#include "engine/animation/NiBSplineCompFloatInterpolator.h"
#include "engine/animation/NiBSplineCompPoint3Interpolator.h"
#include "engine/animation/NiBSplineCompTransformInterpolator.h"
#include "engine/animation/NiBSplineData.h"
#include "engine/animation/NiBSplineFloatInterpolator.h"
#include "engine/animation/NiBSplinePoint3Interpolator.h"
#include "engine/animation/NiBSplineTransformInterpolator.h"
#include "engine/animation/NiColorData.h"
#include "engine/animation/NiColorExtraDataController.h"
#include "engine/animation/NiColorInterpolator.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiFlipController.h"
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiFloatExtraDataController.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiFloatsExtraDataController.h"
#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/NiLightColorController.h"
#include "engine/animation/NiLookAtInterpolator.h"
#include "engine/animation/NiMaterialColorController.h"
#include "engine/animation/NiMorphData.h"
#include "engine/animation/NiMultiTargetTransformController.h"
#include "engine/animation/NiPathInterpolator.h"
#include "engine/animation/NiPoint3Interpolator.h"
#include "engine/animation/NiPosData.h"
#include "engine/animation/NiQuaternionInterpolator.h"
#include "engine/animation/NiRotData.h"
#include "engine/animation/NiStringPalette.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTextureTransformController.h"
#include "engine/animation/NiTransformController.h"
#include "engine/animation/NiTransformData.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/animation/NiUVController.h"
#include "engine/animation/NiUVData.h"
#include "engine/animation/NiVisController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiLookAtController.h"
#include "engine/animation/NiPathController.h"
#include "engine/animation/NiRollController.h"
#include "engine/animation/NiSequence.h"
#include "engine/animation/NiSequenceStreamHelper.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineLibraryRegistry.h"

namespace
{
// Pairs the name a class is registered under with the function that creates the object. The two
// need not agree: NiKeyframeController creates a NiTransformController, NiKeyframeData a
// NiTransformData and NiVisData a NiBoolData.
struct ClassEntry
{
    // Points to a string literal, so the pointer GetClassName returns stays valid for the whole
    // run and must not be freed.
    const char* pcName;
    NiCreateFunction pfnCreate;
};

// The library's classes in registration order; the three old names create their successors.
const ClassEntry kClasses[] = {
    {"NiAlphaController", &NiAlphaController::CreateObject},
    {"NiBlendAccumTransformInterpolator", &NiBlendAccumTransformInterpolator::CreateObject},
    {"NiBlendBoolInterpolator", &NiBlendBoolInterpolator::CreateObject},
    {"NiBlendColorInterpolator", &NiBlendColorInterpolator::CreateObject},
    {"NiBlendFloatInterpolator", &NiBlendFloatInterpolator::CreateObject},
    {"NiBlendPoint3Interpolator", &NiBlendPoint3Interpolator::CreateObject},
    {"NiBlendQuaternionInterpolator", &NiBlendQuaternionInterpolator::CreateObject},
    {"NiBlendTransformInterpolator", &NiBlendTransformInterpolator::CreateObject},
    {"NiBoneLODController", &NiBoneLODController::CreateObject},
    {"NiBoolData", &NiBoolData::CreateObject},
    {"NiBoolInterpolator", &NiBoolInterpolator::CreateObject},
    {"NiBoolTimelineInterpolator", &NiBoolTimelineInterpolator::CreateObject},
    {"NiBSplineBasisData", &NiBSplineBasisData::CreateObject},
    {"NiBSplineData", &NiBSplineData::CreateObject},
    {"NiBSplineColorInterpolator", &NiBSplineColorInterpolator::CreateObject},
    {"NiBSplineCompColorInterpolator", &NiBSplineCompColorInterpolator::CreateObject},
    {"NiBSplineCompFloatInterpolator", &NiBSplineCompFloatInterpolator::CreateObject},
    {"NiBSplineCompPoint3Interpolator", &NiBSplineCompPoint3Interpolator::CreateObject},
    {"NiBSplineCompTransformInterpolator", &NiBSplineCompTransformInterpolator::CreateObject},
    {"NiBSplineFloatInterpolator", &NiBSplineFloatInterpolator::CreateObject},
    {"NiBSplinePoint3Interpolator", &NiBSplinePoint3Interpolator::CreateObject},
    {"NiBSplineTransformInterpolator", &NiBSplineTransformInterpolator::CreateObject},
    {"NiColorData", &NiColorData::CreateObject},
    {"NiColorExtraDataController", &NiColorExtraDataController::CreateObject},
    {"NiColorInterpolator", &NiColorInterpolator::CreateObject},
    {"NiControllerManager", &NiControllerManager::CreateObject},
    {"NiControllerSequence", &NiControllerSequence::CreateObject},
    {"NiFlipController", &NiFlipController::CreateObject},
    {"NiFloatData", &NiFloatData::CreateObject},
    {"NiFloatExtraDataController", &NiFloatExtraDataController::CreateObject},
    {"NiFloatInterpolator", &NiFloatInterpolator::CreateObject},
    {"NiFloatsExtraDataController", &NiFloatsExtraDataController::CreateObject},
    {"NiGeomMorpherController", &NiGeomMorpherController::CreateObject},
    {"NiKeyframeController", &NiTransformController::CreateObject},
    {"NiKeyframeData", &NiTransformData::CreateObject},
    {"NiKeyframeManager", &NiKeyframeManager::CreateObject},
    {"NiLightColorController", &NiLightColorController::CreateObject},
    {"NiLookAtController", &NiLookAtController::CreateObject},
    {"NiLookAtInterpolator", &NiLookAtInterpolator::CreateObject},
    {"NiMaterialColorController", &NiMaterialColorController::CreateObject},
    {"NiMorphData", &NiMorphData::CreateObject},
    {"NiMultiTargetTransformController", &NiMultiTargetTransformController::CreateObject},
    {"NiPathController", &NiPathController::CreateObject},
    {"NiPathInterpolator", &NiPathInterpolator::CreateObject},
    {"NiPoint3Interpolator", &NiPoint3Interpolator::CreateObject},
    {"NiPosData", &NiPosData::CreateObject},
    {"NiQuaternionInterpolator", &NiQuaternionInterpolator::CreateObject},
    {"NiRollController", &NiRollController::CreateObject},
    {"NiRotData", &NiRotData::CreateObject},
    {"NiSequence", &NiSequence::CreateObject},
    {"NiSequenceStreamHelper", &NiSequenceStreamHelper::CreateObject},
    {"NiStringPalette", &NiStringPalette::CreateObject},
    {"NiTextKeyExtraData", &NiTextKeyExtraData::CreateObject},
    {"NiTextureTransformController", &NiTextureTransformController::CreateObject},
    {"NiTransformController", &NiTransformController::CreateObject},
    {"NiTransformData", &NiTransformData::CreateObject},
    {"NiTransformInterpolator", &NiTransformInterpolator::CreateObject},
    {"NiUVController", &NiUVController::CreateObject},
    {"NiUVData", &NiUVData::CreateObject},
    {"NiVisController", &NiVisController::CreateObject},
    {"NiVisData", &NiBoolData::CreateObject},
};
// Follows the table, so a new row needs no change here. The 61 rows name 58 classes, because three
// of them are reached under two names.
constexpr uint32_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

// True from the start of Init to the start of Shutdown. It has no lock, so the two must not run at
// the same time on different threads.
bool g_bInitialized = false;

// With constinit the compiler rejects any initialisation at run time. The object is therefore
// complete before dynamic initialisers in other files run, and RegisterNiAnimationLibrary can be
// called from one of them.
constinit EngineLibraryRegistration g_kNiAnimationRegistration(&AnimationLibrary::Init,
                                                               &AnimationLibrary::Shutdown);
} // namespace

// The registration object is local to this file, so other code needs this function to reach it.
void RegisterNiAnimationLibrary()
{
    g_kNiAnimationRegistration.Register();
}

// Returns true on both paths: a second call counts as success and registers nothing again.
bool AnimationLibrary::Init()
{
    if (g_bInitialized)
        return true;
    // Set before the work is done, so a nested call of Init during the registrations would return
    // at once.
    g_bInitialized = true;
    // Done before the class names, so that the key types are in place by the time a key-data
    // object can be created by name and loaded.
    AnimationKeys::RegisterAllKeys();
    // Goes through the table from first to last row, old names included, so files that use those
    // names get the successor classes.
    for (const ClassEntry& kEntry : kClasses)
        RegisterCreateFunction(kEntry.pcName, kEntry.pfnCreate);
    // Hands over the plain function address; Shutdown passes the same address to take the callback
    // out again.
    NifStream::RegisterPostLoadCallback(&ConvertLegacyControllers);
    return true;
}

// Does nothing unless Init ran before. It clears the flag, so the library can be started again.
// The key types have no matching call here, and a later Init runs RegisterAllKeys once more.
void AnimationLibrary::Shutdown()
{
    if (!g_bInitialized)
        return;
    g_bInitialized = false;
    // Entries are withdrawn by name alone, so the names must be the ones Init used; both loops
    // read the same table for that reason.
    for (const ClassEntry& kEntry : kClasses)
        UnregisterCreateFunction(kEntry.pcName);
    NifStream::UnregisterPostLoadCallback(&ConvertLegacyControllers);
}

// Tells whether Init has been entered without a Shutdown since. Being entered in the library
// registry does not by itself set this flag.
bool AnimationLibrary::IsInitialized()
{
    return g_bInitialized;
}

// Counts names, not classes, and bounds the index for GetClassName. The table is constant data, so
// both functions also work before Init and after Shutdown.
uint32_t AnimationLibrary::GetClassNameCount()
{
    return kClassCount;
}

// Index 0 gives NiAlphaController, 60 gives NiVisData, and 61 or more gives null. A negative
// number converted to the unsigned index becomes very large and gives null too.
const char* AnimationLibrary::GetClassName(uint32_t uiIndex)
{
    return uiIndex < kClassCount ? kClasses[uiIndex].pcName : nullptr;
}
