#pragma once
// The GUI benchmarks' drawing set-up: the recording device's driver installed, the default
// properties made and a 1024 x 768 full-screen renderer created on it; taken down in the
// reverse order when the object goes (shut the GUI down before that).
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiProperty.h"
#include "platform/d3d9/RecordingDevice.h"

#include <cstdint>

class BenchRenderer
{
public:
    BenchRenderer()
    {
        m_Driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k;
        const platform::HWND window = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL | NiDX9Renderer::USE_FULLSCREEN;
        k.m_kDeviceWindow = window;
        k.m_kFocusWindow = window;
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        k.m_uiWidth = 1024;
        k.m_uiHeight = 768;
        k.m_uiRefreshRate = 60;
        m_Renderer = NiDX9Renderer::Create(k);
    }
    ~BenchRenderer()
    {
        m_Renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
    }
    BenchRenderer(const BenchRenderer&) = delete;
    BenchRenderer& operator=(const BenchRenderer&) = delete;

    // False when the renderer could not be created.
    bool Ready() const { return m_Renderer != nullptr; }

private:
    platform::RecordingDriver m_Driver;
    NiDX9RendererPtr m_Renderer;
};
