// The constant-map record, the time-sync controller and detaching the renderer's controllers
// from a scene graph.
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/SceneGraphClasses.h"
#include "engine/main/tests/FileTestSupport.h"
#include "engine/shaders/NiD3DTimeSyncController.h"
#include "engine/shaders/NiSCMExtraData.h"

#include <gtest/gtest.h>

namespace
{
// Both calls run before a scene is streamed; the tests that only use objects in memory do without
// them.
void EnsureClasses()
{
    NiMainInitialize();
    RegisterSceneGraphClasses();
}

// Returns a raw pointer that nothing holds yet, so the caller puts it in an NiPointer or attaches
// it to a parent right away.
NiTriShape* MakeShape()
{
    return new NiTriShape(new NiTriShapeData);
}

// A controller that is not the renderer's.
class PlainController : public NiTimeController
{
public:
    // Does nothing, so this controller can sit on a shape beside the renderer's own and show that
    // detaching picks by kind of controller, not by target.
    void Update(float) override {}
    bool TargetIsRequiredType() const override { return true; }
};
} // namespace

// Entries come back in the order they were added, through one cursor for vertex and another for
// pixel entries. A lookup has to name the entry under the cursor; it does not search the list.
TEST(SCMExtraData, PairsAreReadInOrderWhenTheirKeyMatches)
{
    // Room for two vertex entries and one pixel entry, which the third vertex add below runs into.
    NiPointer<NiSCMExtraData> spRecord = new NiSCMExtraData("__VAV_SCMData", 2, 1);
    NiPointer<NiFloatExtraData> spA = new NiFloatExtraData(1.0f);
    NiPointer<NiFloatExtraData> spB = new NiFloatExtraData(2.0f);
    EXPECT_TRUE(spRecord->AddEntry(4, 1, NiSCMExtraData::VERTEX, spA, false));
    EXPECT_TRUE(spRecord->AddEntry(4, 0, NiSCMExtraData::VERTEX, spB, true));
    EXPECT_FALSE(spRecord->AddEntry(5, 0, NiSCMExtraData::VERTEX, spB, true)); // full
    // The pixel entries have their own room, so a full vertex list does not stop this add.
    EXPECT_TRUE(spRecord->AddEntry(7, 3, NiSCMExtraData::PIXEL, spB, false));
    // The key holds the first argument in its low 16 bits and the second from bit 16 up: 4 and 1
    // give 0x00010004. When the last argument is true, 0xFF takes the place of the second, so 4
    // and 0 give 0x00FF0004.
    EXPECT_EQ(spRecord->GetPairs(NiSCMExtraData::VERTEX)[0].m_uiKey, 0x00010004u);
    EXPECT_EQ(spRecord->GetPairs(NiSCMExtraData::VERTEX)[1].m_uiKey, 0x00FF0004u);

    spRecord->ResetCursors();
    // A key that does not match leaves the cursor where it is.
    EXPECT_EQ(spRecord->GetEntry(4, 0, NiSCMExtraData::VERTEX, false), nullptr);
    // The failed lookup consumed nothing, which is why the next call with the right key still
    // finds the first entry.
    EXPECT_EQ(spRecord->GetCursor(NiSCMExtraData::VERTEX), 0u);
    EXPECT_EQ(spRecord->GetEntry(4, 1, NiSCMExtraData::VERTEX, false), spA);
    // The second argument is 9 here but 0 when the entry was added. With the last argument true
    // both turn into 0xFF in the key, so they match.
    EXPECT_EQ(spRecord->GetEntry(4, 9, NiSCMExtraData::VERTEX, true), spB);
    EXPECT_EQ(spRecord->GetEntry(4, 9, NiSCMExtraData::VERTEX, true), nullptr); // at the end
    // The vertex cursor is at its end by now, yet the pixel lookup still starts at its own first
    // entry.
    EXPECT_EQ(spRecord->GetEntry(7, 3, NiSCMExtraData::PIXEL, false), spB);

    // With no room for either kind there is no pair array, and a lookup has to answer null instead
    // of reading through it.
    NiPointer<NiSCMExtraData> spEmpty = new NiSCMExtraData("__VAV_SCMData", 0, 0);
    EXPECT_EQ(spEmpty->GetPairs(NiSCMExtraData::VERTEX), nullptr);
    EXPECT_EQ(spEmpty->GetEntry(0, 0, NiSCMExtraData::PIXEL, false), nullptr);
}

// The record hangs on the shape as extra data, but it must stay out of both the saved bytes and a
// clone.
TEST(SCMExtraData, IsNeitherSavedNorCloned)
{
    EnsureClasses();
    NiPointer<NiTriShape> spShape = MakeShape();
    spShape->SetName("shape");
    spShape->AddExtraData(new NiSCMExtraData("__VAV_SCMData", 1, 0));
    std::vector<uint8_t> kBytes;
    std::vector<NiObjectPtr> kLoaded = filetest::RoundTrip({spShape}, &kBytes);
    ASSERT_EQ(kLoaded.size(), 1u);
    auto* pkLoaded = NiDynamicCast(NiTriShape, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_EQ(pkLoaded->GetExtraData("__VAV_SCMData"), nullptr);
    // Built from the whole byte range, so zero bytes in the binary data do not cut the search
    // short. Looking for the class name also catches a record that was written and then dropped on
    // loading, which the check on the loaded shape would miss.
    const std::string kText(kBytes.begin(), kBytes.end());
    EXPECT_EQ(kText.find("NiSCMExtraData"), std::string::npos);

    NiPointer<NiObject> spClone = spShape->Clone();
    EXPECT_EQ(
        static_cast<NiTriShape*>(static_cast<NiObject*>(spClone))->GetExtraData("__VAV_SCMData"),
        nullptr);
}

TEST(TimeSyncController, KeepsTheUpdateTimeOfItsGeometry)
{
    NiPointer<NiTriShape> spShape = MakeShape();
    NiPointer<NiD3DTimeSyncController> spController = new NiD3DTimeSyncController;
    // A new controller spans the whole float range, so no update time falls outside its keys.
    EXPECT_EQ(spController->GetLoKeyTime(), -FLT_MAX);
    EXPECT_EQ(spController->GetHiKeyTime(), FLT_MAX);
    // Setting the target is what puts the time extra data on the shape; the controller then keeps
    // hold of that same object.
    spController->SetTarget(spShape);
    auto* pkTime = NiDynamicCast(NiFloatExtraData, spShape->GetExtraData("VAV_UpdateTime"));
    ASSERT_NE(pkTime, nullptr);
    EXPECT_EQ(spController->GetTimeExtraData(), pkTime);
    EXPECT_TRUE(spController->TargetIsRequiredType());

    spShape->Update(2.5f);
    EXPECT_FLOAT_EQ(pkTime->GetValue(), 2.5f);
    // Scaling by the frequency would turn the 4.0 below into 12.0.
    spController->SetFrequency(3.0f); // the time is stored as it comes
    spShape->Update(4.0f);
    EXPECT_FLOAT_EQ(pkTime->GetValue(), 4.0f);
    // An inactive controller leaves the last stored time alone, so the value stays at 4.0 although
    // the shape is updated to 6.0.
    spController->SetActive(false);
    spShape->Update(6.0f);
    EXPECT_FLOAT_EQ(pkTime->GetValue(), 4.0f);

    // A second controller reuses the extra data that is there.
    const uint32_t uiCount = spShape->GetExtraDataCount();
    NiPointer<NiD3DTimeSyncController> spSecond = new NiD3DTimeSyncController;
    spSecond->SetTarget(spShape);
    EXPECT_EQ(spShape->GetExtraDataCount(), uiCount);
    EXPECT_EQ(spSecond->GetTimeExtraData(), pkTime);
}

// Saving drops the controller, while cloning makes a new one with its own time extra data. If the
// two shared that data, updating one shape would overwrite the time of the other.
TEST(TimeSyncController, IsNeverSavedAndClonesGetTheirOwn)
{
    EnsureClasses();
    NiPointer<NiTriShape> spShape = MakeShape();
    spShape->SetName("shape");
    NiPointer<NiD3DTimeSyncController> spController = new NiD3DTimeSyncController;
    spController->SetTarget(spShape);
    const std::vector<std::string> kLines = filetest::ViewerLines(spController);
    ASSERT_EQ(kLines.size(), 1u);
    EXPECT_NE(kLines[0].find("NiD3DTimeSyncController"), std::string::npos);

    std::vector<uint8_t> kBytes;
    std::vector<NiObjectPtr> kLoaded = filetest::RoundTrip({spShape}, &kBytes);
    ASSERT_EQ(kLoaded.size(), 1u);
    auto* pkLoaded = NiDynamicCast(NiTriShape, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_EQ(pkLoaded->GetControllers(), nullptr);
    const std::string kText(kBytes.begin(), kBytes.end());
    EXPECT_EQ(kText.find("NiD3DTimeSyncController"), std::string::npos);

    NiPointer<NiObject> spCloneObject = spShape->Clone();
    auto* pkClone = static_cast<NiTriShape*>(static_cast<NiObject*>(spCloneObject));
    auto* pkCloned = NiDynamicCast(NiD3DTimeSyncController, pkClone->GetControllers());
    ASSERT_NE(pkCloned, nullptr);
    EXPECT_NE(pkCloned, spController);
    EXPECT_NE(pkCloned->GetTimeExtraData(), spController->GetTimeExtraData());
    // A clone's controller may have no target at this point, but if it has one it must be the
    // cloned shape and not the original.
    if (pkCloned->GetTarget())
    {
        EXPECT_EQ(pkCloned->GetTarget(), pkClone);
    }
}

// Detaching walks from the root to its child shape and its property, clears the targets of the
// renderer's controllers and remembers them. Reattaching gives each its former target back and
// empties that record.
TEST(D3DControllers, DetachAndReattachOverASceneGraph)
{
    NiPointer<NiNode> spRoot = new NiNode;
    NiTriShape* pkShape = MakeShape();
    spRoot->AttachChild(pkShape);
    auto* pkMaterial = new NiMaterialProperty;
    spRoot->AddProperty(pkMaterial);
    NiPointer<NiD3DTimeSyncController> spOnShape = new NiD3DTimeSyncController;
    spOnShape->SetTarget(pkShape);
    NiPointer<NiD3DTimeSyncController> spOnProperty = new NiD3DTimeSyncController;
    spOnProperty->SetTarget(pkMaterial);
    NiPointer<PlainController> spPlain = new PlainController;
    spPlain->SetTarget(pkShape);

    // Reattaching with an empty record has to be harmless and leave the count at zero.
    NiDX9Renderer::ReattachD3DControllers(); // nothing detached yet
    EXPECT_EQ(NiDX9Renderer::GetDetachedD3DControllerCount(), 0u);

    NiDX9Renderer::DetachD3DControllers(spRoot);
    // Two, because the plain controller on the same shape is not counted and keeps its target.
    EXPECT_EQ(NiDX9Renderer::GetDetachedD3DControllerCount(), 2u);
    EXPECT_EQ(spOnShape->GetTarget(), nullptr);
    EXPECT_EQ(spOnProperty->GetTarget(), nullptr);
    EXPECT_EQ(spPlain->GetTarget(), pkShape);

    NiDX9Renderer::ReattachD3DControllers();
    EXPECT_EQ(NiDX9Renderer::GetDetachedD3DControllerCount(), 0u);
    EXPECT_EQ(spOnShape->GetTarget(), pkShape);
    EXPECT_EQ(spOnProperty->GetTarget(), pkMaterial);
    EXPECT_EQ(spPlain->GetTarget(), pkShape);
}
