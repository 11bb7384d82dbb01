// KFM descriptions: both header families and their version gates, the text form's lines and
// the chain fix-up, the binary form of every accepted version and its damaged forms, saving
// byte for byte with relative paths, the editing operations' result codes and the chain limit.
#include "AnimTestSupport.h"

#include "engine/animation/KFMTool.h"
#include "engine/system/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
using R = KFMTool::KFMResult;
using T = KFMTool::TransitionType;
using animtest::Bytes;

// Building a std::string from a null pointer is undefined, and the tool returns null for absent
// strings. The replacement text also keeps a null apart from an empty string in the comparisons.
std::string Str(const char* pc)
{
    return pc ? pc : "(none)";
}

// A folder of its own for the files of one test.
class KFMFiles : public ::testing::Test
{
protected:
    // The process ID and the test name give each running test its own folder, so parallel runs do
    // not disturb each other. A leftover folder of the same name is removed first. The two
    // subfolders are siblings, which forces a path from one to the other to climb with "..".
    void SetUp() override
    {
        m_kDir = std::filesystem::temp_directory_path() /
                 ("kfm_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_kDir);
        std::filesystem::create_directories(m_kDir / "kfm");
        std::filesystem::create_directories(m_kDir / "anims");
    }
    void TearDown() override { std::filesystem::remove_all(m_kDir); }

    std::string Path(const std::string& kName) const { return (m_kDir / kName).string(); }
    std::string Write(const std::string& kName, const std::string& kText) const
    {
        std::ofstream kOut(Path(kName), std::ios::binary);
        kOut << kText;
        return Path(kName);
    }
    std::string Write(const std::string& kName, const std::vector<uint8_t>& kBytes) const
    {
        return Write(kName, std::string(kBytes.begin(), kBytes.end()));
    }
    // Binary mode keeps the bytes as they are on disk, which the byte for byte comparison of a
    // saved file relies on.
    std::vector<uint8_t> Read(const std::string& kName) const
    {
        std::ifstream kIn(Path(kName), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(kIn), {});
    }

    std::filesystem::path m_kDir;
};

// The path is not opened. It supplies the folder that becomes the base path, here "c:\game\",
// which the full path checks rely on.
R LoadText(const std::string& kText, KFMTool& kTool)
{
    MemoryStream kIn(kText.data(), static_cast<uint32_t>(kText.size()));
    return kTool.Load(kIn, "c:\\game\\actor.kfm");
}

// Goes through the same Load call as the text helper; the header line inside the data decides
// which form is read.
R LoadBytes(const std::vector<uint8_t>& kBytes, KFMTool& kTool)
{
    MemoryStream kIn(kBytes.data(), static_cast<uint32_t>(kBytes.size()));
    return kTool.Load(kIn, "c:\\game\\actor.kfm");
}

// The body of an empty binary file of 1.2.4 (no paths, defaults, no sequences, no groups).
Bytes EmptyBinary(const char* pcHeader = ";Devazive KFM File Version 1.2.4b\n")
{
    Bytes k;
    k.Raw(pcHeader, std::strlen(pcHeader));
    // Two empty strings, the types and durations of the two default transitions, then the sequence
    // count and the group count. Those counts are the last 8 bytes, which the damage tests cut off
    // to append sequences or counts of their own.
    k.I32(0).I32(0).I32(1).I32(2).F32(0.25f).F32(0.25f).U32(0).U32(0);
    return k;
}

TEST(KFMToolHeaderTest, VersionGatesOfBothHeaderFamilies)
{
    const std::string kText = "MODEL#m.nif#Root\n";
    struct Case
    {
        std::string kHeader;
        bool bBinaryBody;
        R eExpected;
    };
    // A trailing "b" on a Devazive version selects the binary body. Version 1.2 without it is
    // refused, while 1.1 is still text. Versions too new or too old and unknown headers give
    // BadVersion; a wrong form or letter gives InvalidFile. The VuRadored family is accepted at
    // its borders 1.1 and 5.0 and refused just outside them.
    const Case kCases[] = {
        {";Devazive KFM File Version 1.2.4b", true, R::Success},
        {";Devazive KFM File Version 1.2.5b", true, R::BadVersion},
        {";Devazive KFM File Version 1.2.4a", true, R::InvalidFile},
        {";Devazive KFM File Version 1.2", false, R::InvalidFile},
        {";Devazive KFM File Version 1.2b", true, R::Success},
        {";Devazive KFM File Version 1.1", false, R::Success},
        {";VuRadored Version 1.0", false, R::BadVersion},
        {";VuRadored Version 5.1", false, R::BadVersion},
        {";VuRadored Version 5.0", false, R::Success},
        {";VuRadored Version 1.1", false, R::Success},
        {";Something else", false, R::BadVersion},
        {"", false, R::BadVersion},
    };
    for (const Case& k : kCases)
    {
        KFMToolPtr spTool = new KFMTool;
        R eResult;
        // Refused binary headers get a complete 1.2.4 body as well, so the expected error can come
        // from the header alone.
        if (k.bBinaryBody)
        {
            const std::string kHeader = k.kHeader + "\n";
            Bytes kBytes;
            kBytes.Raw(kHeader.data(), kHeader.size());
            // 1.2 has the default-paths flag and no default transitions; 1.2.4 the reverse.
            if (k.kHeader.find("1.2b") != std::string::npos)
                kBytes.U8(0).Str("m.nif").Str("Root").U32(0).U32(0);
            else
                kBytes.Str("m.nif").Str("Root").I32(1).I32(2).F32(0.5f).F32(0.5f).U32(0).U32(0);
            eResult = LoadBytes(kBytes.m_k, *spTool);
        }
        else
        {
            eResult = LoadText(k.kHeader + "\n" + kText, *spTool);
        }
        EXPECT_EQ(eResult, k.eExpected) << k.kHeader;
        // The strings are checked too, because reading a body with the layout of another version
        // would shift them.
        if (eResult == R::Success)
        {
            EXPECT_EQ(Str(spTool->GetModelPath()), "m.nif") << k.kHeader;
            EXPECT_EQ(Str(spTool->GetModelRoot()), "Root") << k.kHeader;
        }
    }
}

TEST(KFMToolTextTest, ReadsEveryLineKindWithDefaultPathsAndChainFixUp)
{
    // Fields are separated by "#". A TRANSITION belongs to the ANIMATION line above it, and its
    // event code is the destination. Counts announce how many fields follow: INTERMEDIATEANIMS
    // 2#2#4 lists steps 2 and 4, TEXTKEYPAIRS 2 is followed by four keys, and LAYERS 2#1#5#4#3
    // means sequence 1 with priority 5 and sequence 4 with priority 3.
    const std::string kText =
        ";Devazive KFM File Version 1.1\n"
        "; a comment\n"
        "\n"
        "DEFAULTPATHS#1\n"
        "DEFAULTNIFPATH#models\\\n"
        "DEFAULTKFPATH#anims\\\n"
        "MODEL#lion.nif#Bip01\n"
        "ANIMATION#EVENTCODE 1#Idle#idle.kf#INDEX 0\n"
        "\tTRANSITION#EVENTCODE 2#TYPE BLEND#DURATION 0.3#INTERMEDIATEANIMS 0#TEXTKEYPAIRS 2#end#start#NULL#start\n"
        "\tTRANSITION#EVENTCODE 3#TYPE BLEND#DURATION 0.5#INTERMEDIATEANIMS 2#2#4#TEXTKEYPAIRS 1#end#start\n"
        "\tTRANSITION#EVENTCODE 4#TYPE MORPH#DURATION 0.2#INTERMEDIATEANIMS 0#TEXTKEYPAIRS 1#end#start\n"
        "ANIMATION#EVENTCODE 2#Walk#walk.kf#INDEX 1\n"
        "\tTRANSITION#EVENTCODE 4#TYPE BLEND#DURATION 0.1#INTERMEDIATEANIMS 0#TEXTKEYPAIRS 1#end#NULL\n"
        "ANIMATION#EVENTCODE 3#NULL#run.kf#INDEX 2\n"
        "ANIMATION#EVENTCODE 4#Eat#eat.kf#INDEX 0\n"
        "LAYERGROUP#GROUPID 7#Heads#LAYERS 2#1#5#4#3\n";
    KFMToolPtr spTool = new KFMTool;
    ASSERT_EQ(LoadText(kText, *spTool), R::Success); // no END_KFM_FILE: the end of the file ends it

    EXPECT_EQ(Str(spTool->GetBasePath()), "c:\\game\\");
    EXPECT_EQ(Str(spTool->GetModelPath()), "models\\lion.nif");
    // Put together from the folder of the KFM file, the default NIF path and the name on the MODEL
    // line.
    EXPECT_EQ(Str(spTool->GetFullModelPath()), "c:\\game\\models\\lion.nif");
    EXPECT_EQ(Str(spTool->GetModelRoot()), "Bip01");
    ASSERT_EQ(spTool->GetSequenceCount(), 4u);
    EXPECT_EQ(Str(spTool->GetSequence(1)->GetName()), "Idle");
    // The word NULL in the text stands for an absent name and is read as a null pointer.
    EXPECT_EQ(Str(spTool->GetSequence(3)->GetName()), "(none)");
    EXPECT_EQ(Str(spTool->GetSequence(2)->GetFilename()), "anims\\walk.kf");
    EXPECT_EQ(spTool->GetSequence(3)->GetAnimIndex(), 2);
    EXPECT_EQ(Str(spTool->GetFullSequencePath(4)), "c:\\game\\anims\\eat.kf");

    const KFMTool::Transition* pkBlend = spTool->GetTransition(1, 2);
    ASSERT_NE(pkBlend, nullptr);
    EXPECT_EQ(pkBlend->GetType(), T::Blend);
    EXPECT_FLOAT_EQ(pkBlend->GetDuration(), 0.3f);
    ASSERT_EQ(pkBlend->GetBlendPairCount(), 2u);
    EXPECT_EQ(Str(pkBlend->GetBlendPairAt(1)->GetStartKey()), "(none)");
    EXPECT_EQ(Str(pkBlend->GetBlendPairAt(1)->GetTargetKey()), "start");

    // Intermediate steps make a chain; its pairs are refused.
    const KFMTool::Transition* pkChain = spTool->GetTransition(1, 3);
    ASSERT_NE(pkChain, nullptr);
    // The line says TYPE BLEND, but its list of intermediate sequences overrides the type.
    EXPECT_EQ(KFMTool::GetTransitionType(pkChain), T::Chain);
    EXPECT_EQ(pkChain->GetBlendPairCount(), 0u);
    ASSERT_EQ(pkChain->GetChainStepCount(), 2u);
    // Step 2 blends into step 4 from its single "end" pair: it lasts 0. Step 4 has no
    // transition to 3 and keeps -1.
    EXPECT_EQ(pkChain->GetChainStepAt(0).m_iSequenceID, 2);
    // Sequence 2 and its transition to 4 come after the chain's line in the text, so this duration
    // cannot be known when that line is read. The fix-up has to run once all sequences are there.
    EXPECT_EQ(pkChain->GetChainStepAt(0).m_fDuration, 0.0f);
    EXPECT_EQ(pkChain->GetChainStepAt(1).m_iSequenceID, 4);
    EXPECT_EQ(pkChain->GetChainStepAt(1).m_fDuration, -1.0f);

    EXPECT_EQ(spTool->GetTransition(1, 4)->GetType(), T::Morph);
    // The line carries a pair, but only blends keep pairs, so it is parsed and dropped without an
    // error.
    EXPECT_EQ(spTool->GetTransition(1, 4)->GetBlendPairCount(), 0u);

    const KFMTool::LayerGroup* pkGroup = spTool->GetLayerGroup(7);
    ASSERT_NE(pkGroup, nullptr);
    EXPECT_EQ(Str(pkGroup->GetName()), "Heads");
    ASSERT_EQ(pkGroup->GetMemberCount(), 2u);
    EXPECT_EQ(pkGroup->GetMemberAt(1).m_iSequenceID, 4);
    EXPECT_EQ(pkGroup->GetMemberAt(1).m_iPriority, 3);
    // A text line gives a member just its sequence and priority. The weight of 1 and the
    // synchronize ID of -2 are defaults filled in by the reader.
    EXPECT_EQ(pkGroup->GetMemberAt(1).m_fWeight, 1.0f);
    EXPECT_EQ(pkGroup->GetMemberAt(1).m_iSynchronizeSequenceID, -2);
}

TEST(KFMToolTextTest, OlderTextVersionsAndMalformedLines)
{
    // Before 2.0 a transition carries exactly one pair and no steps; before 2.1 default paths
    // are ignored.
    KFMToolPtr spOld = new KFMTool;
    // In this version the two keys follow the duration directly, without counts. DEFAULTPATHS#1
    // has no path lines after it, which version 1.1 refuses further down. Reading stops at
    // END_KFM_FILE, so the last line is not parsed.
    ASSERT_EQ(LoadText(";VuRadored Version 1.5\n"
                       "DEFAULTPATHS#1\n"
                       "MODEL#m.nif#Root\n"
                       "ANIMATION#EVENTCODE 1#A#a.kf#INDEX 0\n"
                       "\tTRANSITION#EVENTCODE 2#TYPE BLEND#DURATION 1#end#start\n"
                       "END_KFM_FILE\n"
                       "garbage after the end\n",
                       *spOld),
              R::Success);
    EXPECT_EQ(Str(spOld->GetModelPath()), "m.nif");
    ASSERT_NE(spOld->GetTransition(1, 2), nullptr);
    EXPECT_EQ(spOld->GetTransition(1, 2)->GetBlendPairCount(), 1u);

    // One valid sequence comes before each bad line, both as the source for the transitions and as
    // the content that has to survive the failure.
    const std::string kHead = ";Devazive KFM File Version 1.1\nANIMATION#EVENTCODE 1#A#a.kf#INDEX 0\n";
    // Each entry breaks one rule: a transition without its leading tab, "#" where a space belongs,
    // an unknown type, counts larger than the fields that follow, default path lines out of order
    // or absent, a model line without a root, and an unknown keyword.
    const char* const kBad[] = {
        "TRANSITION#EVENTCODE 2#TYPE BLEND#DURATION 1#INTERMEDIATEANIMS 0#TEXTKEYPAIRS 0\n",
        "ANIMATION#EVENTCODE#5#B#b.kf#INDEX 0\n",
        "\tTRANSITION#EVENTCODE 2#TYPE SLIDE#DURATION 1#INTERMEDIATEANIMS 0#TEXTKEYPAIRS 0\n",
        "\tTRANSITION#EVENTCODE 2#TYPE BLEND#DURATION 1#INTERMEDIATEANIMS 3#4\n",
        "\tTRANSITION#EVENTCODE 2#TYPE BLEND#DURATION 1#INTERMEDIATEANIMS 0#TEXTKEYPAIRS 2#a#b\n",
        "LAYERGROUP#GROUPID 1#G#LAYERS 2000000000#1#1\n",
        "DEFAULTPATHS#1\nDEFAULTKFPATH#x\n",
        "DEFAULTPATHS#1\n",
        "MODEL#m.nif\n",
        "UNKNOWN#1\n",
    };
    for (const char* pcLine : kBad)
    {
        KFMToolPtr spTool = new KFMTool;
        EXPECT_EQ(LoadText(kHead + pcLine, *spTool), R::InvalidFile) << pcLine;
        // What came before the bad line stays.
        EXPECT_NE(spTool->GetSequence(1), nullptr) << pcLine;
    }

    // A transition before any sequence has no source.
    KFMToolPtr spTool = new KFMTool;
    EXPECT_EQ(LoadText(";Devazive KFM File Version 1.1\n"
                       "\tTRANSITION#EVENTCODE 2#TYPE BLEND#DURATION 1#INTERMEDIATEANIMS 0#TEXTKEYPAIRS 0\n",
                       *spTool),
              R::InvalidFile);
}

TEST(KFMToolBinaryTest, EveryAcceptedVersionReadsItsLayout)
{
    // 1.2.1: default-paths flag with prefixes, no default transitions, members with sync code,
    // and one stored step too many in front of the chain.
    Bytes k;
    const std::string kHeader = ";Devazive KFM File Version 1.2.1b\n";
    k.Raw(kHeader.data(), kHeader.size());
    // A flag of 1 is followed by two prefixes, the first for the model and the second for sequence
    // files: "m\" + "x.nif" and "a\" + "five.kf".
    k.U8(1).Str("m\\").Str("a\\").Str("x.nif").Str("Root");
    k.U32(2);
    k.I32(5).Str("Five").Str("five.kf").I32(3).U32(2);
    // A chain from 5 to 6 with no pairs and two stored steps. The first, sequence 99, is the
    // surplus one and must be dropped, which leaves sequence 7 alone.
    k.I32(6).I32(T::Chain).F32(0.5f).U32(0).U32(2).I32(99).F32(9.0f).I32(7).F32(-1.0f);
    // A transition that uses a default stores nothing after its type: no duration, pairs or steps.
    k.I32(7).I32(T::DefaultB);
    k.I32(6).Str("").Str("six.kf").I32(0).U32(1);
    // The empty target key is read as null, like the empty name of sequence 6.
    k.I32(5).I32(T::Blend).F32(0.2f).U32(1).Str("end").Str("").U32(0);
    // One group with ID 3 and one member: sequence 5, priority 2, weight 0.5, the two ease times
    // and synchronize ID 6.
    k.U32(1).I32(3).Str("G").U32(1).I32(5).I32(2).F32(0.5f).F32(0.1f).F32(0.2f).I32(6);

    KFMToolPtr spTool = new KFMTool;
    ASSERT_EQ(LoadBytes(k.m_k, *spTool), R::Success);
    EXPECT_EQ(Str(spTool->GetModelPath()), "m\\x.nif");
    EXPECT_EQ(Str(spTool->GetSequence(5)->GetFilename()), "a\\five.kf");
    EXPECT_EQ(Str(spTool->GetSequence(6)->GetName()), "(none)");
    const KFMTool::Transition* pkChain = spTool->GetTransition(5, 6);
    ASSERT_EQ(pkChain->GetChainStepCount(), 1u);
    EXPECT_EQ(pkChain->GetChainStepAt(0).m_iSequenceID, 7);
    // Comparing pointers shows that the transition refers to the tool's one default record and not
    // to an equal copy.
    EXPECT_EQ(spTool->GetTransition(5, 7), spTool->GetDefaultTransitionB());
    EXPECT_EQ(Str(spTool->GetTransition(6, 5)->GetBlendPairAt(0)->GetTargetKey()), "(none)");
    EXPECT_EQ(spTool->GetLayerGroup(3)->GetMemberAt(0).m_iSynchronizeSequenceID, 6);
    EXPECT_EQ(spTool->GetLayerGroup(3)->GetMemberAt(0).m_fEaseOutTime, 0.2f);

    // 1.2: no sync code (-2); 1.2.3: the flag is gone, defaults are read; one stored step is
    // discarded.
    Bytes k12;
    const std::string kHeader12 = ";Devazive KFM File Version 1.2b\n";
    k12.Raw(kHeader12.data(), kHeader12.size());
    // With the flag at 0 no prefixes follow. The member ends after its two ease times, so the
    // reader must not look for a synchronize ID here.
    k12.U8(0).Str("x.nif").Str("Root").U32(0).U32(1).I32(1).Str("").U32(1).I32(5).I32(0).F32(1).F32(0).F32(0);
    spTool = new KFMTool;
    ASSERT_EQ(LoadBytes(k12.m_k, *spTool), R::Success);
    EXPECT_EQ(spTool->GetLayerGroup(1)->GetMemberAt(0).m_iSynchronizeSequenceID, -2);

    Bytes k123;
    const std::string kHeader123 = ";Devazive KFM File Version 1.2.3b\n";
    k123.Raw(kHeader123.data(), kHeader123.size());
    // The paths start without a flag. The types of both defaults come first and then both
    // durations, so 0.6 belongs to the second default.
    k123.Str("x.nif").Str("Root").I32(T::Blend).I32(T::Morph).F32(0.4f).F32(0.6f).U32(1);
    k123.I32(1).Str("A").Str("a.kf").I32(0).U32(1).I32(2).I32(T::Chain).F32(1).U32(0).U32(1).I32(3).F32(2);
    k123.U32(0);
    spTool = new KFMTool;
    ASSERT_EQ(LoadBytes(k123.m_k, *spTool), R::Success);
    // The chain was stored with one step, and that one is the surplus step, so none is left.
    EXPECT_EQ(spTool->GetTransition(1, 2)->GetChainStepCount(), 0u);
    EXPECT_EQ(spTool->GetDefaultTransitionA()->GetType(), T::Blend);
    EXPECT_EQ(spTool->GetDefaultTransitionB()->GetDuration(), 0.6f);
}

TEST(KFMToolBinaryTest, DamagedBinaryBodiesAreRefused)
{
    // Every cut of a valid file is refused, and so are lengths and counts beyond the end.
    Bytes k = EmptyBinary();
    // Cuts start behind the header, because a shortened header is judged by its version text and
    // may give another result code.
    const size_t uiHeader = std::strlen(";Devazive KFM File Version 1.2.4b\n");
    // Removes the two zero counts at the end of the empty body, so that a sequence count of 1 and
    // its record can take their place.
    k.m_k.resize(k.m_k.size() - 8);
    k.U32(1).I32(1).Str("A").Str("a.kf").I32(0).U32(1).I32(2).I32(T::Blend).F32(1).U32(1).Str("end").Str("start").U32(0).U32(0);
    KFMToolPtr spWhole = new KFMTool;
    // The complete data must load, or the refused cuts below would prove nothing.
    ASSERT_EQ(LoadBytes(k.m_k, *spWhole), R::Success);
    // Stops one byte short of the whole. Even a file that lacks just part of the closing group
    // count is refused.
    for (size_t uiCut = uiHeader; uiCut < k.m_k.size(); ++uiCut)
    {
        std::vector<uint8_t> kCut(k.m_k.begin(), k.m_k.begin() + static_cast<ptrdiff_t>(uiCut));
        KFMToolPtr spTool = new KFMTool;
        EXPECT_EQ(LoadBytes(kCut, *spTool), R::InvalidFile) << "cut at " << uiCut;
    }

    Bytes kLong;
    const std::string kHeader = ";Devazive KFM File Version 1.2.4b\n";
    // The huge number stands where the length of the model path belongs, with only a few bytes
    // after it.
    kLong.Raw(kHeader.data(), kHeader.size()).I32(0x7FFFFFFF).Str("abc");
    KFMToolPtr spTool = new KFMTool;
    EXPECT_EQ(LoadBytes(kLong.m_k, *spTool), R::InvalidFile);

    Bytes kCount = EmptyBinary();
    kCount.m_k.resize(kCount.m_k.size() - 8);
    // Announces 0xFFFFFFFF sequences while just the 4 bytes of the group count remain.
    kCount.U32(0xFFFFFFFF).U32(0);
    spTool = new KFMTool;
    EXPECT_EQ(LoadBytes(kCount.m_k, *spTool), R::InvalidFile);
}

TEST_F(KFMFiles, SavesTheBinaryFormByteForByteWithRelativePaths)
{
    KFMToolPtr spTool = new KFMTool;
    const std::string kKfm = Path("kfm/lion.kfm");
    // The paths go in as absolute ones and are made relative to the folder of the KFM file by the
    // save.
    spTool->SetModelPath(Path("kfm/lion.nif").c_str());
    spTool->SetModelRoot("Bip01");
    spTool->AddSequence(1, "Idle", Path("kfm/idle.kf").c_str(), 0);
    // This file lies in the sibling folder, so its relative path has to climb one level. The null
    // name will be written as a string of length 0.
    spTool->AddSequence(38, nullptr, Path("anims/walk.kf").c_str(), 2);
    spTool->AddTransition(1, 38, T::Blend, 0.5f);
    spTool->AddBlendPair(1, 38, "end", "start");
    // The 9.0 goes nowhere: the default brings its own duration, and the bytes below hold just the
    // type.
    spTool->AddTransition(38, 1, T::DefaultA, 9.0f);
    spTool->AddTransition(1, 1, T::Chain, 1.0f);
    spTool->AddChainStep(1, 1, 38, -1.0f);
    spTool->AddLayerGroup(2, "Top");
    spTool->AddLayerGroupMember(2, 38, 4, 0.5f, 0.25f, 0.75f, 1);
    // Saving also changes the tool: the sequence's own file name is the relative one afterwards,
    // and the full path is then resolved from the folder of the saved file.
    ASSERT_EQ(spTool->SaveFile(kKfm, true), R::Success);

    // Map order: bucket 1 holds each chain's newest key first (38 before 1; the transitions of
    // sequence 1 to 1 before 38).
    Bytes k;
    const std::string kHeader = ";Devazive KFM File Version 1.2.4b\n";
    k.Raw(kHeader.data(), kHeader.size());
    k.Str("lion.nif").Str("Bip01").I32(T::Morph).I32(T::CrossFade).F32(0.25f).F32(0.25f);
    k.U32(2);
    // The climbing part is written with a backslash, while the rest of the path keeps the slash it
    // came with. Both separators therefore occur in one stored path.
    k.I32(38).I32(0).Str("..\\anims/walk.kf").I32(2).U32(1).I32(1).I32(T::DefaultA);
    k.I32(1).Str("Idle").Str("idle.kf").I32(0).U32(2);
    // The chain leads from sequence 1 back to itself through 38. It has no pairs and one step,
    // written without the surplus step of the earlier versions.
    k.I32(1).I32(T::Chain).F32(1.0f).U32(0).U32(1).I32(38).F32(-1.0f);
    k.I32(38).I32(T::Blend).F32(0.5f).U32(1).Str("end").Str("start").U32(0);
    k.U32(1).I32(2).Str("Top").U32(1).I32(38).I32(4).F32(0.5f).F32(0.25f).F32(0.75f).I32(1);
    // Covers the entire file, so a change to the field order, the defaults or the map's iteration
    // order fails here.
    EXPECT_EQ(Read("kfm/lion.kfm"), k.m_k);
    EXPECT_EQ(Str(spTool->GetSequence(38)->GetFilename()), "..\\anims/walk.kf");
    EXPECT_EQ(Str(spTool->GetFullSequencePath(38)), Path("anims/walk.kf"));

    // Loading it back resolves the paths against the file's folder; the default stays shared.
    KFMToolPtr spBack = new KFMTool;
    ASSERT_EQ(spBack->LoadFile(kKfm), R::Success);
    EXPECT_EQ(Str(spBack->GetFullModelPath()), Path("kfm/lion.nif"));
    EXPECT_EQ(Str(spBack->GetFullSequencePath(38)), Path("anims/walk.kf"));
    EXPECT_EQ(Str(spBack->GetFullSequencePath(1)), Path("kfm/idle.kf"));
    EXPECT_EQ(spBack->GetTransition(38, 1), spBack->GetDefaultTransitionA());
    // Loading inserts in file order at the head of each chain: 1 now comes before 38.
    EXPECT_EQ(spBack->GetSequenceIDs(), (std::vector<int32_t>{1, 38}));
    // Writing in the order 1, 38 and inserting at the head while loading gives 38, 1 again. The
    // order flips with each round trip, so this second file is compared by content and not byte
    // for byte.
    ASSERT_EQ(spBack->SaveFile(Path("kfm/again.kfm"), true), R::Success);
    KFMToolPtr spAgain = new KFMTool;
    ASSERT_EQ(spAgain->LoadFile(Path("kfm/again.kfm")), R::Success);
    EXPECT_EQ(spAgain->GetSequenceIDs(), (std::vector<int32_t>{38, 1}));
    EXPECT_EQ(spAgain->GetTransition(1, 1)->GetChainStepAt(0).m_iSequenceID, 38);
    EXPECT_EQ(Str(spAgain->GetTransition(1, 38)->GetBlendPairAt(0)->GetTargetKey()), "start");
    EXPECT_EQ(spAgain->GetLayerGroup(2)->GetMemberAt(0).m_fEaseOutTime, 0.75f);

    // The text form is never written, and nothing is touched.
    EXPECT_EQ(spTool->SaveFile(Path("kfm/text.kfm"), false), R::InvalidFile);
    EXPECT_FALSE(std::filesystem::exists(Path("kfm/text.kfm")));
    // The folder does not exist, and saving does not create it.
    EXPECT_EQ(spTool->SaveFile(Path("nofolder/x.kfm"), true), R::FileNotOpened);
    EXPECT_EQ(spTool->LoadFile(Path("kfm/missing.kfm")), R::FileNotOpened);
}

TEST(KFMToolPathTest, FullPathsClimbOutOfTheBaseFolder)
{
    KFMToolPtr spTool = new KFMTool("c:\\game\\data\\actors\\");
    // The two ".." remove "actors" and then "data" from the base path, which leaves "c:\game\".
    spTool->SetModelPath("..\\..\\models\\lion.nif");
    EXPECT_EQ(Str(spTool->GetFullModelPath()), "c:\\game\\models\\lion.nif");
    // A path that starts with a drive letter or, as further down, with two backslashes is complete
    // already, and the base path is not put in front.
    spTool->SetModelPath("d:\\other\\lion.nif");
    EXPECT_EQ(Str(spTool->GetFullModelPath()), "d:\\other\\lion.nif");
    spTool->SetModelPath("\\\\server\\lion.nif");
    EXPECT_EQ(Str(spTool->GetFullModelPath()), "\\\\server\\lion.nif");
    // Without a base path a relative name cannot be completed, so the answer is null and not the
    // bare name.
    spTool->SetBasePath(nullptr);
    spTool->SetModelPath("lion.nif");
    EXPECT_EQ(spTool->GetFullModelPath(), nullptr);
    EXPECT_EQ(spTool->GetFullSequencePath(1), nullptr);
}

TEST(KFMToolEditTest, EveryOperationAnswersItsResultCode)
{
    KFMToolPtr spTool = new KFMTool;
    EXPECT_EQ(spTool->FindUnusedSequenceID(), 0);
    EXPECT_EQ(spTool->FindUnusedLayerGroupID(), 0);
    for (int32_t i : {0, 1, 3})
        spTool->AddSequence(i, "s", "s.kf", 0);
    // The lowest free ID is returned, so the gap at 2 comes before 4.
    EXPECT_EQ(spTool->FindUnusedSequenceID(), 2);
    // One transition of each kind, so that the table can try pairs on a morph and steps on a
    // blend.
    spTool->AddTransition(0, 1, T::Morph, 0.5f);
    spTool->AddTransition(0, 3, T::Chain, 0.5f);
    spTool->AddTransition(1, 0, T::Blend, 0.5f);

    struct Case
    {
        const char* pcWhat;
        std::function<R()> fn;
        R eExpected;
    };
    KFMTool& k = *spTool;
    // The entries run in order on the same tool and build on each other. The pair must be added
    // before it can be removed, and group 4 is missing until the entry that adds it. Removing a
    // member that is not there counts as Success, unlike removing a missing chain step or blend
    // pair.
    const Case kCases[] = {
        {"set info of missing", [&] { return k.SetSequenceInfo(9, "n", "f", 1); }, R::SequenceNotFound},
        {"change missing", [&] { return k.ChangeSequenceID(9, 10); }, R::SequenceNotFound},
        {"remove missing", [&] { return k.RemoveSequence(9); }, R::SequenceNotFound},
        {"add transition from missing", [&] { return k.AddTransition(9, 1, 0, 1); }, R::SequenceNotFound},
        {"set missing transition", [&] { return k.SetTransition(0, 9, 0, 1); }, R::TransitionNotFound},
        {"remove missing transition", [&] { return k.RemoveTransition(1, 3); }, R::TransitionNotFound},
        {"pair on a morph", [&] { return k.AddBlendPair(0, 1, "a", "b"); }, R::WrongTransitionType},
        {"pair without keys", [&] { return k.AddBlendPair(1, 0, nullptr, nullptr); }, R::NullTextKeys},
        {"pair added", [&] { return k.AddBlendPair(1, 0, "end", nullptr); }, R::Success},
        {"remove pair without keys", [&] { return k.RemoveBlendPair(1, 0, nullptr, nullptr); }, R::NullTextKeys},
        {"remove other pair", [&] { return k.RemoveBlendPair(1, 0, "end", "start"); }, R::BlendPairNotFound},
        {"remove pair", [&] { return k.RemoveBlendPair(1, 0, "end", nullptr); }, R::Success},
        {"remove pairs of missing", [&] { return k.RemoveAllBlendPairs(1, 9); }, R::TransitionNotFound},
        {"step on a blend", [&] { return k.AddChainStep(1, 0, 3, -1); }, R::WrongTransitionType},
        {"step added", [&] { return k.AddChainStep(0, 3, 1, -1); }, R::Success},
        {"remove missing step", [&] { return k.RemoveChainStep(0, 3, 7); }, R::ChainStepNotFound},
        {"remove steps from missing", [&] { return k.RemoveAllChainSteps(9, 3); }, R::SequenceNotFound},
        {"remove missing group", [&] { return k.RemoveLayerGroup(4); }, R::LayerGroupNotFound},
        {"re-key missing group", [&] { return k.ChangeLayerGroupID(4, 5); }, R::LayerGroupNotFound},
        {"member of missing group", [&] { return k.AddLayerGroupMember(4, 1, 0, 1, 0, 0, -2); }, R::LayerGroupNotFound},
        {"group added", [&] { return k.AddLayerGroup(4, "g"); }, R::Success},
        {"missing member", [&] { return k.RemoveLayerGroupMember(4, 1); }, R::Success},
        {"members of missing group", [&] { return k.RemoveAllLayerGroupMembers(5); }, R::LayerGroupNotFound},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.fn(), c.eExpected) << c.pcWhat;

    bool bValid = true;
    EXPECT_EQ(spTool->IsValidTransition(9, 0, bValid), R::SequenceNotFound);
    EXPECT_EQ(spTool->IsValidTransition(0, 1, bValid), R::Success);
    EXPECT_TRUE(bValid);
    // Both sequences exist but no transition leads from 3 to 1. The question itself succeeds, and
    // the missing transition is reported through bValid, so callers must check both.
    EXPECT_EQ(spTool->IsValidTransition(3, 1, bValid), R::Success);
    EXPECT_FALSE(bValid);
}

TEST(KFMToolEditTest, SharedDefaultsSequenceRenamingAndRemoval)
{
    KFMToolPtr spTool = new KFMTool;
    for (int32_t i : {1, 2, 3})
        spTool->AddSequence(i, "s", "s.kf", 0);

    // A default is shared; a different own type makes an own record with the new duration.
    spTool->AddTransition(1, 2, T::DefaultA, 3.0f);
    spTool->AddTransition(3, 2, T::DefaultA, 3.0f);
    EXPECT_EQ(spTool->GetTransition(1, 2), spTool->GetDefaultTransitionA());
    // Transition 3 to 2 uses the same default, so writing the new type and duration into that
    // record would change it too. The transition gets a record of its own instead, and the default
    // keeps 0.25.
    EXPECT_EQ(spTool->SetTransition(1, 2, T::Blend, 0.7f), R::Success);
    const KFMTool::Transition* pkOwn = spTool->GetTransition(1, 2);
    EXPECT_NE(pkOwn, spTool->GetDefaultTransitionA());
    EXPECT_EQ(pkOwn->GetType(), T::Blend);
    EXPECT_EQ(pkOwn->GetDuration(), 0.7f);
    EXPECT_EQ(spTool->GetDefaultTransitionA()->GetDuration(), 0.25f);
    // The way back: the own record gives way to the shared default, and the 5.0 is ignored.
    EXPECT_EQ(spTool->SetTransition(1, 2, T::DefaultB, 5.0f), R::Success);
    EXPECT_EQ(spTool->GetTransition(1, 2), spTool->GetDefaultTransitionB());
    EXPECT_EQ(spTool->GetDefaultTransitionB()->GetDuration(), 0.25f);
    // Removing a transition that refers to a default must leave the default itself alive, as the
    // next line still reads it.
    EXPECT_EQ(spTool->RemoveTransition(3, 2), R::Success);
    EXPECT_EQ(spTool->GetDefaultTransitionA()->GetMarker(), T::DefaultA);

    // Renaming follows every reference.
    spTool->AddTransition(1, 3, T::Chain, 1.0f);
    spTool->AddChainStep(1, 3, 2, -1.0f);
    spTool->AddLayerGroup(0, "g");
    // Sequence 2 is both the member and its own synchronize partner, so the renaming has to change
    // two fields of one record.
    spTool->AddLayerGroupMember(0, 2, 0, 1, 0, 0, 2);
    ASSERT_EQ(spTool->ChangeSequenceID(2, 20), R::Success);
    EXPECT_EQ(spTool->GetSequence(2), nullptr);
    EXPECT_EQ(spTool->GetSequence(20)->GetSequenceID(), 20);
    // The destination is the key under which a transition is stored, so renaming has to move the
    // entry from 2 to 20 while it keeps pointing at the default.
    EXPECT_EQ(spTool->GetTransition(1, 20), spTool->GetDefaultTransitionB());
    EXPECT_EQ(spTool->GetTransition(1, 3)->GetChainStepAt(0).m_iSequenceID, 20);
    EXPECT_EQ(spTool->GetLayerGroup(0)->GetMemberAt(0).m_iSequenceID, 20);
    EXPECT_EQ(spTool->GetLayerGroup(0)->GetMemberAt(0).m_iSynchronizeSequenceID, 20);

    // Removing it removes transitions to it, chains through it and its first group member.
    ASSERT_EQ(spTool->RemoveSequence(20), R::Success);
    EXPECT_EQ(spTool->GetTransition(1, 20), nullptr);
    EXPECT_EQ(spTool->GetTransition(1, 3), nullptr);
    EXPECT_EQ(spTool->GetLayerGroup(0)->GetMemberCount(), 0u);

    // Chain steps keep their order on removal.
    spTool->AddTransition(1, 3, T::Chain, 1.0f);
    // No sequences 5, 6 and 7 exist in this tool; a step is accepted without a check that its
    // sequence does.
    for (int32_t i : {5, 6, 7})
        spTool->AddChainStep(1, 3, i, 1.0f);
    spTool->RemoveChainStep(1, 3, 5);
    // Filling the gap with the last step would give 7, 6 here. Steps play in sequence, so the
    // others have to move up instead.
    EXPECT_EQ(spTool->GetTransition(1, 3)->GetChainStepAt(0).m_iSequenceID, 6);
    EXPECT_EQ(spTool->GetTransition(1, 3)->GetChainStepAt(1).m_iSequenceID, 7);
}

TEST(KFMToolEditTest, ChainExpansionLimitHoldsAndEndsCycles)
{
    KFMToolPtr spTool = new KFMTool;
    spTool->AddSequence(1, "a", "a.kf", 0);
    spTool->AddSequence(2, "b", "b.kf", 0);
    spTool->AddTransition(1, 2, T::Chain, 1.0f);
    R eLast = R::Success;
    uint32_t uiAdded = 0;
    // The bound of 2000 ends the loop if the limit should fail to hold, and the checks below then
    // report it.
    while ((eLast = spTool->AddChainStep(1, 2, 3, 1.0f)) == R::Success && uiAdded < 2000)
        ++uiAdded;
    EXPECT_EQ(eLast, R::ChainTooLong);
    // Source, steps and destination: at most 1000 entries.
    EXPECT_EQ(uiAdded, 998u);
    EXPECT_EQ(spTool->GetTransition(1, 2)->GetChainStepCount(), 998u);

    // A chain that names itself as a step expands through itself until the limit.
    spTool->AddTransition(2, 1, T::Chain, 1.0f);
    // Going from 2 to step 1 is the transition 2 to 1, which is this very chain, so the expansion
    // re-enters itself. The limit ends it, and the refused step is not kept.
    EXPECT_EQ(spTool->AddChainStep(2, 1, 1, 1.0f), R::ChainTooLong);
    EXPECT_EQ(spTool->GetTransition(2, 1)->GetChainStepCount(), 0u);
}
} // namespace
