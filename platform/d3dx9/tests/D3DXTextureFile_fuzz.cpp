// libFuzzer target: textures from image files converted to A8R8G8B8 and DXT5 with their mip
// chains, and surface loads between the results, on the recording device; the same file read
// as a cube and as a volume texture.
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace platform;

namespace
{
// Kept outside Device() because the fuzz entry point also needs the driver, to clear its log.
RecordingDriver& Driver()
{
    static RecordingDriver s_driver;
    return s_driver;
}

// One device serves all inputs and is never released. A failed set-up aborts, so it is not taken
// for a refused file.
IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* s_device = [] {
        Driver().Install();
        Direct3DCreate9Function create = LoadDirect3D9();
        IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
        if (!d3d)
            std::abort();
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferFormat = D3DFMT_UNKNOWN;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = reinterpret_cast<HWND>(0x100);
        params.Windowed = true;
        IDirect3DDevice9* device = nullptr;
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, params.hDeviceWindow,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device) != D3D_OK)
            std::abort();
        return device;
    }();
    return s_device;
}

const std::string& FilePath()
{
    // The process id keeps fuzzers running side by side from overwriting each other's file; within
    // a process each input reuses the name.
    static const std::string path = "/tmp/tamber_texturefile_fuzz_" + std::to_string(::getpid());
    return path;
}

// Returns null for a file that is refused, otherwise a texture the caller releases. Every load
// passes the colour key 0xFF000000, so opaque black texels become transparent and the key's path
// is exercised too.
IDirect3DTexture9* Load(D3DFORMAT format, uint32_t levels)
{
    IDirect3DTexture9* texture = nullptr;
    if (D3DXCreateTextureFromFileEx(Device(), FilePath().c_str(), D3DX_DEFAULT_NONPOW2,
                                    D3DX_DEFAULT_NONPOW2, levels, 0, format, D3DPOOL_MANAGED,
                                    D3DX_DEFAULT, D3DX_DEFAULT, 0xFF000000u, nullptr, nullptr,
                                    &texture) != D3D_OK)
        return nullptr;
    return texture;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input goes through a real file because the loaders called below take a path.
    FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // Three routes through the loader: A8R8G8B8 with the full mip chain, DXT5 with the top level
    // only, and the file's own format with the top level only.
    IDirect3DTexture9* plain = Load(D3DFMT_A8R8G8B8, 0);
    IDirect3DTexture9* packed = Load(D3DFMT_DXT5, 1);
    IDirect3DTexture9* own = Load(D3DFMT_UNKNOWN, 1);
    if (plain && packed)
    {
        IDirect3DSurface9* from = nullptr;
        IDirect3DSurface9* to = nullptr;
        // If the second call fails, the first surface is already held, so each is released under
        // its own check below.
        if (packed->GetSurfaceLevel(0, &from) == D3D_OK && plain->GetSurfaceLevel(0, &to) == D3D_OK)
        {
            // Null rectangles mean whole surfaces, and both textures keep the file's size. The
            // first call unpacks DXT5 blocks, the second packs the texels it wrote back into
            // blocks.
            D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_DEFAULT,
                                       0);
            D3DXLoadSurfaceFromSurface(from, nullptr, nullptr, to, nullptr, nullptr, D3DX_DEFAULT,
                                       0);
        }
        if (from)
            from->Release();
        if (to)
            to->Release();
    }
    for (IDirect3DTexture9* texture : {plain, packed, own})
        if (texture)
            texture->Release();
    IDirect3DCubeTexture9* cube = nullptr;
    // Tried whatever the 2D loads gave, so the cube and volume readers see every input, including
    // files of the wrong kind.
    if (D3DXCreateCubeTextureFromFile(Device(), FilePath().c_str(), &cube) == D3D_OK && cube)
        cube->Release();
    IDirect3DVolumeTexture9* volume = nullptr;
    if (D3DXCreateVolumeTextureFromFile(Device(), FilePath().c_str(), &volume) == D3D_OK && volume)
        volume->Release();
    // Only now, as each loader above opens the file by its path again.
    std::remove(FilePath().c_str());
    // The driver lives as long as the process, so its log would otherwise keep the calls of all
    // earlier inputs.
    Driver().ClearLog();
    return 0;
}
