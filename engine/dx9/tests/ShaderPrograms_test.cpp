// Shader programs: the program factory's folders, caches and creator registry, the three
// creators (with real assembly and HLSL compilation), constant writes and re-making programs.
#include "engine/dx9/NiD3DAsmProgramCreator.h"
#include "engine/dx9/NiD3DHLSLPixelShader.h"
#include "engine/dx9/NiD3DHLSLVertexShader.h"
#include "engine/dx9/NiD3DObjProgramCreator.h"
#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DShaderConstantMapEntry.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXShader.h"

#include "DX9TestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;
using dx9test::DX9Test;
typedef NiD3DShaderConstantMapEntry Entry;

namespace
{
// Filled by the error callback and shared by the whole fixture. A test clears it before a step
// whose message count or position matters, because old entries would shift both.
std::vector<std::string> g_kShaderProgramsReports;

// Copies the text into a std::string, so a report can be compared long after the call that raised
// it. The two numbers are ignored.
int32_t ShaderProgramsRecordReport(const char* pcMessage, uint32_t, uint32_t)
{
    g_kShaderProgramsReports.emplace_back(pcMessage);
    return 0;
}

// m4x4 reads four registers, so this program uses c0 to c3 for its matrix.
const char* const kVertexAsm = "vs_1_1\n"
                               "dcl_position v0\n"
                               "m4x4 oPos, v0, c0\n";
// The colour comes from def inside the program, so the shader needs no constant from outside.
const char* const kShaderProgramsPixelAsm = "ps_2_0\n"
                                            "def c1, 1, 0, 0, 1\n"
                                            "mov oC0, c1\n";
// Both globals take part in the result. A global that the code did not use could be dropped by the
// compiler and would then be absent from the constant table the tests search.
const char* const kShaderProgramsVertexHLSL = "float4x4 WorldViewProj;\n"
                                              "float4 Tint;\n"
                                              "float4 main(float4 p : POSITION) : POSITION\n"
                                              "{ return mul(p, WorldViewProj) + Tint; }\n";

// Gives each test a windowed renderer, a recording error callback and two empty folders, "a" and
// "b", to put program files in. Tests write files first, register a folder with the factory if the
// lookup needs one, and then ask for programs.
class ShaderPrograms : public DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        g_kShaderProgramsReports.clear();
        // The tests use the renderer's device, caches and factory, so a failed creation ends the
        // set-up here.
        ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
        ShaderFactory::SetErrorCallback(&ShaderProgramsRecordReport);
        // The process id keeps test runs going on at the same time out of each other's files.
        m_kFolder =
            std::filesystem::temp_directory_path() / ("i25_programs_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_kFolder / "a");
        std::filesystem::create_directories(m_kFolder / "b");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_kFolder);
        // The hook is global. Clearing it keeps a test's fake stream from answering file opens in
        // the tests that follow.
        SetOpenEngineFileHook(nullptr);
        DX9Test::TearDown();
    }
    // Binary mode keeps line ends and compiled bytes exactly as given. The temporary stream closes
    // at the end of the statement, so the file is complete before anything reads it.
    void Write(const std::filesystem::path& kPath, const std::string& kText)
    {
        std::ofstream(kPath, std::ios::binary) << kText;
    }
    NiD3DShaderProgramFactory* Programs() { return NiD3DShaderProgramFactory::GetFactory(); }
    // An HLSL vertex program "main" (vs_2_0) made from text written into folder "a"; spKeep
    // holds it.
    NiD3DHLSLVertexShader* MakeHLSLVertex(const char* pcFile, const char* pcName,
                                          const char* pcText, NiD3DVertexShaderPtr& spKeep)
    {
        Write(m_kFolder / "a" / pcFile, pcText);
        Programs()->AddProgramDirectory((m_kFolder / "a").string().c_str());
        spKeep = NiD3DShaderProgramFactory::CreateVertexShader(pcFile, pcName, nullptr, "vs_2_0",
                                                               nullptr, 0, false);
        // ASSERT_NE cannot be used in a function that returns a value, so a failure only records
        // itself here. The cast below then gives null, and callers must check the returned pointer
        // before using it.
        EXPECT_NE(spKeep, nullptr)
            << (g_kShaderProgramsReports.empty() ? "" : g_kShaderProgramsReports[0]);
        // The result is a plain pointer that owns nothing; it stays valid only while spKeep or
        // another reference holds the program.
        return dynamic_cast<NiD3DHLSLVertexShader*>(static_cast<NiD3DVertexShader*>(spKeep));
    }
    // Reads back what the renderer's cache holds, whereas the HLSL tests below look at the
    // registers of the device itself.
    NiDX9ShaderConstantCache* Cache()
    {
        return renderer->GetRenderStateManager()->GetShaderConstantCache();
    }

    std::filesystem::path m_kFolder;
};
} // namespace

TEST_F(ShaderPrograms, FoldersAreSearchedNewestFirstAndReportEachMiss)
{
    ASSERT_NE(Programs(), nullptr);
    const std::string kA = (m_kFolder / "a").string();
    // "b" is given with a closing '/' and "a" without one, so both spellings of a folder pass
    // through AddProgramDirectory.
    const std::string kB = (m_kFolder / "b").string() + "/";
    // The same file name lies in both folders, so the resolved path alone tells which folder won.
    Write(m_kFolder / "a" / "water.vsh", kVertexAsm);
    Write(m_kFolder / "b" / "water.vsh", kVertexAsm);
    Programs()->AddProgramDirectory(kA.c_str());
    Programs()->AddProgramDirectory(kB.c_str());

    std::string kPath;
    // The "shaders\" part of the request is dropped: only water.vsh is joined to the folder. "b"
    // was added last and is therefore tried first.
    ASSERT_TRUE(NiD3DShaderProgramFactory::ResolveProgramFile("shaders\\water.vsh", kPath));
    std::string kWant = (m_kFolder / "b").string() + "\\water.vsh"; // '/' became '\'
    std::replace(kWant.begin(), kWant.end(), '/', '\\');
    EXPECT_EQ(kPath, kWant);
    EXPECT_TRUE(g_kShaderProgramsReports.empty());

    // A name that opens as it is needs no folder.
    const std::string kDirect = (m_kFolder / "a" / "water.vsh").string();
    ASSERT_TRUE(NiD3DShaderProgramFactory::ResolveProgramFile(kDirect.c_str(), kPath));
    // The path comes back as it was passed, with its separators unchanged, unlike a path built
    // from a listed folder.
    EXPECT_EQ(kPath, kDirect);

    EXPECT_FALSE(NiD3DShaderProgramFactory::ResolveProgramFile("none.vsh", kPath));
    // One report for each of the two listed folders; the two successful lookups before it added
    // none.
    ASSERT_EQ(g_kShaderProgramsReports.size(), 2u);
    for (const std::string& kReport : g_kShaderProgramsReports)
        EXPECT_EQ(kReport.rfind("Shader program file not found none.vsh in directory ", 0), 0u)
            << kReport;

    // Listed folders compare without case and with either separator.
    std::string kUpper = kA;
    for (char& c : kUpper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // This is folder "a" again in capitals, so the list must stay at two entries.
    Programs()->AddProgramDirectory(kUpper.c_str());
    EXPECT_EQ(Programs()->GetProgramDirectories().size(), 2u);
    // The position belongs to the caller: the First call sets it, each Next call moves it on, and
    // a null pointer ends the walk.
    uint32_t uiPos = 0;
    std::vector<std::string> kListed;
    for (const char* pc = NiD3DShaderFactory::GetFactory()->GetFirstProgramDirectory(uiPos); pc;
         pc = NiD3DShaderFactory::GetFactory()->GetNextProgramDirectory(uiPos))
        kListed.emplace_back(pc);
    ASSERT_EQ(kListed.size(), 2u);
    // Folders are stored with a closing '\', so a file name can be appended directly.
    EXPECT_EQ(kListed[0].back(), '\\');
    // Removal matches without case too: the capital spelling takes out "a" and leaves one folder.
    NiD3DShaderFactory::GetFactory()->RemoveProgramDirectory(kUpper.c_str());
    EXPECT_EQ(Programs()->GetProgramDirectories().size(), 1u);
    NiD3DShaderFactory::GetFactory()->RemoveAllProgramDirectories();
    EXPECT_TRUE(Programs()->GetProgramDirectories().empty());
}

TEST_F(ShaderPrograms, CreatorsAreChosenByExtensionWithoutCase)
{
    ShaderProgramCreator* pkAsm = NiD3DShaderProgramFactory::GetProgramCreator("Water.VSH");
    ASSERT_NE(pkAsm, nullptr);
    // One creator object serves both assembly extensions, which is why pointers are compared and
    // not just types.
    EXPECT_EQ(NiD3DShaderProgramFactory::GetProgramCreator("x.psh"), pkAsm);
    EXPECT_NE(dynamic_cast<NiD3DAsmProgramCreator*>(pkAsm), nullptr);
    EXPECT_NE(dynamic_cast<NiD3DObjProgramCreator*>(
                  NiD3DShaderProgramFactory::GetProgramCreator("x.pso")),
              nullptr);
    // The folder has a dot of its own. Only the text after the last dot counts, so the lookup sees
    // hlsl and not v2\x.hlsl.
    EXPECT_NE(NiD3DShaderProgramFactory::GetProgramCreator("dir.v2\\x.hlsl"), nullptr);
    // There is no dot here, so the whole word is taken as the extension, and no creator is
    // registered for it yet.
    EXPECT_EQ(NiD3DShaderProgramFactory::GetProgramCreator("water"), nullptr);
    // A bare extension selects its creator as a file of that kind would.
    EXPECT_EQ(NiD3DShaderProgramFactory::GetProgramCreator("vsh"), pkAsm);

    // vsh already has a creator, so registering returns false, even though the creator offered is
    // the same one.
    EXPECT_FALSE(NiD3DShaderProgramFactory::RegisterProgramCreator(".vsh", pkAsm));
    // Registered in capitals and found in small letters below, so case is ignored on both sides.
    ASSERT_TRUE(NiD3DShaderProgramFactory::RegisterProgramCreator("WATER", pkAsm));
    EXPECT_EQ(NiD3DShaderProgramFactory::GetProgramCreator("water"), pkAsm);
    // Unregistering goes by creator and not by extension: both water and vsh stop resolving after
    // this one call.
    NiD3DShaderProgramFactory::UnregisterProgramCreator(pkAsm);
    EXPECT_EQ(NiD3DShaderProgramFactory::GetProgramCreator("water"), nullptr);
    EXPECT_EQ(NiD3DShaderProgramFactory::GetProgramCreator("a.vsh"), nullptr);
    // Puts the assembly extensions back for whatever uses the registry next. pkAsm is used again
    // here, so unregistering must not destroy the creator.
    NiD3DShaderProgramFactory::RegisterProgramCreator("vsh", pkAsm);
    NiD3DShaderProgramFactory::RegisterProgramCreator("psh", pkAsm);
}

TEST_F(ShaderPrograms, AssembledProgramsAreCachedByNameAndLeaveTheCacheWhenDestroyed)
{
    Write(m_kFolder / "a" / "water.vsh", kVertexAsm);
    Programs()->AddProgramDirectory((m_kFolder / "a").string().c_str());
    // The last argument asks for software vertex processing, which the program reports back below.
    NiD3DVertexShaderPtr spProgram = NiD3DShaderProgramFactory::CreateVertexShader(
        "water.vsh", "water", nullptr, nullptr, nullptr, 0, true);
    ASSERT_NE(spProgram, nullptr) << (g_kShaderProgramsReports.empty()
                                          ? ""
                                          : g_kShaderProgramsReports[0]);
    EXPECT_NE(spProgram->GetVertexShader(), nullptr);
    EXPECT_STREQ(spProgram->GetFileName(), "water.vsh");
    EXPECT_TRUE(spProgram->GetSoftwareVertexProcessing());
    EXPECT_GT(spProgram->GetCodeSize(), 0u);
    // The same name answers the cached program whatever the file.
    EXPECT_EQ(NiD3DShaderProgramFactory::CreateVertexShader("other.vsh", "water", nullptr, nullptr,
                                                            nullptr, 0, false),
              spProgram);
    EXPECT_EQ(NiD3DShaderProgramFactory::FindVertexShader("water"), spProgram);
    // This drops the last reference. The cache must not hold a counted one of its own, or the
    // program would stay alive and still be found by the next call.
    spProgram = nullptr;
    EXPECT_EQ(NiD3DShaderProgramFactory::FindVertexShader("water"), nullptr);
}

TEST_F(ShaderPrograms, CreatorFailuresAreReportedInTheirOwnWords)
{
    const struct
    {
        const char* pcFile;
        const char* pcExpected;
    } kFiles[] = {
        {"missing.vsh", "Failed to find shader program file missing.vsh\n"},
        {"missing.hlsl", "Failed to find shader program file missing.hlsl\n"},
    };
    for (const auto& kCase : kFiles)
    {
        g_kShaderProgramsReports.clear();
        // The file name doubles as the program name, so no program cached under another case's
        // name can answer.
        EXPECT_EQ(NiD3DShaderProgramFactory::CreatePixelShader(kCase.pcFile, kCase.pcFile, nullptr,
                                                               nullptr),
                  nullptr);
        // back() on an empty vector is undefined, so this check has to stop the test first.
        ASSERT_FALSE(g_kShaderProgramsReports.empty());
        // Only the last report is compared, as the folder search may report its own misses before
        // the creator does.
        EXPECT_EQ(g_kShaderProgramsReports.back(), kCase.pcExpected);
    }

    // From here the creators are called directly, without the factory's cache, so each report
    // comes from the creator alone.
    ShaderProgramCreator* pkAsm = NiD3DShaderProgramFactory::GetProgramCreator("x.vsh");
    ShaderProgramCreator* pkHLSL = NiD3DShaderProgramFactory::GetProgramCreator("x.hlsl");
    ShaderProgramCreator* pkObj = NiD3DShaderProgramFactory::GetProgramCreator("x.vso");
    g_kShaderProgramsReports.clear();
    EXPECT_EQ(pkAsm->CreatePixelShaderFromFile("", "p", nullptr, nullptr), nullptr);
    EXPECT_EQ(pkObj->CreatePixelShaderFromBuffer(nullptr, 0, "p", nullptr, nullptr), nullptr);
    // A null buffer is refused even with a size of 4; the size does not make it valid.
    EXPECT_EQ(pkHLSL->CreatePixelShaderFromBuffer(nullptr, 4, "p", nullptr, nullptr), nullptr);
    ASSERT_EQ(g_kShaderProgramsReports.size(), 3u);
    EXPECT_EQ(g_kShaderProgramsReports[0], "Invalid shader file name\n");
    EXPECT_EQ(g_kShaderProgramsReports[1], "Invalid shader buffer\n");
    EXPECT_EQ(g_kShaderProgramsReports[2], "Invalid shader buffer\n");

    g_kShaderProgramsReports.clear();
    const char acBad[] = "ps_2_0\nnotaninstruction r0\n";
    // sizeof counts the closing zero of the string, so one is taken off to pass the text alone.
    EXPECT_EQ(pkAsm->CreatePixelShaderFromBuffer(acBad, sizeof(acBad) - 1, "p", nullptr, nullptr),
              nullptr);
    ASSERT_EQ(g_kShaderProgramsReports.size(), 1u);
    // rfind with position 0 tests for a prefix. The rest is the assembler's own wording, which the
    // test leaves open.
    EXPECT_EQ(
        g_kShaderProgramsReports[0].rfind("Failed to assemble shader from memory\nError: ", 0), 0u)
        << g_kShaderProgramsReports[0];
    EXPECT_EQ(g_kShaderProgramsReports[0].find("NONE REPORTED"), std::string::npos);

    g_kShaderProgramsReports.clear();
    const char acBadHLSL[] = "float4 main() : COLOR { return undefined_thing; }";
    // The entry point is passed as null, yet the expected message names main: that is the default
    // entry.
    EXPECT_EQ(pkHLSL->CreatePixelShaderFromBuffer(acBadHLSL, sizeof(acBadHLSL) - 1, "p", nullptr,
                                                  "ps_2_0"),
              nullptr);
    ASSERT_EQ(g_kShaderProgramsReports.size(), 1u);
    EXPECT_EQ(
        g_kShaderProgramsReports[0].rfind("Failed to assemble shader main from memory\nError: ", 0),
        0u)
        << g_kShaderProgramsReports[0];
}

TEST_F(ShaderPrograms, PrecompiledCodeIsTheFileWithFourZeroBytesBehind)
{
    ID3DXBuffer* pkCode = nullptr;
    ASSERT_EQ(D3DXAssembleShader(kShaderProgramsPixelAsm,
                                 uint32_t(std::strlen(kShaderProgramsPixelAsm)), nullptr, nullptr,
                                 0, &pkCode, nullptr),
              D3D_OK);
    // Compiled code contains zero bytes, so the string is built with an explicit size. It is a
    // copy, which allows the buffer to be released right after.
    const std::string kBytes(static_cast<const char*>(pkCode->GetBufferPointer()),
                             pkCode->GetBufferSize());
    pkCode->Release();
    Write(m_kFolder / "a" / "red.pso", kBytes);

    auto* pkObj =
        static_cast<NiD3DObjProgramCreator*>(NiD3DShaderProgramFactory::GetProgramCreator("x.pso"));
    std::unique_ptr<uint8_t[]> pucCode;
    uint32_t uiSize = 0;
    const std::string kPath = (m_kFolder / "a" / "red.pso").string();
    ASSERT_TRUE(pkObj->LoadShaderCodeFromFile(kPath.c_str(), pucCode, uiSize));
    // The size covers the file's bytes only. The four zero bytes lie behind it, so the allocation
    // is at least uiSize + 4 bytes long.
    ASSERT_EQ(uiSize, kBytes.size());
    EXPECT_EQ(std::memcmp(pucCode.get(), kBytes.data(), uiSize), 0);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pucCode[uiSize + i], 0u);

    // The full path opens as it stands, so no folder has to be registered first.
    NiD3DPixelShaderPtr spProgram =
        NiD3DShaderProgramFactory::CreatePixelShader(kPath.c_str(), "red", nullptr, nullptr);
    ASSERT_NE(spProgram, nullptr);
    EXPECT_NE(spProgram->GetPixelShader(), nullptr);

    // A file that reads shorter than its size fails without a message.
    struct ShortStream : BinaryStream
    {
        bool IsGood() override { return true; }
        uint32_t Read(void*, uint32_t bytes) override { return bytes ? bytes - 1 : 0; }
        uint32_t Write(const void*, uint32_t) override { return 0; }
        uint64_t GetRemaining() override { return 32; }
    };
    // Replaces file opening for every name until TearDown clears it, so any.pso need not exist.
    SetOpenEngineFileHook([](std::string_view, int32_t, uint32_t) -> std::unique_ptr<BinaryStream>
                          { return std::make_unique<ShortStream>(); });
    g_kShaderProgramsReports.clear();
    EXPECT_FALSE(pkObj->LoadShaderCodeFromFile("any.pso", pucCode, uiSize));
    EXPECT_TRUE(g_kShaderProgramsReports.empty());
}

TEST_F(ShaderPrograms, ConstantWritesGoToTheRegisterFileOfTheEntryType)
{
    // Neither program has any code. Base-class constant writes need only the entry's register and
    // type, plus the renderer's cache.
    NiD3DVertexShaderPtr spVertex = new NiD3DVertexShader(renderer);
    NiD3DPixelShaderPtr spPixel = new NiD3DPixelShader(renderer);
    float afData[32];
    // Values start at 1, so a register that was never written, still zero, cannot pass for a
    // copied one.
    for (int i = 0; i < 32; ++i)
        afData[i] = float(i + 1);

    // matrix4 at register 8, count 0 from register count 4: registers 8 to 11 in one write.
    NiD3DShaderConstantMapEntryPtr spMatrix = new Entry;
    spMatrix->SetFlags(Entry::SCME_MAP_CONSTANT | Entry::ATTRIB_TYPE_MATRIX4);
    spMatrix->SetShaderRegister(8);
    spMatrix->SetRegisterCount(4);
    ASSERT_TRUE(spVertex->SetVertexShaderConstant(spMatrix, afData, 0));
    float afOut[32] = {};
    ASSERT_TRUE(Cache()->GetVertexShaderConstantF(8, afOut, 4));
    // Four registers of four floats are 16 floats, or 64 bytes.
    EXPECT_EQ(std::memcmp(afOut, afData, 64), 0);

    // bool: one 4-byte register of the bool file; unsigned int: the integer file.
    NiD3DShaderConstantMapEntryPtr spBool = new Entry;
    spBool->SetFlags(Entry::SCME_MAP_CONSTANT | Entry::ATTRIB_TYPE_BOOL);
    spBool->SetShaderRegister(3);
    // The sevens must be ignored, as a bool entry takes one value for each register.
    const int32_t aiTrue[4] = {1, 7, 7, 7};
    ASSERT_TRUE(spVertex->SetVertexShaderConstant(spBool, aiTrue, 1));
    int32_t aiOut[8] = {};
    // Two registers are read although one was written: register 4 must still be 0, which shows
    // that the write did not run on.
    ASSERT_TRUE(Cache()->GetVertexShaderConstantB(3, aiOut, 2));
    EXPECT_EQ(aiOut[0], 1);
    EXPECT_EQ(aiOut[1], 0);
    NiD3DShaderConstantMapEntryPtr spInt = new Entry;
    spInt->SetFlags(Entry::SCME_MAP_CONSTANT | Entry::ATTRIB_TYPE_UNSIGNEDINT);
    spInt->SetShaderRegister(2);
    const int32_t aiFour[4] = {4, 5, 6, 7};
    // With count 0 and no register count set on the entry, one register is written: four integers,
    // 16 bytes.
    ASSERT_TRUE(spVertex->SetVertexShaderConstant(spInt, aiFour, 0));
    ASSERT_TRUE(Cache()->GetVertexShaderConstantI(2, aiOut, 1));
    EXPECT_EQ(std::memcmp(aiOut, aiFour, 16), 0);

    // Eight float4 values: each register receives its own element.
    NiD3DShaderConstantMapEntryPtr spArray = new Entry;
    spArray->SetFlags(Entry::SCME_MAP_CONSTANT | Entry::ATTRIB_TYPE_POINT4);
    spArray->SetShaderRegister(10);
    // Eight registers, 10 to 17, take all 32 floats, or 128 bytes.
    ASSERT_TRUE(spPixel->SetPixelShaderConstant(spArray, afData, 8));
    ASSERT_TRUE(Cache()->GetPixelShaderConstantF(10, afOut, 8));
    EXPECT_EQ(std::memcmp(afOut, afData, 128), 0);

    // A range past the register file is refused.
    spArray->SetShaderRegister(Cache()->GetRegisterCount(NiDX9ShaderConstantCache::PIXEL_FLOAT) -
                               1);
    EXPECT_FALSE(spPixel->SetPixelShaderConstant(spArray, afData, 4));
    // The base program sets nothing.
    EXPECT_FALSE(spPixel->SetVertexShaderConstant(spMatrix, afData, 0));
}

TEST_F(ShaderPrograms, PalettesTakeTheIndexedMatricesIntoConsecutiveRegisters)
{
    NiD3DVertexShaderPtr spVertex = new NiD3DVertexShader(renderer);
    float afPalette[3 * 16];
    // Each float equals its own index, so matrix m starts with the value m * 16.
    for (int i = 0; i < 48; ++i)
        afPalette[i] = float(i);
    NiD3DShaderConstantMapEntryPtr spBones = new Entry;
    spBones->SetFlags(Entry::SCME_MAP_DEFINED | Entry::ATTRIB_TYPE_MATRIX4);
    spBones->SetShaderRegister(20);
    const uint16_t ausIndex[2] = {2, 0};
    // Two matrices of four registers each: index 2 goes to registers 20 to 23 and index 0 to
    // registers 24 to 27.
    ASSERT_TRUE(spVertex->SetVertexShaderConstantArray(spBones, afPalette, 2, 4, ausIndex));
    float afOut[32] = {};
    ASSERT_TRUE(Cache()->GetVertexShaderConstantF(20, afOut, 8));
    // Matrix 2 starts at float 32 of the palette, and each matrix is 64 bytes.
    EXPECT_EQ(std::memcmp(afOut, afPalette + 32, 64), 0);
    EXPECT_EQ(std::memcmp(afOut + 16, afPalette, 64), 0);

    NiD3DShaderConstantMapEntryPtr spVector = new Entry;
    spVector->SetFlags(Entry::SCME_MAP_CONSTANT | Entry::ATTRIB_TYPE_POINT4);
    spVector->SetShaderRegister(60);
    // A point4 entry is not a matrix, so the palette write is refused.
    EXPECT_FALSE(spVertex->SetVertexShaderConstantArray(spVector, afPalette, 2, 4, ausIndex));
    uint32_t uiFirst = 0, uiLast = 0;
    Cache()->GetDirtyRange(NiDX9ShaderConstantCache::VERTEX_FLOAT, uiFirst, uiLast);
    // The end of the range is exclusive: 20 + 8 = 28. A write at 60 would have pushed it to 61 or
    // beyond.
    EXPECT_EQ(uiLast, 28u); // nothing written at 60
}

TEST_F(ShaderPrograms, HLSLProgramsSetConstantsByNameAndAreMadeAgainFromTheirCode)
{
    NiD3DVertexShaderPtr spProgram;
    NiD3DHLSLVertexShader* pkHLSL =
        MakeHLSLVertex("tint.hlsl", "tint", kShaderProgramsVertexHLSL, spProgram);
    ASSERT_NE(pkHLSL, nullptr);
    EXPECT_STREQ(pkHLSL->GetEntryPoint(), "main");
    EXPECT_STREQ(pkHLSL->GetShaderTarget(), "vs_2_0");
    ASSERT_NE(pkHLSL->GetConstantTable(), nullptr);

    // A point3 value is a vector write; an entry without a variable name is found by its key.
    D3DXCONSTANT_DESC kDesc{};
    // Goes in as the room available in kDesc, one description, and comes back as the number found.
    uint32_t uiCount = 1;
    ID3DXConstantTable* pkTable = pkHLSL->GetConstantTable();
    // The source gives Tint no register, so the compiler picks one and the test has to ask the
    // table for it.
    ASSERT_EQ(
        pkTable->GetConstantDesc(pkTable->GetConstantByName(nullptr, "Tint"), &kDesc, &uiCount),
        D3D_OK);
    NiD3DShaderConstantMapEntryPtr spTint = new Entry;
    spTint->SetKey("Tint");
    spTint->SetFlags(Entry::SCME_MAP_CONSTANT | Entry::ATTRIB_TYPE_POINT3);
    const float afTint[3] = {0.25f, 0.5f, 0.75f};
    spTint->SetData(12, 4, afTint, true);
    // A null data pointer makes the write take the value stored in the entry itself.
    ASSERT_TRUE(pkHLSL->SetVertexShaderConstant(spTint, nullptr, 0));
    // Three floats are given but a register holds four; the missing last one arrives as 0.
    EXPECT_EQ(Device()->VertexConstantsF(kDesc.RegisterIndex, 1),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));

    NiD3DShaderConstantMapEntryPtr spMissing = new Entry;
    spMissing->SetKey("Tint");
    // A variable name takes precedence over the key: Tint exists, but it is not tried once
    // NoSuchThing fails.
    spMissing->SetVariableName("NoSuchThing");
    spMissing->SetFlags(Entry::SCME_MAP_CONSTANT | Entry::ATTRIB_TYPE_POINT4);
    EXPECT_FALSE(pkHLSL->SetVertexShaderConstant(spMissing, afTint, 0));
    EXPECT_FALSE(pkHLSL->SetVertexShaderConstantArray(spTint, afTint, 1, 4, nullptr));

    // Loss and re-making: the device shader and the constant table come back from the code.
    EXPECT_EQ(pkHLSL->DestroyRendererData(), 1u);
    EXPECT_EQ(pkHLSL->GetVertexShader(), nullptr);
    EXPECT_EQ(pkHLSL->GetConstantTable(), nullptr);
    // Names are resolved through the constant table, so without one the write fails instead of
    // reaching an old register.
    EXPECT_FALSE(pkHLSL->SetVertexShaderConstant(spTint, nullptr, 0));
    ASSERT_TRUE(pkHLSL->RecreateRendererData());
    EXPECT_NE(pkHLSL->GetVertexShader(), nullptr);
    EXPECT_NE(pkHLSL->GetConstantTable(), nullptr);
    EXPECT_TRUE(pkHLSL->SetVertexShaderConstant(spTint, nullptr, 0));
    // A program whose shader is set is not made again.
    IDirect3DVertexShader9* pkHandle = pkHLSL->GetVertexShader();
    EXPECT_TRUE(pkHLSL->RecreateRendererData());
    EXPECT_EQ(pkHLSL->GetVertexShader(), pkHandle);
}

// A global table (more registers than one value holds) reaches every element of an HLSL array,
// as the register-count of its constant map entry says; one value stays one element.
TEST_F(ShaderPrograms, HLSLProgramsTakeTablesOfVectorsAndMatricesWhole)
{
    NiD3DVertexShaderPtr spProgram;
    NiD3DHLSLVertexShader* pkHLSL =
        MakeHLSLVertex("table.hlsl", "table",
                       "float4 Rows[6] : register(c4);\n"
                       "float4x4 Bones[2] : register(c12);\n"
                       "float4 main(float4 p : POSITION, float2 i : TEXCOORD0) : POSITION\n"
                       "{ return mul(p, Bones[(int)i.y]) + Rows[(int)i.x]; }\n",
                       spProgram);
    ASSERT_NE(pkHLSL, nullptr);

    std::vector<float> kData(32);
    for (size_t i = 0; i < kData.size(); ++i)
        kData[i] = float(i + 1);
    // The matrices of a column-major array arrive transposed, one register per column.
    std::vector<float> kColumns(32);
    for (uint32_t e = 0; e < 2; ++e)
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                kColumns[e * 16 + r * 4 + c] = kData[e * 16 + c * 4 + r];
    const struct
    {
        const char* name;
        uint32_t type, registers, firstRegister;
        std::vector<float> expected;
    } cases[] = {
        {"Rows", Entry::ATTRIB_TYPE_POINT4, 6, 4,
         std::vector<float>(kData.begin(), kData.begin() + 24)},
        {"Bones", Entry::ATTRIB_TYPE_MATRIX4, 8, 12, kColumns},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears c0 to c31 on the device, so leftovers from the case before cannot satisfy the
        // checks or upset the one for the register behind the array.
        Device()->SetVertexShaderConstantF(0, std::vector<float>(4 * 32, 0.0f).data(), 32);
        NiD3DShaderConstantMapEntryPtr spEntry = new Entry;
        spEntry->SetKey(c.name);
        spEntry->SetFlags(Entry::SCME_MAP_GLOBAL | c.type);
        // The count is in registers, not elements: 6 for six vectors, but 8 for two matrices.
        ASSERT_TRUE(pkHLSL->SetVertexShaderConstant(spEntry, kData.data(), c.registers));
        EXPECT_EQ(Device()->VertexConstantsF(c.firstRegister, c.registers), c.expected);
        // The register just behind the array, c10 or c20, must still be zero, so the write stopped
        // at the array's end.
        EXPECT_EQ(Device()->VertexConstantsF(c.firstRegister + c.registers, 1),
                  std::vector<float>(4, 0.0f));
    }
    // One vector: the array's first element only.
    Device()->SetVertexShaderConstantF(0, std::vector<float>(4 * 32, 0.0f).data(), 32);
    NiD3DShaderConstantMapEntryPtr spOne = new Entry;
    spOne->SetKey("Rows");
    spOne->SetFlags(Entry::SCME_MAP_GLOBAL | Entry::ATTRIB_TYPE_POINT4);
    // With count 0 the type alone sets the size: c4 receives 1 to 4 and c5 keeps its zeros, though
    // kData holds far more.
    ASSERT_TRUE(pkHLSL->SetVertexShaderConstant(spOne, kData.data(), 0));
    EXPECT_EQ(Device()->VertexConstantsF(4, 2), (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST_F(ShaderPrograms, NamesFollowTheOwnedCopyRule)
{
    NiD3DPixelShaderPtr spProgram = new NiD3DPixelShader(renderer);
    // The name has to be set before the insert, which takes no name of its own and files the
    // program under this one.
    spProgram->SetName("first");
    NiD3DShaderProgramFactory::InsertPixelShader(spProgram);
    EXPECT_EQ(NiD3DShaderProgramFactory::FindPixelShader("first"), spProgram);
    // Taken out under its old name before the name changes, so that the cache does not keep an
    // entry the program no longer matches.
    NiD3DShaderProgramFactory::RemovePixelShader("first");
    // An empty name is stored as no name at all, so GetName gives null and callers must not expect
    // an empty string.
    spProgram->SetName("");
    EXPECT_EQ(spProgram->GetName(), nullptr);
    spProgram->SetFileName("a.psh");
    EXPECT_STREQ(spProgram->GetFileName(), "a.psh");
}
