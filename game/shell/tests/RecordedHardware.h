#pragma once
// A recording graphics device layer with configured adapters, described by the renderer
// library exactly as the hardware report reads it; the processor is set by the test.
#include "engine/dx9/NiDX9SystemInfo.h"
#include "game/shell/HardwareReport.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/RecordingDevice.h"

#include <memory>

struct RecordedHardware : HardwareInfoSource
{
    platform::RecordingDriver driver;
    ProcessorInfo processor;
    std::unique_ptr<NiDX9SystemInfo> info;

    RecordedHardware()
    {
        driver.Install();
        NiDX9SystemInfo::EnterDefaultDisplayFormats();
    }
    platform::RecordingAdapterDesc& Adapter() { return driver.Description().adapters.at(0); }
    platform::RecordingDeviceTypeDesc& Hal() { return Adapter().hal; }

    // A new description of the driver as it stands at the call.
    const NiDX9SystemInfo* GetDirect3DInfo() override
    {
        info.reset();
        platform::Direct3DCreate9Function create = platform::LoadDirect3D9();
        platform::IDirect3D9* d3d = create ? create(platform::D3D_SDK_VERSION) : nullptr;
        if (!d3d)
            return nullptr;
        info = std::make_unique<NiDX9SystemInfo>(d3d);
        d3d->Release();
        return info.get();
    }
    ProcessorInfo GetProcessor() override { return processor; }
};
