// One frame of 2,000 geometries through the default shader on the recording device: four kinds
// of property state (textured and lit, replacing with alpha, untextured and fogged, base and
// detail maps), two lights, a quarter of the geometry batched. The counters give the device
// calls of a frame and the calls that the render-state, material, light and effect-state caches
// saved.
#include "engine/dx9/NiD3DDefaultShader.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9LightManager.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TexturePreparer.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/RenderPropertyState.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/RecordingDevice.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace
{
class BenchTexture : public NiTexture
{
public:
    uint32_t GetWidth() const override { return 4; }
    uint32_t GetHeight() const override { return 4; }
};

// Engine textures stand for device textures made here.
class BenchPreparer : public NiDX9TexturePreparer
{
public:
    explicit BenchPreparer(NiDX9Renderer* pkRenderer) : NiDX9TexturePreparer(pkRenderer) {}
    ~BenchPreparer() override
    {
        for (auto& kEntry : m_kTextures)
            kEntry.second->Release();
    }
    platform::IDirect3DBaseTexture9* PrepareTexture(NiTexture* pkTexture, bool& bChanged,
                                                    bool& bMultiLevel) override
    {
        bChanged = false;
        bMultiLevel = true;
        auto it = m_kTextures.find(pkTexture);
        return it == m_kTextures.end() ? nullptr : it->second;
    }
    NiTexture* Make()
    {
        platform::IDirect3DTexture9* pkD3D = nullptr;
        m_pkDevice->CreateTexture(4, 4, 3, 0, platform::D3DFMT_A8R8G8B8, platform::D3DPOOL_MANAGED,
                                  &pkD3D);
        auto* pkTexture = new BenchTexture;
        m_kTextures[pkTexture] = pkD3D;
        return pkTexture;
    }

private:
    std::map<NiTexture*, platform::IDirect3DBaseTexture9*> m_kTextures;
};

NiTriShapeData* MakeMesh(uint16_t usVertices, uint16_t usTriangles)
{
    auto* pkVerts = new NiPoint3[usVertices];
    auto* pkNorms = new NiPoint3[usVertices];
    auto* pkTex = new NiPoint2[usVertices];
    for (uint16_t i = 0; i < usVertices; ++i)
    {
        pkVerts[i] = NiPoint3(float(i), float(i % 7), float(i % 13));
        pkNorms[i] = NiPoint3(0.0f, 0.0f, 1.0f);
        pkTex[i] = NiPoint2(float(i) / usVertices, 0.5f);
    }
    auto* pusTris = new uint16_t[3u * usTriangles];
    for (uint32_t t = 0; t < usTriangles; ++t)
        for (uint32_t k = 0; k < 3; ++k)
            pusTris[3 * t + k] = static_cast<uint16_t>((t + k) % usVertices);
    auto* pkData = new NiTriShapeData(usVertices, pkVerts, pkNorms, nullptr, pkTex, 1, 0,
                                      usTriangles, pusTris);
    pkData->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    return pkData;
}

// The recording device and a renderer on it, made once for the process. The library is
// started afresh so that the renderer's device comes from this recording driver.
struct DrawEnvironment
{
    DrawEnvironment()
    {
        driver.Install();
        driver.SetLogging(true);
        if (!NiTexturingProperty::GetDefault())
            NiProperty::CreateDefaultProperties();
        NiDX9Shutdown();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k;
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
        k.m_kDeviceWindow = k.m_kFocusWindow = reinterpret_cast<platform::HWND>(0x100);
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        renderer = NiDX9Renderer::Create(k);
    }
    platform::RecordingDriver driver;
    NiPointer<NiDX9Renderer> renderer;
};

DrawEnvironment& DrawEnv()
{
    static DrawEnvironment* s_pkEnvironment = new DrawEnvironment; // lives until exit
    return *s_pkEnvironment;
}

void BM_DefaultShaderFrame(benchmark::State& state)
{
    platform::RecordingDriver& kDriver = DrawEnv().driver;
    NiDX9Renderer* spRenderer = DrawEnv().renderer;
    if (!spRenderer)
    {
        state.SkipWithError("no renderer");
        return;
    }
    auto* pkPreparer = new BenchPreparer(spRenderer);
    spRenderer->SetTexturePreparer(pkPreparer);

    {
        std::vector<NiPointer<NiTexture>> kTextures;
        for (int i = 0; i < 4; ++i)
            kTextures.emplace_back(pkPreparer->Make());

        // Four property states.
        std::vector<NiPointer<RenderPropertyState>> kStates;
        for (int i = 0; i < 4; ++i)
            kStates.emplace_back(new RenderPropertyState);
        NiPointer<NiTexturingProperty> spLit = new NiTexturingProperty;
        spLit->SetBaseTexture(kTextures[0]);
        spLit->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
        NiPointer<NiMaterialProperty> spMatA = new NiMaterialProperty;
        spMatA->SetDiffuseColor(NiColor(0.8f, 0.6f, 0.4f));
        kStates[0]->SetProperty(spLit);
        kStates[0]->SetProperty(spMatA);

        NiPointer<NiTexturingProperty> spReplace = new NiTexturingProperty;
        spReplace->SetBaseTexture(kTextures[1]);
        spReplace->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
        NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty;
        spAlpha->SetAlphaBlending(true);
        kStates[1]->SetProperty(spReplace);
        kStates[1]->SetProperty(spAlpha);

        NiPointer<NiFogProperty> spFog = new NiFogProperty;
        spFog->SetFog(true);
        kStates[2]->SetProperty(spFog);

        NiPointer<NiTexturingProperty> spDetail = new NiTexturingProperty;
        spDetail->SetBaseTexture(kTextures[2]);
        auto* pkDetailMap = new NiTexturingProperty::Map;
        pkDetailMap->SetTexture(kTextures[3]);
        spDetail->SetMap(NiTexturingProperty::DETAIL_INDEX, pkDetailMap);
        NiPointer<NiMaterialProperty> spMatB = new NiMaterialProperty;
        spMatB->SetShininess(20.0f);
        kStates[3]->SetProperty(spDetail);
        kStates[3]->SetProperty(spMatB);

        // Two lights for everything.
        std::vector<NiPointer<NiPointLight>> kLights;
        NiPointer<DynamicEffectSet> spEffects = new DynamicEffectSet;
        for (int i = 0; i < 2; ++i)
        {
            kLights.emplace_back(new NiPointLight);
            kLights.back()->SetIndex(i);
            spEffects->Add(kLights.back());
        }

        constexpr uint32_t kCount = 2000;
        std::vector<NiPointer<NiTriShape>> kShapes;
        for (uint32_t i = 0; i < kCount; ++i)
        {
            kShapes.emplace_back(new NiTriShape(MakeMesh(24, 12)));
            kShapes.back()->SetWorldTranslate(NiPoint3(float(i), 0.0f, 0.0f));
        }

        auto frame = [&]()
        {
            spRenderer->BeginFrame();
            // A quarter in one batch.
            spRenderer->BeginBatch(kStates[0], spEffects);
            for (uint32_t i = 0; i < kCount / 4; ++i)
                spRenderer->BatchTriShape(kShapes[i]);
            spRenderer->EndBatch();
            for (uint32_t i = kCount / 4; i < kCount; ++i)
            {
                spRenderer->SetCurrentPropertyState(kStates[(i / 16) % 4]);
                spRenderer->SetCurrentEffectState(spEffects);
                spRenderer->DoRenderShape(kShapes[i]);
            }
            spRenderer->EndFrame();
        };
        frame(); // packs every mesh once
        kDriver.ClearLog();
        const uint32_t uiUpdatesBefore = spRenderer->GetLightManager()->GetUpdateCount();
        spRenderer->GetRenderStateManager()->ResetRedundantRequestCount();
        frame();
        const double dStatesSaved =
            static_cast<double>(spRenderer->GetRenderStateManager()->GetRedundantRequestCount());
        const double dDraws = kDriver.CallCount("DrawIndexedPrimitive");
        const double dStates =
            kDriver.CallCount("SetRenderState") + kDriver.CallCount("SetTextureStageState") +
            kDriver.CallCount("SetSamplerState") + kDriver.CallCount("SetTexture");
        const double dMaterials = kDriver.CallCount("SetMaterial");
        const double dLightCalls = kDriver.CallCount("SetLight") + kDriver.CallCount("LightEnable");
        const double dUpdates = spRenderer->GetLightManager()->GetUpdateCount() - uiUpdatesBefore;
        const double dTotal = static_cast<double>(kDriver.Log().size());

        for (auto _ : state)
        {
            frame();
            kDriver.ClearLog();
        }
        state.counters["draws"] = dDraws;
        state.counters["device_calls"] = dTotal;
        state.counters["state_calls"] = dStates;
        state.counters["state_calls_saved"] = dStatesSaved;
        state.counters["set_material"] = dMaterials;
        state.counters["material_saved"] = (kCount - kCount / 4) - dMaterials;
        state.counters["light_calls"] = dLightCalls;
        state.counters["light_updates"] = dUpdates;
        state.counters["light_updates_saved"] = (kCount - kCount / 4 + 1) - dUpdates;
        state.SetItemsProcessed(state.iterations() * kCount);
    }
}
BENCHMARK(BM_DefaultShaderFrame)->Unit(benchmark::kMillisecond);
} // namespace
