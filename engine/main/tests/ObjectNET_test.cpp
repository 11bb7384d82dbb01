/*
 * Tests for what a named engine object keeps: its name, its sorted extra data and its chain of
 * controllers. Every test builds its own NifTestNode objects, drives them through the public calls
 * and checks the state they report. Later tests take the same data through cloning, equality, a
 * write and reload in memory, and the viewer text. Names() turns the extra data into a list of
 * strings, so that order and content are compared in one step.
 */
#include "StreamTestSupport.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NiVertWeightsExtraData.h"
#include "engine/main/NiViewerStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace niftest;

namespace
{
class ObjectNETTest : public ::testing::Test
{
protected:
    // Runs before each test, so EnsureTestClasses is called many times in one process and has to
    // accept repeated calls.
    void SetUp() override { EnsureTestClasses(); }
};

// Reads by index, so the result shows the stored order and not the order of adding. Each entry
// must have a name, because a std::string cannot be built from null.
std::vector<std::string> Names(const NiObjectNET& kObject)
{
    std::vector<std::string> kNames;
    for (uint32_t i = 0; i < kObject.GetExtraDataCount(); ++i)
        kNames.push_back(kObject.GetExtraDataAt(i)->GetName());
    return kNames;
}
} // namespace

TEST_F(ObjectNETTest, NameCopiesAndKeepsNullApartFromEmpty)
{
    NiPointer<NifTestNode> spNode = new NifTestNode;
    EXPECT_EQ(spNode->GetName(), nullptr);
    char acName[] = "Box";
    spNode->SetName(acName);
    // Changing the caller's buffer after the call tells a copy from a kept pointer: a kept pointer
    // would now read "Fox".
    acName[0] = 'F';
    EXPECT_STREQ(spNode->GetName(), "Box");
    spNode->SetName("");
    ASSERT_NE(spNode->GetName(), nullptr);
    EXPECT_STREQ(spNode->GetName(), "");
    spNode->SetName(nullptr);
    EXPECT_EQ(spNode->GetName(), nullptr);
}

TEST_F(ObjectNETTest, ExtraDataStaysSortedAndGrows)
{
    NiPointer<NifTestNode> spNode = new NifTestNode;
    std::vector<uint32_t> kCapacities;
    // Added out of order on purpose: "a" has to go in front of "b", while "c" goes at the end.
    for (const char* pcName : {"b", "a", "c"})
    {
        EXPECT_TRUE(spNode->AddExtraData(pcName, new NiIntegerExtraData));
        kCapacities.push_back(spNode->GetExtraDataCapacity());
    }
    EXPECT_EQ(Names(*spNode), (std::vector<std::string>{"a", "b", "c"}));
    // The capacities fit growth to twice the old size plus one: 0 becomes 1, 1 becomes 3, and the
    // third object uses the room left.
    EXPECT_EQ(kCapacities, (std::vector<uint32_t>{1, 3, 3}));
    EXPECT_STREQ(spNode->GetExtraData("b")->GetName(), "b");
    EXPECT_EQ(spNode->GetExtraData("d"), nullptr);
    EXPECT_EQ(spNode->GetExtraData(nullptr), nullptr);

    // A second object of the same name is refused and released.
    const int32_t iLive = NiRefObject::GetTotalObjectCount();
    // Nothing else refers to the new object, so the live count returns to iLive only if the
    // refusing call deletes it.
    EXPECT_FALSE(spNode->AddExtraData("b", new NiIntegerExtraData));
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
    EXPECT_EQ(Names(*spNode), (std::vector<std::string>{"a", "b", "c"}));

    // A named object keeps its name; another name is refused.
    NiPointer<NiExtraData> spNamed = new NiIntegerExtraData;
    spNamed->SetName("x");
    EXPECT_FALSE(spNode->AddExtraData("y", spNamed));
    EXPECT_FALSE(spNode->AddExtraData(nullptr));

    const uint32_t uiCapacity = spNode->GetExtraDataCapacity();
    EXPECT_TRUE(spNode->RemoveExtraData("b"));
    EXPECT_FALSE(spNode->RemoveExtraData("b"));
    EXPECT_EQ(Names(*spNode), (std::vector<std::string>{"a", "c"}));
    // Two entries are left, so index 2 is the first past the end. The limit is the count, not the
    // larger capacity.
    EXPECT_EQ(spNode->GetExtraDataAt(2), nullptr);
    EXPECT_FALSE(spNode->RemoveExtraDataAt(2));
    EXPECT_TRUE(spNode->RemoveExtraDataAt(0));
    EXPECT_EQ(Names(*spNode), (std::vector<std::string>{"c"}));
    EXPECT_EQ(spNode->GetExtraDataCapacity(), uiCapacity); // removal never shrinks it

    // One entry is still held, so a size of 0 is refused. A size of 10 is taken exactly, and "c"
    // must survive the change.
    EXPECT_FALSE(spNode->SetExtraDataSize(0));
    EXPECT_TRUE(spNode->SetExtraDataSize(10));
    EXPECT_EQ(spNode->GetExtraDataCapacity(), 10u);
    EXPECT_STREQ(spNode->GetExtraData("c")->GetName(), "c");
    spNode->RemoveAllExtraData();
    EXPECT_EQ(spNode->GetExtraDataCount(), 0u);
    // Unlike the single removals above, removing everything also gives up the capacity.
    EXPECT_EQ(spNode->GetExtraDataCapacity(), 0u);
}

TEST_F(ObjectNETTest, UnnamedExtraDataGetsGeneratedNames)
{
    NiPointer<NifTestNode> spNode = new NifTestNode;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(spNode->AddExtraData(new NiIntegerExtraData(i)));
    // The generated name is the class name with "ExtraData" shortened to "ED", then a three-digit
    // number.
    EXPECT_EQ(Names(*spNode),
              (std::vector<std::string>{"NiIntegerED000", "NiIntegerED001", "NiIntegerED002"}));
    // The number goes on across classes: three entries are already there, so the first string
    // object gets 003, not 000.
    EXPECT_TRUE(spNode->AddExtraData(new NiStringExtraData("s")));
    EXPECT_NE(spNode->GetExtraData("NiStringED003"), nullptr);
    // The plain class has "ExtraData" after "Ni".
    EXPECT_TRUE(spNode->AddExtraData(new NiExtraData));
    EXPECT_NE(spNode->GetExtraData("NiED004"), nullptr);
}

TEST_F(ObjectNETTest, ControllerChain)
{
    NiPointer<NifTestNode> spNode = new NifTestNode;
    NiPointer<NifTestController> spC1 = new NifTestController;
    NiPointer<NifTestController> spC2 = new NifTestController;
    NiPointer<NifTestController> spC3 = new NifTestController;
    // Each call puts its controller at the head, so adding in reverse gives the chain spC1, spC2,
    // spC3.
    spNode->PrependController(spC3);
    spNode->PrependController(spC2);
    spNode->PrependController(spC1);
    // Linking spC2 again would point it at spC1, which already points at spC2, and so close a
    // loop.
    spNode->PrependController(spC2); // already there: nothing
    EXPECT_EQ(spNode->GetControllers(), spC1);
    EXPECT_EQ(spC1->GetNext(), spC2);
    EXPECT_EQ(spC2->GetNext(), spC3);
    // All three controllers match this type; the one nearest the head is returned.
    EXPECT_EQ(spNode->GetController(&NifTestController::ms_RTTI), spC1);
    EXPECT_EQ(spNode->GetController(&NiExtraData::ms_RTTI), nullptr);

    NiPointer<NifTestController> spStranger = new NifTestController;
    spNode->RemoveController(spStranger);
    EXPECT_EQ(spNode->GetControllers(), spC1);

    spNode->RemoveController(spC1);
    EXPECT_EQ(spNode->GetControllers(), spC2);
    // A removed controller has its own link cleared, so it no longer leads into the chain it left.
    EXPECT_EQ(spC1->GetNext(), nullptr);
    spNode->RemoveController(spC3);
    EXPECT_EQ(spC2->GetNext(), nullptr);

    spNode->RemoveAllControllers();
    EXPECT_EQ(spNode->GetControllers(), nullptr);
    // Only the local pointer is left, which shows that the chain gave back its reference.
    EXPECT_EQ(spC2->GetRefCount(), 1u);
}

TEST_F(ObjectNETTest, CloneNamesByCopyType)
{
    NiPointer<NifTestNode> spNode = new NifTestNode("Box");
    spNode->AddExtraData("tag", new NiStringExtraData("t"));
    struct Case
    {
        uint32_t uiCopyType;
        const char* pcExpected;
    };
    // Type 1 copies the name, type 2 adds the append character, and 7 is handled like 0: the clone
    // gets no name.
    for (const Case& kCase : {Case{0, nullptr}, Case{1, "Box"}, Case{2, "Box$"}, Case{7, nullptr}})
    {
        // The copy type is set on construction and the process remembers the clones it made, so
        // each case uses a new one.
        CloningProcess kCloning(kCase.uiCopyType, '$');
        NiObjectPtr spClone = spNode->Clone(kCloning);
        NifTestNode* pkClone = static_cast<NifTestNode*>(static_cast<NiObject*>(spClone));
        if (kCase.pcExpected)
            EXPECT_STREQ(pkClone->GetName(), kCase.pcExpected);
        else
            EXPECT_EQ(pkClone->GetName(), nullptr);
        // Extra data is cloned (not shared) and keeps its name.
        ASSERT_EQ(pkClone->GetExtraDataCount(), 1u);
        EXPECT_NE(pkClone->GetExtraDataAt(0), spNode->GetExtraDataAt(0));
        EXPECT_STREQ(pkClone->GetExtraDataAt(0)->GetName(), "tag");
    }
    // The default process carries no names.
    NiObjectPtr spPlain = spNode->Clone();
    EXPECT_EQ(static_cast<NifTestNode*>(static_cast<NiObject*>(spPlain))->GetName(), nullptr);
}

TEST_F(ObjectNETTest, EqualityLooksAtNameExtraDataAndControllers)
{
    NiPointer<NifTestNode> spA = new NifTestNode("A");
    NiPointer<NifTestNode> spB = new NifTestNode("A");
    EXPECT_TRUE(spA->IsEqual(spB));
    EXPECT_FALSE(spA->IsEqual(nullptr));
    spB->SetName("B");
    EXPECT_FALSE(spA->IsEqual(spB));
    // The name is put back so that the extra data is the only difference in the next check.
    spB->SetName("A");
    spA->AddExtraData("x", new NiIntegerExtraData(1));
    EXPECT_FALSE(spA->IsEqual(spB));
    // A separate object with the same name and value makes the nodes equal again, so extra data is
    // compared by content, not by address.
    spB->AddExtraData("x", new NiIntegerExtraData(1));
    EXPECT_TRUE(spA->IsEqual(spB));
    NiPointer<NifTestController> spC = new NifTestController;
    // Setting the target also attaches the controller to that node, which is why spA now differs
    // from spB.
    spC->SetTarget(spA);
    EXPECT_FALSE(spA->IsEqual(spB));
    NiPointer<NifTestController> spD = new NifTestController;
    spD->SetTarget(spB);
    EXPECT_TRUE(spA->IsEqual(spB));
}

TEST_F(ObjectNETTest, LoadingDropsVertexWeightsAndEmptyNames)
{
    NiPointer<NifTestNode> spNode = new NifTestNode("");
    spNode->AddExtraData("w", new NiVertWeightsExtraData);
    spNode->AddExtraData("keep", new NiStringExtraData("k"));
    // Sorted by name the list is "keep", "w", "w2". The two weight entries are neighbours, so
    // dropping one must not skip the other.
    spNode->AddExtraData("w2", new NiVertWeightsExtraData);
    NiObjectPtr spCopy = NifStream::DuplicateViaMemory(spNode);
    NifTestNode* pkCopy = NiDynamicCast(NifTestNode, spCopy);
    ASSERT_NE(pkCopy, nullptr);
    // The source has an empty name, not a null one; that difference does not survive loading.
    EXPECT_EQ(pkCopy->GetName(), nullptr);
    EXPECT_EQ(Names(*pkCopy), (std::vector<std::string>{"keep"}));
}

TEST_F(ObjectNETTest, ViewerLinesIncludeExtraDataAndControllers)
{
    NiPointer<NifTestNode> spNode = new NifTestNode("Box");
    spNode->AddExtraData("v", new NiIntegerExtraData(4));
    NiPointer<NifTestController> spC = new NifTestController;
    spC->SetTarget(spNode);
    NiViewerStringsArray kLines(0, 8);
    spNode->GetViewerStrings(&kLines);
    std::vector<std::string> kText;
    for (uint32_t i = 0; i < kLines.GetSize(); ++i)
    {
        kText.push_back(kLines.GetAt(i));
        // The caller owns each line, so it is copied into kText before its array is freed.
        delete[] kLines.GetAt(i);
    }
    auto Has = [&](const std::string& s)
    { return std::find(kText.begin(), kText.end(), s) != kText.end(); };
    EXPECT_TRUE(Has("--- NiObjectNET ---"));
    EXPECT_TRUE(Has("m_pcName = Box"));
    EXPECT_TRUE(Has("m_iValue = 4"));
    EXPECT_TRUE(Has("--- NiTimeController ---"));
    // Only the target was set on spC, so these three lines show the state a new controller starts
    // with.
    EXPECT_TRUE(Has("cycle type = CLAMP"));
    EXPECT_TRUE(Has("anim type = APP_TIME"));
    EXPECT_TRUE(Has("Active = true"));
}
