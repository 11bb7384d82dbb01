#pragma once
// The graphics device the renderer draws through: an object that describes the adapters and
// makes devices, the device, and its resources. The shape and the numbers are Direct3D 9's,
// because the renderer is written against them; two implementations exist behind it (the
// recording device of the tests, and the OpenGL device of the game).
//
// Reference counting: every object starts with one reference held by its creator; AddRef and
// Release return the new count. Objects the device hands out (GetRenderTarget, GetSurfaceLevel,
// GetBackBuffer, ...) come with a reference added that the caller releases. Surfaces of a texture
// or swap chain share the reference count of their container. The device keeps what is bound
// to it (textures, streams, targets, shaders, declarations) alive by itself until unbound.
#include "platform/d3d9/D3D9Types.h"

namespace platform
{
class IUnknown
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IDirect3DDevice9;
class GdiDeviceContext;
using HDC = GdiDeviceContext*; // a drawing context of the GDI layer (platform/gdi/Gdi.h)
class IDirect3DSurface9;

class IDirect3DResource9 : public IUnknown
{
public:
    virtual D3DRESOURCETYPE GetType() = 0;
};

class IDirect3DSurface9 : public IDirect3DResource9
{
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // rect null: the whole surface. Pitch is the byte distance between rows (for block-compressed
    // formats, between rows of 4x4 blocks).
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) = 0;
    virtual HRESULT UnlockRect() = 0;
    // A GDI drawing context on the pixels of a lockable X8R8G8B8 or A8R8G8B8 surface; the
    // surface stays locked until ReleaseDC. D3DERR_INVALIDCALL for other formats, a locked
    // surface or a context already out.
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9
{
public:
    virtual uint32_t GetLevelCount() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9
{
public:
    virtual HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) = 0;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9
{
public:
    virtual HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level,
                                      IDirect3DSurface9** surface) = 0;
};

class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9
{
public:
    virtual HRESULT GetLevelDesc(uint32_t level, D3DVOLUME_DESC* desc) = 0;
    // box null: the whole level.
    virtual HRESULT LockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                            uint32_t flags) = 0;
    virtual HRESULT UnlockBox(uint32_t level) = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9
{
public:
    // size 0 locks from offset to the end.
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9
{
public:
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

class IDirect3DVertexDeclaration9 : public IUnknown
{
public:
    // elements null: only the count (with the end element) is written.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) = 0;
};

// Shaders hold their byte code (Direct3D shader tokens).
class IDirect3DVertexShader9 : public IUnknown
{
public:
    // data null: only the size in bytes is written.
    virtual HRESULT GetFunction(void* data, uint32_t* sizeInBytes) = 0;
};

class IDirect3DPixelShader9 : public IUnknown
{
public:
    virtual HRESULT GetFunction(void* data, uint32_t* sizeInBytes) = 0;
};

// An event query answers a 32-bit bool (true once the work issued before it is done), an
// occlusion query the 32-bit count of samples that passed between its begin and its end.
class IDirect3DQuery9 : public IUnknown
{
public:
    virtual D3DQUERYTYPE GetType() = 0;
    virtual uint32_t GetDataSize() = 0;
    // D3DISSUE_BEGIN (occlusion only) or D3DISSUE_END.
    virtual HRESULT Issue(uint32_t flags) = 0;
    // S_OK with the data written, S_FALSE while it is not ready; size must be GetDataSize()
    // (or 0 with data null, to ask only whether it is ready).
    virtual HRESULT GetData(void* data, uint32_t size, uint32_t getDataFlags) = 0;
};

class IDirect3DSwapChain9 : public IUnknown
{
public:
    // Rectangles, window override and dirty region are accepted as null only.
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const void* dirtyRegion, uint32_t flags) = 0;
    virtual HRESULT GetBackBuffer(uint32_t index, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** surface) = 0;
};

class IDirect3DDevice9 : public IUnknown
{
public:
    // D3D_OK, D3DERR_DEVICELOST (cannot be reset yet) or D3DERR_DEVICENOTRESET.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;

    // Presentation.
    virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                              IDirect3DSwapChain9** swapChain) = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const void* dirtyRegion) = 0;

    // Resources.
    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) = 0;
    virtual HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth,
                                        uint32_t levels, uint32_t usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DVolumeTexture9** texture) = 0;
    virtual HRESULT CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage,
                                      D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** texture) = 0;
    virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DIndexBuffer9** buffer) = 0;
    virtual HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample,
                                              uint32_t multiSampleQuality, bool discard,
                                              IDirect3DSurface9** surface) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                                D3DPOOL pool, IDirect3DSurface9** surface) = 0;
    // Copies from a system-memory surface into a default-pool surface of the same format.
    // sourceRect null: the whole source; destPoint null: (0, 0).
    virtual HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                                  IDirect3DSurface9* dest, const POINT* destPoint) = 0;

    // Copies a render target (default pool) into a system-memory surface of the same size and
    // format.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                        IDirect3DSurface9* destSurface) = 0;
    // Copies a rectangle between default-pool surfaces, scaled with D3DTEXF_POINT or
    // D3DTEXF_LINEAR (D3DTEXF_NONE: point); rectangles null: the whole surface. Depth surfaces
    // only whole and of the same size.
    virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                IDirect3DSurface9* dest, const RECT* destRect,
                                D3DTEXTUREFILTERTYPE filter) = 0;

    // Render targets. Setting target 0 also sets the viewport and the scissor rectangle to the
    // whole target.
    virtual HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) = 0;
    virtual HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;

    // Frames.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(uint32_t rectCount, const D3DRECT* rects, uint32_t flags, D3DCOLOR color,
                          float z, uint32_t stencil) = 0;

    // Fixed-function state.
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual HRESULT SetLight(uint32_t index, const D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(uint32_t index, bool enable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) = 0;
    virtual HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         uint32_t value) = 0;
    virtual HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) = 0;
    // Scissor rectangle, used while D3DRS_SCISSORTESTENABLE is set.
    virtual HRESULT SetScissorRect(const RECT* rect) = 0;
    virtual HRESULT GetScissorRect(RECT* rect) = 0;
    // User clip plane (a, b, c, d) of index < D3DMAXUSERCLIPPLANES, enabled by the bits of
    // D3DRS_CLIPPLANEENABLE: the fixed-function pipeline keeps world-space points with
    // a x + b y + c z + d >= 0.
    virtual HRESULT SetClipPlane(uint32_t index, const float* plane) = 0;
    virtual HRESULT GetClipPlane(uint32_t index, float* plane) = 0;
    virtual HRESULT SetSoftwareVertexProcessing(bool software) = 0;
    virtual HRESULT SetNPatchMode(float segments) = 0;

    // Drawing.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                                  uint32_t primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex,
                                         uint32_t minIndex, uint32_t vertexCount,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;

    // Vertex input. A declaration is read up to its D3DDECL_END element (at most
    // MAXD3DDECLLENGTH elements before it).
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
    virtual HRESULT SetFVF(uint32_t fvf) = 0;
    virtual HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer,
                                    uint32_t offsetInBytes, uint32_t stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;

    // A new query; query null asks only whether the type is supported (D3D_OK) or not
    // (D3DERR_NOTAVAILABLE).
    virtual HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) = 0;

    // Shaders. The byte code's size is passed along, so that nothing is read past it.
    virtual HRESULT CreateVertexShader(const uint32_t* function, uint32_t sizeInBytes,
                                       IDirect3DVertexShader9** shader) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT SetVertexShaderConstantF(uint32_t startRegister, const float* data,
                                             uint32_t registerCount) = 0;
    virtual HRESULT SetVertexShaderConstantI(uint32_t startRegister, const int32_t* data,
                                             uint32_t registerCount) = 0;
    virtual HRESULT SetVertexShaderConstantB(uint32_t startRegister, const int32_t* data,
                                             uint32_t registerCount) = 0;
    virtual HRESULT CreatePixelShader(const uint32_t* function, uint32_t sizeInBytes,
                                      IDirect3DPixelShader9** shader) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(uint32_t startRegister, const float* data,
                                            uint32_t registerCount) = 0;
    virtual HRESULT SetPixelShaderConstantI(uint32_t startRegister, const int32_t* data,
                                            uint32_t registerCount) = 0;
    virtual HRESULT SetPixelShaderConstantB(uint32_t startRegister, const int32_t* data,
                                            uint32_t registerCount) = 0;
};

// Describes adapters, display modes and formats, and makes devices.
class IDirect3D9 : public IUnknown
{
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                         D3DADAPTER_IDENTIFIER9* identifier) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) = 0;
    virtual HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode,
                                     D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT CheckDeviceType(uint32_t adapter, D3DDEVTYPE deviceType,
                                    D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                    bool windowed) = 0;
    virtual HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE deviceType,
                                      D3DFORMAT adapterFormat, uint32_t usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    // qualityLevels may be null.
    virtual HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE deviceType,
                                               D3DFORMAT surfaceFormat, bool windowed,
                                               D3DMULTISAMPLE_TYPE multiSample,
                                               uint32_t* qualityLevels) = 0;
    virtual HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE deviceType,
                                           D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                           D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) = 0;
    // Width, height, back-buffer count and (windowed, when unknown) format of the parameters
    // are written back as the device takes them, also when creation fails for them.
    virtual HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                 uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                 IDirect3DDevice9** device) = 0;
};

// ---------------------------------------------------------------------------------------------
// The runtime: which implementation stands behind the interfaces. The program installs the
// OpenGL device, tests install the recording device; the installed object is not owned.

class Direct3DRuntime
{
public:
    virtual ~Direct3DRuntime() = default;
    // Loading the library; false when it is not available.
    virtual bool Load() = 0;
    virtual void Unload() = 0;
    // A new object with one reference, or null.
    virtual IDirect3D9* CreateDirect3D(uint32_t sdkVersion) = 0;
};

void SetDirect3DRuntime(Direct3DRuntime* runtime);
Direct3DRuntime* GetDirect3DRuntime();

using Direct3DCreate9Function = IDirect3D9* (*)(uint32_t sdkVersion);

// Loads the runtime and gives its entry point; null when none is installed or it cannot be
// loaded. FreeDirect3D9 unloads it again.
Direct3DCreate9Function LoadDirect3D9();
void FreeDirect3D9();

// The entry point: a new IDirect3D9, or null without a loaded runtime or for an SDK version
// other than D3D_SDK_VERSION.
IDirect3D9* Direct3DCreate9(uint32_t sdkVersion);
} // namespace platform
