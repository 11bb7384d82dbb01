// Hand-built animation files before 5.0.0.0: a top-level stream helper (before 4.1.0.3), top-level
// sequence objects (from 4.1.0.3) and keyframe managers with inline and external sequences, each
// turned into controller sequences that a controller manager plays; damaged files are refused.
#include "AnimTestSupport.h"

#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiSequence.h"
#include "engine/animation/NiSequenceStreamHelper.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using AK = AnimationKeys;

// A link with this value points to no object. The builders below also use it as the default for a
// count argument, where it means "write the true number of elements"; any other value is written
// as given, so a test can store a count that does not match the data.
constexpr uint32_t kLegacyKeyframeFileNone = 0xFFFFFFFF;
constexpr uint32_t kV4002 = NifStream::MakeVersion(4, 0, 0, 2);
constexpr uint32_t kV4102 = NifStream::MakeVersion(4, 1, 0, 2);
constexpr uint32_t kV4103 = NifStream::MakeVersion(4, 1, 0, 3);
constexpr uint32_t kV410C = NifStream::MakeVersion(4, 1, 0, 12);

// Time-controller flag words as old files store them: active, with the cycle type in bits 1-2.
constexpr uint16_t kLoop = 0x0008;
// 0x000C is 8 for active plus 4, which is cycle type 2 shifted into bits 1-2. kLoop has the same
// active bit and cycle type 0.
constexpr uint16_t kClamp = 0x000C;

// The records of an old file, in the layout of its version.
class OldFile : public filetest::BasicBytes<OldFile>
{
public:
    // The header holds the object count, so it has to be known before the first block is written.
    // Pass exactly the number of Block calls that follow, whether made directly or through the
    // helpers below, unless the test wants a wrong count.
    OldFile(uint32_t uiVersion, uint32_t uiObjects) : m_uiVersion(uiVersion)
    {
        OldHeader(uiVersion, uiObjects);
    }

    // Links between objects are plain numbers: the first block written is object 0, the next 1,
    // and so on. Adding, removing or moving a block in a test therefore shifts the links to the
    // blocks after it.
    OldFile& Block(const char* pcClass) { return Object(m_uiVersion, pcClass); }
    // Name, first extra data, first controller.
    OldFile& Helper(const char* pcName, uint32_t uiExtra, uint32_t uiController)
    {
        return Block("NiSequenceStreamHelper").Str(pcName).U32(uiExtra).U32(uiController);
    }
    // Old extra data: the next of the owner's chain and a byte count the subclasses ignore.
    OldFile& TextKeys(uint32_t uiNext, std::initializer_list<std::pair<float, const char*>> kKeys,
                      uint32_t uiCount = kLegacyKeyframeFileNone)
    {
        // The byte count is written as 0 although keys follow, which also checks that the reader
        // goes by the key count. A uiCount that is passed in changes just that number; the keys
        // written are still those of the list.
        Block("NiTextKeyExtraData").U32(uiNext).U32(0);
        U32(uiCount == kLegacyKeyframeFileNone ? static_cast<uint32_t>(kKeys.size()) : uiCount);
        for (const auto& [fTime, pcText] : kKeys)
            F32(fTime).Str(pcText);
        return *this;
    }
    OldFile& String(uint32_t uiNext, const std::string& kText)
    {
        // The byte count covers the string's 4-byte length and its characters, so "A" gives 5.
        return Block("NiStringExtraData")
            .U32(uiNext)
            .U32(static_cast<uint32_t>(4 + kText.size()))
            .Str(kText);
    }
    // A keyframe controller over the time range 0..fHi with its key data.
    OldFile& Keyframe(uint32_t uiNext, uint16_t usFlags, float fHi, uint32_t uiTarget,
                      uint32_t uiData)
    {
        // The last two floats are the time range, 0 and fHi. In the sequence tests this range
        // becomes the begin and end key time of the converted sequence, so it should match the
        // times of the key data.
        Block("NiKeyframeController").U32(uiNext).U16(usFlags).F32s({1, 0, 0, fHi}).U32(uiTarget);
        return U32(uiData);
    }
    // Key data moving along x: linear position keys (time, x).
    OldFile& MoveX(std::initializer_list<std::pair<float, float>> kKeys, uint32_t uiCount = kLegacyKeyframeFileNone)
    {
        // Key data comes in the order rotation, position, scale. The 0 here means no rotation
        // keys, and no key type follows an empty group, so the position count comes next.
        Block("NiKeyframeData").U32(0);
        U32(uiCount == kLegacyKeyframeFileNone ? static_cast<uint32_t>(kKeys.size()) : uiCount).U32(AK::LINKEY);
        for (const auto& [fTime, fX] : kKeys)
            F32s({fTime, fX, 0, 0});
        // No scale keys, so a node driven by this data keeps its scale.
        return U32(0);
    }
    // Key data turning about z from 0 to the angle and scaling from 1 to the scale over 0..fHi.
    OldFile& TurnAndScale(float fHi, float fAngle, float fScale)
    {
        // Two linear rotation keys, each a time and a quaternion with w first. The first is the
        // identity; the second holds the cosine and sine of half the angle, so for an angle of 1
        // it is about (0.878, 0, 0, 0.479).
        Block("NiKeyframeData").U32(2).U32(AK::LINKEY);
        F32s({0, 1, 0, 0, 0});
        F32s({fHi, std::cos(0.5f * fAngle), 0, 0, std::sin(0.5f * fAngle)});
        // An empty position group stands between the rotation and scale groups, so this data never
        // moves its node.
        U32(0);
        return U32(2).U32(AK::LINKEY).F32s({0, 1, fHi, fScale});
    }
    // A sequence object: name, value, text keys, pairs of target name and controller.
    OldFile& Sequence(const char* pcName, uint32_t uiValue, uint32_t uiTextKeys,
                      std::initializer_list<std::pair<const char*, uint32_t>> kPairs,
                      uint32_t uiCount = kLegacyKeyframeFileNone)
    {
        // The pairs are written by Pairs, which keyframe managers also use for their inline
        // sequences. In this form the target name stands beside its controller, so nothing has to
        // be matched up by position as in a stream-helper file.
        Block("NiSequence").Str(pcName).U32(uiValue).U32(uiTextKeys);
        return Pairs(kPairs, uiCount);
    }
    OldFile& Pairs(std::initializer_list<std::pair<const char*, uint32_t>> kPairs,
                   uint32_t uiCount = kLegacyKeyframeFileNone)
    {
        // With a uiCount passed in, the stored number and the pairs that follow disagree:
        // 0x10000000 announces 268,435,456 pairs while the list may hold one.
        U32(uiCount == kLegacyKeyframeFileNone ? static_cast<uint32_t>(kPairs.size()) : uiCount);
        for (const auto& [pcTarget, uiController] : kPairs)
            Str(pcTarget).U32(uiController);
        return *this;
    }
    // A node at x with a first controller and children, in the layout before 4.1.0.0.
    OldFile& Node(const char* pcName, uint32_t uiController,
                  std::initializer_list<uint32_t> kChildren, float fX = 0)
    {
        Block("NiNode").Str(pcName).U32(kLegacyKeyframeFileNone).U32(uiController).U16(0);
        // The first 13 floats are the translation (fX, 0, 0), an identity rotation of nine floats
        // and the scale 1, so a loaded node starts unturned and unscaled and any change a test
        // sees comes from a sequence.
        F32s({fX, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1}).F32s({0, 0, 0}).U32(0).U32(0);
        U32(static_cast<uint32_t>(kChildren.size()));
        for (uint32_t u : kChildren)
            U32(u);
        return U32(0);
    }

private:
    // Handed on with each block, so that the blocks follow the same version as the header.
    uint32_t m_uiVersion;
};

// Ways a stream-helper file can be damaged (each refused on load).
enum class Damage
{
    // Leaves the file sound. Each other value changes one field or one block in WalkHelperFile and
    // leaves the rest as it is, so a refusal can be traced to that single fault.
    None,
    ObjectCountPastFile,
    UnknownClass,
    ExtraLinkPastObjects,
    ControllerLinkToExtraData,
    NextExtraDataIsAController,
    ControllerChainLoops,
    DataLinkToExtraData,
    TextKeyCountPastFile,
    PositionKeyCountPastFile,
};

// Walk, version 4.0.0.2: the helper (0) holds text keys (1), the target names A (2) and B (3)
// and the keyframe controllers (4, 5) with their data (6, 7). A moves 0..4 along x, B turns by
// 1 about z and scales 1..3, both over the time range 0..2.
std::vector<uint8_t> WalkHelperFile(Damage eDamage = Damage::None)
{
    // The sound file has exactly eight objects, 0 to 7. The damaged count is 16,777,216, far more
    // than a file of this size could hold.
    OldFile b(kV4002, eDamage == Damage::ObjectCountPastFile ? 0x01000000 : 8);
    // Extra link 8 is the first number past the last object, the tightest out-of-range case.
    // Controller link 2 is in range but leads to the string "A", so the loader has to check the
    // class of the object as well as the number.
    b.Helper("Walk", eDamage == Damage::ExtraLinkPastObjects ? 8 : 1,
             eDamage == Damage::ControllerLinkToExtraData ? 2 : 4);
    // The extra-data chain runs from the helper to 1, 2 and 3 and ends there. The text keys come
    // first, and the strings after them give the target names in order. The damaged count
    // announces 134,217,728 keys where two are written.
    b.TextKeys(2, {{0, "start"}, {2, "end"}},
               eDamage == Damage::TextKeyCountPastFile ? 0x08000000 : kLegacyKeyframeFileNone);
    // Object 5 exists, but it is the second keyframe controller and cannot stand in a chain of
    // extra data.
    b.String(eDamage == Damage::NextExtraDataIsAController ? 5 : 3, "A");
    // The unknown block takes the place of the string "B", so the object count and the numbers of
    // the later blocks stay right and the class name is the one thing wrong.
    if (eDamage == Damage::UnknownClass)
        b.Block("NiNoSuchExtraData").U32(kLegacyKeyframeFileNone).U32(0);
    else
        b.String(kLegacyKeyframeFileNone, "B");
    // The target link is 0, the helper itself, so it does not say which node is moved. That
    // follows from position: the first controller goes with the first name, A, and the second with
    // B.
    b.Keyframe(5, kLoop, 2, 0, eDamage == Damage::DataLinkToExtraData ? 1 : 6);
    // With the next link set to 4 the chain runs 4, 5, 4 and so on without end. The loader must
    // notice this, or a later walk along the chain would never stop.
    b.Keyframe(eDamage == Damage::ControllerChainLoops ? 4 : kLegacyKeyframeFileNone, kLoop, 2, 0, 7);
    // The damaged count announces 67,108,864 position keys; two are written.
    b.MoveX({{0, 0}, {2, 4}}, eDamage == Damage::PositionKeyCountPastFile ? 0x04000000 : kLegacyKeyframeFileNone);
    b.TurnAndScale(2, 1.0f, 3.0f);
    // The helper is the one top-level object, so the sequence has index 0 when a test asks for it.
    b.Roots({0});
    return b.m_k;
}

// Root with the children A and B, all at the origin.
struct Scene
{
    Scene()
    {
        spRoot = new NiNode;
        spRoot->SetName("Root");
        pkA = new NiNode;
        pkA->SetName("A");
        pkB = new NiNode;
        pkB->SetName("B");
        spRoot->AttachChild(pkA);
        spRoot->AttachChild(pkB);
        // The raw pointers in this struct own nothing: A and B belong to the root as its children,
        // and nothing here deletes the manager. Use them only while the Scene exists.
        pkManager = new NiControllerManager(spRoot, false);
    }
    // Plays the sequence alone from time 0 and samples at the time.
    void Play(NiControllerSequence* pkSequence)
    {
        // A failed ASSERT leaves Play but not the test that called it, so the caller goes on.
        // Check a pointer in the test itself before using it after this call.
        ASSERT_NE(pkSequence, nullptr);
        ASSERT_TRUE(pkSequence->Activate(0, true, 1.0f, 0.0f, nullptr, false));
        // The first update after Activate fixes the sequence's start. Because it happens at time
        // 0, a later Update(t) samples the sequence at its own time t.
        spRoot->Update(0.0f);
    }
    NiNodePtr spRoot;
    NiNode* pkA;
    NiNode* pkB;
    NiControllerManager* pkManager;
};

// Reads the angle from z and w alone, which is right only for a turn about the z axis, where the
// quaternion is (cos(a/2), 0, 0, sin(a/2)). The key data made by TurnAndScale is of that kind.
float AngleZ(const NiAVObject* pkObject)
{
    Quaternion q;
    q.FromRotation(pkObject->GetRotate());
    return 2.0f * std::atan2(q.z, q.w);
}

// Lists the names in interpolator order, so a comparison also catches swapped or repeated targets.
// A null name becomes an empty string, since std::string cannot be built from a null pointer.
std::vector<std::string> TargetNames(const NiControllerSequence* pkSequence)
{
    std::vector<std::string> kNames;
    for (uint32_t i = 0; i < pkSequence->GetInterpolatorCount(); ++i)
    {
        const char* pcName = pkSequence->GetIDTag(i)->GetAVObjectName();
        kNames.push_back(pcName ? pcName : "");
    }
    return kNames;
}

// The process id in the name keeps test processes that run at the same time from overwriting each
// other's files. The stream is closed when the function returns, so the caller can open the path
// at once; removing the file is the caller's task.
std::string WriteFile(const std::string& kName, const std::vector<uint8_t>& kBytes)
{
    const std::string kPath = ::testing::TempDir() + std::to_string(getpid()) + "_" + kName;
    std::ofstream kOut(kPath, std::ios::binary);
    kOut.write(reinterpret_cast<const char*>(kBytes.data()),
               static_cast<std::streamsize>(kBytes.size()));
    return kPath;
}

class LegacyKeyframeFileTest : public ::testing::Test
{
protected:
    // Blocks name their class as text, and a file with a name that is not known is refused, so the
    // classes have to be set up before a test loads anything.
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

TEST_F(LegacyKeyframeFileTest, StreamHelperFileBecomesAControllerSequenceThatPlays)
{
    const std::string kPath = WriteFile("legacy_walk_4002.kf", WalkHelperFile());
    Scene k;
    NiControllerSequence* pkWalk = k.pkManager->AddSequenceFromFile(kPath, 0);
    // The file is removed before the first assertion, so a failing test leaves nothing behind.
    // From here on the sequence has to work without its file.
    std::remove(kPath.c_str());
    ASSERT_NE(pkWalk, nullptr);
    EXPECT_STREQ(pkWalk->GetName(), "Walk");
    // The helper record has no cycle type or time range of its own. Looping comes from the flags
    // of the keyframe controllers, and 0 and 2 are the ends of their time range.
    EXPECT_EQ(pkWalk->GetCycleType(), NiControllerSequence::LOOP);
    EXPECT_EQ(pkWalk->GetBeginKeyTime(), 0.0f);
    EXPECT_EQ(pkWalk->GetEndKeyTime(), 2.0f);
    // Name and controller are matched by their places in the two chains: A with object 4, B with
    // object 5.
    EXPECT_EQ(TargetNames(pkWalk), (std::vector<std::string>{"A", "B"}));
    ASSERT_NE(pkWalk->GetTextKeys(), nullptr);
    ASSERT_EQ(pkWalk->GetTextKeys()->GetNumKeys(), 2u);
    EXPECT_STREQ(pkWalk->GetTextKeys()->GetKeys()[1].GetText(), "end");

    k.Play(pkWalk);
    // Time 2.5 loops back to 0.5.
    const struct
    {
        // Over the range 0..2 the expected values are x = 2t, angle = t/2 and scale = 1 + t. At
        // 1.5 this gives 3, 0.75 and 2.5.
        float fTime, fX, fAngle, fScale;
    } kSamples[] = {
        {0.5f, 1.0f, 0.25f, 1.5f}, {1.5f, 3.0f, 0.75f, 2.5f}, {2.5f, 1.0f, 0.25f, 1.5f}};
    for (const auto& kSample : kSamples)
    {
        SCOPED_TRACE(kSample.fTime);
        k.spRoot->Update(kSample.fTime);
        EXPECT_NEAR(k.pkA->GetTranslate().x, kSample.fX, 1e-4f);
        EXPECT_NEAR(AngleZ(k.pkB), kSample.fAngle, 2e-3f);
        EXPECT_NEAR(k.pkB->GetScale(), kSample.fScale, 1e-4f);
    }
}

// Names and controllers sit in two separate chains that need not be equally long. The test builds
// files with uneven or partly unusable chains, converts them and checks both the list of targets
// and which nodes move.
TEST_F(LegacyKeyframeFileTest, StreamHelperNamesAndControllersThatDoNotPairUp)
{
    // Helper (0) with the target names given, then the controllers of the classes given, each
    // with its data after all controllers.
    auto File = [](std::initializer_list<const char*> kNames,
                   std::initializer_list<const char*> kControllers)
    {
        const uint32_t uiNames = static_cast<uint32_t>(kNames.size());
        const uint32_t uiCtlrs = static_cast<uint32_t>(kControllers.size());
        // The objects lie in the order helper, names, controllers, key data. With three names and
        // two controllers the names are 1 to 3, the controllers 4 and 5 and their data 6 and 7,
        // which makes 1 + 3 + 2 * 2 = 8 objects.
        const uint32_t uiFirstCtlr = 1 + uiNames;
        OldFile b(kV4002, 1 + uiNames + 2 * uiCtlrs);
        // An empty chain needs the null link. Without names, a link of 1 would lead to the first
        // controller instead of extra data.
        b.Helper("Mixed", uiNames ? 1 : kLegacyKeyframeFileNone, uiCtlrs ? uiFirstCtlr : kLegacyKeyframeFileNone);
        uint32_t i = 0;
        for (const char* pcName : kNames)
        {
            // Counted up before use, so i is the object number of the string being written and i +
            // 1 that of the next one; the last string ends the chain.
            ++i;
            b.String(i < uiNames ? i + 1 : kLegacyKeyframeFileNone, pcName);
        }
        i = 0;
        for (const char* pcClass : kControllers)
        {
            // From here i counts controllers from 0, so the next controller is object uiFirstCtlr
            // + i + 1. Its key data lies uiCtlrs objects further on than the controller itself:
            // with first controller 4 and two controllers, object 4 uses data 6.
            const uint32_t uiNext = i + 1 < uiCtlrs ? uiFirstCtlr + i + 1 : kLegacyKeyframeFileNone;
            b.Block(pcClass)
                .U32(uiNext)
                .U16(kLoop)
                .F32s({1, 0, 0, 2})
                .U32(0)
                .U32(uiFirstCtlr + uiCtlrs + i);
            ++i;
        }
        for (const char* pcClass : kControllers)
        {
            // The data has to suit the class that links to it: a keyframe controller gets position
            // keys, the other class float keys running from 0 at time 0 to 1 at time 2.
            if (std::string(pcClass) == "NiKeyframeController")
                b.MoveX({{0, 0}, {2, 4}});
            else
                b.Block("NiFloatData").U32(2).U32(AK::LINKEY).F32s({0, 0, 2, 1});
        }
        b.Roots({0});
        return b.m_k;
    };
    // Pairing goes by position and stops at the end of the shorter chain. A controller that cannot
    // be converted still uses up its name: in the third case the roll controller takes A with it,
    // and the keyframe controller stays with B rather than moving up to A.
    const struct
    {
        const char* pcCase;
        std::vector<uint8_t> kFile;
        std::vector<std::string> kTargets;
    } kCases[] = {
        {"more names than controllers",
         File({"A", "B", "C"}, {"NiKeyframeController", "NiKeyframeController"}),
         {"A", "B"}},
        {"more controllers than names",
         File({"B"}, {"NiKeyframeController", "NiKeyframeController"}),
         {"B"}},
        {"a controller of another class",
         File({"A", "B"}, {"NiRollController", "NiKeyframeController"}),
         {"B"}},
        {"no controllers", File({"A"}, {}), {}},
        {"no names", File({}, {"NiKeyframeController"}), {}},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.pcCase);
        std::string kError;
        // A first load through the support code shows that the file is sound and gives the error
        // text if not, so a later null result points to the conversion and not to the file.
        const auto kLoaded = animtest::LoadBytes(kCase.kFile, &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        NifStream kStream;
        ASSERT_TRUE(
            kStream.LoadFromMemory(kCase.kFile.data(), static_cast<uint32_t>(kCase.kFile.size())));
        NiControllerSequencePtr sp = NiControllerSequence::LoadSequenceFromStream(kStream, 0);
        // Holds for the last two cases too: with nothing to pair, the result is an empty sequence,
        // not null, and it can still be added to a manager and activated.
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(TargetNames(sp), kCase.kTargets);
        // Whatever was paired plays; the rest stays where it was.
        Scene k;
        ASSERT_TRUE(k.pkManager->AddSequence(sp));
        k.Play(sp);
        // Time 1 is halfway through the range 0..2, so a paired node stands at x = 2, half of 4.
        // The key data is the same for A and B.
        k.spRoot->Update(1.0f);
        for (NiNode* pkNode : {k.pkA, k.pkB})
        {
            const bool bPaired = std::find(kCase.kTargets.begin(), kCase.kTargets.end(),
                                           pkNode->GetName()) != kCase.kTargets.end();
            EXPECT_NEAR(pkNode->GetTranslate().x, bPaired ? 2.0f : 0.0f, 1e-4f)
                << pkNode->GetName();
        }
    }
}

// The test runs at the first version with top-level sequence objects and at a later one, with the
// same content. It follows two sequences from the file through conversion to playing side by side
// under one manager.
TEST_F(LegacyKeyframeFileTest, SequenceObjectsFromFourOneZeroThreeBecomeControllerSequences)
{
    for (uint32_t uiVersion : {kV4103, kV410C})
    {
        SCOPED_TRACE(testing::Message() << std::hex << uiVersion);
        // Walk (0): text keys (2), A by a clamped controller (3). Turn (1): B by a looping one
        // (4), and a name without a controller.
        OldFile b(uiVersion, 7);
        // The value 5 has no part in playing; it is checked below on the NiSequence to show that
        // the field is read.
        b.Sequence("Walk", 5, 2, {{"A", 3}});
        b.Sequence("Turn", 0, kLegacyKeyframeFileNone, {{"B", 4}, {"C", kLegacyKeyframeFileNone}});
        b.TextKeys(kLegacyKeyframeFileNone, {{0.5f, "step"}});
        b.Keyframe(kLegacyKeyframeFileNone, kClamp, 1, kLegacyKeyframeFileNone, 5);
        b.Keyframe(kLegacyKeyframeFileNone, kLoop, 2, kLegacyKeyframeFileNone, 6);
        b.MoveX({{0, 0}, {1, 2}});
        b.TurnAndScale(2, 1.0f, 3.0f);
        // The order of this list gives the index of each sequence when loading: Walk is 0 and Turn
        // is 1.
        b.Roots({0, 1});

        NifStream kStream;
        ASSERT_TRUE(kStream.LoadFromMemory(b.m_k.data(), static_cast<uint32_t>(b.m_k.size())))
            << kStream.GetLastErrorMessage();
        // Object 2 exists in the file, but the index counts top-level objects, and there are just
        // two of them. The null link used as an index must give null as well.
        EXPECT_EQ(NiControllerSequence::LoadSequenceFromStream(kStream, 2), nullptr);
        EXPECT_EQ(NiControllerSequence::LoadSequenceFromStream(kStream, kLegacyKeyframeFileNone), nullptr);
        NiSequencePtr spLegacy = NiSequence::LoadFromStream(kStream, 0, nullptr);
        ASSERT_NE(spLegacy, nullptr);
        EXPECT_EQ(spLegacy->GetValue(), 5u);

        NiTObjectArray<NiControllerSequence> kAll;
        ASSERT_TRUE(NiControllerSequence::LoadAllSequencesFromStream(kStream, kAll));
        ASSERT_EQ(kAll.GetSize(), 2u);
        NiControllerSequence* pkWalk = kAll.GetAt(0);
        NiControllerSequence* pkTurn = kAll.GetAt(1);
        EXPECT_STREQ(pkWalk->GetName(), "Walk");
        // Walk and Turn come from the same file but differ in cycle type and end time, as each
        // takes these from its own controller: clamped with end 1 for Walk, looping for Turn.
        EXPECT_EQ(pkWalk->GetCycleType(), NiControllerSequence::CLAMP);
        EXPECT_EQ(pkWalk->GetAccumRootName(), nullptr);
        EXPECT_EQ(pkWalk->GetEndKeyTime(), 1.0f);
        ASSERT_NE(pkWalk->GetTextKeys(), nullptr);
        EXPECT_STREQ(pkWalk->GetTextKeys()->GetKeys()[0].GetText(), "step");
        EXPECT_STREQ(pkTurn->GetName(), "Turn");
        EXPECT_EQ(pkTurn->GetCycleType(), NiControllerSequence::LOOP);
        // C has no controller, so nothing is made for it.
        EXPECT_EQ(TargetNames(pkTurn), std::vector<std::string>{"B"});

        Scene k;
        ASSERT_TRUE(k.pkManager->AddSequence(pkWalk));
        ASSERT_TRUE(k.pkManager->AddSequence(pkTurn));
        k.Play(pkWalk);
        ASSERT_TRUE(pkTurn->Activate(0, true, 1.0f, 0.0f, nullptr, false));
        // Turn is activated after Play has already run the update at 0, so it needs an update at 0
        // of its own to start at the same time as Walk.
        k.spRoot->Update(0.0f);
        k.spRoot->Update(0.5f);
        // Walk moves from 0 to 2 in one second, so x is 1 at time 0.5. Turn reaches a quarter of
        // its angle of 1, since 0.5 is a quarter of its range.
        EXPECT_NEAR(k.pkA->GetTranslate().x, 1.0f, 1e-4f);
        EXPECT_NEAR(AngleZ(k.pkB), 0.25f, 2e-3f);
        // Walk holds its end; Turn loops.
        k.spRoot->Update(2.5f);
        // At 2.5 Walk is past its end at 1 and stays at x = 2, while Turn is back at 2.5 - 2 =
        // 0.5, where its scale is 1 + 0.5.
        EXPECT_NEAR(k.pkA->GetTranslate().x, 2.0f, 1e-4f);
        EXPECT_NEAR(k.pkB->GetScale(), 1.5f, 1e-4f);
    }
}

// The files here are sound and have to load. What must fail is asking for a sequence where the
// top-level object has the wrong form for the file's version, is of another class or does not
// exist; the answer is null, not an error on load.
TEST_F(LegacyKeyframeFileTest, ObjectsOfTheOtherFormOrOutOfRangeYieldNoSequence)
{
    // A sequence object in a file before 4.1.0.3, a stream helper from 4.1.0.3 on, and a top-level
    // object of another class.
    auto SequenceFile = [](uint32_t uiVersion)
    {
        OldFile b(uiVersion, 3);
        b.Sequence("Walk", 0, kLegacyKeyframeFileNone, {{"A", 1}});
        b.Keyframe(kLegacyKeyframeFileNone, kLoop, 2, kLegacyKeyframeFileNone, 2);
        b.MoveX({{0, 0}, {2, 4}});
        // The controller is listed as a top-level object too, so index 1 leads to something that
        // is not a sequence.
        b.Roots({0, 1});
        return b.m_k;
    };
    auto HelperFile = [](uint32_t uiVersion)
    {
        OldFile b(uiVersion, 2);
        b.Helper("Walk", 1, kLegacyKeyframeFileNone);
        b.String(kLegacyKeyframeFileNone, "A");
        // The string is listed before the helper, so index 0 is extra data and the helper has
        // index 1, the reverse of their object numbers.
        b.Roots({1, 0});
        return b.m_k;
    };
    const struct
    {
        const char* pcCase;
        std::vector<uint8_t> kFile;
        // A position in the file's list of top-level objects, not an object number.
        uint32_t uiIndex;
    } kCases[] = {
        {"sequence object before 4.1.0.3", SequenceFile(kV4102), 0},
        {"stream helper at 4.1.0.3", HelperFile(kV4103), 1},
        {"keyframe controller at the top", SequenceFile(kV410C), 1},
        {"extra data at the top", HelperFile(kV4002), 0},
        {"index past the top-level objects", HelperFile(kV4002), 2},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.pcCase);
        NifStream kStream;
        ASSERT_TRUE(
            kStream.LoadFromMemory(kCase.kFile.data(), static_cast<uint32_t>(kCase.kFile.size())))
            << kStream.GetLastErrorMessage();
        // Both ways in are checked, the one that gives the old sequence and the one that converts
        // it at once. A name passed in must not bring forth a sequence either.
        EXPECT_EQ(NiSequence::LoadFromStream(kStream, kCase.uiIndex, "Named"), nullptr);
        EXPECT_EQ(NiControllerSequence::LoadSequenceFromStream(kStream, kCase.uiIndex), nullptr);
    }
    // The helper file's own helper, for contrast, converts and takes the given name.
    const std::vector<uint8_t> kGood = HelperFile(kV4002);
    NifStream kStream;
    ASSERT_TRUE(kStream.LoadFromMemory(kGood.data(), static_cast<uint32_t>(kGood.size())));
    // The given name replaces the stored "Walk". The old sequence keeps the name A although the
    // helper has no controller; it is the conversion to a controller sequence that drops such
    // names.
    NiSequencePtr sp = NiSequence::LoadFromStream(kStream, 1, "Named");
    ASSERT_NE(sp, nullptr);
    EXPECT_STREQ(sp->GetName(), "Named");
    EXPECT_STREQ(sp->GetNameAt(0), "A");
}

TEST_F(LegacyKeyframeFileTest, DamagedStreamHelperFilesAreRefused)
{
    const struct
    {
        const char* pcCase;
        Damage eDamage;
    } kCases[] = {
        {"object count past the file", Damage::ObjectCountPastFile},
        {"unknown class", Damage::UnknownClass},
        {"extra-data link past the objects", Damage::ExtraLinkPastObjects},
        {"controller link to extra data", Damage::ControllerLinkToExtraData},
        {"next extra data is a controller", Damage::NextExtraDataIsAController},
        {"controller chain loops", Damage::ControllerChainLoops},
        {"key-data link to extra data", Damage::DataLinkToExtraData},
        {"text-key count past the file", Damage::TextKeyCountPastFile},
        {"position-key count past the file", Damage::PositionKeyCountPastFile},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.pcCase);
        // Each case loads into a fresh stream, so neither an error text nor objects from the case
        // before can make a check pass.
        const std::vector<uint8_t> kFile = WalkHelperFile(kCase.eDamage);
        NifStream kStream;
        EXPECT_FALSE(kStream.LoadFromMemory(kFile.data(), static_cast<uint32_t>(kFile.size())));
        EXPECT_FALSE(kStream.GetLastErrorMessage().empty());
        // A refused load must leave nothing half read: the stream has no objects, and asking it
        // for a sequence gives null.
        EXPECT_EQ(kStream.GetObjectCount(), 0u);
        EXPECT_EQ(NiControllerSequence::LoadSequenceFromStream(kStream, 0), nullptr);
    }
    // Every cut of the good file is refused too.
    const std::vector<uint8_t> kGood = WalkHelperFile();
    // Starts with an empty file and ends one byte short of the whole. As the list of top-level
    // objects comes last, even the longest cut lacks a needed byte.
    for (size_t uiSize = 0; uiSize < kGood.size(); ++uiSize)
    {
        const std::vector<uint8_t> kCut(kGood.begin(),
                                        kGood.begin() + static_cast<std::ptrdiff_t>(uiSize));
        EXPECT_TRUE(animtest::LoadBytes(kCut).empty()) << "cut at " << uiSize;
    }
}

TEST_F(LegacyKeyframeFileTest, DamagedSequenceObjectsAreRefused)
{
    // Sequence (0) over text keys (1) and a controller (2) with its data (3).
    enum Fault
    {
        // The undamaged form is loaded first in the test. If it failed, the refusals after it
        // would prove nothing about the single faults.
        Sound,
        PairCount,
        ControllerPastObjects,
        ControllerIsTextKeys,
        TextKeysIsController
    };
    auto File = [](Fault eFault)
    {
        OldFile b(kV410C, 4);
        // The four objects are 0 to 3. Link 2 for the text keys exists but is the controller; in
        // the pairs below, 4 is the first number past the end and 1 is the text keys.
        b.Block("NiSequence").Str("Walk").U32(0).U32(eFault == TextKeysIsController ? 2 : 1);
        if (eFault == PairCount)
            b.Pairs({{"A", 2}}, 0x10000000);
        else
            b.Pairs({{"A", eFault == ControllerPastObjects  ? 4u
                           : eFault == ControllerIsTextKeys ? 1u
                                                            : 2u}});
        b.TextKeys(kLegacyKeyframeFileNone, {{0, "start"}});
        b.Keyframe(kLegacyKeyframeFileNone, kLoop, 2, kLegacyKeyframeFileNone, 3);
        b.MoveX({{0, 0}, {2, 4}});
        b.Roots({0});
        return b.m_k;
    };
    std::string kSoundError;
    ASSERT_EQ(animtest::LoadBytes(File(Sound), &kSoundError).size(), 1u) << kSoundError;
    // A new Fault value has to be added to this list as well, as the loop does not pick it up from
    // the enum.
    for (Fault eFault :
         {PairCount, ControllerPastObjects, ControllerIsTextKeys, TextKeysIsController})
    {
        SCOPED_TRACE(eFault);
        std::string kError;
        EXPECT_TRUE(animtest::LoadBytes(File(eFault), &kError).empty());
        EXPECT_FALSE(kError.empty());
    }
}

TEST_F(LegacyKeyframeFileTest, DamagedKeyframeManagersAreRefused)
{
    // A 4.0.0.2 manager (0) with one inline sequence over text keys (1) and a controller (2) with
    // its data (3).
    enum Fault
    {
        Sound,
        SequenceCount,
        PairCount,
        ControllerPastObjects,
        ControllerIsTextKeys,
        TextKeysIsController,
        ControllerLeadsBackToManager
    };
    auto File = [](Fault eFault)
    {
        OldFile b(kV4002, 4);
        b.Block("NiKeyframeManager").U32(kLegacyKeyframeFileNone).U16(kLoop).F32s({1, 0, 0, 0}).U32(kLegacyKeyframeFileNone);
        // The damaged count announces 1,073,741,824 sequences; one is written.
        b.U32(eFault == SequenceCount ? 0x40000000 : 1);
        // The byte 0 marks an inline sequence, whose value, text keys and pairs follow its name.
        // The last test of the file uses 1 for an external one, where a path follows the name
        // instead.
        b.U8(0).Str("Walk").U32(0).U32(eFault == TextKeysIsController ? 2 : 1);
        if (eFault == PairCount)
            b.Pairs({{"A", 2}}, 0x10000000);
        else
            b.Pairs({{"A", eFault == ControllerPastObjects  ? 7u
                           : eFault == ControllerIsTextKeys ? 1u
                                                            : 2u}});
        b.TextKeys(kLegacyKeyframeFileNone, {{0, "start"}});
        // The controller's successor may not be the manager that holds its sequence: the two
        // would keep each other alive.
        b.Keyframe(eFault == ControllerLeadsBackToManager ? 0 : kLegacyKeyframeFileNone, kLoop, 2, kLegacyKeyframeFileNone, 3);
        b.MoveX({{0, 0}, {2, 4}});
        b.Roots({0});
        return b.m_k;
    };
    std::string kError;
    ASSERT_EQ(animtest::LoadBytes(File(Sound), &kError).size(), 1u) << kError;
    for (Fault eFault : {SequenceCount, PairCount, ControllerPastObjects, ControllerIsTextKeys,
                         TextKeysIsController, ControllerLeadsBackToManager})
    {
        SCOPED_TRACE(eFault);
        // Hides the string of the same name outside the loop, so each fault starts with an empty
        // message and has to set its own.
        std::string kError;
        EXPECT_TRUE(animtest::LoadBytes(File(eFault), &kError).empty());
        EXPECT_FALSE(kError.empty());
    }
}

TEST_F(LegacyKeyframeFileTest, KeyframeManagerOfAFourZeroFileBuildsItsSequencesAndTheyPlay)
{
    // The external sequence: the stream-helper file.
    const std::string kExternal = WriteFile("legacy_manager_walk_4002.kf", WalkHelperFile());
    // Root (0) with A (1) and B (2) and the manager (3): Walk with text keys (4) and A (5), Turn
    // with B (6) and a name without a controller, then Far from the external file; key data 7, 8.
    OldFile b(kV4002, 9);
    // The root's first controller is the manager, and the manager's target link leads back to 0.
    // That loop is allowed, unlike a controller in a sequence that leads back to its manager.
    b.Node("Root", 3, {1, 2});
    b.Node("A", kLegacyKeyframeFileNone, {});
    b.Node("B", kLegacyKeyframeFileNone, {});
    b.Block("NiKeyframeManager").U32(kLegacyKeyframeFileNone).U16(kLoop).F32s({1, 0, 0, 0}).U32(0);
    b.U32(3);
    b.U8(0).Str("Walk").U32(7).U32(4).Pairs({{"A", 5}});
    // The pair for A has no controller, so Turn drives B alone and can run together with Walk,
    // which drives A.
    b.U8(0).Str("Turn").U32(9).U32(kLegacyKeyframeFileNone).Pairs({{"B", 6}, {"A", kLegacyKeyframeFileNone}});
    b.U8(1).Str("Far").Str(kExternal).U32(0);
    b.TextKeys(kLegacyKeyframeFileNone, {{0, "go"}});
    b.Keyframe(kLegacyKeyframeFileNone, kClamp, 1, kLegacyKeyframeFileNone, 7);
    b.Keyframe(kLegacyKeyframeFileNone, kLoop, 2, kLegacyKeyframeFileNone, 8);
    b.MoveX({{0, 0}, {1, -2}});
    b.TurnAndScale(2, 1.0f, 3.0f);
    b.Roots({0});

    std::string kError;
    const auto kLoaded = animtest::LoadBytes(b.m_k, &kError);
    // Removed right after loading; the checks below work on what is already in memory.
    std::remove(kExternal.c_str());
    ASSERT_EQ(kLoaded.size(), 1u) << kError;
    NiNode* pkRoot = NiDynamicCast(NiNode, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkRoot, nullptr);
    // GetControllers gives the head of the root's controller chain, and the manager is the one
    // controller stored there.
    NiKeyframeManager* pkLegacy = NiDynamicCast(NiKeyframeManager, pkRoot->GetControllers());
    ASSERT_NE(pkLegacy, nullptr);
    ASSERT_EQ(pkLegacy->GetSequenceCount(), 3u);
    NiSequence* pkWalk = pkLegacy->GetSequence("Walk");
    NiSequence* pkTurn = pkLegacy->GetSequence("Turn");
    NiSequence* pkFar = pkLegacy->GetSequence("Far");
    ASSERT_TRUE(pkWalk && pkTurn && pkFar);
    EXPECT_EQ(pkWalk->GetValue(), 7u);
    EXPECT_EQ(pkTurn->GetValue(), 9u);
    ASSERT_NE(pkWalk->GetTextKeys(), nullptr);
    EXPECT_STREQ(pkWalk->GetTextKeys()->GetKeys()[0].GetText(), "go");
    EXPECT_EQ(pkTurn->GetTextKeys(), nullptr);
    ASSERT_EQ(pkTurn->GetCount(), 2u);
    // The old sequence keeps a name without a controller as a pair of its own, with a null
    // controller, so its count is 2.
    EXPECT_STREQ(pkTurn->GetNameAt(1), "A");
    EXPECT_EQ(pkTurn->GetControllerAt(1), nullptr);
    EXPECT_NE(pkWalk->GetControllerAt(0), pkTurn->GetControllerAt(0));
    // The two pairs for A and B come from the external file, which shows that it was read and not
    // just named.
    EXPECT_EQ(pkFar->GetCount(), 2u);

    // The loaded scene plays them through a controller manager.
    NiAVObject* pkA = pkRoot->GetObjectByName("A");
    NiAVObject* pkB = pkRoot->GetObjectByName("B");
    ASSERT_TRUE(pkA && pkB);
    NiControllerManager* pkManager = new NiControllerManager(pkRoot, false);
    NiControllerSequencePtr spWalk = NiControllerSequence::CreateFromLegacySequence(pkWalk);
    NiControllerSequencePtr spTurn = NiControllerSequence::CreateFromLegacySequence(pkTurn);
    NiControllerSequencePtr spFar = NiControllerSequence::CreateFromLegacySequence(pkFar);
    // All three sequences are under the manager, but adding does not start them; Far stays without
    // effect until it is activated below.
    for (NiControllerSequence* pk :
         {static_cast<NiControllerSequence*>(spWalk), static_cast<NiControllerSequence*>(spTurn),
          static_cast<NiControllerSequence*>(spFar)})
        ASSERT_TRUE(pkManager->AddSequence(pk)) << pk->GetName();
    ASSERT_TRUE(spWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    ASSERT_TRUE(spTurn->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    pkRoot->Update(0.0f);
    pkRoot->Update(0.5f);
    // Walk runs from 0 to -2 in one second, so x is -1 at time 0.5. By time 3 it has long passed
    // its end and, being clamped, holds -2.
    EXPECT_NEAR(pkA->GetTranslate().x, -1.0f, 1e-4f);
    EXPECT_NEAR(AngleZ(pkB), 0.25f, 2e-3f);
    pkRoot->Update(3.0f);
    EXPECT_NEAR(pkA->GetTranslate().x, -2.0f, 1e-4f);

    // Far drives both A and B, so the other two are stopped first; otherwise their values would
    // mix with its own.
    ASSERT_TRUE(spWalk->Deactivate(0.0f, false));
    ASSERT_TRUE(spTurn->Deactivate(0.0f, false));
    ASSERT_TRUE(spFar->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    // This first update after activation makes 4.0 the start of Far. The update at 5.5 then
    // samples its time 1.5, where x is 2 * 1.5 = 3 and the scale 1 + 1.5 = 2.5.
    pkRoot->Update(4.0f);
    pkRoot->Update(5.5f);
    EXPECT_NEAR(pkA->GetTranslate().x, 3.0f, 1e-4f);
    EXPECT_NEAR(pkB->GetScale(), 2.5f, 1e-4f);
}
} // namespace
