// Drawing with the fixture effect: the states of each pass reach the device or a state manager
// in the order the passes write them, CommitChanges sends what changed, End puts back what the
// technique changed unless told not to, validation follows the device's caps, and the effect
// survives a device reset.
#include "platform/d3d9/tests/RecordingFixture.h"
#include "platform/d3dx9/D3DXEffect.h"
#include "platform/d3dx9/tests/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::test;

namespace
{
// Logs every call as one line.
class RecordingStateManager final : public ID3DXEffectStateManager
{
public:
    // Run writes its pass markers into this list too, so one sequence shows which calls belong to
    // which pass.
    std::vector<std::string> calls;
    // Starts at 1 for the fixture itself. SetStateManager raises it to 2, and TearDown expects 1
    // again once the effect is gone.
    uint32_t references = 1;

    // Both known identifiers get the same pointer with a reference added for the caller; any other
    // identifier gets null and E_NOINTERFACE.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_ID3DXEffectStateManager)
        {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; } // lives on the test's stack

    // Of the sixteen values just m[3][0] is logged, so two transforms that differ elsewhere give
    // the same line.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override
    {
        return Log("Transform(%u, %g)", unsigned(state), m->m[3][0]);
    }
    // Ambient, specular and emissive colours are left out of the line, so a change in them does
    // not show in the log.
    HRESULT SetMaterial(const D3DMATERIAL9* m) override
    {
        return Log("Material(%g %g %g %g, %g)", m->Diffuse.r, m->Diffuse.g, m->Diffuse.b,
                   m->Diffuse.a, m->Power);
    }
    HRESULT SetLight(uint32_t index, const D3DLIGHT9* l) override
    {
        return Log("Light(%u, %u, %g)", index, unsigned(l->Type), l->Range);
    }
    HRESULT LightEnable(uint32_t index, bool on) override
    {
        return Log("LightEnable(%u, %d)", index, int(on));
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, uint32_t v) override
    {
        return Log("RenderState(%u, 0x%X)", unsigned(s), v);
    }
    // Addresses differ from run to run, so the line tells no more than whether a texture was
    // bound.
    HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* t) override
    {
        return Log("Texture(%u, %s)", stage, t ? "texture" : "null");
    }
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE s, uint32_t v) override
    {
        return Log("StageState(%u, %u, 0x%X)", stage, unsigned(s), v);
    }
    HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE s, uint32_t v) override
    {
        return Log("SamplerState(%u, %u, %u)", sampler, unsigned(s), v);
    }
    HRESULT SetNPatchMode(float n) override { return Log("NPatchMode(%g)", n); }
    HRESULT SetFVF(uint32_t fvf) override { return Log("FVF(0x%X)", fvf); }
    HRESULT SetVertexShader(IDirect3DVertexShader9* s) override
    {
        return Log("VertexShader(%s)", s ? "shader" : "null");
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* s) override
    {
        return Log("PixelShader(%s)", s ? "shader" : "null");
    }
    HRESULT SetVertexShaderConstantF(uint32_t r, const float* d, uint32_t n) override
    {
        return Floats("VertexConstantF", r, d, n);
    }
    // The integer and boolean setters log the start, the count and the first value alone, which
    // takes n to be at least 1.
    HRESULT SetVertexShaderConstantI(uint32_t r, const int32_t* d, uint32_t n) override
    {
        return Log("VertexConstantI(%u, %u, %d)", r, n, d[0]);
    }
    HRESULT SetVertexShaderConstantB(uint32_t r, const int32_t* d, uint32_t n) override
    {
        return Log("VertexConstantB(%u, %u, %d)", r, n, d[0]);
    }
    HRESULT SetPixelShaderConstantF(uint32_t r, const float* d, uint32_t n) override
    {
        return Floats("PixelConstantF", r, d, n);
    }
    HRESULT SetPixelShaderConstantI(uint32_t r, const int32_t* d, uint32_t n) override
    {
        return Log("PixelConstantI(%u, %u, %d)", r, n, d[0]);
    }
    HRESULT SetPixelShaderConstantB(uint32_t r, const int32_t* d, uint32_t n) override
    {
        return Log("PixelConstantB(%u, %u, %d)", r, n, d[0]);
    }

private:
    // The arguments go straight to snprintf and must match the format, which is why callers turn
    // enumerators and bools into unsigned or int first. A line longer than 159 characters is cut.
    // The result is S_OK whatever arrives, so no state call fails here.
    template <class... A> HRESULT Log(const char* format, A... args)
    {
        char line[160];
        std::snprintf(line, sizeof line, format, args...);
        calls.emplace_back(line);
        return S_OK;
    }
    // Start, count, then every value.
    HRESULT Floats(const char* name, uint32_t r, const float* d, uint32_t n)
    {
        std::string line = std::string(name) + "(" + std::to_string(r) + ", " + std::to_string(n);
        // n counts registers of four floats, so n = 4 gives 16 values. Start 0 with one register
        // holding 1, 0.5, 0.25, 0 becomes "PixelConstantF(0, 1 1 0.5 0.25 0)": the first 1 is the
        // count, the second the first value.
        for (uint32_t i = 0; i < 4 * n; ++i)
        {
            char v[32];
            std::snprintf(v, sizeof v, " %g", d[i]);
            line += v;
        }
        calls.push_back(line + ")");
        return S_OK;
    }
};

// The manager is not attached in SetUp. A test that wants the log calls SetStateManager itself;
// otherwise the effect's states go to the recording device.
class EffectPasses : public RecordingTest
{
protected:
    // The stage cap is lowered before Device() because the validation test needs a device with 4
    // stages. A failed assertion here skips the test body but not TearDown.
    void SetUp() override
    {
        RecordingTest::SetUp();
        driver.Description().adapters[0].hal.caps.MaxTextureBlendStages = 4;
        Device();
        std::string path = EffectFixture("Lit.fx");
        ID3DXBuffer* errors = nullptr;
        ASSERT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &fx,
                                            &errors),
                  D3D_OK)
            << ErrorText(errors);
        // A managed texture may stay alive across Reset, which the device reset test needs.
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &detail),
                  D3D_OK);
        ASSERT_EQ(fx->SetTexture("DetailMap", detail), D3D_OK);
    }

    // The order matters: the effect goes first, so that the manager's count can be checked
    // afterwards and the test's own texture reference is dropped before the base class closes the
    // device side. The null checks cover a SetUp that stopped halfway.
    void TearDown() override
    {
        if (fx)
        {
            // Zero means that the test left no reference to the effect behind.
            EXPECT_EQ(fx->Release(), 0u);
        }
        EXPECT_EQ(manager.references, 1u) << "the effect gives its reference back";
        if (detail)
            detail->Release();
        RecordingTest::TearDown();
    }

    // The calls of one run over every pass of a technique.
    std::vector<std::string> Run(const char* technique, uint32_t flags)
    {
        // Starting from an empty list lets a test call Run several times and compare each result
        // alone.
        manager.calls.clear();
        EXPECT_EQ(fx->SetTechnique(technique), D3D_OK);
        uint32_t passes = 0;
        EXPECT_EQ(fx->Begin(&passes, flags), D3D_OK);
        for (uint32_t p = 0; p < passes; ++p)
        {
            manager.calls.push_back("-- pass " + std::to_string(p));
            EXPECT_EQ(fx->BeginPass(p), D3D_OK);
            // Nothing changed since BeginPass, so this must add no lines; a commit that resent the
            // pass would show up as duplicates in the expected lists.
            EXPECT_EQ(fx->CommitChanges(), D3D_OK);
            EXPECT_EQ(fx->EndPass(), D3D_OK);
        }
        // The marker goes in before End, so whatever End puts back stands behind it and can be cut
        // off there.
        manager.calls.push_back("-- end");
        EXPECT_EQ(fx->End(), D3D_OK);
        return manager.calls;
    }

    // With all three flags End puts nothing back, and the log stops at the "-- end" marker.
    static constexpr uint32_t kNoSave =
        D3DXFX_DONOTSAVESTATE | D3DXFX_DONOTSAVESHADERSTATE | D3DXFX_DONOTSAVESAMPLERSTATE;

    ID3DXEffect* fx = nullptr;
    IDirect3DTexture9* detail = nullptr;
    // Must outlive the effect, which holds a pointer to it; TearDown releases the effect while
    // this member still exists.
    RecordingStateManager manager;
};

TEST_F(EffectPasses, TwoPassesDriveTheStateManagerInOrder)
{
    ASSERT_EQ(fx->SetStateManager(&manager), D3D_OK);
    EXPECT_EQ(manager.references, 2u);
    // The numbers are the enumerator values of the states. 0x80 is AlphaCut's initial 128.
    // 0xFF8040FF is TintColor packed as alpha, red, green, blue: 0.5 * 255 = 127.5 gives 0x80 and
    // 0.25 * 255 = 63.75 gives 0x40, so components are rounded, not cut. The sixteen zeros are the
    // unset WorldViewProj.
    const std::vector<std::string> expected = {
        "-- pass 0",
        "RenderState(7, 0x1)",
        "RenderState(14, 0x1)",
        "RenderState(22, 0x3)",
        "RenderState(15, 0x1)",
        "RenderState(24, 0x80)",
        "RenderState(25, 0x7)",
        "RenderState(60, 0xFF8040FF)",
        "Texture(0, null)",
        "StageState(0, 1, 0x4)",
        "StageState(0, 2, 0x2)",
        "StageState(0, 3, 0x10)",
        "Transform(256, 0)",
        "-- pass 1",
        "RenderState(27, 0x1)",
        "RenderState(19, 0x9)",
        "RenderState(20, 0x1)",
        "RenderState(14, 0x0)",
        "Texture(1, texture)",
        "SamplerState(1, 6, 2)",
        "SamplerState(1, 5, 2)",
        "SamplerState(1, 1, 3)",
        "Material(0.5 0.25 1 1, 2.5)",
        "VertexConstantF(4, 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0)",
        "PixelConstantF(0, 1 1 0.5 0.25 0)",
        "-- end",
    };
    EXPECT_EQ(Run("Lit", kNoSave), expected);
    EXPECT_EQ(driver.CallCount("SetRenderState"), 0u) << "nothing goes past the manager";
}

TEST_F(EffectPasses, WithoutAManagerStatesGoToTheDevice)
{
    // Drops what creating the device, effect and texture logged, so the counts below belong to the
    // run.
    driver.ClearLog();
    Run("Lit", kNoSave);
    // Seven render states from pass 0 and four from pass 1. State 14 counts twice, as the passes
    // give it different values.
    EXPECT_EQ(driver.CallCount("SetRenderState"), 11u);
    EXPECT_EQ(driver.CallCount("SetTextureStageState"), 3u);
    EXPECT_EQ(driver.CallCount("SetSamplerState"), 3u);
    EXPECT_EQ(driver.CallCount("SetTexture"), 2u);
    EXPECT_EQ(driver.CallCount("SetMaterial"), 1u);
    EXPECT_EQ(driver.CallCount("SetTransform"), 1u);
    EXPECT_EQ(driver.CallCount("SetVertexShaderConstantF"), 1u);
    EXPECT_EQ(driver.CallCount("SetPixelShaderConstantF"), 1u);
    EXPECT_EQ(manager.calls.size(), 3u) << "only the test's own markers";
}

TEST_F(EffectPasses, CommitChangesSendsWhatChangedOnly)
{
    ASSERT_EQ(fx->SetStateManager(&manager), D3D_OK);
    uint32_t passes = 0;
    ASSERT_EQ(fx->Begin(&passes, kNoSave), D3D_OK);
    ASSERT_EQ(fx->BeginPass(0), D3D_OK);
    // Forgets what BeginPass sent, so the list holds the output of CommitChanges alone.
    manager.calls.clear();
    ASSERT_EQ(fx->CommitChanges(), D3D_OK);
    EXPECT_TRUE(manager.calls.empty());

    ASSERT_EQ(fx->SetInt("AlphaCut", 100), D3D_OK);
    D3DXVECTOR4 white{1, 1, 1, 1};
    ASSERT_EQ(fx->SetVector("TintColor", &white), D3D_OK);
    ASSERT_EQ(fx->CommitChanges(), D3D_OK);
    // 100 is 0x64. Both changed values leave in one commit, and the other states of the pass are
    // not repeated.
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"RenderState(24, 0x64)", "RenderState(60, 0xFFFFFFFF)"}));
    ASSERT_EQ(fx->EndPass(), D3D_OK);

    ASSERT_EQ(fx->BeginPass(1), D3D_OK);
    manager.calls.clear();
    ASSERT_EQ(fx->SetFloat("Glossiness", 9.0f), D3D_OK);
    ASSERT_EQ(fx->SetTexture("DetailMap", nullptr), D3D_OK);
    D3DMATRIX m{};
    m.m[0][0] = 2.0f;
    ASSERT_EQ(fx->SetMatrix("WorldViewProj", &m), D3D_OK);
    ASSERT_EQ(fx->SetFloat("NeverUsed", 5.0f), D3D_OK); // read by no pass: nothing to send
    ASSERT_EQ(fx->CommitChanges(), D3D_OK);
    // The lines follow the order of the pass, not of the setters: Glossiness was set first but the
    // material comes after the texture. A new DetailMap resends the sampler's states with it, and
    // a new power resends the whole material, whose diffuse is white since pass 0. The 2 is
    // m[0][0]. The pixel constant is not sent again.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{
                                 "Texture(1, null)",
                                 "SamplerState(1, 6, 2)",
                                 "SamplerState(1, 5, 2)",
                                 "SamplerState(1, 1, 3)",
                                 "Material(1 1 1 1, 9)",
                                 "VertexConstantF(4, 4 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0)",
                             }));
    ASSERT_EQ(fx->EndPass(), D3D_OK);
    ASSERT_EQ(fx->End(), D3D_OK);
}

TEST_F(EffectPasses, CallsOutOfOrderAreRefused)
{
    uint32_t passes = 0;
    EXPECT_EQ(fx->BeginPass(0), D3DERR_INVALIDCALL) << "before Begin";
    EXPECT_EQ(fx->End(), D3DERR_INVALIDCALL);
    // A refused call leaves the effect usable: this Begin works after the two refusals above, and
    // BeginPass(0) below works after three more.
    ASSERT_EQ(fx->Begin(&passes, kNoSave), D3D_OK);
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(fx->Begin(&passes, kNoSave), D3DERR_INVALIDCALL) << "Begin twice";
    EXPECT_EQ(fx->CommitChanges(), D3DERR_INVALIDCALL) << "outside a pass";
    EXPECT_EQ(fx->BeginPass(2), D3DERR_INVALIDCALL) << "beyond the passes";
    ASSERT_EQ(fx->BeginPass(0), D3D_OK);
    EXPECT_EQ(fx->BeginPass(1), D3DERR_INVALIDCALL) << "a pass inside a pass";
    EXPECT_EQ(fx->SetTechnique("LitCheap"), D3DERR_INVALIDCALL) << "between Begin and End";
    EXPECT_EQ(fx->End(), D3D_OK) << "End closes an open pass";
    // End has already closed the pass, so there is none left to end.
    EXPECT_EQ(fx->EndPass(), D3DERR_INVALIDCALL);
    // Nothing is open any more, so it is the unknown name that is refused here.
    EXPECT_EQ(fx->SetTechnique("NoSuchTechnique"), D3DERR_INVALIDCALL);
}

TEST_F(EffectPasses, EndPutsBackTheDefaultsOfWhatTheTechniqueSet)
{
    ASSERT_EQ(fx->SetStateManager(&manager), D3D_OK);
    struct Case
    {
        // The flags given to Begin, and the lines expected behind the "-- end" marker.
        uint32_t flags;
        std::vector<std::string> afterEnd;
    };
    const Case cases[] = {
        {0, {"RenderState(137, 0x1)", "RenderState(28, 0x0)", "RenderState(60, 0xFFFFFFFF)"}},
        {D3DXFX_DONOTSAVESTATE, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        std::vector<std::string> calls = Run("LitCheap", c.flags);
        // Run writes the marker each time, so the search finds it and end + 1 is a valid start
        // even when nothing follows.
        auto end = std::find(calls.begin(), calls.end(), "-- end");
        EXPECT_EQ(std::vector<std::string>(end + 1, calls.end()), c.afterEnd);
    }

    // Sampler states go back only when sampler state is saved; the texture always does.
    for (uint32_t flags : {0u, D3DXFX_DONOTSAVESAMPLERSTATE})
    {
        SCOPED_TRACE(flags);
        std::vector<std::string> calls = Run("Lit", flags);
        auto end = std::find(calls.begin(), calls.end(), "-- end");
        std::vector<std::string> after(end + 1, calls.end());
        // Pass 1 bound DetailMap to stage 1; End takes it off again under both flag values.
        EXPECT_NE(std::find(after.begin(), after.end(), "Texture(1, null)"), after.end());
        // Pass 0 wrote this same value, so End sends a state back even if that changes nothing.
        EXPECT_NE(std::find(after.begin(), after.end(), "RenderState(22, 0x3)"), after.end());
        EXPECT_NE(std::find(after.begin(), after.end(), "StageState(0, 3, 0x1)"), after.end())
            << "colour argument 2 goes back to the current colour";
        // The pass set this sampler state to 2, so a 1 behind the marker can come from End alone.
        bool samplerBack =
            std::find(after.begin(), after.end(), "SamplerState(1, 6, 1)") != after.end();
        EXPECT_EQ(samplerBack, flags == 0u);
    }
}

TEST_F(EffectPasses, ValidationFollowsTheDeviceCaps)
{
    D3DXHANDLE layered = fx->GetTechniqueByName("Layered");
    // E_FAIL means that the technique exists but the device cannot run it; an unknown name gives
    // D3DERR_INVALIDCALL.
    EXPECT_EQ(fx->ValidateTechnique(layered), E_FAIL) << "stage 7 on a device with 4 stages";
    EXPECT_EQ(fx->ValidateTechnique("Lit"), D3D_OK);
    EXPECT_EQ(fx->ValidateTechnique("LitCheap"), D3D_OK);
    EXPECT_EQ(fx->ValidateTechnique("NoSuchTechnique"), D3DERR_INVALIDCALL);

    D3DXHANDLE next = nullptr;
    // Null starts the search at the first technique; a handle starts it behind that technique.
    ASSERT_EQ(fx->FindNextValidTechnique(nullptr, &next), D3D_OK);
    EXPECT_EQ(next, fx->GetTechnique(0));
    ASSERT_EQ(fx->FindNextValidTechnique(fx->GetTechnique(0), &next), D3D_OK);
    EXPECT_EQ(next, fx->GetTechnique(1));
    // Layered is passed over for its stages, so the search runs out. S_FALSE counts as success for
    // SUCCEEDED, so a caller has to look at the handle or compare the code.
    EXPECT_EQ(fx->FindNextValidTechnique(fx->GetTechnique(1), &next), S_FALSE);
    EXPECT_EQ(next, nullptr);
}

TEST_F(EffectPasses, TellsWhichParametersATechniqueReads)
{
    struct Row
    {
        const char* parameter;
        const char* technique;
        bool used;
    };
    const Row rows[] = {
        {"AlphaCut", "Lit", true},      // a render state
        {"TintColor", "Lit", true},     // a colour and a material
        {"DetailMap", "Lit", true},     // through the sampler's states
        {"DetailSampler", "Lit", true}, // bound to a stage
        {"WorldViewProj", "Lit", true}, // shader constants
        {"Glossiness", "Lit", true},    // material power, not the lead material field
        {"NeverUsed", "Lit", false},    {"AlphaCut", "LitCheap", false}, {"Bones", "Lit", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(fx->IsParameterUsed(r.parameter, r.technique), r.used)
            << r.parameter << " in " << r.technique;
    // The result is a plain bool, so an unknown technique looks the same as an unused parameter.
    EXPECT_FALSE(fx->IsParameterUsed("AlphaCut", "NoSuchTechnique"));
}

TEST_F(EffectPasses, SurvivesADeviceReset)
{
    ASSERT_EQ(fx->SetStateManager(&manager), D3D_OK);
    uint32_t passes = 0;
    // Left open on purpose, to see what losing the device does to it.
    ASSERT_EQ(fx->Begin(&passes, kNoSave), D3D_OK);
    ASSERT_EQ(fx->OnLostDevice(), D3D_OK);
    EXPECT_EQ(fx->BeginPass(0), D3DERR_INVALIDCALL) << "lost: the open Begin is dropped";
    EXPECT_EQ(fx->Begin(&passes, kNoSave), D3DERR_INVALIDCALL) << "lost";
    // Reset takes a pointer it may write through, so it gets a copy and the fixture's parameters
    // stay as they were.
    D3DPRESENT_PARAMETERS pp = parameters;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    // Comes after the device's own Reset; from here on Begin is accepted again.
    ASSERT_EQ(fx->OnResetDevice(), D3D_OK);

    // SetTechnique inside Run is refused while a Begin is open, so this also shows that the old
    // one is gone. The lines still reach the manager attached before the reset.
    std::vector<std::string> calls = Run("Lit", kNoSave);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "RenderState(7, 0x1)"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Texture(1, texture)"), 1)
        << "parameter values and textures survive the reset";
}
} // namespace
