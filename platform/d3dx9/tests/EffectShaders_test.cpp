// Passes with shader programs: HLSL compiled per profile and assembly blocks become device
// shaders; their constant tables say which parameters they read and where those go.
#include "platform/d3d9/tests/RecordingFixture.h"
#include "platform/d3dx9/D3DXEffect.h"
#include "platform/d3dx9/tests/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::test;

namespace
{
// Logs shader bindings, constants, textures and sampler states; the rest goes nowhere.
class ShaderLog final : public ID3DXEffectStateManager
{
public:
    // Lines stand in the order the effect made the calls, and the tests index into them, so the
    // order of the calls is itself under test.
    std::vector<std::string> calls;
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Both counts are fixed because the log is a plain member of the fixture: references taken by
    // the effect must not lead to a delete, and Release never reports zero.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return S_OK; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return S_OK; }
    HRESULT SetLight(uint32_t, const D3DLIGHT9*) override { return S_OK; }
    HRESULT LightEnable(uint32_t, bool) override { return S_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, uint32_t v) override
    {
        return Log("RenderState " + std::to_string(s) + " " + std::to_string(v));
    }
    HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* t) override
    {
        // Only null or not null is logged, since a pointer's value differs from run to run and
        // could not be matched as text.
        return Log("Texture " + std::to_string(stage) + (t ? " texture" : " null"));
    }
    HRESULT SetTextureStageState(uint32_t, D3DTEXTURESTAGESTATETYPE, uint32_t) override
    {
        return S_OK;
    }
    HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE s, uint32_t v) override
    {
        return Log("SamplerState " + std::to_string(sampler) + " " + std::to_string(s) + " " +
                   std::to_string(v));
    }
    HRESULT SetNPatchMode(float) override { return S_OK; }
    HRESULT SetFVF(uint32_t) override { return S_OK; }
    HRESULT SetVertexShader(IDirect3DVertexShader9* s) override
    {
        return Log(s ? "VertexShader" : "VertexShader null");
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* s) override
    {
        return Log(s ? "PixelShader" : "PixelShader null");
    }
    HRESULT SetVertexShaderConstantF(uint32_t r, const float* d, uint32_t n) override
    {
        return Floats("VertexConstantF", r, d, n);
    }
    HRESULT SetVertexShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return S_OK; }
    HRESULT SetVertexShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return S_OK; }
    HRESULT SetPixelShaderConstantF(uint32_t r, const float* d, uint32_t n) override
    {
        return Floats("PixelConstantF", r, d, n);
    }
    HRESULT SetPixelShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return S_OK; }
    HRESULT SetPixelShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return S_OK; }

private:
    HRESULT Log(std::string line)
    {
        calls.push_back(std::move(line));
        return S_OK;
    }
    // Builds one line from the name, the first register, the register count and the values.
    // Register 4 with one register of 0, 1, 0, 1 gives "VertexConstantF 4 x1 0 1 0 1".
    HRESULT Floats(const char* name, uint32_t r, const float* d, uint32_t n)
    {
        std::string line = std::string(name) + " " + std::to_string(r) + " x" + std::to_string(n);
        // n counts registers of four floats, not floats, so d must hold 4 * n values.
        for (uint32_t i = 0; i < 4 * n; ++i)
        {
            char v[32];
            // %g drops trailing zeros, so 1.0f prints as "1" and 0.25f as "0.25"; the expected
            // strings below rely on that form.
            std::snprintf(v, sizeof v, " %g", d[i]);
            line += v;
        }
        return Log(line);
    }
};

// Each test gets a fresh effect from Shaded.fx whose state calls go to the log instead of the
// device. Tests run a technique with Pass and compare the logged lines.
class EffectShaders : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        Device();
        std::string path = EffectFixture("Shaded.fx");
        ID3DXBuffer* errors = nullptr;
        ASSERT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &fx,
                                            &errors),
                  D3D_OK)
            << ErrorText(errors);
        // Installed only after the effect exists; from here on its passes report to the log.
        ASSERT_EQ(fx->SetStateManager(&log), D3D_OK);
    }

    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp stopped it early, and then fx is still
        // null.
        if (fx)
        {
            // A count of zero shows that no reference to the effect was leaked. The effect goes
            // before the base class tears down, as it was created on that fixture's device.
            EXPECT_EQ(fx->Release(), 0u);
        }
        RecordingTest::TearDown();
    }

    // Runs the technique's first pass and returns what it logged. The pass is left open, so a test
    // can still change parameters and call CommitChanges before ending it.
    std::vector<std::string> Pass(const char* technique)
    {
        // Drops lines of earlier work, so that index 0 is the first call of this pass.
        log.calls.clear();
        EXPECT_EQ(fx->SetTechnique(technique), D3D_OK);
        uint32_t passes = 0;
        EXPECT_EQ(fx->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        EXPECT_EQ(fx->BeginPass(0), D3D_OK);
        return log.calls;
    }

    static bool Has(const std::vector<std::string>& calls, const std::string& line)
    {
        // Compares whole lines at any position, for calls whose place in the order does not matter
        // to the test.
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }

    ID3DXEffect* fx = nullptr;
    ShaderLog log;
};

TEST_F(EffectShaders, PassesCarryTheirCompiledCode)
{
    struct Row
    {
        const char* technique;
        uint32_t vertexVersion, pixelVersion;
    };
    const Row rows[] = {
        {"Shaded", D3DVS_VERSION(2, 0), D3DPS_VERSION(2, 0)},
        {"Model3", D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0)},
        {"Assembled", D3DVS_VERSION(1, 1), D3DPS_VERSION(1, 1)},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.technique);
        D3DXPASS_DESC pd{};
        ASSERT_EQ(fx->GetPassDesc(fx->GetPass(r.technique, 0), &pd), D3D_OK);
        ASSERT_NE(pd.pVertexShaderFunction, nullptr);
        ASSERT_NE(pd.pPixelShaderFunction, nullptr);
        // The pass description gives bare pointers without lengths, so the size has to be found
        // from the code itself before the other queries can be bounded by it.
        uint32_t vsSize = D3DXGetShaderSize(pd.pVertexShaderFunction);
        EXPECT_EQ(D3DXGetShaderVersion(pd.pVertexShaderFunction, vsSize), r.vertexVersion);
        EXPECT_EQ(D3DXGetShaderVersion(pd.pPixelShaderFunction,
                                       D3DXGetShaderSize(pd.pPixelShaderFunction)),
                  r.pixelVersion);
        // With a null array the query only reports how many inputs the vertex program declares.
        uint32_t count = 0;
        ASSERT_EQ(D3DXGetShaderInputSemantics(pd.pVertexShaderFunction, vsSize, nullptr, &count),
                  D3D_OK);
        // The assembled program declares one input, the two compiled ones declare two each.
        EXPECT_EQ(count, std::string(r.technique) == "Assembled" ? 1u : 2u);
    }
}

TEST_F(EffectShaders, ValidationRefusesProgramsBeyondTheDevice)
{
    // The recording device runs shader model 2.
    EXPECT_EQ(fx->ValidateTechnique("Shaded"), D3D_OK);
    EXPECT_EQ(fx->ValidateTechnique("Model3"), E_FAIL);
    // Version 1.1 programs lie below the device's limit, so an older model is no reason to refuse.
    EXPECT_EQ(fx->ValidateTechnique("Assembled"), D3D_OK);
}

TEST_F(EffectShaders, ConstantTablesTellWhatAProgramReads)
{
    // Use is asked per technique: BaseMap counts as used in Shaded and not in Assembled, so the
    // answer must come from the programs of the technique named.
    EXPECT_TRUE(fx->IsParameterUsed("WorldViewProj", "Shaded"));
    EXPECT_TRUE(fx->IsParameterUsed("Tint", "Shaded"));
    EXPECT_TRUE(fx->IsParameterUsed("BaseSampler", "Shaded"));
    EXPECT_TRUE(fx->IsParameterUsed("BaseMap", "Shaded")) << "through the sampler's states";
    EXPECT_FALSE(fx->IsParameterUsed("Unused", "Shaded"));
    EXPECT_FALSE(fx->IsParameterUsed("BaseMap", "Assembled")) << "assembly has no table";
}

TEST_F(EffectShaders, APassBindsItsProgramsConstantsAndSamplers)
{
    // Each diagonal element gets its own value, 1 to 4, so that a swapped or repeated register
    // would show in the log.
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = float(i + 1);
    m.m[3][0] = 7.0f; // a translation: row 3 in, column 0's fourth component out
    ASSERT_EQ(fx->SetMatrix("WorldViewProj", &m), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    ASSERT_EQ(fx->SetTexture("BaseMap", texture), D3D_OK);
    // The effect keeps its own reference to the texture, so the test can drop its one now; the
    // pass below still has to bind a texture that is not null.
    texture->Release();

    std::vector<std::string> calls = Pass("Shaded");
    // Render states come before the shaders. State 7 is D3DRS_ZENABLE, here set to 1.
    EXPECT_EQ(calls.at(0), "RenderState 7 1");
    EXPECT_EQ(calls.at(1), "VertexShader");
    EXPECT_EQ(calls.at(2), "PixelShader");
    // The matrix goes to four vertex registers, one column each (columns class).
    auto wvp = std::find_if(calls.begin(), calls.end(),
                            [](const std::string& c) {
                                // The register number is left out of the match and only the count
                                // of four is required, so the test does not depend on where the
                                // matrix was placed.
                                return c.rfind("VertexConstantF", 0) == 0 &&
                                       c.find(" x4 ") != std::string::npos;
                            });
    ASSERT_NE(wvp, calls.end());
    // Column 0 is 1 0 0 7, with the 7 from m[3][0]; the next columns are 0 2 0 0, 0 0 3 0 and 0 0
    // 0 4.
    EXPECT_NE(wvp->find(" x4 1 0 0 7 0 2 0 0 0 0 3 0 0 0 0 4"), std::string::npos) << *wvp;
    EXPECT_TRUE(Has(calls, "Texture 0 texture"));
    // Sampler state 6 is the minifying filter and 5 the magnifying one; value 2 is linear
    // filtering.
    EXPECT_TRUE(Has(calls, "SamplerState 0 6 2"));
    EXPECT_TRUE(Has(calls, "SamplerState 0 5 2"));

    // Only the changed parameter is sent again.
    log.calls.clear();
    D3DXVECTOR4 tint{0, 1, 0, 1};
    ASSERT_EQ(fx->SetVector("Tint", &tint), D3D_OK);
    // Changes made inside an open pass are sent by CommitChanges, so without this call the log
    // would stay empty.
    ASSERT_EQ(fx->CommitChanges(), D3D_OK);
    // One line in all means that the matrix, the texture and the states were not sent a second
    // time.
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_NE(log.calls[0].find(" x1 0 1 0 1"), std::string::npos) << log.calls[0];
    EXPECT_EQ(fx->EndPass(), D3D_OK);
    EXPECT_EQ(fx->End(), D3D_OK);
}

TEST_F(EffectShaders, AssemblyBlocksTakeTheirConstantsFromStates)
{
    D3DXVECTOR4 tint{0.25f, 0.5f, 0.75f, 1};
    ASSERT_EQ(fx->SetVector("Tint", &tint), D3D_OK);
    std::vector<std::string> calls = Pass("Assembled");
    // The exact count rules out extra calls, and the indexes below fix the order: both shaders
    // first, then their constants.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "VertexShader");
    EXPECT_EQ(calls[1], "PixelShader");
    // rfind with position 0 is a test for a prefix. The matrix values are not compared, because
    // this test never sets the matrix.
    EXPECT_EQ(calls[2].rfind("VertexConstantF 0 x4", 0), 0u);
    EXPECT_EQ(calls[3], "PixelConstantF 0 x1 0.25 0.5 0.75 1");
    EXPECT_EQ(fx->End(), D3D_OK);
}

TEST(EffectShaderErrors, ProgramErrorsNameTheEffectLine)
{
    // The VertexShader state stands on the sixth line of this text, which is the line the message
    // must give, although the faulty expression is on the first.
    const std::string text = "float4 VS() : POSITION { return undefinedThing; }\n"
                             "technique T\n{\n pass P\n {\n"
                             "  VertexShader = compile vs_2_0 VS();\n }\n}\n";
    std::string errors;
    ID3DXEffectCompiler* compiler = CompilerFromText(text, errors);
    EXPECT_EQ(compiler, nullptr);
    EXPECT_NE(errors.find("memory(6): error: cannot compile 'VS' for vs_2_0"), std::string::npos)
        << errors;
    // The compiler's own message has to be passed on too, not just the line of the state that
    // asked for the program.
    EXPECT_NE(errors.find("undefinedThing"), std::string::npos) << errors;

    const std::string assembly = "technique T { pass P {\n VertexShader = asm {\n vs_1_1\n"
                                 " bogus r0, v0\n }; } }\n";
    compiler = CompilerFromText(assembly, errors);
    EXPECT_EQ(compiler, nullptr);
    EXPECT_NE(errors.find("memory(2): error: cannot assemble the asm block"), std::string::npos)
        << errors;
}
} // namespace
