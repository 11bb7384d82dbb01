#pragma once
// For tests that draw on the headless OpenGL device and read the image back: a small renderer,
// a camera that shows a quad of side 2 at the origin in the middle fifth of the target, and
// one pixel of a screen shot.
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/ViewFrustum.h"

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

// The XRGB value of a pixel of a 32-bit screen shot.
inline uint32_t ShotPixel(const NiPixelData& kShot, uint32_t x, uint32_t y)
{
    uint32_t ui;
    std::memcpy(&ui, kShot.GetPixels(0) + (size_t(y) * kShot.GetWidth(0) + x) * 4, 4);
    return ui & 0x00FFFFFF;
}
} // namespace dx9test
