// Creation, device initialisation, reset and destruction of the renderer, and the process-wide
// device layer it stands on.
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiD3DShaderSystem.h"
#include "engine/dx9/NiDX9LightManager.h"

#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9SystemInfo.h"
#include "engine/dx9/NiDX9TextureFormatChoice.h"
#include "engine/dx9/NiDX9Trace.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/PixelFormatDesc.h"
#include "engine/main/PlaceholderPixelData.h"
#include "engine/main/ViewFrustum.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9Info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace platform;

// Brings up a Direct3D 9 device, resets it when it is lost or its parameters change, and tears it
// down again. Create makes the process-wide Direct3D object, then Initialize walks device choice,
// present parameters, capabilities, the back-buffer target, texture formats and helper managers in
// an order where later steps read what earlier ones stored. The present parameters kept in the
// back-buffer target are the input of a reset, so the Recreate functions edit them in place and
// put the old ones back on failure. The Direct3D object, system description, error text and static
// limits are shared by all renderers in the process, and ShutdownDirect3D belongs after the last
// renderer is destroyed.
NiImplementRTTI(NiDX9Renderer, NiRenderer);

// Set by Initialize from the chosen depth format and handed to the render-state manager. Being
// static, it holds the value of the renderer initialised last.
bool NiDX9Renderer::ms_b16BitDepth = false;
// Filled by AnalyzeCaps. The destructor also uses it as the bound when unbinding textures, so it
// describes the renderer initialised last, as do the other static limits.
uint32_t NiDX9Renderer::ms_uiMaxTextureStages = 0;
uint32_t NiDX9Renderer::ms_uiMaxSimultaneousTextures = 0;
uint32_t NiDX9Renderer::ms_uiMaxSamplers = 0;
// Two-coordinate default until AnalyzeCaps has run. A device with projected texture support gets
// three coordinates plus the projection flag instead.
uint32_t NiDX9Renderer::ms_uiProjectedTextureFlags = D3DTTFF_COUNT2;

namespace
{
// The device layer, loaded once.
Direct3DCreate9Function g_pfnDirect3DCreate9 = nullptr;
// Made on the first Create and kept between renderers. Only ShutdownDirect3D releases it, so the
// query methods here test it for null before use.
IDirect3D9* g_pkD3D = nullptr;
// Cached by GetDirect3DInfo and deleted by ShutdownDirect3D. Renderers obtain their adapter and
// device descriptions through it.
NiDX9SystemInfo* g_pkSystemInfo = nullptr;
// One fixed buffer for the whole process. A new text replaces the previous one.
char g_acLastError[256] = "";

constexpr const char* kTextInitDirectX = "Creation failed: Could not initialize DirectX9";
constexpr const char* kTextInvalidDeviceType = "Creation failed: Invalid 3D device type";
constexpr const char* kTextInvalidAdapter = "Creation failed: Invalid Adapter";
constexpr const char* kTextDeviceNotValid = "Creation failed: Requested device not valid";
constexpr const char* kTextNoFrameBufferFormat =
    "Creation failed: Could not find desired framebuffer format";
constexpr const char* kTextNoDepthStencilFormat =
    "Creation failed: Could not find desired depth/stencil format";
constexpr const char* kTextNoFullscreenMode =
    "Creation failed: Could not match desired fullscreen mode";
constexpr const char* kTextNoReferenceDevice = "Creation failed: Could not create reference device";
constexpr const char* kTextNoHardwareDevice = "Creation failed: Could not create hardware device";
constexpr const char* kTextNoCaps = "Creation failed: Could not query device caps";
constexpr const char* kTextNoMultiTexture =
    "Creation failed: Device does not support single-pass multi-texture";
// Failures the creation steps leave without a text of their own.
constexpr const char* kTextNoBackBuffer = "Creation failed: Could not get back buffer";
constexpr const char* kTextNoTextureFormat = "Creation failed: No usable texture format";

// Device kind codes: device type and vertex-processing behaviour flags.
struct DeviceKind
{
    // Goes into m_eDevType and selects which device description of the adapter is used.
    D3DDEVTYPE eType;
    // Holds only bits from the 0xF0 group, because MapDeviceType clears just that group before
    // merging these in.
    uint32_t uiBehavior;
};
// The device type code is the index into this table, and Initialize falls back by adding one to
// the code. Row order is therefore fallback order: pure hardware, hardware, mixed, software, then
// the reference device rows. Moving a row changes what a failed creation tries next.
constexpr DeviceKind kDeviceKinds[NiDX9Renderer::DEVDESC_NUM] = {
    {D3DDEVTYPE_HAL, D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING},
    {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
    {D3DDEVTYPE_HAL, D3DCREATE_MIXED_VERTEXPROCESSING},
    {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    {D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING},
    {D3DDEVTYPE_REF, D3DCREATE_MIXED_VERTEXPROCESSING},
};

// Texturing-property filter modes 0-5: magnification, minification, mip filter.
constexpr uint32_t kFilterModes[6][3] = {
    {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE},
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE},
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
    {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT},
    {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR},
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
};
// Clamp modes 0-3: address U, address V.
constexpr uint32_t kClampModes[4][2] = {{D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
                                        {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},
                                        {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
                                        {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP}};

// The candidates of the texture format tables by engine format index (6 and 7 stay empty).
struct FormatCandidate
{
    // False keeps the slot empty in every table, since InitializeTextureFormats skips it before
    // asking the device.
    bool bUsed;
    NiDX9FormatDesc::Kind eKind;
    // Bit count and channel masks. For the bump kinds the red, green and blue masks locate U, V
    // and luminance: L6V5U5 has U in 0x1F, V in 0x3E0 and luminance in 0xFC00. Compressed formats
    // have no per-pixel masks, so theirs are zero.
    uint32_t uiBits, uiRed, uiGreen, uiBlue, uiAlpha;
    D3DFORMAT eFormat;
};
// The position of a row is its engine format index. It is stored in the descriptor, indexes the
// render-target depth formats and is what kDefaultFormatOrder refers to, so rows cannot be
// reordered on their own.
constexpr FormatCandidate kFormatCandidates[NiDX9Renderer::kFormatCount] = {
    {true, NiDX9FormatDesc::KIND_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0, D3DFMT_X1R5G5B5},
    {true, NiDX9FormatDesc::KIND_RGB, 16, 0xF800, 0x07E0, 0x001F, 0, D3DFMT_R5G6B5},
    {true, NiDX9FormatDesc::KIND_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {true, NiDX9FormatDesc::KIND_RGBA, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, D3DFMT_A1R5G5B5},
    {true, NiDX9FormatDesc::KIND_RGBA, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, D3DFMT_A4R4G4B4},
    {true, NiDX9FormatDesc::KIND_RGBA, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
    {false, NiDX9FormatDesc::KIND_PAL, 8, 0, 0, 0, 0, D3DFMT_UNKNOWN},
    {false, NiDX9FormatDesc::KIND_PALALPHA, 8, 0, 0, 0, 0, D3DFMT_UNKNOWN},
    {true, NiDX9FormatDesc::KIND_DXT1, 0, 0, 0, 0, 0, D3DFMT_DXT1},
    {true, NiDX9FormatDesc::KIND_DXT3, 0, 0, 0, 0, 0, D3DFMT_DXT3},
    {true, NiDX9FormatDesc::KIND_DXT5, 0, 0, 0, 0, 0, D3DFMT_DXT5},
    {true, NiDX9FormatDesc::KIND_BUMP, 16, 0xFF, 0xFF00, 0, 0, D3DFMT_V8U8},
    {true, NiDX9FormatDesc::KIND_BUMPLUMA, 16, 0x1F, 0x3E0, 0xFC00, 0, D3DFMT_L6V5U5},
    {true, NiDX9FormatDesc::KIND_BUMPLUMA, 32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8L8V8U8},
};
// The order in which a table's default format is chosen.
constexpr uint32_t kDefaultFormatOrder[6] = {1, 0, 2, 4, 3, 5};

// Loads the layer (once) and makes the renderer's Direct3D object.
bool LoadDirect3D()
{
    // Later renderers share the object made for the first one. After a failure nothing is stored
    // here, so the next call tries again.
    if (g_pkD3D)
        return true;
    if (!g_pfnDirect3DCreate9)
        g_pfnDirect3DCreate9 = LoadDirect3D9();
    if (!g_pfnDirect3DCreate9)
        return false;
    // The runtime compares this version with its own and returns null when it cannot serve it,
    // which is why a loaded library alone does not count as success.
    g_pkD3D = g_pfnDirect3DCreate9(D3D_SDK_VERSION);
    return g_pkD3D != nullptr;
}

// Translates the engine's interval code to the Direct3D flag. A code outside the listed ones gives
// the default interval rather than an error. BuildPresentParameters still checks the result
// against the device and the window mode.
uint32_t PresentationInterval(uint32_t uiCode)
{
    switch (uiCode)
    {
    case NiDX9Renderer::PRESENT_INTERVAL_IMMEDIATE:
        return D3DPRESENT_INTERVAL_IMMEDIATE;
    case NiDX9Renderer::PRESENT_INTERVAL_ONE:
        return D3DPRESENT_INTERVAL_ONE;
    case NiDX9Renderer::PRESENT_INTERVAL_TWO:
        return D3DPRESENT_INTERVAL_TWO;
    case NiDX9Renderer::PRESENT_INTERVAL_THREE:
        return D3DPRESENT_INTERVAL_THREE;
    case NiDX9Renderer::PRESENT_INTERVAL_FOUR:
        return D3DPRESENT_INTERVAL_FOUR;
    default:
        return D3DPRESENT_INTERVAL_DEFAULT;
    }
}

// These formats carry 1, 8 and 4 stencil bits. AnalyzeCaps uses the answer to decide whether
// CAPS_STENCIL is set, which in turn is passed to the render-state manager.
bool IsStencilFormat(D3DFORMAT eFormat)
{
    return eFormat == D3DFMT_D15S1 || eFormat == D3DFMT_D24S8 || eFormat == D3DFMT_D24X4S4;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The device layer

void NiDX9Renderer::SetLastErrorString(const char* pcText)
{
    // A null text clears the message. Text longer than 255 characters is cut and still terminated,
    // and going through "%s" keeps percent signs in the text from being read as format directives.
    std::snprintf(g_acLastError, sizeof g_acLastError, "%s", pcText ? pcText : "");
}

// Returns the shared buffer itself, so the text changes with the next SetLastErrorString. Creation
// does not clear it on success, and a device kind that failed before a later one worked may leave
// its message here. Judge success by the pointer Create returns.
const char* NiDX9Renderer::GetLastErrorString()
{
    return g_acLastError;
}

// Tests only that the library's entry point can be loaded. No Direct3D object is made, and the
// entry point stays cached for Create and GetDirect3DInfo.
bool NiDX9Renderer::IsDirect3DAvailable()
{
    if (!g_pfnDirect3DCreate9)
        g_pfnDirect3DCreate9 = LoadDirect3D9();
    return g_pfnDirect3DCreate9 != nullptr;
}

// Builds the description of the system's adapters on first use and returns the same object until
// ShutdownDirect3D deletes it, so callers must not delete it. Null means that the library or its
// Direct3D object could not be had; Initialize reports that case as an invalid adapter.
const NiDX9SystemInfo* NiDX9Renderer::GetDirect3DInfo()
{
    if (g_pkSystemInfo)
        return g_pkSystemInfo;
    if (!g_pfnDirect3DCreate9)
        g_pfnDirect3DCreate9 = LoadDirect3D9();
    if (!g_pfnDirect3DCreate9)
        return nullptr;
    // A separate, short-lived object, so the information can be asked for before any renderer
    // exists and without setting g_pkD3D.
    IDirect3D9* pkD3D = g_pfnDirect3DCreate9(D3D_SDK_VERSION);
    if (!pkD3D)
        return nullptr;
    g_pkSystemInfo = new NiDX9SystemInfo(pkD3D);
    pkD3D->Release();
    return g_pkSystemInfo;
}

// Returns the device layer to its unloaded state, after which the next Create loads it anew.
// Renderers must be gone first, because they work with descriptions obtained from g_pkSystemInfo
// and with a device whose code lives in the library.
void NiDX9Renderer::ShutdownDirect3D()
{
    if (g_pkD3D)
    {
        // The object goes before FreeDirect3D9, because its Release runs code inside the library.
        g_pkD3D->Release();
        g_pkD3D = nullptr;
    }
    delete g_pkSystemInfo;
    g_pkSystemInfo = nullptr;
    FreeDirect3D9();
    // A pointer left over from the freed library would otherwise be taken as already loaded by the
    // next caller.
    g_pfnDirect3DCreate9 = nullptr;
    NiDX9SystemInfo::RemoveAllDisplayFormats();
}

uint32_t NiDX9Renderer::GetD3DFormatBitCount(D3DFORMAT eFormat)
{
    return NiDX9FormatBitCount(eFormat);
}

// Replaces a null name with a printable word, so callers can pass the result straight to text
// formatting.
const char* NiDX9Renderer::GetD3DFormatName(D3DFORMAT eFormat)
{
    const char* pcName = D3DFormatName(eFormat);
    return pcName ? pcName : "UNKNOWN";
}

// Looks the mode up in kFilterModes. Mode 4, for example, gives point magnification, point
// minification and linear mip filtering. For a mode of 6 or more it returns false and leaves the
// three outputs as they were.
bool NiDX9Renderer::GetD3DFilters(uint32_t uiFilterMode, uint32_t& uiMag, uint32_t& uiMin,
                                  uint32_t& uiMip)
{
    if (uiFilterMode >= 6)
        return false;
    uiMag = kFilterModes[uiFilterMode][0];
    uiMin = kFilterModes[uiFilterMode][1];
    uiMip = kFilterModes[uiFilterMode][2];
    return true;
}

// Looks the mode up in kClampModes. Mode 1 clamps U and wraps V, mode 2 does the reverse. For a
// mode of 4 or more the outputs stay untouched.
bool NiDX9Renderer::GetD3DAddressModes(uint32_t uiClampMode, uint32_t& uiU, uint32_t& uiV)
{
    if (uiClampMode >= 4)
        return false;
    uiU = kClampModes[uiClampMode][0];
    uiV = kClampModes[uiClampMode][1];
    return true;
}

// ---------------------------------------------------------------------------------------------
// Creation

NiDX9Renderer::NiDX9Renderer() = default;

// Packs the separate arguments into CreationArguments and forwards them, so both overloads go
// through the same creation path.
NiDX9Renderer* NiDX9Renderer::Create(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiUseFlags,
                                     HWND kDeviceWindow, HWND kFocusWindow, uint32_t uiAdapter,
                                     uint32_t uiDeviceType, uint32_t uiFrameBufferFormat,
                                     uint32_t uiDepthStencilFormat, uint32_t uiPresentationInterval,
                                     uint32_t uiSwapEffect, uint32_t uiMultisample,
                                     uint32_t uiBackBufferCount, uint32_t uiRefreshRate)
{
    CreationArguments kArguments;
    kArguments.m_uiWidth = uiWidth;
    kArguments.m_uiHeight = uiHeight;
    kArguments.m_uiUseFlags = uiUseFlags;
    kArguments.m_kDeviceWindow = kDeviceWindow;
    kArguments.m_kFocusWindow = kFocusWindow;
    kArguments.m_uiAdapter = uiAdapter;
    kArguments.m_uiDeviceType = uiDeviceType;
    kArguments.m_uiFrameBufferFormat = uiFrameBufferFormat;
    kArguments.m_uiDepthStencilFormat = uiDepthStencilFormat;
    kArguments.m_uiPresentationInterval = uiPresentationInterval;
    kArguments.m_uiSwapEffect = uiSwapEffect;
    kArguments.m_uiMultisample = uiMultisample;
    kArguments.m_uiBackBufferCount = uiBackBufferCount;
    kArguments.m_uiRefreshRate = uiRefreshRate;
    return Create(kArguments);
}

// Returns a renderer that the caller owns, or null. The Direct3D object must exist before
// Initialize runs, since creating the device and every format check go through it.
NiDX9Renderer* NiDX9Renderer::Create(const CreationArguments& kArguments)
{
    if (!LoadDirect3D())
    {
        SetLastErrorString(kTextInitDirectX);
        return nullptr;
    }
    auto* pkRenderer = new NiDX9Renderer;
    if (!pkRenderer->Initialize(kArguments))
    {
        // The destructor runs on a half-built renderer here, whatever step Initialize stopped at.
        // This is why it tests the device and the render-state manager before using them; new
        // creation steps need the same care there.
        delete pkRenderer;
        return nullptr;
    }
    return pkRenderer;
}

// Stores device type and vertex-processing flags for a code, or returns false and changes nothing
// when the code is outside the table.
bool NiDX9Renderer::MapDeviceType(uint32_t uiCode)
{
    if (uiCode >= DEVDESC_NUM)
        return false;
    m_eDevType = kDeviceKinds[uiCode].eType;
    // The mask covers the pure, software, hardware and mixed bits (0x10 to 0x80) and keeps the
    // rest. With FPU preserve and multithreading set, code 0 gives 0x56; falling back to code 1
    // gives 0x46, so the two option bits 0x02 and 0x04 survive.
    m_uiBehaviorFlags = (m_uiBehaviorFlags & ~0xF0u) | kDeviceKinds[uiCode].uiBehavior;
    return true;
}

// Runs the creation steps once on a new renderer and returns false at the first one that fails,
// leaving the clean-up to the destructor. The step numbers are not in running order: the buffer
// managers are made before the draw helpers.
bool NiDX9Renderer::Initialize(const CreationArguments& kArguments)
{
    // 1. Arguments and the adapter description.
    m_kCreation = kArguments;
    const NiDX9SystemInfo* pkSystem = GetDirect3DInfo();
    m_uiAdapter = kArguments.m_uiAdapter;
    m_kDeviceWindow = kArguments.m_kDeviceWindow;
    m_kFocusWindow = kArguments.m_kFocusWindow;

    // 2. Device kind.
    uint32_t uiCode = kArguments.m_uiDeviceType;
    if (!MapDeviceType(uiCode))
    {
        SetLastErrorString(kTextInvalidDeviceType);
        return false;
    }
    if (kArguments.m_uiUseFlags & USE_FPU_PRESERVE)
        m_uiBehaviorFlags |= D3DCREATE_FPU_PRESERVE;
    if (kArguments.m_uiUseFlags & USE_MULTITHREADED)
        m_uiBehaviorFlags |= D3DCREATE_MULTITHREADED;

    // 3. Adapter and device descriptions.
    m_pkAdapterDesc = pkSystem ? pkSystem->GetAdapterInfo(m_uiAdapter) : nullptr;
    // Also reached when GetDirect3DInfo returned null, so pkSystem can be used without a test in
    // the loop below.
    if (!m_pkAdapterDesc)
    {
        SetLastErrorString(kTextInvalidAdapter);
        return false;
    }
    m_pkDeviceDesc = m_pkAdapterDesc->GetDeviceInfo(m_eDevType);
    // A requested device type that the adapter does not offer ends creation at once. Inside the
    // loop the same test only moves on to the next device kind.
    if (!m_pkDeviceDesc || !m_pkDeviceDesc->IsValid())
    {
        SetLastErrorString(kTextInvalidDeviceType);
        return false;
    }

    // 4. Device creation, falling back through the device kinds.
    D3DPRESENT_PARAMETERS kParams{};
    // Each pass tries one device kind and leaves by break only when a device was created. Starting
    // from code 0, failures lead to 1, 2 and so on until the code reaches DEVDESC_REF, where
    // creation gives up. The slow reference device is thus used only when it was asked for, never
    // as a silent substitute.
    for (;;)
    {
        // Fetched again on each pass because MapDeviceType may have changed m_eDevType, and
        // BuildPresentParameters reads both descriptions.
        m_pkAdapterDesc = pkSystem->GetAdapterInfo(m_uiAdapter);
        m_pkDeviceDesc = m_pkAdapterDesc->GetDeviceInfo(m_eDevType);
        if (!m_pkDeviceDesc || !m_pkDeviceDesc->IsValid())
        {
            SetLastErrorString(kTextDeviceNotValid);
        }
        else if (BuildPresentParameters(
                     m_kDeviceWindow, kArguments.m_uiWidth, kArguments.m_uiHeight,
                     kArguments.m_uiUseFlags, kArguments.m_uiMultisample,
                     kArguments.m_uiFrameBufferFormat, kArguments.m_uiDepthStencilFormat,
                     kArguments.m_uiBackBufferCount, kArguments.m_uiSwapEffect,
                     kArguments.m_uiRefreshRate, kArguments.m_uiPresentationInterval, kParams))
        {
            // CreateDevice may lower the back-buffer count in kParams to what it can provide and
            // fail. Remembering the requested count reveals this: if 3 were asked for and the
            // structure now says 2, a second call with the corrected structure can succeed.
            const uint32_t uiBackBuffers = kParams.BackBufferCount;
            HRESULT hr = g_pkD3D->CreateDevice(m_uiAdapter, m_eDevType, m_kFocusWindow,
                                               m_uiBehaviorFlags, &kParams, &m_pkD3DDevice9);
            if (SUCCEEDED(hr))
                break;
            if (kParams.BackBufferCount != uiBackBuffers)
            {
                hr = g_pkD3D->CreateDevice(m_uiAdapter, m_eDevType, m_kFocusWindow,
                                           m_uiBehaviorFlags, &kParams, &m_pkD3DDevice9);
                if (SUCCEEDED(hr))
                    break;
            }
        }

        // A failed reference device has no further fallback, so the search ends here instead of
        // going on to the other reference rows.
        if (uiCode == DEVDESC_REF)
        {
            SetLastErrorString(kTextNoReferenceDevice);
            return false;
        }
        ++uiCode;
        if (uiCode == DEVDESC_REF)
            return false; // the hardware kinds are exhausted; the last text stays
        if (!MapDeviceType(uiCode))
        {
            SetLastErrorString(kTextInvalidDeviceType);
            return false;
        }
    }

    // 5. A device must exist.
    if (!m_pkD3DDevice9)
    {
        // The loop is left only after a CreateDevice that reported success, so this covers a
        // success that delivered no device pointer.
        SetLastErrorString(kTextNoHardwareDevice);
        return false;
    }

    // 6. Capabilities.
    if (!AnalyzeCaps(kParams))
        return false;

    // 7. Vertex processing.
    m_bMixedVertexProcessing = (m_uiBehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING) != 0;
    // Also true for mixed processing, because the mixed kind does not carry the hardware bit. Test
    // m_bMixedVertexProcessing as well to tell the two apart.
    m_bSWVertexProcessing = (m_uiBehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) == 0;

    // 8. The back-buffer target.
    m_pkBackBufferTarget = CreateBackBufferTarget(m_pkD3DDevice9, kParams);
    // The target has to exist before the texture formats are set up, since GetDisplayFormat reads
    // the present parameters from it.
    if (!m_pkBackBufferTarget)
    {
        SetLastErrorString(kTextNoBackBuffer);
        return false;
    }
    m_pkCurrentRenderTarget = m_pkBackBufferTarget;
    // This list owns the targets, and DestroySwapChainTargets deletes them through it.
    // m_pkBackBufferTarget and m_pkCurrentRenderTarget only point at the same object.
    m_kSwapChainTargets.emplace_back(m_kDeviceWindow, m_pkBackBufferTarget);

    // 9. Texture formats.
    if (!InitializeTextureFormats())
    {
        SetLastErrorString(kTextNoTextureFormat);
        return false;
    }

    // 10. The render-state manager.
    const D3DFORMAT eDepth = kParams.AutoDepthStencilFormat;
    // The depth format is filled in even when the automatic depth buffer is switched off, so this
    // is meaningful in both cases. D15S1 counts because depth and stencil together take 16 bits.
    ms_b16BitDepth =
        eDepth == D3DFMT_D16_LOCKABLE || eDepth == D3DFMT_D15S1 || eDepth == D3DFMT_D16;
    m_spRenderState = NiDX9RenderStateManager::Create(this, m_kD3DCaps9, true, true, ms_b16BitDepth,
                                                      (m_uiRendFlags & CAPS_STENCIL) != 0);
    // Needs the stage limit that AnalyzeCaps stored in step 6.
    m_spRenderState->SetStageCount(ms_uiMaxTextureStages);

    // 11. The shader system (which also initialises the render-state manager's states).
    InitShaderSystem(this);

    // 13. and 14. The vertex and index buffer managers and the geometry group manager with its
    // unshared and dynamic groups.
    CreateBufferManagers();

    // 12. and 15. The default shader, the texture preparer, the shader-constant cache and the
    // light manager.
    CreateDrawHelpers();

    // 16. Multisampling.
    if (kParams.MultiSampleType != D3DMULTISAMPLE_NONE)
        m_spRenderState->SetAntiAlias(true);

    // 17. The initial camera.
    SetCameraData(NiPoint3(0.0f, 0.0f, 0.0f), NiPoint3(1.0f, 0.0f, 0.0f),
                  NiPoint3(0.0f, 1.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f),
                  ViewFrustum(-1.0f, 1.0f, 1.0f, -1.0f, 0.1f, 1.0f, false),
                  NiRect<float>(0.0f, 1.0f, 1.0f, 0.0f), false);
    return true;
}

// Turns engine options into present parameters the current device should accept, lowering optional
// wishes such as multisampling and failing only for formats and full-screen modes. kParams is
// untouched if a format cannot be found, but already overwritten when the full-screen mode search
// fails, so a caller that wants the old values must keep a copy.
bool NiDX9Renderer::BuildPresentParameters(HWND kWindow, uint32_t uiWidth, uint32_t uiHeight,
                                           uint32_t uiUseFlags, uint32_t uiMultisample,
                                           uint32_t uiFrameBufferFormat,
                                           uint32_t uiDepthStencilFormat,
                                           uint32_t uiBackBufferCount, uint32_t uiSwapEffect,
                                           uint32_t uiRefreshRate, uint32_t uiPresentationInterval,
                                           D3DPRESENT_PARAMETERS& kParams)
{
    if (!m_pkDeviceDesc || !m_pkAdapterDesc || !g_pkD3D)
        return false;

    // 1. Window mode and wanted depth.
    const bool bWindowed = (uiUseFlags & USE_FULLSCREEN) == 0;
    // The wanted depth steers the automatic choice of both formats. It has no effect on a format
    // the caller named explicitly.
    const uint32_t uiBits = (uiUseFlags & USE_16BITBUFFERS) ? 16 : 32;

    // 2. and 3. The frame-buffer format.
    if (uiFrameBufferFormat == 0)
        uiFrameBufferFormat = m_pkDeviceDesc->FindDisplayFormat(bWindowed, uiBits);
    // A frame-buffer format of 0 has been replaced by the device's own choice at this point. An
    // explicit engine format is only translated here.
    const D3DFORMAT eBackBuffer = EngineFrameBufferFormatToD3D(uiFrameBufferFormat);
    if (eBackBuffer == D3DFMT_UNKNOWN)
    {
        SetLastErrorString(kTextNoFrameBufferFormat);
        return false;
    }

    // 4. The depth/stencil format.
    D3DFORMAT eDepth = static_cast<D3DFORMAT>(uiDepthStencilFormat);
    // Zero, which equals D3DFMT_UNKNOWN, asks for an automatic choice, with 8 stencil bits if
    // USE_STENCIL is set and none otherwise. A format the caller names is taken as it is.
    if (eDepth == D3DFMT_UNKNOWN)
        eDepth = m_pkDeviceDesc->GetDepthStencilFormat(eBackBuffer, eBackBuffer, uiBits,
                                                       (uiUseFlags & USE_STENCIL) ? 8 : 0);
    if (eDepth == D3DFMT_UNKNOWN)
    {
        SetLastErrorString(kTextNoDepthStencilFormat);
        return false;
    }

    // 5. The parameters.
    D3DMULTISAMPLE_TYPE eMultisample = D3DMULTISAMPLE_NONE;
    uint32_t uiQuality = 0;
    // With the nonmaskable flag the low 31 bits are a quality level, so low bits of 2 mean quality
    // 2. Without it the number is a sample count.
    if (uiMultisample & FBMULTISAMPLES_NONMASKABLE)
    {
        eMultisample = D3DMULTISAMPLE_NONMASKABLE;
        uiQuality = uiMultisample & 0x7FFFFFFF;
    }
    else if (uiMultisample >= 2 && uiMultisample <= 16)
    {
        // Direct3D numbers its sample types by their count, so 4 becomes D3DMULTISAMPLE_4_SAMPLES.
        // The range starts at 2 because the enum uses 1 for the nonmaskable type.
        eMultisample = static_cast<D3DMULTISAMPLE_TYPE>(uiMultisample);
    }
    D3DSWAPEFFECT eSwap = D3DSWAPEFFECT_DISCARD;
    // Direct3D 9 allows multisampling only with the discard swap effect, so a request for flip or
    // copy is honoured only when no multisampling is asked for.
    if (uiMultisample == FBMULTISAMPLES_NONE || uiMultisample == FBMULTISAMPLES_LOCKABLE)
    {
        if (uiSwapEffect == SWAPEFFECT_FLIP)
            eSwap = D3DSWAPEFFECT_FLIP;
        else if (uiSwapEffect == SWAPEFFECT_COPY)
            eSwap = D3DSWAPEFFECT_COPY;
    }

    kParams = {};
    kParams.BackBufferWidth = uiWidth;
    kParams.BackBufferHeight = uiHeight;
    kParams.BackBufferFormat = eBackBuffer;
    kParams.BackBufferCount = uiBackBufferCount;
    kParams.MultiSampleType = eMultisample;
    kParams.MultiSampleQuality = uiQuality;
    kParams.SwapEffect = eSwap;
    kParams.hDeviceWindow = kWindow;
    kParams.Windowed = bWindowed;
    kParams.EnableAutoDepthStencil = (uiUseFlags & USE_MANUALDEPTHSTENCIL) == 0;
    kParams.AutoDepthStencilFormat = eDepth;
    // Direct3D cannot lock a multisampled back buffer, which is why lockable is a value of the
    // multisample option and leaves the sample type at none.
    kParams.Flags =
        uiMultisample == FBMULTISAMPLES_LOCKABLE ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    kParams.FullScreen_RefreshRateInHz = uiRefreshRate;
    kParams.PresentationInterval = PresentationInterval(uiPresentationInterval);

    // 6. Multisampling the device accepts.
    uint32_t uiLevels = 0;
    // A refused sample type means rendering without multisampling, not a failed creation. The swap
    // effect keeps the value chosen above.
    if (FAILED(g_pkD3D->CheckDeviceMultiSampleType(m_uiAdapter, m_eDevType, eBackBuffer, bWindowed,
                                                   kParams.MultiSampleType, &uiLevels)))
    {
        kParams.MultiSampleType = D3DMULTISAMPLE_NONE;
        kParams.MultiSampleQuality = 0;
    }
    else if (uiLevels > 0 && kParams.MultiSampleQuality >= uiLevels)
    {
        // Valid quality levels run from 0 to uiLevels - 1. With 4 levels, a wish for quality 5
        // becomes 3.
        kParams.MultiSampleQuality = uiLevels - 1;
    }

    // 7. Back buffers.
    if (kParams.BackBufferCount == 0)
        kParams.BackBufferCount = 1;
    else if (kParams.BackBufferCount > 3)
        kParams.BackBufferCount = 3;

    // 8. Refresh rate.
    if (bWindowed)
    {
        // Direct3D requires a refresh rate of 0 in a window, so the requested rate is dropped.
        kParams.FullScreen_RefreshRateInHz = 0;
    }
    else
    {
        uint32_t uiRate = kParams.FullScreen_RefreshRateInHz;
        // The mode must exist for this format and size. The rate is passed in a variable and read
        // back afterwards, so a rate that FindMode changes ends up in the parameters.
        if (!m_pkAdapterDesc->FindMode(eBackBuffer, uiWidth, uiHeight, uiRate))
        {
            SetLastErrorString(kTextNoFullscreenMode);
            return false;
        }
        kParams.FullScreen_RefreshRateInHz = uiRate;
    }

    // 9. Presentation interval.
    if (bWindowed)
    {
        // The requested interval applies to full screen only; a window presents immediately.
        kParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    else if (kParams.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
             (m_pkDeviceDesc->GetCaps().PresentationIntervals & kParams.PresentationInterval) == 0)
    {
        // An interval the device does not list becomes one vertical retrace. The default interval
        // is exempt from the test because its value is 0, which would never match a bit in the
        // capability mask.
        kParams.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    }
    return true;
}

// Reads the capabilities of the created device, rejects devices that cannot blend two textures in
// a pass, and derives the flags and limits used later. It must run before the render-state manager
// and shader system are made, and it needs the present parameters as CreateDevice accepted them.
bool NiDX9Renderer::AnalyzeCaps(const D3DPRESENT_PARAMETERS& kParams)
{
    // 1. and 2. The capabilities and the multi-texture test.
    if (FAILED(m_pkD3DDevice9->GetDeviceCaps(&m_kD3DCaps9)))
    {
        SetLastErrorString(kTextNoCaps);
        return false;
    }
    const D3DCAPS9& kCaps = m_kD3DCaps9;
    // Both values must be at least 2: a device with 8 blend stages but only 1 simultaneous texture
    // is refused.
    if (kCaps.MaxTextureBlendStages <= 1 || kCaps.MaxSimultaneousTextures <= 1)
    {
        SetLastErrorString(kTextNoMultiTexture);
        return false;
    }

    // 4. The blend-matrix limit (before the flags, which test it).
    const bool bSoftware = (m_uiBehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) == 0;
    // Needed next to bSoftware, which is also true for mixed processing because it only tests that
    // the hardware bit is absent.
    const bool bMixed = (m_uiBehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING) != 0;
    // Pure software processing is given 4 matrices whatever the hardware reports. Hardware and
    // mixed devices are held to the reported limit.
    m_uiMaxVertexBlendMatrices = bSoftware && !bMixed ? 4 : kCaps.MaxVertexBlendMatrices;

    // 3. Renderer flags.
    m_uiRendFlags = CAPS_BASE;
    // Stencil counts only if the device makes the depth buffer itself. With USE_MANUALDEPTHSTENCIL
    // the flag stays off even when the format has stencil bits.
    if (kParams.EnableAutoDepthStencil && IsStencilFormat(kParams.AutoDepthStencilFormat))
        m_uiRendFlags |= CAPS_STENCIL;
    if (kCaps.RasterCaps & D3DPRASTERCAPS_WBUFFER)
        m_uiRendFlags |= CAPS_WBUFFER;
    if (kCaps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        m_uiRendFlags |= CAPS_SQUAREONLY;
    // Follows from the limit above, so a software device with its 4 matrices gets this flag too,
    // while hardware reporting 3 does not.
    if (m_uiMaxVertexBlendMatrices > 3)
        m_uiRendFlags |= CAPS_HWSKINNING;

    // 5. Limits and the shader-version window.
    m_uiMaxStreams = kCaps.MaxStreams;
    m_uiPixelShaderVersion = kCaps.PixelShaderVersion;
    m_uiVertexShaderVersion = kCaps.VertexShaderVersion;
    m_bMipmapCubeMaps = (kCaps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) != 0;
    // A multisampled back buffer restricts the renderer to one render target at a time, whatever
    // number the device reports.
    m_uiMaxSimultaneousRTs =
        kParams.MultiSampleType != D3DMULTISAMPLE_NONE ? 1 : kCaps.NumSimultaneousRTs;
    m_bIndependentBitDepths = (kCaps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS) != 0;
    m_bMRTPostPixelShaderBlending =
        (kCaps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING) != 0;
    m_kShaderVersions.m_uiMaxPixelShaderVersion = kCaps.PixelShaderVersion;
    // Shader versions are packed with a type tag in the high word: 0xFFFF for pixel and 0xFFFE for
    // vertex shaders, then major and minor. This is pixel version 0.0, the lowest possible, and
    // the vertex minimum below follows the same pattern.
    m_kShaderVersions.m_uiMinPixelShaderVersion = 0xFFFF0000;
    m_kShaderVersions.m_uiPixelShaderVersion = kCaps.PixelShaderVersion;
    m_kShaderVersions.m_uiMaxVertexShaderVersion = kCaps.VertexShaderVersion;
    m_kShaderVersions.m_uiMinVertexShaderVersion = 0xFFFE0000;
    m_kShaderVersions.m_uiVertexShaderVersion = kCaps.VertexShaderVersion;
    // Minimum, maximum and current user version are equal, which leaves a window of exactly one
    // value.
    m_kShaderVersions.m_uiMaxUserVersion = 0xFFFE0000;
    m_kShaderVersions.m_uiMinUserVersion = 0xFFFE0000;
    m_kShaderVersions.m_uiUserVersion = 0xFFFE0000;
    m_kShaderVersions.m_uiPlatform = 2;

    // 6. Stage, texture and sampler limits of the shader passes.
    ms_uiMaxTextureStages = kCaps.MaxTextureBlendStages;
    ms_uiMaxSimultaneousTextures = kCaps.MaxSimultaneousTextures;
    // From pixel shader 2.0 on there are 16 samplers. Older versions pack to smaller numbers (1.4
    // is 0xFFFF0104, 2.0 is 0xFFFF0200) and a device without pixel shaders reports 0, so both take
    // the blend-stage count.
    ms_uiMaxSamplers =
        kCaps.PixelShaderVersion >= D3DPS_VERSION(2, 0) ? 16 : kCaps.MaxTextureBlendStages;

    // 7. Projected textures (the filter and address tables are constant).
    ms_uiProjectedTextureFlags = (kCaps.TextureCaps & D3DPTEXTURECAPS_PROJECTED)
                                     ? uint32_t(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED)
                                     : uint32_t(D3DTTFF_COUNT2);
    return true;
}

// Gives the adapter format that the device format checks need. In a window this is the desktop's
// current format, which may differ from the back buffer's; without a back-buffer target it is
// D3DFMT_UNKNOWN.
D3DFORMAT NiDX9Renderer::GetDisplayFormat() const
{
    const NiDX9OnscreenTarget* pkBackBuffer = m_pkBackBufferTarget;
    if (!pkBackBuffer)
        return D3DFMT_UNKNOWN;
    const D3DPRESENT_PARAMETERS& kParams = pkBackBuffer->GetPresentParameters();
    if (kParams.Windowed && g_pkD3D)
    {
        D3DDISPLAYMODE kMode{};
        // If the mode cannot be read, the code goes on to derive the format from the back buffer,
        // as in full screen.
        if (SUCCEEDED(g_pkD3D->GetAdapterDisplayMode(m_uiAdapter, &kMode)))
            return kMode.Format;
    }
    // Full screen the display shows the back buffer without its alpha.
    switch (kParams.BackBufferFormat)
    {
    case D3DFMT_A8R8G8B8:
        return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5:
        return D3DFMT_X1R5G5B5;
    default:
        return kParams.BackBufferFormat;
    }
}

// Asks whether a texture of this format can be blended into after the pixel shader. The answer
// depends on the display format, and it is false while no Direct3D object exists.
bool NiDX9Renderer::SupportsPostPixelShaderBlending(D3DFORMAT eFormat) const
{
    return g_pkD3D && SUCCEEDED(g_pkD3D->CheckDeviceFormat(
                          m_uiAdapter, m_eDevType, GetDisplayFormat(),
                          D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, eFormat));
}

// Frees the descriptors of all tables and sets each default to kFormatCount, the value that stands
// for no format. Pointers handed out by GetTextureFormat are invalid afterwards.
void NiDX9Renderer::ReleaseTextureFormats()
{
    for (auto& apkTable : m_aapkTextureFormats)
        for (NiDX9FormatDesc*& pkDesc : apkTable)
        {
            delete pkDesc;
            // Cleared so that a repeated release, or a later InitializeTextureFormats, deletes
            // null instead of a freed descriptor.
            pkDesc = nullptr;
        }
    for (uint32_t& uiDefault : m_auiDefaultFormats)
        uiDefault = kFormatCount;
}

// Asks the device about every candidate for every table and derives the defaults from the answers.
// It runs at creation and again after each reset, because the display format behind the answers
// may have changed. m_pkBackBufferTarget must be set beforehand.
bool NiDX9Renderer::InitializeTextureFormats()
{
    // 1. The four tables.
    static constexpr uint32_t kUsage[TABLE_COUNT] = {0, D3DUSAGE_RENDERTARGET, 0,
                                                     D3DUSAGE_RENDERTARGET};
    // Read together with kUsage by table index: plain 2D textures, 2D render targets, plain cube
    // maps, cube render targets.
    static constexpr D3DRESOURCETYPE kType[TABLE_COUNT] = {
        D3DRTYPE_TEXTURE, D3DRTYPE_TEXTURE, D3DRTYPE_CUBETEXTURE, D3DRTYPE_CUBETEXTURE};
    const D3DFORMAT eDisplay = GetDisplayFormat();
    for (uint32_t uiTable = 0; uiTable < TABLE_COUNT; ++uiTable)
    {
        for (uint32_t uiIndex = 0; uiIndex < kFormatCount; ++uiIndex)
        {
            const FormatCandidate& k = kFormatCandidates[uiIndex];
            if (!k.bUsed || !g_pkD3D ||
                FAILED(g_pkD3D->CheckDeviceFormat(m_uiAdapter, m_eDevType, eDisplay,
                                                  kUsage[uiTable], kType[uiTable], k.eFormat)))
                continue;
            // After a reset the slot still holds the descriptor from the previous run. Replacing
            // it means that descriptor pointers must not be kept across a reset.
            delete m_aapkTextureFormats[uiTable][uiIndex];
            m_aapkTextureFormats[uiTable][uiIndex] = new NiDX9FormatDesc(
                k.eKind, k.uiBits, k.uiRed, k.uiGreen, k.uiBlue, k.uiAlpha, uiIndex, k.eFormat);
        }

        // 2. The table's default format.
        m_auiDefaultFormats[uiTable] = kFormatCount;
        // The first supported entry wins. R5G6B5 (index 1) is taken if present, otherwise X1R5G5B5
        // (0), then X8R8G8B8 (2), and the formats with alpha last.
        for (uint32_t uiIndex : kDefaultFormatOrder)
        {
            if (m_aapkTextureFormats[uiTable][uiIndex])
            {
                m_auiDefaultFormats[uiTable] = uiIndex;
                break;
            }
        }
    }
    // Only plain 2D textures are indispensable. The other tables may stay without a default, and
    // their entry then remains kFormatCount.
    if (m_auiDefaultFormats[TEXTURE_TABLE] == kFormatCount)
        return false;

    // 3. Depth formats of the render-target formats and the default render-target format.
    const NiDX9OnscreenTarget* pkBackBuffer = m_pkBackBufferTarget;
    const D3DFORMAT eBackBuffer =
        pkBackBuffer ? pkBackBuffer->GetPresentParameters().BackBufferFormat : D3DFMT_UNKNOWN;
    const NiDX9FormatDesc* pkDefaultTarget = nullptr;
    for (uint32_t uiIndex = 0; uiIndex < kFormatCount; ++uiIndex)
    {
        const NiDX9FormatDesc* pkDesc = m_aapkTextureFormats[RENDERTARGET_TABLE][uiIndex];
        if (!pkDesc)
            continue;
        // Finds a depth format that works with this render-target format, asking for 32 bits with
        // 8 bits of stencil. It is looked up per format because a depth buffer has to be
        // compatible with the colour target it is used with.
        m_aeRenderTargetDepthFormats[uiIndex] =
            m_pkDeviceDesc
                ? m_pkDeviceDesc->GetDepthStencilFormat(eBackBuffer, pkDesc->GetD3DFormat(), 32, 8)
                : D3DFMT_UNKNOWN;
        if (pkDesc->GetKind() == NiDX9FormatDesc::KIND_RGB ||
            pkDesc->GetKind() == NiDX9FormatDesc::KIND_RGBA)
        {
            // There is no break, so the last supported RGB or RGBA format wins. With all of them
            // available that is index 5, A8R8G8B8; without it, index 4, A4R4G4B4. Bump and
            // compressed formats are passed over.
            m_uiDefaultRenderTargetFormat = uiIndex;
            pkDefaultTarget = pkDesc;
        }
    }
    // The engine's default render-target pixel format, in which the placeholder images are
    // made (setting it drops those made in the old format).
    if (pkDefaultTarget)
        SetPlaceholderPixelFormat(NiDX9TextureFormatChoice::ToPixelFormat(*pkDefaultTarget));

    // 2. (pixel data) and 4. The default pixel data of each table and the default texture.
    BuildDefaultTextures();
    return true;
}

// Null means either that an index is out of range or that the device lacks the format. The table
// keeps ownership of the descriptor.
const NiDX9FormatDesc* NiDX9Renderer::GetTextureFormat(uint32_t uiTable, uint32_t uiIndex) const
{
    return uiTable < TABLE_COUNT && uiIndex < kFormatCount ? m_aapkTextureFormats[uiTable][uiIndex]
                                                           : nullptr;
}

// Returns kFormatCount when there is no default. GetTextureFormat answers that index with null, so
// the two calls can be chained without a check between them.
uint32_t NiDX9Renderer::GetDefaultTextureFormat(uint32_t uiTable) const
{
    return uiTable < TABLE_COUNT ? m_auiDefaultFormats[uiTable] : kFormatCount;
}

D3DFORMAT NiDX9Renderer::GetRenderTargetDepthFormat(uint32_t uiIndex) const
{
    return uiIndex < kFormatCount ? m_aeRenderTargetDepthFormats[uiIndex] : D3DFMT_UNKNOWN;
}

// Writes into a buffer inside the renderer and returns it, so the text lasts until the next call
// or the renderer's end. It is empty if the adapter cannot be identified. A pure hardware device
// reads as the adapter name followed by "(HAL-PURE HWVP)".
const char* NiDX9Renderer::GetDeviceDescription() const
{
    m_acDeviceDesc[0] = 0;
    D3DADAPTER_IDENTIFIER9 kIdentifier{};
    if (!g_pkD3D || FAILED(g_pkD3D->GetAdapterIdentifier(m_uiAdapter, 0, &kIdentifier)))
        return m_acDeviceDesc;
    // Guarantees a terminator before the array is turned into a string.
    kIdentifier.Description[sizeof kIdentifier.Description - 1] = 0;

    const char* pcType = "???";
    switch (m_eDevType)
    {
    case D3DDEVTYPE_HAL:
        pcType = "HAL";
        break;
    case D3DDEVTYPE_REF:
        pcType = "REF";
        break;
    case D3DDEVTYPE_SW:
        pcType = "SW";
        break;
    default:
        break;
    }
    std::string kProcessing;
    // This piece has no leading space, unlike the following ones, because it can only come first.
    // Without it the text after the dash begins with a space, as in "HAL- HWVP".
    if (m_uiBehaviorFlags & D3DCREATE_PUREDEVICE)
        kProcessing += "PURE";
    if (m_uiBehaviorFlags & D3DCREATE_MULTITHREADED)
        kProcessing += " MT";
    if (m_uiBehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        kProcessing += " HWVP";
    if (m_uiBehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)
        kProcessing += " MIXVP";
    if (m_uiBehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        kProcessing += " SWVP";
    // "%s (%s-%s)", cut to the buffer.
    const std::string kText =
        std::string(kIdentifier.Description) + " (" + pcType + "-" + kProcessing + ")";
    // Leaves one byte for the terminator written below.
    const size_t uiLength = std::min(kText.size(), sizeof m_acDeviceDesc - 1);
    std::memcpy(m_acDeviceDesc, kText.data(), uiLength);
    m_acDeviceDesc[uiLength] = 0;
    return m_acDeviceDesc;
}

// ---------------------------------------------------------------------------------------------
// Reset, re-creation and the lost device

uint32_t NiDX9Renderer::AddResetCallback(ResetNotifyFunction pfnNotify, void* pvData)
{
    // The callbacks run in order of registration, with true before the reset and false after it.
    // If one returns false, the remaining ones are skipped and ResetDevice reports failure. The
    // returned number is the position in this list.
    m_kResetNotifies.emplace_back(pfnNotify, pvData);
    return uint32_t(m_kResetNotifies.size() - 1);
}

uint32_t NiDX9Renderer::AddDeviceLostCallback(LostDeviceNotifyFunction pfnNotify, void* pvData)
{
    // These run from LostDeviceCheck when a loss is first noticed, not on each check while the
    // device stays lost.
    m_kLostNotifies.emplace_back(pfnNotify, pvData);
    return uint32_t(m_kLostNotifies.size() - 1);
}

// Releases what the device would refuse to reset with, resets it, and builds everything again in
// reverse dependency order. Direct3D 9 fails Reset while default-pool resources are alive, so a
// new holder of such resources must let go before the Reset call, for example through a reset
// callback. A false return can leave resources released, and a later successful call rebuilds
// them.
bool NiDX9Renderer::ResetDevice()
{
    if (!m_pkD3DDevice9 || !m_pkBackBufferTarget)
        return false;

    // 1. The light manager's device lights.
    if (m_pkLightManager)
        m_pkLightManager->ReleaseAllLights();
    // The buffer managers' default-pool buffers and the dynamic group's buffers.
    ReleaseBufferManagersBeforeReset();
    // Starts at 1 because Direct3D 9 does not allow render target 0 to be unbound. The extra slots
    // would otherwise keep references to surfaces that must disappear.
    for (uint32_t uiSlot = 1; uiSlot < NiDX9RenderTarget::kMaxSlots; ++uiSlot)
        NiDX9RenderTarget::ClearRenderTarget(m_pkD3DDevice9, uiSlot);

    // 2. Onscreen targets drop their surfaces.
    for (auto& kEntry : m_kSwapChainTargets)
        kEntry.second->LoseDevice();

    // 3. Rendered textures and cube maps lose their data; their keys stay for step 8.
    ReleaseRenderedTextureData();

    // 4. The registered shaders let go of their device objects (the dynamic geometry group's
    // buffers went with the buffer managers in step 1).
    NotifyShadersOfLoss();

    // 5. Before the reset.
    for (auto& [pfnNotify, pvData] : m_kResetNotifies)
        if (pfnNotify && !pfnNotify(true, pvData))
            return false;

    // 6. The reset.
    if (FAILED(m_pkD3DDevice9->Reset(&m_pkBackBufferTarget->GetPresentParameters())))
        return false;
    // Counts successful device resets only, and already counts when a later rebuilding step fails.
    ++m_uiResetCounter;

    // 7. Targets and texture formats again.
    for (auto& kEntry : m_kSwapChainTargets)
        kEntry.second->Recreate(m_pkD3DDevice9);
    // Whatever target was current before the reset, rendering continues on the back buffer.
    m_pkCurrentRenderTarget = m_pkBackBufferTarget;
    if (!InitializeTextureFormats())
        return false;

    // 8. Rendered textures and cube maps get their data again, the registered shaders are made
    // again, and the light manager resets its state.
    RecreateRenderedTextureData();
    // Reset puts all device states back to their defaults, so the manager's states have to be set
    // up anew before shaders are rebuilt on top of them.
    if (m_spRenderState)
        m_spRenderState->InitializeStates();
    NotifyShadersOfReset();
    if (m_pkLightManager)
        m_pkLightManager->Reset();

    // 9. After the reset.
    for (auto& [pfnNotify, pvData] : m_kResetNotifies)
        if (pfnNotify && !pfnNotify(false, pvData))
            return false;
    return true;
}

// Tries the parameters now stored in the back-buffer target and, if that fails, resets once more
// with kOld. RECREATE_RESTORED therefore means a working device with the previous settings. kOld
// must be a copy, not a reference to the stored structure, and the target must exist.
uint32_t NiDX9Renderer::ResetWithParameters(const D3DPRESENT_PARAMETERS& kOld)
{
    if (ResetDevice())
        return RECREATE_OK;
    m_pkBackBufferTarget->GetPresentParameters() = kOld;
    return ResetDevice() ? RECREATE_RESTORED : RECREATE_FAILED;
}

// Changes window, size, formats and presentation of the existing device. Adapter, device type and
// behaviour flags stay as they were, since a reset cannot change them.
uint32_t NiDX9Renderer::Recreate(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiUseFlags,
                                 HWND kDeviceWindow, uint32_t uiFrameBufferFormat,
                                 uint32_t uiDepthStencilFormat, uint32_t uiPresentationInterval,
                                 uint32_t uiSwapEffect, uint32_t uiMultisample,
                                 uint32_t uiBackBufferCount, uint32_t uiRefreshRate)
{
    if (!m_pkBackBufferTarget)
        return RECREATE_FAILED;
    // A reference into the target, so filling it sets what ResetDevice will use. The copy on the
    // next line is the only record of the old settings.
    D3DPRESENT_PARAMETERS& kParams = m_pkBackBufferTarget->GetPresentParameters();
    const D3DPRESENT_PARAMETERS kOld = kParams;
    if (!BuildPresentParameters(kDeviceWindow, uiWidth, uiHeight, uiUseFlags, uiMultisample,
                                uiFrameBufferFormat, uiDepthStencilFormat, uiBackBufferCount,
                                uiSwapEffect, uiRefreshRate, uiPresentationInterval, kParams))
    {
        // Needed because BuildPresentParameters may have rewritten the structure before it failed
        // on the full-screen mode.
        kParams = kOld;
        return RECREATE_FAILED;
    }
    return ResetWithParameters(kOld);
}

// Changes only the back-buffer size and skips BuildPresentParameters, so format, refresh rate and
// multisampling carry over unchecked. A full-screen size the display cannot show surfaces as a
// failed reset, after which the old size is tried.
uint32_t NiDX9Renderer::RecreateWithSize(uint32_t uiWidth, uint32_t uiHeight)
{
    if (!m_pkBackBufferTarget)
        return RECREATE_FAILED;
    D3DPRESENT_PARAMETERS& kParams = m_pkBackBufferTarget->GetPresentParameters();
    const D3DPRESENT_PARAMETERS kOld = kParams;
    kParams.BackBufferWidth = uiWidth;
    kParams.BackBufferHeight = uiHeight;
    return ResetWithParameters(kOld);
}

// Tells the caller whether it may render now, and performs the reset as soon as the device allows
// it. A device that is still lost gives false, so the call has to be repeated, typically once per
// frame.
bool NiDX9Renderer::LostDeviceCheck()
{
    if (!m_pkD3DDevice9)
        return false;
    const HRESULT hr = m_pkD3DDevice9->TestCooperativeLevel();
    if (hr == D3DERR_DEVICENOTRESET)
    {
        const bool bReset = ResetDevice();
        // After a failed reset the device still counts as lost, so a following lost state does not
        // notify the callbacks a second time.
        m_bDeviceLost = !bReset;
        return bReset;
    }
    if (hr == D3DERR_DEVICELOST)
    {
        // The loss has been announced already; nothing more can be done until the device reports
        // that it can be reset.
        if (m_bDeviceLost)
            return false;
        m_bDeviceLost = true;
        // A callback returning false stops the ones after it. The result of the check is false
        // either way.
        for (auto& [pfnNotify, pvData] : m_kLostNotifies)
            if (pfnNotify && !pfnNotify(pvData))
                break;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Destruction

void NiDX9Renderer::DestroySwapChainTargets()
{
    // Deletes the back-buffer target too, as it is an entry of this list. The two pointers are
    // cleared below because they would dangle.
    for (auto& kEntry : m_kSwapChainTargets)
        delete kEntry.second;
    m_kSwapChainTargets.clear();
    m_pkBackBufferTarget = nullptr;
    m_pkCurrentRenderTarget = nullptr;
}

// Takes the renderer apart from the outside in: bindings, formats, shaders and textures, targets,
// managers, and the device last. It must also cope with a renderer whose Initialize stopped early,
// hence the tests for null.
NiDX9Renderer::~NiDX9Renderer()
{
    // 1. Unbind textures, streams and indices.
    if (m_pkD3DDevice9)
    {
        // Unbinding makes the device drop its references, so the textures and buffers released
        // further down can really be freed.
        if (m_spRenderState)
            for (uint32_t uiStage = 0; uiStage < ms_uiMaxTextureStages; ++uiStage)
                m_spRenderState->SetTexture(uiStage, nullptr);
        for (uint32_t uiStream = 0; uiStream < m_uiMaxStreams; ++uiStream)
            m_pkD3DDevice9->SetStreamSource(uiStream, nullptr, 0, 0);
        m_pkD3DDevice9->SetIndices(nullptr);
    }

    // 2. Texture formats (the batch list and the pending precache go with the draw helpers in
    // step 5).
    ReleaseTextureFormats();

    // 3. The registered shaders are released. The rendered-texture maps are emptied; texture
    // and blit-source renderer data go first, then the default pixel data and texture.
    PurgeAllD3DShaders();
    // Emptied before the texture renderer data is purged, so the maps hold no entries for data
    // that is about to go.
    m_kRenderedTextures.clear();
    m_kRenderedCubeMaps.clear();
    PurgeAllTextureRendererData();
    ReleaseDefaultTextures();
    DetachEngineHelpers();
    PurgeAllBltSourceData();

    // 4. Render targets; the binding state forgets this device's surfaces.
    DestroySwapChainTargets();
    NiDX9RenderTarget::ResetBindingState();

    // 5. Helpers and the device: the buffer managers and geometry groups, the draw helpers
    // (default shader, texture preparer, light manager, batches and pending precache), the
    // render-state manager, the device.
    DestroyBufferManagers();
    ReleaseDrawHelpers();
    // Dropped while the device still exists, after the draw helpers.
    m_spRenderState = nullptr;
    if (m_pkD3DDevice9)
    {
        // Comes after everything made from the device has been let go. The shared Direct3D object
        // stays alive for the next renderer.
        m_pkD3DDevice9->Release();
        m_pkD3DDevice9 = nullptr;
    }

    // 6. Notification lists.
    m_kResetNotifies.clear();
    m_kLostNotifies.clear();
}

// Called by the destructor between releasing the default textures and the blit-source data, while
// the device is still there. Afterwards the shader system must be initialised again before another
// renderer uses it, which Initialize does.
void NiDX9Renderer::DetachEngineHelpers()
{
    // The shader passes, texture stages, stage-state sets and state groups drop the renderer,
    // the device and the render-state manager.
    // The shader factory lets go of its shaders and the renderer; the program classes and
    // creators drop the renderer; the program factory is deleted.
    DetachShaderSystem();
}

