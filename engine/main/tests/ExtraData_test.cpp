/*
 * Checks extra data objects on their own and attached to a node or property: comparison, cloning,
 * value setters, viewer text, and saving and loading through memory. The tests of old formats
 * build a file image byte by byte, load it with NifStream and look at what the owner object ends
 * up holding. The fixture calls EnsureTestClasses before each test, ahead of any streaming.
 * Objects made here are held by smart pointers, since nodes, clones and tests share them by
 * reference count.
 */
#include "StreamTestSupport.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiBinaryExtraData.h"
#include "engine/main/NiBooleanExtraData.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiIntegersExtraData.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NiStringsExtraData.h"
#include "engine/main/NiSwitchStringExtraData.h"
#include "engine/main/NiVectorExtraData.h"
#include "engine/main/NiVertWeightsExtraData.h"
#include "engine/main/NiViewerStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace niftest;

namespace
{
// The link value for "no object"; it ends a chain of extra data in the old layouts.
constexpr uint32_t kExtraDataNone = 0xFFFFFFFFu;

class ExtraDataTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureTestClasses(); }
};

// The texts in the array are heap strings that the caller must free, so each is copied and then
// deleted. An entry must not be null here, as std::string cannot be built from a null pointer.
std::vector<std::string> ViewerLines(NiObject* pkObject)
{
    NiViewerStringsArray kLines(0, 8);
    pkObject->GetViewerStrings(&kLines);
    std::vector<std::string> kText;
    for (uint32_t i = 0; i < kLines.GetSize(); ++i)
    {
        kText.push_back(kLines.GetAt(i));
        delete[] kLines.GetAt(i);
    }
    return kText;
}
} // namespace

TEST_F(ExtraDataTest, EveryClassSurvivesSavingCloningAndComparing)
{
    // The zero in the middle and the 255 show that the data is handled by its size, not as text
    // that ends at a zero.
    const uint8_t aucBytes[] = {1, 2, 3, 0, 255};
    const float afFloats[] = {1.5f, -2.0f};
    const int32_t aiInts[] = {7, -8, 9};
    // The null entry must come back as null, which is checked at the end of the test.
    const char* const apcTexts[] = {"one", nullptr, "three"};
    std::vector<NiExtraDataPtr> kSamples = {
        new NiBinaryExtraData(5, aucBytes),
        new NiBooleanExtraData(true),
        new NiColorExtraData(NiColorA(0.1f, 0.2f, 0.3f, 0.4f)),
        new NiFloatExtraData(2.5f),
        new NiFloatsExtraData(2, afFloats),
        new NiIntegerExtraData(-42),
        new NiIntegersExtraData(3, aiInts),
        new NiStringExtraData("text"),
        new NiStringsExtraData(3, apcTexts),
        new NiSwitchStringExtraData(3, apcTexts, 2),
        new NiVectorExtraData(1.0f, 2.0f, 3.0f, 4.0f),
        new NiExtraData,
    };
    NiPointer<NifTestNode> spNode = new NifTestNode("holder");
    // The samples are made without names and are looked up by name later. The generated names
    // carry a shortened class name and the position: the ninth sample, at index 8, is
    // "NiStringsED008".
    for (NiExtraData* pkData : kSamples)
        ASSERT_TRUE(spNode->AddExtraData(pkData));

    NiObjectPtr spCopy = NifStream::DuplicateViaMemory(spNode);
    NifTestNode* pkCopy = NiDynamicCast(NifTestNode, spCopy);
    ASSERT_NE(pkCopy, nullptr);
    ASSERT_EQ(pkCopy->GetExtraDataCount(), kSamples.size());
    for (NiExtraData* pkData : kSamples)
    {
        // Looked up by name, so the check does not depend on the order in which the copy holds its
        // extra data.
        NiExtraData* pkLoaded = pkCopy->GetExtraData(pkData->GetName());
        ASSERT_NE(pkLoaded, nullptr) << pkData->GetName();
        // The exact class is compared first, so a sample that came back as another class is
        // reported as such and not just as unequal.
        EXPECT_EQ(pkLoaded->GetRTTI(), pkData->GetRTTI()) << pkData->GetName();
        EXPECT_TRUE(pkLoaded->IsEqual(pkData)) << pkData->GetName();

        NiObjectPtr spClone = pkData->Clone();
        EXPECT_TRUE(static_cast<NiObject*>(spClone)->IsEqual(pkData)) << pkData->GetName();
    }
    // Compares the whole node as well, which takes in what the node itself adds to the comparison.
    EXPECT_TRUE(pkCopy->IsEqual(spNode));

    auto* pkStrings = static_cast<NiStringsExtraData*>(pkCopy->GetExtraData("NiStringsED008"));
    ASSERT_NE(pkStrings, nullptr);
    // A null text must not turn into an empty one on the way through the file.
    EXPECT_EQ(pkStrings->GetValue(1), nullptr);
    EXPECT_STREQ(pkStrings->GetValue(2), "three");
}

TEST_F(ExtraDataTest, EqualityComparesValuesOnly)
{
    NiPointer<NiBooleanExtraData> spA = new NiBooleanExtraData(true);
    NiPointer<NiBooleanExtraData> spB = new NiBooleanExtraData(true);
    spA->SetName("a");
    spB->SetName("b");
    // The names "a" and "b" differ, yet the objects are equal because the value is the same.
    EXPECT_TRUE(spA->IsEqual(spB));
    spB->SetValue(false);
    EXPECT_FALSE(spA->IsEqual(spB));
    NiPointer<NiIntegerExtraData> spInt = new NiIntegerExtraData(1);
    // Objects of different classes are unequal, whatever their values.
    EXPECT_FALSE(spA->IsEqual(spInt));

    const uint8_t aucX[] = {1, 2};
    const uint8_t aucY[] = {1, 3};
    NiPointer<NiBinaryExtraData> spX = new NiBinaryExtraData(2, aucX);
    NiPointer<NiBinaryExtraData> spY = new NiBinaryExtraData(2, aucY);
    EXPECT_FALSE(spX->IsEqual(spY));
    spY->SetData(2, aucX);
    EXPECT_TRUE(spX->IsEqual(spY));

    // Plain extra data compares names.
    NiPointer<NiExtraData> spP = new NiExtraData("p");
    NiPointer<NiExtraData> spQ = new NiExtraData("q");
    EXPECT_FALSE(spP->IsEqual(spQ));
    spQ->SetName("p");
    EXPECT_TRUE(spP->IsEqual(spQ));
}

TEST_F(ExtraDataTest, ArraySetters)
{
    const float afValues[] = {1.0f, 2.0f};
    NiPointer<NiFloatsExtraData> spFloats = new NiFloatsExtraData(2, afValues);
    EXPECT_TRUE(spFloats->SetValue(1, 5.0f));
    // Valid indices run from 0 to count - 1, so 2 is refused in an array of two and nothing is
    // written.
    EXPECT_FALSE(spFloats->SetValue(2, 5.0f));
    EXPECT_EQ(spFloats->GetValue(1), 5.0f);
    // Reading past the end gives 0 instead of touching memory outside the array.
    EXPECT_EQ(spFloats->GetValue(9), 0.0f);
    // A count of 0 drops the array even though the source pointer is not null.
    spFloats->SetArray(0, afValues);
    EXPECT_EQ(spFloats->GetCount(), 0u);
    EXPECT_EQ(spFloats->GetArray(), nullptr);

    const char* const apcTexts[] = {"a", "b", "c"};
    struct Case
    {
        int32_t iIndex;
        int32_t iExpected;
    };
    // An index is kept only from 0 to count - 1. With three texts, 2 stays 2, while 3, 5 and -2
    // all become -1, the value for "none selected".
    for (const Case& kCase : {Case{5, -1}, Case{3, -1}, Case{-2, -1}, Case{0, 0}, Case{2, 2}})
    {
        NiPointer<NiSwitchStringExtraData> spSwitch =
            new NiSwitchStringExtraData(3, apcTexts, kCase.iIndex);
        EXPECT_EQ(spSwitch->GetIndex(), kCase.iExpected) << kCase.iIndex;
    }
    // With no texts there is no valid index, so even 0 becomes -1.
    NiPointer<NiSwitchStringExtraData> spEmpty = new NiSwitchStringExtraData(0, apcTexts, 0);
    EXPECT_EQ(spEmpty->GetIndex(), -1);
    EXPECT_EQ(spEmpty->GetCount(), 0u);
}

TEST_F(ExtraDataTest, CloningSharesPlainExtraData)
{
    NiPointer<NifTestNode> spNode = new NifTestNode("n");
    NiPointer<NiExtraData> spPlain = new NiExtraData("plain");
    spNode->AddExtraData(spPlain);
    // Taken after the node has added the object, so the node's own reference is already included
    // and the clone must add exactly one.
    const uint32_t uiRefs = spPlain->GetRefCount();
    NiObjectPtr spClone = spNode->Clone();
    NifTestNode* pkClone = static_cast<NifTestNode*>(static_cast<NiObject*>(spClone));
    // The clone holds the same object and not a copy, so a change made through one node shows in
    // the other.
    EXPECT_EQ(pkClone->GetExtraData("plain"), spPlain);
    EXPECT_EQ(spPlain->GetRefCount(), uiRefs + 1);
}

TEST_F(ExtraDataTest, OldFilesChainExtraDataAndTurnBytesIntoBinaryData)
{
    // 4.2.2.0: the owner links the first extra data object; each links the next and carries a
    // byte count. A plain NiExtraData with bytes becomes NiBinaryExtraData; the colour has no
    // alpha in this version.
    Bytes k;
    k.Line("Devazive File Format, Version 4.2.2.0")
        .U32(NifStream::MakeVersion(4, 2, 2, 0))
        .U32(3);
    // In this version every block starts with its class name. The link 1 after the owner's name
    // points to the second block, the head of the chain.
    k.Str("NifTestProp").Str("owner").U32(1).U32(kExtraDataNone).I32(0);
    // Links on to block 2 and carries 6 bytes, which are the reason for the conversion to binary
    // data.
    k.Str("NiExtraData").U32(2).U32(6).Raw("abcdef", 6);
    // Ends the chain, has no bytes and stores only three floats.
    k.Str("NiColorExtraData").U32(kExtraDataNone).U32(0).F32(0.25f).F32(0.5f).F32(0.75f);
    // The top-level list: one root, object 0. Both extra data objects are reached only through the
    // owner.
    k.U32(1).U32(0);
    NifStream kIn;
    ASSERT_TRUE(LoadBytes(kIn, k.m_k)) << kIn.GetLastErrorMessage();
    NifTestProp* pkOwner = NiDynamicCast(NifTestProp, kIn.GetObjectAt(0));
    ASSERT_NE(pkOwner, nullptr);
    ASSERT_EQ(pkOwner->GetExtraDataCount(), 2u);

    // The files hold no names for these objects. The name found here uses the class after the
    // conversion, NiBinary, and the position 0 in the chain.
    auto* pkBinary = NiDynamicCast(NiBinaryExtraData, pkOwner->GetExtraData("NiBinaryED000"));
    ASSERT_NE(pkBinary, nullptr);
    ASSERT_EQ(pkBinary->GetSize(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pkBinary->GetData()), 6), "abcdef");

    auto* pkColor = NiDynamicCast(NiColorExtraData, pkOwner->GetExtraData("NiColorED001"));
    ASSERT_NE(pkColor, nullptr);
    // The missing alpha is filled in as 1.
    EXPECT_EQ(pkColor->GetValue(), NiColorA(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(ExtraDataTest, OldVectorAndVertexWeightLayouts)
{
    // 5.0.0.1: named extra data has no name field yet; a vector has three floats; vertex
    // weights carry values that are dropped, and so is the object.
    Bytes k;
    // This version lists the class names in the header and gives each object an index into them,
    // so the blocks below do not start with a class name.
    k.Header(NifStream::MakeVersion(5, 0, 0, 1),
             {"NifTestProp", "NiVectorExtraData", "NiVertWeightsExtraData"}, {0, 1, 2});
    k.Str("owner").U32(1).U32(kExtraDataNone).I32(0);
    k.U32(2).U32(0).F32(1).F32(2).F32(3);
    // The last block of the chain. Its values are thrown away but must still be read in full, or
    // the top-level list behind them would be read from the wrong place.
    k.U32(kExtraDataNone).U32(0).U32(2).U32(11).U32(12);
    k.U32(1).U32(0);
    NifStream kIn;
    ASSERT_TRUE(LoadBytes(kIn, k.m_k)) << kIn.GetLastErrorMessage();
    NifTestProp* pkOwner = NiDynamicCast(NifTestProp, kIn.GetObjectAt(0));
    ASSERT_NE(pkOwner, nullptr);
    // Of the two chained objects only the vector is left.
    ASSERT_EQ(pkOwner->GetExtraDataCount(), 1u);
    auto* pkVector = NiDynamicCast(NiVectorExtraData, pkOwner->GetExtraDataAt(0));
    ASSERT_NE(pkVector, nullptr);
    EXPECT_EQ(pkVector->GetValue()[2], 3.0f);
    // The fourth component is not in the file and becomes 0.
    EXPECT_EQ(pkVector->GetValue()[3], 0.0f);
}

TEST_F(ExtraDataTest, VertexWeightsSaveAnEmptyBlock)
{
    NiPointer<NiVertWeightsExtraData> spWeights = new NiVertWeightsExtraData;
    spWeights->SetName("w");
    NifStream kOut;
    kOut.InsertObject(spWeights);
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    ASSERT_TRUE(kOut.SaveToMemory(spBuffer, uiSize));
    Bytes kExpected;
    // The whole file is compared: the header, no bytes at all for the object, then a top-level
    // list with object 0. Even the name "w" is not written.
    kExpected.Header(NifStream::kCurrentVersion, {"NiVertWeightsExtraData"}, {0}).U32(1).U32(0);
    EXPECT_EQ(std::vector<uint8_t>(spBuffer.get(), spBuffer.get() + uiSize), kExpected.m_k);

    NifStream kIn;
    ASSERT_TRUE(kIn.LoadFromMemory(spBuffer.get(), uiSize));
    // The object still comes back with its class, which the header's class table provides.
    EXPECT_NE(NiDynamicCast(NiVertWeightsExtraData, kIn.GetObjectAt(0)), nullptr);
}

TEST_F(ExtraDataTest, ViewerLines)
{
    const float afValues[] = {0.5f, 2.0f};
    NiPointer<NiFloatsExtraData> spFloats = new NiFloatsExtraData(2, afValues);
    spFloats->SetName("f");
    EXPECT_EQ(ViewerLines(spFloats).back(), "m_pfValue[1] = 2");
    const std::vector<std::string> kLines = ViewerLines(spFloats);
    // Searched for anywhere in the list, so the test does not fix the order of the lines from the
    // base classes. Only the last line is checked by position.
    EXPECT_NE(std::find(kLines.begin(), kLines.end(), "m_pcName = f"), kLines.end());
    EXPECT_NE(std::find(kLines.begin(), kLines.end(), "--- NiFloatsExtraData ---"), kLines.end());

    NiPointer<NiVectorExtraData> spVector = new NiVectorExtraData(1, 2, 3);
    // The constructor with three values leaves the fourth at 0.
    EXPECT_EQ(ViewerLines(spVector).back(), "Vector = (1.000,2.000,3.000,0.000)");
    NiPointer<NiSwitchStringExtraData> spSwitch = new NiSwitchStringExtraData;
    // A default object has no selected text, hence -1.
    EXPECT_EQ(ViewerLines(spSwitch).back(), "m_iIndex = -1");
}
