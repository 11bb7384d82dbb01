#pragma once
// A recording device layer installed for one test, the renderer library started (accepted
// display formats) and the engine's default properties made; helpers create a renderer with
// the usual arguments. At the end every device object must have been released.
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiProperty.h"
#include "platform/d3d9/RecordingDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dx9test
{
inline platform::HWND Window(uintptr_t n)
{
    return reinterpret_cast<platform::HWND>(n);
}

class DX9Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver.Install();
        driver.SetLogging(true);
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
    }

    void TearDown() override
    {
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        EXPECT_EQ(driver.LiveObjectCount(), 0u) << "device objects left behind";
    }

    // Windowed, 0 x 0 (the window's 640 x 480), pure HAL device, stencil wanted.
    NiDX9Renderer::CreationArguments Windowed()
    {
        NiDX9Renderer::CreationArguments k;
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
        k.m_kDeviceWindow = window;
        k.m_kFocusWindow = window;
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        return k;
    }

    NiDX9Renderer::CreationArguments FullScreen(uint32_t uiWidth, uint32_t uiHeight,
                                                uint32_t uiRefresh)
    {
        NiDX9Renderer::CreationArguments k = Windowed();
        k.m_uiUseFlags |= NiDX9Renderer::USE_FULLSCREEN;
        k.m_uiWidth = uiWidth;
        k.m_uiHeight = uiHeight;
        k.m_uiRefreshRate = uiRefresh;
        return k;
    }

    NiDX9Renderer* Create(const NiDX9Renderer::CreationArguments& k)
    {
        renderer = NiDX9Renderer::Create(k);
        return renderer;
    }

    // The adapter description is made once; after editing the driver's description a test
    // restarts the library so that the next renderer describes it afresh.
    void Redescribe()
    {
        NiDX9Shutdown();
        NiDX9Initialize();
    }

    platform::RecordingDevice* Device() const
    {
        return renderer ? platform::AsRecordingDevice(renderer->GetD3DDevice()) : nullptr;
    }

    platform::RecordingDeviceTypeDesc& Hal() { return driver.Description().adapters[0].hal; }
    platform::RecordingDeviceTypeDesc& Ref() { return driver.Description().adapters[0].ref; }

    // Log lines that contain a text.
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : driver.Log())
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    platform::RecordingDriver driver;
    platform::HWND window = Window(0x100);
    NiDX9RendererPtr renderer;
};
} // namespace dx9test
