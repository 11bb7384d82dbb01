#pragma once
// The recording device: a complete device of the device layer that keeps surfaces, textures and
// buffers in ordinary memory, answers adapter, mode, format and capability questions from a
// description that tests fill, fails on demand (device creation per kind, lost and not-reset
// states, reset, unsupported formats, any call by name), and writes every call as a readable
// line to a log that tests read and clear. Every renderer test runs on it, without a GPU.
//
// Call names (for the log, the counters and failure injection): device and Direct3D calls by
// their method name ("SetRenderState", "CreateDevice"); calls on other objects as
// "<Kind>.<Method>" ("Surface.LockRect", "VertexBuffer.Lock", "SwapChain.Present"). Kinds:
// Direct3D, Device, SwapChain, Surface, Texture, CubeTexture, VolumeTexture, VertexBuffer,
// IndexBuffer, VertexDeclaration, VertexShader, PixelShader, Query. Log lines read
// "SetRenderState(D3DRS_ZENABLE, 1)" or "VertexBuffer#7.Lock(0, 64, D3DLOCK_DISCARD)"; objects
// appear as "Texture#3" (null as "null"); a failed call ends in " -> D3DERR_INVALIDCALL".
// AddRef and Release are counted but logged only when SetLogReferenceCounting(true).
//
// Behaviour kept from Direct3D 9 because the renderer depends on it: creation writes back the
// back-buffer count it accepts (failing when it had to lower it) and the window's size for a
// windowed 0 x 0 back buffer; Reset fails while a default-pool resource is still referenced;
// a lost device fails Present and Reset until TestCooperativeLevel reports D3DERR_DEVICENOTRESET;
// setting render target 0 sets the viewport to the whole target; draws need an open scene and
// read only inside the bound buffers; a back buffer is lockable only with
// D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, default-pool textures only when dynamic; a read-only lock
// drops what is written through it; a discarding lock fills the whole buffer with 0xDD.
#include "platform/d3d9/ResourceTally.h"
#include "platform/d3d9/D3D9.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform
{
struct RecordingState;

// ---------------------------------------------------------------------------------------------
// The description

// A format the device accepts for a resource type with the given usage bits (D3DUSAGE_* and
// the query bits); with adapterFormat set, only on that display format.
struct RecordingFormatSupport
{
    D3DFORMAT format;
    D3DRESOURCETYPE resourceType;
    uint32_t usages;
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
};

// A multisample type the device accepts, with its quality-level count; format UNKNOWN: every
// format.
struct RecordingMultiSample
{
    D3DMULTISAMPLE_TYPE type;
    uint32_t qualityLevels = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

// A display format and back-buffer format that work together, windowed or full screen.
struct RecordingDeviceTypePair
{
    D3DFORMAT displayFormat;
    D3DFORMAT backBufferFormat;
    bool windowed;
};

// The vertex-processing kinds of device creation, each of which can be made to fail.
enum class RecordingVertexProcessing
{
    Pure,     // D3DCREATE_PUREDEVICE with hardware processing
    Hardware, // D3DCREATE_HARDWARE_VERTEXPROCESSING
    Mixed,    // D3DCREATE_MIXED_VERTEXPROCESSING
    Software, // D3DCREATE_SOFTWARE_VERTEXPROCESSING
};

struct RecordingDeviceTypeDesc
{
    // A typical shader-model-2 device (HAL or REF): the formats, pairs and multisample types
    // below are filled as such a device reports them.
    static RecordingDeviceTypeDesc Typical(D3DDEVTYPE type);

    bool available = true; // false: GetDeviceCaps and CreateDevice answer D3DERR_NOTAVAILABLE
    D3DCAPS9 caps{};       // DeviceType and AdapterOrdinal are filled in when answered
    std::vector<RecordingDeviceTypePair> deviceTypes;
    std::vector<RecordingFormatSupport> formats;
    // (render-target format, depth format) pairs that CheckDepthStencilMatch refuses.
    std::vector<std::pair<D3DFORMAT, D3DFORMAT>> depthStencilMismatches;
    std::vector<RecordingMultiSample> multiSample; // D3DMULTISAMPLE_NONE always works
    // Result of CreateDevice per vertex-processing kind, once the parameters are valid.
    HRESULT createResult[4] = {D3D_OK, D3D_OK, D3D_OK, D3D_OK};
    uint32_t maxBackBufferCount = 3;

    void FailCreation(RecordingVertexProcessing kind, HRESULT result)
    {
        createResult[static_cast<int>(kind)] = result;
    }
    // Takes a format out for every resource type and usage (for example a depth format).
    void RemoveFormat(D3DFORMAT format);
};

struct RecordingAdapterDesc
{
    static RecordingAdapterDesc Typical();

    std::string description = "Recording Adapter";
    std::string driver = "recording.drv";
    std::string deviceName = "\\\\.\\DISPLAY1";
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes; // enumerated per format in this order
    RecordingDeviceTypeDesc hal;
    RecordingDeviceTypeDesc ref;
};

struct RecordingSystemDesc
{
    // One typical adapter.
    RecordingSystemDesc();

    bool libraryAvailable = true;     // false: loading the runtime fails
    bool direct3DCreateFails = false; // true: Direct3DCreate9 answers null
    std::vector<RecordingAdapterDesc> adapters;
    // Client size of windows that SetWindowClientSize did not name.
    uint32_t defaultWindowWidth = 640;
    uint32_t defaultWindowHeight = 480;
    // Extra bytes at the end of every row of every surface, so that pitch != row bytes.
    uint32_t surfacePitchPadding = 0;
    // Larger resources fail (D3DERR_OUTOFVIDEOMEMORY in the default pool, else E_OUTOFMEMORY).
    uint64_t maxResourceBytes = 256ull << 20;
};

// ---------------------------------------------------------------------------------------------
// Objects

// Bookkeeping shared by every object the recording runtime makes.
class RecordingObject
{
public:
    RecordingObject(const RecordingObject&) = delete;
    RecordingObject& operator=(const RecordingObject&) = delete;

    const std::string& Name() const { return m_name; } // "Texture#3"
    const char* Kind() const { return m_kind; }
    // References held by callers (for the surfaces of a container: the container's).
    uint32_t RefCount() const;

    // A caller reference taken for the caller (GetSurfaceLevel, GetRenderTarget, ...), without
    // a log line.
    uint32_t AddCallerRef();
    // The device's own hold on what is bound to it or belongs to it (not a caller reference).
    void AddInternalRef();
    void ReleaseInternalRef();

    // The device that made a resource (0 for none) and its pool; default-pool resources that
    // callers still hold make that device's Reset fail.
    void TagResource(uint32_t deviceId, D3DPOOL pool)
    {
        m_deviceId = deviceId;
        m_pool = pool;
    }
    uint32_t DeviceId() const { return m_deviceId; }
    D3DPOOL ResourcePool() const { return m_pool; }
    RecordingObject* Container() const { return m_container; }
    uint32_t Id() const { return m_id; }

protected:
    // initialRefs 0: owned by the device until a caller asks for it.
    RecordingObject(std::shared_ptr<RecordingState> state, const char* kind,
                    RecordingObject* container = nullptr, uint32_t initialRefs = 1);
    virtual ~RecordingObject();

    uint32_t AddRefImpl();
    uint32_t ReleaseImpl();
    // Destroys an object this one owns (the surfaces of a container).
    static void DestroyOwned(RecordingObject* object) { delete object; }

    std::shared_ptr<RecordingState> m_state;
    // The resource's entry in the state's tally (set by the resources).
    TallyEntry m_tally;

private:
    uint32_t ReleaseRaw();
    void DestroyIfUnused();

    const char* m_kind;
    uint32_t m_id;
    std::string m_name;
    RecordingObject* m_container;
    uint32_t m_refs;
    uint32_t m_internalRefs = 0;
    uint32_t m_deviceId = 0;
    D3DPOOL m_pool = D3DPOOL_SYSTEMMEM;
};

class RecordingDevice;

class RecordingSurface final : public IDirect3DSurface9, public RecordingObject
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;

    // Inspection.
    const D3DSURFACE_DESC& Desc() const { return m_desc; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    uint32_t Pitch() const { return m_pitch; }
    bool IsLocked() const { return m_locked; }
    bool IsLockable() const { return m_lockable; }

    // For the recording objects that make surfaces.
    // container null and initialRefs 0: a surface the device owns (an automatic depth buffer).
    RecordingSurface(std::shared_ptr<RecordingState> state, RecordingObject* container,
                     const D3DSURFACE_DESC& desc, bool lockable, uint32_t initialRefs = 1);

private:
    ~RecordingSurface() override;

    D3DSURFACE_DESC m_desc;
    uint32_t m_pitch;
    std::vector<uint8_t> m_bytes;
    std::vector<uint8_t> m_readOnlyCopy;
    bool m_lockable;
    bool m_locked = false;
    HDC m_dc = nullptr; // the drawing context GetDC handed out
};

class RecordingTexture final : public IDirect3DTexture9, public RecordingObject
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    uint32_t GetLevelCount() override;
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) override;

    RecordingSurface* Level(uint32_t level) const
    {
        return level < m_levels.size() ? m_levels[level] : nullptr;
    }

    RecordingTexture(std::shared_ptr<RecordingState> state, uint32_t width, uint32_t height,
                     uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool);

private:
    ~RecordingTexture() override;
    std::vector<RecordingSurface*> m_levels;
};

class RecordingCubeTexture final : public IDirect3DCubeTexture9, public RecordingObject
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    uint32_t GetLevelCount() override;
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level,
                              IDirect3DSurface9** surface) override;

    RecordingSurface* Face(uint32_t face, uint32_t level) const;

    RecordingCubeTexture(std::shared_ptr<RecordingState> state, uint32_t edge, uint32_t levels,
                         uint32_t usage, D3DFORMAT format, D3DPOOL pool);

private:
    ~RecordingCubeTexture() override;
    uint32_t m_levelCount;
    std::vector<RecordingSurface*> m_surfaces; // face * levels + level
};

class RecordingVolumeTexture final : public IDirect3DVolumeTexture9, public RecordingObject
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    uint32_t GetLevelCount() override;
    HRESULT GetLevelDesc(uint32_t level, D3DVOLUME_DESC* desc) override;
    HRESULT LockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                    uint32_t flags) override;
    HRESULT UnlockBox(uint32_t level) override;

    std::vector<uint8_t>& Bytes(uint32_t level) { return m_levels.at(level).bytes; }

    RecordingVolumeTexture(std::shared_ptr<RecordingState> state, uint32_t width, uint32_t height,
                           uint32_t depth, uint32_t levels, uint32_t usage, D3DFORMAT format,
                           D3DPOOL pool);

private:
    ~RecordingVolumeTexture() override;
    struct Level
    {
        D3DVOLUME_DESC desc;
        uint32_t rowPitch;
        uint32_t slicePitch;
        std::vector<uint8_t> bytes;
        bool locked = false;
    };
    std::vector<Level> m_levels;
};

// Vertex and index buffers share their recording.
class RecordingBufferData
{
public:
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    uint32_t Usage() const { return m_usage; }
    D3DPOOL Pool() const { return m_bufferPool; }
    bool IsLocked() const { return m_lockCount > 0; }
    uint32_t LastLockFlags() const { return m_lastLockFlags; }

protected:
    RecordingBufferData(uint32_t length, uint32_t usage, D3DPOOL pool)
        : m_bytes(length), m_usage(usage), m_bufferPool(pool)
    {
    }
    HRESULT LockBytes(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT UnlockBytes();
    // The recorded Lock and Unlock calls of the buffer object.
    HRESULT RecordLock(RecordingState& state, const RecordingObject* object, uint32_t offset,
                       uint32_t size, void** data, uint32_t flags);
    HRESULT RecordUnlock(RecordingState& state, const RecordingObject* object);

    std::vector<uint8_t> m_bytes;
    uint32_t m_usage;
    D3DPOOL m_bufferPool;
    uint32_t m_lockCount = 0;
    uint32_t m_lastLockFlags = 0;
    // Read-only locks hand out copies whose writes are dropped.
    std::vector<std::unique_ptr<uint8_t[]>> m_readOnlyCopies;
};

class RecordingVertexBuffer final : public IDirect3DVertexBuffer9,
                                    public RecordingObject,
                                    public RecordingBufferData
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    uint32_t FVF() const { return m_fvf; }

    RecordingVertexBuffer(std::shared_ptr<RecordingState> state, uint32_t length, uint32_t usage,
                          uint32_t fvf, D3DPOOL pool);

private:
    ~RecordingVertexBuffer() override;
    uint32_t m_fvf;
};

class RecordingIndexBuffer final : public IDirect3DIndexBuffer9,
                                   public RecordingObject,
                                   public RecordingBufferData
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    D3DFORMAT Format() const { return m_format; }

    RecordingIndexBuffer(std::shared_ptr<RecordingState> state, uint32_t length, uint32_t usage,
                         D3DFORMAT format, D3DPOOL pool);

private:
    ~RecordingIndexBuffer() override;
    D3DFORMAT m_format;
};

class RecordingVertexDeclaration final : public IDirect3DVertexDeclaration9, public RecordingObject
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) override;

    // Without the end element.
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_elements; }

    RecordingVertexDeclaration(std::shared_ptr<RecordingState> state,
                               std::vector<D3DVERTEXELEMENT9> elements);

private:
    ~RecordingVertexDeclaration() override = default;
    std::vector<D3DVERTEXELEMENT9> m_elements;
};

// Vertex and pixel shaders: the byte code and its version token.
class RecordingShaderCode
{
public:
    const std::vector<uint32_t>& Code() const { return m_code; }
    uint32_t Version() const { return m_code.empty() ? 0 : m_code[0]; }

protected:
    explicit RecordingShaderCode(std::vector<uint32_t> code) : m_code(std::move(code)) {}
    HRESULT CopyFunction(void* data, uint32_t* sizeInBytes) const;
    std::vector<uint32_t> m_code;
};

class RecordingVertexShader final : public IDirect3DVertexShader9,
                                    public RecordingObject,
                                    public RecordingShaderCode
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT GetFunction(void* data, uint32_t* sizeInBytes) override;

    RecordingVertexShader(std::shared_ptr<RecordingState> state, std::vector<uint32_t> code);

private:
    ~RecordingVertexShader() override = default;
};

class RecordingPixelShader final : public IDirect3DPixelShader9,
                                   public RecordingObject,
                                   public RecordingShaderCode
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT GetFunction(void* data, uint32_t* sizeInBytes) override;

    RecordingPixelShader(std::shared_ptr<RecordingState> state, std::vector<uint32_t> code);

private:
    ~RecordingPixelShader() override = default;
};

// Queries answer at once: an event true, an occlusion query the draws' primitive count
// between its begin and its end (the recording device has no pixels to count). A query keeps
// its device alive.
class RecordingQuery final : public IDirect3DQuery9, public RecordingObject
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DQUERYTYPE GetType() override { return m_type; }
    uint32_t GetDataSize() override { return 4; }
    HRESULT Issue(uint32_t flags) override;
    HRESULT GetData(void* data, uint32_t size, uint32_t getDataFlags) override;

    RecordingQuery(std::shared_ptr<RecordingState> state, D3DQUERYTYPE type,
                   RecordingDevice* device);

private:
    ~RecordingQuery() override;
    D3DQUERYTYPE m_type;
    RecordingDevice* m_device; // held by an internal reference
    uint64_t m_begin = 0;
    uint64_t m_result = 0;
    bool m_issued = false;
};

class RecordingSwapChain final : public IDirect3DSwapChain9, public RecordingObject
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion, uint32_t flags) override;
    HRESULT GetBackBuffer(uint32_t index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;

    const D3DPRESENT_PARAMETERS& Parameters() const { return m_parameters; }
    RecordingSurface* BackBuffer(uint32_t index) const
    {
        return index < m_backBuffers.size() ? m_backBuffers[index] : nullptr;
    }
    uint32_t PresentCount() const { return m_presentCount; }

    // parameters must be complete (sizes and formats filled in).
    RecordingSwapChain(std::shared_ptr<RecordingState> state, const D3DPRESENT_PARAMETERS& pp,
                       bool implicit);

private:
    ~RecordingSwapChain() override;
    D3DPRESENT_PARAMETERS m_parameters;
    std::vector<RecordingSurface*> m_backBuffers;
    uint32_t m_presentCount = 0;
};

struct RecordingDeviceCore;

class RecordingDevice final : public IDirect3DDevice9, public RecordingObject
{
public:
    // IDirect3DDevice9
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                      IDirect3DSwapChain9** swapChain) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override;
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) override;
    HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** texture) override;
    HRESULT CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage,
                              D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture) override;
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer) override;
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, uint32_t multiSampleQuality,
                                      bool discard, IDirect3DSurface9** surface) override;
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DSurface9** surface) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                          IDirect3DSurface9* dest, const POINT* destPoint) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                IDirect3DSurface9* destSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(uint32_t rectCount, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z,
                  uint32_t stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetLight(uint32_t index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(uint32_t index, bool enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override;
    HRESULT SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 uint32_t value) override;
    HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetClipPlane(uint32_t index, const float* plane) override;
    HRESULT GetClipPlane(uint32_t index, float* plane) override;
    HRESULT SetSoftwareVertexProcessing(bool software) override;
    HRESULT SetNPatchMode(float segments) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                          uint32_t primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t minIndex,
                                 uint32_t vertexCount, uint32_t startIndex,
                                 uint32_t primitiveCount) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetFVF(uint32_t fvf) override;
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offsetInBytes,
                            uint32_t stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;
    HRESULT CreateVertexShader(const uint32_t* function, uint32_t sizeInBytes,
                               IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetVertexShaderConstantF(uint32_t startRegister, const float* data,
                                     uint32_t registerCount) override;
    HRESULT SetVertexShaderConstantI(uint32_t startRegister, const int32_t* data,
                                     uint32_t registerCount) override;
    HRESULT SetVertexShaderConstantB(uint32_t startRegister, const int32_t* data,
                                     uint32_t registerCount) override;
    HRESULT CreatePixelShader(const uint32_t* function, uint32_t sizeInBytes,
                              IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetPixelShaderConstantF(uint32_t startRegister, const float* data,
                                    uint32_t registerCount) override;
    HRESULT SetPixelShaderConstantI(uint32_t startRegister, const int32_t* data,
                                    uint32_t registerCount) override;
    HRESULT SetPixelShaderConstantB(uint32_t startRegister, const int32_t* data,
                                    uint32_t registerCount) override;

    // Lost-device simulation: D3D_OK, D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET. A successful
    // Reset returns to D3D_OK; a failed one leaves D3DERR_DEVICENOTRESET.
    void SetCooperativeLevel(HRESULT level);

    // Inspection. Values never set (since creation or the last Reset) are empty.
    D3DDEVTYPE DeviceType() const;
    uint32_t BehaviorFlags() const;
    bool SoftwareVertexProcessing() const;
    const D3DPRESENT_PARAMETERS& PresentParameters() const;
    RecordingSwapChain* ImplicitSwapChain() const;
    std::optional<uint32_t> RenderState(D3DRENDERSTATETYPE state) const;
    std::optional<uint32_t> TextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type) const;
    std::optional<uint32_t> SamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type) const;
    std::optional<D3DMATRIX> Transform(D3DTRANSFORMSTATETYPE state) const;
    std::optional<D3DMATERIAL9> Material() const;
    std::optional<D3DLIGHT9> Light(uint32_t index) const;
    bool IsLightEnabled(uint32_t index) const;
    D3DVIEWPORT9 Viewport() const;
    IDirect3DBaseTexture9* Texture(uint32_t stage) const;
    struct Stream
    {
        IDirect3DVertexBuffer9* buffer;
        uint32_t offset;
        uint32_t stride;
    };
    Stream StreamSource(uint32_t stream) const;
    IDirect3DIndexBuffer9* Indices() const;
    uint32_t FVF() const;
    IDirect3DVertexDeclaration9* VertexDeclaration() const;
    IDirect3DVertexShader9* VertexShader() const;
    IDirect3DPixelShader9* PixelShader() const;
    IDirect3DSurface9* RenderTarget(uint32_t index) const;
    IDirect3DSurface9* DepthStencil() const;
    // count registers from start (floats: four per register; bools: one).
    std::vector<float> VertexConstantsF(uint32_t start, uint32_t count) const;
    std::vector<float> PixelConstantsF(uint32_t start, uint32_t count) const;
    std::vector<int32_t> VertexConstantsI(uint32_t start, uint32_t count) const;
    std::vector<int32_t> PixelConstantsI(uint32_t start, uint32_t count) const;
    std::vector<int32_t> VertexConstantsB(uint32_t start, uint32_t count) const;
    std::vector<int32_t> PixelConstantsB(uint32_t start, uint32_t count) const;
    float NPatchMode() const;
    RECT ScissorRect() const;
    bool InScene() const;
    uint32_t ResetCount() const;
    uint32_t PresentCount() const;
    uint32_t DrawCount() const;      // successful draw calls
    uint64_t PrimitiveCount() const; // primitives of those draws

    // For the recording Direct3D object.
    RecordingDevice(std::shared_ptr<RecordingState> state, uint32_t adapter, D3DDEVTYPE type,
                    HWND focusWindow, uint32_t behaviorFlags,
                    const D3DPRESENT_PARAMETERS& parameters);

private:
    ~RecordingDevice() override;

    std::unique_ptr<RecordingDeviceCore> m_core;
};

class RecordingDirect3D final : public IDirect3D9, public RecordingObject
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    uint32_t GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                 D3DADAPTER_IDENTIFIER9* identifier) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode,
                             D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CheckDeviceType(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat,
                            D3DFORMAT backBufferFormat, bool windowed) override;
    HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                              uint32_t usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE deviceType,
                                       D3DFORMAT surfaceFormat, bool windowed,
                                       D3DMULTISAMPLE_TYPE multiSample,
                                       uint32_t* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override;
    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                         uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice9** device) override;

    explicit RecordingDirect3D(std::shared_ptr<RecordingState> state);

private:
    ~RecordingDirect3D() override = default;
};

// ---------------------------------------------------------------------------------------------
// The runtime

class RecordingDriver final : public Direct3DRuntime
{
public:
    static constexpr int kAlways = -1;

    RecordingDriver();
    explicit RecordingDriver(RecordingSystemDesc description);
    ~RecordingDriver() override; // uninstalls itself when installed
    RecordingDriver(const RecordingDriver&) = delete;
    RecordingDriver& operator=(const RecordingDriver&) = delete;

    // Makes this the runtime that LoadDirect3D9 loads.
    void Install();

    // Edit before the objects that read it answer; objects read it at every call.
    RecordingSystemDesc& Description();
    void SetWindowClientSize(HWND window, uint32_t width, uint32_t height);

    // Calls named `call` fail with `result` and do nothing else: after `skip` calls that pass,
    // for `times` calls (kAlways: from then on).
    void FailCall(std::string_view call, HRESULT result, int times = kAlways, int skip = 0);
    void ClearFailures();

    // The call log and the per-call counters. The counters always count; the log is kept only
    // while logging is on (off at first), and then only its last kLogLimit lines.
    static constexpr size_t kLogLimit = 100000;
    void SetLogging(bool on);
    std::vector<std::string> Log() const;
    // Log lines that begin with prefix.
    std::vector<std::string> LogLines(std::string_view prefix) const;
    void ClearLog(); // also zeroes the counters
    uint32_t CallCount(std::string_view call) const;
    void SetLogReferenceCounting(bool on);

    // Objects made by this driver and not yet destroyed (all, or of one kind).
    uint32_t LiveObjectCount() const;
    uint32_t LiveObjectCount(std::string_view kind) const;
    // The most recently created device that still exists, or null.
    RecordingDevice* LastDevice() const;
    bool IsLoaded() const;

    // Direct3DRuntime
    bool Load() override;
    void Unload() override;
    IDirect3D9* CreateDirect3D(uint32_t sdkVersion) override;

private:
    std::shared_ptr<RecordingState> m_state;
};

// The recording objects behind interface pointers (null for other objects).
RecordingDevice* AsRecordingDevice(IDirect3DDevice9* device);
RecordingSurface* AsRecordingSurface(IDirect3DSurface9* surface);
RecordingObject* AsRecordingObject(IUnknown* object);
} // namespace platform
