// A 1024 x 768 frame of 2,000 draws with changing fixed-function states on the OpenGL device
// (headless): frame time, programs generated, and state changes the cache found redundant.
#include "platform/d3d9/OpenGLDevice.h"

#include "cmake/BenchLength.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <vector>

using namespace platform;

namespace
{
// The field order must follow the FVF used in Environment: position, normal, diffuse colour, one
// texture set. That makes 24 + 4 + 8 = 36 bytes, and this size is also the stream stride.
struct Vertex
{
    float x, y, z, nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
};

// Owns the device and the resources that the frames share. The driver is a member declared first,
// so it outlives the releases in the destructor body.
struct Environment
{
    OpenGLDriver driver{OpenGLPresentation::Headless};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DTexture9* texture = nullptr;

    Environment()
    {
        // The driver goes in before the entry point is asked for, so that the device created below
        // is the OpenGL one.
        driver.Install();
        d3d = LoadDirect3D9()(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 1024;
        pp.BackBufferHeight = 768;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = true;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                          &device);
        // A 4 x 4 grid of quads in the unit square, facing -z.
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
        // 5 x 5 = 25 corners, with red growing along x and blue along y. The corner x = 4, y = 4
        // lies at (0.5, -0.5) with colour 0xFFF000F0, and 4 * 60 = 240 still fits its channel.
        for (int y = 0; y <= 4; ++y)
            for (int x = 0; x <= 4; ++x)
                vertices.push_back({x * 0.25f - 0.5f, 0.5f - y * 0.25f, 0, 0, 0, -1,
                                    0xFF000000u | uint32_t(x * 60 << 16 | y * 60), x * 0.25f,
                                    y * 0.25f});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // A row has 5 corners, so the one below is 5 further on. For x = 1, y = 2 the
                // corners are 11, 12, 16 and 17, giving the triangles 11, 12, 16 and 16, 12, 17.
                // The 16 quads make the 32 triangles that Frame draws.
                const uint16_t a = uint16_t(y * 5 + x), b = uint16_t(a + 1), c = uint16_t(a + 5),
                               d = uint16_t(c + 1);
                indices.insert(indices.end(), {a, b, c, c, b, d});
            }
        const uint32_t fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
        device->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(Vertex)), 0, fvf,
                                   D3DPOOL_MANAGED, &vb);
        device->CreateIndexBuffer(uint32_t(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                  &ib);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        vb->Unlock();
        ib->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 2);
        ib->Unlock();
        device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
        device->SetFVF(fvf);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        device->SetIndices(ib);
        D3DMATRIX projection{};
        projection.m[0][0] = 1.3f;
        projection.m[1][1] = 1.73f;
        projection.m[2][2] = 1.01f;
        // Copies the view depth into w for the perspective division. At the depth of 3 used by
        // Frame, z becomes (3 * 1.01 - 0.5) / 3, about 0.84, inside the 0 to 1 depth range.
        projection.m[2][3] = 1;
        projection.m[3][2] = -0.5f;
        device->SetTransform(D3DTS_PROJECTION, &projection);
        D3DMATERIAL9 material{};
        material.Diffuse = material.Ambient = {1, 1, 1, 1};
        material.Specular = {1, 1, 1, 1};
        material.Power = 8;
        device->SetMaterial(&material);
        for (uint32_t i = 0; i < 3; ++i)
        {
            D3DLIGHT9 light{};
            // The Direct3D light types are consecutive, so the three lights are a point, a spot
            // and a directional one. The fields are filled alike for all, though the cone angles
            // matter just to the spot light.
            light.Type = D3DLIGHTTYPE(D3DLIGHT_POINT + i);
            light.Diffuse = {1, 0.9f, 0.8f, 1};
            light.Position = {float(i), 1, 2};
            light.Direction = {0, -0.3f, 1};
            light.Range = 100;
            light.Attenuation0 = 1;
            light.Theta = 0.5f;
            light.Phi = 1.0f;
            light.Falloff = 1;
            device->SetLight(i, &light);
        }
    }
    ~Environment()
    {
        // Bound resources are referenced by the device, so they are unbound before their own
        // references go. The device then goes before the interface that made it, and FreeDirect3D9
        // comes last.
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetTexture(0, nullptr);
        texture->Release();
        ib->Release();
        vb->Release();
        device->Release();
        d3d->Release();
        FreeDirect3D9();
    }

    // One frame: 2,000 draws; every draw changes some states from a set of 32 combinations.
    void Frame()
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1, 0);
        device->BeginScene();
        for (uint32_t i = 0; i < 2000; ++i)
        {
            // The five low bits pick the states, and some bits drive several. For k = 19, that is
            // 16 + 2 + 1, lighting, light 0, fog, blending, the texture and MODULATE2X are on,
            // while lights 1 and 2, specular and table fog are off.
            const uint32_t k = i % 32;
            D3DMATRIX world{};
            for (int r = 0; r < 4; ++r)
                world.m[r][r] = 0.1f;
            // Lays the draws out as 50 columns by 40 rows, x from -2 to 1.92. The cast to int
            // comes before the subtraction, because the unsigned i % 50 - 25 would wrap for the
            // first 25 columns.
            world.m[3][0] = float(int(i % 50) - 25) * 0.08f;
            world.m[3][1] = float(int(i / 50) - 20) * 0.08f;
            world.m[3][2] = 3.0f;
            // Undoes the 0.1 that the loop put on the whole diagonal. Leaving it would scale w as
            // well and spoil the translation.
            world.m[3][3] = 1;
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetRenderState(D3DRS_LIGHTING, k & 1);
            device->LightEnable(0, (k & 2) != 0);
            device->LightEnable(1, (k & 4) != 0);
            device->LightEnable(2, (k & 8) != 0);
            device->SetRenderState(D3DRS_FOGENABLE, (k & 16) != 0);
            device->SetRenderState(D3DRS_FOGTABLEMODE, (k & 4) ? D3DFOG_LINEAR : D3DFOG_NONE);
            // Set to the same value on every draw, as are the two blend factors below, which gives
            // the cache redundant calls to find. The exponential vertex fog takes effect when the
            // table mode is none.
            device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, (k & 2) != 0);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device->SetRenderState(D3DRS_SPECULARENABLE, (k & 8) != 0);
            device->SetTexture(0, (k & 1) ? texture : nullptr);
            device->SetTextureStageState(0, D3DTSS_COLOROP,
                                         (k & 16) ? D3DTOP_MODULATE2X : D3DTOP_MODULATE);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 25, 0, 32);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // The frame is finished when a pixel of it can be read.
        IDirect3DSurface9* back = nullptr;
        device->GetRenderTarget(0, &back);
        D3DLOCKED_RECT locked{};
        // One pixel is enough to wait for the frame and keeps the copying out of the measurement
        // as far as possible.
        const RECT one{0, 0, 1, 1};
        back->LockRect(&locked, &one, D3DLOCK_READONLY);
        back->UnlockRect();
        back->Release();
    }
};

// Reports differences of the device's running totals, divided by the timed frames, so the warm-up
// frame does not count towards draws or state calls.
void BM_FixedFunctionFrame(benchmark::State& state)
{
    Environment env;
    env.Frame(); // programs made once
    OpenGLStatistics before{};
    // Taken after the warm-up frame and before the loop; an earlier snapshot would add 2,000 draws
    // to the totals.
    GetOpenGLStatistics(env.device, before);
    for (auto _ : state)
        env.Frame();
    OpenGLStatistics after{};
    GetOpenGLStatistics(env.device, after);
    const double frames = double(state.iterations());
    state.counters["draws/frame"] = double(after.draws - before.draws) / frames;
    // A total instead of a difference, since the programs are made in the warm-up frame and a
    // difference would hide them.
    state.counters["programs"] = double(after.programsGenerated);
    state.counters["state calls made/frame"] =
        double(after.stateCallsMade - before.stateCallsMade) / frames;
    state.counters["state calls saved/frame"] =
        double(after.stateCallsSaved - before.stateCallsSaved) / frames;
}
// Measured over at least two seconds of frames (one frame a tick in the test command's run).
void FrameCount(benchmark::internal::Benchmark* benchmark)
{
    tamber::IterationsOrMinTime(benchmark, 2.0);
}
BENCHMARK(BM_FixedFunctionFrame)->Unit(benchmark::kMillisecond)->Apply(FrameCount);
} // namespace
