#pragma once
// The OpenGL device's resources. Each keeps a CPU copy in Direct3D's layout that locks hand
// out; the copy is uploaded on the context's thread before the resource is drawn with, and
// render targets are read back into it before a lock or a copy to system memory.
#include "platform/d3d9/GLCommon.h"

#include <array>
#include <memory>
#include <vector>

namespace platform::gl
{
class GLTexture;
class GLCubeTexture;
class GLTextureStorage;

class GLSurface final : public IDirect3DSurface9, public RefCounted
{
public:
    uint32_t AddRef() override;
    uint32_t Release() override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;

    // A surface of its own (container null), or level `level` (cube face `face`) of a texture
    // whose reference count it shares.
    // ownStorage: the surface has OpenGL storage of its own even inside a container (back
    // buffers of swap chains).
    GLSurface(std::shared_ptr<SharedState> shared, const D3DSURFACE_DESC& desc,
              IUnknown* container, GLenum target, uint32_t level, bool ownStorage = false);
    ~GLSurface() override;

    const D3DSURFACE_DESC& Desc() const { return m_desc; }
    const FormatInfo* Info() const { return m_info; }
    bool IsLocked() const { return m_locked; }
    bool IsDepth() const { return m_info && m_info->depth; }
    uint32_t Pitch() const { return m_pitch; }
    // The CPU copy, made on first use.
    std::vector<uint8_t>& Bytes();

    // Context thread only. Makes the OpenGL storage of a surface of its own and sends it the
    // CPU copy when that is newer; true for texture levels.
    bool MakeStorage();
    bool HasOwnStorage() const { return m_ownStorage; }
    // Attaches the surface to the bound draw or read framebuffer.
    void Attach(GLenum framebuffer, GLenum attachment);
    // Sends the CPU copy to the texture level when it is newer (texture levels and surfaces
    // of their own).
    void Upload(GLuint texture);
    // Reads the pixels into the CPU copy when OpenGL holds newer ones.
    bool ReadBack();

    // Marks where the newest pixels are.
    void MarkDrawn() { m_gpuNewer = true; }
    bool CpuNewer() const { return m_cpuNewer; }
    GLuint OwnTexture() const { return m_texture; }
    GLenum Target() const { return m_target; }
    uint32_t Level() const { return m_level; }
    void SetTextureName(GLuint name) { m_containerTexture = name; }
    GLuint Renderbuffer() const { return m_renderbuffer; }
    // The texture a level belongs to (null for surfaces of their own).
    GLTextureStorage* Storage() const { return m_storage; }
    void SetStorage(GLTextureStorage* storage) { m_storage = storage; }

private:
    std::shared_ptr<SharedState> m_shared;
    D3DSURFACE_DESC m_desc;
    const FormatInfo* m_info;
    IUnknown* m_container;
    bool m_ownStorage;
    GLenum m_target; // GL_TEXTURE_2D or a cube face
    uint32_t m_level;
    uint32_t m_pitch;
    std::vector<uint8_t> m_bytes;
    bool m_locked = false;
    bool m_lockReadOnly = false;
    HDC m_dc = nullptr; // the drawing context GetDC handed out
    bool m_cpuNewer = false;
    bool m_gpuNewer = false;
    GLuint m_texture = 0;          // storage of a surface of its own (colour)
    GLuint m_renderbuffer = 0;     // storage of a depth surface
    GLuint m_containerTexture = 0; // the container's texture name, once made
    GLTextureStorage* m_storage = nullptr;
    TallyEntry m_tally; // surfaces of their own
};

// What 2D, cube and volume textures share: the sampler-facing texture object.
class GLTextureStorage
{
public:
    virtual ~GLTextureStorage() = default;
    // Context thread only: makes the texture and uploads what changed; 0 on failure.
    virtual GLuint Prepare() = 0;
    virtual GLenum BindTarget() const = 0;
    virtual TextureKind Kind() const = 0;
};

class GLTexture final : public IDirect3DTexture9, public RefCounted, public GLTextureStorage
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    uint32_t GetLevelCount() override { return uint32_t(m_levels.size()); }
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) override;

    GLTexture(std::shared_ptr<SharedState> shared, uint32_t width, uint32_t height,
              uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    ~GLTexture() override;

    GLuint Prepare() override;
    GLenum BindTarget() const override { return GL_TEXTURE_2D; }
    TextureKind Kind() const override { return kTexture2D; }
    GLSurface* Level(uint32_t level) const { return m_levels[level]; }

private:
    std::shared_ptr<SharedState> m_shared;
    std::vector<GLSurface*> m_levels;
    GLuint m_name = 0;
    TallyEntry m_tally;
};

class GLCubeTexture final : public IDirect3DCubeTexture9, public RefCounted, public GLTextureStorage
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    uint32_t GetLevelCount() override { return m_levelCount; }
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level,
                              IDirect3DSurface9** surface) override;

    GLCubeTexture(std::shared_ptr<SharedState> shared, uint32_t edge, uint32_t levels,
                  uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    ~GLCubeTexture() override;

    GLuint Prepare() override;
    GLenum BindTarget() const override { return GL_TEXTURE_CUBE_MAP; }
    TextureKind Kind() const override { return kTextureCube; }

private:
    std::shared_ptr<SharedState> m_shared;
    uint32_t m_levelCount;
    std::vector<GLSurface*> m_surfaces; // face * levels + level
    GLuint m_name = 0;
    TallyEntry m_tally;
};

class GLVolumeTexture final : public IDirect3DVolumeTexture9,
                              public RefCounted,
                              public GLTextureStorage
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    uint32_t GetLevelCount() override { return uint32_t(m_levels.size()); }
    HRESULT GetLevelDesc(uint32_t level, D3DVOLUME_DESC* desc) override;
    HRESULT LockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                    uint32_t flags) override;
    HRESULT UnlockBox(uint32_t level) override;

    GLVolumeTexture(std::shared_ptr<SharedState> shared, uint32_t width, uint32_t height,
                    uint32_t depth, uint32_t levels, uint32_t usage, D3DFORMAT format,
                    D3DPOOL pool);
    ~GLVolumeTexture() override;

    GLuint Prepare() override;
    GLenum BindTarget() const override { return GL_TEXTURE_3D; }
    TextureKind Kind() const override { return kTextureVolume; }

private:
    struct Level
    {
        D3DVOLUME_DESC desc;
        uint32_t rowPitch;
        uint32_t slicePitch;
        std::vector<uint8_t> bytes;
        bool locked = false;
        bool dirty = true;
    };
    std::shared_ptr<SharedState> m_shared;
    const FormatInfo* m_info;
    std::vector<Level> m_levels;
    GLuint m_name = 0;
    TallyEntry m_tally;
};

// Vertex and index buffers.
class GLBufferData
{
public:
    // Context thread only: the buffer object with the changed bytes sent.
    GLuint Prepare();
    uint32_t Size() const { return uint32_t(m_bytes.size()); }
    const uint8_t* Data() const { return m_bytes.data(); }

protected:
    GLBufferData(std::shared_ptr<SharedState> shared, uint32_t length, uint32_t usage,
                 D3DPOOL pool);
    ~GLBufferData();
    HRESULT LockBytes(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT UnlockBytes();

    std::shared_ptr<SharedState> m_shared;
    std::vector<uint8_t> m_bytes;
    uint32_t m_usage;
    D3DPOOL m_pool;
    uint32_t m_lockCount = 0;
    uint32_t m_dirtyBegin = 0, m_dirtyEnd = 0; // bytes changed since the last upload
    bool m_discarded = false;
    GLuint m_name = 0;
    TallyEntry m_tally; // set by the vertex or index buffer
};

class GLVertexBuffer final : public IDirect3DVertexBuffer9, public RefCounted, public GLBufferData
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    GLVertexBuffer(std::shared_ptr<SharedState> shared, uint32_t length, uint32_t usage,
                   uint32_t fvf, D3DPOOL pool);

private:
    uint32_t m_fvf;
};

class GLIndexBuffer final : public IDirect3DIndexBuffer9, public RefCounted, public GLBufferData
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    D3DFORMAT Format() const { return m_format; }

    GLIndexBuffer(std::shared_ptr<SharedState> shared, uint32_t length, uint32_t usage,
                  D3DFORMAT format, D3DPOOL pool);

private:
    D3DFORMAT m_format;
};

class GLVertexDeclaration final : public IDirect3DVertexDeclaration9, public RefCounted
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) override;

    explicit GLVertexDeclaration(std::vector<D3DVERTEXELEMENT9> elements)
        : m_elements(std::move(elements))
    {
    }
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_elements; }

private:
    std::vector<D3DVERTEXELEMENT9> m_elements; // without the end element
};

class GLQuery final : public IDirect3DQuery9, public RefCounted
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    D3DQUERYTYPE GetType() override { return m_type; }
    uint32_t GetDataSize() override { return 4; }
    HRESULT Issue(uint32_t flags) override;
    HRESULT GetData(void* data, uint32_t size, uint32_t getDataFlags) override;

    GLQuery(std::shared_ptr<SharedState> shared, D3DQUERYTYPE type);
    ~GLQuery() override;

private:
    std::shared_ptr<SharedState> m_shared;
    D3DQUERYTYPE m_type;
    GLuint m_name = 0;
    GLsync m_fence = nullptr;
    bool m_active = false;
    bool m_issued = false;
};

class GLSwapChain final : public IDirect3DSwapChain9, public RefCounted
{
public:
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion, uint32_t flags) override;
    HRESULT GetBackBuffer(uint32_t index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;

    // Present of the device's own chain is done by the device; others count presents only.
    GLSwapChain(std::shared_ptr<SharedState> shared, const D3DPRESENT_PARAMETERS& parameters);
    ~GLSwapChain() override;

    const D3DPRESENT_PARAMETERS& Parameters() const { return m_parameters; }
    GLSurface* BackBuffer() const { return m_backBuffer; }

private:
    std::shared_ptr<SharedState> m_shared;
    D3DPRESENT_PARAMETERS m_parameters;
    GLSurface* m_backBuffer;
};

// The device's objects behind interface pointers (null for other objects).
GLSurface* AsSurface(IDirect3DSurface9* surface);
GLTextureStorage* AsTextureStorage(IDirect3DBaseTexture9* texture);
GLVertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer9* buffer);
GLIndexBuffer* AsIndexBuffer(IDirect3DIndexBuffer9* buffer);
GLVertexDeclaration* AsDeclaration(IDirect3DVertexDeclaration9* declaration);
} // namespace platform::gl
