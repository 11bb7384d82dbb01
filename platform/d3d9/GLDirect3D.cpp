// The OpenGL runtime and its Direct3D object: one adapter, its modes and formats, devices.
#include "platform/d3d9/D3D9Info.h"
#include "platform/d3d9/GLCommon.h"
#include "platform/d3d9/GLContext.h"
#include "platform/d3d9/GLDevice.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Window.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform
{
namespace gl
{
namespace
{
// What only a context can tell, noted by the first device (making a context only to ask would
// load and start the whole OpenGL driver before it is needed).
struct AdapterFacts
{
    // An identifier asked for before the first device gives this name; after that it gives the
    // real renderer string.
    std::string renderer = "OpenGL";
    bool s3tc = true; // until a context says otherwise
};

// Guards g_facts, whose string would otherwise be read while NoteFacts assigns it on another
// thread.
std::mutex g_factsMutex;
AdapterFacts g_facts;

// Returns a copy, so the caller can go on using the string after the lock is released.
AdapterFacts Facts()
{
    std::lock_guard<std::mutex> lock(g_factsMutex);
    return g_facts;
}

// Called with a device's context current.
void NoteFacts()
{
    std::lock_guard<std::mutex> lock(g_factsMutex);
    // glGetString gives null on failure, and building a std::string from null is undefined, hence
    // the check before the assignment.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    g_facts.renderer = renderer ? renderer : "unknown";
    // Reset on each call, so the answer describes the newest context and not the optimistic
    // default or an earlier one.
    g_facts.s3tc = false;
    GLint count = 0;
    // Core profiles no longer return all extensions as one string, so they are asked for by index.
    // If the query fails, count stays 0 and s3tc stays false.
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0)
            g_facts.s3tc = true;
    }
}

// Every texture and target size up to this works on any OpenGL 3.3 implementation.
constexpr uint32_t kMaxTextureSize = 8192;

// The formats a display mode can have. Modes gives an empty list for others, and the full-screen
// check in CreateDevice tries each of these.
const D3DFORMAT kDisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};

// Holds nothing but the presentation choice; its answers come from constants, the format table,
// SDL and g_facts. A device is given the shared state, caps and parameters but no pointer back to
// this object.
class GLDirect3D final : public IDirect3D9, public RefCounted
{
public:
    explicit GLDirect3D(OpenGLPresentation presentation) : m_presentation(presentation) {}

    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    uint32_t GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t,
                                 D3DADAPTER_IDENTIFIER9* identifier) override
    {
        if (adapter != 0 || !identifier)
            return D3DERR_INVALIDCALL;
        // Fields not filled below, such as the vendor and device ids, read as zero.
        std::memset(identifier, 0, sizeof *identifier);
        // The name goes in as an argument and not as the format, so a percent sign in it does no
        // harm, and a long name is cut to the array with its terminator. The temporary copy from
        // Facts lives until the call is over.
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s",
                      Facts().renderer.c_str());
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "libGL");
        std::snprintf(identifier->DeviceName, sizeof identifier->DeviceName, "\\\\.\\DISPLAY1");
        return D3D_OK;
    }

    // Gives a fixed list of seven sizes at 60 Hz. As the list does not depend on the real display,
    // a mode number means the same mode in each call.
    std::vector<D3DDISPLAYMODE> Modes(D3DFORMAT format)
    {
        std::vector<D3DDISPLAYMODE> modes;
        if (std::find(std::begin(kDisplayFormats), std::end(kDisplayFormats), format) ==
            std::end(kDisplayFormats))
            return modes;
        static const uint32_t kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},
                                             {1280, 720},  {1280, 1024}, {1600, 900},
                                             {1920, 1080}};
        for (const auto& s : kSizes)
            modes.push_back({s[0], s[1], 60, format});
        return modes;
    }

    uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) override
    {
        // A format that is not a display format has an empty list and so counts 0 modes, which is
        // not an error.
        return adapter == 0 ? uint32_t(Modes(format).size()) : 0;
    }

    HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode,
                             D3DDISPLAYMODE* displayMode) override
    {
        const std::vector<D3DDISPLAYMODE> modes = Modes(format);
        // Valid mode numbers are 0 to 6 for a display format. For other formats the list is empty,
        // so even 0 is refused.
        if (adapter != 0 || !displayMode || mode >= modes.size())
            return D3DERR_INVALIDCALL;
        *displayMode = modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* displayMode) override
    {
        if (adapter != 0 || !displayMode)
            return D3DERR_INVALIDCALL;
        *displayMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
        // The 1024 x 768 mode set above stays unless SDL video is running, output is on screen and
        // the desktop query gives a usable size. SDL reports a refresh rate of 0 when it does not
        // know it, which becomes 60.
        SDL_DisplayMode desktop{};
        if (SDL_WasInit(SDL_INIT_VIDEO) && !IsOffscreenVideo() &&
            SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
            *displayMode = {uint32_t(desktop.w), uint32_t(desktop.h),
                            desktop.refresh_rate > 0 ? uint32_t(desktop.refresh_rate) : 60u,
                            D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    // The back buffer must have the display's own layout, except that a 32-bit display also takes
    // one with alpha. An unknown format fits neither display.
    static bool BackBufferFits(D3DFORMAT display, D3DFORMAT back)
    {
        if (display == D3DFMT_X8R8G8B8)
            return back == D3DFMT_X8R8G8B8 || back == D3DFMT_A8R8G8B8;
        if (display == D3DFMT_R5G6B5)
            return back == D3DFMT_R5G6B5;
        return false;
    }

    HRESULT CheckDeviceType(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat,
                            D3DFORMAT backBufferFormat, bool windowed) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        // In a window, an unknown back buffer format means the display's format. In full screen it
        // stays unknown and is refused by BackBufferFits.
        if (windowed && backBufferFormat == D3DFMT_UNKNOWN)
            backBufferFormat = displayFormat;
        return BackBufferFits(displayFormat, backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    // The display format is left unnamed because the answer does not depend on it. Each test below
    // can only refuse, so a format is available when it passes them all.
    HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT,
                              uint32_t usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        const FormatInfo* info = FindFormat(checkFormat);
        // A pixelFormat of 0 marks a format that depends on the S3TC extension. Before a first
        // device the extension is assumed, so the answer for these formats can change once a
        // context has been made.
        if (!info || (info->pixelFormat == 0 && !Facts().s3tc))
            return D3DERR_NOTAVAILABLE;
        if ((usage & D3DUSAGE_RENDERTARGET) && (!info->renderable || info->depth))
            return D3DERR_NOTAVAILABLE;
        // Compares both ways: a depth format needs the depth-stencil usage, and that usage needs a
        // depth format. Asking for a depth format with usage 0 is refused as well.
        if (((usage & D3DUSAGE_DEPTHSTENCIL) != 0) != info->depth)
            return D3DERR_NOTAVAILABLE;
        // Volume textures take neither the S3TC formats nor depth formats.
        if (resourceType == D3DRTYPE_VOLUMETEXTURE && (info->pixelFormat == 0 || info->depth))
            return D3DERR_NOTAVAILABLE;
        if (resourceType == D3DRTYPE_VERTEXBUFFER || resourceType == D3DRTYPE_INDEXBUFFER)
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT,
                                       bool, D3DMULTISAMPLE_TYPE multiSample,
                                       uint32_t* qualityLevels) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL || multiSample != D3DMULTISAMPLE_NONE)
            return D3DERR_NOTAVAILABLE;
        // One level means that quality 0 is the only valid value. The pointer is optional.
        if (qualityLevels)
            *qualityLevels = 1;
        return D3D_OK;
    }

    // No pairs are ruled out: a renderable colour format goes with whichever depth format is asked
    // about, so each is checked by itself.
    HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT,
                                   D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        const FormatInfo* colour = FindFormat(renderTargetFormat);
        const FormatInfo* depth = FindFormat(depthStencilFormat);
        if (deviceType != D3DDEVTYPE_HAL || !colour || !colour->renderable || !depth ||
            !depth->depth)
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    // Starts from zeros, so a capability not named here is reported as missing. GetDeviceCaps and
    // CreateDevice both use it, so a device carries the same caps as the adapter announced.
    D3DCAPS9 Caps() const
    {
        D3DCAPS9 c{};
        c.DeviceType = D3DDEVTYPE_HAL;
        c.AdapterOrdinal = 0;
        c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
        c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                              D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE |
                              D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND |
                              D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                              D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
        c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                       D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS |
                       D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY |
                       D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_SCISSORTEST |
                       D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
        // The power-of-two flags are restrictions in Direct3D. Leaving them out tells applications
        // that textures of other sizes, such as 640 x 480, are accepted.
        c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA |
                        D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP |
                        D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP |
                        D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
        c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                              D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                              D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                              D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
        c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR |
                               D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER |
                               D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
        c.MaxTextureWidth = c.MaxTextureHeight = kMaxTextureSize;
        c.MaxAnisotropy = 16;
        // 26 set bits without the one for premodulate (0x00010000), which gives 0x03FEFFFF.
        c.TextureOpCaps = 0x03FFFFFF & ~D3DTEXOPCAPS_PREMODULATE;
        // The limits from here on use the constants that size the device's arrays where there is
        // one, so the caps cannot promise a stage or stream without storage.
        c.MaxTextureBlendStages = kMaxStages;
        c.MaxSimultaneousTextures = kMaxStages;
        c.MaxVertexBlendMatrices = kMaxBlendMatrices;
        c.MaxStreams = GLDevice::kMaxStreams;
        // Programs of models 1.1 to 3.0 are translated to GLSL.
        c.VertexShaderVersion = D3DVS_VERSION(3, 0);
        c.MaxVertexShaderConst = 256;
        c.PixelShaderVersion = D3DPS_VERSION(3, 0);
        c.NumSimultaneousRTs = GLDevice::kMaxRenderTargets;
        c.MaxUserClipPlanes = kMaxClipPlanes;
        c.VS20Caps = {1, 24, 12, 4};
        c.PS20Caps = {0, 0, 12, 0, 96};
        return c;
    }

    HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override
    {
        if (adapter != 0 || !caps)
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        *caps = Caps();
        return D3D_OK;
    }

    // Completes the caller's parameters in place, checks them, makes a context and then the
    // device. The completed values stay in the caller's structure even when a later step fails.
    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                         uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice9** device) override
    {
        if (!device || !parameters || adapter != 0)
            return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        D3DPRESENT_PARAMETERS& pp = *parameters;
        HWND window = pp.hDeviceWindow ? pp.hDeviceWindow : focusWindow;
        // One missing dimension replaces both: 800 x 0 takes the whole window size, not its height
        // alone. Without a usable window size the back buffer becomes 640 x 480. In full screen a
        // zero is left as it is and refused below.
        if (pp.Windowed && (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0))
        {
            uint32_t w = 0, h = 0;
            if (!GLContext::WindowSize(window, w, h) || w == 0 || h == 0)
            {
                w = 640;
                h = 480;
            }
            pp.BackBufferWidth = w;
            pp.BackBufferHeight = h;
        }
        if (pp.Windowed && pp.BackBufferFormat == D3DFMT_UNKNOWN)
            pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        if (pp.BackBufferCount == 0)
            pp.BackBufferCount = 1;
        // Direct3D allows at most three back buffers. The call fails but leaves the corrected
        // count behind, so the caller can try again with the same structure.
        if (pp.BackBufferCount > 3)
        {
            pp.BackBufferCount = 3;
            return D3DERR_INVALIDCALL;
        }
        const FormatInfo* colour = FindFormat(pp.BackBufferFormat);
        const FormatInfo* depth = FindFormat(pp.AutoDepthStencilFormat);
        const D3DCAPS9 caps = Caps();
        // The depth format matters only when an automatic depth buffer is asked for; otherwise
        // depth may be null. The size limit is the texture limit of the caps, so a width of 8192
        // passes and 8193 does not.
        if (!colour || !colour->renderable || colour->depth ||
            (pp.EnableAutoDepthStencil && (!depth || !depth->depth)) ||
            pp.MultiSampleType != D3DMULTISAMPLE_NONE || pp.BackBufferWidth == 0 ||
            pp.BackBufferHeight == 0 || pp.BackBufferWidth > caps.MaxTextureWidth ||
            pp.BackBufferHeight > caps.MaxTextureHeight)
            return D3DERR_INVALIDCALL;
        // Full screen needs a size from the mode list whose display format takes the back buffer.
        // 1280 x 720 with A8R8G8B8 matches the X8R8G8B8 mode, while 1366 x 768 matches none.
        if (!pp.Windowed)
        {
            D3DDISPLAYMODE mode{};
            bool found = false;
            for (D3DFORMAT f : kDisplayFormats)
                for (const D3DDISPLAYMODE& m : Modes(f))
                    if (m.Width == pp.BackBufferWidth && m.Height == pp.BackBufferHeight &&
                        BackBufferFits(m.Format, pp.BackBufferFormat))
                    {
                        found = true;
                        mode = m;
                    }
            (void)mode;
            if (!found)
                return D3DERR_INVALIDCALL;
        }

        auto shared = std::make_shared<SharedState>();
        std::string error;
        // Drawing into the window needs all three: automatic presentation, real video output and a
        // window made for OpenGL. A failure here is only logged, because the headless context
        // below can still serve.
        if (m_presentation == OpenGLPresentation::Automatic && !IsOffscreenVideo() &&
            GLContext::IsOpenGLWindow(window))
        {
            shared->context = GLContext::CreateForWindow(window, error);
            if (!shared->context)
                OutputDebugString("OpenGL device: no context in the window (" + error +
                                  "), drawing off screen\n");
        }
        // Reached both when no window context was wanted and when making one failed.
        if (!shared->context)
            shared->context = GLContext::CreateHeadless(error);
        if (!shared->context)
        {
            OutputDebugString("OpenGL device: " + error + "\n");
            return D3DERR_NOTAVAILABLE;
        }
        // Must follow the making of the context, as it asks OpenGL itself, and come before the log
        // line, which prints the renderer it notes.
        NoteFacts();
        OutputDebugString(std::string("OpenGL device: ") + Facts().renderer + ", " +
                          std::to_string(pp.BackBufferWidth) + " x " +
                          std::to_string(pp.BackBufferHeight) +
                          (shared->context->HasWindow() ? ", in the window\n" : ", headless\n"));
        // Filled in before the device is built, so its constructor and Initialize already find the
        // owning thread and a live context.
        shared->owner = std::this_thread::get_id();
        shared->alive = true;
        auto* made = new GLDevice(shared, caps, pp, behaviorFlags);
        // A half-made device is given up through Release, as it is reference counted, and the
        // caller's pointer keeps the null set at the start.
        if (!made->Initialize())
        {
            made->Release();
            return D3DERR_NOTAVAILABLE;
        }
        *device = made;
        return D3D_OK;
    }

private:
    OpenGLPresentation m_presentation;
};
} // namespace
} // namespace gl

OpenGLDriver::OpenGLDriver(OpenGLPresentation presentation) : m_presentation(presentation) {}

OpenGLDriver::~OpenGLDriver()
{
    // Takes itself out only if it is still the installed runtime, so destroying an old driver does
    // not remove a newer one.
    if (GetDirect3DRuntime() == this)
        SetDirect3DRuntime(nullptr);
}

void OpenGLDriver::Install()
{
    SetDirect3DRuntime(this);
}

// Must succeed before CreateDirect3D gives an object. A failure leaves m_loaded false, so a later
// call asks EGL again.
bool OpenGLDriver::Load()
{
    if (m_loaded)
        return true;
    // EGL's surfaceless platform is what a headless device needs; a context is made only with
    // the first device (or when a question needs one).
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The query without a display returns null when EGL has no client extensions, so null has to
    // be ruled out before strstr reads the string.
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless"))
    {
        m_loadError = "EGL has no surfaceless platform";
        OutputDebugString("OpenGL device: " + m_loadError + "\n");
        return false;
    }
    m_loaded = true;
    return true;
}

// The reference is to a member refreshed by each call, so the text behind an earlier result can
// change after a device has been made. Copy it to keep it.
const std::string& OpenGLDriver::RendererName() const
{
    m_rendererName = gl::Facts().renderer;
    return m_rendererName;
}

// Only stops new Direct3D objects from being made; those already handed out are not touched.
void OpenGLDriver::Unload()
{
    m_loaded = false;
}

// The new object gets a copy of the presentation choice and no pointer to the driver. A wrong SDK
// version gives null, as Direct3DCreate9 does.
IDirect3D9* OpenGLDriver::CreateDirect3D(uint32_t sdkVersion)
{
    if (!m_loaded || sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return new gl::GLDirect3D(m_presentation);
}

// The cast tells this runtime's devices from those of another one. For a null or foreign device it
// returns false and leaves statistics as it was.
bool GetOpenGLStatistics(IDirect3DDevice9* device, OpenGLStatistics& statistics)
{
    auto* gl = device ? dynamic_cast<gl::GLDevice*>(device) : nullptr;
    if (!gl)
        return false;
    statistics = gl->Statistics();
    return true;
}

// Tests the device in the same way; false means that nothing was switched.
bool SetOpenGLBackBufferDrawing(IDirect3DDevice9* device, bool on)
{
    auto* gl = device ? dynamic_cast<gl::GLDevice*>(device) : nullptr;
    if (!gl)
        return false;
    gl->SetBackBufferDrawing(on);
    return true;
}
} // namespace platform
