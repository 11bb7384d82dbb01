/*
 * Exercises the process-wide class registry, which maps class names to create functions, along
 * with the start-up and shut-down of the core library that fills it. The tests share that global
 * state, so each begins with EnsureTestClasses, and those that shut the library down call it again
 * before they end. Objects are made by name and checked through their RTTI, while post-load
 * callbacks are checked by the slot index that registration returns.
 */
#include "StreamTestSupport.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/NiBinaryExtraData.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiMath.h"
#include "engine/system/EngineLibraryRegistry.h"

#include <gtest/gtest.h>

using namespace niftest;

namespace
{
NiObject* CreateOther()
{
    return new NiBinaryExtraData;
}
} // namespace

TEST(ClassRegistry, ShutdownForgetsEveryNameAndInitialiseRestoresThem)
{
    EnsureTestClasses();
    ASSERT_TRUE(IsNiMainInitialized());
    // An empty name list would let the loops below pass without checking anything.
    ASSERT_GT(GetNiMainClassNameCount(), 0u);
    for (uint32_t i = 0; i < GetNiMainClassNameCount(); ++i)
        EXPECT_NE(GetCreateFunction(GetNiMainClassName(i)), nullptr) << GetNiMainClassName(i);
    EXPECT_NE(FastSqrtTable, nullptr);

    NiMainShutdown();
    EXPECT_FALSE(IsNiMainInitialized());
    EXPECT_FALSE(ClassRegistryExists());
    EXPECT_EQ(FastSqrtTable, nullptr);
    for (uint32_t i = 0; i < GetNiMainClassNameCount(); ++i)
        EXPECT_EQ(GetCreateFunction(GetNiMainClassName(i)), nullptr) << GetNiMainClassName(i);
    // With the library shut down, registration is refused and returns this value instead of a slot
    // index.
    EXPECT_EQ(NifStream::RegisterPostLoadCallback([](NifStream&, NiObject*) {}), 0xFFFFFFFFu);
    NiMainShutdown(); // a second shut-down does nothing

    EXPECT_TRUE(NiMainInitialize());
    EXPECT_TRUE(NiMainInitialize()); // the body runs once
    for (uint32_t i = 0; i < GetNiMainClassNameCount(); ++i)
        EXPECT_NE(GetCreateFunction(GetNiMainClassName(i)), nullptr) << GetNiMainClassName(i);
    EnsureTestClasses();
}

TEST(ClassRegistry, RegisteringReplacesAndCreates)
{
    EnsureTestClasses();
    NiObjectPtr spObject = CreateObjectByName("NiStringExtraData");
    ASSERT_NE(spObject, nullptr);
    EXPECT_STREQ(spObject->GetRTTI()->GetName(), "NiStringExtraData");
    // The smart pointer holds the sole reference, so the object is freed when spObject goes out of
    // scope.
    EXPECT_EQ(spObject->GetRefCount(), 1u);
    EXPECT_EQ(CreateObjectByName("NiFooBar"), nullptr);
    EXPECT_EQ(GetCreateFunction(nullptr), nullptr);

    // An old name that creates a newer class.
    RegisterCreateFunction("NifTestOldName", &CreateOther);
    NiObjectPtr spOther = CreateObjectByName("NifTestOldName");
    EXPECT_STREQ(spOther->GetRTTI()->GetName(), "NiBinaryExtraData");
    // Registering a name again replaces its function; the assignment below also releases the first
    // object.
    RegisterCreateFunction("NifTestOldName", &NifTestProp::CreateObject);
    spOther = CreateObjectByName("NifTestOldName");
    EXPECT_STREQ(spOther->GetRTTI()->GetName(), "NifTestProp");
    UnregisterCreateFunction("NifTestOldName");
    // Removing a name that is already gone must be harmless.
    UnregisterCreateFunction("NifTestOldName");
    EXPECT_EQ(GetCreateFunction("NifTestOldName"), nullptr);
}

TEST(ClassRegistry, CoreLibraryRunsThroughTheEngineRegistry)
{
    EnsureTestClasses();
    // Start from a shut-down library, so that the checks below prove the engine registry
    // initialised it.
    NiMainShutdown();
    RegisterNiMainLibrary();
    RegisterNiMainLibrary(); // later calls only count
    InitializeEngineLibraries();
    EXPECT_TRUE(IsNiMainInitialized());
    EXPECT_NE(GetCreateFunction("NiExtraData"), nullptr);
    ShutdownEngineLibraries();
    EXPECT_FALSE(IsNiMainInitialized());
    EXPECT_EQ(GetCreateFunction("NiExtraData"), nullptr);
    EnsureTestClasses();
}

TEST(ClassRegistry, PostLoadCallbacksFillTheFirstHole)
{
    EnsureTestClasses();
    // The unary plus turns the lambda into a plain function pointer, which can be passed again to
    // unregister the same callback.
    auto pfnA = +[](NifStream&, NiObject*) {};
    auto pfnB = +[](NifStream&, NiObject*) { (void)0; };
    const uint32_t uiA = NifStream::RegisterPostLoadCallback(pfnA);
    const uint32_t uiB = NifStream::RegisterPostLoadCallback(pfnB);
    EXPECT_EQ(uiB, uiA + 1);
    NifStream::UnregisterPostLoadCallback(pfnA);
    // If A had slot 3 and B slot 4, removing A opens slot 3, and registering again returns 3, not
    // 5.
    EXPECT_EQ(NifStream::RegisterPostLoadCallback(pfnA), uiA);
    NifStream::UnregisterPostLoadCallback(pfnA);
    NifStream::UnregisterPostLoadCallback(pfnB);
}
