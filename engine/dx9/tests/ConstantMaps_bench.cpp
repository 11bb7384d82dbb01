// Setting a 30-entry vertex constant map (world-view-projection and other transforms, a bone
// palette, globals, constants, attributes and an operator) for 2,000 geometries on the recording
// device, through the shader-constant cache.
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DVertexConstantMap.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9BoneMatrixCache.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"
#include "platform/d3d9/RecordingDevice.h"

#include "BufferTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Measures the cost of pushing one vertex constant map to the device for many geometries in a row.
// The setup builds a map that mixes the entry kinds, then a skin with a bone cache and a
// partition, and 2,000 shapes that carry the extra data the map looks up by name. Each timed pass
// walks the shapes, lets the map hand its values to the vertex program and commits the constant
// cache after each shape. Failures are only summed inside the loop and reported after it. Objects
// built on the renderer live in an inner scope, so they are gone before the library shuts down.
typedef NiD3DShaderConstantMapEntry Entry;

static void BM_VertexConstantMap30Entries2000Geometries(benchmark::State& kState)
{
    // Declared first so that it outlives the renderer and all that is built on it; it must be
    // installed before the renderer creates its device.
    platform::RecordingDriver kDriver;
    kDriver.Install();
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    {
        NiDX9Renderer::CreationArguments k;
        // The handle is just a non-null number; no window is created for it.
        k.m_kDeviceWindow = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
        k.m_kFocusWindow = k.m_kDeviceWindow;
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        NiDX9RendererPtr spRenderer = NiDX9Renderer::Create(k);
        if (!spRenderer)
        {
            kState.SkipWithError("no renderer");
            return;
        }
        NiPointer<NiD3DVertexConstantMap> spMap = new NiD3DVertexConstantMap(spRenderer);
        const float afTint[4] = {1, 0.5f, 0.25f, 1};
        NiD3DShaderFactory::RegisterGlobalShaderConstant("SunColor", Entry::ATTRIB_TYPE_POINT4, 16,
                                                         afTint);
        NiD3DShaderFactory::RegisterGlobalShaderConstant("SunDir", Entry::ATTRIB_TYPE_POINT3, 12,
                                                         afTint);
        // Next free register. Each entry takes its registers from here, so ranges never overlap:
        // the seven matrices use 0 to 27, the next five values 28 to 32 and the bones 33 to 92.
        uint32_t uiRegister = 0;
        auto Defined = [&](const char* pcKey, uint32_t uiExtra, uint32_t uiRegisters)
        {
            spMap->AddEntry(pcKey, Entry::SCME_MAP_DEFINED, uiExtra, uiRegister, 0, nullptr, 0, 0,
                            nullptr, false);
            uiRegister += uiRegisters;
        };
        Defined("WorldViewProj", 0, 4);
        Defined("World", 0, 4);
        Defined("InvWorld", 0, 4);
        Defined("View", 0, 4);
        Defined("WorldView", 0, 4);
        Defined("ViewProjTranspose", 0, 4);
        Defined("TexTransformBase", 0, 4);
        Defined("MaterialDiffuse", 0, 1);
        Defined("MaterialSpecular", 0, 1);
        Defined("time", 0, 1);
        Defined("sin_time", 0, 1);
        Defined("TaylorSin", 0, 1);
        // The bone count sits in the upper 16 bits of the extra value: 20 bones at 3 registers
        // each make the 60 registers reserved here.
        Defined("BoneMatrix3", 20u << 16, 60);
        for (const char* pcGlobal : {"SunColor", "SunDir"})
        {
            uint32_t uiSize = 0;
            const void* pvData = nullptr;
            NiD3DShaderFactory::GetGlobalShaderConstant(pcGlobal, uiSize, pvData);
            const uint32_t uiType = std::string(pcGlobal) == "SunDir" ? Entry::ATTRIB_TYPE_POINT3
                                                                      : Entry::ATTRIB_TYPE_POINT4;
            // The thirteen entries above fill slots 0 to 12, so SunColor lands in slot 13 and
            // SunDir in slot 14. The operator below refers to slots by number, so adding or moving
            // an entry means updating it.
            spMap->AddEntry(pcGlobal, Entry::SCME_MAP_GLOBAL | uiType, 0, uiRegister++, 0, nullptr,
                            uiSize, uiSize, pvData, false);
        }
        for (int i = 0; i < 13; ++i)
        {
            const std::string kKey = "Constant" + std::to_string(i);
            // Sixteen bytes with a stride of 4 give four floats, from which the map works out the
            // type. Constant0 takes slot 15, the second operand of "Lit".
            spMap->AddEntry(kKey.c_str(), Entry::SCME_MAP_CONSTANT, 0, uiRegister++, 0, nullptr, 16,
                            4, afTint, true);
        }
        spMap->AddEntry("Wind", Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_FLOAT, 0,
                        uiRegister++, 0, nullptr, 4, 4, afTint, true);
        // SunColor (slot 13) times the constant in slot 15.
        spMap->AddEntry("Lit", Entry::SCME_MAP_OPERATOR | Entry::ATTRIB_TYPE_POINT4,
                        13u | (15u << 12) | (1u << 28), uiRegister++, 0, nullptr, 0, 0, nullptr,
                        false);

        NiPointer<NiD3DVertexShader> spProgram = new NiD3DVertexShader(spRenderer);
        NiPointer<NiSkinInstance> spSkin = new NiSkinInstance;
        NiDX9BoneMatrixCache* pkCache = NiDX9BoneMatrixCache::Acquire(spSkin);
        pkCache->m_uiCapacity = 20;
        pkCache->m_uiRegisters = 3;
        // Twelve floats per bone are three registers of four floats, matching the register count
        // set above; the parentheses zero the block.
        pkCache->m_pfMatrices.reset(new float[20 * 12]());
        NiSkinPartition::SkinPartitionRecord kPartition;
        kPartition.m_usBones = 20;
        kPartition.m_pusBones = new uint16_t[20];
        // Reversed bone order: partition bone 0 is skin bone 19, so the palette can't be taken as
        // one straight run of the skin's matrices.
        for (uint16_t i = 0; i < 20; ++i)
            kPartition.m_pusBones[i] = uint16_t(19 - i);

        std::vector<NiPointer<NiTriShape>> kShapes;
        for (int i = 0; i < 2000; ++i)
        {
            NiTriShape* pkShape = new NiTriShape(dx9test::MakeShapeData(3, false, false, 0));
            // Each shape gets its own time, so the time-based constants differ from one geometry
            // to the next, while Wind stays at 0.5 for all of them.
            auto* pkTime = new NiFloatExtraData(float(i));
            pkTime->SetName("VAV_UpdateTime");
            pkShape->AddExtraData(pkTime);
            auto* pkWind = new NiFloatExtraData(0.5f);
            pkWind->SetName("Wind");
            pkShape->AddExtraData(pkWind);
            kShapes.emplace_back(pkShape);
        }
        NiPointer<RenderPropertyState> spState = new RenderPropertyState;
        SpatialTransform kWorld;
        BoundingSphere kBound;
        NiDX9ShaderConstantCache* pkConstants =
            spRenderer->GetRenderStateManager()->GetShaderConstantCache();
        uint32_t uiFailures = 0;
        for (auto _ : kState)
        {
            for (const auto& spShape : kShapes)
            {
                uiFailures +=
                    spMap->SetShaderConstants(spProgram, spShape, spSkin, &kPartition, nullptr,
                                              spState, nullptr, kWorld, kBound, 0, false);
                pkConstants->Commit();
            }
        }
        // Any non-zero sum marks the run as failed, since timings of a map that skips entries
        // would not be comparable.
        if (uiFailures)
            kState.SkipWithError("a constant failed");
        // Counts geometries, not entries, so the reported rate is geometries per second.
        kState.SetItemsProcessed(kState.iterations() * 2000);
        // The map goes first because its global entries were created with pointers obtained from
        // the factory, whose constants are released just below.
        spMap = nullptr;
        NiDX9BoneMatrixCache::Purge(spSkin);
        NiD3DShaderFactory::ReleaseGlobalShaderConstant("SunColor");
        NiD3DShaderFactory::ReleaseGlobalShaderConstant("SunDir");
    }
    NiDX9Shutdown();
    NiProperty::ReleaseDefaultProperties();
}
BENCHMARK(BM_VertexConstantMap30Entries2000Geometries)->Unit(benchmark::kMillisecond);
