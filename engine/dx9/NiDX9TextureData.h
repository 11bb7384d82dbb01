#pragma once
// The renderer's data of an engine texture: the device texture that stands for it, with its
// size, level count and format. NiDX9TextureData is the base of every kind (source textures and
// cube maps, rendered textures, wrapped device textures); the texture owns its data, the data
// owns one reference to its device texture and makes the render-state manager forget that
// texture before releasing it.
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/main/NiTexture.h"
#include "engine/main/PixelFormatDesc.h"

#include <cstdint>

class NiDX9Direct3DTexture;
class NiDX9RenderedTextureData;
class NiDX9Renderer;
class NiDX9SourceTextureData;
namespace platform
{
class IDirect3DBaseTexture9;
}

class NiDX9TextureData : public TextureRendererData
{
public:
    ~NiDX9TextureData() override = default;
    NiDX9TextureData(const NiDX9TextureData&) = delete;
    NiDX9TextureData& operator=(const NiDX9TextureData&) = delete;

    virtual bool HasD3DTexture() const = 0;
    uint32_t GetWidth() const override { return m_uiWidth; }
    uint32_t GetHeight() const override { return m_uiHeight; }
    virtual const NiDX9FormatDesc& GetPixelFormat() const { return m_kFormat; }
    virtual uint32_t GetLevels() const { return m_uiLevels; }
    virtual platform::IDirect3DBaseTexture9* GetD3DTexture() const = 0;
    virtual uint32_t GetReservedWord() const { return m_auiReserved[0]; }
    virtual NiDX9RenderedTextureData* GetAsRenderedTextureData() { return nullptr; }
    virtual NiDX9SourceTextureData* GetAsSourceTextureData() { return nullptr; }
    // Size, levels and format from a device texture (2D, cube or volume); false for palettised
    // formats or when a level cannot be described.
    virtual bool InitializeFromD3DTexture(platform::IDirect3DBaseTexture9* pkTexture);

    // The format as an engine pixel format.
    PixelFormatDesc GetEnginePixelFormat() const;
    NiTexture* GetTexture() const { return m_pkTexture; }
    NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }

protected:
    NiDX9TextureData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : m_pkTexture(pkTexture), m_pkRenderer(pkRenderer)
    {
    }
    // Unbinds the texture from every stage and releases it; the pointer becomes null.
    void ReleaseD3DTexture(platform::IDirect3DBaseTexture9*& pkTexture);

    NiTexture* m_pkTexture;      // not counted: the texture holds the data
    NiDX9Renderer* m_pkRenderer; // not counted
    NiDX9FormatDesc m_kFormat;   // the engine's default descriptor, index 0, format 0
    uint32_t m_auiReserved[2] = {0, 0};
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    uint32_t m_uiLevels = 0;
};

// The data of a texture that wraps a device texture made elsewhere.
class NiDX9Direct3DTextureData : public NiDX9TextureData
{
public:
    // Describes the device texture, takes over the caller's reference to it, gives the wrapping
    // texture its size and registers with it; null (the reference stays the caller's) when the
    // texture cannot be described.
    static NiDX9Direct3DTextureData* Create(NiDX9Direct3DTexture* pkTexture,
                                            NiDX9Renderer* pkRenderer,
                                            platform::IDirect3DBaseTexture9* pkD3DTexture);
    ~NiDX9Direct3DTextureData() override;

    bool HasD3DTexture() const override { return m_pkD3DTexture != nullptr; }
    platform::IDirect3DBaseTexture9* GetD3DTexture() const override { return m_pkD3DTexture; }

private:
    NiDX9Direct3DTextureData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9TextureData(pkTexture, pkRenderer)
    {
    }
    platform::IDirect3DBaseTexture9* m_pkD3DTexture = nullptr; // counted
};
