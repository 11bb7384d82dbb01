#pragma once
// The renderer data of textures the program draws into: a render-target texture (or cube
// texture) of the device in the default pool, with the render target of its surface (of each
// face). The format is the first the render-target format table offers in the order the
// texture's format preferences ask for.
//
// TODO: the engine's rendered textures and the texture renderer data base are not built yet;
// until they are, the data is made from the texture's size and format preferences and is not
// registered with a texture or with the renderer's rendered-texture maps.
#include <cstdint>

class NiDX9FormatDesc;
class NiDX9Renderer;
class NiDX9TextureRenderTarget;
namespace platform
{
class IDirect3DCubeTexture9;
class IDirect3DTexture9;
} // namespace platform

class NiDX9RenderedTextureData
{
public:
    // Format preferences: pixel layout 1 asks for 16-bit colour; alpha 1 (one bit) or 2
    // (smooth) asks for alpha.
    static constexpr uint32_t kLayoutHighColor16 = 1;
    static constexpr uint32_t kAlphaBinary = 1;
    static constexpr uint32_t kAlphaSmooth = 2;

    // Null when no format fits or the texture or its target cannot be made.
    static NiDX9RenderedTextureData* Create(uint32_t uiWidth, uint32_t uiHeight,
                                            uint32_t uiPixelLayout, uint32_t uiAlphaFormat,
                                            NiDX9Renderer* pkRenderer);
    // The first present entry of a render-target table (NiDX9Renderer::RENDERTARGET_TABLE or
    // RENDERTARGET_CUBE_TABLE) in the preferred order, or null.
    static const NiDX9FormatDesc* ChooseFormat(const NiDX9Renderer* pkRenderer, uint32_t uiTable,
                                               uint32_t uiPixelLayout, uint32_t uiAlphaFormat);

    // Unbinds the texture from every stage, releases it, sends drawing back to the back buffer
    // and deletes the target.
    virtual ~NiDX9RenderedTextureData();
    NiDX9RenderedTextureData(const NiDX9RenderedTextureData&) = delete;
    NiDX9RenderedTextureData& operator=(const NiDX9RenderedTextureData&) = delete;

    virtual bool HasD3DTexture() const { return m_pkD3DTexture != nullptr; }
    platform::IDirect3DTexture9* GetD3DTexture() const { return m_pkD3DTexture; }
    virtual NiDX9TextureRenderTarget* GetRenderTarget() const { return m_pkTarget; }
    const NiDX9FormatDesc* GetPixelFormat() const { return m_pkFormat; }
    uint32_t GetWidth() const { return m_uiWidth; }
    uint32_t GetHeight() const { return m_uiHeight; }

protected:
    explicit NiDX9RenderedTextureData(NiDX9Renderer* pkRenderer) : m_pkRenderer(pkRenderer) {}
    // Chooses the format and makes the texture; the chosen format, or null.
    const NiDX9FormatDesc* CreateSurf(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiPixelLayout,
                                      uint32_t uiAlphaFormat);
    void ReleaseTexture();

    NiDX9Renderer* m_pkRenderer;
    const NiDX9FormatDesc* m_pkFormat = nullptr;
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    platform::IDirect3DTexture9* m_pkD3DTexture = nullptr; // counted
    NiDX9TextureRenderTarget* m_pkTarget = nullptr;        // owned
};

class NiDX9RenderedCubeMapData : public NiDX9RenderedTextureData
{
public:
    // Six faces of edge x edge; face 0 gets a new D16 depth surface that the others share.
    static NiDX9RenderedCubeMapData* Create(uint32_t uiEdge, uint32_t uiPixelLayout,
                                            uint32_t uiAlphaFormat, NiDX9Renderer* pkRenderer);
    ~NiDX9RenderedCubeMapData() override;

    bool HasD3DTexture() const override { return m_pkCubeTexture != nullptr; }
    platform::IDirect3DCubeTexture9* GetD3DCubeTexture() const { return m_pkCubeTexture; }
    // The target of the current face.
    NiDX9TextureRenderTarget* GetRenderTarget() const override;
    NiDX9TextureRenderTarget* GetFaceTarget(uint32_t uiFace) const;
    // TODO: the current face is the rendered cube map's once that exists.
    void SetCurrentFace(uint32_t uiFace) { m_uiCurrentFace = uiFace < 6 ? uiFace : 0; }

private:
    explicit NiDX9RenderedCubeMapData(NiDX9Renderer* pkRenderer)
        : NiDX9RenderedTextureData(pkRenderer)
    {
    }
    const NiDX9FormatDesc* CreateCubeSurf(uint32_t uiEdge, uint32_t uiPixelLayout,
                                          uint32_t uiAlphaFormat);

    platform::IDirect3DCubeTexture9* m_pkCubeTexture = nullptr; // counted
    NiDX9TextureRenderTarget* m_apkFaces[6] = {};               // owned
    uint32_t m_uiCurrentFace = 0;
};
