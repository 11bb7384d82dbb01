// One frame of 1,000 geometries drawn with a two-pass effect (vertex and pixel programs, a
// world-view-projection matrix, a tint, time and a base map set per draw) on the recording
// device. The counters give the device calls of a frame and the requests the render-state
// manager found already set.
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TexturePreparer.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/shaders/NiD3DXEffectFactory.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/shaders/NiD3DXEffectShader.h"
#include "engine/shaders/NiD3DXEffectShaderLib.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/RecordingDevice.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// The size agrees with the 4 by 4 device texture that BenchPreparer creates.
class BenchTexture : public NiTexture
{
public:
    uint32_t GetWidth() const override { return 4; }
    uint32_t GetHeight() const override { return 4; }
};

// One engine texture standing for one device texture.
class BenchPreparer : public NiDX9TexturePreparer
{
public:
    // Creates the single one-level texture that every later request receives.
    explicit BenchPreparer(NiDX9Renderer* pkRenderer) : NiDX9TexturePreparer(pkRenderer)
    {
        m_pkDevice->CreateTexture(4, 4, 1, 0, platform::D3DFMT_A8R8G8B8, platform::D3DPOOL_MANAGED,
                                  &m_pkTexture);
    }
    ~BenchPreparer() override
    {
        // Gives back the reference obtained from CreateTexture; the null test covers a creation
        // that failed.
        if (m_pkTexture)
            m_pkTexture->Release();
    }
    platform::IDirect3DBaseTexture9* PrepareTexture(NiTexture*, bool& bChanged,
                                                    bool& bMultiLevel) override
    {
        // The texture never changes after creation and has one level, so both answers are false.
        // The pointer is returned without an added reference.
        bChanged = bMultiLevel = false;
        return m_pkTexture;
    }

private:
    platform::IDirect3DTexture9* m_pkTexture = nullptr;
};

// Builds a mesh of the given size with arbitrary but repeatable positions. The arrays are handed
// to the NiTriShapeData and not freed here.
NiTriShapeData* MakeMesh(uint16_t usVertices, uint16_t usTriangles)
{
    auto* pkVerts = new NiPoint3[usVertices];
    auto* pkTex = new NiPoint2[usVertices];
    for (uint16_t i = 0; i < usVertices; ++i)
    {
        pkVerts[i] = NiPoint3(float(i), float(i % 7), float(i % 13));
        pkTex[i] = NiPoint2(float(i) / usVertices, 0.5f);
    }
    auto* pusTris = new uint16_t[3u * usTriangles];
    // Triangle t uses vertices t, t + 1 and t + 2, wrapped at the vertex count to stay in range.
    // With 24 vertices and 12 triangles the last one is 11, 12, 13, so nothing wraps.
    for (uint32_t t = 0; t < usTriangles; ++t)
        for (uint32_t k = 0; k < 3; ++k)
            pusTris[3 * t + k] = static_cast<uint16_t>((t + k) % usVertices);
    auto* pkData = new NiTriShapeData(usVertices, pkVerts, nullptr, nullptr, pkTex, 1, 0,
                                      usTriangles, pusTris);
    pkData->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    return pkData;
}

// Sets up the renderer, one shared effect shader and 1,000 shapes, draws one frame to warm up and
// one to take the counters, and only then times frames.
void BM_EffectFrame(benchmark::State& state)
{
    platform::RecordingDriver kDriver;
    // The driver is installed before the renderer is created, so that the renderer's device comes
    // from it.
    kDriver.Install();
    kDriver.SetLogging(true);
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    // The shutdown calls at the end undo these three initialisations in reverse order.
    NiD3DXEffectShaderLibInitialize();
    {
        NiDX9Renderer::CreationArguments k;
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
        k.m_kDeviceWindow = k.m_kFocusWindow = reinterpret_cast<platform::HWND>(0x100);
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        NiPointer<NiDX9Renderer> spRenderer = NiDX9Renderer::Create(k);
        if (!spRenderer)
        {
            state.SkipWithError("no renderer");
            return;
        }
        // Set before the first frame, so that the base map of every draw resolves to the one
        // shared device texture.
        spRenderer->SetTexturePreparer(new BenchPreparer(spRenderer));

        const std::string kFolder = std::string(TAMBER_TEST_DIR) + "/effects";
        NiPointer<NiD3DXEffectShaderLib> spLibrary = new NiD3DXEffectShaderLib;
        spLibrary->SetRenderer(spRenderer);
        spLibrary->InsertEffectFile(
            NiD3DXEffectFactory::GetOrLoad((kFolder + "/Programs.fx").c_str()));
        NiPointer<NiShader> spShader = spLibrary->GetShader(spRenderer, "Programs", 0);
        // The inner cast takes the raw pointer out of the smart pointer; the outer one is
        // unchecked and relies on this library handing out NiD3DXEffectShader objects. Initialize
        // has to succeed before any shape uses the shader.
        if (!spShader || !static_cast<NiD3DXEffectShader*>(static_cast<NiShader*>(spShader))
                              ->Initialize(spRenderer))
        {
            state.SkipWithError("no effect shader");
            return;
        }

        NiPointer<NiTexture> spBase = new BenchTexture;
        NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty;
        spTexturing->SetBaseTexture(spBase);
        NiPointer<RenderPropertyState> spState = new RenderPropertyState;
        // All shapes are drawn with this one property state, so the texturing is the same from
        // draw to draw.
        spState->SetProperty(spTexturing);

        constexpr uint32_t kCount = 1000;
        std::vector<NiPointer<NiTriShape>> kShapes;
        for (uint32_t i = 0; i < kCount; ++i)
        {
            NiTriShape* pkShape = new NiTriShape(MakeMesh(24, 12));
            // The shape number goes into both the translation and the time value, so these
            // per-draw inputs differ for each shape.
            pkShape->SetWorldTranslate(NiPoint3(float(i), 0.0f, 0.0f));
            pkShape->AddExtraData("VAV_UpdateTime", new NiFloatExtraData(float(i)));
            pkShape->SetShader(spShader);
            kShapes.emplace_back(pkShape);
        }
        // Draws every shape once, setting the property and effect state before each shape as
        // separate requests, even though they repeat.
        auto frame = [&]()
        {
            spRenderer->BeginFrame();
            for (const NiPointer<NiTriShape>& spShape : kShapes)
            {
                spRenderer->SetCurrentPropertyState(spState);
                spRenderer->SetCurrentEffectState(nullptr);
                spRenderer->DoRenderShape(spShape);
            }
            spRenderer->EndFrame();
        };
        frame(); // packs every mesh once
        // Log and redundant-request count are both reset after the warm-up, so the counters below
        // describe exactly one frame without the mesh packing.
        kDriver.ClearLog();
        spRenderer->GetRenderStateManager()->ResetRedundantRequestCount();
        frame();
        state.counters["draws"] = kDriver.CallCount("DrawIndexedPrimitive");
        // Sums four kinds of device call: render, texture-stage and sampler states, and texture
        // bindings.
        state.counters["state_calls"] =
            kDriver.CallCount("SetRenderState") + kDriver.CallCount("SetTextureStageState") +
            kDriver.CallCount("SetSamplerState") + kDriver.CallCount("SetTexture");
        state.counters["constant_calls"] = kDriver.CallCount("SetVertexShaderConstantF") +
                                           kDriver.CallCount("SetPixelShaderConstantF");
        state.counters["saved_requests"] =
            double(spRenderer->GetRenderStateManager()->GetRedundantRequestCount());
        // The counters have been read by now; with logging off, the timed frames do not include
        // the cost of recording calls.
        kDriver.SetLogging(false);
        for (auto _ : state)
            frame();

        // Takes the shader off the shapes before the shapes, the shader, the library and the
        // renderer are let go in that order. The enclosing block then ends the remaining smart
        // pointers, so that none of them outlives the shutdown calls below.
        for (const NiPointer<NiTriShape>& spShape : kShapes)
            spShape->SetShader(nullptr);
        kShapes.clear();
        spShader = nullptr;
        spLibrary = nullptr;
        spRenderer = nullptr;
    }
    NiD3DXEffectShaderLibShutdown();
    NiDX9Shutdown();
    NiProperty::ReleaseDefaultProperties();
}
BENCHMARK(BM_EffectFrame)->Unit(benchmark::kMillisecond);
} // namespace
