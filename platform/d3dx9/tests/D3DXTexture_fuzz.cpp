// libFuzzer target: the texture loaders from image files in memory (plain, cube and volume
// textures) on the recording device, with the DDS reader of this layer.
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <cstdint>
#include <cstdlib>

using namespace platform;

namespace
{
// The driver is built on first use and then lives as long as the process, so every input meets the
// same one. Device() and the log clearing after each input both go through this function.
RecordingDriver& Driver()
{
    static RecordingDriver s_kDriver;
    return s_kDriver;
}

// The first input creates the device and later inputs reuse it, which leaves the loaders as nearly
// all the work of a run. A setup that fails aborts at once, since fuzzing without a device would
// test nothing.
IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* s_pkDevice = [] {
        Driver().Install();
        Direct3DCreate9Function pfnCreate = LoadDirect3D9();
        IDirect3D9* pkD3D = pfnCreate ? pfnCreate(D3D_SDK_VERSION) : nullptr;
        if (!pkD3D)
            std::abort();
        D3DPRESENT_PARAMETERS kParams{};
        kParams.BackBufferFormat = D3DFMT_UNKNOWN;
        kParams.BackBufferCount = 1;
        kParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
        kParams.hDeviceWindow = reinterpret_cast<HWND>(0x100);
        kParams.Windowed = true;
        IDirect3DDevice9* pkDevice = nullptr;
        if (pkD3D->CreateDevice(0, D3DDEVTYPE_HAL, kParams.hDeviceWindow,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &kParams,
                                &pkDevice) != D3D_OK)
            std::abort();
        return pkDevice;
    }();
    return s_pkDevice;
}
} // namespace

// The same bytes go to four entry points in turn, whatever the earlier ones answered. A refusal is
// a normal result here, so no return code is reported; only a crash or a sanitizer report counts
// as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loaders take a 32-bit size. Without this check a size of 2^32 + 1 would become 1 in the
    // cast below.
    if (size > UINT32_MAX)
        return 0;
    const uint32_t uiSize = static_cast<uint32_t>(size);
    IDirect3DDevice9* pkDevice = Device();
    D3DXIMAGE_INFO kInfo{};
    D3DXGetImageInfoFromFileInMemory(data, uiSize, &kInfo);
    IDirect3DTexture9* pkTexture = nullptr;
    // Each texture is released as soon as it is made, so objects don't pile up over a long run.
    if (D3DXCreateTextureFromFileInMemory(pkDevice, data, uiSize, &pkTexture) == D3D_OK &&
        pkTexture)
        pkTexture->Release();
    IDirect3DCubeTexture9* pkCube = nullptr;
    if (D3DXCreateCubeTextureFromFileInMemory(pkDevice, data, uiSize, &pkCube) == D3D_OK &&
        pkCube)
        pkCube->Release();
    IDirect3DVolumeTexture9* pkVolume = nullptr;
    if (D3DXCreateVolumeTextureFromFileInMemory(pkDevice, data, uiSize, &pkVolume) == D3D_OK &&
        pkVolume)
        pkVolume->Release();
    Driver().ClearLog(); // the recording device keeps every call
    return 0;
}
