// The ".NSB" file: every part written and read back byte for byte, the older layouts read
// through their version gates, newer and damaged files refused, and saving through a
// temporary file.
#include "engine/shaders/NSBShader.h"
#include "engine/shaders/tests/NSBTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

using nsbtest::Bytes;
using nsbtest::Fixture;
using nsbtest::NSBTest;
using nsbtest::ReadFile;
using nsbtest::Reports;

namespace
{
std::vector<uint8_t> SaveShader(NSBShader& kShader)
{
    MemoryStream kStream;
    EXPECT_TRUE(kShader.SaveBinary(kStream));
    return Bytes(kStream);
}

// Loads the bytes; the shader, or null when the load failed. bAll: every byte was used.
NSBShaderPtr LoadBytes(const std::vector<uint8_t>& kBytes, bool* pbAll = nullptr)
{
    MemoryStream kStream(kBytes.data(), uint32_t(kBytes.size()));
    NSBShaderPtr spShader = new NSBShader;
    if (!spShader->LoadBinary(kStream))
        return nullptr;
    if (pbAll)
        *pbAll = kStream.GetRemaining() == 0;
    return spShader;
}

size_t Find(const std::vector<uint8_t>& kBytes, const std::string& kText, size_t uiFrom = 0)
{
    auto kIt = std::search(kBytes.begin() + long(uiFrom), kBytes.end(), kText.begin(), kText.end());
    return kIt == kBytes.end() ? std::string::npos : size_t(kIt - kBytes.begin());
}

void PutU32(std::vector<uint8_t>& kBytes, size_t uiAt, uint32_t uiValue)
{
    for (int i = 0; i < 4; ++i)
        kBytes[uiAt + i] = uint8_t(uiValue >> (8 * i));
}

class NsbScratchFolder
{
public:
    NsbScratchFolder()
    {
        char acTemplate[] = "/tmp/nsbfile.XXXXXX";
        m_kPath = mkdtemp(acTemplate);
    }
    ~NsbScratchFolder() { std::filesystem::remove_all(m_kPath); }
    std::string operator/(const char* pcName) const { return m_kPath + "/" + pcName; }
    size_t Count() const
    {
        return size_t(std::distance(std::filesystem::directory_iterator(m_kPath), {}));
    }

private:
    std::string m_kPath;
};
} // namespace

TEST_F(NSBTest, EveryPartReadsBackByteForByte)
{
    NSBShaderPtr spShader = nsbtest::MakeRichShader();
    const std::vector<uint8_t> kFirst = SaveShader(*spShader);
    EXPECT_EQ(std::vector<uint8_t>(kFirst.begin(), kFirst.begin() + 8),
              (std::vector<uint8_t>{'n', 's', 'b', 0, 7, 0, 1, 0}));
    bool bAll = false;
    NSBShaderPtr spBack = LoadBytes(kFirst, &bAll);
    ASSERT_NE(spBack, nullptr);
    EXPECT_TRUE(bAll);
    EXPECT_EQ(NSBShader::GetReadVersion(), 0x00010007u);
    EXPECT_EQ(SaveShader(*spBack), kFirst);

    // Implementations take slots in file order; the ranges are widened over them.
    EXPECT_EQ(spBack->GetImplementationCount(), 2u);
    EXPECT_EQ(spBack->GetImplementationAt(1)->GetName(), "Low");
    EXPECT_EQ(spBack->GetImplementationAt(1)->GetIndex(), 2u);
    EXPECT_EQ(spBack->GetMinPixelShaderVersion(), 0xFFFF0101u);
    EXPECT_EQ(spBack->GetMaxPixelShaderVersion(), 0xFFFF0200u);
    EXPECT_EQ(spBack->GetMinVertexShaderVersion(), 0u); // "Low" asks for none
    EXPECT_EQ(spBack->GetPlatformFlags(), 3u);
    const NSBShaderImplementation* pkHigh = spBack->GetImplementationAt(0);
    EXPECT_EQ(pkHigh->GetClassName(), "NiBinaryShader");
    EXPECT_TRUE(pkHigh->GetSoftwareVP());
    EXPECT_EQ(pkHigh->FindRequirements()->GetBoneCalcMethod(), 1u);
    // User data reaches every level unchanged.
    NSBUserDefinedDataBlock* pkBlock = pkHigh->GetUserDefinedDataSet()->GetBlock("tuning", false);
    ASSERT_NE(pkBlock, nullptr);
    const NiD3DShaderConstantMapEntry* pkSpeed = pkBlock->GetEntryByKey("Speed");
    ASSERT_NE(pkSpeed, nullptr);
    float afSpeed[2] = {};
    ASSERT_EQ(pkSpeed->GetDataSize(), 8u);
    std::memcpy(afSpeed, pkSpeed->GetDataSource(), 8);
    EXPECT_EQ(afSpeed[1], 4.0f);
    EXPECT_NE(spBack->GetUserDefinedDataSet(), nullptr);
    const NSBShaderStage* pkStage =
        const_cast<NSBShaderImplementation*>(pkHigh)->GetPass(0, false)->GetStage(1, false);
    ASSERT_NE(pkStage, nullptr);
    EXPECT_EQ(pkStage->GetGlobalName(), "TexMatrix");
    EXPECT_EQ(pkStage->GetTextureTransformMatrix()[15], 3.75f);
    EXPECT_NE(spBack->GetPackingDef("Fixed", false), nullptr);
    EXPECT_TRUE(spBack->GetPackingDef("Fixed", false)->GetFixedFunction());
}

TEST_F(NSBTest, OlderLayoutsAreReadThroughTheirVersionGates)
{
    for (const char* pcFile : {"v10000.nsb", "v10001.nsb", "v10004.nsb", "v10005.nsb", "v10006.nsb",
                               "v10007-reqflag2.nsb", "v10007-transform2.nsb"})
    {
        SCOPED_TRACE(pcFile);
        bool bAll = false;
        NSBShaderPtr spShader = LoadBytes(ReadFile(Fixture(pcFile)), &bAll);
        ASSERT_NE(spShader, nullptr);
        EXPECT_TRUE(bAll) << "bytes left over";
        const uint32_t uiVersion = NSBShader::GetReadVersion();
        EXPECT_EQ(spShader->GetName(), "Legacy");
        ASSERT_NE(spShader->GetAttributeList()->FindAttribDesc("gloss"), nullptr);
        NSBShaderImplementation* pkImpl = spShader->GetImplementationAt(0);
        ASSERT_NE(pkImpl, nullptr);
        EXPECT_EQ(pkImpl->GetPackingDefName(), "Pack");
        EXPECT_EQ(pkImpl->GetClassName(), uiVersion >= 0x00010005 ? "NiBinaryShader" : "");
        EXPECT_EQ(pkImpl->GetRenderStateGroup()->FindState(8)->m_kAttribute, "Gloss");
        NSBShaderPass* pkPass = pkImpl->GetPass(0, false);
        ASSERT_NE(pkPass, nullptr);
        const bool bFirst = uiVersion == 0x00010001;
        EXPECT_EQ(pkPass->GetPixelShaderProgramFile(NSBShaderPass::PROGRAM_DX9),
                  bFirst ? "old.psh" : "dx9.psh");
        EXPECT_EQ(pkPass->GetPixelShaderProgramFile(NSBShaderPass::PROGRAM_DX8),
                  bFirst ? "old.psh" : "dx8.psh");
        EXPECT_EQ(pkPass->GetPixelShaderProgramEntryPoint(), bFirst ? "" : "main");
        EXPECT_EQ(pkPass->GetVertexShaderProgramFile(NSBShaderPass::PROGRAM_DX9),
                  bFirst ? "old.vsh" : "dx9.vsh");
        EXPECT_EQ(pkPass->GetVertexShaderProgramEntryPoint(), "vmain");
        EXPECT_EQ(pkPass->GetVertexShaderProgramShaderTarget(), "vs_2_0");
        NSBConstantMap* pkPixel = pkPass->FindPixelConstantMap();
        ASSERT_NE(pkPixel, nullptr);
        const NiD3DShaderConstantMapEntry* pkTint = pkPixel->GetEntryByKey("Tint");
        ASSERT_NE(pkTint, nullptr);
        EXPECT_STREQ(pkTint->GetVariableName(), bFirst ? nullptr : "tint");
        EXPECT_EQ(pkTint->GetDataSize(), 16u);
        EXPECT_EQ(pkPixel->GetPlatformSpecificEntryCount(2), uiVersion >= 0x00010004 ? 1u : 0u);
        EXPECT_EQ(spShader->GetUserDefinedDataSet() != nullptr, uiVersion >= 0x00010006);
        const NSBShaderStage* pkStage = pkPass->GetStage(0, false);
        ASSERT_NE(pkStage, nullptr);
        EXPECT_EQ(pkStage->GetTextureTransformMatrix()[0], 2.0f);
        // Only a flag of exactly 1 enables the transform / brings requirements.
        EXPECT_EQ(pkStage->GetTextureTransform(),
                  std::strcmp(pcFile, "v10007-transform2.nsb") != 0);
        const bool bNoRequirements = std::strcmp(pcFile, "v10007-reqflag2.nsb") == 0;
        EXPECT_EQ(pkImpl->FindRequirements()->GetBonesPerPartition(), bNoRequirements ? 0u : 4u);
        EXPECT_EQ(spShader->GetMinPixelShaderVersion(), bNoRequirements ? 0u : 0xFFFF0101u);
        // The software vertex-processing answers exist from 0x00010007 (the fixture says yes).
        EXPECT_EQ(pkImpl->FindRequirements()->GetSoftwareVPFallback(),
                  uiVersion >= 0x00010007 && !bNoRequirements);

        // Whatever was read is written again in the current layout and reads back the same.
        const std::vector<uint8_t> kNow = SaveShader(*spShader);
        NSBShaderPtr spAgain = LoadBytes(kNow);
        ASSERT_NE(spAgain, nullptr);
        EXPECT_EQ(SaveShader(*spAgain), kNow);
    }
}

TEST_F(NSBTest, NewerWrongAndDamagedFilesAreRefused)
{
    NSBShaderPtr spShader = new NSBShader;
    EXPECT_FALSE(spShader->Load(Fixture("v10008.nsb")));
    EXPECT_EQ(NSBShader::GetReadVersion(), 0x00010008u);
    EXPECT_TRUE(NSBShaderPtr(new NSBShader)->Load(Fixture("v10006.nsb")));
    EXPECT_FALSE(NSBShaderPtr(new NSBShader)->Load(Fixture("missing.nsb")));

    NSBShaderPtr spRich = nsbtest::MakeRichShader();
    const std::vector<uint8_t> kGood = SaveShader(*spRich);
    std::vector<uint8_t> kMagic = kGood;
    kMagic[0] = 'N';
    EXPECT_EQ(LoadBytes(kMagic), nullptr);

    // Every prefix of a good file fails cleanly.
    for (size_t uiCut = 0; uiCut < kGood.size(); ++uiCut)
    {
        const std::vector<uint8_t> kShort(kGood.begin(), kGood.begin() + long(uiCut));
        EXPECT_EQ(LoadBytes(kShort), nullptr) << "cut at " << uiCut;
    }

    // A length of 0xFFFFFFFF and a count the file cannot hold fail before anything is made.
    std::vector<uint8_t> kLength = kGood;
    PutU32(kLength, 8, 0xFFFFFFFF); // the name's length
    EXPECT_EQ(LoadBytes(kLength), nullptr);
    std::vector<uint8_t> kCount = kGood;
    const size_t uiPack = Find(kCount, "Fixed");
    ASSERT_NE(uiPack, std::string::npos);
    PutU32(kCount, uiPack + 5 + 4, 0x10000000); // the definition's record count
    EXPECT_EQ(LoadBytes(kCount), nullptr);

    // An entry's data must fill its block exactly.
    std::vector<uint8_t> kBlock = kGood;
    const size_t uiColor = Find(kBlock, "color");
    ASSERT_NE(uiColor, std::string::npos);
    // After the variable name: data size 16, stride 4, block size 16.
    PutU32(kBlock, uiColor + 5 + 8, 12);
    EXPECT_EQ(LoadBytes(kBlock), nullptr);
    std::vector<uint8_t> kSize = kGood;
    PutU32(kSize, uiColor + 5, 20);
    EXPECT_EQ(LoadBytes(kSize), nullptr);

    // A user-data set that cannot be read is reported.
    std::vector<uint8_t> kSet = kGood;
    const size_t uiTuning = Find(kSet, "Tuning");
    ASSERT_NE(uiTuning, std::string::npos);
    PutU32(kSet, uiTuning - 8, 0x7FFFFFFF); // the shader set's block count
    Reports().clear();
    EXPECT_EQ(LoadBytes(kSet), nullptr);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].m_kMessage,
              "* ERROR: NSBUserDefinedDataSet::LoadBinary\n    Failed to read count!\n");
    EXPECT_EQ(Reports()[0].m_uiCode2, 0u);
}

TEST_F(NSBTest, FileEdgeCases)
{
    // Requirements never asked for are stored as absent and come back zeroed.
    NSBShaderPtr spShader = new NSBShader;
    spShader->SetName("Bare");
    spShader->GetImplementation("Only", true, 0);
    const std::vector<uint8_t> kBare = SaveShader(*spShader);
    NSBShaderPtr spBare = LoadBytes(kBare);
    ASSERT_NE(spBare, nullptr);
    EXPECT_NE(spBare->GetImplementationAt(0)->FindRequirements(), nullptr);
    EXPECT_EQ(spBare->GetMinPixelShaderVersion(), 0u);
    EXPECT_EQ(spBare->GetMinVertexShaderVersion(), 0u);
    EXPECT_EQ(spBare->GetMinUserVersion(), 0u);

    // Two definitions stored under one name: the second is kept.
    NSBShaderPtr spTwo = new NSBShader;
    spTwo->GetPackingDef("AA", true)->AddPackingEntry(0, 0, 0, 2, 0, 0, 0);
    NSBPackingDef* pkSecond = spTwo->GetPackingDef("BB", true);
    pkSecond->AddPackingEntry(0, 0, 0, 2, 0, 0, 0);
    pkSecond->AddPackingEntry(0, 1, 3, 2, 0, 3, 0);
    std::vector<uint8_t> kTwo = SaveShader(*spTwo);
    const size_t uiB = Find(kTwo, "BB");
    ASSERT_NE(uiB, std::string::npos);
    kTwo[uiB] = kTwo[uiB + 1] = 'A';
    NSBShaderPtr spOne = LoadBytes(kTwo);
    ASSERT_NE(spOne, nullptr);
    EXPECT_EQ(spOne->GetPackingDefCount(), 1u);
    EXPECT_EQ(spOne->GetPackingDef("AA", false)->GetEntryCount(), 2u);

    // A pass that needs software vertex processing makes its implementation require it.
    NSBShaderPtr spSoft = new NSBShader;
    spSoft->GetImplementation("I", true, 0)->GetPass(0, true)->SetSoftwareVertexProcessing(true);
    NSBShaderPtr spSoftBack = LoadBytes(SaveShader(*spSoft));
    ASSERT_NE(spSoftBack, nullptr);
    EXPECT_TRUE(spSoftBack->GetImplementationAt(0)->FindRequirements()->GetSoftwareVPRequired());
}

TEST_F(NSBTest, SavingReplacesTheFileOnlyWhenTheWholeFileWasWritten)
{
    NsbScratchFolder kFolder;
    NSBShaderPtr spShader = nsbtest::MakeRichShader();
    const std::string kPath = kFolder / "Rich.nsb";
    ASSERT_TRUE(spShader->Save(kPath));
    EXPECT_EQ(ReadFile(kPath), SaveShader(*spShader));
    EXPECT_EQ(kFolder.Count(), 1u); // no temporary file left
    NSBShaderPtr spBack = new NSBShader;
    ASSERT_TRUE(spBack->Load(kPath));
    EXPECT_EQ(spBack->GetName(), "Rich");

    // The temporary file cannot be made: the old file stays as it was.
    const std::vector<uint8_t> kOld = ReadFile(kPath);
    std::filesystem::create_directory(kPath + ".tmp");
    spShader->SetName("Changed");
    EXPECT_FALSE(spShader->Save(kPath));
    EXPECT_EQ(ReadFile(kPath), kOld);
    std::filesystem::remove(kPath + ".tmp");

    // The rename fails (a folder stands where the file goes): no temporary file is left.
    const std::string kBlocked = kFolder / "Blocked.nsb";
    std::filesystem::create_directory(kBlocked);
    EXPECT_FALSE(spShader->Save(kBlocked));
    EXPECT_FALSE(std::filesystem::exists(kBlocked + ".tmp"));
    EXPECT_FALSE(spShader->Save(kFolder / "no-such-folder/x.nsb"));
}
