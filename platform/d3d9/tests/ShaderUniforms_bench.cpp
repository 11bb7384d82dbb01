// Uniform uploads behind programmable draws on the OpenGL device (headless, 256 x 256): per
// draw, 20 constant registers change through SetVertexShaderConstantF (one call each) and a
// small indexed mesh is drawn, for an assembled program (register arrays) and a compiled HLSL
// one (one uniform per constant).
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/d3dx9/D3DXShader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace
{
// Both vertex programs add up this many constants, c4 to c23, so a new count also needs new shader
// text.
constexpr uint32_t kChanged = 20;

// Sums c4 to c23 into r0 (one mov, then nineteen adds), transforms the position by c0 to c3 and
// scales the vertex colour by the sum. Every changed register feeds the output.
const char* const kAssembly =
    "vs_2_0\ndcl_position v0\ndcl_color v1\nmov r0, c4\n"
    "add r0, r0, c5\nadd r0, r0, c6\nadd r0, r0, c7\nadd r0, r0, c8\nadd r0, r0, c9\n"
    "add r0, r0, c10\nadd r0, r0, c11\nadd r0, r0, c12\nadd r0, r0, c13\nadd r0, r0, c14\n"
    "add r0, r0, c15\nadd r0, r0, c16\nadd r0, r0, c17\nadd r0, r0, c18\nadd r0, r0, c19\n"
    "add r0, r0, c20\nadd r0, r0, c21\nadd r0, r0, c22\nadd r0, r0, c23\n"
    "m4x4 oPos, v0, c0\nmul oD0, v1, r0\n";

// The same sum in HLSL. P0 to P19 have no register of their own here, while the benchmark writes
// c4 to c23 by number, so it relies on the compiler placing them right after the matrix in c0 to
// c3.
const char* const kHlsl =
    "float4x4 WorldViewProj : register(c0);\n"
    "float4 P0, P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11, P12, P13, P14, P15, P16, P17, P18, "
    "P19;\n"
    "struct Out { float4 pos : POSITION; float4 colour : COLOR0; };\n"
    "Out main(float4 p : POSITION, float4 c : COLOR0)\n"
    "{ Out o; o.pos = mul(p, WorldViewProj);\n"
    "  o.colour = c * (P0 + P1 + P2 + P3 + P4 + P5 + P6 + P7 + P8 + P9 + P10 + P11 + P12 + P13 +\n"
    "             P14 + P15 + P16 + P17 + P18 + P19); return o; }\n";

const char* const kPixel = "ps_2_0\ndcl v0\nmov oC0, v0\n";

// Moves shader code out of a D3DX buffer and releases it, so the caller must not touch the buffer
// again. A null buffer gives an empty vector; bytes beyond a multiple of four are dropped.
std::vector<uint32_t> Words(ID3DXBuffer* b)
{
    std::vector<uint32_t> w;
    if (b)
    {
        w.resize(b->GetBufferSize() / 4);
        std::memcpy(w.data(), b->GetBufferPointer(), w.size() * 4);
        b->Release();
    }
    return w;
}

struct ShaderUniformsEnvironment
{
    // Declared first and so destroyed last: the destructor body has released the device by the
    // time the driver goes.
    OpenGLDriver driver{OpenGLPresentation::Headless};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;

    explicit ShaderUniformsEnvironment(bool hlsl)
    {
        driver.Install();
        d3d = LoadDirect3D9()(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 256;
        pp.BackBufferHeight = 256;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = true;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                          &device);
        struct Vertex
        {
            float x, y, z;
            D3DCOLOR colour;
        };
        // With the identity matrix these are clip coordinates: the quad spans -0.5 to 0.5, or 128
        // x 128 of the 256 x 256 pixels.
        const Vertex vertices[4] = {{-0.5f, 0.5f, 0.5f, 0xFFFFFFFF},
                                    {0.5f, 0.5f, 0.5f, 0xFFFF0000},
                                    {-0.5f, -0.5f, 0.5f, 0xFF00FF00},
                                    {0.5f, -0.5f, 0.5f, 0xFF0000FF}};
        // Both triangles run clockwise on screen, which the default cull mode keeps.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        // Position (12 bytes) and colour (4 bytes) make the 16 bytes of Vertex; the struct and
        // this format must change together.
        const uint32_t fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
        device->CreateVertexBuffer(sizeof vertices, 0, fvf, D3DPOOL_MANAGED, &vb);
        device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices, sizeof vertices);
        vb->Unlock();
        ib->Lock(0, 0, &data, 0);
        std::memcpy(data, indices, sizeof indices);
        ib->Unlock();
        // The source of the vertex program is the only thing that differs between the two
        // benchmarks.
        ID3DXBuffer* code = nullptr;
        if (hlsl)
            D3DXCompileShader(kHlsl, uint32_t(std::strlen(kHlsl)), nullptr, nullptr, "main",
                              "vs_2_0", 0, &code, nullptr, nullptr);
        else
            D3DXAssembleShader(kAssembly, uint32_t(std::strlen(kAssembly)), nullptr, nullptr, 0,
                               &code, nullptr);
        // Words releases the buffer, which frees the pointer for the pixel shader below.
        const std::vector<uint32_t> vsCode = Words(code);
        D3DXAssembleShader(kPixel, uint32_t(std::strlen(kPixel)), nullptr, nullptr, 0, &code,
                           nullptr);
        const std::vector<uint32_t> psCode = Words(code);
        device->CreateVertexShader(vsCode.data(), uint32_t(vsCode.size() * 4), &vs);
        device->CreatePixelShader(psCode.data(), uint32_t(psCode.size() * 4), &ps);
        device->SetFVF(fvf);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        device->SetIndices(ib);
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        // The identity reads the same by rows and by columns, so one upload to c0 to c3 suits both
        // programs.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device->SetVertexShaderConstantF(0, identity, 4);
    }

    ~ShaderUniformsEnvironment()
    {
        // Unbinds everything first, so that the device holds on to none of the objects released
        // below.
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        // Children go before the device, and the device before the IDirect3D9. The null check
        // covers shaders that could not be created.
        for (IUnknown* o : {static_cast<IUnknown*>(vs), static_cast<IUnknown*>(ps),
                            static_cast<IUnknown*>(vb), static_cast<IUnknown*>(ib),
                            static_cast<IUnknown*>(device), static_cast<IUnknown*>(d3d)})
            if (o)
                o->Release();
    }
};

void UploadsAndDraws(benchmark::State& state, bool hlsl)
{
    ShaderUniformsEnvironment env(hlsl);
    if (!env.vs || !env.ps)
    {
        state.SkipWithError("shaders not created");
        return;
    }
    IDirect3DDevice9* d = env.device;
    // The fourth component is 1/20 = 0.05, so the twenty registers add up to an alpha of 1.
    float value[4] = {0.01f, 0.02f, 0.03f, 1.0f / kChanged};
    d->BeginScene();
    // The first draw links the program: not measured.
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
    uint64_t draws = 0;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kChanged; ++i)
        {
            // Steps through 0 to 0.099 and wraps every 100 draws, so two draws in a row upload
            // different values.
            value[0] = float(draws % 100) * 0.001f;
            d->SetVertexShaderConstantF(4 + i, value, 1);
        }
        // After SkipWithError the loop has to be left by hand; the failed draw is not counted.
        if (FAILED(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2)))
        {
            state.SkipWithError("draw failed");
            break;
        }
        ++draws;
        // Presenting is inside the measured loop, but its cost is spread over 1000 draws.
        if (draws % 1000 == 0)
        {
            d->EndScene();
            d->Present(nullptr, nullptr, nullptr, nullptr);
            d->BeginScene();
        }
    }
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
    // One item is one draw with its twenty uploads, so the item rate reads as draws per second.
    state.SetItemsProcessed(int64_t(draws));
}
} // namespace

BENCHMARK_CAPTURE(UploadsAndDraws, AssembledRegisterArrays, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UploadsAndDraws, CompiledHlslUniforms, true)->Unit(benchmark::kMicrosecond);
