// CommitChanges with 20 changed parameters per draw: an HLSL vertex program reads 20 vectors
// and a matrix; each draw changes the 20 vectors and commits, which uploads their registers.
// Measured against a state manager that drops everything (the effect's own cost) and against
// the recording device (with its constant registers).
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3dx9/D3DXEffect.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace platform;

namespace
{
// The effect text, the handle array, the update loop and the register counter all use this number,
// so changing it here changes them together.
constexpr int kParameters = 20;

// Accepts every state call and does nothing with it, except that float constants for the vertex
// shader are counted. An effect that sends its state here spends no time in a device.
class NullManager final : public ID3DXEffectStateManager
{
public:
    // Total of vertex shader float registers received, each of four floats.
    uint64_t registers = 0;
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The reference counts are fixed because the object lives on the stack of the benchmark
    // function. A Release by the effect must not delete it, so it has to outlive the effect.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return S_OK; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return S_OK; }
    HRESULT SetLight(uint32_t, const D3DLIGHT9*) override { return S_OK; }
    HRESULT LightEnable(uint32_t, bool) override { return S_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, uint32_t) override { return S_OK; }
    HRESULT SetTexture(uint32_t, IDirect3DBaseTexture9*) override { return S_OK; }
    HRESULT SetTextureStageState(uint32_t, D3DTEXTURESTAGESTATETYPE, uint32_t) override
    {
        return S_OK;
    }
    HRESULT SetSamplerState(uint32_t, D3DSAMPLERSTATETYPE, uint32_t) override { return S_OK; }
    HRESULT SetNPatchMode(float) override { return S_OK; }
    HRESULT SetFVF(uint32_t) override { return S_OK; }
    HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return S_OK; }
    HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return S_OK; }
    // n is a number of registers, not of floats or calls, so the total is the same whether the
    // effect sends its vectors in one call or in twenty.
    HRESULT SetVertexShaderConstantF(uint32_t, const float*, uint32_t n) override
    {
        registers += n;
        return S_OK;
    }
    HRESULT SetVertexShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return S_OK; }
    HRESULT SetVertexShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return S_OK; }
    HRESULT SetPixelShaderConstantF(uint32_t, const float*, uint32_t) override { return S_OK; }
    HRESULT SetPixelShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return S_OK; }
    HRESULT SetPixelShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return S_OK; }
};

// Builds the source of the effect. The vertex program returns mul(pos, WorldViewProj) + P0 + P1
// and so on up to P19. Since each parameter takes part in the result, the compiler can't drop one,
// and each keeps a register to upload.
std::string EffectText()
{
    std::string text = "float4x4 WorldViewProj;\n";
    std::string sum = "mul(pos, WorldViewProj)";
    for (int i = 0; i < kParameters; ++i)
    {
        text += "float4 P" + std::to_string(i) + ";\n";
        sum += " + P" + std::to_string(i);
    }
    text += "float4 VS(float4 pos : POSITION) : POSITION { return " + sum + "; }\n";
    text += "float4 PS() : COLOR { return 1; }\n";
    text += "technique T { pass P { VertexShader = compile vs_2_0 VS();\n"
            " PixelShader = compile ps_2_0 PS(); } }\n";
    return text;
}

// Made once and shared by both benchmarks. The driver is static inside the initialiser and so
// outlives the call; a failed setup aborts, as there would be nothing to measure.
IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* s_device = []
    {
        static RecordingDriver driver;
        driver.Install();
        Direct3DCreate9Function create = LoadDirect3D9();
        IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
        if (!d3d)
            std::abort();
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = reinterpret_cast<HWND>(0x100);
        pp.Windowed = true;
        IDirect3DDevice9* device = nullptr;
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) != D3D_OK)
            std::abort();
        return device;
    }();
    return s_device;
}

// Compiles the effect, opens its pass and then times only the changes and commits. With toDevice
// false the state goes to a NullManager instead of the device.
void CommitTwentyParameters(benchmark::State& state, bool toDevice)
{
    std::string text = EffectText();
    ID3DXEffect* fx = nullptr;
    ID3DXBuffer* errors = nullptr;
    // When compiling fails, the message of the compiler becomes the reason for skipping, if there
    // is one.
    if (FAILED(D3DXCreateEffect(Device(), text.data(), uint32_t(text.size()), nullptr, nullptr, 0,
                                nullptr, &fx, &errors)))
    {
        state.SkipWithError(errors ? static_cast<const char*>(errors->GetBufferPointer())
                                   : "no effect");
        return;
    }
    NullManager manager;
    // Installed before Begin, so that the state set at the start of the pass goes to the manager
    // as well.
    if (!toDevice)
        fx->SetStateManager(&manager);
    // The handles are looked up once, ahead of the timed loop, so searching by name is not part of
    // the result.
    D3DXHANDLE handles[kParameters];
    for (int i = 0; i < kParameters; ++i)
    {
        std::string name = "P";
        name += std::to_string(i);
        handles[i] = fx->GetParameterByName(nullptr, name.c_str());
    }
    uint32_t passes = 0;
    // The pass stays open during the whole loop, because CommitChanges applies to changes made
    // between BeginPass and EndPass. The flag leaves out saving and restoring device state.
    fx->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    fx->BeginPass(0);
    float t = 0.0f;
    for (auto _ : state)
    {
        // The counter goes into each vector to give it new values, so a commit has registers to
        // upload. The index in the second component makes the twenty vectors differ from each
        // other.
        t += 1.0f;
        for (int i = 0; i < kParameters; ++i)
        {
            D3DXVECTOR4 v{t, float(i), 0.0f, 1.0f};
            // Setting the vectors is inside the timed loop, so the result covers twenty calls of
            // SetVector and one commit.
            fx->SetVector(handles[i], &v);
        }
        benchmark::DoNotOptimize(fx->CommitChanges());
    }
    // The pass and the effect are closed in the reverse order of opening, outside the timing.
    fx->EndPass();
    fx->End();
    // With the manager this is a measured average: the registers counted divided by the
    // iterations. Whatever the start of the pass uploaded is in the total too, but hardly shows
    // over many iterations. For the device it is simply the number of parameters, as nothing is
    // counted there.
    state.counters["registers/draw"] =
        toDevice ? double(kParameters) : double(manager.registers) / double(state.iterations());
    // A compile that succeeds may still have returned a buffer, for example with warnings.
    if (errors)
        errors->Release();
    // The effect is released while the manager is still in scope, so it never holds a pointer to a
    // dead object.
    fx->Release();
}

// State goes to the NullManager. Subtracting this time from that of the device benchmark gives
// roughly the share of the device.
void BM_CommitChangesEffectOnly(benchmark::State& state)
{
    CommitTwentyParameters(state, false);
}
BENCHMARK(BM_CommitChangesEffectOnly);

// No manager is set, so the effect calls the recording device itself.
void BM_CommitChangesToDevice(benchmark::State& state)
{
    CommitTwentyParameters(state, true);
}
BENCHMARK(BM_CommitChangesToDevice);
} // namespace
