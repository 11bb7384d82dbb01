#pragma once
// The renderer data of textures the program draws into: a render-target texture (or cube
// texture) of the device in the default pool, with the render target of its surface (of each
// face). The format is the first the render-target format table offers in the order the
// texture's format preferences ask for. The data registers with its texture, which owns it;
// the renderer remembers each texture so that a device reset can make the data again.
#include "engine/dx9/NiDX9TextureData.h"

#include <cstdint>

class NiDX9TextureRenderTarget;
class NiRenderedCubeMap;
class NiRenderedTexture;
namespace platform
{
class IDirect3DCubeTexture9;
class IDirect3DTexture9;
} // namespace platform

class NiDX9RenderedTextureData : public NiDX9TextureData
{
public:
    // Makes the texture and its target and registers with the texture; null (nothing
    // registered) when no format fits or the texture or its target cannot be made.
    static NiDX9RenderedTextureData* Create(NiRenderedTexture* pkTexture,
                                            NiDX9Renderer* pkRenderer);
    // The first present entry of a render-target table (NiDX9Renderer::RENDERTARGET_TABLE or
    // RENDERTARGET_CUBE_TABLE) in the preferred order, or null.
    static const NiDX9FormatDesc* ChooseFormat(const NiDX9Renderer* pkRenderer, uint32_t uiTable,
                                               uint32_t uiPixelLayout, uint32_t uiAlphaFormat);

    // Unbinds the texture from every stage, releases it, sends drawing back to the back buffer,
    // deletes the target and leaves the renderer's rendered-texture map.
    ~NiDX9RenderedTextureData() override;

    bool HasD3DTexture() const override { return m_pkD3DTexture != nullptr; }
    platform::IDirect3DBaseTexture9* GetD3DTexture() const override;
    NiDX9RenderedTextureData* GetAsRenderedTextureData() override { return this; }
    virtual NiDX9TextureRenderTarget* GetRenderTarget() const { return m_pkTarget; }

protected:
    NiDX9RenderedTextureData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9TextureData(pkTexture, pkRenderer)
    {
    }
    // Chooses the format and makes the texture; the chosen format, or null.
    const NiDX9FormatDesc* CreateSurf(NiRenderedTexture* pkTexture);
    // Takes the chosen entry as the data's format and the size as created, one level.
    void KeepFormat(const NiDX9FormatDesc& kEntry, uint32_t uiWidth, uint32_t uiHeight);
    // The target goes: drawing returns to the back buffer first.
    void LeaveTarget(NiDX9TextureRenderTarget* pkTarget);
    // Nothing keeps the target current or bound at any index.
    void ForgetTarget(NiDX9TextureRenderTarget* pkTarget);

    platform::IDirect3DTexture9* m_pkD3DTexture = nullptr; // counted
    NiDX9TextureRenderTarget* m_pkTarget = nullptr;        // owned
};

class NiDX9RenderedCubeMapData : public NiDX9RenderedTextureData
{
public:
    // Six faces of edge x edge; face 0 gets a new D16 depth surface that the others share.
    static NiDX9RenderedCubeMapData* Create(NiRenderedCubeMap* pkCubeMap,
                                            NiDX9Renderer* pkRenderer);
    ~NiDX9RenderedCubeMapData() override;

    bool HasD3DTexture() const override { return m_pkCubeTexture != nullptr; }
    platform::IDirect3DBaseTexture9* GetD3DTexture() const override;
    platform::IDirect3DCubeTexture9* GetD3DCubeTexture() const { return m_pkCubeTexture; }
    // The target of the cube map's current face.
    NiDX9TextureRenderTarget* GetRenderTarget() const override;
    NiDX9TextureRenderTarget* GetFaceTarget(uint32_t uiFace) const;

private:
    NiDX9RenderedCubeMapData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9RenderedTextureData(pkTexture, pkRenderer)
    {
    }
    const NiDX9FormatDesc* CreateCubeSurf(NiRenderedCubeMap* pkCubeMap);

    platform::IDirect3DCubeTexture9* m_pkCubeTexture = nullptr; // counted
    NiDX9TextureRenderTarget* m_apkFaces[6] = {};               // owned
};
