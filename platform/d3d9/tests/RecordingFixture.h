/*
 * Runs a test against a driver installed in SetUp. Direct3D() loads the runtime and makes the root
 * object on first use, and MakeDevice() and Device() build on it. TearDown lets go in reverse
 * order and counts what is left last.
 */
#pragma once
// A recording runtime installed for one test, with helpers that make the Direct3D object and a
// device. At the end every object the test made must have been released.
#include "platform/d3d9/RecordingDevice.h"

#include <gtest/gtest.h>

namespace platform::test
{
inline HWND FakeWindow(uintptr_t n)
{
    return reinterpret_cast<HWND>(n);
}

// Back buffer width and height stay 0, which in windowed mode means the window's own size.
inline D3DPRESENT_PARAMETERS WindowedParameters(HWND window)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

// Starts from the windowed set and replaces what full screen needs stated: size, refresh rate and
// an interval of one vertical blank.
inline D3DPRESENT_PARAMETERS FullScreenParameters(HWND window, uint32_t width, uint32_t height,
                                                  uint32_t refresh)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window);
    pp.Windowed = false;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.FullScreen_RefreshRateInHz = refresh;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return pp;
}

class RecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver.Install();
        driver.SetLogging(true);
    }

    void TearDown() override
    {
        // The device goes before the object that made it, and the count comes after both, or they
        // would be reported as left behind.
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        FreeDirect3D9();
        EXPECT_EQ(driver.LiveObjectCount(), 0u) << "objects left behind";
    }

    IDirect3D9* Direct3D()
    {
        if (!d3d)
        {
            Direct3DCreate9Function create = LoadDirect3D9();
            EXPECT_NE(create, nullptr);
            d3d = create ? create(D3D_SDK_VERSION) : nullptr;
        }
        return d3d;
    }

    HRESULT MakeDevice(D3DPRESENT_PARAMETERS pp,
                       uint32_t flags = D3DCREATE_HARDWARE_VERTEXPROCESSING,
                       D3DDEVTYPE type = D3DDEVTYPE_HAL)
    {
        // One device at a time: the old one is released and its pointer cleared, so TearDown does
        // not release it again if creation fails.
        if (device)
        {
            device->Release();
            device = nullptr;
        }
        // The kept copy is what CreateDevice receives, so values it writes back can be read from
        // parameters.
        parameters = pp;
        return Direct3D()->CreateDevice(0, type, window, flags, &parameters, &device);
    }

    // A windowed 640 x 480 device with hardware vertex processing.
    RecordingDevice* Device(uint32_t flags = D3DCREATE_HARDWARE_VERTEXPROCESSING)
    {
        EXPECT_EQ(MakeDevice(WindowedParameters(window), flags), D3D_OK);
        return AsRecordingDevice(device);
    }

    RecordingDriver driver;
    HWND window = FakeWindow(0x100);
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS parameters{};
};
} // namespace platform::test
