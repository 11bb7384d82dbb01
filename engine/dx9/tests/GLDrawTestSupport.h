#pragma once
// For tests that draw on the headless OpenGL device and read the image back: a small renderer,
// a camera that shows a quad of side 2 at the origin in the middle fifth of the target, and
// one pixel of a screen shot.
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "engine/dx9/tests/BufferTestSupport.h"
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"
#include "engine/main/ViewFrustum.h"
#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <cstring>

namespace dx9test
{
// A 64 x 64 renderer on the installed device (null on failure).
inline NiDX9RendererPtr CreateSmallRenderer()
{
    NiDX9Renderer::CreationArguments k;
    k.m_uiWidth = 64;
    k.m_uiHeight = 64;
    k.m_kDeviceWindow = k.m_kFocusWindow = Window(0x100);
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
    k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_IMMEDIATE;
    k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
    k.m_uiBackBufferCount = 1;
    return NiDX9Renderer::Create(k);
}

// Seen from 10 units away through a frustum of half-width 0.5 at distance 1, a quad of side 2
// at the origin covers the middle fifth of the target.
inline bool LookAtQuad(NiDX9Renderer& kRenderer)
{
    return kRenderer.SetCameraData(
        NiPoint3(0, 0, -10), NiPoint3(0, 0, 1), NiPoint3(0, 1, 0), NiPoint3(1, 0, 0),
        ViewFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 100.0f), NiRect<float>(0, 1, 1, 0), false);
}

// Draws the quad through the pass's programs (culling and depth test off) on a blue background
// and takes the screen shot.
inline void DrawQuadThroughPass(NiDX9Renderer& kRenderer, NiD3DShaderPass& kPass,
                                NiPixelDataPtr& spShot)
{
    using namespace platform;
    IDirect3DDevice9* pkDevice = kRenderer.GetD3DDevice();
    IDirect3DVertexBuffer9* pkBuffer = nullptr;
    ASSERT_EQ(pkDevice->CreateVertexBuffer(4 * 12, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &pkBuffer),
              D3D_OK);
    const float afQuad[12] = {-1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0};
    void* pvData = nullptr;
    ASSERT_EQ(pkBuffer->Lock(0, 0, &pvData, 0), D3D_OK);
    std::memcpy(pvData, afQuad, sizeof(afQuad));
    pkBuffer->Unlock();

    kRenderer.SetBackgroundColor(NiColor(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(LookAtQuad(kRenderer));
    ASSERT_TRUE(kRenderer.BeginFrame());
    ASSERT_TRUE(
        kRenderer.ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER));
    SpatialTransform kWorld;
    kRenderer.SetModelTransform(kWorld, false);
    NiPointer<NiTriShape> spShape = new NiTriShape(MakeShapeData(3, false, false, 0));
    NiPointer<RenderPropertyState> spState = new RenderPropertyState;
    BoundingSphere kBound;
    NiDX9RenderStateManager* pkStates = kRenderer.GetRenderStateManager();
    pkStates->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE, false);
    pkStates->SetRenderState(D3DRS_ZENABLE, 0, false);
    kPass.SetupShaderPrograms(spShape, nullptr, nullptr, nullptr, spState, nullptr, kWorld, kBound,
                              0);
    pkStates->GetShaderConstantCache()->Commit();
    pkStates->SetFVF(D3DFVF_XYZ, false);
    pkDevice->SetStreamSource(0, pkBuffer, 0, 12);
    EXPECT_EQ(pkDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    pkDevice->SetStreamSource(0, nullptr, 0, 0);
    kRenderer.EndFrame();
    spShot = kRenderer.TakeScreenShot(nullptr);
    pkBuffer->Release();
}

// The XRGB value of a pixel of a 32-bit screen shot.
inline uint32_t ShotPixel(const NiPixelData& kShot, uint32_t x, uint32_t y)
{
    uint32_t ui;
    std::memcpy(&ui, kShot.GetPixels(0) + (size_t(y) * kShot.GetWidth(0) + x) * 4, 4);
    return ui & 0x00FFFFFF;
}
} // namespace dx9test
