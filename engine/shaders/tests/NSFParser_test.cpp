// The text-shader compiler: fixture files compile to the expected binary files byte for byte,
// the statements build what they should, syntax errors fail a file with their texts and
// semantic problems are reported without failing it, and the folder run writes one ".NSB" per
// shader beside its text file.
#include "engine/shaders/NSBShader.h"
#include "engine/shaders/NSBStateNames.h"
#include "engine/shaders/NSFParser.h"
#include "engine/shaders/NSFParserLib.h"
#include "engine/shaders/NSFShaderHolder.h"
#include "engine/shaders/tests/NSBTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using nsbtest::Reports;

namespace
{
namespace fs = std::filesystem;

std::string NsfFixture(const std::string& kName)
{
    return std::string(TAMBER_TEST_DIR) + "/nsf/" + kName;
}

// What the print tool shows of a binary file.
std::string Dump(const std::string& kPath)
{
    std::string kText;
    // Both paths are quoted for the shell, and the tool's error output joins its normal output so
    // that a message about an unreadable file also reaches the test log.
    FILE* pkPipe = popen(("\"" NSBDUMP_PATH "\" \"" + kPath + "\" 2>&1").c_str(), "r");
    if (!pkPipe)
        return "(print tool did not start)";
    char acBuffer[4096];
    size_t uiRead = 0;
    // Appends by the count read and not as a C string, so zero bytes and partly filled buffers are
    // handled; a count of 0 ends the loop.
    while ((uiRead = std::fread(acBuffer, 1, sizeof(acBuffer), pkPipe)) > 0)
        kText.append(acBuffer, uiRead);
    pclose(pkPipe);
    return kText;
}

// Returns void because the fatal assertion below needs that. Such a failure leaves this helper but
// not the test that called it.
void WriteSource(const fs::path& kPath, const std::string& kText)
{
    // Missing parent folders are made first, so tests can name nested files directly.
    fs::create_directories(kPath.parent_path());
    FILE* pkFile = std::fopen(kPath.c_str(), "wb");
    ASSERT_NE(pkFile, nullptr) << kPath;
    std::fwrite(kText.data(), 1, kText.size(), pkFile);
    std::fclose(pkFile);
}

// Gives each test a folder of its own and a way to parse text held in memory. Results come back
// through three channels that the tests check separately: the returned error count, the standard
// output and the factory's reports.
class NSFParserTest : public nsbtest::NSBTest
{
protected:
    void SetUp() override
    {
        NSBTest::SetUp();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char acTemplate[] = "/tmp/nsfparse.XXXXXX";
        m_kFolder = mkdtemp(acTemplate);
    }
    void TearDown() override
    {
        // The parser keeps its shaders in a list outside the fixture. They are released while the
        // renderer library is still running, before the base shuts it down.
        NSFReleaseParsedShaders();
        fs::remove_all(m_kFolder);
        NSBTest::TearDown();
    }

    // Parses the text as the file "test.nsf"; the standard output is kept in m_kOutput.
    int Parse(const std::string& kText)
    {
        // Several tests parse more than once. Emptying the list here ties the reports to the
        // latest text.
        Reports().clear();
        // The capture surrounds just the parse call, so m_kOutput holds the parser's lines and
        // nothing from the test itself.
        testing::internal::CaptureStdout();
        const int iResult = NSFParseText("test.nsf", kText.data(), kText.size());
        m_kOutput = testing::internal::GetCapturedStdout();
        return iResult;
    }
    NSBShader* Shader(size_t uiIndex = 0) const
    {
        const auto& kShaders = NSFGetParsedShaders();
        // The shader still belongs to the parser's holder, so the pointer must not be used after
        // the parsed shaders are released. An index past the end gives null.
        return uiIndex < kShaders.size() ? kShaders[uiIndex]->GetShader() : nullptr;
    }
    // The first pass of implementation "I" of a shader made of the attribute block and the
    // pass body.
    NSBShaderPass* ParsePass(const std::string& kBody)
    {
        const std::string kText =
            "NSFShader S { Attributes { Attrib_Texture Tex Artist 4 Attrib_Float F Artist 1.0 }"
            " Global_Attributes { Attrib_Transform G Hidden " +
            Floats(16) +
            " Attrib_Bool B Hidden true Attrib_Texture T Hidden 1 }"
            " Implementation I { Pass {" +
            kBody + "} } }";
        // The result is stored and not asserted, because some tests want the pass even though the
        // text has errors. Callers check m_iResult themselves and must allow for a null pass.
        m_iResult = Parse(kText);
        NSBShader* pkShader = Shader();
        NSBShaderImplementation* pkImpl =
            pkShader ? pkShader->GetImplementationByName("I") : nullptr;
        return pkImpl ? pkImpl->GetPass(0, false) : nullptr;
    }
    // Floats(3) gives "0.0, 1.0, 2.0". The ".0" is needed because the grammar does not take an
    // integer where it expects a float.
    static std::string Floats(int iCount)
    {
        std::string kText;
        for (int i = 0; i < iCount; ++i)
            kText += (i ? ", " : "") + std::to_string(i) + ".0";
        return kText;
    }
    // Drops the two codes, so a whole run of messages can be compared, order included, in one
    // expectation.
    std::vector<std::string> ReportTexts() const
    {
        std::vector<std::string> kTexts;
        for (const nsbtest::Report& kReport : Reports())
            kTexts.push_back(kReport.m_kMessage);
        return kTexts;
    }

    std::string m_kFolder;
    std::string m_kOutput;
    // Starts at -1 so that it cannot be mistaken for a successful parse, which gives 0.
    int m_iResult = -1;
};
} // namespace

TEST_F(NSFParserTest, FixturesCompileToTheExpectedBinaryFiles)
{
    // The compiler writes beside its input, so the sources are copied to the temporary folder
    // first and the fixture folder is left alone.
    for (const char* pcFile : {"attributes.nsf", "water.nsf"})
        fs::copy_file(NsfFixture(pcFile), fs::path(m_kFolder) / pcFile);
    testing::internal::CaptureStdout();
    const uint32_t uiWritten = NSFParserLibRunParser(m_kFolder.c_str(), false);
    const std::string kOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(uiWritten, 2u) << kOutput;
    // The message is evaluated only when the expectation fails, that is when the list has an
    // entry, so front() is valid there.
    EXPECT_TRUE(Reports().empty()) << Reports().front().m_kMessage;
    for (const char* pcShader : {"AttributeKinds", "Water"})
    {
        const std::string kWritten = m_kFolder + "/" + pcShader + ".NSB";
        const std::string kExpected = NsfFixture(std::string(pcShader) + ".nsb-expected");
        // Setting TAMBER_NSF_KEEP to an existing folder stores the new output there under the
        // expected names. The copy comes before the comparison, so it also happens when the bytes
        // differ, which is how expected files can be renewed after an intended change.
        if (const char* pcKeep = std::getenv("TAMBER_NSF_KEEP"))
            fs::copy_file(kWritten, fs::path(pcKeep) / (std::string(pcShader) + ".nsb-expected"),
                          fs::copy_options::overwrite_existing);
        // The dumps run only on a mismatch. They turn a difference in bytes into two readable
        // texts.
        EXPECT_EQ(nsbtest::ReadFile(kWritten), nsbtest::ReadFile(kExpected))
            << "written:\n"
            << Dump(kWritten) << "\nexpected:\n"
            << Dump(kExpected);
    }
}

TEST_F(NSFParserTest, ShaderBlocksAttributesAndRanges)
{
    // The order of the attributes matters: N follows the ranged R directly, so a range left over
    // from R would show up on N. The two colours differ only in their number of components.
    ASSERT_EQ(Parse("NSFShader A { \"one \" \"two\"\n"
                    " Attributes {\n"
                    "  Attrib_Point2 R Artist 1.0, 2.0 [(0.0, 0.0) (4.0, 4.0)]\n"
                    "  Attrib_Point2 N Artist 1.0, 2.0\n"
                    "  Attrib_Color C3 Artist 1.0, 0.5, 0.25\n"
                    "  Attrib_Color C4 Artist 1.0, 0.5, 0.25, 0.125\n"
                    "  Attrib_UInt U Artist 5 [1.9 9.9] }\n"
                    " Global_Attributes { Attrib_Float G Hidden 1.0 [0.0 2.0] } }\n"
                    "NSFShader B { }"),
              0)
        << m_kOutput;
    ASSERT_EQ(NSFGetParsedShaders().size(), 2u);
    NSBShader* pkA = Shader(0);
    EXPECT_EQ(pkA->GetName(), "A");
    // Neighbouring strings are joined with nothing between them; the space comes from the end of
    // the first one.
    EXPECT_EQ(pkA->GetDescription(), "one two");
    EXPECT_EQ(Shader(1)->GetName(), "B");
    NSBAttributeList* pkList = pkA->GetAttributeList();
    EXPECT_TRUE(pkList->FindAttribDesc("R")->IsRanged());
    EXPECT_FALSE(pkList->FindAttribDesc("N")->IsRanged()) << "a range does not carry over";
    EXPECT_EQ(pkList->FindAttribDesc("C3")->GetType(), ShaderAttributeInfo::ATTRIB_TYPE_COLOR);
    float afColor[4] = {};
    // The fourth component makes this a colour with alpha, so it is read through GetValue_ColorA,
    // while three components give the plain colour type.
    ASSERT_TRUE(pkList->FindAttribDesc("C4")->GetValue_ColorA(afColor));
    EXPECT_EQ(afColor[3], 0.125f);
    uint32_t uiMin = 0, uiMax = 0;
    ASSERT_TRUE(pkList->FindAttribDesc("U")->GetRange_UnsignedInt(uiMin, uiMax));
    // Range limits are written as floats even for an integer attribute and are cut, not rounded:
    // 1.9 becomes 1 and 9.9 becomes 9.
    EXPECT_EQ(uiMin, 1u);
    EXPECT_EQ(uiMax, 9u);
    // The range on G is accepted by the grammar, so the parse still succeeds, but it is not
    // stored.
    EXPECT_FALSE(pkA->GetGlobalAttributeList()->FindAttribDesc("G")->IsRanged())
        << "global attributes have no range";
}

TEST_F(NSFParserTest, LongTextsAreKeptWhole)
{
    // Lengths in the thousands, so a fixed text buffer that cuts off or overflows would be
    // noticed, both for one token and for the joined description of 10000 characters.
    const std::string kFirst(5000, 'a'), kSecond(5000, 'b'), kName(3000, 'n');
    ASSERT_EQ(Parse("NSFShader S { \"" + kFirst + "\" \"" + kSecond +
                    "\" Attributes { Attrib_UInt U Artist 1 [-2.0 5.0] } }"),
              0);
    EXPECT_EQ(Shader()->GetDescription(), kFirst + kSecond);
    // Starts at 7 so that the 0 expected below must really have been written.
    uint32_t uiMin = 7, uiMax = 0;
    ASSERT_TRUE(
        Shader()->GetAttributeList()->FindAttribDesc("U")->GetRange_UnsignedInt(uiMin, uiMax));
    EXPECT_EQ(uiMin, 0u) << "a negative range limit is clamped";
    // An error naming a long token reports all of it.
    EXPECT_EQ(Parse("NSFShader S { " + kName + " }"), 1);
    // The closing quote and the line number are part of the search, so a name cut short in the
    // message would not match.
    EXPECT_NE(m_kOutput.find("'" + kName + "' at line 1"), std::string::npos);
}

TEST_F(NSFParserTest, ImplementationsRequirementsAndPasses)
{
    // The first implementation ends in an empty pass, which the grammar refuses. The same text
    // with one statement in that pass is parsed next, so the pass is the one difference.
    ASSERT_EQ(Parse("NSFShader S {\n"
                    " Implementation A { Requirements { VSVersion = v1.1 PSVersion = v2.0\n"
                    "   UserVersion = v3.4 Platform = DX9 | xbox } Pass { } }\n"
                    " Implementation B { Requirements { Platform = Other } }\n"
                    " Implementation A { \"again\" Pass P2 { VSProgram a.vsh } }\n"
                    " Implementation C { } }"),
              1)
        << "an empty pass is a syntax error";
    // Without the empty pass.
    ASSERT_EQ(Parse("NSFShader S {\n"
                    " Implementation A { Requirements { VSVersion = v1.1 PSVersion = v2.0\n"
                    "   UserVersion = v3.4 Platform = DX9 | xbox } Pass { PSProgram a.psh } }\n"
                    " Implementation B { Requirements { Platform = Other } }\n"
                    " Implementation A { \"again\" Pass P2 { VSProgram a.vsh } }\n"
                    " Implementation C { } }"),
              0)
        << m_kOutput;
    NSBShader* pkShader = Shader();
    NSBShaderImplementation* pkA = pkShader->GetImplementationByName("A");
    ASSERT_NE(pkA, nullptr);
    EXPECT_EQ(pkA->GetIndex(), 0u);
    // A second block with a known name continues the existing implementation: its description is
    // set here, while the requirements from the first block stay, as the next checks show.
    EXPECT_EQ(pkA->GetDescription(), "again");
    // v1.1 becomes major and minor bytes under the vertex marker 0xFFFE, giving 0xFFFE0101. In the
    // same way v3.4 as a user version gives 0xFFFE0304 below.
    EXPECT_EQ(pkA->GetRequirements()->GetVSVersion(), 0xFFFE0101u);
    EXPECT_EQ(pkA->GetRequirements()->GetPSVersion(), 0xFFFF0200u);
    // Platforms joined with | are combined as bits: DX9 is 2 and xbox adds 4, whatever the case of
    // the name. Other adds no bit, so B stays at 0.
    EXPECT_EQ(pkA->GetRequirements()->GetPlatformFlags(), 6u);
    EXPECT_EQ(pkShader->GetImplementationByName("B")->GetRequirements()->GetPlatformFlags(), 0u);
    EXPECT_EQ(pkShader->GetImplementationByName("C")->GetIndex(), 2u)
        << "a reused name does not take a number";
    // The second block of A starts its passes at 0 again.
    ASSERT_NE(pkA->GetPass(0, false), nullptr);
    // P2 lands on pass 0, which the first block had already made, so there is still one pass and
    // it now has a vertex program as well. A program named without a platform block is filed under
    // DX9.
    EXPECT_EQ(pkA->GetPassCount(), 1u);
    EXPECT_EQ(pkA->GetPass(0, false)->GetVertexShaderProgramFile(NSBShaderPass::PROGRAM_DX9),
              "a.vsh");
    // The shader's limits are gathered over its implementations. B and C ask for no version, which
    // makes the minimum 0, while the maximum comes from A.
    EXPECT_EQ(pkShader->GetMinVertexShaderVersion(), 0u);
    EXPECT_EQ(pkShader->GetMaxVertexShaderVersion(), 0xFFFE0101u);
    EXPECT_EQ(pkShader->GetMaxPixelShaderVersion(), 0xFFFF0200u);
    EXPECT_EQ(pkShader->GetMaxUserVersion(), 0xFFFE0304u);
    EXPECT_EQ(pkShader->GetPlatformFlags(), 6u);
}

TEST_F(NSFParserTest, StateStatements)
{
    const uint32_t uiBlend = NSBStateNames::LookupRenderState("ALPHABLENDENABLE");
    // One body covers plain values, values built from several words, attribute references in angle
    // brackets, and a state name that does not exist.
    NSBShaderPass* pkPass =
        ParsePass("RenderStates { AlphaBlendEnable = true SAVE NoSuchState = 5 }"
                  " Stage 0 { TSS_ColorOp = TOP_Modulate TSS_BumpEnvMat00 = <F>"
                  "   TSS_ColorArg1 = TA_Texture TA_Complement TA_AlphaReplicate"
                  "   TSS_TexCoordIndex = TCI_SphereMap 1 TSS_Texture = NTM_Glow }"
                  " Stage 1 { TSS_TexCoordIndex = UseMapIndex TSS_Texture = NTM_Glow"
                  "   TSS_Texture = NTM_Decal 2 }"
                  " Stage 2 { TSS_Texture = <Tex> }"
                  " Sampler 0 { TSAMP_ColorSign = RGB TSAMP_MaxMipLevel = <F> }"
                  " Sampler 1 { TSAMP_ColorSign = alpha }");
    ASSERT_NE(pkPass, nullptr);
    // The unknown state is reported but is no parse error, so the result stays 0.
    EXPECT_EQ(m_iResult, 0) << m_kOutput;
    NSBStateGroup* pkStates = pkPass->FindRenderStateGroup();
    ASSERT_NE(pkStates, nullptr);
    ASSERT_NE(pkStates->FindState(uiBlend), nullptr);
    // The word true is stored as 1, and SAVE after the value sets the entry's saved flag.
    EXPECT_EQ(pkStates->FindState(uiBlend)->m_uiValue, 1u);
    EXPECT_TRUE(pkStates->FindState(uiBlend)->IsSaved());
    ASSERT_NE(pkStates->FindState(0x7FFFFFFF), nullptr) << "unknown names are still stored";
    EXPECT_EQ(pkStates->FindState(0x7FFFFFFF)->m_uiValue, 5u);
    EXPECT_EQ(
        ReportTexts(),
        std::vector<std::string>{
            "* PARSE ERROR: test.nsf\n    InvalidRenderState (NoSuchState)\n    at line 1\n"});

    struct Expected
    {
        uint32_t m_uiStage;
        bool m_bSampler;
        uint32_t m_uiState;
        uint32_t m_uiValue;
    };
    // Words after the equals sign are combined with OR. Texture (5) with complement (0x80000000)
    // and alpha replicate (0x40000000) gives 0xC0000005, and a sphere map with index 1 gives
    // 0x40000001. In the colour sign, RGB sets three bits, 0xE0000000, and alpha the one below
    // them, 0x10000000.
    for (const Expected& kCase : std::vector<Expected>{{0, false, 0, 3},
                                                       {0, false, 2, 0xC0000005u},
                                                       {0, false, 16, 0x40000001u},
                                                       {1, false, 16, 0},
                                                       {0, true, 15, 0xE0000000u},
                                                       {1, true, 15, 0x10000000u}})
    {
        NSBShaderStage* pkStage = pkPass->GetStage(kCase.m_uiStage, false);
        ASSERT_NE(pkStage, nullptr);
        const NSBStateGroup* pkGroup =
            kCase.m_bSampler ? pkStage->FindSamplerStateGroup() : pkStage->FindStageStateGroup();
        ASSERT_NE(pkGroup, nullptr);
        // The group pointer is const because it is shared by both branches above, while FindState
        // is called here on a non-const group. Nothing is changed through it.
        auto* pkEntry = const_cast<NSBStateGroup*>(pkGroup)->FindState(kCase.m_uiState);
        ASSERT_NE(pkEntry, nullptr) << kCase.m_uiStage << " " << kCase.m_uiState;
        EXPECT_EQ(pkEntry->m_uiValue, kCase.m_uiValue) << kCase.m_uiStage << " " << kCase.m_uiState;
    }
    // Attribute references store nothing.
    EXPECT_EQ(pkPass->GetStage(0, false)->FindStageStateGroup()->GetStateCount(), 3u);
    // One of the two sampler statements is counted, since the other refers to F. The three stage
    // states are the operation, the argument and the coordinate index; TSS_Texture goes into the
    // texture flags checked next.
    EXPECT_EQ(pkPass->GetStage(0, false)->FindSamplerStateGroup()->GetStateCount(), 1u);
    EXPECT_EQ(pkPass->GetStage(0, false)->GetTextureFlags(), 0x00600000u);
    // Stage 1 sets its texture twice and the later statement wins: nothing of the glow bits
    // 0x00600000 remains, and the low part holds the map index 2.
    EXPECT_EQ(pkPass->GetStage(1, false)->GetTextureFlags(), 0x11000002u);
    // A texture attribute does store something here: its number, 4 from the declaration of Tex,
    // joined with 0x02000000.
    EXPECT_EQ(pkPass->GetStage(2, false)->GetTextureFlags(), 0x02000004u);
}

TEST_F(NSFParserTest, ConstantMapEntries)
{
    NSBShaderPass* pkPass = ParsePass(
        "VS_ConstantMap { CM_Defined BoneMatrix4 20 0 29\n"
        "  CM_Defined WorldViewProj 0 0 CM_Defined ViewProj 4 0\n"
        "  CM_Operator Both 8 4 WorldViewProj * ViewProj Transpose\n"
        "  CM_Global Missing 9 1 CM_Global G 10 4\n"
        "  { Platform = DX9 CM_Constant A 30 1 1.0 { Platform = DX8 CM_Constant B 31 1 2.0 }\n"
        "    CM_Constant C 32 1 3.0 } }");
    // The nested platform block is an error (the file would not be stored); the map is built
    // all the same.
    ASSERT_NE(pkPass, nullptr);
    EXPECT_EQ(m_iResult, 1);
    NSBShaderImplementation* pkImpl = Shader()->GetImplementationByName("I");
    NSBConstantMap* pkMap = pkImpl->GetPass(0, false)->FindVertexConstantMap();
    ASSERT_NE(pkMap, nullptr);
    auto* pkBones = pkMap->GetEntryByKey("BoneMatrix4");
    ASSERT_NE(pkBones, nullptr);
    // The entry covers 29 bones from bone 0. The count goes into the high half, 29 = 0x1D, and the
    // start into the low half, giving 0x001D0000. At four registers a bone that makes 29 * 4 = 116
    // registers.
    EXPECT_EQ(pkBones->GetExtra(), 0x001D0000u);
    EXPECT_EQ(pkBones->GetRegisterCount(), 116u);
    EXPECT_EQ(pkBones->GetShaderRegister(), 20u);
    // The bone entry also changes the implementation: its requirements take over the four
    // registers per bone, although the text has no Requirements block.
    EXPECT_EQ(pkImpl->GetRequirements()->GetBoneMatrixRegisters(), 4u);
    EXPECT_EQ(pkImpl->GetRequirements()->GetBoneCalcMethod(), 1u);
    auto* pkBoth = pkMap->GetEntryByKey("Both");
    ASSERT_NE(pkBoth, nullptr);
    EXPECT_EQ(pkBoth->GetFlags(), 0x50000009u);
    // The operands are stored as positions in the map, twelve bits apart. BoneMatrix4 is entry 0,
    // so WorldViewProj is 1 and ViewProj is 2; entries placed before them would change these
    // numbers.
    EXPECT_EQ(pkBoth->GetExtra(), 1u | (2u << 12) | 0x10000000u | 0x2000000u);
    // A global attribute that is not declared adds no entry, and the entries after it are still
    // read.
    EXPECT_EQ(pkMap->GetEntryByKey("Missing"), nullptr);
    auto* pkGlobal = pkMap->GetEntryByKey("G");
    ASSERT_NE(pkGlobal, nullptr);
    EXPECT_EQ(pkGlobal->GetFlags(), 0x40000009u);
    // Sixteen floats of four bytes each, taken from the declared transform G.
    EXPECT_EQ(pkGlobal->GetDataSize(), 64u);
    // Entries inside a platform block are found by platform and key together: 2 is DX9 and 1 is
    // DX8.
    EXPECT_EQ(pkMap->GetPlatformSpecificEntryByKey(2, "A")->GetDataSize(), 4u);
    EXPECT_NE(pkMap->GetPlatformSpecificEntryByKey(1, "B"), nullptr);
    EXPECT_NE(pkMap->GetEntryByKey("C"), nullptr) << "after a nested block entries are ordinary";
    EXPECT_NE(m_kOutput.find("(Syntax Error: Embedded ConstantMap Platform-block)"),
              std::string::npos)
        << m_kOutput;
}

TEST_F(NSFParserTest, FailedMapEntriesAreErrors)
{
    // A map body and the messages it must produce, in the order in which the parser prints them.
    struct Case
    {
        const char* m_pcEntries;
        std::vector<const char*> m_kMessages;
    };
    // Each operator row fails for a different reason. Nowhere does not exist while A does, Tex is
    // a texture and cannot be multiplied, and G / F has two usable operands but no valid result.
    // The operator problem is printed before the syntax error that follows from it.
    const std::vector<Case> kCases = {
        {"CM_Global B 1 1", {}},
        {"CM_Global T 1 1", {"Syntax Error: AddGlobalAttributeToConstantMap!"}},
        {"CM_Operator X 1 1 A * Nowhere",
         {"CM_Operator operand not found\n", "Syntax Error: SetupOperatorEntry!"}},
        {"CM_Attribute Tex 0 1 0 CM_Constant K 1 1 1.0 CM_Operator X 1 1 Tex * K",
         {"Invalid Operator Type", "Syntax Error: SetupOperatorEntry!"}},
        {"CM_Global G 0 4 CM_Attribute F 4 1 0 CM_Operator X 8 1 G / F",
         {"Invalid Operator - Result was invalid", "Syntax Error: SetupOperatorEntry!"}},
    };
    for (const Case& kCase : kCases)
    {
        const std::string kEntries = kCase.m_pcEntries;
        // The global entry is set up before the map closes, so nothing is lost after it here.
        ParsePass("VS_ConstantMap { CM_Constant A 0 1 1.0 " + kEntries + " }");
        std::vector<std::string> kFound;
        // Collects the text in brackets from each error line. It searches for ")\n" and not for a
        // bare bracket, because a message can contain line breaks of its own.
        for (size_t uiAt = m_kOutput.find("* ERROR: "); uiAt != std::string::npos;
             uiAt = m_kOutput.find("* ERROR: ", uiAt + 1))
        {
            const size_t uiOpen = m_kOutput.find(" (", uiAt);
            const size_t uiClose = m_kOutput.find(")\n", uiOpen);
            kFound.push_back(m_kOutput.substr(uiOpen + 2, uiClose - uiOpen - 2));
        }
        std::vector<std::string> kWanted(kCase.m_kMessages.begin(), kCase.m_kMessages.end());
        // Only the first reports matter: a lost lookahead may add a syntax error after them.
        kFound.resize(std::min(kFound.size(), kWanted.size()));
        EXPECT_EQ(kFound, kWanted) << kEntries << "\n" << m_kOutput;
    }
}

TEST_F(NSFParserTest, SyntaxErrorsFailTheFileWithTheirTexts)
{
    // A text that must fail and the complete error line expected for it, from the marker to the
    // closing bracket and line break.
    struct Case
    {
        const char* m_pcText;
        const char* m_pcLine;
    };
    // The quoted identifier is the token the scanner read last. When the file ends early no new
    // token is read, so the message still shows '{'. The line number counts breaks up to that
    // token, which gives 3 in the second case.
    const std::vector<Case> kCases = {
        {"NSFShader S { Attributes { Attrib_Float F Artist 1 } }",
         "* ERROR: Invalid identifier '1' at line 1 (syntax error, unexpected N_INT, "
         "expecting N_FLOAT)\n"},
        {"NSFShader S {\n\n Implementation I { Pass { } } }",
         "* ERROR: Invalid identifier '}' at line 3 (syntax error, unexpected R_ACCOLADE)\n"},
        {"shader", "* ERROR: Invalid identifier 'shader' at line 1 (syntax error, unexpected "
                   "N_STRING, expecting NSFSHADER)\n"},
        {"NSFShader S { Attributes { Attrib_Bool B Visible true } }",
         "* ERROR: Invalid identifier 'Visible' at line 1 (syntax error, unexpected N_STRING, "
         "expecting ARTIST or HIDDEN)\n"},
        {"NSFShader S {",
         "* ERROR: Invalid identifier '{' at line 1 (syntax error, unexpected $end)\n"},
        // Stage numbers are bounded: each makes every stage below it.
        {"NSFShader S { Implementation I { Pass { Stage 16 { } } } }",
         "* ERROR: Invalid identifier '{' at line 1 (Stage number out of range)\n"},
        {"NSFShader S { Implementation I { Pass { Sampler 4000000000 { } } } }",
         "* ERROR: Invalid identifier '{' at line 1 (Sampler number out of range)\n"},
        {"NSFShader S { } /* open", "* ERROR: Invalid identifier ' open' at line 1 (err: EOF in "
                                    "comment!)\n"},
    };
    for (const Case& kCase : kCases)
    {
        EXPECT_EQ(Parse(kCase.m_pcText), 1) << kCase.m_pcText;
        const size_t uiLine = m_kOutput.find("* ERROR: ");
        // Has to be fatal: substr with npos as its start would throw.
        ASSERT_NE(uiLine, std::string::npos) << m_kOutput;
        // The 2 keeps the closing bracket and the line break in the extracted text.
        EXPECT_EQ(m_kOutput.substr(uiLine, m_kOutput.find(")\n", uiLine) + 2 - uiLine),
                  kCase.m_pcLine);
        EXPECT_NE(m_kOutput.find("*FAILURE! 1 errors found.\n"), std::string::npos) << m_kOutput;
        // A failed file gives two reports: the error itself and then a summary with the count.
        ASSERT_EQ(Reports().size(), 2u) << kCase.m_pcText;
        // The second code tells the kinds apart: 0 for an error that fails the file, 1 for the
        // semantic reports in the next test.
        EXPECT_EQ(Reports()[0].m_uiCode2, 0u);
        // 19 characters cover the marker, the file name, the line break and the first letter of
        // "Invalid"; the rest was already compared in the output above.
        EXPECT_EQ(Reports()[0].m_kMessage.substr(0, 19), "* ERROR: test.nsf\nI");
        EXPECT_EQ(Reports()[1].m_kMessage,
                  "* PARSE ERROR: test.nsf\n    FAILED - 1 errors found\n");
    }
}

TEST_F(NSFParserTest, SemanticProblemsAreReportedWithoutFailing)
{
    EXPECT_EQ(Parse("NSFShader S {\n"
                    " Attributes { Attrib_Float F Artist 1.0 Attrib_Bool f Artist true }\n"
                    " Implementation I { PackingDef Later }\n"
                    " PackingDef Later { PDP_Position 0 }\n"
                    " UserDefinedData U { K = 1 }\n"
                    " UserDefinedData u { K = 2 Floats = 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0,\n"
                    "   9.0, 10.0, 11.0, 12.0 } }"),
              0)
        << m_kOutput;
    // The repeated K gives two reports: one from the data block, which knows no line, and one from
    // the parser, which adds it. Both orders matter, as the lists are compared element by element.
    EXPECT_EQ(ReportTexts(),
              (std::vector<std::string>{
                  "* PARSE ERROR: test.nsf\n    AddAttribDesc_Bool at line 2\n    Desc name = f\n",
                  "* PARSE ERROR: test.nsf\n    PackingDefinition Later\n    at line 3\n"
                  "    NOT FOUND!\n",
                  "* PARSE ERROR: test.nsf\n    UserDefinedDataBlock at line 6\n    Name = u\n"
                  "\t ALREADY EXISTS!\n",
                  "* ERROR: NSBUserDefinedDataBlock::AddEntry\n    Failed to add entry K\n"
                  "    It already exists!\n",
                  "* PARSE ERROR: test.nsf\n    UserDefinedData at line 6\n    Name = K\n"
                  "\t Failed to add!\n"}));
    for (const nsbtest::Report& kReport : Reports())
        EXPECT_EQ(kReport.m_uiCode2, 1u) << kReport.m_kMessage;
    // The second block goes on filling the first one, so Floats, written under u, is found in U.
    NSBUserDefinedDataBlock* pkBlock = Shader()->GetUserDefinedDataSet()->GetBlock("U", false);
    ASSERT_NE(pkBlock, nullptr);
    auto* pkFloats = pkBlock->GetEntryByKey("Floats");
    ASSERT_NE(pkFloats, nullptr);
    EXPECT_EQ(pkFloats->GetFlags(), 0x3000000Du);
    // Twelve floats of four bytes each.
    EXPECT_EQ(pkFloats->GetDataSize(), 48u);
}

TEST_F(NSFParserTest, FolderRunWritesOneFilePerShaderBesideItsFile)
{
    const fs::path kRoot(m_kFolder);
    // Two shaders in one file with a mixed-case extension: both must be written, each under its
    // own name. The .bak file beside it holds a valid shader but must be skipped, since its name
    // only contains ".nsf" and does not end in it.
    WriteSource(kRoot / "Pair.NsF", "NSFShader A { } NSFShader B { }");
    WriteSource(kRoot / "Water.nsf.bak", "NSFShader Bak { }");
    WriteSource(kRoot / "sub" / "deep.nsf", "NSFShader Deep { }");
    WriteSource(kRoot / "broken.nsf", "NSFShader Broken { Implementation }");
    testing::internal::CaptureStdout();
    // Counts written shaders, not files: Pair gives two, and broken.nsf gives none without
    // stopping the run.
    EXPECT_EQ(NSFParserLibRunParser(m_kFolder.c_str(), false), 2u);
    EXPECT_TRUE(fs::exists(kRoot / "A.NSB"));
    EXPECT_TRUE(fs::exists(kRoot / "B.NSB"));
    EXPECT_FALSE(fs::exists(kRoot / "Broken.NSB"));
    EXPECT_FALSE(fs::exists(kRoot / "Bak.NSB"));
    // Checked before the recursive runs below, which create this file.
    EXPECT_FALSE(fs::exists(kRoot / "sub" / "Deep.NSB"));
    // A closing slash on the folder is accepted, and recursion adds Deep to the two from before.
    // The files already there are written again and counted again.
    EXPECT_EQ(NSFParserLibRunParser((m_kFolder + "/").c_str(), true), 3u);
    // The callback form does the same work and returns the same count, as a signed number.
    EXPECT_EQ(NSFParserLibRunParserCallback("NSFParserLib", nullptr, m_kFolder.c_str(), true), 3);
    const std::string kOutput = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(kRoot / "sub" / "Deep.NSB"));
    EXPECT_FALSE(fs::exists(kRoot / "Broken.NSB"));
    EXPECT_NE(kOutput.find("*FAILURE! 1 errors found.\n"), std::string::npos);
    // An empty, null or missing folder is no error for the run; it simply writes nothing.
    EXPECT_EQ(NSFParserLibRunParser("", true), 0u);
    EXPECT_EQ(NSFParserLibRunParser(nullptr, true), 0u);
    EXPECT_EQ(NSFParserLibRunParser((m_kFolder + "/none").c_str(), true), 0u);
    // A file that cannot be opened gives -1, which keeps it apart from the positive error count of
    // a file that was read.
    EXPECT_EQ(NSFParseFile((m_kFolder + "/none.nsf").c_str()), -1);
    EXPECT_EQ(NSFParseFile(nullptr), -1);
}

// The parser's stack must have a limit that ends in an ordinary error message, so that deeply
// nested input cannot exhaust memory or crash the process.
TEST_F(NSFParserTest, DeepNestingEndsWithAStackOverflowError)
{
    std::string kText = "NSFShader S { Implementation I { VS_ConstantMap { ";
    // The blocks are opened and never closed, so the nesting grows with each round. From the
    // second block on each one is also an embedded platform block, which is an error in itself.
    for (int i = 0; i < 3000; ++i)
        kText += "{ Platform = DX9 ";
    // Each nested block is an error too; the overflow ends the parse.
    EXPECT_GT(Parse(kText), 1);
    EXPECT_NE(m_kOutput.find("(parser stack overflow)\n"), std::string::npos);
}

TEST_F(NSFParserTest, LongFolderPathsAreWalked)
{
    fs::path kDeep(m_kFolder);
    // Each name is 60 characters, well within the usual limit for one path component, while six of
    // them with their separators add 366 to the path.
    for (int i = 0; i < 6; ++i)
        kDeep /= std::string(60, char('a' + i));
    WriteSource(kDeep / "long.nsf", "NSFShader Long { }");
    // Guards the test itself: with a shorter path the checks below would prove nothing about long
    // ones.
    ASSERT_GT(kDeep.string().size(), 300u);
    // The long path is reached in two ways: built up step by step through recursion here, and
    // handed over whole in the last call.
    EXPECT_EQ(NSFParserLibRunParser(m_kFolder.c_str(), true), 1u);
    EXPECT_TRUE(fs::exists(kDeep / "Long.NSB"));
    EXPECT_EQ(NSFParserLibRunParser(kDeep.c_str(), false), 1u);
}
