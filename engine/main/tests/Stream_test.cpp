/*
 * Tests how NifStream saves, loads and copies object graphs, and how GeometryDataBlock hands out
 * its bytes. SampleGraph builds a small graph in memory and SampleFile spells out by hand the
 * bytes it must save to, so writer and reader are held to a fixed layout and not only to each
 * other. The other load tests build files with Bytes, pass them to LoadBytes and check the error
 * number, the message or the resulting objects. Tests of damaged files also compare the number of
 * live objects before and after, which shows whether a load left something behind. Tests that need
 * the test classes use the StreamTest fixture, which registers them first.
 */
#include "StreamTestSupport.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/GeometryDataBlock.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiTArray.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace niftest;

namespace
{
// The link value for "no object". Zero cannot serve, because 0 is the id of the first object in
// the file.
constexpr uint32_t kStreamNone = 0xFFFFFFFFu;
// The bytes in SampleFile and the hand-made current-version files assume the layout of this
// version. If kCurrentVersion moves on, those bytes and the "too new" case in HeaderErrors have to
// be checked with it.
const uint32_t kV10_2 = NifStream::kCurrentVersion;

// Loading finds a class by the name stored in the file, so the test classes must be registered
// before a test body runs. SetUp runs before each test, which is fine because the registration
// itself happens only once.
class StreamTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureTestClasses(); }
};

// Two roots sharing one property; the first has a child, an extra data object and a
// controller.
struct SampleGraph
{
    NiPointer<NifTestNode> spA = new NifTestNode("A");
    NiPointer<NifTestNode> spB = new NifTestNode("B");
    NiPointer<NifTestNode> spC = new NifTestNode("C");
    NiPointer<NifTestProp> spP = new NifTestProp(5);
    NiPointer<NifTestController> spCtl = new NifTestController;

    // Links the objects so that each kind of link occurs: child, shared property, extra data and
    // controller. The values set here reappear in SampleFile, so a change to one needs the same
    // change in the other.
    SampleGraph()
    {
        spA->m_iValue = 7;
        spA->AddChild(spC);
        spA->SetProperty(spP);
        spB->SetProperty(spP);
        spP->SetName("P");
        // The name is given here and not to the constructor; it is the "n" that SampleFile expects
        // at the start of the extra data record.
        spA->AddExtraData("n", new NiIntegerExtraData(3));
        spCtl->SetLoKeyTime(0.0f);
        spCtl->SetHiKeyTime(2.0f);
        // Setting the target is also what puts the controller into A's chain; no other call links
        // the two. A's record therefore names object 2 as its controller, and the controller's
        // record names object 0 as its target.
        spCtl->SetTarget(spA);
    }
};

// The file SampleGraph is saved as: objects A, n, ctl, C, P, B in registration order.
std::vector<uint8_t> SampleFile()
{
    Bytes k;
    // The second list holds one class index per object: 0, 1, 2, 0, 3, 0 makes objects 0, 3 and 5
    // (A, C and B) NifTestNodes. The ids follow A's links in the order its record stores them:
    // extra data 1, controller 2, child 3, property 4. B comes last as 5, since P already has an
    // id when B refers to it.
    k.Header(kV10_2, {"NifTestNode", "NiIntegerExtraData", "NifTestController", "NifTestProp"},
             {0, 1, 2, 0, 3, 0});
    // A: name, extra data list, controller, value, children, property
    k.Str("A").U32(1).U32(1).U32(2).I32(7).U32(1).U32(3).U32(4);
    // n
    k.Str("n").I32(3);
    // ctl: next, flags, frequency, phase, low and high key time, target
    k.U32(kStreamNone).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(2.0f).U32(0);
    // C
    k.Str("C").U32(0).U32(kStreamNone).I32(0).U32(0).U32(kStreamNone);
    // P
    k.Str("P").U32(0).U32(kStreamNone).I32(5);
    // B
    k.Str("B").U32(0).U32(kStreamNone).I32(0).U32(0).U32(4);
    // top-level objects
    k.U32(2).U32(0).U32(5);
    // The last values written are the top-level list: a count of 2, then ids 0 and 5 for A and B.
    // Objects reached only through links are not in it.
    return k.m_k;
}

// Uses EXPECT and not ASSERT, because a fatal GoogleTest assertion can only stand in a function
// that returns void. The bytes are copied into the vector before spBuffer releases them.
std::vector<uint8_t> SaveToBytes(NifStream& kStream)
{
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    EXPECT_TRUE(kStream.SaveToMemory(spBuffer, uiSize));
    return std::vector<uint8_t>(spBuffer.get(), spBuffer.get() + uiSize);
}
} // namespace

TEST(NifVersion, PacksDottedParts)
{
    EXPECT_EQ(NifStream::ParseVersion("10.2.0.0"), 0x0A020000u);
    EXPECT_EQ(NifStream::ParseVersion("3.3.0.11"), 0x0303000Bu);
    EXPECT_EQ(NifStream::ParseVersion("5.0.0.1"), NifStream::MakeVersion(5, 0, 0, 1));
    EXPECT_EQ(NifStream::ParseVersion("4.2"), 0x04020000u);
}

TEST_F(StreamTest, SavesTheGraphByteForByteAndReadsItBack)
{
    SampleGraph kGraph;
    NifStream kOut;
    kOut.InsertObject(kGraph.spA);
    kOut.InsertObject(kGraph.spB);
    const std::vector<uint8_t> kSaved = SaveToBytes(kOut);
    // Fatal on purpose: the rest of the test reads kSaved, and its results would mean little if
    // the bytes were already wrong.
    ASSERT_EQ(kSaved, SampleFile());

    NifStream kIn;
    ASSERT_TRUE(LoadBytes(kIn, kSaved)) << kIn.GetLastErrorMessage();
    EXPECT_EQ(kIn.GetLastError(), 0u);
    EXPECT_EQ(kIn.GetFileVersion(), kV10_2);
    ASSERT_EQ(kIn.GetObjectCount(), 2u);
    NifTestNode* pkA = NiDynamicCast(NifTestNode, kIn.GetObjectAt(0));
    NifTestNode* pkB = NiDynamicCast(NifTestNode, kIn.GetObjectAt(1));
    ASSERT_TRUE(pkA && pkB);
    EXPECT_TRUE(pkA->IsEqual(kGraph.spA));
    EXPECT_TRUE(pkB->IsEqual(kGraph.spB));
    // The shared property was written once and is shared again.
    EXPECT_NE(pkA->GetProperty(), nullptr);
    // IsEqual compares contents and would not show two equal copies of P. Comparing the pointers
    // proves that both links to id 4 lead to one object.
    EXPECT_EQ(pkA->GetProperty(), pkB->GetProperty());
    ASSERT_NE(pkA->GetControllers(), nullptr);
    EXPECT_EQ(pkA->GetControllers()->GetTarget(), pkA);
    EXPECT_STREQ(pkA->GetExtraDataAt(0)->GetName(), "n");

    // Written again, the objects give the same file.
    NifStream kAgain;
    // pkA and pkB are plain pointers to objects that kIn loaded, so kIn has to stay alive while
    // they are used here.
    kAgain.InsertObject(pkA);
    kAgain.InsertObject(pkB);
    EXPECT_EQ(SaveToBytes(kAgain), kSaved);
}

TEST_F(StreamTest, FileRoundTripAndMissingFile)
{
    // A folder of this process's own: two runs of the tests at once must not share the file.
    const std::filesystem::path kDir = std::filesystem::temp_directory_path() /
                                       ("tamber_nif_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(kDir);
    const std::string kPath = (kDir / "sample.nif").string();

    SampleGraph kGraph;
    NifStream kOut;
    kOut.InsertObject(kGraph.spA);
    kOut.InsertObject(kGraph.spB);
    ASSERT_TRUE(kOut.SaveFile(kPath));

    NifStream kIn;
    ASSERT_TRUE(kIn.LoadFile(kPath)) << kIn.GetLastErrorMessage();
    EXPECT_EQ(kIn.GetObjectCount(), 2u);
    EXPECT_EQ(kIn.GetFilePath(), kPath);

    NifStream kMissing;
    EXPECT_FALSE(kMissing.LoadFile((kDir / "missing.nif").string()));
    EXPECT_EQ(kMissing.GetLastError(), 1u);
    EXPECT_EQ(kMissing.GetLastErrorMessage(), "Cannot open file.");
    std::filesystem::remove_all(kDir);
}

TEST_F(StreamTest, SaveReportsFailedWrites)
{
    SampleGraph kGraph;
    const size_t uiSize = SampleFile().size();
    // The limits fail the save at the first byte, after 10 bytes, and at the very last byte. The
    // size comes from SampleFile, which matches the real output only while both A and B are
    // inserted, as they are here.
    for (uint32_t uiLimit : {0u, 10u, static_cast<uint32_t>(uiSize - 1)})
    {
        NifStream kOut;
        kOut.InsertObject(kGraph.spA);
        kOut.InsertObject(kGraph.spB);
        FailingStream kSink(uiLimit);
        EXPECT_FALSE(kOut.Save(kSink)) << uiLimit;
    }
    NifStream kOut;
    kOut.InsertObject(kGraph.spA);
    // The counter-check: with more room than the graph needs, the same sink lets the save succeed,
    // so the failures above come from the limit and not from the sink itself.
    FailingStream kEnough(100000);
    EXPECT_TRUE(kOut.Save(kEnough));

    NifStream kNoFolder;
    kNoFolder.InsertObject(kGraph.spA);
    EXPECT_FALSE(kNoFolder.SaveFile("/nonexistent-folder-tamber/x.nif"));
}

TEST_F(StreamTest, HeaderErrors)
{
    struct Case
    {
        const char* pcName;
        std::vector<uint8_t> kBytes;
        uint32_t uiError;
        const char* pcText;
    };
    const std::vector<Case> kCases = {
        {"not nif", Bytes().Line("Some other file").U32(kV10_2).m_k, 2, "Not a NIF file"},
        {"too old",
         Bytes().Line("X File Format").U32(NifStream::MakeVersion(3, 3, 0, 10)).U32(0).m_k, 3,
         "NIF version is too old."},
        {"too new", Bytes().Line("X File Format").U32(NifStream::MakeVersion(10, 2, 0, 1)).m_k, 4,
         "Unknown NIF version."},
        {"user version", Bytes().Line("X File Format").U32(kV10_2).U32(1).U32(0).m_k, 4,
         "Unknown NIF user defined version."},
        {"unknown class", Bytes().Header(kV10_2, {"NiFooBar"}, {0}).U32(0).m_k, 5,
         "NiFooBar: cannot find create function."},
        {"old unknown class",
         Bytes()
             .Line("File Format")
             .U32(NifStream::MakeVersion(4, 0, 0, 2))
             .U32(1)
             .Str("NiFooBar")
             .m_k,
         5, "NiFooBar: cannot find create function."},
    };
    for (const Case& kCase : kCases)
    {
        NifStream kIn;
        EXPECT_FALSE(LoadBytes(kIn, kCase.kBytes)) << kCase.pcName;
        EXPECT_EQ(kIn.GetLastError(), kCase.uiError) << kCase.pcName;
        EXPECT_EQ(kIn.GetLastErrorMessage(), kCase.pcText) << kCase.pcName;
        EXPECT_EQ(kIn.GetObjectCount(), 0u) << kCase.pcName;
        // A failed load leaves its error in the stream until this call, which must clear both the
        // number and the text.
        kIn.ResetLastError();
        EXPECT_EQ(kIn.GetLastError(), 0u);
        EXPECT_EQ(kIn.GetLastErrorMessage(), "");
    }
}

TEST_F(StreamTest, ReadsOlderLayouts)
{
    // 4.0.0.2: no class table, each block preceded by its class name; one extra data link.
    const uint32_t kV4 = NifStream::MakeVersion(4, 0, 0, 2);
    Bytes kOld;
    kOld.Line("Devazive File Format, Version 4.0.0.2").U32(kV4).U32(2);
    // The values in order: name, one extra data link, controller, value 9, child count 1, child id
    // 1, property. In this layout the extra data is a single link, so "none" is kStreamNone; the
    // current layout stores a count there and writes 0 instead.
    kOld.Str("NifTestNode").Str("Root").U32(kStreamNone).U32(kStreamNone).I32(9).U32(1).U32(1).U32(kStreamNone);
    kOld.Str("NifTestNode").Str("Kid").U32(kStreamNone).U32(kStreamNone).I32(1).U32(0).U32(kStreamNone);
    // One top-level object, id 0. Kid is id 1 and is reached only through Root.
    kOld.U32(1).U32(0);
    NifStream kIn;
    ASSERT_TRUE(LoadBytes(kIn, kOld.m_k)) << kIn.GetLastErrorMessage();
    NifTestNode* pkRoot = NiDynamicCast(NifTestNode, kIn.GetObjectAt(0));
    ASSERT_NE(pkRoot, nullptr);
    EXPECT_STREQ(pkRoot->GetName(), "Root");
    EXPECT_EQ(pkRoot->m_iValue, 9);
    ASSERT_EQ(pkRoot->GetChildCount(), 1u);
    EXPECT_STREQ(static_cast<NifTestNode*>(pkRoot->GetChild(0))->GetName(), "Kid");

    // 5.0.0.1: a class table but no block table.
    Bytes kMid;
    // The record that follows still has the single extra data link, so the first kStreamNone is a
    // link and not a count.
    kMid.Header(NifStream::MakeVersion(5, 0, 0, 1), {"NifTestProp"}, {0});
    kMid.Str("P").U32(kStreamNone).U32(kStreamNone).I32(4).U32(1).U32(0);
    NifStream kIn2;
    ASSERT_TRUE(LoadBytes(kIn2, kMid.m_k)) << kIn2.GetLastErrorMessage();
    EXPECT_EQ(static_cast<NifTestProp*>(kIn2.GetObjectAt(0))->m_iValue, 4);
}

TEST_F(StreamTest, BlockIdsOfMiddleVersionsAreRead)
{
    // From 5.0.0.6 up to 10.1.0.113 every object starts with a u32 block id.
    Bytes k;
    // After the version come user version 0 and an object count of 1. The class table and the
    // object's class index follow, then the block table, and only then the object.
    k.Line("File Format").U32(NifStream::MakeVersion(10, 1, 0, 0)).U32(0).U32(1);
    k.U16(1).Str("NifTestProp").U16(0);
    k.U32(1).U32(16); // one block of 16 bytes
    // The leading 1 is the block id, and the record proper starts with the name. A reader that
    // skipped the id step would take 1 as the length of the name and lose its place in the file.
    k.U32(1).Str("P").U32(0).U32(kStreamNone).I32(8);
    k.U32(1).U32(0);
    NifStream kIn;
    ASSERT_TRUE(LoadBytes(kIn, k.m_k)) << kIn.GetLastErrorMessage();
    EXPECT_EQ(static_cast<NifTestProp*>(kIn.GetObjectAt(0))->m_iValue, 8);
    // Block ids start at 1: the only entry of the table is block 1, with 16 bytes, and asking for
    // block 2 gives null.
    ASSERT_NE(kIn.GetBlockAt(1), nullptr);
    EXPECT_EQ(kIn.GetBlockAt(1)->GetSize(), 16u);
    EXPECT_EQ(kIn.GetBlockID(kIn.GetBlockAt(1)), 1u);
    EXPECT_EQ(kIn.GetBlockAt(2), nullptr);
}

TEST_F(StreamTest, EmptyTopLevelLinkAndNoBlocks)
{
    Bytes k;
    k.Header(kV10_2, {"NifTestProp"}, {0}).Str("P").U32(0).U32(kStreamNone).I32(1);
    // Two top-level entries, the first empty. The empty one keeps its place, so the count is 2 and
    // object 0 of the file sits at index 1.
    k.U32(2).U32(kStreamNone).U32(0);
    NifStream kIn;
    ASSERT_TRUE(LoadBytes(kIn, k.m_k)) << kIn.GetLastErrorMessage();
    ASSERT_EQ(kIn.GetObjectCount(), 2u);
    EXPECT_EQ(kIn.GetObjectAt(0), nullptr);
    EXPECT_NE(kIn.GetObjectAt(1), nullptr);

    // The argument is null here, and the call removes the empty entry. The property then moves
    // from index 1 to index 0.
    kIn.RemoveObject(kIn.GetObjectAt(0));
    EXPECT_EQ(kIn.GetObjectCount(), 1u);
    EXPECT_NE(kIn.GetObjectAt(0), nullptr);
    kIn.RemoveAllObjects();
    EXPECT_EQ(kIn.GetObjectCount(), 0u);
}

TEST_F(StreamTest, DuplicateViaMemoryCopiesEverythingSaved)
{
    SampleGraph kGraph;
    NiObjectPtr spCopy = NifStream::DuplicateViaMemory(kGraph.spA);
    NifTestNode* pkCopy = NiDynamicCast(NifTestNode, spCopy);
    ASSERT_NE(pkCopy, nullptr);
    EXPECT_NE(pkCopy, kGraph.spA);
    // Equal contents alone would also hold if the copy pointed at the originals. The pointer
    // checks that follow show that child, property, controller and extra data were each created
    // anew.
    EXPECT_TRUE(pkCopy->IsEqual(kGraph.spA));
    EXPECT_NE(pkCopy->GetChild(0), kGraph.spC);
    EXPECT_NE(pkCopy->GetProperty(), kGraph.spP);
    EXPECT_NE(pkCopy->GetControllers(), kGraph.spCtl);
    EXPECT_NE(pkCopy->GetExtraDataAt(0), kGraph.spA->GetExtraDataAt(0));
}

TEST_F(StreamTest, NonStreamableControllersAreLeftOut)
{
    NiPointer<NifTestNode> spNode = new NifTestNode("N");
    NiPointer<NifTestController> spKept = new NifTestController;
    NiPointer<NifTestController> spSkipped = new NifTestController;
    spSkipped->m_bStreamable = false;
    spKept->SetTarget(spNode);
    // With the skipped controller at the head, the node's own link must lead past it to spKept.
    // Leaving out the head is the harder case, since the first link changes and not just a next
    // link.
    spSkipped->SetTarget(spNode); // first in the chain
    NiObjectPtr spCopy = NifStream::DuplicateViaMemory(spNode);
    NifTestNode* pkCopy = NiDynamicCast(NifTestNode, spCopy);
    ASSERT_NE(pkCopy, nullptr);
    ASSERT_NE(pkCopy->GetControllers(), nullptr);
    EXPECT_EQ(pkCopy->GetControllers()->GetNext(), nullptr);
}

namespace
{
// Shared state, because the callback is a plain function and has no object to record into. Tests
// that use it must clear it first. The pointers in it are not owning and hold only while the
// loading stream lives.
std::vector<NiObject*> g_kCallbackObjects;
void RecordingCallback(NifStream&, NiObject* pkObject)
{
    g_kCallbackObjects.push_back(pkObject);
}
} // namespace

TEST_F(StreamTest, PostLoadCallbacksSeeEachTopLevelObject)
{
    g_kCallbackObjects.clear();
    const uint32_t uiIndex = NifStream::RegisterPostLoadCallback(&RecordingCallback);
    ASSERT_NE(uiIndex, kStreamNone);
    NifStream kIn;
    ASSERT_TRUE(LoadBytes(kIn, SampleFile()));
    // Taken out before the checks below, so that a failed ASSERT among them cannot leave the
    // callback registered for later tests.
    NifStream::UnregisterPostLoadCallback(&RecordingCallback);
    ASSERT_EQ(g_kCallbackObjects.size(), 2u);
    EXPECT_EQ(g_kCallbackObjects[0], kIn.GetObjectAt(0));
    EXPECT_EQ(g_kCallbackObjects[1], kIn.GetObjectAt(1));

    // A second load after unregistering must leave the list empty, which proves that the callback
    // is really gone.
    g_kCallbackObjects.clear();
    NifStream kIn2;
    ASSERT_TRUE(LoadBytes(kIn2, SampleFile()));
    EXPECT_TRUE(g_kCallbackObjects.empty());
}

// ---- damaged files -----------------------------------------------------------------------

TEST_F(StreamTest, EveryTruncationIsRefusedCleanly)
{
    const std::vector<uint8_t> kFile = SampleFile();
    const int32_t iLiveBefore = NiRefObject::GetTotalObjectCount();
    // Runs through the lengths from 0 to one byte short of the file; the full length is left out
    // because it loads. Each stream dies at the end of its turn, so the live count after the loop
    // shows what the failed loads left behind.
    for (size_t uiSize = 0; uiSize < kFile.size(); ++uiSize)
    {
        NifStream kIn;
        std::vector<uint8_t> kPart(kFile.begin(), kFile.begin() + uiSize);
        EXPECT_FALSE(LoadBytes(kIn, kPart)) << uiSize;
        EXPECT_NE(kIn.GetLastError(), 0u) << uiSize;
        EXPECT_EQ(kIn.GetObjectCount(), 0u) << uiSize;
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLiveBefore);
}

TEST_F(StreamTest, CorruptedBytesNeverCrash)
{
    // Each byte in turn set to 0xFF, 0x80 and 0x7F: the load succeeds or fails, nothing else.
    const std::vector<uint8_t> kFile = SampleFile();
    const int32_t iLiveBefore = NiRefObject::GetTotalObjectCount();
    for (size_t i = 0; i < kFile.size(); ++i)
    {
        for (uint8_t ucValue : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x7F)})
        {
            std::vector<uint8_t> kBad = kFile;
            kBad[i] = ucValue;
            NifStream kIn;
            // Success is allowed, since many changes still give a readable file: 0x7F in the low
            // byte of A's value only turns 7 into 127. What is required is that a refused load
            // also reports an error.
            if (!LoadBytes(kIn, kBad))
            {
                EXPECT_NE(kIn.GetLastError(), 0u);
            }
        }
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLiveBefore);
}

// Each file has one value that does not fit the rest, such as a count, a length, an index or a
// link. The load must fail with kErrorBadData, keep no top-level object and leave no live object
// behind.
TEST_F(StreamTest, HostileValuesGiveTheDamageError)
{
    const std::vector<std::string> kClasses = {"NifTestProp", "NifTestNode", "NifTestController"};
    struct Case
    {
        const char* pcName;
        Bytes kBytes;
    };
    std::vector<Case> kCases;
    // A million objects are announced and the file ends there, so the count has to be checked
    // against the bytes that remain.
    kCases.push_back({"object count beyond the file",
                      Bytes().Line("File Format").U32(kV10_2).U32(0).U32(1000000)});
    // The table has three classes, so the valid indices are 0 to 2 and 7 is out of range.
    kCases.push_back({"class index", Bytes().Header(kV10_2, kClasses, {7})});
    kCases.push_back(
        {"class name length",
         Bytes().Line("File Format").U32(kV10_2).U32(0).U32(1).U16(1).U32(0x7FFFFFF0)});
    // At four bytes per size, 0x40000000 entries need 0x100000000 bytes, which wraps to 0 in 32
    // bits. A length check has to hold without that product overflowing.
    kCases.push_back(
        {"block count",
         Bytes().Line("File Format").U32(kV10_2).U32(0).U32(0).U16(0).U32(0x40000000)});
    // Here the table itself is complete, but its one entry asks for 0x10000000 bytes, 256 MiB, in
    // a file of a few dozen bytes.
    kCases.push_back({"block sizes", Bytes()
                                         .Line("File Format")
                                         .U32(kV10_2)
                                         .U32(0)
                                         .U32(0)
                                         .U16(0)
                                         .U32(1)
                                         .U32(0x10000000)
                                         .U32(0)});
    kCases.push_back({"string length", Bytes().Header(kV10_2, kClasses, {0}).U32(0x10000000)});
    // The extra data count of 1 is fine, but its link names object 5 while the file has only
    // object 0.
    kCases.push_back(
        {"link id",
         Bytes().Header(kV10_2, kClasses, {0}).Str("P").U32(1).U32(5).U32(kStreamNone).I32(0).U32(0)});
    kCases.push_back(
        {"link count",
         Bytes().Header(kV10_2, kClasses, {0}).Str("P").U32(0x20000000).U32(kStreamNone).I32(0).U32(0)});
    // The record is sound; the top-level list names object 3 of a file with one object. Links
    // outside the records need the same range check.
    kCases.push_back(
        {"top-level link",
         Bytes().Header(kV10_2, kClasses, {0}).Str("P").U32(0).U32(kStreamNone).I32(0).U32(1).U32(3)});
    kCases.push_back(
        {"top-level count",
         Bytes().Header(kV10_2, kClasses, {0}).Str("P").U32(0).U32(kStreamNone).I32(0).U32(0x10000000)});
    // A controller link that names a property, and an extra data link that names a node.
    kCases.push_back({"wrong class", Bytes()
                                         .Header(kV10_2, kClasses, {0, 0})
                                         .Str("P")
                                         .U32(0)
                                         .U32(1)
                                         .I32(0)
                                         .Str("Q")
                                         .U32(0)
                                         .U32(kStreamNone)
                                         .I32(0)
                                         .U32(1)
                                         .U32(0)});
    // P's single extra data link is id 1, which is Q. The id is in range, so only a check of the
    // linked object's class can refuse it.
    kCases.push_back({"wrong extra class", Bytes()
                                               .Header(kV10_2, kClasses, {0, 0})
                                               .Str("P")
                                               .U32(1)
                                               .U32(1)
                                               .U32(kStreamNone)
                                               .I32(0)
                                               .Str("Q")
                                               .U32(0)
                                               .U32(kStreamNone)
                                               .I32(0)
                                               .U32(1)
                                               .U32(0)});
    // A controller that is its own successor, and two that follow each other.
    kCases.push_back({"controller loop 1", Bytes()
                                               .Header(kV10_2, kClasses, {0, 2})
                                               .Str("P")
                                               .U32(0)
                                               .U32(1)
                                               .I32(0)
                                               .U32(1)
                                               .U16(12)
                                               .F32(1)
                                               .F32(0)
                                               .F32(0)
                                               .F32(1)
                                               .U32(0)
                                               .U32(1)
                                               .U32(0)});
    // P starts its chain at object 1; object 1 names 2 as next and object 2 names 1. Neither names
    // itself, so comparing a controller with its own next link would not find this loop.
    kCases.push_back({"controller loop 2", Bytes()
                                               .Header(kV10_2, kClasses, {0, 2, 2})
                                               .Str("P")
                                               .U32(0)
                                               .U32(1)
                                               .I32(0)
                                               .U32(2)
                                               .U16(12)
                                               .F32(1)
                                               .F32(0)
                                               .F32(0)
                                               .F32(1)
                                               .U32(0)
                                               .U32(1)
                                               .U16(12)
                                               .F32(1)
                                               .F32(0)
                                               .F32(0)
                                               .F32(1)
                                               .U32(0)
                                               .U32(1)
                                               .U32(0)});
    // A controller in the chain of one object that targets another.
    kCases.push_back({"foreign controller", Bytes()
                                                .Header(kV10_2, kClasses, {0, 0, 2})
                                                .Str("P")
                                                .U32(0)
                                                .U32(2)
                                                .I32(0)
                                                .Str("Q")
                                                .U32(0)
                                                .U32(kStreamNone)
                                                .I32(0)
                                                .U32(kStreamNone)
                                                .U16(12)
                                                .F32(1)
                                                .F32(0)
                                                .F32(0)
                                                .F32(1)
                                                .U32(1)
                                                .U32(1)
                                                .U32(0)});
    // Old file: the class name length runs past the end.
    kCases.push_back({"old class name", Bytes()
                                            .Line("File Format")
                                            .U32(NifStream::MakeVersion(4, 0, 0, 2))
                                            .U32(1)
                                            .U32(0x30000000)
                                            .U32(0)});

    const int32_t iLiveBefore = NiRefObject::GetTotalObjectCount();
    // The streams are local to the loop, so they are destroyed before the live objects are counted
    // again below.
    for (Case& kCase : kCases)
    {
        NifStream kIn;
        EXPECT_FALSE(LoadBytes(kIn, kCase.kBytes.m_k)) << kCase.pcName;
        EXPECT_EQ(kIn.GetLastError(), NifStream::kErrorBadData) << kCase.pcName;
        // rfind with start position 0 can only match at the beginning, so a result of 0 means that
        // the message starts with this prefix. The rest of the text may differ from case to case.
        EXPECT_EQ(kIn.GetLastErrorMessage().rfind("Damaged NIF file: ", 0), 0u)
            << kCase.pcName << ": " << kIn.GetLastErrorMessage();
        EXPECT_EQ(kIn.GetObjectCount(), 0u) << kCase.pcName;
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLiveBefore);
}

TEST_F(StreamTest, AStreamIsReusableAfterAFailedLoad)
{
    NifStream kIn;
    // Two objects are announced, but the data ends after a name length of 3 with no characters.
    // The load fails with objects already announced, and the same stream must then read a whole
    // file correctly.
    EXPECT_FALSE(LoadBytes(kIn, Bytes().Header(kV10_2, {"NifTestProp"}, {0, 0}).U32(3).m_k));
    ASSERT_TRUE(LoadBytes(kIn, SampleFile())) << kIn.GetLastErrorMessage();
    // A successful load keeps the last error.
    EXPECT_EQ(kIn.GetLastError(), NifStream::kErrorBadData);
    NifTestNode* pkA = NiDynamicCast(NifTestNode, kIn.GetObjectAt(0));
    ASSERT_NE(pkA, nullptr);
    EXPECT_STREQ(pkA->GetName(), "A");
    EXPECT_EQ(pkA->GetProperty(), static_cast<NifTestNode*>(kIn.GetObjectAt(1))->GetProperty());
}

// A new block has no uses. Each successful Allocate adds one to the creator's hold and a refused
// one adds none: 1 + 2 = 3. Every use needs one RemoveUse, and the block must not be touched after
// the last.
TEST(GeometryDataBlock, CarvesWithinItsSizeAndGoesWithItsLastUse)
{
    GeometryDataBlock* pkBlock = GeometryDataBlock::Create(24);
    pkBlock->AddUse(); // the creator's hold
    uint8_t* pucFirst = static_cast<uint8_t*>(pkBlock->Allocate(12));
    uint8_t* pucSecond = static_cast<uint8_t*>(pkBlock->Allocate(8));
    ASSERT_NE(pucFirst, nullptr);
    EXPECT_EQ(pucSecond, pucFirst + 12);
    // 12 + 8 of the 24 bytes are taken, so 4 remain and a request for 5 is refused. The refusal
    // changes nothing: 4 bytes stay free.
    EXPECT_EQ(pkBlock->Allocate(5), nullptr);
    EXPECT_EQ(pkBlock->GetFreeBytes(), 4u);
    EXPECT_EQ(pkBlock->GetUseCount(), 3u);
    pkBlock->RemoveUse();
    pkBlock->RemoveUse();
    pkBlock->RemoveUse(); // the last use frees the block (LeakSanitizer would notice otherwise)

    // A block of size 0 is valid and can be held and released; it just has nothing to hand out.
    GeometryDataBlock* pkEmpty = GeometryDataBlock::Create(0);
    pkEmpty->AddUse();
    EXPECT_EQ(pkEmpty->Allocate(1), nullptr);
    pkEmpty->RemoveUse();
}
