#pragma once
// Render targets: one colour surface with its depth/stencil surface, the thing the renderer
// draws into. The device's own back buffer and the additional swap chains of other windows are
// onscreen targets (NiDX9OnscreenTarget.h); a surface of a rendered texture is a texture target.
//
// Binding: the device has four colour slots and one depth/stencil slot. Which surface is bound
// where is kept process-wide (shared by every renderer of the program), together with the
// simultaneous-target limit and whether targets of different bit depths may be bound together;
// the first back-buffer target made while the limit is 0 copies both from its renderer.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

class NiDX9FormatDesc;
class NiDX9Renderer;
namespace platform
{
class IDirect3DCubeTexture9;
class IUnknown;
class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DTexture9;
} // namespace platform

class NiDX9RenderTarget
{
public:
    static constexpr uint32_t kMaxSlots = 4;

    virtual ~NiDX9RenderTarget();
    NiDX9RenderTarget(const NiDX9RenderTarget&) = delete;
    NiDX9RenderTarget& operator=(const NiDX9RenderTarget&) = delete;

    // Shows the target: true when it was presented.
    virtual bool Display() = 0;
    // Releases depth and colour surfaces, the pixel format and what a subclass holds.
    virtual void ReleaseSurfaces();
    // Onscreen targets drop their surfaces before a device reset (true) ...
    virtual bool LoseDevice() { return false; }
    // ... and make them again from the reset device.
    virtual bool Recreate(platform::IDirect3DDevice9*) { return false; }

    uint32_t GetWidth() const { return m_uiWidth; }
    uint32_t GetHeight() const { return m_uiHeight; }
    platform::IDirect3DSurface9* GetColorSurface() const { return m_pkColor; }
    platform::IDirect3DSurface9* GetDepthSurface() const { return m_pkDepth; }
    // Null while the target holds no colour surface.
    const NiDX9FormatDesc* GetPixelFormat() const { return m_pkPixelFormat; }

    // Binds the colour surface at slot (0 to 3) and, at slot 0, the depth/stencil surface.
    // Fails without a colour surface, for a slot at or beyond the limit, and when the targets
    // bound in the other slots do not fit together with this one.
    bool SetAsRenderTarget(platform::IDirect3DDevice9* pkDevice, uint32_t uiSlot);
    // True when nothing is bound at the slot, or the bound surface has this target's size, no
    // multisampling and (unless independent bit depths are allowed) this target's bit depth.
    bool IsCompatibleWith(uint32_t uiSlot) const;
    // Unbinds slot 1 to 3 (nothing for slot 0 or an empty slot).
    static void ClearRenderTarget(platform::IDirect3DDevice9* pkDevice, uint32_t uiSlot);

    // The process-wide binding state.
    static platform::IDirect3DSurface9* GetBoundColorSurface(uint32_t uiSlot);
    static platform::IDirect3DSurface9* GetBoundDepthSurface();
    static uint32_t GetSimultaneousTargetLimit();
    static bool GetIndependentBitDepths();
    // Forgets every binding and the limits (a renderer's device goes away).
    static void ResetBindingState();

protected:
    NiDX9RenderTarget() = default;

    // Takes over a counted colour surface and reads width, height and format from its
    // description; false (surface released) when the description cannot be read.
    bool AdoptColorSurface(platform::IDirect3DSurface9* pkSurface);
    // The base's ReleaseSurfaces, without what a subclass holds.
    void ReleaseBaseSurfaces();

    static void ForgetBinding(uint32_t uiSlot);
    static void ForgetBoundDepth();
    static void SetBindingLimits(uint32_t uiLimit, bool bIndependentBitDepths);

    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    platform::IDirect3DSurface9* m_pkColor = nullptr; // counted
    platform::IDirect3DSurface9* m_pkDepth = nullptr; // counted, may be null
    NiDX9FormatDesc* m_pkPixelFormat = nullptr;       // owned

    friend class NiDX9Renderer;
};

// A level-0 surface of a render-target texture or a face of a render-target cube texture.
class NiDX9TextureRenderTarget : public NiDX9RenderTarget
{
public:
    // With a new depth/stencil surface of the format (none when it cannot be made).
    static NiDX9TextureRenderTarget* Create(platform::IDirect3DTexture9* pkTexture,
                                            platform::D3DFORMAT eDepthFormat,
                                            platform::IDirect3DDevice9* pkDevice);
    // Sharing an existing depth/stencil surface when the current renderer's back-buffer
    // description accepts it with this colour format and it is at least as large; else none.
    static NiDX9TextureRenderTarget* Create(platform::IDirect3DTexture9* pkTexture,
                                            platform::IDirect3DSurface9* pkDepth);
    // A face: shares the other target's depth surface when it has one, else makes a D16 one.
    static NiDX9TextureRenderTarget* CreateCubeFace(platform::IDirect3DCubeTexture9* pkCube,
                                                    platform::D3DCUBEMAP_FACES eFace,
                                                    NiDX9TextureRenderTarget* pkShareDepth,
                                                    platform::IDirect3DDevice9* pkDevice);
    // A face: shares the other target's depth surface (also none) when one is given, else
    // checks the existing depth surface as Create does.
    static NiDX9TextureRenderTarget* CreateCubeFace(platform::IDirect3DCubeTexture9* pkCube,
                                                    platform::D3DCUBEMAP_FACES eFace,
                                                    NiDX9TextureRenderTarget* pkShareDepth,
                                                    platform::IDirect3DSurface9* pkDepth);
    ~NiDX9TextureRenderTarget() override;

    bool Display() override { return true; }
    void ReleaseSurfaces() override;

    // The 2D or cube texture whose surface this is.
    platform::IUnknown* GetTexture() const { return m_pkTexture; }

private:
    NiDX9TextureRenderTarget() = default;
    // A target on the top level's colour surface, holding the texture; null when the surface
    // cannot be had.
    static NiDX9TextureRenderTarget* CreateLevelColor(platform::IDirect3DTexture9* pkTexture);
    // Likewise on a face of a cube texture.
    static NiDX9TextureRenderTarget* CreateFaceColor(platform::IDirect3DCubeTexture9* pkCube,
                                                     platform::D3DCUBEMAP_FACES eFace);
    // Keeps a checked depth surface (see the second Create).
    void ShareCheckedDepth(platform::IDirect3DSurface9* pkDepth);

    platform::IUnknown* m_pkTexture = nullptr; // counted
};
