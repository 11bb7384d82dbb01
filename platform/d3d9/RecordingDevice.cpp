/*
 * Carries out Direct3D 9 device calls without rendering: it validates arguments, keeps the state
 * that was set, edits surface memory on the CPU for copies and colour clears, and counts draws and
 * presents. The device calls share one shape: take the shared state's mutex, open a RecordingCall,
 * hand it the arguments, let an injected result end the call, validate, and only then touch
 * RecordingDeviceCore. A refused call therefore leaves bindings and states as they were, though
 * Reset does store a failure level. Draws count only between BeginScene and EndScene. The
 * accessors at the end read the same core back.
 */
#include "platform/d3d9/RecordingDevice.h"

#include "platform/d3d9/D3D9Info.h"
#include "platform/d3d9/RecordingState.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>

namespace platform
{
namespace
{
// A binding of the device: keeps the bound object alive without a caller reference.
template <class I> struct Binding
{
    // The interface pointer as the caller passed it, handed back by the getters; rec is the same
    // object seen as a RecordingObject, through which the references are counted.
    I* ptr = nullptr;
    RecordingObject* rec = nullptr;

    // Replaces the bound object; null unbinds. A foreign object would give a null rec and be kept
    // without a reference, so the callers refuse such objects before they come here.
    void Set(I* p)
    {
        RecordingObject* r = AsRecordingObject(p);
        // The new object is referenced before the old one is let go. When both are the same
        // object, the other order could drop its last reference and leave ptr dangling.
        if (r)
            r->AddInternalRef();
        RecordingObject* old = rec;
        ptr = p;
        rec = r;
        if (old)
            old->ReleaseInternalRef();
    }
    // There is no destructor that releases, so a Binding has to be cleared before it is erased or
    // destroyed; otherwise the bound object keeps its internal reference for good.
    void Clear() { Set(nullptr); }
};

// One vertex stream. Offset and stride are in bytes and are both 0 while no buffer is bound;
// CheckVertexRange measures the stride against what the vertex input reads.
struct StreamBinding
{
    Binding<IDirect3DVertexBuffer9> buffer;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

// A light and its switch are kept together but set by separate calls: SetLight replaces only the
// description, LightEnable only the flag.
struct LightSlot
{
    D3DLIGHT9 light;
    bool enabled = false;
};

// Upper bounds of the fixed arrays in the core. The device's caps may lower the stream and render
// target counts further, but never raise them above these.
constexpr uint32_t kMaxStreams = 16;
constexpr uint32_t kMaxRenderTargets = 4;
constexpr uint32_t kMaxStages = 8;
constexpr uint32_t kIntRegisters = 16;
constexpr uint32_t kBoolRegisters = 16;

// Sampler numbers have a gap: 0 to 15 for pixel samplers, then the displacement map sampler and
// the four vertex texture samplers, which Direct3D numbers from 256 on. That is why textures and
// sampler states are kept in maps and not in arrays.
bool ValidSampler(uint32_t sampler)
{
    return sampler < 16 || (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3);
}

// Accepts view, projection, the eight texture matrices and the range 256 to 511, which holds the
// 256 world matrices (D3DTS_WORLD is 256).
bool ValidTransform(uint32_t state)
{
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION ||
           (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) || (state >= 256 && state < 512);
}

// Length of a full mip chain: the largest extent is halved, rounding down, until it is 1. For 256
// x 64 that is 256, 128, ... 1, so 9 levels; for an extent of 5 it is 5, 2, 1, so 3 levels.
// Extents of 0 or 1 give 1.
uint32_t MaxLevels(uint32_t a, uint32_t b = 1, uint32_t c = 1)
{
    uint32_t extent = std::max({a, b, c});
    uint32_t levels = 1;
    while (extent > 1)
    {
        extent >>= 1;
        ++levels;
    }
    return levels;
}

// Float constant registers by pixel shader major version. Versions below 2, including a caps value
// of 0 for no pixel shaders, get 8.
uint32_t PixelFloatRegisters(uint32_t version)
{
    const uint32_t major = D3DSHADER_VERSION_MAJOR(version);
    if (major >= 3)
        return 224;
    if (major == 2)
        return 32;
    return 8;
}

// Colour in a surface format for clears (32- and 16-bit RGB formats; 0 bytes for others).
uint32_t PackColour(D3DFORMAT format, D3DCOLOR c, uint32_t& bytes)
{
    // Each channel keeps its top bits, with no rounding. Colour 0xFF8040C0 has r 128, g 64, b 192:
    // in R5G6B5 that is 16, 16 and 24, packed as 0x8218; in A1R5G5B5 it is 0xC118 and in A4R4G4B4
    // 0xF84C.
    const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        bytes = 4;
        // D3DCOLOR already has the layout of A8R8G8B8. For the X formats here and below, the alpha
        // bits are stored in the unused bits as well.
        return c;
    case D3DFMT_R5G6B5:
        bytes = 2;
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        bytes = 2;
        return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        bytes = 2;
        return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    default:
        // A byte count of 0 tells Clear to leave a target of this format untouched; the clear
        // itself still succeeds.
        bytes = 0;
        return 0;
    }
}
} // namespace

// The state behind RecordingDevice, guarded by the shared state's mutex. Render, stage and sampler
// states, transforms, lights and the material are held only once they were set, so a missing entry
// means "never set since creation or the last Reset" and no Direct3D default is filled in.
struct RecordingDeviceCore
{
    uint32_t adapter = 0;
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    uint32_t behavior = 0;
    HWND focusWindow = nullptr;
    D3DPRESENT_PARAMETERS parameters{};
    D3DCAPS9 caps{};
    // The vertex processing mode in force now. It can change only on a device created with mixed
    // processing; behavior keeps the creation flags unchanged.
    bool softwareProcessing = false;

    // MakeImplicitObjects sets both pointers and DropImplicitObjects clears them. autoDepth stays
    // null when the parameters ask for no automatic depth buffer.
    RecordingSwapChain* swapChain = nullptr; // held by an internal reference
    RecordingSurface* autoDepth = nullptr;   // held by an internal reference

    bool inScene = false;
    uint32_t resetCount = 0;
    uint32_t presentCount = 0;
    // The display mode's format that resource formats are checked against; D3DFMT_UNKNOWN when
    // FindDisplayFormat finds nothing fitting.
    D3DFORMAT displayFormat = D3DFMT_UNKNOWN;
    // Counts accepted draws only, as does primitiveCount. Both run on through Reset, as
    // presentCount does.
    uint32_t drawCount = 0;
    uint64_t primitiveCount = 0;

    // Keyed by the state's number; the two maps below pair the stage or sampler with the state's
    // number.
    std::map<uint32_t, uint32_t> renderStates;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> stageStates;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> samplerStates;
    std::map<uint32_t, D3DMATRIX> transforms;
    std::optional<D3DMATERIAL9> material;
    std::map<uint32_t, LightSlot> lights;
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    std::array<std::array<float, 4>, D3DMAXUSERCLIPPLANES> clipPlanes{};
    float nPatchMode = 0;

    // Holds bound samplers only: unbinding erases the entry. Entries must be cleared before they
    // are erased, since a Binding does not release by itself.
    std::map<uint32_t, Binding<IDirect3DBaseTexture9>> textures;
    std::array<StreamBinding, kMaxStreams> streams;
    Binding<IDirect3DIndexBuffer9> indices;
    Binding<IDirect3DVertexDeclaration9> declaration;
    // Vertex input comes from either this code or the declaration. Setting one to something
    // non-zero or non-null drops the other, so at most one of them is in force.
    uint32_t fvf = 0;
    Binding<IDirect3DVertexShader9> vertexShader;
    Binding<IDirect3DPixelShader9> pixelShader;
    std::array<Binding<IDirect3DSurface9>, kMaxRenderTargets> renderTargets;
    Binding<IDirect3DSurface9> depthStencil;

    // Register files as flat arrays: four values per float or integer register, one per boolean
    // register. Their sizes are fixed in the constructor and serve as the range limit in
    // SetConstants, so nothing else may resize them.
    std::vector<float> vertexF, pixelF;
    std::vector<int32_t> vertexI, pixelI, vertexB, pixelB;

    // Works out displayFormat from the adapter, device type and present parameters, so those must
    // be in place first. Resource creation depends on the result.
    void FindDisplayFormat(const RecordingState& state)
    {
        displayFormat = D3DFMT_UNKNOWN;
        const RecordingAdapterDesc* a = state.Adapter(adapter);
        const RecordingDeviceTypeDesc* t = state.DeviceType(adapter, type);
        if (!a || !t)
            return;
        // A windowed device shares the desktop's mode. A full-screen one takes the display format
        // of the first full-screen pair whose back buffer format matches the parameters.
        if (parameters.Windowed)
        {
            displayFormat = a->desktop.Format;
            return;
        }
        for (const RecordingDeviceTypePair& p : t->deviceTypes)
            if (!p.windowed && p.backBufferFormat == parameters.BackBufferFormat)
            {
                displayFormat = p.displayFormat;
                return;
            }
    }

    // True for software and for mixed devices, whichever mode is active now: what software
    // processing allows must be available on a mixed device before it switches.
    bool SoftwareCapable() const
    {
        return (behavior &
                (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) != 0;
    }

    // Releases each binding and empties the vertex input. It has to run before the core is
    // destroyed or its implicit objects are replaced, because bindings do not release by
    // themselves and target 0 and the depth binding may still hold the old back buffer and depth
    // surface.
    void UnbindAll()
    {
        for (auto& [stage, binding] : textures)
            binding.Clear();
        textures.clear();
        for (StreamBinding& s : streams)
        {
            s.buffer.Clear();
            s.offset = s.stride = 0;
        }
        indices.Clear();
        declaration.Clear();
        fvf = 0;
        vertexShader.Clear();
        pixelShader.Clear();
        for (auto& rt : renderTargets)
            rt.Clear();
        depthStencil.Clear();
    }

    // Viewport and scissor over the whole of target 0, depth 0 to 1. Without a target both come
    // out empty.
    void FullViewport()
    {
        const RecordingSurface* rt = AsRecordingSurface(renderTargets[0].ptr);
        viewport = {0, 0, rt ? rt->Desc().Width : 0, rt ? rt->Desc().Height : 0, 0.0f, 1.0f};
        scissor = {0, 0, int32_t(viewport.Width), int32_t(viewport.Height)};
    }
};

// ---------------------------------------------------------------------------------------------
// Creation, destruction, reset

namespace
{
// Creates the swap chain and, if asked for, the depth surface from core.parameters, binds them and
// sets the viewport. The parameters must already be complete, since their sizes and formats are
// used unchecked. Existing pointers are overwritten, so DropImplicitObjects has to come first on a
// Reset.
void MakeImplicitObjects(const std::shared_ptr<RecordingState>& state, RecordingDeviceCore& core,
                         uint32_t deviceId)
{
    core.swapChain = new RecordingSwapChain(state, core.parameters, true);
    // The device's own hold on the swap chain, given back in DropImplicitObjects.
    core.swapChain->AddInternalRef();
    core.swapChain->TagResource(deviceId, D3DPOOL_DEFAULT);
    if (core.parameters.EnableAutoDepthStencil)
    {
        const D3DFORMAT f = core.parameters.AutoDepthStencilFormat;
        // The depth surface takes size and multisampling from the back buffer, so the two can be
        // used together.
        const D3DSURFACE_DESC desc{f,
                                   D3DRTYPE_SURFACE,
                                   D3DUSAGE_DEPTHSTENCIL,
                                   D3DPOOL_DEFAULT,
                                   core.parameters.MultiSampleType,
                                   core.parameters.MultiSampleQuality,
                                   core.parameters.BackBufferWidth,
                                   core.parameters.BackBufferHeight};
        // Only the two lockable depth formats make a surface that can be locked;
        // CreateDepthStencilSurface follows the same rule.
        core.autoDepth = new RecordingSurface(
            state, nullptr, desc, f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D32F_LOCKABLE, 0);
        core.autoDepth->AddInternalRef();
        core.autoDepth->TagResource(deviceId, D3DPOOL_DEFAULT);
    }
    // Target 0 has to be bound before FullViewport, which reads its size from there.
    core.renderTargets[0].Set(core.swapChain->BackBuffer(0));
    if (core.autoDepth)
        core.depthStencil.Set(core.autoDepth);
    core.FullViewport();
}

// Gives back the device's own references. The objects go away only when nobody else holds one, so
// UnbindAll is called first. Clearing the pointers makes a second call harmless.
void DropImplicitObjects(RecordingDeviceCore& core)
{
    if (core.autoDepth)
        core.autoDepth->ReleaseInternalRef();
    if (core.swapChain)
        core.swapChain->ReleaseInternalRef();
    core.autoDepth = nullptr;
    core.swapChain = nullptr;
}

// Returns the settable states to "never set". Viewport and scissor are left out because
// MakeImplicitObjects derives them again from the new back buffer.
void ResetStates(RecordingDeviceCore& core)
{
    core.renderStates.clear();
    core.stageStates.clear();
    core.samplerStates.clear();
    core.transforms.clear();
    core.material.reset();
    core.lights.clear();
    core.nPatchMode = 0;
    // A Reset between BeginScene and EndScene ends the scene; the program has to begin a new one
    // before it draws.
    core.inScene = false;
    // The registers are zeroed in place, since their number depends on caps and creation flags,
    // which a Reset does not change.
    std::fill(core.vertexF.begin(), core.vertexF.end(), 0.0f);
    std::fill(core.pixelF.begin(), core.pixelF.end(), 0.0f);
    std::fill(core.vertexI.begin(), core.vertexI.end(), 0);
    std::fill(core.pixelI.begin(), core.pixelI.end(), 0);
    std::fill(core.vertexB.begin(), core.vertexB.end(), 0);
    std::fill(core.pixelB.begin(), core.pixelB.end(), 0);
}
} // namespace

// Takes the parameters as given: unlike Reset it does not run CompletePresentParameters, so the
// creator must pass completed ones. The order matters: caps size the registers, and adapter, type
// and parameters are needed for the display format and the implicit objects.
RecordingDevice::RecordingDevice(std::shared_ptr<RecordingState> state, uint32_t adapter,
                                 D3DDEVTYPE type, HWND focusWindow, uint32_t behaviorFlags,
                                 const D3DPRESENT_PARAMETERS& parameters)
    : RecordingObject(std::move(state), "Device"), m_core(std::make_unique<RecordingDeviceCore>())
{
    StateLock lock(m_state->mutex);
    RecordingDeviceCore& c = *m_core;
    c.adapter = adapter;
    c.type = type;
    c.behavior = behaviorFlags;
    c.focusWindow = focusWindow ? focusWindow : parameters.hDeviceWindow;
    c.parameters = parameters;
    // An unknown adapter or type leaves the caps zeroed apart from the two fields set below.
    if (const RecordingDeviceTypeDesc* t = m_state->DeviceType(adapter, type))
        c.caps = t->caps;
    c.caps.DeviceType = type;
    c.caps.AdapterOrdinal = adapter;
    // A mixed device starts in hardware mode and goes to software only through
    // SetSoftwareVertexProcessing.
    c.softwareProcessing = (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;

    // Software vertex processing has 8192 float registers, so software and mixed devices get at
    // least that many (32768 floats). A hardware device gets what its caps say: 256 registers make
    // 1024 floats.
    const uint32_t vertexRegisters = c.SoftwareCapable()
                                         ? std::max(8192u, c.caps.MaxVertexShaderConst)
                                         : c.caps.MaxVertexShaderConst;
    c.vertexF.assign(size_t(vertexRegisters) * 4, 0.0f);
    c.pixelF.assign(size_t(PixelFloatRegisters(c.caps.PixelShaderVersion)) * 4, 0.0f);
    c.vertexI.assign(kIntRegisters * 4, 0);
    c.pixelI.assign(kIntRegisters * 4, 0);
    c.vertexB.assign(kBoolRegisters, 0);
    c.pixelB.assign(kBoolRegisters, 0);

    c.FindDisplayFormat(*m_state);
    MakeImplicitObjects(m_state, c, Id());
    // The shared state keeps a plain pointer without a reference; the destructor takes it out
    // again.
    m_state->devices.push_back(this);
}

// Everything held through internal references is given back here under the lock, as neither
// Binding nor the core does it on destruction. m_state belongs to the base object and so is still
// alive in this body.
RecordingDevice::~RecordingDevice()
{
    StateLock lock(m_state->mutex);
    m_core->UnbindAll();
    DropImplicitObjects(*m_core);
    // Drops a level left over for this device, so the map holds no entry for a device that is
    // gone.
    m_state->cooperativeLevels.erase(Id());
    auto& devices = m_state->devices;
    devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
}

// Puts the device into a lost or not-reset state, or back to normal. It opens no RecordingCall,
// unlike the Direct3D methods.
void RecordingDevice::SetCooperativeLevel(HRESULT level)
{
    StateLock lock(m_state->mutex);
    // Normal is stored as the absence of an entry. Present only looks whether an entry exists, so
    // a stored D3D_OK would make it report a lost device.
    if (level == D3D_OK)
        m_state->cooperativeLevels.erase(Id());
    else
        m_state->cooperativeLevels[Id()] = level;
}

// Returns the stored level, with no entry meaning D3D_OK. This is how a program tells a device
// that is still lost from one that is ready for Reset; Present gives the same answer for both.
HRESULT RecordingDevice::TestCooperativeLevel()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "TestCooperativeLevel");
    // Any non-zero result from Injected() stands in for the call's own answer and skips its checks
    // and effects. Zero lets the call go on.
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    auto it = m_state->cooperativeLevels.find(Id());
    return call.Return(it == m_state->cooperativeLevels.end() ? D3D_OK : it->second);
}

// Hands out the caps as adjusted in the constructor, with this device's own type and adapter
// number.
HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetDeviceCaps");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!caps)
        return call.Return(D3DERR_INVALIDCALL);
    *caps = m_core->caps;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                                   IDirect3DSwapChain9** swapChain)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateAdditionalSwapChain");
    call.Arg(ParametersText(parameters));
    // The output is nulled before anything can fail, so a caller that ignores the result does not
    // see a stale pointer. The other creation calls for resources, declarations and shaders do the
    // same.
    if (swapChain)
        *swapChain = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!parameters || !swapChain)
        return call.Return(D3DERR_INVALIDCALL);
    // Completes the caller's structure in place. The last argument is true here and false in
    // Reset, which completes the implicit swap chain's parameters.
    if (HRESULT hr = CompletePresentParameters(*m_state, m_core->adapter, m_core->type,
                                               m_core->focusWindow, *parameters, true))
        return call.Return(hr);
    auto* chain = new RecordingSwapChain(m_state, *parameters, false);
    // Tags the chain as a default-pool object of this device, so Reset takes it into account when
    // it looks for objects still held.
    chain->TagResource(Id(), D3DPOOL_DEFAULT);
    *swapChain = chain;
    return call.Return(D3D_OK);
}

// Rebuilds the back buffer and depth surface and forgets states and bindings. Every check comes
// before the first change, so a refused Reset leaves the old objects in place; but it also marks
// the device as not reset, and Present then fails until a Reset succeeds.
HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "Reset");
    call.Arg(ParametersText(parameters));
    auto& levels = m_state->cooperativeLevels;
    auto level = levels.find(Id());
    // While the device is lost no Reset can work, and an injected result is not even asked for.
    // The level has to leave D3DERR_DEVICELOST first, through SetCooperativeLevel.
    if (level != levels.end() && level->second == D3DERR_DEVICELOST)
        return call.Return(D3DERR_DEVICELOST);

    // Stores the level that a failed Reset leaves behind. D3DERR_DEVICELOST stays as it is; any
    // other failure, such as D3DERR_INVALIDCALL for null parameters, becomes
    // D3DERR_DEVICENOTRESET, while the caller still gets the original code.
    auto fail = [&](HRESULT hr)
    {
        levels[Id()] = hr == D3DERR_DEVICELOST ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
        return call.Return(hr);
    };
    if (HRESULT hr = call.Injected())
        return fail(hr);
    if (!parameters)
        return fail(D3DERR_INVALIDCALL);

    // Every default-pool resource of this device must be released by its holders first.
    for (RecordingObject* o : m_state->live)
        if (o->DeviceId() == Id() && o->ResourcePool() == D3DPOOL_DEFAULT && !o->Container() &&
            o->RefCount() > 0)
            return fail(D3DERR_INVALIDCALL);

    // Works on a copy, so that the device's parameters change only once everything was accepted.
    // The caller's structure receives the completed values on failure too.
    D3DPRESENT_PARAMETERS pp = *parameters;
    if (HRESULT hr = CompletePresentParameters(*m_state, m_core->adapter, m_core->type,
                                               m_core->focusWindow, pp, false))
    {
        *parameters = pp;
        return fail(hr);
    }
    *parameters = pp;
    // Only the device's copy gets the focus window filled in. The caller's structure was written
    // above and keeps its null.
    if (!pp.hDeviceWindow)
        pp.hDeviceWindow = m_core->focusWindow;

    // Bindings go first, then the device's own references, then the states. The new parameters
    // must be stored before the display format is looked up and the new objects are made from
    // them.
    m_core->UnbindAll();
    DropImplicitObjects(*m_core);
    ResetStates(*m_core);
    m_core->parameters = pp;
    m_core->FindDisplayFormat(*m_state);
    MakeImplicitObjects(m_state, *m_core, Id());
    ++m_core->resetCount;
    // Only now does the device count as usable again, also when it was D3DERR_DEVICENOTRESET
    // before.
    levels.erase(Id());
    return call.Return(D3D_OK);
}

// Counts a frame; no pixels are moved.
HRESULT RecordingDevice::Present(const RECT* sourceRect, const RECT* destRect,
                                 HWND destWindowOverride, const void* dirtyRegion)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "Present");
    call.Arg(RectText(sourceRect))
        .Arg(RectText(destRect))
        .Arg(PointerText(destWindowOverride))
        .Arg(PointerText(dirtyRegion));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Only the presentation of the whole back buffer into the device's own window is accepted; any
    // rectangle, other window or dirty region is refused.
    if (sourceRect || destRect || destWindowOverride || dirtyRegion)
        return call.Return(D3DERR_INVALIDCALL);
    // Any stored level answers D3DERR_DEVICELOST, even D3DERR_DEVICENOTRESET; TestCooperativeLevel
    // tells them apart. Such a present is not counted.
    if (m_state->cooperativeLevels.count(Id()))
        return call.Return(D3DERR_DEVICELOST);
    ++m_core->presentCount;
    return call.Return(D3D_OK);
}

// ---------------------------------------------------------------------------------------------
// Resources

namespace
{
// Checks shared by the texture kinds; D3D_OK when the texture may be made.
HRESULT CheckTexture(const RecordingState& state, const RecordingDeviceCore& core,
                     D3DRESOURCETYPE type, uint32_t width, uint32_t height, uint32_t depth,
                     uint32_t& levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool)
{
    // Levels is both input and output: a 0 is replaced by the full chain's length, and the caller
    // creates the texture with that value.
    if (width == 0 || height == 0 || depth == 0 || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if (width > core.caps.MaxTextureWidth || height > core.caps.MaxTextureHeight ||
        depth > core.caps.MaxTextureWidth)
        return D3DERR_INVALIDCALL;
    // Dynamic textures cannot be managed, and render targets and depth textures exist in the
    // default pool only, as in Direct3D 9.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    // Scratch textures are never used by the device, so its format support and its power-of-two
    // and square limits do not apply to them. The general size limits above still do.
    if (pool != D3DPOOL_SCRATCH)
    {
        const RecordingDeviceTypeDesc* t = state.DeviceType(core.adapter, core.type);
        const D3DFORMAT display = core.displayFormat;
        // Only these three usages go into the format query; other flags are passed over.
        const uint32_t checked =
            usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC);
        if (!t || !FormatSupported(*t, display, checked, type, format))
            return D3DERR_INVALIDCALL;
        if ((core.caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
            !(std::has_single_bit(width) && std::has_single_bit(height) &&
              std::has_single_bit(depth)))
            return D3DERR_INVALIDCALL;
        if ((core.caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height)
            return D3DERR_INVALIDCALL;
    }
    // The format must have a known size, and depth formats and depth usage must come together: one
    // without the other is refused.
    if (D3DFormatBitsPerPixel(format) == 0 ||
        D3DFormatIsDepthStencil(format) != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0))
        return D3DERR_INVALIDCALL;
    // More levels than the chain down to 1 x 1 are refused: a 256 x 256 texture may have at most
    // 9.
    const uint32_t maxLevels = MaxLevels(width, height, depth);
    if (levels == 0)
        levels = maxLevels;
    if (levels > maxLevels)
        return D3DERR_INVALIDCALL;
    // Sums all levels in 64 bits so that large sizes cannot wrap. Sides stop at 1 while the others
    // still shrink. Without pitch padding, a full 256 x 256 chain of 4-byte texels takes 349524
    // bytes, and a cube of that edge six times as much, 2097144.
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < levels; ++i)
        bytes += SurfaceBytes(format, std::max(1u, width >> i), std::max(1u, height >> i),
                              state.desc.surfacePitchPadding) *
                 std::max(1u, depth >> i);
    if (type == D3DRTYPE_CUBETEXTURE)
        bytes *= 6;
    if (bytes > state.desc.maxResourceBytes)
        return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED ? D3DERR_OUTOFVIDEOMEMORY
                                                                  : E_OUTOFMEMORY;
    return D3D_OK;
}

// Chooses the code for a resource over the size limit: default and managed resources are charged
// to video memory, system memory and scratch ones to main memory.
HRESULT OutOfMemory(D3DPOOL pool)
{
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED ? D3DERR_OUTOFVIDEOMEMORY
                                                              : E_OUTOFMEMORY;
}
} // namespace

// The levels go into the record as the caller gave them, before CheckTexture turns a 0 into the
// real count. The caller takes over the new texture, and a failed call creates none.
HRESULT RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                       uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DTexture9** texture)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateTexture");
    call.Arg(width)
        .Arg(height)
        .Arg(levels)
        .Arg(UsageText(usage))
        .Arg(FormatText(format))
        .Arg(PoolText(pool));
    if (texture)
        *texture = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!texture)
        return call.Return(D3DERR_INVALIDCALL);
    if (HRESULT hr = CheckTexture(*m_state, *m_core, D3DRTYPE_TEXTURE, width, height, 1, levels,
                                  usage, format, pool))
        return call.Return(hr);
    auto* t = new RecordingTexture(m_state, width, height, levels, usage, format, pool);
    // The tag carries the device's id and the pool. Reset uses both to find default-pool objects
    // that would block it.
    t->TagResource(Id(), pool);
    *texture = t;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth,
                                             uint32_t levels, uint32_t usage, D3DFORMAT format,
                                             D3DPOOL pool, IDirect3DVolumeTexture9** texture)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateVolumeTexture");
    call.Arg(width)
        .Arg(height)
        .Arg(depth)
        .Arg(levels)
        .Arg(UsageText(usage))
        .Arg(FormatText(format))
        .Arg(PoolText(pool));
    if (texture)
        *texture = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Volume textures cannot be render targets or depth buffers, so these usages are refused
    // before the shared checks.
    if (!texture || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return call.Return(D3DERR_INVALIDCALL);
    if (HRESULT hr = CheckTexture(*m_state, *m_core, D3DRTYPE_VOLUMETEXTURE, width, height, depth,
                                  levels, usage, format, pool))
        return call.Return(hr);
    auto* t =
        new RecordingVolumeTexture(m_state, width, height, depth, levels, usage, format, pool);
    t->TagResource(Id(), pool);
    *texture = t;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage,
                                           D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DCubeTexture9** texture)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateCubeTexture");
    call.Arg(edgeLength)
        .Arg(levels)
        .Arg(UsageText(usage))
        .Arg(FormatText(format))
        .Arg(PoolText(pool));
    if (texture)
        *texture = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!texture)
        return call.Return(D3DERR_INVALIDCALL);
    // The edge serves as width and height, so a square-only limit is met by itself. The cube type
    // makes CheckTexture count six faces.
    if (HRESULT hr = CheckTexture(*m_state, *m_core, D3DRTYPE_CUBETEXTURE, edgeLength, edgeLength,
                                  1, levels, usage, format, pool))
        return call.Return(hr);
    auto* t = new RecordingCubeTexture(m_state, edgeLength, levels, usage, format, pool);
    t->TagResource(Id(), pool);
    *texture = t;
    return call.Return(D3D_OK);
}

// Checks for itself instead of using CheckTexture, as a buffer has no format or levels.
HRESULT RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                            D3DPOOL pool, IDirect3DVertexBuffer9** buffer)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateVertexBuffer");
    call.Arg(length).Arg(UsageText(usage)).Arg(HexText(fvf)).Arg(PoolText(pool));
    if (buffer)
        *buffer = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!buffer || length == 0 || pool > D3DPOOL_SCRATCH ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return call.Return(D3DERR_INVALIDCALL);
    // A vertex format code is optional. If given, it must describe a vertex and the buffer must
    // hold at least one: position with diffuse colour takes 16 bytes, so a length of 12 is
    // refused.
    if (fvf && (D3DFVFVertexSize(fvf) == 0 || length < D3DFVFVertexSize(fvf)))
        return call.Return(D3DERR_INVALIDCALL);
    if (length > m_state->desc.maxResourceBytes)
        return call.Return(OutOfMemory(pool));
    auto* b = new RecordingVertexBuffer(m_state, length, usage, fvf, pool);
    b->TagResource(Id(), pool);
    *buffer = b;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format,
                                           D3DPOOL pool, IDirect3DIndexBuffer9** buffer)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateIndexBuffer");
    call.Arg(length).Arg(UsageText(usage)).Arg(FormatText(format)).Arg(PoolText(pool));
    if (buffer)
        *buffer = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Only 16- and 32-bit indices exist. DrawIndexedPrimitive relies on this when it treats
    // whatever is not INDEX32 as 2 bytes wide.
    if (!buffer || length == 0 || pool > D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return call.Return(D3DERR_INVALIDCALL);
    if (length > m_state->desc.maxResourceBytes)
        return call.Return(OutOfMemory(pool));
    auto* b = new RecordingIndexBuffer(m_state, length, usage, format, pool);
    b->TagResource(Id(), pool);
    *buffer = b;
    return call.Return(D3D_OK);
}

// Makes a depth surface in the default pool outside the automatic one. It is not bound here; that
// takes SetDepthStencilSurface.
HRESULT RecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height,
                                                   D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multiSample,
                                                   uint32_t multiSampleQuality, bool discard,
                                                   IDirect3DSurface9** surface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateDepthStencilSurface");
    call.Arg(width)
        .Arg(height)
        .Arg(FormatText(format))
        .Arg(static_cast<uint32_t>(multiSample))
        .Arg(multiSampleQuality)
        .Arg(discard);
    if (surface)
        *surface = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // The device type may be unknown, so t is tested before it is used for the format and
    // multisample queries.
    const RecordingDeviceTypeDesc* t = m_state->DeviceType(m_core->adapter, m_core->type);
    if (!surface || width == 0 || height == 0 || !t || !D3DFormatIsDepthStencil(format) ||
        !FormatSupported(*t, m_core->displayFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                         format))
        return call.Return(D3DERR_INVALIDCALL);
    // The number of quality levels for this format and sample count; 0 means the combination is
    // not supported. Quality counts from 0, so with 2 levels only 0 and 1 are valid.
    const uint32_t levels = MultiSampleLevels(*t, format, multiSample);
    if (multiSample > D3DMULTISAMPLE_16_SAMPLES || levels == 0 || multiSampleQuality >= levels)
        return call.Return(D3DERR_INVALIDCALL);
    if (SurfaceBytes(format, width, height, m_state->desc.surfacePitchPadding) >
        m_state->desc.maxResourceBytes)
        return call.Return(D3DERR_OUTOFVIDEOMEMORY);
    const D3DSURFACE_DESC desc{format,
                               D3DRTYPE_SURFACE,
                               D3DUSAGE_DEPTHSTENCIL,
                               D3DPOOL_DEFAULT,
                               multiSample,
                               multiSampleQuality,
                               width,
                               height};
    // A surface in an ordinary depth format cannot be locked, so its contents stay out of the
    // program's reach.
    auto* s = new RecordingSurface(m_state, nullptr, desc,
                                   format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE);
    s->TagResource(Id(), D3DPOOL_DEFAULT);
    *surface = s;
    return call.Return(D3D_OK);
}

// Makes a surface that is neither a render target nor part of a texture, in any pool but the
// managed one. Depth and index formats are refused, and the surface can be locked in every pool.
HRESULT RecordingDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height,
                                                     D3DFORMAT format, D3DPOOL pool,
                                                     IDirect3DSurface9** surface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateOffscreenPlainSurface");
    call.Arg(width).Arg(height).Arg(FormatText(format)).Arg(PoolText(pool));
    if (surface)
        *surface = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!surface || width == 0 || height == 0 || pool == D3DPOOL_MANAGED ||
        pool > D3DPOOL_SCRATCH || D3DFormatBitsPerPixel(format) == 0 ||
        D3DFormatIsDepthStencil(format) || format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32)
        return call.Return(D3DERR_INVALIDCALL);
    if (SurfaceBytes(format, width, height, m_state->desc.surfacePitchPadding) >
        m_state->desc.maxResourceBytes)
        return call.Return(OutOfMemory(pool));
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width,
                               height};
    auto* s = new RecordingSurface(m_state, nullptr, desc, true);
    s->TagResource(Id(), pool);
    *surface = s;
    return call.Return(D3D_OK);
}

// Copies a rectangle from a system memory surface to a default-pool surface of the same format,
// without scaling. A null rectangle means the whole source, a null point the top left corner of
// the destination.
HRESULT RecordingDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                                       IDirect3DSurface9* dest, const POINT* destPoint)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "UpdateSurface");
    call.Arg(ObjectText(source))
        .Arg(RectText(sourceRect))
        .Arg(ObjectText(dest))
        .Arg(PointText(destPoint));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    RecordingSurface* src = AsRecordingSurface(source);
    RecordingSurface* dst = AsRecordingSurface(dest);
    if (!src || !dst || src == dst || src->IsLocked() || dst->IsLocked())
        return call.Return(D3DERR_INVALIDCALL);
    const D3DSURFACE_DESC& sd = src->Desc();
    const D3DSURFACE_DESC& dd = dst->Desc();
    if (sd.Pool != D3DPOOL_SYSTEMMEM || dd.Pool != D3DPOOL_DEFAULT || sd.Format != dd.Format ||
        sd.MultiSampleType != D3DMULTISAMPLE_NONE || D3DFormatIsDepthStencil(sd.Format))
        return call.Return(D3DERR_INVALIDCALL);
    RECT r = sourceRect ? *sourceRect : RECT{0, 0, int32_t(sd.Width), int32_t(sd.Height)};
    const POINT p = destPoint ? *destPoint : POINT{0, 0};
    // Once left and top are known to be at least 0 and below right and bottom, the casts to
    // unsigned cannot wrap. The sums with the destination point are done in 64 bits for the same
    // reason. Empty rectangles are refused.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        uint32_t(r.right) > sd.Width || uint32_t(r.bottom) > sd.Height || p.x < 0 || p.y < 0 ||
        int64_t(p.x) + (r.right - r.left) > int64_t(dd.Width) ||
        int64_t(p.y) + (r.bottom - r.top) > int64_t(dd.Height))
        return call.Return(D3DERR_INVALIDCALL);
    const D3DFORMAT f = sd.Format;
    const bool blocks = D3DFormatIsBlockCompressed(f);
    // Compressed texels exist only as 4 x 4 blocks. The OR of the four values is a multiple of 4
    // exactly when each of them is, as none is negative. Right and bottom need no alignment, since
    // the size is rounded up.
    if (blocks && ((r.left | r.top | p.x | p.y) % 4 != 0))
        return call.Return(D3DERR_INVALIDCALL);
    // From here on everything counts in units: blocks of 4 x 4 texels for compressed formats,
    // single pixels for others. The pitch is then the bytes of one row of units.
    const uint32_t unit = blocks ? 4 : 1;
    const size_t unitBytes = blocks ? D3DFormatBlockBytes(f) : D3DFormatBitsPerPixel(f) / 8;
    // DXT1 example with 8-byte blocks: a rectangle from (8, 4) to (14, 8) gives (6 + 3) / 4 = 2
    // columns and (4 + 3) / 4 = 1 row. The source offset is 1 pitch plus 2 * 8 = 16 bytes, and 16
    // bytes are copied.
    const uint32_t columns = (uint32_t(r.right - r.left) + unit - 1) / unit;
    const uint32_t rows = (uint32_t(r.bottom - r.top) + unit - 1) / unit;
    for (uint32_t y = 0; y < rows; ++y)
    {
        const size_t from =
            (size_t(r.top) / unit + y) * src->Pitch() + size_t(r.left) / unit * unitBytes;
        const size_t to = (size_t(p.y) / unit + y) * dst->Pitch() + size_t(p.x) / unit * unitBytes;
        std::memcpy(dst->Bytes().data() + to, src->Bytes().data() + from, columns * unitBytes);
    }
    return call.Return(D3D_OK);
}

// Copies a whole render target to a system memory surface. Neither scaling nor conversion happens,
// so format and size must be equal and the target must not be multisampled.
HRESULT RecordingDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                             IDirect3DSurface9* destSurface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetRenderTargetData");
    call.Arg(ObjectText(renderTarget)).Arg(ObjectText(destSurface));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    RecordingSurface* src = AsRecordingSurface(renderTarget);
    RecordingSurface* dst = AsRecordingSurface(destSurface);
    if (!src || !dst || src == dst || src->IsLocked() || dst->IsLocked())
        return call.Return(D3DERR_INVALIDCALL);
    const D3DSURFACE_DESC& sd = src->Desc();
    const D3DSURFACE_DESC& dd = dst->Desc();
    if (!(sd.Usage & D3DUSAGE_RENDERTARGET) || sd.Pool != D3DPOOL_DEFAULT ||
        dd.Pool != D3DPOOL_SYSTEMMEM || sd.Format != dd.Format || sd.Width != dd.Width ||
        sd.Height != dd.Height || sd.MultiSampleType != D3DMULTISAMPLE_NONE)
        return call.Return(D3DERR_INVALIDCALL);
    // Copies row by row because the two surfaces may have different pitches; only the bytes that
    // hold pixels are taken, never the padding.
    const size_t rowBytes = D3DFormatRowBytes(sd.Format, sd.Width);
    for (uint32_t y = 0; y < D3DFormatRowCount(sd.Format, sd.Height); ++y)
        std::memcpy(dst->Bytes().data() + size_t(y) * dst->Pitch(),
                    src->Bytes().data() + size_t(y) * src->Pitch(), rowBytes);
    return call.Return(D3D_OK);
}

namespace
{
// True for a non-empty rectangle within the given size. StretchRect depends on the "non-empty"
// part, as it divides by the destination's width and height.
bool RectInside(const RECT& r, uint32_t width, uint32_t height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           uint32_t(r.right) <= width && uint32_t(r.bottom) <= height;
}
} // namespace

HRESULT RecordingDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                     IDirect3DSurface9* dest, const RECT* destRect,
                                     D3DTEXTUREFILTERTYPE filter)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "StretchRect");
    call.Arg(ObjectText(source))
        .Arg(RectText(sourceRect))
        .Arg(ObjectText(dest))
        .Arg(RectText(destRect))
        .Arg(uint32_t(filter));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    RecordingSurface* src = AsRecordingSurface(source);
    RecordingSurface* dst = AsRecordingSurface(dest);
    // Linear filtering is accepted, but the copy below takes the nearest texel whatever filter was
    // named.
    if (!src || !dst || src == dst || src->IsLocked() || dst->IsLocked() ||
        (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR))
        return call.Return(D3DERR_INVALIDCALL);
    const D3DSURFACE_DESC& sd = src->Desc();
    const D3DSURFACE_DESC& dd = dst->Desc();
    const RECT s = sourceRect ? *sourceRect : RECT{0, 0, int32_t(sd.Width), int32_t(sd.Height)};
    const RECT d = destRect ? *destRect : RECT{0, 0, int32_t(dd.Width), int32_t(dd.Height)};
    // Both surfaces must be in the default pool and share one format, so pixels can be copied as
    // raw bytes. Compressed formats are out, since a single texel has no bytes of its own.
    if (sd.Pool != D3DPOOL_DEFAULT || dd.Pool != D3DPOOL_DEFAULT || sd.Format != dd.Format ||
        D3DFormatIsBlockCompressed(sd.Format) || !RectInside(s, sd.Width, sd.Height) ||
        !RectInside(d, dd.Width, dd.Height))
        return call.Return(D3DERR_INVALIDCALL);
    // Depth surfaces can only be copied whole and at equal size: even a rectangle that covers
    // everything is refused.
    if (D3DFormatIsDepthStencil(sd.Format) &&
        (sourceRect || destRect || sd.Width != dd.Width || sd.Height != dd.Height))
        return call.Return(D3DERR_INVALIDCALL);
    // Nearest texel per destination pixel.
    const size_t bytes = D3DFormatBitsPerPixel(sd.Format) / 8;
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    const int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    for (int32_t y = 0; y < dh; ++y)
    {
        // Maps the middle of the destination row to a source row. Shrinking 4 rows to 2 takes rows
        // (0 + 2) / 2 = 1 and (4 + 2) / 2 = 3; growing 2 to 4 takes 0, 0, 1, 1. The result stays
        // below sh, and the 64-bit product cannot overflow.
        const int32_t sy = s.top + int32_t((int64_t(y) * sh + sh / 2) / dh);
        for (int32_t x = 0; x < dw; ++x)
        {
            const int32_t sx = s.left + int32_t((int64_t(x) * sw + sw / 2) / dw);
            std::memcpy(dst->Bytes().data() + size_t(d.top + y) * dst->Pitch() +
                            size_t(d.left + x) * bytes,
                        src->Bytes().data() + size_t(sy) * src->Pitch() + size_t(sx) * bytes,
                        bytes);
        }
    }
    return call.Return(D3D_OK);
}

// ---------------------------------------------------------------------------------------------
// Render targets and frames

HRESULT RecordingDevice::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetRenderTarget");
    call.Arg(index).Arg(ObjectText(surface));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // At least one target is available even if the caps say 0, and never more than the array
    // holds.
    const uint32_t limit =
        std::min(kMaxRenderTargets, std::max(1u, m_core->caps.NumSimultaneousRTs));
    // Target 0 can be replaced but not removed; the others may be unbound with null.
    if (index >= limit || (index == 0 && !surface))
        return call.Return(D3DERR_INVALIDCALL);
    RecordingSurface* s = AsRecordingSurface(surface);
    // A surface that AsRecordingSurface does not recognise is refused along with one that was not
    // made as a render target, so later casts of bound targets give a usable pointer.
    if (surface && (!s || !(s->Desc().Usage & D3DUSAGE_RENDERTARGET)))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->renderTargets[index].Set(surface);
    // A new target 0 resets viewport and scissor to its full size, so a program must set its own
    // after this call. Other targets leave them alone.
    if (index == 0)
        m_core->FullViewport();
    return call.Return(D3D_OK);
}

// The bound is the array's size, not the smaller limit of SetRenderTarget: an index that cannot be
// bound on this device gives D3DERR_NOTFOUND like any empty slot.
HRESULT RecordingDevice::GetRenderTarget(uint32_t index, IDirect3DSurface9** surface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetRenderTarget");
    call.Arg(index);
    if (surface)
        *surface = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!surface || index >= kMaxRenderTargets)
        return call.Return(D3DERR_INVALIDCALL);
    RecordingObject* rec = m_core->renderTargets[index].rec;
    if (!rec)
        return call.Return(D3DERR_NOTFOUND);
    // The caller receives a reference of its own and must release it. One that is never released
    // can make a later Reset fail.
    rec->AddCallerRef();
    *surface = m_core->renderTargets[index].ptr;
    return call.Return(D3D_OK);
}

// Null is allowed and unbinds the depth buffer; Clear then refuses to clear depth or stencil. The
// viewport does not change.
HRESULT RecordingDevice::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetDepthStencilSurface");
    call.Arg(ObjectText(surface));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    RecordingSurface* s = AsRecordingSurface(surface);
    if (surface && (!s || !(s->Desc().Usage & D3DUSAGE_DEPTHSTENCIL)))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->depthStencil.Set(surface);
    return call.Return(D3D_OK);
}

// Like GetRenderTarget, it returns D3DERR_NOTFOUND for an empty binding and otherwise adds a
// reference that the caller must release.
HRESULT RecordingDevice::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetDepthStencilSurface");
    if (surface)
        *surface = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!surface)
        return call.Return(D3DERR_INVALIDCALL);
    RecordingObject* rec = m_core->depthStencil.rec;
    if (!rec)
        return call.Return(D3DERR_NOTFOUND);
    rec->AddCallerRef();
    *surface = m_core->depthStencil.ptr;
    return call.Return(D3D_OK);
}

// Scenes do not nest: a second begin without an end is refused and leaves the open scene as it is.
// Clears and state changes work outside a scene, draws do not.
HRESULT RecordingDevice::BeginScene()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "BeginScene");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (m_core->inScene)
        return call.Return(D3DERR_INVALIDCALL);
    m_core->inScene = true;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::EndScene()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "EndScene");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!m_core->inScene)
        return call.Return(D3DERR_INVALIDCALL);
    m_core->inScene = false;
    return call.Return(D3D_OK);
}

// Fills the bound colour targets in memory. Depth and stencil clears are checked for validity but
// store nothing.
HRESULT RecordingDevice::Clear(uint32_t rectCount, const D3DRECT* rects, uint32_t flags,
                               D3DCOLOR color, float z, uint32_t stencil)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "Clear");
    std::string rectText = "[";
    // The record lists at most eight rectangles and marks a longer list with dots, which keeps its
    // text short.
    for (uint32_t i = 0; rects && i < rectCount && i < 8; ++i)
        rectText += (i ? "; " : "") + std::to_string(rects[i].x1) + " " +
                    std::to_string(rects[i].y1) + " " + std::to_string(rects[i].x2) + " " +
                    std::to_string(rects[i].y2);
    rectText += rects && rectCount > 8 ? "; ...]" : "]";
    call.Arg(rectCount)
        .Arg(rects ? rectText : "null")
        .Arg(ClearText(flags))
        .Arg(HexText(color))
        .Arg(z)
        .Arg(stencil);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Count and pointer must agree: both given or both absent. Only the target, depth and stencil
    // bits (1, 2 and 4) may be set. The depth test is written with a negation so that NaN fails it
    // too.
    if ((rectCount > 0) != (rects != nullptr) || (flags & ~7u) || !(z >= 0.0f && z <= 1.0f))
        return call.Return(D3DERR_INVALIDCALL);
    const RecordingSurface* depth = AsRecordingSurface(m_core->depthStencil.ptr);
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth)
        return call.Return(D3DERR_INVALIDCALL);
    // Depth is known to be non-null here, because the check before refuses a stencil clear without
    // a depth surface.
    if ((flags & D3DCLEAR_STENCIL) && D3DFormatStencilBits(depth->Desc().Format) == 0)
        return call.Return(D3DERR_INVALIDCALL);

    if (flags & D3DCLEAR_TARGET)
    {
        const D3DVIEWPORT9& vp = m_core->viewport;
        for (auto& binding : m_core->renderTargets)
        {
            RecordingSurface* rt = AsRecordingSurface(binding.ptr);
            if (!rt)
                continue;
            uint32_t bytes = 0;
            const uint32_t value = PackColour(rt->Desc().Format, color, bytes);
            if (bytes == 0)
                continue;
            // Clips one rectangle to the viewport and to this target, then writes it pixel by
            // pixel. With a viewport from 100 to 300, a rectangle from 50 to 150 fills 100 to 149.
            // If nothing is left, the loops do not run. The arithmetic is in 64 bits, so viewport
            // edges cannot wrap.
            auto fill = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2)
            {
                x1 = std::max<int64_t>(x1, vp.X);
                y1 = std::max<int64_t>(y1, vp.Y);
                x2 = std::min<int64_t>({x2, int64_t(vp.X) + vp.Width, rt->Desc().Width});
                y2 = std::min<int64_t>({y2, int64_t(vp.Y) + vp.Height, rt->Desc().Height});
                for (int64_t y = y1; y < y2; ++y)
                    for (int64_t x = x1; x < x2; ++x)
                        std::memcpy(rt->Bytes().data() + size_t(y) * rt->Pitch() +
                                        size_t(x) * bytes,
                                    &value, bytes);
            };
            // No rectangles means the whole target, which the clipping still narrows to the
            // viewport.
            if (rectCount == 0)
                fill(0, 0, rt->Desc().Width, rt->Desc().Height);
            for (uint32_t i = 0; i < rectCount; ++i)
                fill(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
        }
    }
    return call.Return(D3D_OK);
}

// ---------------------------------------------------------------------------------------------
// Fixed-function state

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetTransform");
    call.Arg(TransformText(state)).Arg(MatrixText(matrix));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!matrix || !ValidTransform(state))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->transforms[state] = *matrix;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetViewport");
    call.Arg(ViewportText(viewport));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const RecordingSurface* rt = AsRecordingSurface(m_core->renderTargets[0].ptr);
    // The viewport must be non-empty and lie inside target 0. The sums are in 64 bits so that a
    // large X with a large Width cannot wrap around and pass. The negated range tests also reject
    // NaN; MinZ above MaxZ is accepted.
    if (!viewport || !rt || viewport->Width == 0 || viewport->Height == 0 ||
        uint64_t(viewport->X) + viewport->Width > rt->Desc().Width ||
        uint64_t(viewport->Y) + viewport->Height > rt->Desc().Height ||
        !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f) ||
        !(viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->viewport = *viewport;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL9* material)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetMaterial");
    call.Arg(MaterialText(material));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!material)
        return call.Return(D3DERR_INVALIDCALL);
    m_core->material = *material;
    return call.Return(D3D_OK);
}

// Any index is possible, since the lights live in a map. Types outside point, spot and directional
// are refused.
HRESULT RecordingDevice::SetLight(uint32_t index, const D3DLIGHT9* light)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetLight");
    call.Arg(index).Arg(LightText(light));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return call.Return(D3DERR_INVALIDCALL);
    // A new entry starts switched off. For an existing one only the description changes, so a
    // light that was on stays on.
    m_core->lights[index].light = *light;
    return call.Return(D3D_OK);
}

// Switches a light on or off, also one that SetLight never described; that one is created first,
// even when the call switches it off.
HRESULT RecordingDevice::LightEnable(uint32_t index, bool enable)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "LightEnable");
    call.Arg(index).Arg(enable);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    auto it = m_core->lights.find(index);
    if (it == m_core->lights.end())
    {
        // A light never set is the default one: white, directional, pointing along +z.
        LightSlot slot{};
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1, 1, 1, 0};
        slot.light.Direction = {0, 0, 1};
        it = m_core->lights.emplace(index, slot).first;
    }
    it->second.enabled = enable;
    return call.Return(D3D_OK);
}

// Only the state's number is checked, against the table of known names; the value is stored as it
// is, without a range check.
HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetRenderState");
    call.Arg(RenderStateText(state)).Arg(value);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!D3DRenderStateName(state))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->renderStates[state] = value;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetTexture");
    call.Arg(stage).Arg(ObjectText(texture));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Accepts the stages of ValidSampler and refuses textures that are not recording objects,
    // which the binding could not hold a reference to.
    if (!ValidSampler(stage) || (texture && !AsRecordingObject(texture)))
        return call.Return(D3DERR_INVALIDCALL);
    if (texture)
        m_core->textures[stage].Set(texture);
    else if (auto it = m_core->textures.find(stage); it != m_core->textures.end())
    {
        // The reference must be released before the entry is erased, as erasing alone would leak
        // it. Unbinding an empty stage is no error.
        it->second.Clear();
        m_core->textures.erase(it);
    }
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                              uint32_t value)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetTextureStageState");
    call.Arg(stage).Arg(StageStateText(type)).Arg(value);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Texture stages end at 8, while textures and sampler states reach up to the 16 pixel samplers
    // and the vertex samplers.
    if (stage >= kMaxStages || !D3DTextureStageStateName(type))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->stageStates[{stage, type}] = value;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetSamplerState");
    call.Arg(sampler).Arg(SamplerStateText(type)).Arg(value);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!ValidSampler(sampler) || !D3DSamplerStateName(type))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->samplerStates[{sampler, type}] = value;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetScissorRect(const RECT* rect)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetScissorRect");
    call.Arg(RectText(rect));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // An empty rectangle is allowed here, unlike for copies. It is not compared with the render
    // target's size.
    if (!rect || rect->left < 0 || rect->top < 0 || rect->left > rect->right ||
        rect->top > rect->bottom)
        return call.Return(D3DERR_INVALIDCALL);
    m_core->scissor = *rect;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::GetScissorRect(RECT* rect)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetScissorRect");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!rect)
        return call.Return(D3DERR_INVALIDCALL);
    *rect = m_core->scissor;
    return call.Return(D3D_OK);
}

// Takes the plane's four coefficients. They go into the record one by one, and a null plane is
// recorded by its index alone before it is refused.
HRESULT RecordingDevice::SetClipPlane(uint32_t index, const float* plane)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetClipPlane");
    call.Arg(index);
    if (plane)
        for (int i = 0; i < 4; ++i)
            call.Arg(plane[i]);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!plane || index >= D3DMAXUSERCLIPPLANES)
        return call.Return(D3DERR_INVALIDCALL);
    std::copy(plane, plane + 4, m_core->clipPlanes[index].begin());
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::GetClipPlane(uint32_t index, float* plane)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetClipPlane");
    call.Arg(index);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!plane || index >= D3DMAXUSERCLIPPLANES)
        return call.Return(D3DERR_INVALIDCALL);
    std::copy(m_core->clipPlanes[index].begin(), m_core->clipPlanes[index].end(), plane);
    return call.Return(D3D_OK);
}

// A null output pointer only asks whether the type is supported: the call then answers without
// creating anything. Event, occlusion and resource manager queries exist; others give
// D3DERR_NOTAVAILABLE.
HRESULT RecordingDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateQuery");
    call.Arg(uint32_t(type));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (type == D3DQUERYTYPE_RESOURCEMANAGER)
    {
        // This kind is built on the shared state's tally and needs no link to the device.
        if (query)
            *query = new ResourceManagerQuery(m_state->tally);
        return call.Return(D3D_OK);
    }
    if (type != D3DQUERYTYPE_EVENT && type != D3DQUERYTYPE_OCCLUSION)
        return call.Return(D3DERR_NOTAVAILABLE);
    if (query)
        *query = new RecordingQuery(m_state, type, this);
    return call.Return(D3D_OK);
}

RecordingQuery::RecordingQuery(std::shared_ptr<RecordingState> state, D3DQUERYTYPE type,
                               RecordingDevice* device)
    : RecordingObject(std::move(state), "Query"), m_type(type), m_device(device)
{
    // The query reads the device's primitive counter in Issue, so it keeps the device alive for as
    // long as it exists.
    m_device->AddInternalRef();
}

RecordingQuery::~RecordingQuery()
{
    m_device->ReleaseInternalRef();
}

// An occlusion query measures the primitives drawn between begin and end, not pixels: a counter of
// 100 at the begin and 142 at the end gives 42. An event query has no begin and results in 1.
HRESULT RecordingQuery::Issue(uint32_t flags)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "Issue");
    call.Arg(flags);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (flags == D3DISSUE_BEGIN && m_type == D3DQUERYTYPE_OCCLUSION)
    {
        // PrimitiveCount locks the same mutex that is already held here, so that mutex has to
        // allow its owner to lock it again.
        m_begin = m_device->PrimitiveCount();
        // A new begin discards the earlier result: GetData refuses until the next end.
        m_issued = false;
        return call.Return(D3D_OK);
    }
    if (flags != D3DISSUE_END)
        return call.Return(D3DERR_INVALIDCALL);
    m_result = m_type == D3DQUERYTYPE_OCCLUSION ? m_device->PrimitiveCount() - m_begin : 1;
    m_issued = true;
    return call.Return(D3D_OK);
}

// The result is there as soon as the query was ended, so this never reports that it is still
// pending. Without an end it fails with D3DERR_INVALIDCALL.
HRESULT RecordingQuery::GetData(void* data, uint32_t size, uint32_t getDataFlags)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetData");
    call.Arg(size).Arg(getDataFlags);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Either four bytes of space or a null pointer with size 0, which only asks whether the result
    // is ready.
    if ((data && size != 4) || (!data && size != 0) || !m_issued)
        return call.Return(D3DERR_INVALIDCALL);
    if (data)
    {
        // The counter has 64 bits and the answer 32, so larger results stop at 0xFFFFFFFF instead
        // of wrapping to a small number.
        const uint32_t value = uint32_t(std::min<uint64_t>(m_result, 0xFFFFFFFFu));
        std::memcpy(data, &value, 4);
    }
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetSoftwareVertexProcessing(bool software)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetSoftwareVertexProcessing");
    call.Arg(software);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Only a mixed device switches; the others accept their own mode only.
    if (!(m_core->behavior & D3DCREATE_MIXED_VERTEXPROCESSING) &&
        software != m_core->softwareProcessing)
        return call.Return(D3DERR_INVALIDCALL);
    m_core->softwareProcessing = software;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetNPatchMode(float segments)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetNPatchMode");
    call.Arg(segments);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Written as a negation so that NaN is refused together with negative values.
    if (!(segments >= 0.0f))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->nPatchMode = segments;
    return call.Return(D3D_OK);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace
{
// Checks that vertices [first, last] of every stream the vertex input reads lie in its bound
// buffer; D3D_OK or D3DERR_INVALIDCALL.
HRESULT CheckVertexRange(const RecordingDeviceCore& core, int64_t first, int64_t last)
{
    // A negative first vertex can come from a negative base index in DrawIndexedPrimitive.
    if (first < 0 || last < first)
        return D3DERR_INVALIDCALL;
    // Bytes that each used stream reads of one vertex.
    std::array<uint32_t, kMaxStreams> span{};
    // A stream's span runs to the end of its farthest element: a three-float position at 0 and a
    // colour at 12 give 16 bytes. Streams that no element names stay 0 and are not checked. The
    // stream numbers fit the array because CreateVertexDeclaration limits them.
    if (core.declaration.ptr)
    {
        auto* decl = dynamic_cast<RecordingVertexDeclaration*>(core.declaration.ptr);
        if (!decl)
            return D3DERR_INVALIDCALL;
        for (const D3DVERTEXELEMENT9& e : decl->Elements())
            span[e.Stream] = std::max(span[e.Stream], uint32_t(e.Offset) + D3DDeclTypeSize(e.Type));
    }
    else if (core.fvf)
        span[0] = D3DFVFVertexSize(core.fvf);
    else
        return D3DERR_INVALIDCALL;

    for (uint32_t s = 0; s < kMaxStreams; ++s)
    {
        if (span[s] == 0)
            continue;
        const StreamBinding& binding = core.streams[s];
        auto* vb = dynamic_cast<RecordingVertexBuffer*>(binding.buffer.ptr);
        // The buffer must be bound and unlocked, and the stride must cover the span. As the span
        // is above 0 here, the stride is too, so the division below is possible.
        if (!vb || vb->IsLocked() || binding.stride < span[s])
            return D3DERR_INVALIDCALL;
        // offset + last * stride + span must stay inside the buffer (no product that overflows).
        const uint64_t size = vb->Bytes().size();
        // The first test keeps the subtraction in the second from going below 0. Example: size
        // 100, offset 4, span 12 and stride 16 give (100 - 4 - 12) / 16 = 5. Vertex 5 ends at byte
        // 96 and fits; vertex 6 would end at 112.
        if (uint64_t(binding.offset) + span[s] > size ||
            uint64_t(last) > (size - binding.offset - span[s]) / binding.stride)
            return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}
} // namespace

// Checks a draw and counts it; nothing is rasterised. A refused draw changes neither counter.
HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                                       uint32_t primitiveCount)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "DrawPrimitive");
    call.Arg(PrimitiveText(type)).Arg(startVertex).Arg(primitiveCount);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Vertices that the primitives use: 10 triangles of a list need 30. A result of 0 is refused.
    const uint64_t vertices = D3DPrimitiveVertexCount(type, primitiveCount);
    if (!m_core->inScene || vertices == 0)
        return call.Return(D3DERR_INVALIDCALL);
    // The range is inclusive, hence the minus 1: two list triangles from vertex 6 on use vertices
    // 6 to 11.
    if (HRESULT hr = CheckVertexRange(*m_core, startVertex, int64_t(startVertex) + vertices - 1))
        return call.Return(hr);
    ++m_core->drawCount;
    m_core->primitiveCount += primitiveCount;
    return call.Return(D3D_OK);
}

// Reads every index the draw uses, which gives the vertex range to check. The counters change only
// after all checks have passed.
HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex,
                                              uint32_t minIndex, uint32_t vertexCount,
                                              uint32_t startIndex, uint32_t primitiveCount)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "DrawIndexedPrimitive");
    call.Arg(PrimitiveText(type))
        .Arg(baseVertexIndex)
        .Arg(minIndex)
        .Arg(vertexCount)
        .Arg(startIndex)
        .Arg(primitiveCount);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const uint64_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    auto* ib = dynamic_cast<RecordingIndexBuffer*>(m_core->indices.ptr);
    if (!m_core->inScene || count == 0 || vertexCount == 0 || !ib || ib->IsLocked())
        return call.Return(D3DERR_INVALIDCALL);
    const uint32_t indexBytes = ib->Format() == D3DFMT_INDEX32 ? 4 : 2;
    // Index buffer bounds in 64 bits: starting at index 6, 30 indices of 2 bytes need (6 + 30) * 2
    // = 72 bytes.
    if ((uint64_t(startIndex) + count) * indexBytes > ib->Bytes().size())
        return call.Return(D3DERR_INVALIDCALL);
    uint32_t lowest = UINT32_MAX, highest = 0;
    // The buffer is plain bytes, so the indices are taken out with memcpy, which needs no
    // alignment and breaks no aliasing rule.
    const uint8_t* data = ib->Bytes().data() + size_t(startIndex) * indexBytes;
    for (uint64_t i = 0; i < count; ++i)
    {
        uint32_t index;
        if (indexBytes == 4)
            std::memcpy(&index, data + i * 4, 4);
        else
        {
            uint16_t small;
            std::memcpy(&small, data + i * 2, 2);
            index = small;
        }
        // Every index must lie in the range the call announces.
        if (index < minIndex || uint64_t(index) >= uint64_t(minIndex) + vertexCount)
            return call.Return(D3DERR_INVALIDCALL);
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    // The range actually used is checked, not the announced one: a call that announces 100
    // vertices but uses indices 0 to 3 needs only four in the buffers. The base is added in 64
    // bits; a base of -4 is fine if the lowest index is 4 or more.
    if (HRESULT hr = CheckVertexRange(*m_core, int64_t(baseVertexIndex) + lowest,
                                      int64_t(baseVertexIndex) + highest))
        return call.Return(hr);
    ++m_core->drawCount;
    m_core->primitiveCount += primitiveCount;
    return call.Return(D3D_OK);
}

// ---------------------------------------------------------------------------------------------
// Vertex input

HRESULT RecordingDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                 IDirect3DVertexDeclaration9** declaration)
{
    StateLock lock(m_state->mutex);
    // The elements are collected before the call is opened, so that its record can show them even
    // when the declaration is refused.
    std::vector<D3DVERTEXELEMENT9> list;
    bool ended = false;
    if (elements)
    {
        // One more entry than the maximum number of elements is read, since the end marker does
        // not count as an element. The marker, stream 0xFF, is not kept in the list. If none is
        // found, ended stays false and the call fails.
        for (uint32_t i = 0; i <= MAXD3DDECLLENGTH; ++i)
        {
            if (elements[i].Stream == 0xFF)
            {
                ended = true;
                break;
            }
            list.push_back(elements[i]);
        }
    }
    RecordingCall call(*m_state, nullptr, "CreateVertexDeclaration");
    call.Arg(elements ? ElementsText(list) : std::string("null"));
    if (declaration)
        *declaration = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!declaration || !ended)
        return call.Return(D3DERR_INVALIDCALL);
    // The stream limit never exceeds kMaxStreams, and CheckVertexRange uses the stream number as
    // an array index without checking it again.
    const uint32_t streams = std::min(kMaxStreams, m_core->caps.MaxStreams);
    for (size_t i = 0; i < list.size(); ++i)
    {
        const D3DVERTEXELEMENT9& e = list[i];
        if (e.Stream >= streams || e.Type >= D3DDECLTYPE_UNUSED ||
            e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED || e.Usage > D3DDECLUSAGE_SAMPLE ||
            e.Offset % 4 != 0)
            return call.Return(D3DERR_INVALIDCALL);
        // Each pair of usage and usage index may occur only once, because shaders find their
        // inputs by that pair. The list is short enough to compare every element with all earlier
        // ones.
        for (size_t j = 0; j < i; ++j)
            if (list[j].Usage == e.Usage && list[j].UsageIndex == e.UsageIndex)
                return call.Return(D3DERR_INVALIDCALL);
    }
    *declaration = new RecordingVertexDeclaration(m_state, std::move(list));
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetVertexDeclaration");
    call.Arg(ObjectText(declaration));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (declaration && !AsRecordingObject(declaration))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->declaration.Set(declaration);
    // A declaration takes the place of a vertex format code. Null only unbinds the declaration and
    // leaves the code alone, so afterwards there may be no vertex input at all, and draws are
    // refused.
    if (declaration)
        m_core->fvf = 0;
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetFVF(uint32_t fvf)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetFVF");
    call.Arg(HexText(fvf));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (fvf && D3DFVFVertexSize(fvf) == 0)
        return call.Return(D3DERR_INVALIDCALL);
    m_core->fvf = fvf;
    // The reverse of SetVertexDeclaration: a non-zero code unbinds the declaration, while 0 leaves
    // it bound.
    if (fvf)
        m_core->declaration.Clear();
    return call.Return(D3D_OK);
}

// Binds a buffer to a stream. Whether offset and stride suit the buffer and the vertex input is
// only checked when drawing, since the declaration may change in between.
HRESULT RecordingDevice::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer,
                                         uint32_t offsetInBytes, uint32_t stride)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetStreamSource");
    call.Arg(stream).Arg(ObjectText(buffer)).Arg(offsetInBytes).Arg(stride);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (stream >= std::min(kMaxStreams, m_core->caps.MaxStreams) ||
        (buffer && !AsRecordingObject(buffer)))
        return call.Return(D3DERR_INVALIDCALL);
    StreamBinding& s = m_core->streams[stream];
    s.buffer.Set(buffer);
    // Unbinding forgets offset and stride as well, so StreamSource reports zeros for an empty
    // stream.
    s.offset = buffer ? offsetInBytes : 0;
    s.stride = buffer ? stride : 0;
    return call.Return(D3D_OK);
}

// Format and size of the buffer matter only to DrawIndexedPrimitive, which checks them for each
// draw.
HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "SetIndices");
    call.Arg(ObjectText(buffer));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (buffer && !AsRecordingObject(buffer))
        return call.Return(D3DERR_INVALIDCALL);
    m_core->indices.Set(buffer);
    return call.Return(D3D_OK);
}

// ---------------------------------------------------------------------------------------------
// Shaders

namespace
{
// Byte code of a shader whose version token has the given high word and is not above limit.
bool ReadShaderCode(const uint32_t* function, uint32_t sizeInBytes, uint32_t typeWord,
                    uint32_t limit, std::vector<uint32_t>& code)
{
    // At least two tokens, the version and one more, in whole 32-bit words. Nothing past the
    // version token is examined.
    if (!function || sizeInBytes < 8 || sizeInBytes % 4 != 0)
        return false;
    const uint32_t version = function[0];
    // The high word tells vertex (0xFFFE) from pixel shaders (0xFFFF). A limit without that word,
    // such as a caps value of 0, means no shaders of this kind, so every one is refused.
    if ((version >> 16) != typeWord || (limit >> 16) != typeWord)
        return false;
    // The low word holds major and minor version, so it compares as a number: 0xFFFF0200 (2.0)
    // passes a limit of 0xFFFF0300 (3.0), but not the other way round.
    if ((version & 0xFFFF) > (limit & 0xFFFF))
        return false;
    code.assign(function, function + sizeInBytes / 4);
    return true;
}

template <class T>
HRESULT SetConstants(std::vector<T>& registers, uint32_t perRegister, uint32_t start, const T* data,
                     uint32_t count)
{
    // The total is in registers, not values. All or nothing: of 256 registers, start 254 with
    // count 2 writes floats 1016 to 1023, while count 3 is refused and writes none. The sum is in
    // 64 bits, so a huge start cannot wrap. A count of 0 may come with null data.
    const uint64_t total = registers.size() / perRegister;
    if ((count && !data) || uint64_t(start) + count > total)
        return D3DERR_INVALIDCALL;
    std::copy(data, data + size_t(count) * perRegister,
              registers.begin() + size_t(start) * perRegister);
    return D3D_OK;
}

// Reads registers back for inspection and, unlike SetConstants, cuts a range that is too long:
// from 256 registers, start 254 with count 10 returns two registers, 8 floats. A start past the
// end returns nothing.
template <class T>
std::vector<T> GetConstants(const std::vector<T>& registers, uint32_t perRegister, uint32_t start,
                            uint32_t count)
{
    const uint64_t total = registers.size() / perRegister;
    if (start >= total)
        return {};
    const uint64_t n = std::min<uint64_t>(count, total - start);
    return std::vector<T>(registers.begin() + size_t(start) * perRegister,
                          registers.begin() + size_t(start + n) * perRegister);
}

std::string ConstantsText(const float* data, uint32_t values)
{
    if (!data)
        return "null";
    std::string text = "[";
    char buffer[32];
    // At most 64 values are written out, 16 float registers, so a large upload does not swell the
    // record. The buffer easily holds a separator and a float in %g form.
    for (uint32_t i = 0; i < values && i < 64; ++i)
    {
        std::snprintf(buffer, sizeof buffer, "%s%g", i ? " " : "", static_cast<double>(data[i]));
        text += buffer;
    }
    return text + (values > 64 ? " ...]" : "]");
}

// The same text for integer and boolean registers, also cut off after 64 values.
std::string ConstantsText(const int32_t* data, uint32_t values)
{
    if (!data)
        return "null";
    std::string text = "[";
    for (uint32_t i = 0; i < values && i < 64; ++i)
        text += (i ? " " : "") + std::to_string(data[i]);
    return text + (values > 64 ? " ...]" : "]");
}

// The vertex and pixel shader binding calls.
template <class Shader>
HRESULT RecordSetShader(RecordingState& state, const char* method, Binding<Shader>& binding,
                        Shader* shader)
{
    StateLock lock(state.mutex);
    RecordingCall call(state, nullptr, method);
    call.Arg(ObjectText(shader));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // An object that is not a recording object is refused, as the binding could not keep it alive.
    // Null passes and unbinds the shader.
    if (shader && !AsRecordingObject(shader))
        return call.Return(D3DERR_INVALIDCALL);
    binding.Set(shader);
    return call.Return(D3D_OK);
}

// The shader constant calls: registers of perRegister values each.
template <class T>
HRESULT RecordSetConstants(RecordingState& state, const char* method, std::vector<T>& registers,
                           uint32_t perRegister, uint32_t startRegister, const T* data,
                           uint32_t registerCount)
{
    StateLock lock(state.mutex);
    RecordingCall call(state, nullptr, method);
    // The values are turned into text before the range is checked, so data must point to
    // registerCount registers even if the range is then refused.
    call.Arg(startRegister)
        .Arg(ConstantsText(data, registerCount * perRegister))
        .Arg(registerCount);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    return call.Return(SetConstants(registers, perRegister, startRegister, data, registerCount));
}
} // namespace

HRESULT RecordingDevice::CreateVertexShader(const uint32_t* function, uint32_t sizeInBytes,
                                            IDirect3DVertexShader9** shader)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateVertexShader");
    // Only the version token of the code is recorded, and only when the size says that it is
    // there.
    call.Arg(function && sizeInBytes >= 4 ? HexText(function[0]) : std::string("null"))
        .Arg(sizeInBytes);
    if (shader)
        *shader = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Software processing runs every vertex shader model up to 3.0.
    const uint32_t limit = m_core->SoftwareCapable()
                               ? std::max(m_core->caps.VertexShaderVersion, D3DVS_VERSION(3, 0))
                               : m_core->caps.VertexShaderVersion;
    std::vector<uint32_t> code;
    if (!shader || !ReadShaderCode(function, sizeInBytes, 0xFFFE, limit, code))
        return call.Return(D3DERR_INVALIDCALL);
    *shader = new RecordingVertexShader(m_state, std::move(code));
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    return RecordSetShader(*m_state, "SetVertexShader", m_core->vertexShader, shader);
}

HRESULT RecordingDevice::SetVertexShaderConstantF(uint32_t startRegister, const float* data,
                                                  uint32_t registerCount)
{
    return RecordSetConstants(*m_state, "SetVertexShaderConstantF", m_core->vertexF, 4,
                              startRegister, data, registerCount);
}

HRESULT RecordingDevice::SetVertexShaderConstantI(uint32_t startRegister, const int32_t* data,
                                                  uint32_t registerCount)
{
    return RecordSetConstants(*m_state, "SetVertexShaderConstantI", m_core->vertexI, 4,
                              startRegister, data, registerCount);
}

// Boolean registers hold one integer each, hence 1 value per register instead of 4; the integers
// are stored as given.
HRESULT RecordingDevice::SetVertexShaderConstantB(uint32_t startRegister, const int32_t* data,
                                                  uint32_t registerCount)
{
    return RecordSetConstants(*m_state, "SetVertexShaderConstantB", m_core->vertexB, 1,
                              startRegister, data, registerCount);
}

HRESULT RecordingDevice::CreatePixelShader(const uint32_t* function, uint32_t sizeInBytes,
                                           IDirect3DPixelShader9** shader)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreatePixelShader");
    call.Arg(function && sizeInBytes >= 4 ? HexText(function[0]) : std::string("null"))
        .Arg(sizeInBytes);
    if (shader)
        *shader = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    std::vector<uint32_t> code;
    // Pixel shaders are bound to the caps' version even on software devices, since software
    // processing covers vertices only.
    if (!shader ||
        !ReadShaderCode(function, sizeInBytes, 0xFFFF, m_core->caps.PixelShaderVersion, code))
        return call.Return(D3DERR_INVALIDCALL);
    *shader = new RecordingPixelShader(m_state, std::move(code));
    return call.Return(D3D_OK);
}

HRESULT RecordingDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    return RecordSetShader(*m_state, "SetPixelShader", m_core->pixelShader, shader);
}

HRESULT RecordingDevice::SetPixelShaderConstantF(uint32_t startRegister, const float* data,
                                                 uint32_t registerCount)
{
    return RecordSetConstants(*m_state, "SetPixelShaderConstantF", m_core->pixelF, 4, startRegister,
                              data, registerCount);
}

HRESULT RecordingDevice::SetPixelShaderConstantI(uint32_t startRegister, const int32_t* data,
                                                 uint32_t registerCount)
{
    return RecordSetConstants(*m_state, "SetPixelShaderConstantI", m_core->pixelI, 4, startRegister,
                              data, registerCount);
}

HRESULT RecordingDevice::SetPixelShaderConstantB(uint32_t startRegister, const int32_t* data,
                                                 uint32_t registerCount)
{
    return RecordSetConstants(*m_state, "SetPixelShaderConstantB", m_core->pixelB, 1, startRegister,
                              data, registerCount);
}

// ---------------------------------------------------------------------------------------------
// Inspection

D3DDEVTYPE RecordingDevice::DeviceType() const
{
    return m_core->type;
}
uint32_t RecordingDevice::BehaviorFlags() const
{
    return m_core->behavior;
}
bool RecordingDevice::SoftwareVertexProcessing() const
{
    StateLock lock(m_state->mutex);
    return m_core->softwareProcessing;
}
// Refers to the device's own copy and not to a snapshot, so a later Reset changes what the
// reference shows.
const D3DPRESENT_PARAMETERS& RecordingDevice::PresentParameters() const
{
    return m_core->parameters;
}
// Borrowed: no reference is added, and Reset replaces the swap chain, so ask again after a Reset
// instead of keeping the pointer.
RecordingSwapChain* RecordingDevice::ImplicitSwapChain() const
{
    return m_core->swapChain;
}

// An empty result means the state was not set since creation or the last Reset. It does not stand
// for Direct3D's default, which the reader has to supply. The stage, sampler and transform readers
// below work alike.
std::optional<uint32_t> RecordingDevice::RenderState(D3DRENDERSTATETYPE state) const
{
    StateLock lock(m_state->mutex);
    auto it = m_core->renderStates.find(state);
    if (it == m_core->renderStates.end())
        return std::nullopt;
    return it->second;
}

std::optional<uint32_t> RecordingDevice::TextureStageState(uint32_t stage,
                                                           D3DTEXTURESTAGESTATETYPE type) const
{
    StateLock lock(m_state->mutex);
    auto it = m_core->stageStates.find({stage, type});
    if (it == m_core->stageStates.end())
        return std::nullopt;
    return it->second;
}

std::optional<uint32_t> RecordingDevice::SamplerState(uint32_t sampler,
                                                      D3DSAMPLERSTATETYPE type) const
{
    StateLock lock(m_state->mutex);
    auto it = m_core->samplerStates.find({sampler, type});
    if (it == m_core->samplerStates.end())
        return std::nullopt;
    return it->second;
}

std::optional<D3DMATRIX> RecordingDevice::Transform(D3DTRANSFORMSTATETYPE state) const
{
    StateLock lock(m_state->mutex);
    auto it = m_core->transforms.find(state);
    if (it == m_core->transforms.end())
        return std::nullopt;
    return it->second;
}

std::optional<D3DMATERIAL9> RecordingDevice::Material() const
{
    StateLock lock(m_state->mutex);
    return m_core->material;
}

// Also returns the default light that LightEnable made for an index that was never described.
// Whether the light is on has to be asked separately.
std::optional<D3DLIGHT9> RecordingDevice::Light(uint32_t index) const
{
    StateLock lock(m_state->mutex);
    auto it = m_core->lights.find(index);
    if (it == m_core->lights.end())
        return std::nullopt;
    return it->second.light;
}

// Unknown lights count as off; asking does not create an entry.
bool RecordingDevice::IsLightEnabled(uint32_t index) const
{
    StateLock lock(m_state->mutex);
    auto it = m_core->lights.find(index);
    return it != m_core->lights.end() && it->second.enabled;
}

D3DVIEWPORT9 RecordingDevice::Viewport() const
{
    StateLock lock(m_state->mutex);
    return m_core->viewport;
}

// Returns the bound pointer without adding a reference, so the caller must not release it. The
// other binding readers below do the same, unlike GetRenderTarget and GetDepthStencilSurface.
IDirect3DBaseTexture9* RecordingDevice::Texture(uint32_t stage) const
{
    StateLock lock(m_state->mutex);
    auto it = m_core->textures.find(stage);
    return it == m_core->textures.end() ? nullptr : it->second.ptr;
}

// A stream number outside the array is answered like an empty stream.
RecordingDevice::Stream RecordingDevice::StreamSource(uint32_t stream) const
{
    StateLock lock(m_state->mutex);
    if (stream >= kMaxStreams)
        return {nullptr, 0, 0};
    const StreamBinding& s = m_core->streams[stream];
    return {s.buffer.ptr, s.offset, s.stride};
}

IDirect3DIndexBuffer9* RecordingDevice::Indices() const
{
    StateLock lock(m_state->mutex);
    return m_core->indices.ptr;
}

// 0 while a declaration is in force, because setting one clears the code.
uint32_t RecordingDevice::FVF() const
{
    StateLock lock(m_state->mutex);
    return m_core->fvf;
}

IDirect3DVertexDeclaration9* RecordingDevice::VertexDeclaration() const
{
    StateLock lock(m_state->mutex);
    return m_core->declaration.ptr;
}

IDirect3DVertexShader9* RecordingDevice::VertexShader() const
{
    StateLock lock(m_state->mutex);
    return m_core->vertexShader.ptr;
}

IDirect3DPixelShader9* RecordingDevice::PixelShader() const
{
    StateLock lock(m_state->mutex);
    return m_core->pixelShader.ptr;
}

// Null for an empty slot and for an index out of range alike.
IDirect3DSurface9* RecordingDevice::RenderTarget(uint32_t index) const
{
    StateLock lock(m_state->mutex);
    return index < kMaxRenderTargets ? m_core->renderTargets[index].ptr : nullptr;
}

IDirect3DSurface9* RecordingDevice::DepthStencil() const
{
    StateLock lock(m_state->mutex);
    return m_core->depthStencil.ptr;
}

// Start and count are in registers, while the result holds four values for each; it is shorter
// than asked for when the range passes the end. The boolean readers return one value per register.
std::vector<float> RecordingDevice::VertexConstantsF(uint32_t start, uint32_t count) const
{
    StateLock lock(m_state->mutex);
    return GetConstants(m_core->vertexF, 4, start, count);
}
std::vector<float> RecordingDevice::PixelConstantsF(uint32_t start, uint32_t count) const
{
    StateLock lock(m_state->mutex);
    return GetConstants(m_core->pixelF, 4, start, count);
}
std::vector<int32_t> RecordingDevice::VertexConstantsI(uint32_t start, uint32_t count) const
{
    StateLock lock(m_state->mutex);
    return GetConstants(m_core->vertexI, 4, start, count);
}
std::vector<int32_t> RecordingDevice::PixelConstantsI(uint32_t start, uint32_t count) const
{
    StateLock lock(m_state->mutex);
    return GetConstants(m_core->pixelI, 4, start, count);
}
std::vector<int32_t> RecordingDevice::VertexConstantsB(uint32_t start, uint32_t count) const
{
    StateLock lock(m_state->mutex);
    return GetConstants(m_core->vertexB, 1, start, count);
}
std::vector<int32_t> RecordingDevice::PixelConstantsB(uint32_t start, uint32_t count) const
{
    StateLock lock(m_state->mutex);
    return GetConstants(m_core->pixelB, 1, start, count);
}

// Follows target 0: binding a new one or a Reset puts the full size here until SetScissorRect is
// called again.
RECT RecordingDevice::ScissorRect() const
{
    StateLock lock(m_state->mutex);
    return m_core->scissor;
}

float RecordingDevice::NPatchMode() const
{
    StateLock lock(m_state->mutex);
    return m_core->nPatchMode;
}
bool RecordingDevice::InScene() const
{
    StateLock lock(m_state->mutex);
    return m_core->inScene;
}
// Successful Resets only; a refused one is not counted.
uint32_t RecordingDevice::ResetCount() const
{
    StateLock lock(m_state->mutex);
    return m_core->resetCount;
}
uint32_t RecordingDevice::PresentCount() const
{
    StateLock lock(m_state->mutex);
    return m_core->presentCount;
}
uint32_t RecordingDevice::DrawCount() const
{
    StateLock lock(m_state->mutex);
    return m_core->drawCount;
}
// Occlusion queries take the difference of two readings of this counter, so it must not go
// backwards while a query is open; Reset leaves it alone.
uint64_t RecordingDevice::PrimitiveCount() const
{
    StateLock lock(m_state->mutex);
    return m_core->primitiveCount;
}
} // namespace platform
