/*
 * Collects the shader factory's error reports in one process-wide list that tests read after the
 * code under test has run. The fixture empties that list and installs the callback once the
 * renderer base is up, and takes the callback away before the base goes down. The other helpers
 * turn parts, streams and files into byte vectors, so a saved part can be compared with a fixture
 * file directly. The builder's parts refer to each other by name, so renaming one means renaming
 * its references too.
 */
#pragma once
// Shared by the binary shader tests: the renderer library started with a recording device (the
// shader factory receives the reports), a shader that fills every part of the description,
// and byte helpers.
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBShader.h"
#include "engine/system/MemoryStream.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nsbtest
{
// One call of the error callback. The text is copied, so a report stays readable after the
// caller's message buffer is gone.
struct Report
{
    std::string m_kMessage;
    uint32_t m_uiCode1;
    uint32_t m_uiCode2;
};

// A static local in an inline function is one object for the whole program, so the callback and
// the tests see the same list even from different source files.
inline std::vector<Report>& Reports()
{
    static std::vector<Report> s_kReports;
    return s_kReports;
}

// A plain function, because the factory takes a function pointer that cannot carry a fixture. That
// is why the reports go to shared storage.
inline int32_t RecordReport(const char* pcMessage, uint32_t uiCode1, uint32_t uiCode2)
{
    Reports().push_back({pcMessage, uiCode1, uiCode2});
    return 0;
}

class NSBTest : public dx9test::DX9Test
{
protected:
    void SetUp() override
    {
        // The base goes first. The list outlives a single test, so it is emptied next, which also
        // drops anything recorded before the callback is installed for this test.
        DX9Test::SetUp();
        Reports().clear();
        ShaderFactory::SetErrorCallback(&RecordReport);
    }
    void TearDown() override
    {
        ShaderFactory::SetErrorCallback(nullptr);
        DX9Test::TearDown();
    }
};

// Copies from the start of the buffer for the stream's full size, so the result stays valid after
// the stream is destroyed.
inline std::vector<uint8_t> Bytes(MemoryStream& kStream)
{
    return std::vector<uint8_t>(kStream.GetBuffer(), kStream.GetBuffer() + kStream.GetSize());
}

template <class T>
std::vector<uint8_t> Saved(T& kPart)
{
    MemoryStream kStream;
    // A failed save marks the test as failed but does not stop it; the bytes written up to then
    // are still returned.
    EXPECT_TRUE(kPart.SaveBinary(kStream));
    return Bytes(kStream);
}

inline std::vector<uint8_t> ReadFile(const std::string& kPath)
{
    // Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
    // vector and no failure of its own.
    std::ifstream kIn(kPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(kIn), {});
}

inline std::string Fixture(const char* pcName)
{
    return std::string(TAMBER_TEST_DIR) + "/fixtures/" + pcName;
}

// A shader with every part: user data at each level, both attribute lists, two packing
// definitions, two implementations (the second in slot 2) with states, maps and passes.
inline NSBShader* MakeRichShader()
{
    // Returned as a raw pointer, so the caller has to take hold of the shader.
    NSBShader* pkShader = new NSBShader;
    pkShader->SetName("Rich");
    pkShader->SetDescription("every part");
    // This one set is given to the shader here and to the implementation High further down, so
    // both levels refer to the same object.
    NSBUserDefinedDataSet* pkSet = new NSBUserDefinedDataSet;
    const float afSpeed[2] = {2.5f, 4.0f};
    // 8 is the byte size of the two floats in afSpeed.
    pkSet->GetBlock("Tuning", true)->AddEntry("Speed", 0x10000005, 8, 4, afSpeed, true);
    pkShader->SetUserDefinedDataSet(pkSet);

    const float afZero[4] = {};
    const float afOne[4] = {1, 1, 1, 1};
    const float afHalf[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float afMatrix[16];
    // Sixteen different values from 0 to 3.75, all exact in a float. A shifted or transposed
    // matrix therefore shows up in a comparison, and equality needs no tolerance.
    for (int i = 0; i < 16; ++i)
        afMatrix[i] = float(i) * 0.25f;
    NSBAttributeList* pkAttribs = pkShader->GetAttributeList();
    pkAttribs->AddAttribDesc_Bool("Lit", "", false, true);
    pkAttribs->AddAttribDesc_String("Label", "", true, "rock", 32);
    pkAttribs->AddAttribDesc_UnsignedInt("Count", "", false, 3, 1, 8);
    pkAttribs->AddAttribDesc_Float("Gloss", "", false, 0.5f, 0.0f, 1.0f);
    pkAttribs->AddAttribDesc_Point2("Offset", "", false, afHalf, afZero, afOne);
    pkAttribs->AddAttribDesc_Point3("Wind", "", false, afHalf, afZero, afZero);
    pkAttribs->AddAttribDesc_Point4("Plane", "", false, afHalf, afZero, afOne);
    pkAttribs->AddAttribDesc_Matrix3("Basis", "", false, afMatrix);
    pkAttribs->AddAttribDesc_Matrix4("Warp", "", false, afMatrix);
    pkAttribs->AddAttribDesc_Color("Tint", "", false, afHalf, afZero, afOne);
    pkAttribs->AddAttribDesc_ColorA("Fog", "", false, afHalf);
    pkAttribs->AddAttribDesc_Texture("Detail", "", false, 2, "detail.dds");
    // The stage below refers to this global attribute by the name TexMatrix.
    pkShader->GetGlobalAttributeList()->AddAttribDesc_Matrix4("TexMatrix", "", true, afMatrix);

    // High selects this definition by its name, Pack. Fixed is not named by either implementation,
    // so it covers a definition that stands alone.
    NSBPackingDef* pkPack = pkShader->GetPackingDef("Pack", true);
    pkPack->AddPackingEntry(0, 0, 0, 2, 0, 0, 0);
    pkPack->AddPackingEntry(0, 1, 3, 2, 0, 14, 0);
    pkPack->AddPackingEntry(1, 2, 5, 1, 0, 5, 0);
    NSBPackingDef* pkFixed = pkShader->GetPackingDef("Fixed", true);
    pkFixed->SetFixedFunction(true);
    pkFixed->AddPackingEntry(0, 0, 0, 2, 0, 14, 0);

    NSBShaderImplementation* pkImpl = pkShader->GetImplementation("High", true, 0);
    pkImpl->SetDescription("two passes");
    pkImpl->SetClassName("NiBinaryShader");
    pkImpl->SetPackingDefName("Pack");
    NSBShaderRequirements* pkReq = pkImpl->GetRequirements();
    // Shader versions use the Direct3D layout: 0xFFFF for pixel or 0xFFFE for vertex in the high
    // half, then a byte each for major and minor, so 0xFFFF0200 is pixel shader 2.0. The user
    // version uses the vertex form for 0.1.
    pkReq->SetPSVersion(0xFFFF0200);
    pkReq->SetVSVersion(0xFFFE0200);
    pkReq->SetUserVersion(0xFFFE0001);
    pkReq->SetPlatformFlags(2);
    pkReq->SetUsesNiRenderState(true);
    pkReq->SetBonesPerPartition(20);
    pkReq->SetBoneMatrixRegisters(3);
    pkReq->SetBoneCalcMethod(1);
    pkReq->SetBinormalTangentMethod(0x2000);
    pkReq->SetSoftwareVPFallback(true);
    pkImpl->GetRenderStateGroup()->SetState(7, 1, true);
    // This state names the attribute Gloss where the one before it holds a number, so both kinds
    // of entry are present.
    pkImpl->GetRenderStateGroup()->SetAttributeState(8, "Gloss", false);
    pkImpl->GetVertexConstantMap()->AddEntry("WorldViewProj", 0x20000000, 0, 0, 4, "wvp", 0, 0,
                                             nullptr, false);
    pkImpl->GetPixelConstantMap()->AddPlatformSpecificEntry(3, "Tint", 0x30000000 | 10, 0, 1, 1,
                                                            "tint", 0, 0, nullptr, false);
    pkImpl->SetUserDefinedDataSet(pkSet);
    pkImpl->SetSoftwareVP(true);

    NSBShaderPass* pkPass = pkImpl->GetPass(0, true);
    pkPass->SetName("Base");
    pkPass->SetPixelShaderProgramFile(NSBShaderPass::PROGRAM_DX9, "rich.psh");
    pkPass->SetPixelShaderProgramEntryPoint("main");
    pkPass->SetPixelShaderProgramShaderTarget("ps_2_0");
    // The vertex program has a file for each of two platforms, which must be kept side by side;
    // the second call may not replace the first.
    pkPass->SetVertexShaderProgramFile(NSBShaderPass::PROGRAM_DX9, "rich.vsh");
    pkPass->SetVertexShaderProgramFile(NSBShaderPass::PROGRAM_DX8, "rich8.vsh");
    const float afColor[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    pkPass->GetPixelConstantMap()->AddEntry("Color", 0x10000007, 0, 0, 1, "color", 16, 4,
                                            afColor, true);
    pkPass->GetRenderStateGroup()->SetState(9, 2, false);
    NSBShaderStage* pkStage = pkPass->GetStage(1, true);
    pkStage->SetName("Detail");
    pkStage->SetTextureFlags(0x02000000 | 11);
    pkStage->GetSamplerStateGroup()->SetState(4, 2, true);
    pkStage->SetTextureTransform(true);
    pkStage->SetTextureTransformMatrix(afMatrix);
    pkStage->SetTextureTransformFlags(0x10000001);
    pkStage->SetGlobalName("TexMatrix");
    pkImpl->GetPass(1, true)->SetName("Glow");

    // Slot 1 is left without an implementation, so code that walks the slots meets a gap between
    // High and Low.
    NSBShaderImplementation* pkLow = pkShader->GetImplementation("Low", true, 2);
    pkLow->GetRequirements()->SetPSVersion(0xFFFF0101);
    pkLow->GetRequirements()->SetPlatformFlags(1);
    // Software processing is set on the pass here, where High sets it on the implementation.
    pkLow->GetPass(0, true)->SetSoftwareVertexProcessing(true);
    pkLow->GetRequirements()->SetSoftwareVPRequired(true);
    return pkShader;
}
} // namespace nsbtest
