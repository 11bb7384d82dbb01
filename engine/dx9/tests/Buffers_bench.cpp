// Per-frame packing costs: volatile meshes through the dynamic group, and skin bone matrices.
// Both run against the recording device, whose call log and discard fills are part of the cost.
#include "engine/dx9/NiDX9BoneMatrixCache.h"
#include "engine/dx9/NiDX9GeometryGroup.h"
#include "engine/dx9/NiDX9GeometryGroupManager.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9VertexBufferManager.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiTriShapeData.h"
#include "platform/d3d9/RecordingDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Holds the process-wide state both benchmarks need. The constructor installs the recording driver
// first, then sets up the default properties and the library, and creates the renderer last
// because it builds on all of them. The destructor undoes this in reverse.
struct Environment
{
    Environment()
    {
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k;
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
        k.m_kDeviceWindow = k.m_kFocusWindow = reinterpret_cast<platform::HWND>(0x100);
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        renderer = NiDX9Renderer::Create(k);
    }
    ~Environment()
    {
        // Members are destroyed only after this body has run, so the reference is dropped by hand.
        // Otherwise the environment would still hold the renderer while the library shuts down.
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
    }
    platform::RecordingDriver driver;
    NiPointer<NiDX9Renderer> renderer;
};

// The static is built on the first call and shared by both benchmarks, so set-up cost stays out of
// the timed loops.
Environment& Env()
{
    static Environment s_kEnvironment;
    return s_kEnvironment;
}

// Builds a mesh with positions, normals, colours and one texture set but no triangles, since only
// vertex packing is measured.
NiTriShapeData* MakeMesh(uint16_t usVertices)
{
    NiPoint3* pkVerts = new NiPoint3[usVertices];
    NiPoint3* pkNorms = new NiPoint3[usVertices];
    NiColorA* pkColors = new NiColorA[usVertices];
    NiPoint2* pkTex = new NiPoint2[usVertices];
    for (uint16_t i = 0; i < usVertices; ++i)
    {
        pkVerts[i] = NiPoint3(float(i), float(i % 7), float(i % 13));
        pkNorms[i] = NiPoint3(0.0f, 0.0f, 1.0f);
        pkColors[i] = NiColorA(0.5f, 0.25f, 1.0f, 1.0f);
        // u runs from 0 up to but not including 1: with 1000 vertices the last one gets 0.999.
        pkTex[i] = NiPoint2(float(i) / usVertices, 0.5f);
    }
    return new NiTriShapeData(usVertices, pkVerts, pkNorms, pkColors, pkTex, 1, 0, 0, nullptr);
}

void BM_PackVolatileMeshes(benchmark::State& state)
{
    Environment& kEnv = Env();
    NiDX9Renderer* pkRenderer = kEnv.renderer;
    if (!pkRenderer)
    {
        state.SkipWithError("no renderer");
        return;
    }
    NiDX9GeometryGroupManager* pkGroups = pkRenderer->GetGeometryGroupManager();
    NiDX9VertexBufferManager* pkVBM = pkRenderer->GetVBManager();
    std::vector<NiPointer<NiTriShapeData>> kMeshes;
    for (int i = 0; i < 500; ++i)
    {
        kMeshes.emplace_back(MakeMesh(1000));
        // Renderer data is created before the timed loop, so the loop measures packing alone.
        pkGroups->CreateRendererData(pkRenderer->GetDynamicGroup(), kMeshes.back(), nullptr, 0);
        auto* pkBuffData = static_cast<NiGeometryBufferData*>(kMeshes.back()->GetRendererData());
        // The loop asks for chip 0 of each mesh, so one stream is declared here, and the vertex
        // counts match the 1000 vertices that MakeMesh produced.
        pkBuffData->SetStreamCount(1);
        pkBuffData->SetVertCount(1000);
        pkBuffData->SetMaxVertCount(1000);
    }
    for (auto _ : state)
    {
        for (auto& spMesh : kMeshes)
        {
            auto* pkBuffData = static_cast<NiGeometryBufferData*>(spMesh->GetRendererData());
            NiDX9VertexRange* pkRange =
                pkVBM->PackUntransformedVB(spMesh, nullptr, NiDX9VertexBufferManager::PACK_ALL,
                                           pkBuffData->GetVBChip(0), nullptr);
            benchmark::DoNotOptimize(pkRange);
        }
        // One iteration stands for one frame: all 500 meshes are packed, then the frame ID moves
        // on. Clearing the log keeps it from growing with the iteration count.
        pkVBM->IncrementFrameID();
        kEnv.driver.ClearLog();
    }
    // Items are vertices, 500 * 1000 = 500,000 for each iteration.
    state.SetItemsProcessed(state.iterations() * 500 * 1000);
    // The renderer data is removed while the meshes and the renderer both still exist.
    for (auto& spMesh : kMeshes)
        pkGroups->RemoveRendererData(spMesh, nullptr);
}
BENCHMARK(BM_PackVolatileMeshes)->Unit(benchmark::kMillisecond);

void BM_BoneMatrices(benchmark::State& state)
{
    Environment& kEnv = Env();
    NiDX9Renderer* pkRenderer = kEnv.renderer;
    if (!pkRenderer)
    {
        state.SkipWithError("no renderer");
        return;
    }
    constexpr uint32_t kSkinCount = 200;
    constexpr uint32_t kBones = 30;
    NiNodePtr spRoot = new NiNode;
    std::vector<NiNodePtr> kBoneNodes;
    for (uint32_t b = 0; b < kBones; ++b)
    {
        kBoneNodes.emplace_back(new NiNode);
        kBoneNodes.back()->SetTranslate(NiPoint3(float(b), 0.5f * b, 0.0f));
        spRoot->AttachChild(kBoneNodes.back());
    }
    // Runs after every bone is attached, so that the world transforms are up to date before any
    // skin uses them.
    spRoot->Update(0.0f);
    std::vector<NiPointer<NiSkinInstance>> kSkins;
    for (uint32_t s = 0; s < kSkinCount; ++s)
    {
        // Each skin gets its own bone data, while the 30 bone nodes and the root are shared by all
        // 200 skins.
        auto* pkBoneData = new NiSkinData::SkinBoneData[kBones];
        for (uint32_t b = 0; b < kBones; ++b)
            pkBoneData[b].m_kSkinToBone.m_Translate = NiPoint3(0.0f, 0.0f, -float(b));
        NiPointer<NiSkinData> spData =
            new NiSkinData(kBones, pkBoneData, SpatialTransform(), nullptr);
        kSkins.emplace_back(new NiSkinInstance);
        kSkins.back()->SetSkinData(spData);
        kSkins.back()->SetRootParent(spRoot);
        for (uint32_t b = 0; b < kBones; ++b)
            kSkins.back()->SetBone(b, kBoneNodes[b]);
    }
    const SpatialTransform kWorld(Matrix33::IDENTITY, NiPoint3(1.0f, 2.0f, 3.0f), 1.0f);
    for (auto _ : state)
    {
        // A skin's matrices are computed once a frame, so the frame has to advance first. Without
        // this, later iterations would time only the early return.
        pkRenderer->GetVBManager()->IncrementFrameID();
        for (auto& spSkin : kSkins)
            pkRenderer->CalculateBoneMatrices(spSkin, kWorld, 4);
        benchmark::DoNotOptimize(NiDX9BoneMatrixCache::Get(kSkins[0])->GetBone(1));
    }
    // Items are bone matrices, 200 * 30 = 6000 for each iteration.
    state.SetItemsProcessed(state.iterations() * kSkinCount * kBones);
    for (auto& spSkin : kSkins)
        NiDX9Renderer::PurgeBoneMatrices(spSkin);
}
BENCHMARK(BM_BoneMatrices)->Unit(benchmark::kMicrosecond);
} // namespace
