// The animation library's registration: its class names in order, the run-time type records,
// shutting down and starting again, and the conversion pass it adds for old scene files.
#include "AnimTestSupport.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/animation/NiAlphaController.h"
#include "engine/animation/NiBSplineBasisData.h"
#include "engine/animation/NiBSplineColorInterpolator.h"
#include "engine/animation/NiBSplineCompColorInterpolator.h"
#include "engine/animation/NiBSplineCompFloatInterpolator.h"
#include "engine/animation/NiBSplineCompPoint3Interpolator.h"
#include "engine/animation/NiBSplineCompTransformInterpolator.h"
#include "engine/animation/NiBSplineData.h"
#include "engine/animation/NiBSplineFloatInterpolator.h"
#include "engine/animation/NiBSplineInterpolator.h"
#include "engine/animation/NiBSplinePoint3Interpolator.h"
#include "engine/animation/NiBSplineTransformInterpolator.h"
#include "engine/animation/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/NiBlendBoolInterpolator.h"
#include "engine/animation/NiBlendColorInterpolator.h"
#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiBlendInterpolator.h"
#include "engine/animation/NiBlendPoint3Interpolator.h"
#include "engine/animation/NiBlendQuaternionInterpolator.h"
#include "engine/animation/NiBlendTransformInterpolator.h"
#include "engine/animation/NiBoneLODController.h"
#include "engine/animation/NiBoolData.h"
#include "engine/animation/NiBoolInterpController.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiBoolTimelineInterpolator.h"
#include "engine/animation/NiColorData.h"
#include "engine/animation/NiColorExtraDataController.h"
#include "engine/animation/NiColorInterpolator.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiExtraDataController.h"
#include "engine/animation/NiFlipController.h"
#include "engine/animation/NiFloatController.h"
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiFloatExtraDataController.h"
#include "engine/animation/NiFloatInterpController.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiFloatsExtraDataController.h"
#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/NiInterpController.h"
#include "engine/animation/NiInterpolator.h"
#include "engine/animation/NiKeyBasedInterpolator.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiLightColorController.h"
#include "engine/animation/NiLookAtController.h"
#include "engine/animation/NiLookAtInterpolator.h"
#include "engine/animation/NiMaterialColorController.h"
#include "engine/animation/NiMorphData.h"
#include "engine/animation/NiMultiTargetTransformController.h"
#include "engine/animation/NiPathController.h"
#include "engine/animation/NiPathInterpolator.h"
#include "engine/animation/NiPoint3InterpController.h"
#include "engine/animation/NiPoint3Interpolator.h"
#include "engine/animation/NiPosData.h"
#include "engine/animation/NiQuaternionInterpolator.h"
#include "engine/animation/NiRollController.h"
#include "engine/animation/NiRotData.h"
#include "engine/animation/NiSequence.h"
#include "engine/animation/NiSequenceStreamHelper.h"
#include "engine/animation/NiSingleInterpController.h"
#include "engine/animation/NiStringPalette.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTextureTransformController.h"
#include "engine/animation/NiTransformController.h"
#include "engine/animation/NiTransformData.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/animation/NiUVController.h"
#include "engine/animation/NiUVData.h"
#include "engine/animation/NiVisController.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks the library's registration from outside, through its static interface, the by-name object
// factory and the file loader. One test walks two tables: kNames drives the name list and object
// creation, and kTypes drives the parent links of the type records. The other test saves a small
// file and loads it before a shutdown, while the library is down, and after a restart. Both work
// on registration state shared by the process, so each asks for the classes first. The position of
// an entry in kNames is part of the test: NiBSplineData comes before NiBSplineColorInterpolator,
// so sorting the table would break it.
constexpr const char* kNames[] = {
    "NiAlphaController", "NiBlendAccumTransformInterpolator", "NiBlendBoolInterpolator", "NiBlendColorInterpolator",
    "NiBlendFloatInterpolator", "NiBlendPoint3Interpolator", "NiBlendQuaternionInterpolator",
    "NiBlendTransformInterpolator", "NiBoneLODController", "NiBoolData", "NiBoolInterpolator",
    "NiBoolTimelineInterpolator", "NiBSplineBasisData", "NiBSplineData", "NiBSplineColorInterpolator",
    "NiBSplineCompColorInterpolator", "NiBSplineCompFloatInterpolator", "NiBSplineCompPoint3Interpolator",
    "NiBSplineCompTransformInterpolator", "NiBSplineFloatInterpolator", "NiBSplinePoint3Interpolator",
    "NiBSplineTransformInterpolator", "NiColorData", "NiColorExtraDataController", "NiColorInterpolator",
    "NiControllerManager", "NiControllerSequence", "NiFlipController", "NiFloatData", "NiFloatExtraDataController",
    "NiFloatInterpolator", "NiFloatsExtraDataController", "NiGeomMorpherController", "NiKeyframeController",
    "NiKeyframeData", "NiKeyframeManager", "NiLightColorController", "NiLookAtController", "NiLookAtInterpolator",
    "NiMaterialColorController", "NiMorphData", "NiMultiTargetTransformController", "NiPathController",
    "NiPathInterpolator", "NiPoint3Interpolator", "NiPosData", "NiQuaternionInterpolator", "NiRollController",
    "NiRotData", "NiSequence", "NiSequenceStreamHelper", "NiStringPalette", "NiTextKeyExtraData",
    "NiTextureTransformController", "NiTransformController", "NiTransformData", "NiTransformInterpolator",
    "NiUVController", "NiUVData", "NiVisController", "NiVisData"};

// Pairs one class's run-time type record with the name its direct parent must report. Classes that
// cannot be created by name fit here too, because no object is needed to read the record.
struct TypeRecord
{
    // Points at the class's static ms_RTTI object, so nothing here is owned or freed.
    const RuntimeType* pkType;
    // Names the immediate parent only, not a more distant ancestor: NiBoolTimelineInterpolator is
    // paired with NiBoolInterpolator, although that class itself derives from
    // NiKeyBasedInterpolator.
    const char* pcBase;
};
// Unlike kNames, the order of these rows does not matter, since each is checked by itself. The
// table includes intermediate classes such as NiKeyBasedInterpolator that are missing from kNames,
// and leaves out NiKeyframeController, NiKeyframeData and NiVisData, which are names without a
// type record of their own here. A class given a new parent needs its row changed.
const TypeRecord kTypes[] = {
    {&NiInterpolator::ms_RTTI, "NiObject"},
    {&NiKeyBasedInterpolator::ms_RTTI, "NiInterpolator"},
    {&NiBlendInterpolator::ms_RTTI, "NiInterpolator"},
    {&NiBSplineInterpolator::ms_RTTI, "NiInterpolator"},
    {&NiLookAtInterpolator::ms_RTTI, "NiInterpolator"},
    {&NiTransformInterpolator::ms_RTTI, "NiKeyBasedInterpolator"},
    {&NiQuaternionInterpolator::ms_RTTI, "NiKeyBasedInterpolator"},
    {&NiPoint3Interpolator::ms_RTTI, "NiKeyBasedInterpolator"},
    {&NiPathInterpolator::ms_RTTI, "NiKeyBasedInterpolator"},
    {&NiFloatInterpolator::ms_RTTI, "NiKeyBasedInterpolator"},
    {&NiColorInterpolator::ms_RTTI, "NiKeyBasedInterpolator"},
    {&NiBoolInterpolator::ms_RTTI, "NiKeyBasedInterpolator"},
    {&NiBoolTimelineInterpolator::ms_RTTI, "NiBoolInterpolator"},
    {&NiBlendTransformInterpolator::ms_RTTI, "NiBlendInterpolator"},
    {&NiBlendAccumTransformInterpolator::ms_RTTI, "NiBlendInterpolator"},
    {&NiBlendQuaternionInterpolator::ms_RTTI, "NiBlendInterpolator"},
    {&NiBlendPoint3Interpolator::ms_RTTI, "NiBlendInterpolator"},
    {&NiBlendFloatInterpolator::ms_RTTI, "NiBlendInterpolator"},
    {&NiBlendColorInterpolator::ms_RTTI, "NiBlendInterpolator"},
    {&NiBlendBoolInterpolator::ms_RTTI, "NiBlendInterpolator"},
    {&NiBSplineTransformInterpolator::ms_RTTI, "NiBSplineInterpolator"},
    {&NiBSplineCompTransformInterpolator::ms_RTTI, "NiBSplineTransformInterpolator"},
    {&NiBSplinePoint3Interpolator::ms_RTTI, "NiBSplineInterpolator"},
    {&NiBSplineCompPoint3Interpolator::ms_RTTI, "NiBSplinePoint3Interpolator"},
    {&NiBSplineFloatInterpolator::ms_RTTI, "NiBSplineInterpolator"},
    {&NiBSplineCompFloatInterpolator::ms_RTTI, "NiBSplineFloatInterpolator"},
    {&NiBSplineColorInterpolator::ms_RTTI, "NiBSplineInterpolator"},
    {&NiBSplineCompColorInterpolator::ms_RTTI, "NiBSplineColorInterpolator"},
    {&NiInterpController::ms_RTTI, "NiTimeController"},
    {&NiSingleInterpController::ms_RTTI, "NiInterpController"},
    {&NiMultiTargetTransformController::ms_RTTI, "NiInterpController"},
    {&NiGeomMorpherController::ms_RTTI, "NiInterpController"},
    {&NiTransformController::ms_RTTI, "NiSingleInterpController"},
    {&NiBoolInterpController::ms_RTTI, "NiSingleInterpController"},
    {&NiFloatInterpController::ms_RTTI, "NiSingleInterpController"},
    {&NiPoint3InterpController::ms_RTTI, "NiSingleInterpController"},
    {&NiExtraDataController::ms_RTTI, "NiSingleInterpController"},
    {&NiVisController::ms_RTTI, "NiBoolInterpController"},
    {&NiAlphaController::ms_RTTI, "NiFloatInterpController"},
    {&NiTextureTransformController::ms_RTTI, "NiFloatInterpController"},
    {&NiFlipController::ms_RTTI, "NiFloatInterpController"},
    {&NiMaterialColorController::ms_RTTI, "NiPoint3InterpController"},
    {&NiLightColorController::ms_RTTI, "NiPoint3InterpController"},
    {&NiFloatExtraDataController::ms_RTTI, "NiExtraDataController"},
    {&NiFloatsExtraDataController::ms_RTTI, "NiExtraDataController"},
    {&NiColorExtraDataController::ms_RTTI, "NiExtraDataController"},
    {&NiFloatController::ms_RTTI, "NiTimeController"},
    {&NiRollController::ms_RTTI, "NiFloatController"},
    {&NiBoneLODController::ms_RTTI, "NiTimeController"},
    {&NiUVController::ms_RTTI, "NiTimeController"},
    {&NiPathController::ms_RTTI, "NiTimeController"},
    {&NiLookAtController::ms_RTTI, "NiTimeController"},
    {&NiKeyframeManager::ms_RTTI, "NiTimeController"},
    {&NiControllerManager::ms_RTTI, "NiTimeController"},
    {&NiControllerSequence::ms_RTTI, "NiObject"},
    {&NiSequence::ms_RTTI, "NiObject"},
    {&NiSequenceStreamHelper::ms_RTTI, "NiObjectNET"},
    {&NiStringPalette::ms_RTTI, "NiObject"},
    {&NiTextKeyExtraData::ms_RTTI, "NiExtraData"},
    {&NiTransformData::ms_RTTI, "NiObject"},
    {&NiRotData::ms_RTTI, "NiObject"},
    {&NiPosData::ms_RTTI, "NiObject"},
    {&NiFloatData::ms_RTTI, "NiObject"},
    {&NiColorData::ms_RTTI, "NiObject"},
    {&NiBoolData::ms_RTTI, "NiObject"},
    {&NiMorphData::ms_RTTI, "NiObject"},
    {&NiUVData::ms_RTTI, "NiObject"},
    {&NiBSplineData::ms_RTTI, "NiObject"},
    {&NiBSplineBasisData::ms_RTTI, "NiObject"},
};

// Goes from the registered names to live objects, then to the static type records, and last to
// names that must not create anything. An ASSERT that fails in either table loop leaves the whole
// test, so the later parts do not run.
TEST(AnimationRegistrationTest, NamesInOrderResolveAndTypeRecordsHaveTheirBases)
{
    animtest::EnsureAnimationClasses();
    // The counts must agree before the loop, because the same index is used for both lists. With
    // the 61 names here the last index is 60. A class registered without a new kNames entry stops
    // the test at this point.
    ASSERT_EQ(AnimationLibrary::GetClassNameCount(), std::size(kNames));
    for (uint32_t i = 0; i < std::size(kNames); ++i)
    {
        // Adds the current class name to failures inside this pass of the loop, which would
        // otherwise show only the line.
        SCOPED_TRACE(kNames[i]);
        // Compares the text, not the pointers, and so pins each name to its index.
        EXPECT_STREQ(AnimationLibrary::GetClassName(i), kNames[i]);
        NiObjectPtr spObject = CreateObjectByName(kNames[i]);
        // Has to be an ASSERT, as the object is dereferenced just below to read its type name.
        ASSERT_NE(spObject, nullptr);
        // Held as std::string so that the == tests below compare characters; on two const char
        // pointers they would compare addresses.
        const std::string kName = kNames[i];
        const std::string kMade = spObject->GetRTTI()->GetName();
        // Three older names are aliases: the factory accepts them but builds an object of another
        // class. At index 33 GetClassName must still return NiKeyframeController, while the object
        // made from it reports NiTransformController. Any other name must come back unchanged from
        // the object it creates.
        if (kName == "NiKeyframeController")
            EXPECT_EQ(kMade, "NiTransformController");
        else if (kName == "NiKeyframeData")
            EXPECT_EQ(kMade, "NiTransformData");
        else if (kName == "NiVisData")
            EXPECT_EQ(kMade, "NiBoolData");
        else
            EXPECT_EQ(kMade, kName);
    }
    for (const TypeRecord& kRecord : kTypes)
    {
        SCOPED_TRACE(kRecord.pkType->GetName());
        // Guards the next line, which reads the parent's name through this pointer.
        ASSERT_NE(kRecord.pkType->GetBaseRTTI(), nullptr);
        EXPECT_STREQ(kRecord.pkType->GetBaseRTTI()->GetName(), kRecord.pcBase);
    }
    // Abstract classes have type records but no creation function.
    for (const char* pcAbstract : {"NiInterpolator", "NiBlendInterpolator", "NiFloatController", "NiInterpController"})
        EXPECT_EQ(CreateObjectByName(pcAbstract), nullptr) << pcAbstract;
}

// Builds the input for the load checks: a file whose one supplied object is a NiPathInterpolator.
// RoundTrip fills kBytes, and only those bytes are used. The shutdown test also calls this while
// the library is down, so writing the object must not depend on its creation function.
std::vector<uint8_t> FileWithPathInterpolator()
{
    NiObjectPtr sp = new NiPathInterpolator;
    std::vector<uint8_t> kBytes;
    animtest::RoundTrip({sp}, &kBytes);
    return kBytes;
}

// Takes the library down and brings it back within one process. The checks between Shutdown and
// Init are EXPECTs, so a failed one does not return early and leave the classes unregistered for
// tests that run later.
TEST(AnimationRegistrationTest, AfterShutdownAnimationFilesFailAndInitRunsAgain)
{
    animtest::EnsureAnimationClasses();
    // Shows that the file loads while the classes are registered, so the failure expected further
    // down can be put down to the shutdown.
    ASSERT_FALSE(animtest::LoadBytes(FileWithPathInterpolator()).empty());
    AnimationLibrary::Shutdown();
    EXPECT_FALSE(AnimationLibrary::IsInitialized());
    // Repeats the call with the library already down; the checks below then run on the state left
    // by both calls.
    AnimationLibrary::Shutdown();
    std::string kError;
    // A failed load gives back an empty result and puts its reason in kError.
    EXPECT_TRUE(animtest::LoadBytes(FileWithPathInterpolator(), &kError).empty());
    // An empty result alone could come from any bad file, so the message must name this class and
    // the missing create function. It is searched for as a substring, which lets other text stand
    // around it.
    EXPECT_NE(kError.find("NiPathInterpolator: cannot find create function."), std::string::npos) << kError;
    EXPECT_TRUE(AnimationLibrary::Init());
    // The first call restarts the library after the shutdown; this one finds it already running
    // and must report success as well.
    EXPECT_TRUE(AnimationLibrary::Init());
    EXPECT_TRUE(AnimationLibrary::IsInitialized());
    // Loading the object again shows that its creation function is back, which the IsInitialized
    // flag alone would not prove.
    EXPECT_FALSE(animtest::LoadBytes(FileWithPathInterpolator(), &kError).empty()) << kError;
}
} // namespace
