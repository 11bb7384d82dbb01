#pragma once
// The engine's renderer on the graphics device layer (platform/d3d9).
//
// Creation: NiDX9Renderer::Create loads the device layer, chooses adapter, device kind,
// frame-buffer and depth/stencil formats, builds the present parameters, creates the device
// (falling back from one vertex-processing kind to the next), reads the capabilities and makes
// what every frame needs. Every failure returns null and leaves a text beginning with
// "Creation failed:" in GetLastErrorString. Recreate resets the device with new parameters;
// the lost-device check at the start of every frame resets it after a loss.
//
// Frames: BeginFrame opens a device scene, the draw operations draw only while it is open,
// EndFrame closes it, DisplayFrame (PresentFrame) presents the current render target.
//
// The device layer is process-wide: one Direct3D object for the renderer, one description of
// the adapters (GetDirect3DInfo), one last error text.
#include "engine/dx9/FrameBufferFormat.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiSkinPartition.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <utility>
#include <vector>

class NiDX9AdapterInfo;
class NiD3DDefaultShader;
class NiD3DShaderDeclaration;
class NiD3DShaderInterface;
class NiD3DPixelShader;
class NiD3DVertexShader;
class NiDX9LightManager;
class NiDX9ShaderConstantCache;
class NiDX9TexturePreparer;
class NiGeometryBufferData;
class BoundingSphere;
class NiGeometry;
class NiRendererSpecificProperty;
class NiScreenGeometry;
class NiDX9Direct3DTexture;
class NiDX9DeviceInfo;
class NiDX9FormatDesc;
class NiDX9OnscreenTarget;
class NiDX9RenderTarget;
class NiDX9RenderedTextureData;
class NiDX9SystemInfo;
class NiDX9GeometryGroup;
class NiDX9GeometryGroupManager;
class NiDX9IndexBufferManager;
class NiDX9VertexBufferManager;
class NiSkinInstance;
class NiObjectNET;
class SpatialTransform;
namespace platform
{
class IDirect3D9;
class IDirect3DBaseTexture9;
class IDirect3DIndexBuffer9;
class IDirect3DDevice9;
class IDirect3DSurface9;
} // namespace platform

class NiDX9Renderer : public NiRenderer
{
    NiDeclareRTTI

        public :
        // Use flags (Create, Recreate, CreateSwapChainRenderTarget).
        enum : uint32_t {
            USE_NOFLAGS = 0x00,
            USE_MANUALDEPTHSTENCIL = 0x01, // no automatic depth/stencil surface
            USE_FULLSCREEN = 0x04,
            USE_STENCIL = 0x08,
            USE_16BITBUFFERS = 0x10,
            USE_MULTITHREADED = 0x20,
            USE_FPU_PRESERVE = 0x40,
        };

    // Device kind codes: device type and vertex processing.
    enum : uint32_t
    {
        DEVDESC_PURE = 0,            // HAL, pure device with hardware vertex processing
        DEVDESC_HAL_HWVERTEX = 1,    // HAL, hardware
        DEVDESC_HAL_MIXEDVERTEX = 2, // HAL, mixed
        DEVDESC_HAL_SWVERTEX = 3,    // HAL, software
        DEVDESC_REF = 4,             // REF, software
        DEVDESC_REF_HWVERTEX = 5,    // REF, hardware
        DEVDESC_REF_MIXEDVERTEX = 6, // REF, mixed
        DEVDESC_NUM = 7,
    };

    // Presentation interval codes (anything else: the device's default).
    enum : uint32_t
    {
        PRESENT_INTERVAL_IMMEDIATE = 0,
        PRESENT_INTERVAL_ONE = 1,
        PRESENT_INTERVAL_TWO = 2,
        PRESENT_INTERVAL_THREE = 3,
        PRESENT_INTERVAL_FOUR = 4,
    };

    // Swap effect codes (with multisampling always DISCARD; anything else: DISCARD).
    enum : uint32_t
    {
        SWAPEFFECT_DISCARD = 1,
        SWAPEFFECT_FLIP = 2,
        SWAPEFFECT_COPY = 3,
    };

    // Multisample codes: 0 none, 1 none with a lockable back buffer, 2 to 16 that many samples,
    // NONMASKABLE | quality the non-maskable kind; anything else none.
    enum : uint32_t
    {
        FBMULTISAMPLES_NONE = 0,
        FBMULTISAMPLES_LOCKABLE = 1,
        FBMULTISAMPLES_NONMASKABLE = 0x80000000,
    };

    // Renderer flags (GetFlags): 0x6D always.
    enum : uint32_t
    {
        CAPS_SQUAREONLY = 0x002,
        CAPS_BASE = 0x06D,
        CAPS_STENCIL = 0x080,
        CAPS_WBUFFER = 0x100,
        CAPS_HWSKINNING = 0x200,
    };

    // The four texture format tables.
    enum : uint32_t
    {
        TEXTURE_TABLE = 0,
        RENDERTARGET_TABLE = 1,
        CUBE_TABLE = 2,
        RENDERTARGET_CUBE_TABLE = 3,
        TABLE_COUNT = 4,
    };
    static constexpr uint32_t kFormatCount = 14; // engine format indexes 0 to 13; 14 is none

    // Recreate results.
    enum : uint32_t
    {
        RECREATE_FAILED = 0,   // nothing worked
        RECREATE_RESTORED = 1, // the new parameters failed; the old ones are back
        RECREATE_OK = 2,
    };

    struct CreationArguments
    {
        uint32_t m_uiWidth = 0;
        uint32_t m_uiHeight = 0;
        uint32_t m_uiUseFlags = 0;
        platform::HWND m_kDeviceWindow = nullptr;
        platform::HWND m_kFocusWindow = nullptr;
        uint32_t m_uiAdapter = 0;
        uint32_t m_uiDeviceType = 0;
        uint32_t m_uiFrameBufferFormat = 0;
        uint32_t m_uiDepthStencilFormat = 0;
        uint32_t m_uiPresentationInterval = 0;
        uint32_t m_uiSwapEffect = 0;
        uint32_t m_uiMultisample = 0;
        uint32_t m_uiBackBufferCount = 0;
        uint32_t m_uiRefreshRate = 0;
    };

    // Maximum, minimum and current pixel shader version, the same for the vertex shader and
    // the user version, and the platform mask; the binary shaders compare against it.
    struct ShaderVersionWindow
    {
        uint32_t m_uiMaxPixelShaderVersion = 0;
        uint32_t m_uiMinPixelShaderVersion = 0;
        uint32_t m_uiPixelShaderVersion = 0;
        uint32_t m_uiMaxVertexShaderVersion = 0;
        uint32_t m_uiMinVertexShaderVersion = 0;
        uint32_t m_uiVertexShaderVersion = 0;
        uint32_t m_uiMaxUserVersion = 0;
        uint32_t m_uiMinUserVersion = 0;
        uint32_t m_uiUserVersion = 0;
        uint32_t m_uiPlatform = 0;
    };

    using ResetNotifyFunction = bool (*)(bool bBeforeReset, void* pvData);
    using LostDeviceNotifyFunction = bool (*)(void* pvData);

    // ---- creation ---------------------------------------------------------------------------

    // Frame-buffer format: an engine frame-buffer number (0 chooses); depth/stencil format: a
    // device format (0 chooses). Width and height 0 windowed take the window's client size.
    static NiDX9Renderer* Create(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiUseFlags,
                                 platform::HWND kDeviceWindow, platform::HWND kFocusWindow,
                                 uint32_t uiAdapter, uint32_t uiDeviceType,
                                 uint32_t uiFrameBufferFormat, uint32_t uiDepthStencilFormat,
                                 uint32_t uiPresentationInterval, uint32_t uiSwapEffect,
                                 uint32_t uiMultisample, uint32_t uiBackBufferCount,
                                 uint32_t uiRefreshRate);
    static NiDX9Renderer* Create(const CreationArguments& kArguments);

    // The adapter description, made on first use (null when the device layer cannot load).
    static const NiDX9SystemInfo* GetDirect3DInfo();
    // Whether the device layer can be loaded (no Direct3D object is made).
    static bool IsDirect3DAvailable();
    // The renderer library's shut-down, after the last renderer is gone: releases the Direct3D
    // object and the adapter description, unloads the layer and empties the accepted display
    // formats.
    static void ShutdownDirect3D();
    // The reason of the last failed creation (empty when none).
    static const char* GetLastErrorString();

    bool Initialize(const CreationArguments& kArguments);

    // Device window null presents to the focus window. RECREATE_OK, RECREATE_RESTORED or
    // RECREATE_FAILED; after the last two the back-buffer target holds the old parameters.
    uint32_t Recreate(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiUseFlags,
                      platform::HWND kDeviceWindow, uint32_t uiFrameBufferFormat,
                      uint32_t uiDepthStencilFormat, uint32_t uiPresentationInterval,
                      uint32_t uiSwapEffect, uint32_t uiMultisample, uint32_t uiBackBufferCount,
                      uint32_t uiRefreshRate);
    uint32_t RecreateWithSize(uint32_t uiWidth, uint32_t uiHeight);
    void GetCreationArguments(CreationArguments& kArguments) const { kArguments = m_kCreation; }

    // Releases what lives in the device's default pool, resets the device with the back-buffer
    // target's parameters and makes everything again.
    bool ResetDevice();
    // At the start of every frame: false while the device is lost or cannot be reset yet.
    bool LostDeviceCheck();
    bool IsDeviceLost() const { return m_bDeviceLost; }

    // Notification lists; each returns the index used.
    uint32_t AddResetCallback(ResetNotifyFunction pfnNotify, void* pvData);
    uint32_t AddDeviceLostCallback(LostDeviceNotifyFunction pfnNotify, void* pvData);

    ~NiDX9Renderer() override;

    // ---- device facts -----------------------------------------------------------------------

    platform::IDirect3DDevice9* GetD3DDevice() const { return m_pkD3DDevice9; }
    const platform::D3DCAPS9& GetDeviceCaps() const { return m_kD3DCaps9; }
    uint32_t GetAdapter() const { return m_uiAdapter; }
    platform::D3DDEVTYPE GetDevType() const { return m_eDevType; }
    uint32_t GetBehaviorFlags() const { return m_uiBehaviorFlags; }
    bool GetSWVertexProcessing() const { return m_bSWVertexProcessing; }
    bool GetMixedVertexProcessing() const { return m_bMixedVertexProcessing; }
    const NiDX9AdapterInfo* GetAdapterDesc() const { return m_pkAdapterDesc; }
    const NiDX9DeviceInfo* GetDeviceDesc() const { return m_pkDeviceDesc; }
    platform::HWND GetDeviceWindow() const { return m_kDeviceWindow; }
    platform::HWND GetFocusWindow() const { return m_kFocusWindow; }
    NiDX9RenderStateManager* GetRenderStateManager() const { return m_spRenderState; }
    uint32_t GetResetCounter() const { return m_uiResetCounter; }
    uint32_t GetMaxVertexBlendMatrices() const { return m_uiMaxVertexBlendMatrices; }
    uint32_t GetMaxStreams() const { return m_uiMaxStreams; }
    uint32_t GetPixelShaderVersion() const { return m_uiPixelShaderVersion; }
    uint32_t GetVertexShaderVersion() const { return m_uiVertexShaderVersion; }
    bool GetMipmapCubeMaps() const { return m_bMipmapCubeMaps; }
    uint32_t GetMaxSimultaneousRenderTargets() const { return m_uiMaxSimultaneousRTs; }
    bool GetIndependentBitDepths() const { return m_bIndependentBitDepths; }
    bool GetMRTPostPixelShaderBlending() const { return m_bMRTPostPixelShaderBlending; }
    const ShaderVersionWindow& GetShaderVersionWindow() const { return m_kShaderVersions; }
    ShaderVersionWindow& GetShaderVersionWindow() { return m_kShaderVersions; }
    // The format the back buffer is shown in (the desktop's when windowed).
    platform::D3DFORMAT GetDisplayFormat() const;
    // The device accepts post-pixel-shader blending on textures of the format.
    bool SupportsPostPixelShaderBlending(platform::D3DFORMAT eFormat) const;

    // "<adapter> (<HAL|REF|SW|???>-<vertex processing>)", empty when the adapter cannot be
    // read.
    const char* GetDeviceDescription() const;
    uint32_t GetRendererFlags() const { return m_uiRendFlags; }

    // Texture format tables: entry or null.
    const NiDX9FormatDesc* GetTextureFormat(uint32_t uiTable, uint32_t uiIndex) const;
    // The table's default format index (kFormatCount when none).
    uint32_t GetDefaultTextureFormat(uint32_t uiTable) const;
    platform::D3DFORMAT GetRenderTargetDepthFormat(uint32_t uiIndex) const;
    uint32_t GetDefaultRenderTargetFormat() const { return m_uiDefaultRenderTargetFormat; }

    // ---- process-wide tables ----------------------------------------------------------------

    static uint32_t GetD3DFormatBitCount(platform::D3DFORMAT eFormat);
    static const char* GetD3DFormatName(platform::D3DFORMAT eFormat);
    // The back buffer's depth/stencil format has 16 depth bits.
    static bool Get16BitDepth() { return ms_b16BitDepth; }
    // Texture stages, simultaneous textures and samplers the shader passes may use.
    static uint32_t GetMaxTextureStages() { return ms_uiMaxTextureStages; }
    static uint32_t GetMaxSimultaneousTextures() { return ms_uiMaxSimultaneousTextures; }
    static uint32_t GetMaxSamplers() { return ms_uiMaxSamplers; }
    // Sampler translation of the texturing property's filter modes (0 to 5) and clamp modes
    // (0 to 3); false for other modes.
    static bool GetD3DFilters(uint32_t uiFilterMode, uint32_t& uiMag, uint32_t& uiMin,
                              uint32_t& uiMip);
    static bool GetD3DAddressModes(uint32_t uiClampMode, uint32_t& uiU, uint32_t& uiV);
    static uint32_t GetProjectedTextureFlags() { return ms_uiProjectedTextureFlags; }

    // ---- render targets ---------------------------------------------------------------------

    NiDX9RenderTarget* GetCurrentRenderTarget() const { return m_pkCurrentRenderTarget; }
    NiDX9OnscreenTarget* GetBackBufferTarget() const { return m_pkBackBufferTarget; }
    // Binds the target (null: the back buffer) at slot 0 and makes it current.
    bool SetCurrentRenderTarget(NiDX9RenderTarget* pkTarget);
    // Slot 0 with a target is SetCurrentRenderTarget; another slot binds or (null) unbinds.
    bool SetRenderTargetAtIndex(uint32_t uiIndex, NiDX9RenderTarget* pkTarget);
    bool SetRenderTargetAt(uint32_t uiIndex, NiRenderedTexture* pkTexture);

    bool CreateSwapChainRenderTarget(uint32_t uiUseFlags, platform::HWND kWindow,
                                     uint32_t uiFrameBufferFormat, uint32_t uiDepthStencilFormat,
                                     uint32_t uiPresentationInterval, uint32_t uiSwapEffect,
                                     uint32_t uiMultisample, uint32_t uiBackBufferCount,
                                     uint32_t uiRefreshRate);
    void DestroySwapChainRenderTarget(platform::HWND kWindow);
    // 0 done, 1 no target for the window, 2 binding failed.
    uint32_t UseSwapChainRenderTarget(platform::HWND kWindow);
    NiDX9OnscreenTarget* GetSwapChainRenderTarget(platform::HWND kWindow) const;

    NiDX9OnscreenTarget* CreateBackBufferTarget(platform::IDirect3DDevice9* pkDevice,
                                                const platform::D3DPRESENT_PARAMETERS& kParams);
    NiDX9OnscreenTarget* CreateSwapChainTarget(platform::IDirect3DDevice9* pkDevice,
                                               const platform::D3DPRESENT_PARAMETERS& kParams);

    // Unbinds the renderer from the shader classes and factories.
    static void DetachEngineHelpers();
    void PurgeAllBltSourceData();

    // ---- textures (NiDX9RendererTextures.cpp) -------------------------------------------------

    // Deletes the renderer data of every texture in the engine's texture list.
    void PurgeAllTextureRendererData();
    // The device format of an engine pixel format (D3DFMT_UNKNOWN when there is none).
    static platform::D3DFORMAT GetD3DFormat(const PixelFormatDesc& kFormat);
    // A table's default pixel data (4 x 4 of its default format, every byte 0xFF), or null.
    NiPixelData* GetDefaultPixelData(uint32_t uiTable) const;
    // 2 x 1 of the 2D default format: a black pixel (all bits 0) and a white one (all bits 1).
    NiSourceTexture* GetDefaultTexture() const { return m_pkDefaultTexture; }
    // A new texture wrapping the device texture (whose reference it takes over); null for a
    // null or unusable device texture.
    void CreateTextureFromD3D(NiPointer<NiDX9Direct3DTexture>& rspTexture,
                              platform::IDirect3DBaseTexture9* pkD3DTexture);
    // New renderer data for a wrapping texture; false for other textures or a null texture.
    bool ReplaceD3DTexture(NiTexture* pkTexture, platform::IDirect3DBaseTexture9* pkD3DTexture);
    // Rendered textures and cube maps whose data this renderer made, in the order made; a device
    // reset destroys their data and makes it again. The data leaves its map when it is
    // destroyed; a texture's data is cleared first when it still has some.
    void RemoveRenderedTexture(NiTexture* pkTexture);
    void RemoveRenderedCubeMap(NiTexture* pkCubeMap);
    const std::vector<std::pair<NiTexture*, NiDX9RenderedTextureData*>>& GetRenderedTextures() const
    {
        return m_kRenderedTextures;
    }
    const std::vector<std::pair<NiTexture*, NiDX9RenderedTextureData*>>& GetRenderedCubeMaps() const
    {
        return m_kRenderedCubeMaps;
    }

    // ---- frames and settings ----------------------------------------------------------------

    bool PresentFrame();
    bool IsFrameOpen() const { return m_bFrameOpen; }
    const platform::D3DVIEWPORT9& GetViewport() const { return m_kViewport; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint32_t GetBitDepth() const;
    platform::D3DCOLOR GetBackgroundColorARGB() const { return m_uiBackground; }
    float GetDepthClearValue() const { return m_fZClear; }
    uint32_t GetStencilClearValue() const { return m_uiStencilClear; }
    void SetDepthClearValue(float fZClear) { m_fZClear = fZClear; }
    void SetStencilClearValue(uint32_t uiClear) { m_uiStencilClear = uiClear; }
    bool GetLeftRightSwap() const;
    bool SetLeftRightSwap(bool bSwap);
    bool SetUseWBuffer(bool bUseWBuffer);
    float GetMaxFogValue() const;
    void SetMaxFogValue(float fValue);

    // The back buffer's pixels of the inclusive rectangle (null: all), cut to the back buffer,
    // as a new pixel data of one level in the back buffer's format (not counted for the
    // caller); null when the rectangle starts outside the back buffer or is reversed, or the
    // back buffer cannot be read. TakeScreenShot answers with it.
    NiPixelData* CaptureBackBuffer(const NiRect<uint32_t>* pkRect);
    // Copies a rectangle (right and bottom exclusive; null: all) of a system-memory surface of
    // the given size into the current render target at (x, y), cut to fit the back buffer.
    void CopyToRenderTarget(platform::IDirect3DSurface9* pkSource, uint32_t uiSourceWidth,
                            uint32_t uiSourceHeight, const NiRect<uint32_t>* pkRect, uint32_t uiX,
                            uint32_t uiY);

    // ---- buffers, camera and transforms -----------------------------------------------------

    NiDX9VertexBufferManager* GetVBManager() const { return m_pkVBManager; }
    NiDX9IndexBufferManager* GetIBManager() const { return m_pkIBManager; }
    NiDX9GeometryGroupManager* GetGeometryGroupManager() const { return m_pkGeometryGroupManager; }
    // The unshared group (kind 1) and the dynamic group (kind 2).
    NiDX9GeometryGroup* GetDefaultGroup() const { return m_pkDefaultGroup; }
    NiDX9GeometryGroup* GetDynamicGroup() const { return m_pkDynamicGroup; }

    // View, projection (with an optional world-space clip plane a, b, c, d for perspective
    // projections) and viewport; false (nothing changed) while the device is lost, else the
    // render-state manager's answer to the new near and far values.
    bool ApplyCamera(const NiPoint3& kWorldLoc, const NiPoint3& kWorldDir, const NiPoint3& kWorldUp,
                     const NiPoint3& kWorldRight, const ViewFrustum& kFrustum,
                     const NiRect<float>& kPort, const float* pfClipPlane = nullptr);
    // World matrix of the transform (also on the device when bPush); tells the render-state
    // manager; updates the model-space camera vectors.
    void SetModelTransform(const SpatialTransform& kTransform, bool bPush = true);
    // Fills the skin's bone matrix cache at most once per frame. uiRegisters 4: 4 x 4 matrices,
    // any other value 3 x 4.
    void CalculateBoneMatrices(NiSkinInstance* pkSkin, const SpatialTransform& kWorld,
                               bool bTransposed, uint32_t uiRegisters, bool bWorldSpace);
    // Transposed and in world space.
    void CalculateBoneMatrices(NiSkinInstance* pkSkin, const SpatialTransform& kWorld,
                               uint32_t uiRegisters);
    // Fixed-function vertex blending: world matrices 0 to 3 from the partition's bones (the
    // cache must hold 4 x 4 untransposed matrices); the result of the last SetTransform.
    bool SetBoneWorldMatrices(NiSkinInstance* pkSkin,
                              const NiSkinPartition::SkinPartitionRecord* pkPartition,
                              const SpatialTransform& kWorld);
    // The skin data's overall transform composed with the inverse of the root parent's world
    // transform.
    static void GetSkinToWorldTransform(const NiSkinInstance* pkSkin, SpatialTransform& kOut);
    // Frees the skin's bone matrix cache.
    static void PurgeBoneMatrices(NiSkinInstance* pkSkin);

    // Shader programs: unbinds the device shader, releases it and clears the program's handle.
    bool PurgeVertexShader(NiD3DVertexShader* pkShader);
    bool PurgePixelShader(NiD3DPixelShader* pkShader);

    // Registered shaders: told of device loss and reset, purged at destruction.
    void RegisterD3DShader(NiD3DShaderInterface* pkShader);
    // Unbinds the shader from the renderer and drops it from the list.
    void ReleaseD3DShader(NiD3DShaderInterface* pkShader);
    // Releases the shader's device objects too.
    void PurgeD3DShader(NiD3DShaderInterface* pkShader);
    void PurgeAllD3DShaders();
    // The renderer's time controllers in a scene graph: detached from their objects (and kept
    // with them), then given back to the same objects.
    static void DetachD3DControllers(NiObjectNET* pkObject);
    static void ReattachD3DControllers();
    static size_t GetDetachedD3DControllerCount();
    // Drops a shader that is being destroyed from the list, without calling it.
    void ForgetD3DShader(NiD3DShaderInterface* pkShader);
    const std::vector<NiD3DShaderInterface*>& GetRegisteredShaders() const
    {
        return m_kRegisteredShaders;
    }

    const platform::D3DMATRIX& GetD3DWorld() const { return m_kD3DWorld; }
    const platform::D3DMATRIX& GetD3DView() const { return m_kD3DView; }
    const platform::D3DMATRIX& GetD3DProj() const { return m_kD3DProj; }
    const platform::D3DMATRIX& GetInvView() const { return m_kInvView; }
    const platform::D3DMATRIX& GetScreenSpaceView() const { return m_kScreenSpaceView; }
    const platform::D3DMATRIX& GetScreenSpaceProj() const { return m_kScreenSpaceProj; }
    const platform::D3DMATRIX& GetPixelMatrix() const { return m_kPixelMatrix; }
    float GetNearPlane() const { return m_fNearPlane; }
    float GetDepthRange() const { return m_fDepthRange; } // far minus near
    const NiPoint3& GetCameraRight() const { return m_kCamRight; }
    const NiPoint3& GetCameraUp() const { return m_kCamUp; }
    const NiPoint3& GetModelCameraRight() const { return m_kModelCamRight; }
    const NiPoint3& GetModelCameraUp() const { return m_kModelCamUp; }
    // Centre and radius of the geometry being drawn, handed to shaders.
    const float* GetCurrentBound() const { return m_afCurrentBound; }
    void SetCurrentBound(const NiPoint3& kCenter, float fRadius);

    // ---- drawing (NiDX9RendererDraw.cpp) ------------------------------------------------------

    NiDX9LightManager* GetLightManager() const { return m_pkLightManager; }
    NiDX9TexturePreparer* GetTexturePreparer() const { return m_pkTexturePreparer; }
    // Replaces the texture preparer (counted; null keeps none).
    void SetTexturePreparer(NiDX9TexturePreparer* pkPreparer);
    // The render-state manager's constant cache; null without a manager.
    NiDX9ShaderConstantCache* GetShaderConstantCache() const;
    // Sends the pending shader constants to the device; once per draw call.
    void CommitShaderConstants();
    NiD3DDefaultShader* GetDefaultShader() const { return m_pkDefaultShader; }
    // Packs a whole model data (or one skin partition) into its buffer data; false when a
    // stream could not be packed (the change flags then stay).
    bool PackGeometryBuffer(NiGeometryBufferData* pkBuffData, NiGeometryData* pkData,
                            NiSkinInstance* pkSkin, NiD3DShaderDeclaration* pkDecl,
                            uint32_t uiPackValue, bool bForce);
    bool PackSkinPartitionBuffer(NiGeometryBufferData* pkBuffData, NiGeometryData* pkData,
                                 NiSkinInstance* pkSkin,
                                 NiSkinPartition::SkinPartitionRecord* pkPartition,
                                 NiD3DShaderDeclaration* pkDecl, uint32_t uiPackValue,
                                 bool bForce);
    // Whether the geometry's skin partitions are drawn with device skinning (shader null: the
    // geometry's own).
    bool IsHardwareSkinned(NiGeometry* pkGeometry, NiD3DShaderInterface* pkShader) const;
    // The geometry's shader when it is a device shader, else the default shader.
    NiD3DShaderInterface* ChooseShader(NiGeometry* pkGeometry) const;
    // The immediate path of triangle shapes and strips.
    bool RenderTriGeometry(NiGeometry* pkGeometry);
    // Adds the geometry to the open batch.
    bool BatchGeometry(NiGeometry* pkGeometry);
    bool BatchTriShape(NiTriShape* pkShape);
    bool BatchTriStrips(NiTriStrips* pkStrips);
    bool RenderScreenGeometry(NiScreenGeometry* pkGeometry);
    // Triangle geometry only: reserves its streams now and packs them at the next BeginFrame
    // (from any thread); false when the streams could not be made.
    bool PrecacheGeometry(NiGeometry* pkGeometry, uint32_t uiUnused,
                          NiRendererSpecificProperty* pkProperty, uint32_t uiArgument0,
                          uint32_t uiArgument1);
    void PackPendingGeometry();
    uint32_t GetPendingPrecacheCount() const;

    // ---- NiRenderer ---------------------------------------------------------------------------

    const char* GetDriverInfo() const override;
    uint32_t GetFlags() const override { return m_uiRendFlags; }
    const PixelFormatDesc* FindClosestPixelFormat(const TextureFormatPrefs& kPrefs) const override;
    bool SetRenderTarget(NiRenderedTexture* pkTarget) override;
    bool DisplayFrame() override { return PresentFrame(); }
    bool ClearBuffer(const NiRect<float>* pkRect, uint32_t uiFlags) override;
    bool GetRenderStateFlag() const override { return GetLeftRightSwap(); }
    bool SetRenderStateFlag(bool bOn) override { return SetLeftRightSwap(bOn); }
    bool SetGatedRenderStateFlag(bool bOn) override { return SetUseWBuffer(bOn); }
    uint32_t GetBufferWidth() const override { return GetWidth(); }
    uint32_t GetBufferHeight() const override { return GetHeight(); }
    uint32_t GetTargetDepthInfo() const override { return GetBitDepth(); }
    NiPixelData* TakeScreenShot(const NiRect<uint32_t>* pkRect) override;
    void CopyBltSourceToTarget(NiBltSource* pkSource, const NiRect<uint32_t>* pkRect, uint32_t uiX,
                               uint32_t uiY) override;
    void SetDepthClear(float fDepth) override { SetDepthClearValue(fDepth); }
    void SetBackgroundColorA(const NiColorA& kColor) override;
    void SetBackgroundColor(const NiColor& kColor) override;
    void GetBackgroundColor(NiColorA& kColor) const override;
    void SetStencilClear(uint32_t uiClear) override { SetStencilClearValue(uiClear); }
    float GetStateValue() const override { return GetMaxFogValue(); }
    void SetStateValue(float fValue) override { SetMaxFogValue(fValue); }
    bool PrepareTexture(NiTexture* pkTexture, uint32_t uiReserved0, uint32_t uiReserved1) override;
    bool PurgeAllTextures(bool bFlag) override;
    bool PurgeTextureRendererData(NiTexture* pkTexture) override;
    bool SetMipmapSkipLevel(uint32_t uiLevels) override;
    uint32_t GetMipmapSkipLevel() const override;
    bool BatchRenderShape(NiTriShape* pkShape, uint32_t uiReserved, NiObject* pkAuxiliary,
                          uint32_t uiArgument0, uint32_t uiArgument1) override;
    void BeginBatch(RenderPropertyState* pkState, DynamicEffectSet* pkEffects) override;
    void EndBatch() override;
    bool BeginFrame() override;
    bool EndFrame() override;
    bool SetCameraData(const NiPoint3& kWorldLoc, const NiPoint3& kWorldDir,
                       const NiPoint3& kWorldUp, const NiPoint3& kWorldRight,
                       const ViewFrustum& kFrustum, const NiRect<float>& kPort,
                       bool bFlag) override;
    bool DoRenderShape(NiTriShape* pkShape) override;
    bool DoRenderTristrips(NiTriStrips* pkStrips) override;
    bool RenderParticles(NiParticles* pkParticles) override;
    bool RenderLines(NiLines* pkLines) override;
    bool RenderScreenPolygon(NiScreenPolygon* pkPolygon) override;
    void RenderScreenTexture(NiScreenTexture* pkTexture) override;
    void PurgeGeometryData(NiGeometryData* pkData) override;
    void PurgeMaterial(NiMaterialProperty* pkMaterial) override;
    void PurgeEffect(NiDynamicEffect* pkEffect) override;
    void PurgeScreenTextureData(NiScreenTexture* pkTexture) override;
    void PurgeSkinPartitionData(NiSkinPartition* pkPartition) override;
    void PurgeSkinInstanceData(NiSkinInstance* pkSkin) override;
    void PurgeScreenPolygonData(NiScreenPolygon* pkPolygon) override;
    bool PrecacheTexture(NiSourceTexture* pkTexture) override;
    bool CreateRenderedTextureData(NiRenderedTexture* pkTexture) override;
    bool CreateRenderedCubeMapData(NiRenderedCubeMap* pkCubeMap) override;
    bool PrecacheCubeMap(NiSourceCubeMap* pkCubeMap) override;
    void OnPaletteChanged(NiPalette*) override {}
    bool CreateBltSourceData(NiBltSource* pkSource) override;

protected:
    NiDX9Renderer();

private:
    // Creation steps.
    bool MapDeviceType(uint32_t uiCode);
    bool BuildPresentParameters(platform::HWND kWindow, uint32_t uiWidth, uint32_t uiHeight,
                                uint32_t uiUseFlags, uint32_t uiMultisample,
                                uint32_t uiFrameBufferFormat, uint32_t uiDepthStencilFormat,
                                uint32_t uiBackBufferCount, uint32_t uiSwapEffect,
                                uint32_t uiRefreshRate, uint32_t uiPresentationInterval,
                                platform::D3DPRESENT_PARAMETERS& kParams);
    bool AnalyzeCaps(const platform::D3DPRESENT_PARAMETERS& kParams);
    bool InitializeTextureFormats();
    void ReleaseTextureFormats();
    // The default pixel data of each table and the default texture (made again after a reset).
    void BuildDefaultTextures();
    // Light manager, texture preparer, shader-constant cache and default shader
    // (NiDX9RendererDraw.cpp).
    void CreateDrawHelpers();
    void ReleaseDrawHelpers();
    // At the start of a frame: pending precache, last frame's lights, the default shader's
    // effect lists.
    void BeginFrameDrawing();
    // The default shader's pipeline for buffer data without a geometry (particles, lines).
    uint32_t DrawWithoutGeometry(NiGeometryBufferData* pkBuff, platform::IDirect3DIndexBuffer9* pkIB,
                                 uint32_t uiStride, uint32_t uiVertices, uint32_t uiPrimitives,
                                 const SpatialTransform& kWorld, const BoundingSphere& kBound,
                                 bool bTransform);
    // Fills and packs a screen texture's quads.
    void UpdateScreenTexture(NiScreenTexture* pkTexture);
    // Draws buffer data through the plain path with an identity transform.
    void DrawScreenData(NiGeometryBufferData* pkBuff);
    // Sets up a screen fan's buffer data for its vertex count and texture use; the answer is
    // the change flags to pack: the given ones, or all for new data and in a dynamic group.
    uint32_t PrepareScreenFan(NiGeometryBufferData* pkBuff, uint32_t uiVertices, bool bTextures,
                              uint32_t uiChangeFlags);
    // DrawScreenData through the screen-space view and projection, then the camera's again.
    void DrawInScreenSpace(NiGeometryBufferData* pkBuff);
    void ReleaseDefaultTextures();
    uint32_t ResetWithParameters(const platform::D3DPRESENT_PARAMETERS& kOld);
    void DestroySwapChainTargets();

    static void SetLastErrorString(const char* pcText);

    // Buffer managers and geometry groups (NiDX9RendererBuffers.cpp): made at device
    // initialisation, default-pool buffers dropped before a reset, destroyed with the renderer.
    bool CreateBufferManagers();
    void ReleaseBufferManagersBeforeReset();
    void DestroyBufferManagers();

    // Device.
    platform::IDirect3DDevice9* m_pkD3DDevice9 = nullptr; // counted
    platform::D3DCAPS9 m_kD3DCaps9{};
    platform::HWND m_kDeviceWindow = nullptr;
    mutable char m_acDeviceDesc[512] = {};
    uint32_t m_uiAdapter = 0;
    platform::D3DDEVTYPE m_eDevType = platform::D3DDEVTYPE_HAL;
    platform::HWND m_kFocusWindow = nullptr;
    uint32_t m_uiBehaviorFlags = 0;
    bool m_bSWVertexProcessing = false;
    bool m_bMixedVertexProcessing = false;
    const NiDX9AdapterInfo* m_pkAdapterDesc = nullptr;
    const NiDX9DeviceInfo* m_pkDeviceDesc = nullptr;

    // Clear values, flags, viewport, frame.
    platform::D3DCOLOR m_uiBackground = 0xFF808080;
    float m_fZClear = 1.0f;
    uint32_t m_uiStencilClear = 0;
    uint32_t m_uiRendFlags = 0;
    platform::D3DVIEWPORT9 m_kViewport{0, 0, 1, 1, 0.0f, 1.0f};
    bool m_bFrameOpen = false;
    bool m_bDeviceLost = false;

    // Capabilities.
    uint32_t m_uiMaxVertexBlendMatrices = 0;
    uint32_t m_uiMaxStreams = 0;
    uint32_t m_uiPixelShaderVersion = 0;
    uint32_t m_uiVertexShaderVersion = 0;
    bool m_bMipmapCubeMaps = false;
    uint32_t m_uiResetCounter = 0;

    // Texture formats.
    NiDX9FormatDesc* m_aapkTextureFormats[TABLE_COUNT][kFormatCount] = {};
    uint32_t m_auiDefaultFormats[TABLE_COUNT] = {kFormatCount, kFormatCount, kFormatCount,
                                                 kFormatCount};
    NiPixelData* m_apkDefaultPixelData[TABLE_COUNT] = {}; // counted
    NiSourceTexture* m_pkDefaultTexture = nullptr;         // counted
    platform::D3DFORMAT m_aeRenderTargetDepthFormats[kFormatCount] = {};
    uint32_t m_uiDefaultRenderTargetFormat = kFormatCount;

    // Render targets.
    NiDX9RenderTarget* m_pkCurrentRenderTarget = nullptr;
    NiDX9OnscreenTarget* m_pkBackBufferTarget = nullptr;
    // Window to target, in the order of entry; holds the back-buffer target under the device
    // window and one swap-chain target per additional window.
    std::vector<std::pair<platform::HWND, NiDX9OnscreenTarget*>> m_kSwapChainTargets;
    uint32_t m_uiMaxSimultaneousRTs = 1;
    bool m_bIndependentBitDepths = false;
    bool m_bMRTPostPixelShaderBlending = false;

    NiDX9RenderStateManagerPtr m_spRenderState;

    // Buffers and groups (made at device initialisation).
    NiDX9VertexBufferManager* m_pkVBManager = nullptr; // counted
    NiDX9IndexBufferManager* m_pkIBManager = nullptr;  // counted
    NiDX9GeometryGroupManager* m_pkGeometryGroupManager = nullptr;
    NiDX9GeometryGroup* m_pkDefaultGroup = nullptr;
    NiDX9GeometryGroup* m_pkDynamicGroup = nullptr;

    // Camera and transforms.
    platform::D3DMATRIX m_kD3DWorld{};
    platform::D3DMATRIX m_kD3DView{};
    platform::D3DMATRIX m_kD3DProj{};
    platform::D3DMATRIX m_kInvView{};
    platform::D3DMATRIX m_kScreenSpaceView{
        {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
         {0.0f, 0.0f, 0.0f, 1.0f}}};
    platform::D3DMATRIX m_kScreenSpaceProj{
        {{2.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f, 0.0f}, {-1.0f, -1.0f, 1.0f, 1.0f},
         {0.0f, 0.0f, 0.0f, 0.0f}}};
    platform::D3DMATRIX m_kPixelMatrix{};
    NiPoint3 m_kCamRight;
    NiPoint3 m_kCamUp;
    NiPoint3 m_kModelCamRight;
    NiPoint3 m_kModelCamUp;
    float m_fNearPlane = 0.0f;
    float m_fDepthRange = 0.0f;
    float m_afCurrentBound[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The screen-space bound of screen geometry (nothing writes it: a zero bound).
    float m_afScreenSpaceBound[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // Drawing helpers (made at device initialisation; counted).
    NiDX9LightManager* m_pkLightManager = nullptr;
    NiDX9TexturePreparer* m_pkTexturePreparer = nullptr;
    NiD3DDefaultShader* m_pkDefaultShader = nullptr;
    // Batch, pending precache and screen-texture work arrays (NiDX9RendererDraw.cpp).
    struct DrawState;
    DrawState* m_pkDrawState = nullptr;

    // Rendered textures and cube maps to their data (null between the two halves of a reset).
    std::vector<std::pair<NiTexture*, NiDX9RenderedTextureData*>> m_kRenderedTextures;
    std::vector<std::pair<NiTexture*, NiDX9RenderedTextureData*>> m_kRenderedCubeMaps;
    // Reset: destroys the rendered textures' data keeping the keys, and makes it again.
    void ReleaseRenderedTextureData();
    void RecreateRenderedTextureData();

    // The registered shaders (newest first): told of device loss and reset.
    std::vector<NiD3DShaderInterface*> m_kRegisteredShaders;
    void NotifyShadersOfLoss();
    void NotifyShadersOfReset();

    ShaderVersionWindow m_kShaderVersions;
    CreationArguments m_kCreation;

    std::vector<std::pair<ResetNotifyFunction, void*>> m_kResetNotifies;
    std::vector<std::pair<LostDeviceNotifyFunction, void*>> m_kLostNotifies;

    static bool ms_b16BitDepth;
    static uint32_t ms_uiMaxTextureStages;
    static uint32_t ms_uiMaxSimultaneousTextures;
    static uint32_t ms_uiMaxSamplers;
    static uint32_t ms_uiProjectedTextureFlags;
};

typedef NiPointer<NiDX9Renderer> NiDX9RendererPtr;
