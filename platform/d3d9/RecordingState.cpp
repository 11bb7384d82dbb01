/*
 * State shared by the simulated Direct3D 9 objects is managed here, together with their log text,
 * their reference counts, the checks against the described hardware and the driver that tests
 * control. A RecordingCall is built at the start of a call, which counts it and fetches an
 * injected result, then gathers arguments and writes one line when Return is called.
 * RecordingObject enters itself in the live list and deletes itself once caller and internal
 * references are both gone. Objects share ownership of the state, so they can outlive the driver.
 * Methods that hold the lock call others that take it again, so the mutex has to allow that on one
 * thread.
 */
#include "platform/d3d9/RecordingState.h"

#include "platform/d3d9/D3D9Info.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace platform
{
// ---------------------------------------------------------------------------------------------
// Shared state

HRESULT RecordingState::Enter(std::string_view call)
{
    // The lookup works on the view itself, so a string is built only the first time a name is
    // seen. Calls are counted whether or not they then fail.
    auto it = counts.find(call);
    if (it == counts.end())
        it = counts.emplace(std::string(call), 0).first;
    ++it->second;

    // The first entry with this name decides alone, so several failures queued for one call take
    // effect one after the other. With skip 1 and times 2, the first call succeeds, the next two
    // fail and the fourth succeeds.
    for (auto f = failures.begin(); f != failures.end(); ++f)
    {
        if (f->call != call)
            continue;
        if (f->skip > 0)
        {
            --f->skip;
            return D3D_OK;
        }
        // Copied out because the erase below destroys the entry. Erasing inside the loop is fine
        // only because the function returns straight afterwards.
        const HRESULT result = f->result;
        // A negative count never reaches this decrement, so such an entry stays until
        // ClearFailures and hides later entries for the same call.
        if (f->times > 0 && --f->times == 0)
            failures.erase(f);
        return result;
    }
    return D3D_OK;
}

void RecordingState::Write(std::string line)
{
    if (!logging)
        return;
    // The log is bounded: at the limit the oldest line makes room for the new one.
    if (log.size() >= RecordingDriver::kLogLimit)
        log.pop_front();
    log.push_back(std::move(line));
}

// The result points into the description and becomes invalid when the adapter list is changed.
// Null covers both an unknown adapter and a type other than HAL or REF.
const RecordingDeviceTypeDesc* RecordingState::DeviceType(uint32_t adapter, D3DDEVTYPE type) const
{
    const RecordingAdapterDesc* a = Adapter(adapter);
    if (!a)
        return nullptr;
    if (type == D3DDEVTYPE_HAL)
        return &a->hal;
    if (type == D3DDEVTYPE_REF)
        return &a->ref;
    return nullptr;
}

std::pair<uint32_t, uint32_t> RecordingState::WindowSize(HWND window) const
{
    // Windows that were given no size through SetWindowClientSize share the default one.
    auto it = windows.find(window);
    if (it != windows.end())
        return it->second;
    return {desc.defaultWindowWidth, desc.defaultWindowHeight};
}

// ---------------------------------------------------------------------------------------------
// Log lines

RecordingCall::RecordingCall(RecordingState& state, const RecordingObject* object,
                             std::string_view method)
    : m_state(state)
{
    // Two names are built. Counting and failing use the kind, as in "Surface.LockRect", and so
    // cover every surface, while the log line uses the single object, as in "Surface#3.LockRect(".
    std::string call;
    if (object)
    {
        call = std::string(object->Kind()) + "." + std::string(method);
        m_line = object->Name() + "." + std::string(method) + "(";
    }
    else
    {
        call = std::string(method);
        m_line = call + "(";
    }
    // Runs even with logging off, so counts and injected failures do not depend on the log. The
    // result is kept, and asking for it several times does not use up further failures.
    m_injected = state.Enter(call);
}

RecordingCall& RecordingCall::Arg(std::string_view text)
{
    // Saves building text that Write would throw away.
    if (!m_state.logging)
        return *this;
    if (!m_first)
        m_line += ", ";
    m_first = false;
    m_line += text;
    return *this;
}

RecordingCall& RecordingCall::Arg(uint32_t value)
{
    return Arg(std::to_string(value));
}
RecordingCall& RecordingCall::Arg(int32_t value)
{
    return Arg(std::to_string(value));
}
RecordingCall& RecordingCall::Arg(bool value)
{
    return Arg(value ? "true" : "false");
}
RecordingCall& RecordingCall::Arg(float value)
{
    // "%g" drops trailing zeros and keeps six significant digits, so 1.0 is logged as 1 and 0.5 as
    // 0.5. The longest such text fits easily into 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return Arg(std::string_view(text));
}

HRESULT RecordingCall::Return(HRESULT result)
{
    // This is the step that logs: a call that never gets here is counted but leaves no line. The
    // line is moved out, so Return may be used once per call. Successful results add no text,
    // failed ones add an arrow and the code.
    m_line += ")";
    if (FAILED(result))
        m_line += " -> " + ResultText(result);
    m_state.Write(std::move(m_line));
    return result;
}

namespace
{
std::string NameOr(const char* name, uint32_t value)
{
    return name ? std::string(name) : std::to_string(value);
}

// Names come out in the order of the list, not of the bits. Each match is removed from flags, so
// what remains has no name here and is added in hex: D3DLOCK_DISCARD with 0x800 gives
// "D3DLOCK_DISCARD|0x800". Nothing set gives "0", not an empty argument.
std::string Flags(uint32_t flags, std::initializer_list<std::pair<uint32_t, const char*>> names)
{
    if (flags == 0)
        return "0";
    std::string text;
    for (const auto& [bit, name] : names)
    {
        if (flags & bit)
        {
            if (!text.empty())
                text += "|";
            text += name;
            flags &= ~bit;
        }
    }
    if (flags)
    {
        if (!text.empty())
            text += "|";
        text += HexText(flags);
    }
    return text;
}

// Separated by spaces, because commas already separate the arguments of a log line.
std::string Floats(std::initializer_list<float> values)
{
    std::string text;
    char buffer[32];
    for (float v : values)
    {
        if (!text.empty())
            text += " ";
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
        text += buffer;
    }
    return text;
}

std::string Colour(const D3DCOLORVALUE& c)
{
    return "(" + Floats({c.r, c.g, c.b, c.a}) + ")";
}
} // namespace

std::string FormatText(D3DFORMAT format)
{
    if (format == D3DFMT_UNKNOWN)
        return "D3DFMT_UNKNOWN";
    return NameOr(D3DFormatName(format), format);
}
std::string RenderStateText(D3DRENDERSTATETYPE state)
{
    return NameOr(D3DRenderStateName(state), state);
}
std::string StageStateText(D3DTEXTURESTAGESTATETYPE type)
{
    return NameOr(D3DTextureStageStateName(type), type);
}
std::string SamplerStateText(D3DSAMPLERSTATETYPE type)
{
    return NameOr(D3DSamplerStateName(type), type);
}
std::string TransformText(D3DTRANSFORMSTATETYPE state)
{
    switch (state)
    {
    case D3DTS_VIEW:
        return "D3DTS_VIEW";
    case D3DTS_PROJECTION:
        return "D3DTS_PROJECTION";
    case D3DTS_WORLD:
        return "D3DTS_WORLD";
    default:
        break;
    }
    // World matrix n is numbered 256 + n, so 259 reads "D3DTS_WORLDMATRIX(3)", while 256 itself
    // was caught above as D3DTS_WORLD. Texture transforms count from D3DTS_TEXTURE0. Other values
    // are logged as plain numbers.
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        return "D3DTS_TEXTURE" + std::to_string(state - D3DTS_TEXTURE0);
    if (state > D3DTS_WORLD && state < 512)
        return "D3DTS_WORLDMATRIX(" + std::to_string(state - 256) + ")";
    return std::to_string(state);
}
std::string PoolText(D3DPOOL pool)
{
    return NameOr(D3DPoolName(pool), pool);
}
std::string UsageText(uint32_t usage)
{
    return Flags(usage, {{D3DUSAGE_RENDERTARGET, "D3DUSAGE_RENDERTARGET"},
                         {D3DUSAGE_DEPTHSTENCIL, "D3DUSAGE_DEPTHSTENCIL"},
                         {D3DUSAGE_WRITEONLY, "D3DUSAGE_WRITEONLY"},
                         {D3DUSAGE_SOFTWAREPROCESSING, "D3DUSAGE_SOFTWAREPROCESSING"},
                         {D3DUSAGE_DYNAMIC, "D3DUSAGE_DYNAMIC"},
                         {D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING,
                          "D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING"}});
}
std::string LockText(uint32_t flags)
{
    return Flags(flags, {{D3DLOCK_READONLY, "D3DLOCK_READONLY"},
                         {D3DLOCK_NOOVERWRITE, "D3DLOCK_NOOVERWRITE"},
                         {D3DLOCK_DISCARD, "D3DLOCK_DISCARD"}});
}
std::string PrimitiveText(D3DPRIMITIVETYPE type)
{
    return NameOr(D3DPrimitiveTypeName(type), type);
}
std::string DevTypeText(D3DDEVTYPE type)
{
    return NameOr(D3DDevTypeName(type), type);
}
std::string BehaviorText(uint32_t flags)
{
    return Flags(flags,
                 {{D3DCREATE_FPU_PRESERVE, "D3DCREATE_FPU_PRESERVE"},
                  {D3DCREATE_MULTITHREADED, "D3DCREATE_MULTITHREADED"},
                  {D3DCREATE_PUREDEVICE, "D3DCREATE_PUREDEVICE"},
                  {D3DCREATE_SOFTWARE_VERTEXPROCESSING, "D3DCREATE_SOFTWARE_VERTEXPROCESSING"},
                  {D3DCREATE_HARDWARE_VERTEXPROCESSING, "D3DCREATE_HARDWARE_VERTEXPROCESSING"},
                  {D3DCREATE_MIXED_VERTEXPROCESSING, "D3DCREATE_MIXED_VERTEXPROCESSING"}});
}
std::string ResourceTypeText(D3DRESOURCETYPE type)
{
    return NameOr(D3DResourceTypeName(type), type);
}
std::string ClearText(uint32_t flags)
{
    return Flags(flags, {{D3DCLEAR_TARGET, "D3DCLEAR_TARGET"},
                         {D3DCLEAR_ZBUFFER, "D3DCLEAR_ZBUFFER"},
                         {D3DCLEAR_STENCIL, "D3DCLEAR_STENCIL"}});
}
std::string HexText(uint32_t value)
{
    // The longest text is "0x", eight digits and the terminator, 11 characters in all.
    char text[16];
    std::snprintf(text, sizeof text, "0x%" PRIX32, value);
    return text;
}
std::string PointerText(const void* pointer)
{
    if (!pointer)
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIXPTR, reinterpret_cast<uintptr_t>(pointer));
    return text;
}
std::string ObjectText(IUnknown* object)
{
    if (!object)
        return "null";
    // An interface pointer that is not one of the recording objects is logged as "foreign", since
    // it has no name to show.
    RecordingObject* recording = AsRecordingObject(object);
    return recording ? recording->Name() : "foreign";
}
std::string RectText(const RECT* rect)
{
    if (!rect)
        return "null";
    // Left, top, right and bottom, for example "{0 0 64 32}".
    return "{" + std::to_string(rect->left) + " " + std::to_string(rect->top) + " " +
           std::to_string(rect->right) + " " + std::to_string(rect->bottom) + "}";
}
std::string PointText(const POINT* point)
{
    if (!point)
        return "null";
    return "{" + std::to_string(point->x) + " " + std::to_string(point->y) + "}";
}
std::string MatrixText(const D3DMATRIX* matrix)
{
    if (!matrix)
        return "null";
    std::string text = "[";
    // Rows are divided by semicolons, so an identity matrix starts "[1 0 0 0; 0 1 0 0".
    for (int row = 0; row < 4; ++row)
    {
        if (row)
            text += "; ";
        text +=
            Floats({matrix->m[row][0], matrix->m[row][1], matrix->m[row][2], matrix->m[row][3]});
    }
    return text + "]";
}
std::string ViewportText(const D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return "null";
    return "{" + std::to_string(viewport->X) + " " + std::to_string(viewport->Y) + " " +
           std::to_string(viewport->Width) + " " + std::to_string(viewport->Height) + " " +
           Floats({viewport->MinZ, viewport->MaxZ}) + "}";
}
std::string LightText(const D3DLIGHT9* light)
{
    if (!light)
        return "null";
    return "{type " + std::to_string(light->Type) + " diffuse " + Colour(light->Diffuse) +
           " specular " + Colour(light->Specular) + " ambient " + Colour(light->Ambient) +
           " position (" + Floats({light->Position.x, light->Position.y, light->Position.z}) +
           ") direction (" + Floats({light->Direction.x, light->Direction.y, light->Direction.z}) +
           ") range " + Floats({light->Range}) + " falloff " + Floats({light->Falloff}) +
           " attenuation (" +
           Floats({light->Attenuation0, light->Attenuation1, light->Attenuation2}) + ") theta " +
           Floats({light->Theta}) + " phi " + Floats({light->Phi}) + "}";
}
std::string MaterialText(const D3DMATERIAL9* material)
{
    if (!material)
        return "null";
    return "{diffuse " + Colour(material->Diffuse) + " ambient " + Colour(material->Ambient) +
           " specular " + Colour(material->Specular) + " emissive " + Colour(material->Emissive) +
           " power " + Floats({material->Power}) + "}";
}
std::string ParametersText(const D3DPRESENT_PARAMETERS* pp)
{
    if (!pp)
        return "null";
    return "{" + std::to_string(pp->BackBufferWidth) + "x" + std::to_string(pp->BackBufferHeight) +
           " " + FormatText(pp->BackBufferFormat) + " count " +
           std::to_string(pp->BackBufferCount) + " multisample " +
           std::to_string(pp->MultiSampleType) + "/" + std::to_string(pp->MultiSampleQuality) +
           " swap " + std::to_string(pp->SwapEffect) + " window " + PointerText(pp->hDeviceWindow) +
           (pp->Windowed ? " windowed" : " fullscreen") + " depth " +
           (pp->EnableAutoDepthStencil ? FormatText(pp->AutoDepthStencilFormat) : "none") +
           " flags " + HexText(pp->Flags) + " refresh " +
           std::to_string(pp->FullScreen_RefreshRateInHz) + " interval " +
           HexText(pp->PresentationInterval) + "}";
}
std::string ElementsText(const std::vector<D3DVERTEXELEMENT9>& elements)
{
    // Six numbers for each element, in the order stream, offset, type, method, usage and usage
    // index.
    std::string text = "[";
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const D3DVERTEXELEMENT9& e = elements[i];
        if (i)
            text += "; ";
        text += std::to_string(e.Stream) + " " + std::to_string(e.Offset) + " " +
                std::to_string(e.Type) + " " + std::to_string(e.Method) + " " +
                std::to_string(e.Usage) + " " + std::to_string(e.UsageIndex);
    }
    return text + "]";
}
std::string ResultText(HRESULT result)
{
    const char* name = D3DResultCodeName(result);
    return name ? std::string(name) : HexText(static_cast<uint32_t>(result));
}

// ---------------------------------------------------------------------------------------------
// Format support

bool FormatSupported(const RecordingDeviceTypeDesc& type, D3DFORMAT adapterFormat, uint32_t usage,
                     D3DRESOURCETYPE resourceType, D3DFORMAT format)
{
    for (const RecordingFormatSupport& f : type.formats)
    {
        // An entry that does not fit is passed over rather than ending the search, because a later
        // one may fit.
        if (f.format != format || f.resourceType != resourceType)
            continue;
        // D3DFMT_UNKNOWN on either side matches every adapter format.
        if (f.adapterFormat != D3DFMT_UNKNOWN && adapterFormat != D3DFMT_UNKNOWN &&
            f.adapterFormat != adapterFormat)
            continue;
        // A single entry must cover all requested usages; two entries are not combined. A usage of
        // 0 is met by any entry that got this far.
        if ((f.usages & usage) == usage)
            return true;
    }
    return false;
}

bool DeviceTypeSupported(const RecordingDeviceTypeDesc& type, D3DFORMAT displayFormat,
                         D3DFORMAT backBufferFormat, bool windowed)
{
    // All three values must match exactly, so a pair listed only as windowed does not allow full
    // screen.
    for (const RecordingDeviceTypePair& p : type.deviceTypes)
        if (p.displayFormat == displayFormat && p.backBufferFormat == backBufferFormat &&
            p.windowed == windowed)
            return true;
    return false;
}

uint32_t MultiSampleLevels(const RecordingDeviceTypeDesc& type, D3DFORMAT format,
                           D3DMULTISAMPLE_TYPE multiSample)
{
    // The result is the number of quality levels, and valid qualities run from 0 to one less. No
    // multisampling always has one level, while 0 means unsupported.
    if (multiSample == D3DMULTISAMPLE_NONE)
        return 1;
    for (const RecordingMultiSample& m : type.multiSample)
        if (m.type == multiSample && (m.format == D3DFMT_UNKNOWN || m.format == format))
            return m.qualityLevels;
    return 0;
}

uint64_t SurfaceBytes(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t pitchPadding)
{
    // Mirrors the layout of a RecordingSurface, padding included, but in 64 bits so that huge
    // sizes can be compared with a limit. Rows of 2560 bytes with 64 bytes of padding over 480
    // rows take 2624 * 480 = 1,259,520 bytes.
    return (uint64_t(D3DFormatRowBytes(format, width)) + pitchPadding) *
           D3DFormatRowCount(format, height);
}

HRESULT CompletePresentParameters(RecordingState& state, uint32_t adapter, D3DDEVTYPE type,
                                  HWND focusWindow, D3DPRESENT_PARAMETERS& pp,
                                  bool additionalSwapChain)
{
    // Works in two stages: defaults are filled into pp first, then the completed values are
    // checked. The order of the checks decides which error a caller sees when several things are
    // wrong.
    const RecordingAdapterDesc* a = state.Adapter(adapter);
    const RecordingDeviceTypeDesc* t = state.DeviceType(adapter, type);
    if (!a || !t)
        return D3DERR_INVALIDCALL;

    // The device window takes precedence, and the focus window is the fallback. One of them is
    // needed because it supplies the size in windowed mode.
    HWND window = pp.hDeviceWindow ? pp.hDeviceWindow : focusWindow;
    if (!window)
        return D3DERR_INVALIDCALL;
    // Additional swap chains exist only in windowed mode.
    if (additionalSwapChain && !pp.Windowed)
        return D3DERR_INVALIDCALL;

    // What the device takes is written back first, also when it then fails.
    bool countChanged = false;
    if (pp.BackBufferCount == 0)
        pp.BackBufferCount = 1;
    // Too many back buffers are cut to the maximum, and the call still fails, but only after the
    // size and format are filled in. A caller that tries again with the same structure then gets
    // past this check.
    if (pp.BackBufferCount > t->maxBackBufferCount)
    {
        pp.BackBufferCount = t->maxBackBufferCount;
        countChanged = true;
    }
    if (pp.Windowed)
    {
        // Only fields left at zero are filled in, each on its own, so a given width can go with
        // the window's height. In full screen nothing is filled in, and a zero size is refused
        // further down.
        const auto [w, h] = state.WindowSize(window);
        if (pp.BackBufferWidth == 0)
            pp.BackBufferWidth = w;
        if (pp.BackBufferHeight == 0)
            pp.BackBufferHeight = h;
        if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
            pp.BackBufferFormat = a->desktop.Format;
    }
    if (countChanged)
        return D3DERR_INVALIDCALL;

    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    // The limit applies to all back buffers of the chain together, not to each one.
    if (SurfaceBytes(pp.BackBufferFormat, pp.BackBufferWidth, pp.BackBufferHeight,
                     state.desc.surfacePitchPadding) *
            pp.BackBufferCount >
        state.desc.maxResourceBytes)
        return D3DERR_OUTOFVIDEOMEMORY;
    // The range test relies on discard, flip and copy having consecutive values.
    if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;

    // Display and back-buffer formats.
    if (pp.Windowed)
    {
        // A window runs at the desktop's rate, so a refresh rate may not be requested for it.
        if (pp.FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        if (!DeviceTypeSupported(*t, a->desktop.Format, pp.BackBufferFormat, true))
            return D3DERR_NOTAVAILABLE;
        const uint32_t interval = pp.PresentationInterval;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
            interval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return D3DERR_INVALIDCALL;
    }
    else
    {
        // The display format is the back buffer's without alpha.
        bool found = false;
        // Full screen needs a listed mode of exactly this size whose format can be paired with the
        // back buffer. With the typical tables, an A8R8G8B8 back buffer finds an X8R8G8B8 mode
        // this way. A refresh rate of 0 accepts any rate.
        for (const D3DDISPLAYMODE& m : a->modes)
        {
            if (m.Width != pp.BackBufferWidth || m.Height != pp.BackBufferHeight)
                continue;
            if (!DeviceTypeSupported(*t, m.Format, pp.BackBufferFormat, false))
                continue;
            if (pp.FullScreen_RefreshRateInHz != 0 &&
                m.RefreshRate != pp.FullScreen_RefreshRateInHz)
                continue;
            found = true;
            break;
        }
        if (!found)
            return D3DERR_INVALIDCALL;
        const uint32_t interval = pp.PresentationInterval;
        // The default interval is 0 and has no capability bit, so it has to be let through before
        // the mask test, which would refuse it.
        if (interval != D3DPRESENT_INTERVAL_DEFAULT &&
            (t->caps.PresentationIntervals & interval) == 0)
            return D3DERR_INVALIDCALL;
    }

    // Multisampling.
    if (pp.MultiSampleType > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    if (pp.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        // With 4 quality levels, qualities 0 to 3 pass and 4 is refused.
        const uint32_t levels = MultiSampleLevels(*t, pp.BackBufferFormat, pp.MultiSampleType);
        if (levels == 0 || pp.MultiSampleQuality >= levels)
            return D3DERR_INVALIDCALL;
        // Multisampled back buffers go only with the discard swap effect and cannot be lockable.
        if (pp.SwapEffect != D3DSWAPEFFECT_DISCARD)
            return D3DERR_INVALIDCALL;
        if (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)
            return D3DERR_INVALIDCALL;
    }
    else if (pp.MultiSampleQuality != 0)
        return D3DERR_INVALIDCALL;

    // The automatic depth buffer.
    if (pp.EnableAutoDepthStencil && !additionalSwapChain)
    {
        const D3DFORMAT display = pp.Windowed ? a->desktop.Format : pp.BackBufferFormat;
        // The format has to be a depth format and also be listed for this device as a
        // depth-stencil surface. Additional swap chains skip this whole block, so their depth
        // settings are ignored.
        if (!D3DFormatIsDepthStencil(pp.AutoDepthStencilFormat) ||
            !FormatSupported(*t, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                             pp.AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;
        // Each format can be supported by itself and the pair still be refused, which is what this
        // list describes.
        for (const auto& [rt, ds] : t->depthStencilMismatches)
            if (rt == pp.BackBufferFormat && ds == pp.AutoDepthStencilFormat)
                return D3DERR_INVALIDCALL;
        if (pp.MultiSampleType != D3DMULTISAMPLE_NONE &&
            MultiSampleLevels(*t, pp.AutoDepthStencilFormat, pp.MultiSampleType) == 0)
            return D3DERR_INVALIDCALL;
    }

    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Descriptions

RecordingDeviceTypeDesc RecordingDeviceTypeDesc::Typical(D3DDEVTYPE type)
{
    // HAL and REF devices get the same description apart from caps.DeviceType. Tests start from it
    // and then change what they need.
    RecordingDeviceTypeDesc d;
    D3DCAPS9& c = d.caps;
    c.DeviceType = type;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE |
                              D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_THREE |
                              D3DPRESENT_INTERVAL_FOUR;
    c.PrimitiveMiscCaps =
        D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
        D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND |
        D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS | D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                   D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS |
                   D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_WFOG |
                   D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_SCISSORTEST |
                   D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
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
    c.MaxTextureWidth = 4096;
    c.MaxTextureHeight = 4096;
    c.MaxAnisotropy = 16;
    c.TextureOpCaps = 0x03FFFFFF; // every operation
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.MaxVertexBlendMatrices = 4;
    c.MaxStreams = 16;
    c.VertexShaderVersion = D3DVS_VERSION(2, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPS_VERSION(2, 0);
    c.NumSimultaneousRTs = 4;
    c.MaxUserClipPlanes = D3DMAXUSERCLIPPLANES;
    c.VS20Caps = {1, 24, 12, 4};
    c.PS20Caps = {0, 0, 12, 0, 96};

    // The same five pairs are listed for full screen and for windowed mode. Only formats with a
    // spare or alpha bit field appear with a second back-buffer format; R5G6B5 pairs only with
    // itself.
    for (bool windowed : {false, true})
    {
        d.deviceTypes.push_back({D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, windowed});
        d.deviceTypes.push_back({D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, windowed});
        d.deviceTypes.push_back({D3DFMT_R5G6B5, D3DFMT_R5G6B5, windowed});
        d.deviceTypes.push_back({D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, windowed});
        d.deviceTypes.push_back({D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, windowed});
    }

    const uint32_t rt = D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC;
    const D3DFORMAT colour[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    for (D3DFORMAT f : colour)
    {
        // Blending after the pixel shader is offered for the two 32-bit formats only, so a query
        // with that usage fails for the 16-bit ones.
        const uint32_t blend = (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8)
                                   ? uint32_t(D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)
                                   : 0u;
        d.formats.push_back({f, D3DRTYPE_TEXTURE, rt | blend});
        d.formats.push_back({f, D3DRTYPE_CUBETEXTURE, rt | blend});
        d.formats.push_back({f, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET | blend});
    }
    d.formats.push_back({D3DFMT_A8R8G8B8, D3DRTYPE_VOLUMETEXTURE, D3DUSAGE_DYNAMIC});
    const D3DFORMAT plain[] = {D3DFMT_DXT1,   D3DFMT_DXT3,     D3DFMT_DXT5, D3DFMT_V8U8,
                               D3DFMT_L6V5U5, D3DFMT_X8L8V8U8, D3DFMT_L8,   D3DFMT_A8L8};
    // These can be sampled but not rendered to. FormatSupported therefore refuses, for example, a
    // DXT1 texture with the render-target usage.
    for (D3DFORMAT f : plain)
    {
        d.formats.push_back({f, D3DRTYPE_TEXTURE, D3DUSAGE_DYNAMIC});
        d.formats.push_back({f, D3DRTYPE_CUBETEXTURE, D3DUSAGE_DYNAMIC});
        d.formats.push_back({f, D3DRTYPE_SURFACE, 0});
    }
    const D3DFORMAT depth[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    // Depth formats are listed as surfaces only, so asking for a depth texture fails.
    for (D3DFORMAT f : depth)
        d.formats.push_back({f, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL});

    d.multiSample.push_back({D3DMULTISAMPLE_NONMASKABLE, 4});
    d.multiSample.push_back({D3DMULTISAMPLE_2_SAMPLES, 1});
    d.multiSample.push_back({D3DMULTISAMPLE_4_SAMPLES, 1});
    return d;
}

void RecordingDeviceTypeDesc::RemoveFormat(D3DFORMAT format)
{
    // Removes the format for every resource type at once. The display and back-buffer pairs in
    // deviceTypes are not touched and have to be edited separately.
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [format](const RecordingFormatSupport& f)
                                 { return f.format == format; }),
                  formats.end());
}

RecordingAdapterDesc RecordingAdapterDesc::Typical()
{
    RecordingAdapterDesc a;
    // Gives 2 formats * 3 sizes * 2 rates = 12 modes. The first size is spelled out as a std::pair
    // because the list's element type is deduced from it; bare braces alone would not compile.
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (const auto& [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
            for (uint32_t rate : {60u, 75u})
                a.modes.push_back({w, h, rate, f});
    a.hal = RecordingDeviceTypeDesc::Typical(D3DDEVTYPE_HAL);
    a.ref = RecordingDeviceTypeDesc::Typical(D3DDEVTYPE_REF);
    return a;
}

RecordingSystemDesc::RecordingSystemDesc()
{
    adapters.push_back(RecordingAdapterDesc::Typical());
}

// ---------------------------------------------------------------------------------------------
// Objects

RecordingObject::RecordingObject(std::shared_ptr<RecordingState> state, const char* kind,
                                 RecordingObject* container, uint32_t initialRefs)
    : m_state(std::move(state)), m_kind(kind), m_container(container), m_refs(initialRefs)
{
    // The identifier is taken and the object listed under one lock, so two threads cannot get the
    // same name.
    StateLock lock(m_state->mutex);
    m_id = m_state->nextId++;
    m_name = std::string(kind) + "#" + std::to_string(m_id);
    m_state->live.push_back(this);
}

RecordingObject::~RecordingObject()
{
    StateLock lock(m_state->mutex);
    auto& live = m_state->live;
    // The object must still be in the list, since erasing the end iterator is undefined. The
    // constructor guarantees that by adding each object once.
    live.erase(std::find(live.begin(), live.end(), this));
}

uint32_t RecordingObject::RefCount() const
{
    StateLock lock(m_state->mutex);
    // A contained object reports its container's count, as it keeps none that matters itself.
    return m_container ? m_container->RefCount() : m_refs;
}

uint32_t RecordingObject::AddRefImpl()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "AddRef");
    // The reference is added whatever result was injected for this call. The log line is optional,
    // but the call is counted either way.
    const uint32_t result = AddCallerRef();
    if (m_state->logReferenceCounting)
        call.Return(D3D_OK);
    return result;
}

uint32_t RecordingObject::ReleaseImpl()
{
    // The state outlives this object for as long as the lock is held.
    std::shared_ptr<RecordingState> state = m_state;
    StateLock lock(state->mutex);
    RecordingCall call(*state, this, "Release");
    if (state->logReferenceCounting)
        call.Return(D3D_OK);
    // May delete this object, so nothing after it can touch a member. The locals are destroyed in
    // reverse order, the lock before the state that holds its mutex.
    return ReleaseRaw();
}

uint32_t RecordingObject::AddCallerRef()
{
    StateLock lock(m_state->mutex);
    // Containers may be nested, so this climbs until it reaches the object without one. Methods
    // that hand out an interface use it to add a reference without an AddRef entry in the log or
    // the counts.
    if (m_container)
        return m_container->AddCallerRef();
    return ++m_refs;
}

uint32_t RecordingObject::ReleaseRaw()
{
    // Takes no lock of its own, so the caller must hold it, as ReleaseImpl does.
    if (m_container)
        return m_container->ReleaseRaw();
    if (m_refs == 0)
        return 0; // released more often than referenced: ignored
    // The new count is kept in a local because the object may be gone after the next line.
    const uint32_t result = --m_refs;
    DestroyIfUnused();
    return result;
}

void RecordingObject::AddInternalRef()
{
    // Internal references keep an object alive without showing up in the count that callers see
    // from AddRef, Release or RefCount.
    StateLock lock(m_state->mutex);
    if (m_container)
        m_container->AddInternalRef();
    else
        ++m_internalRefs;
}

void RecordingObject::ReleaseInternalRef()
{
    // The local copy keeps the mutex alive until the lock is released, even if this call deletes
    // the last object that owns the state.
    std::shared_ptr<RecordingState> state = m_state;
    StateLock lock(state->mutex);
    if (m_container)
    {
        m_container->ReleaseInternalRef();
        return;
    }
    // Like ReleaseRaw, this ignores a release too many instead of wrapping the count round.
    if (m_internalRefs > 0)
        --m_internalRefs;
    DestroyIfUnused();
}

void RecordingObject::DestroyIfUnused()
{
    // Runs only when something is released, so an object created with no references lives until
    // then. It must be the last use of the object in any method. Contained objects do not get
    // here, as their releases go to the container, which destroys them.
    if (m_refs == 0 && m_internalRefs == 0)
        delete this;
}

RecordingObject* AsRecordingObject(IUnknown* object)
{
    // The checked cast returns null for an object of another implementation, so callers have to
    // test the result.
    return object ? dynamic_cast<RecordingObject*>(object) : nullptr;
}

RecordingDevice* AsRecordingDevice(IDirect3DDevice9* device)
{
    return device ? dynamic_cast<RecordingDevice*>(device) : nullptr;
}

RecordingSurface* AsRecordingSurface(IDirect3DSurface9* surface)
{
    return surface ? dynamic_cast<RecordingSurface*>(surface) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The runtime

RecordingDriver::RecordingDriver() : RecordingDriver(RecordingSystemDesc()) {}

RecordingDriver::RecordingDriver(RecordingSystemDesc description)
    : m_state(std::make_shared<RecordingState>())
{
    m_state->desc = std::move(description);
}

RecordingDriver::~RecordingDriver()
{
    // Only the installed driver removes itself, so destroying one that was already replaced does
    // not uninstall its successor.
    if (GetDirect3DRuntime() == this)
        SetDirect3DRuntime(nullptr);
}

void RecordingDriver::Install()
{
    SetDirect3DRuntime(this);
}

RecordingSystemDesc& RecordingDriver::Description()
{
    // The reference is handed out without a lock held on return, so changes belong in the setup,
    // before other threads make calls.
    return m_state->desc;
}

void RecordingDriver::SetWindowClientSize(HWND window, uint32_t width, uint32_t height)
{
    StateLock lock(m_state->mutex);
    m_state->windows[window] = {width, height};
}

void RecordingDriver::FailCall(std::string_view call, HRESULT result, int times, int skip)
{
    StateLock lock(m_state->mutex);
    // A count of 0 would never be used up by Enter, so it is dropped here. Any negative count is
    // stored as -1, meaning until cleared. The name has the form "Surface.LockRect", without an
    // object number.
    if (times == 0)
        return;
    m_state->failures.push_back({std::string(call), result, times < 0 ? -1 : times, skip});
}

void RecordingDriver::ClearFailures()
{
    StateLock lock(m_state->mutex);
    m_state->failures.clear();
}

void RecordingDriver::SetLogging(bool on)
{
    StateLock lock(m_state->mutex);
    // Turning logging off keeps the lines already there.
    m_state->logging = on;
}

std::vector<std::string> RecordingDriver::Log() const
{
    StateLock lock(m_state->mutex);
    return {m_state->log.begin(), m_state->log.end()};
}

std::vector<std::string> RecordingDriver::LogLines(std::string_view prefix) const
{
    StateLock lock(m_state->mutex);
    std::vector<std::string> lines;
    // A prefix such as "Surface#3." selects one object; without the dot it would match
    // "Surface#30" as well.
    for (const std::string& line : m_state->log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

void RecordingDriver::ClearLog()
{
    StateLock lock(m_state->mutex);
    // The call counts start again too, while queued failures stay in place.
    m_state->log.clear();
    m_state->counts.clear();
}

uint32_t RecordingDriver::CallCount(std::string_view call) const
{
    StateLock lock(m_state->mutex);
    auto it = m_state->counts.find(call);
    return it == m_state->counts.end() ? 0 : it->second;
}

void RecordingDriver::SetLogReferenceCounting(bool on)
{
    StateLock lock(m_state->mutex);
    m_state->logReferenceCounting = on;
}

uint32_t RecordingDriver::LiveObjectCount() const
{
    StateLock lock(m_state->mutex);
    return static_cast<uint32_t>(m_state->live.size());
}

uint32_t RecordingDriver::LiveObjectCount(std::string_view kind) const
{
    StateLock lock(m_state->mutex);
    // The kind must match in full, so "Texture" does not count cube or volume textures.
    return static_cast<uint32_t>(std::count_if(m_state->live.begin(), m_state->live.end(),
                                               [kind](const RecordingObject* o)
                                               { return kind == o->Kind(); }));
}

RecordingDevice* RecordingDriver::LastDevice() const
{
    StateLock lock(m_state->mutex);
    return m_state->devices.empty() ? nullptr : m_state->devices.back();
}

bool RecordingDriver::IsLoaded() const
{
    StateLock lock(m_state->mutex);
    return m_state->loaded;
}

bool RecordingDriver::Load()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "LoadLibrary");
    call.Arg("D3D9.DLL");
    // Both a missing library and an injected failure end here. The injected code is preferred for
    // the log line; the caller sees only false.
    if (!m_state->desc.libraryAvailable || FAILED(call.Injected()))
    {
        call.Return(FAILED(call.Injected()) ? call.Injected() : E_FAIL);
        return false;
    }
    m_state->loaded = true;
    call.Return(D3D_OK);
    return true;
}

void RecordingDriver::Unload()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "FreeLibrary");
    call.Arg("D3D9.DLL");
    // Objects that already exist are left alone, but CreateDirect3D fails until Load succeeds
    // again.
    m_state->loaded = false;
    call.Return(D3D_OK);
}

IDirect3D9* RecordingDriver::CreateDirect3D(uint32_t sdkVersion)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "Direct3DCreate9");
    call.Arg(sdkVersion);
    // Needs a successful Load first and the exact SDK version. The function reports any failure as
    // null, and the error code shows only in the log.
    if (!m_state->loaded || m_state->desc.direct3DCreateFails || FAILED(call.Injected()) ||
        sdkVersion != D3D_SDK_VERSION)
    {
        call.Return(FAILED(call.Injected()) ? call.Injected() : E_FAIL);
        return nullptr;
    }
    call.Return(D3D_OK);
    // The new object shares ownership of the state. Its constructor takes the lock once more while
    // it is held here.
    return new RecordingDirect3D(m_state);
}
} // namespace platform
