/*
 * Adds a bloom effect to a finished frame. Apply copies the back buffer into a small square
 * target, keeps the bright parts, blurs them twice along x and y, copies the result to a
 * full-screen texture and draws that with the bloom shader. RenderPass swaps between the two small
 * targets, and m_LastTarget records which holds the newest image. Initialize has to succeed before
 * Apply does anything. The tuning values sit in one shared PostProcessValues, filled by
 * ReadSettings and handed to the shaders as global constants.
 */
#include "game/graphics/PostProcess.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderInterface.h"
#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9RenderTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TextureData.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiTexturingProperty.h"
#include "game/data/ConfigObject.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXImageWriter.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <cmath>

using namespace platform;

namespace
{
constexpr char kItem[] = "postprocess";
// 8 pi as a single-precision constant: 2 pi sigma^2 for sigma = 2.
constexpr float kEightPi = 25.132742f;
// The edge of the square targets the next initialisation makes.
uint32_t s_TextureSize = 128;

NiDX9Renderer* Renderer()
{
    return NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
}

// Gives null for no texture, for one that has no renderer data yet, and for device data that is
// not a two-dimensional texture.
IDirect3DTexture9* DeviceTextureOf(NiTexture* texture)
{
    auto* data = texture ? dynamic_cast<NiDX9TextureData*>(texture->GetRendererData()) : nullptr;
    return data ? dynamic_cast<IDirect3DTexture9*>(data->GetD3DTexture()) : nullptr;
}

// A render target cannot be locked: it is read through a system-memory copy.
bool SaveSurfaceAsDds(const std::string& file, IDirect3DSurface9* surface)
{
    NiDX9Renderer* renderer = Renderer();
    IDirect3DDevice9* device = renderer ? renderer->GetD3DDevice() : nullptr;
    D3DSURFACE_DESC desc{};
    if (!surface || !device || FAILED(surface->GetDesc(&desc)))
        return false;
    IDirect3DSurface9* copy = nullptr;
    // The copy takes the size and format of the source because GetRenderTargetData requires both
    // to match.
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                   D3DPOOL_SYSTEMMEM, &copy)))
        return false;
    const bool saved =
        SUCCEEDED(device->GetRenderTargetData(surface, copy)) &&
        SUCCEEDED(D3DXSaveSurfaceToFile(file.c_str(), D3DXIFF_DDS, copy, nullptr, nullptr));
    // Released whether or not the save worked; the result was taken first.
    copy->Release();
    return saved;
}

bool SaveTextureAsDds(const std::string& file, NiTexture* texture)
{
    IDirect3DTexture9* d3d = DeviceTextureOf(texture);
    IDirect3DSurface9* surface = nullptr;
    if (!d3d || FAILED(d3d->GetSurfaceLevel(0, &surface)))
        return false;
    const bool saved = SaveSurfaceAsDds(file, surface);
    // GetSurfaceLevel added a reference, which is given back here.
    surface->Release();
    return saved;
}

// The chain's shaders are lent to its quads, so nothing else makes them ready for the device:
// that is done here the first time (a ready shader stays so).
NiShader* ReadyShader(int32_t slot)
{
    NiShader* shader = SHADERSYSTEM().GetShader(slot);
    // A shader of another kind, or one met while there is no renderer, is returned as it stands.
    // Null therefore means that the shader system has none for the slot, not that preparation
    // failed.
    auto* ready = NiDynamicCast(NiD3DShaderInterface, shader);
    if (ready && !ready->IsInitialized())
        if (NiDX9Renderer* renderer = Renderer())
            ready->Initialize(renderer);
    return shader;
}

void SetGlobal(const char* name, const void* data, uint32_t size)
{
    NiD3DShaderFactory::UpdateGlobalShaderConstant(name, size, data);
}
} // namespace

// One set of values shared by every PostProcess, built on first use.
PostProcessValues& GetPostProcessValues()
{
    static PostProcessValues values;
    return values;
}

PostProcess::PostProcess() = default;

PostProcess::~PostProcess()
{
    Release();
}

NiRenderedTexture* PostProcess::GetTargetA() const
{
    return m_TargetA;
}

NiRenderedTexture* PostProcess::GetTargetB() const
{
    return m_TargetB;
}

NiTexture* PostProcess::GetFullScreenTexture() const
{
    return m_FullScreen;
}

NiScreenSpaceCamera* PostProcess::GetScreenCamera() const
{
    return m_Camera;
}

NiScreenGeometry* PostProcess::GetSmallQuad() const
{
    return m_SmallQuad;
}

NiScreenGeometry* PostProcess::GetFullQuad() const
{
    return m_FullQuad;
}

// Gives back the reference Initialize took. A back buffer that is still referenced keeps a
// Direct3D 9 device from being reset, so this has to happen before a reset.
void PostProcess::ReleaseBackBuffer()
{
    if (m_BackBuffer)
        m_BackBuffer->Release();
    m_BackBuffer = nullptr;
}

void PostProcess::Release()
{
    m_Camera = nullptr;
    m_SmallQuad = nullptr;
    m_FullQuad = nullptr;
    m_TargetA = nullptr;
    m_TargetB = nullptr;
    m_FullScreen = nullptr;
    ReleaseBackBuffer();
    // It names one of the targets just let go, so it must not outlive them. m_SettingsRead is left
    // alone: a later Initialize goes on with the values already read.
    m_LastTarget = nullptr;
    m_Initialized = false;
}

bool PostProcess::ReadSettings()
{
    if (!ConfigObject::ItemExists(kItem, "."))
        return false;
    ConfigObject config;
    if (!config.Open(kItem, "."))
        return false;
    PostProcessValues& values = GetPostProcessValues();
    struct Key
    {
        const char* name;
        float fallback;
        float* value;
    };
    const Key keys[] = {{"contrast", 1.02f, &values.contrast},
                        {"brightness", 0.38f, &values.brightness},
                        {"luminance", 11.41f, &values.luminance},
                        {"threshold", 0.3f, &values.threshold},
                        {"coloroffset", 0.41f, &values.colorOffset}};
    // Each value is stored as soon as it is read. If "threshold" fails, contrast, brightness and
    // luminance have already changed, while the last two keep their old values.
    for (const Key& key : keys)
    {
        bool ok = false;
        const float value = config.GetValue<float>(key.name, ok, key.fallback);
        if (!ok)
            return false;
        *key.value = value;
    }
    // Set only after all five keys, so that after a failure the next Initialize reads the settings
    // again.
    m_SettingsRead = true;
    return true;
}

bool PostProcess::Initialize()
{
    if (!m_SettingsRead && !ReadSettings())
        return false;
    NiDX9Renderer* renderer = Renderer();
    if (!renderer || !renderer->GetD3DDevice())
        return false;
    // Lets a repeated Initialize swap its reference for the present back buffer without leaking
    // the old one.
    ReleaseBackBuffer();
    NiDX9OnscreenTarget* onscreen = renderer->GetBackBufferTarget();
    m_BackBuffer = onscreen ? onscreen->GetColorSurface() : nullptr;
    if (!m_BackBuffer)
        return false;
    // The target keeps its own hold on the surface; this extra reference is the one
    // ReleaseBackBuffer returns.
    m_BackBuffer->AddRef();
    D3DSURFACE_DESC back{};
    if (FAILED(m_BackBuffer->GetDesc(&back)))
        return false;

    m_Side = s_TextureSize;
    // Targets are made only when missing, so a repeated Initialize keeps those it has, and one
    // that failed halfway can carry on from there.
    if (!m_TargetA)
        m_TargetA = NiRenderedTexture::Create(m_Side, m_Side, renderer);
    if (!m_TargetA)
        return false;
    if (!m_TargetB)
        m_TargetB = NiRenderedTexture::Create(m_Side, m_Side, renderer);
    if (!m_TargetB)
        return false;

    if (!m_FullScreen)
    {
        // Sized like the target being rendered to, or like the back buffer when there is none.
        const NiDX9RenderTarget* current = renderer->GetCurrentRenderTarget();
        const uint32_t width = current ? current->GetWidth() : back.Width;
        const uint32_t height = current ? current->GetHeight() : back.Height;
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(D3DXCreateTexture(renderer->GetD3DDevice(), width, height, 1,
                                     D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                     &texture)) ||
            !texture)
            return false;
        NiDX9Direct3DTexturePtr wrapped;
        renderer->CreateTextureFromD3D(wrapped, texture); // takes the reference over
        if (!wrapped)
            return false;
        m_FullScreen = wrapped.operator NiDX9Direct3DTexture*();
    }

    if (!m_Camera)
    {
        m_Camera = new NiScreenSpaceCamera;
        m_Camera->SetRenderer(renderer);
    }
    // The quads are rebuilt on each call, so their pixel sizes follow the present side and back
    // buffer.
    m_SmallQuad = CreateScreenQuad(m_Side, m_Side);
    m_FullQuad = CreateScreenQuad(back.Width, back.Height);
    // The full-size quad serves the final draw alone and keeps this shader; the small quad is
    // given a new one in each RenderPass.
    m_FullQuad->SetShader(ReadyShader(SHADER_BLOOM));
    ComputeTaps();
    // Reached only when everything above exists, since Apply uses the camera, quads and targets
    // without testing them.
    m_Initialized = true;
    return true;
}

void PostProcess::SetHighQuality(bool high)
{
    // Changes shared settings and no existing target: the new edge length reaches the small
    // targets once they have been released and Initialize makes them again.
    GetPostProcessValues().highQuality = high;
    s_TextureSize = SideFor(high);
}

uint32_t PostProcess::GetTextureSize()
{
    return s_TextureSize;
}

bool PostProcess::ComputeBlurTaps(uint32_t edge, uint32_t, float* offsets, float* weights, float)
{
    if (!offsets || !weights)
        return false;
    const long double texel = 1.0L / static_cast<long double>(edge);
    const long double norm = std::sqrt(static_cast<long double>(kEightPi));
    for (int32_t i = -6; i <= 6; ++i)
    {
        // Shifts -6 to 6 onto 0 to 12, which puts the middle tap at index 6.
        const size_t k = size_t(i + 6);
        offsets[k] = static_cast<float>(static_cast<long double>(i) * texel);
        weights[k] = static_cast<float>(std::exp(-static_cast<long double>(i * i) / 8.0L) / norm);
    }
    return true;
}

void PostProcess::ComputeTaps()
{
    // The targets are square, so one table serves both the x and the y blur.
    ComputeBlurTaps(m_Side, m_Side, m_Offsets.data(), m_Weights.data(), 1.0f);
}

NiPointer<NiScreenGeometry> PostProcess::CreateScreenQuad(uint32_t width, uint32_t height) const
{
    auto* data = new NiScreenGeometryData(true);
    // Corners run top left, bottom left, bottom right, top right, with v growing downwards;
    // another order would turn or mirror the picture.
    auto* textures = new NiPoint2[4]{NiPoint2(0.0f, 0.0f), NiPoint2(0.0f, 1.0f),
                                     NiPoint2(1.0f, 1.0f), NiPoint2(1.0f, 0.0f)};
    data->InsertRectangleElement(0.0f, 0.0f, float(width), float(height), nullptr, textures, 1);
    data->RebuildArrays();
    data->FlagAsChanged(NiGeometryData::DIRTY_MASK);
    NiPointer<NiScreenGeometry> quad = new NiScreenGeometry(data);
    quad->SetTranslate(NiPoint3(0.0f, 0.0f, 1.0f));
    // Starts without a texture; SetBaseTexture supplies one before each draw.
    quad->AddProperty(new NiTexturingProperty);
    // The quad has no scene-graph parent to update it, so its transform, properties, effects and
    // bound are settled here.
    quad->Update(0.0f);
    quad->UpdateProperties();
    quad->UpdateEffects();
    quad->UpdateWorldBound();
    return quad;
}

bool PostProcess::RenderPass(int32_t kind, NiScreenGeometry* quad, bool restore,
                             const std::string& dumpName)
{
    // Indexed directly by the pass kind, so the order has to match the PASS_ constants, from
    // PASS_BLURX to PASS_BRIGHTPASS.
    static constexpr int32_t kSlots[] = {SHADER_BLURX, SHADER_BLURY, SHADER_BLOOM,
                                         SHADER_BRIGHTPASSFILTER};
    if (kind < PASS_BLURX || kind > PASS_BRIGHTPASS || !quad)
        return false;
    NiShader* shader = ReadyShader(kSlots[kind]);
    if (!shader)
        return false;
    // With no pass done yet the source is A, where Apply puts the copied frame. After that the
    // newest image is read and the other target written, so a pass never samples the target it
    // draws into.
    const bool fromB = m_LastTarget && m_LastTarget != m_TargetA;
    NiRenderedTexture* source = fromB ? m_TargetB : m_TargetA;
    NiRenderedTexture* destination = fromB ? m_TargetA : m_TargetB;

    SetBaseTexture(quad, source, false, 0);
    quad->SetShader(shader);
    if (!DrawScreenPass(destination, m_Camera, restore))
        return false;
    if (GetPostProcessValues().dumpStages && !dumpName.empty())
        SaveTextureAsDds(dumpName, destination);
    // Moved on only after a successful draw: after a failed pass the next one reads the same
    // source again.
    m_LastTarget = destination;
    return true;
}

void PostProcess::Apply(NiCamera* camera)
{
    // The scene camera only supplies the renderer; the drawing itself goes through the screen
    // camera.
    NiRenderer* renderer = camera ? camera->GetRenderer() : nullptr;
    if (!m_Initialized || !renderer)
        return;
    PostProcessValues& values = GetPostProcessValues();
    const bool dump = values.dumpStages;

    // The small quad stays attached for all the small passes, and each way out below detaches it,
    // so the next call starts with none attached.
    m_Camera->AttachScreenObject(m_SmallQuad);
    m_SmallQuad->UpdateProperties();
    m_SmallQuad->UpdateEffects();
    m_Camera->Update(0.0f);
    renderer->SetCameraData(m_Camera->GetWorldLocation(), m_Camera->GetWorldDirection(),
                            m_Camera->GetWorldUpVector(), m_Camera->GetWorldRightVector(),
                            m_Camera->GetViewFrustum(), m_Camera->GetViewPort(), false);

    // Set once before the first pass: the constants are global and found by name, so the whole
    // chain shares them. Sizes are in bytes.
    SetGlobal("g_fContrast", &values.contrast, 4);
    SetGlobal("g_fBrightness", &values.brightness, 4);
    SetGlobal("g_fLuminance", &values.luminance, 4);
    SetGlobal("g_fThreshold", &values.threshold, 4);
    SetGlobal("g_fOffset", &values.colorOffset, 4);
    SetGlobal("g_afPixelOffset", m_Offsets.data(), sizeof(float) * TAP_COUNT);
    SetGlobal("g_afPixelWeight", m_Weights.data(), sizeof(float) * TAP_COUNT);

    if (dump)
        SaveSurfaceAsDds("10_oldbackbuf.dds", m_BackBuffer);
    // Without this copy the chain has no input, so the frame is left as it was. m_LastTarget needs
    // no reset here because no pass has run yet.
    if (!CopySurface(m_BackBuffer, static_cast<NiTexture*>(m_TargetA), 6))
    {
        m_Camera->DetachScreenObject(m_SmallQuad);
        return;
    }
    if (dump)
        SaveTextureAsDds("02_backbufcopy.dds", m_TargetA);

    // The chain goes on past a failing pass with the targets as they are.
    RenderPass(PASS_BRIGHTPASS, m_SmallQuad, false, "03_brightpass.dds");
    // The bright pass went from A to B, so when all passes succeed the blurs write A, B, A, B and
    // the final image is in B.
    RenderPass(PASS_BLURX, m_SmallQuad, false, "04_blurx1.dds");
    RenderPass(PASS_BLURY, m_SmallQuad, false, "05_blury1.dds");
    RenderPass(PASS_BLURX, m_SmallQuad, false, "06_blurx2.dds");
    RenderPass(PASS_BLURY, m_SmallQuad, true, "07_blury2.dds");
    renderer->SetRenderTarget(nullptr);

    // m_LastTarget is null here only when all five passes failed; otherwise it holds the result of
    // the last one that worked.
    if (!m_LastTarget || !CopySurface(static_cast<NiTexture*>(m_LastTarget),
                                      static_cast<NiTexture*>(m_FullScreen), 0))
    {
        m_Camera->DetachScreenObject(m_SmallQuad);
        // Cleared so that the next frame starts again from A, where its copy of the back buffer
        // will land.
        m_LastTarget = nullptr;
        return;
    }
    if (dump)
        SaveTextureAsDds("08_blurfinal.dds", m_FullScreen);

    m_Camera->DetachScreenObject(m_SmallQuad);
    m_Camera->AttachScreenObject(m_FullQuad);
    SetBaseTexture(m_FullQuad, m_FullScreen, false, 0);
    // Comes after the switch away from the small targets, so the camera fits the target of the
    // final draw and not a small one.
    m_Camera->FitToRenderTarget();
    m_Camera->Update(0.0f);
    // The full-size quad was attached only just now, so the root is updated before rendering to
    // take it in.
    m_Camera->GetRoot()->Update(0.0f);
    m_Camera->Render();

    if (dump)
        SaveSurfaceAsDds("09_newbackbuf.dds", m_BackBuffer);
    m_Camera->DetachScreenObject(m_FullQuad);
    // A requested dump covers one complete run. The early returns above leave the flag set, so the
    // next call writes the pictures again.
    values.dumpStages = false;
    m_LastTarget = nullptr;
}
