/*
 * Implements Direct3D 9 resources on top of OpenGL: surfaces, textures, buffers, queries and a
 * swap chain. Lock calls hand out pointers into a copy in system memory and record what was
 * written; GL receives the data later, when Prepare, MakeStorage or Upload runs. Constructors make
 * no GL calls, so GL names first appear on that later path. A surface tracks with m_cpuNewer and
 * m_gpuNewer which copy is current, and LockRect calls ReadBack when the GPU holds the newer one.
 * Surfaces inside a texture or swap chain share their container's reference count. The objects
 * hold one SharedState in common, which carries the mutex, the deletion of GL names, the memory
 * tally and the upload counter.
 */
#include "platform/d3d9/GLResources.h"

#include "platform/d3d9/D3D9Info.h"
#include "platform/d3d9/SurfaceDC.h"

#include <algorithm>
#include <cstring>

namespace platform::gl
{
namespace
{
// Whole bytes only: a format of fewer than 8 bits per pixel gives 0, which is why the row length
// code in Upload and ReadBack tests the result before dividing by it.
uint32_t BytesPerPixel(const FormatInfo* info, D3DFORMAT format)
{
    (void)info;
    return D3DFormatBitsPerPixel(format) / 8;
}

// The swizzle is state of the texture object, not of the context, so setting it once when the
// texture is created is enough. The texture must be bound to target first.
void SetSwizzle(GLenum target, const FormatInfo* info)
{
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Surfaces

GLSurface::GLSurface(std::shared_ptr<SharedState> shared, const D3DSURFACE_DESC& desc,
                     IUnknown* container, GLenum target, uint32_t level, bool ownStorage)
    : m_shared(std::move(shared)),
      m_desc(desc),
      m_info(FindFormat(desc.Format)),
      m_container(container),
      m_ownStorage(ownStorage || !container),
      m_target(target),
      m_level(level),
      m_pitch(D3DFormatRowBytes(desc.Format, desc.Width))
{
    // Only a surface without a container counts its own memory here. The levels of a texture are
    // summed up in the texture's own tally, so counting them here too would count them twice.
    if (!container)
        m_tally.Set(m_shared->tally, D3DRTYPE_SURFACE,
                    SurfaceBytes(desc.Format, desc.Width, desc.Height));
}

GLSurface::~GLSurface()
{
    DropSurfaceDC(m_dc);
    // GL names are handed to the shared state instead of being deleted by direct GL calls here.
    m_shared->Delete(SharedState::Deletion::Texture, m_texture);
    m_shared->Delete(SharedState::Deletion::Renderbuffer, m_renderbuffer);
}

// A contained surface has no life of its own: its references are counted on the container, so
// holding one level keeps the whole texture alive. Release must mirror this exactly or the two
// counts drift apart.
uint32_t GLSurface::AddRef()
{
    return m_container ? m_container->AddRef() : AddRefImpl();
}

uint32_t GLSurface::Release()
{
    return m_container ? m_container->Release() : ReleaseImpl();
}

HRESULT GLSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = m_desc;
    return D3D_OK;
}

// Allocates the system copy on first use, filled with zeros. Once it has its size it is not
// resized again, so the pointer LockRect gives out stays valid while the surface lives.
std::vector<uint8_t>& GLSurface::Bytes()
{
    if (m_bytes.empty())
        m_bytes.resize(size_t(SurfaceBytes(m_desc.Format, m_desc.Width, m_desc.Height)));
    return m_bytes;
}

// Gives out a pointer into the system copy. Only one lock may be open at a time, and depth
// surfaces and unknown formats are refused.
HRESULT GLSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags)
{
    Lock lock(m_shared->mutex);
    if (!locked || m_locked || IsDepth() || !m_info)
        return D3DERR_INVALIDCALL;
    // No rectangle means the whole surface.
    RECT r = rect ? *rect : RECT{0, 0, int32_t(m_desc.Width), int32_t(m_desc.Height)};
    // Empty and inverted rectangles are refused. The signed tests come first, so right and bottom
    // are known to be positive by the time they are cast to unsigned.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        uint32_t(r.right) > m_desc.Width || uint32_t(r.bottom) > m_desc.Height)
        return D3DERR_INVALIDCALL;
    const bool blocks = D3DFormatIsBlockCompressed(m_desc.Format);
    // The low two bits of the OR are clear only if both values are multiples of 4. Left 4 and top
    // 2 give 6, and 6 % 4 is 2, so that lock fails. Right and bottom are not tested, since levels
    // smaller than a block end inside one.
    if (blocks && ((r.left | r.top) % 4 != 0))
        return D3DERR_INVALIDCALL;
    if (m_gpuNewer)
    {
        // Reading back makes GL calls, so a lock from another thread fails while the GPU copy is
        // the newer one. Formats that ReadBack can't handle fail here too.
        if (!m_shared->OnOwnerThread() || !ReadBack())
            return D3DERR_INVALIDCALL;
    }
    std::vector<uint8_t>& bytes = Bytes();
    // Compressed data is addressed in rows of 4x4 blocks. With a pitch of 128 and 8-byte blocks,
    // left 8 and top 4 give 1 * 128 + 2 * 8 = 144. Other formats use plain rows and pixels.
    const size_t offset =
        blocks ? size_t(r.top / 4) * m_pitch + size_t(r.left / 4) * D3DFormatBlockBytes(m_desc.Format)
               : size_t(r.top) * m_pitch + size_t(r.left) * BytesPerPixel(m_info, m_desc.Format);
    locked->pBits = bytes.data() + offset;
    locked->Pitch = int32_t(m_pitch);
    m_locked = true;
    // Kept for UnlockRect, which receives no flags of its own.
    m_lockReadOnly = (flags & D3DLOCK_READONLY) != 0;
    return D3D_OK;
}

HRESULT GLSurface::UnlockRect()
{
    Lock lock(m_shared->mutex);
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    m_locked = false;
    // A read-only lock leaves the copies in step, so it must not trigger another upload.
    if (!m_lockReadOnly)
        m_cpuNewer = true;
    return D3D_OK;
}

// The state of the open DC is kept in m_dc, which ReleaseDC passes on again and the destructor
// drops.
HRESULT GLSurface::GetDC(HDC* dc)
{
    return OpenSurfaceDC(*this, dc, m_dc);
}

HRESULT GLSurface::ReleaseDC(HDC dc)
{
    return CloseSurfaceDC(*this, dc, m_dc);
}

// Creates the GL object for a surface that owns its storage, or brings an existing one up to date.
// Surfaces that live in a texture return true at once, because the texture's Prepare does this
// work for them.
bool GLSurface::MakeStorage()
{
    if (!m_ownStorage || !m_info || m_renderbuffer)
        return true;
    if (m_texture)
    {
        if (m_cpuNewer)
        {
            // The caller's 2D binding is saved and put back, so this can run in the middle of
            // other texture work.
            GLint previous = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
            glBindTexture(GL_TEXTURE_2D, m_texture);
            Upload(m_texture);
            glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        }
        return true;
    }
    // Depth formats get a renderbuffer, which can be attached to a framebuffer but not sampled.
    // Upload skips them as well.
    if (m_info->depth)
    {
        glGenRenderbuffers(1, &m_renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, m_info->internalFormat, GLsizei(m_desc.Width),
                              GLsizei(m_desc.Height));
        return glGetError() == GL_NO_ERROR;
    }
    if (m_info->pixelFormat == 0)
        return false; // compressed surfaces of their own stay in memory
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // The surface has a single level. GL's default minifying filter expects mipmaps and would
    // leave such a texture incomplete, hence the limit of 0 and the nearest filters.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const GLenum format = m_info->convert ? GL_RGBA : m_info->pixelFormat;
    const GLenum type = m_info->convert ? GL_BYTE : m_info->pixelType;
    // Null data only reserves the storage. The Upload below fills it if the surface was written
    // before its texture existed.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(m_info->internalFormat), GLsizei(m_desc.Width),
                 GLsizei(m_desc.Height), 0, format, type, nullptr);
    SetSwizzle(GL_TEXTURE_2D, m_info);
    Upload(m_texture);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return glGetError() == GL_NO_ERROR;
}

// Attaches whichever GL object holds the pixels: its own renderbuffer, its own texture, or its
// level and face of the container's texture. A renderbuffer goes to the depth-stencil point
// whatever attachment was asked for. If none of these exists, nothing is attached.
void GLSurface::Attach(GLenum framebuffer, GLenum attachment)
{
    if (m_renderbuffer)
        glFramebufferRenderbuffer(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  m_renderbuffer);
    else if (m_texture)
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, m_texture, 0);
    else if (m_containerTexture && m_target != GL_TEXTURE_3D)
        glFramebufferTexture2D(framebuffer, attachment, m_target, m_containerTexture,
                               GLint(m_level));
}

// Sends the whole system copy to the texture currently bound; the texture argument is not used for
// binding, so the caller must bind first. Does nothing unless the CPU copy is newer.
void GLSurface::Upload(GLuint texture)
{
    if (!m_cpuNewer || m_bytes.empty() || !m_info || m_info->depth)
        return;
    // The full surface is replaced, not just the locked part, so afterwards neither side is newer.
    m_cpuNewer = false;
    m_gpuNewer = false;
    ++m_shared->stats.uploads;
    // Storage of its own is a plain 2D texture, while a contained surface writes to its
    // container's target, which for a cube is a single face.
    const GLenum target = m_ownStorage ? GL_TEXTURE_2D : m_target;
    (void)texture;
    // Rows are described by their length alone; GL's default alignment of 4 would add padding that
    // the data may not have.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (m_info->pixelFormat == 0)
    {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glCompressedTexImage2D(target, GLint(m_level), m_info->internalFormat,
                               GLsizei(m_desc.Width), GLsizei(m_desc.Height), 0,
                               GLsizei(m_bytes.size()), m_bytes.data());
        return;
    }
    if (m_info->convert)
    {
        // The converter writes tightly packed rows of 4 bytes per pixel, so this buffer has its
        // own stride of width * 4, independent of m_pitch.
        std::vector<uint8_t> rows(size_t(m_desc.Width) * 4 * m_desc.Height);
        for (uint32_t y = 0; y < m_desc.Height; ++y)
            m_info->convert(m_bytes.data() + size_t(y) * m_pitch,
                            rows.data() + size_t(y) * m_desc.Width * 4, m_desc.Width);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(target, GLint(m_level), 0, 0, GLsizei(m_desc.Width),
                        GLsizei(m_desc.Height), m_info->pixelFormat, m_info->pixelType,
                        rows.data());
        return;
    }
    const uint32_t bpp = BytesPerPixel(m_info, m_desc.Format);
    // GL wants the row length in pixels, not bytes: a pitch of 512 with 4 bytes per pixel gives
    // 128. A value of 0 means rows as long as the width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bpp ? GLint(m_pitch / bpp) : 0);
    glTexSubImage2D(target, GLint(m_level), 0, 0, GLsizei(m_desc.Width), GLsizei(m_desc.Height),
                    m_info->pixelFormat, m_info->pixelType, m_bytes.data());
    // Unpack state belongs to the context, so the default is restored for uploads that don't set
    // it.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Copies the GPU's pixels into the system copy through a temporary framebuffer. Returns true at
// once if the GPU copy isn't newer, and leaves both flags alone on failure.
bool GLSurface::ReadBack()
{
    if (!m_gpuNewer)
        return true;
    // Depth and compressed formats are not read here, and converted formats have no way back, as
    // the converter only goes from Direct3D's layout to GL's.
    if (!m_info || m_info->depth || m_info->convert || m_info->pixelFormat == 0)
        return false;
    // Only the read binding is changed and later restored, so the framebuffer being drawn to stays
    // in place.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const bool complete =
        glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
    {
        std::vector<uint8_t>& bytes = Bytes();
        const uint32_t bpp = BytesPerPixel(m_info, m_desc.Format);
        // Packing uses the same pitch as the system copy, so the rows land where LockRect will
        // look for them.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, bpp ? GLint(m_pitch / bpp) : 0);
        glReadPixels(0, 0, GLsizei(m_desc.Width), GLsizei(m_desc.Height), m_info->pixelFormat,
                     m_info->pixelType, bytes.data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &framebuffer);
    if (!complete)
        return false;
    m_gpuNewer = false;
    m_cpuNewer = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// 2D textures

GLTexture::GLTexture(std::shared_ptr<SharedState> shared, uint32_t width, uint32_t height,
                     uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool)
    : m_shared(std::move(shared))
{
    // Zero levels asks for the full mip chain.
    const uint32_t count = levels == 0 ? FullLevelCount(width, height) : levels;
    for (uint32_t l = 0; l < count; ++l)
    {
        // Each level halves the size but never drops below 1. For a 256x64 texture, level 7 is
        // 2x1, since 64 >> 7 would be 0.
        const D3DSURFACE_DESC desc{format,
                                   D3DRTYPE_SURFACE,
                                   usage,
                                   pool,
                                   D3DMULTISAMPLE_NONE,
                                   0,
                                   std::max(1u, width >> l),
                                   std::max(1u, height >> l)};
        m_levels.push_back(new GLSurface(m_shared, desc, this, GL_TEXTURE_2D, l));
        m_levels.back()->SetStorage(this);
    }
    uint64_t bytes = 0;
    for (const GLSurface* s : m_levels)
        bytes += SurfaceBytes(format, s->Desc().Width, s->Desc().Height);
    m_tally.Set(m_shared->tally, D3DRTYPE_TEXTURE, bytes);
}

GLTexture::~GLTexture()
{
    // Levels are deleted directly instead of released, since their Release would come back to this
    // texture's count.
    for (GLSurface* s : m_levels)
        delete s;
    m_shared->Delete(SharedState::Deletion::Texture, m_name);
}

HRESULT GLTexture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc)
{
    if (level >= m_levels.size() || !desc)
        return D3DERR_INVALIDCALL;
    *desc = m_levels[level]->Desc();
    return D3D_OK;
}

HRESULT GLTexture::GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface)
{
    if (level >= m_levels.size() || !surface)
        return D3DERR_INVALIDCALL;
    // The surface forwards its count to this texture, so this reference is the one the caller
    // drops by releasing the surface.
    AddRef();
    *surface = m_levels[level];
    return D3D_OK;
}

namespace
{
// Defines every level of a bound texture target (faces of a cube one by one).
void DefineLevels(GLenum target, const std::vector<GLSurface*>& levels)
{
    for (GLSurface* s : levels)
    {
        const FormatInfo* info = s->Info();
        const D3DSURFACE_DESC& d = s->Desc();
        const GLenum face = s->Target();
        // A pixelFormat of 0 marks a compressed format. Its levels are defined from the system
        // copy, which Bytes creates zeroed if it was never locked; the others only get storage and
        // wait for Upload.
        if (info->pixelFormat == 0)
        {
            std::vector<uint8_t>& bytes = s->Bytes();
            glCompressedTexImage2D(face, GLint(s->Level()), info->internalFormat,
                                   GLsizei(d.Width), GLsizei(d.Height), 0, GLsizei(bytes.size()),
                                   bytes.data());
        }
        else
            glTexImage2D(face, GLint(s->Level()), GLint(info->internalFormat), GLsizei(d.Width),
                         GLsizei(d.Height), 0, info->convert ? GL_RGBA : info->pixelFormat,
                         info->convert ? GL_BYTE : info->pixelType, nullptr);
    }
    (void)target;
}
} // namespace

// Binds the texture, creating it on first use, uploads the levels changed since the last call and
// returns the GL name. It leaves the texture bound on the active unit. An unknown format returns 0
// and binds nothing.
GLuint GLTexture::Prepare()
{
    if (m_levels.empty() || !m_levels[0]->Info())
        return 0;
    if (!m_name)
    {
        glGenTextures(1, &m_name);
        glBindTexture(GL_TEXTURE_2D, m_name);
        // Without this limit GL would expect mipmaps down to 1x1 and treat a shorter chain as
        // incomplete. Three levels give a maximum of 2.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(m_levels.size() - 1));
        SetSwizzle(GL_TEXTURE_2D, m_levels[0]->Info());
        DefineLevels(GL_TEXTURE_2D, m_levels);
        // Each level needs the name so that Attach can use it as a render target.
        for (GLSurface* s : m_levels)
            s->SetTextureName(m_name);
    }
    else
        glBindTexture(GL_TEXTURE_2D, m_name);
    // Runs for new textures as well, because DefineLevels gives uncompressed levels no contents.
    for (GLSurface* s : m_levels)
        s->Upload(m_name);
    return m_name;
}

// ---------------------------------------------------------------------------------------------
// Cube textures

GLCubeTexture::GLCubeTexture(std::shared_ptr<SharedState> shared, uint32_t edge, uint32_t levels,
                             uint32_t usage, D3DFORMAT format, D3DPOOL pool)
    : m_shared(std::move(shared)), m_levelCount(levels == 0 ? FullLevelCount(edge) : levels)
{
    // Surfaces are stored face by face with all levels of a face together, the layout
    // GetCubeMapSurface relies on. The GL face targets are consecutive and in the same order as
    // Direct3D's faces, so adding f picks the right one.
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t l = 0; l < m_levelCount; ++l)
        {
            const uint32_t e = std::max(1u, edge >> l);
            const D3DSURFACE_DESC desc{
                format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, e, e};
            m_surfaces.push_back(
                new GLSurface(m_shared, desc, this, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, l));
            m_surfaces.back()->SetStorage(this);
        }
    uint64_t bytes = 0;
    for (const GLSurface* s : m_surfaces)
        bytes += SurfaceBytes(format, s->Desc().Width, s->Desc().Height);
    m_tally.Set(m_shared->tally, D3DRTYPE_CUBETEXTURE, bytes);
}

GLCubeTexture::~GLCubeTexture()
{
    for (GLSurface* s : m_surfaces)
        delete s;
    m_shared->Delete(SharedState::Deletion::Texture, m_name);
}

HRESULT GLCubeTexture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc)
{
    // The first m_levelCount surfaces are face 0, and the six faces have equal sizes, so level can
    // be used directly as the index.
    if (level >= m_levelCount || !desc)
        return D3DERR_INVALIDCALL;
    *desc = m_surfaces[level]->Desc();
    return D3D_OK;
}

HRESULT GLCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level,
                                         IDirect3DSurface9** surface)
{
    // The cast turns a negative face into a large number, so one comparison covers both ends of
    // the range.
    if (uint32_t(face) >= 6 || level >= m_levelCount || !surface)
        return D3DERR_INVALIDCALL;
    // The reference goes to the cube, which counts for its surfaces. With 4 levels, face 2 and
    // level 1 are found at index 2 * 4 + 1 = 9.
    AddRef();
    *surface = m_surfaces[face * m_levelCount + level];
    return D3D_OK;
}

// Works like the 2D version, but all six faces share one GL name, and each surface uploads to its
// own face target.
GLuint GLCubeTexture::Prepare()
{
    if (m_surfaces.empty() || !m_surfaces[0]->Info())
        return 0;
    if (!m_name)
    {
        glGenTextures(1, &m_name);
        glBindTexture(GL_TEXTURE_CUBE_MAP, m_name);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, GLint(m_levelCount - 1));
        SetSwizzle(GL_TEXTURE_CUBE_MAP, m_surfaces[0]->Info());
        DefineLevels(GL_TEXTURE_CUBE_MAP, m_surfaces);
        for (GLSurface* s : m_surfaces)
            s->SetTextureName(m_name);
    }
    else
        glBindTexture(GL_TEXTURE_CUBE_MAP, m_name);
    for (GLSurface* s : m_surfaces)
        s->Upload(m_name);
    return m_name;
}

// ---------------------------------------------------------------------------------------------
// Volume textures

GLVolumeTexture::GLVolumeTexture(std::shared_ptr<SharedState> shared, uint32_t width,
                                 uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                 D3DFORMAT format, D3DPOOL pool)
    : m_shared(std::move(shared)), m_info(FindFormat(format))
{
    const uint32_t count = levels == 0 ? FullLevelCount(width, height, depth) : levels;
    for (uint32_t l = 0; l < count; ++l)
    {
        // A volume keeps its levels as plain records without surface objects, and their memory is
        // allocated here instead of at the first lock.
        Level level;
        level.desc = {format,
                      D3DRTYPE_VOLUME,
                      usage,
                      pool,
                      std::max(1u, width >> l),
                      std::max(1u, height >> l),
                      std::max(1u, depth >> l)};
        level.rowPitch = D3DFormatRowBytes(format, level.desc.Width);
        // The row count comes from the format and not directly from the height, as compressed
        // formats store several pixel rows in one row of blocks.
        level.slicePitch = level.rowPitch * D3DFormatRowCount(format, level.desc.Height);
        level.bytes.resize(size_t(level.slicePitch) * level.desc.Depth);
        m_levels.push_back(std::move(level));
    }
    uint64_t bytes = 0;
    for (const Level& l : m_levels)
        bytes += l.bytes.size();
    m_tally.Set(m_shared->tally, D3DRTYPE_VOLUMETEXTURE, bytes);
}

GLVolumeTexture::~GLVolumeTexture()
{
    m_shared->Delete(SharedState::Deletion::Texture, m_name);
}

HRESULT GLVolumeTexture::GetLevelDesc(uint32_t level, D3DVOLUME_DESC* desc)
{
    if (level >= m_levels.size() || !desc)
        return D3DERR_INVALIDCALL;
    *desc = m_levels[level].desc;
    return D3D_OK;
}

// Each level has its own lock state, so different levels may be locked at the same time, but one
// level only once.
HRESULT GLVolumeTexture::LockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                                 uint32_t flags)
{
    Lock lock(m_shared->mutex);
    if (level >= m_levels.size() || !locked || m_levels[level].locked)
        return D3DERR_INVALIDCALL;
    Level& l = m_levels[level];
    const D3DBOX b = box ? *box : D3DBOX{0, 0, l.desc.Width, l.desc.Height, 0, l.desc.Depth};
    // Box edges are unsigned, so only order and upper limits need testing. Compressed volumes
    // can't be locked.
    if (b.Left >= b.Right || b.Top >= b.Bottom || b.Front >= b.Back || b.Right > l.desc.Width ||
        b.Bottom > l.desc.Height || b.Back > l.desc.Depth ||
        D3DFormatIsBlockCompressed(l.desc.Format))
        return D3DERR_INVALIDCALL;
    const uint32_t bpp = D3DFormatBitsPerPixel(l.desc.Format) / 8;
    // Skips whole slices, then rows, then pixels. With a slice pitch of 1024, a row pitch of 64
    // and 4 bytes per pixel, front 1, top 2 and left 3 give 1024 + 128 + 12 = 1164.
    locked->pBits = l.bytes.data() + size_t(b.Front) * l.slicePitch + size_t(b.Top) * l.rowPitch +
                    size_t(b.Left) * bpp;
    locked->RowPitch = int32_t(l.rowPitch);
    locked->SlicePitch = int32_t(l.slicePitch);
    l.locked = true;
    if (!(flags & D3DLOCK_READONLY))
        l.dirty = true;
    return D3D_OK;
}

HRESULT GLVolumeTexture::UnlockBox(uint32_t level)
{
    Lock lock(m_shared->mutex);
    if (level >= m_levels.size() || !m_levels[level].locked)
        return D3DERR_INVALIDCALL;
    m_levels[level].locked = false;
    return D3D_OK;
}

// Binds the volume and redefines its changed levels. Unknown and compressed formats return 0 with
// nothing bound.
GLuint GLVolumeTexture::Prepare()
{
    if (!m_info || m_info->pixelFormat == 0)
        return 0;
    const bool fresh = !m_name;
    if (fresh)
    {
        glGenTextures(1, &m_name);
        glBindTexture(GL_TEXTURE_3D, m_name);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, GLint(m_levels.size() - 1));
        SetSwizzle(GL_TEXTURE_3D, m_info);
    }
    else
        glBindTexture(GL_TEXTURE_3D, m_name);
    for (uint32_t i = 0; i < m_levels.size(); ++i)
    {
        Level& l = m_levels[i];
        // A new texture must have every level defined, written or not, or GL would treat it as
        // incomplete.
        if (!fresh && !l.dirty)
            continue;
        l.dirty = false;
        ++m_shared->stats.uploads;
        const uint32_t w = l.desc.Width, h = l.desc.Height, d = l.desc.Depth;
        // Declared outside the branch below because data may point into it until glTexImage3D has
        // copied the pixels.
        std::vector<uint8_t> converted;
        const uint8_t* data = l.bytes.data();
        GLenum format = m_info->pixelFormat, type = m_info->pixelType;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (m_info->convert)
        {
            // Converted slices are packed without gaps. With w 8 and h 4, slice 1 row 2 starts at
            // (1 * 4 + 2) * 8 * 4 = 192.
            converted.resize(size_t(w) * 4 * h * d);
            for (uint32_t z = 0; z < d; ++z)
                for (uint32_t y = 0; y < h; ++y)
                    m_info->convert(l.bytes.data() + size_t(z) * l.slicePitch + size_t(y) * l.rowPitch,
                                    converted.data() + (size_t(z) * h + y) * w * 4, w);
            data = converted.data();
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        else
            glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(l.rowPitch / (D3DFormatBitsPerPixel(l.desc.Format) / 8)));
        glTexImage3D(GL_TEXTURE_3D, GLint(i), GLint(m_info->internalFormat), GLsizei(w),
                     GLsizei(h), GLsizei(d), 0, format, type, data);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    return m_name;
}

// ---------------------------------------------------------------------------------------------
// Buffers

GLBufferData::GLBufferData(std::shared_ptr<SharedState> shared, uint32_t length, uint32_t usage,
                           D3DPOOL pool)
    : m_shared(std::move(shared)), m_bytes(length), m_usage(usage), m_pool(pool),
      m_dirtyBegin(0), m_dirtyEnd(length)
{
}

GLBufferData::~GLBufferData()
{
    m_shared->Delete(SharedState::Deletion::Buffer, m_name);
}

// Opens a byte range of the system copy and widens the dirty range for Prepare. Locks may overlap
// and are only counted, so each needs its own UnlockBytes.
HRESULT GLBufferData::LockBytes(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    Lock lock(m_shared->mutex);
    if (!data)
        return D3DERR_INVALIDCALL;
    const uint64_t length = m_bytes.size();
    // The sum is made in 64 bits: offset 16 with size 0xFFFFFFF8 would wrap to 8 in 32 bits and
    // pass the test.
    if (offset > length || (size != 0 && uint64_t(offset) + size > length))
        return D3DERR_INVALIDCALL;
    // Size 0 means everything from offset to the end of the buffer.
    const uint32_t end = size == 0 ? uint32_t(length) : offset + size;
    if (!(flags & D3DLOCK_READONLY))
    {
        // Equal ends mean nothing is dirty, so the range starts afresh; taking the minimum with an
        // old begin of 0 would stretch it back to the start.
        if (m_dirtyBegin == m_dirtyEnd)
        {
            m_dirtyBegin = offset;
            m_dirtyEnd = end;
        }
        else
        {
            // A single range covers all writes, including the gap between them: 0 to 64 and 256 to
            // 320 become 0 to 320.
            m_dirtyBegin = std::min(m_dirtyBegin, offset);
            m_dirtyEnd = std::max(m_dirtyEnd, end);
        }
        if (flags & D3DLOCK_DISCARD)
            m_discarded = true;
    }
    ++m_lockCount;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT GLBufferData::UnlockBytes()
{
    Lock lock(m_shared->mutex);
    if (m_lockCount == 0)
        return D3DERR_INVALIDCALL;
    --m_lockCount;
    return D3D_OK;
}

// Creates or updates the GL buffer and returns its name, or 0 for a buffer of no length. The first
// call sends all the bytes whatever the dirty range says.
GLuint GLBufferData::Prepare()
{
    if (m_bytes.empty())
        return 0;
    const GLenum usage = (m_usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    if (!m_name)
    {
        glGenBuffers(1, &m_name);
        // The copy target is used so that the vertex and index buffer bindings, the latter being
        // part of the vertex array object, are not disturbed.
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(m_bytes.size()), m_bytes.data(), usage);
        ++m_shared->stats.uploads;
    }
    else if (m_dirtyBegin != m_dirtyEnd)
    {
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        if (m_discarded || (m_dirtyBegin == 0 && m_dirtyEnd == m_bytes.size()))
            // A fresh store: draws still reading the old one are not waited for.
            glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(m_bytes.size()), m_bytes.data(), usage);
        else
            glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(m_dirtyBegin),
                            GLsizeiptr(m_dirtyEnd - m_dirtyBegin), m_bytes.data() + m_dirtyBegin);
        ++m_shared->stats.uploads;
    }
    // Begin equal to end is the clean state that LockBytes and the test above look for.
    m_dirtyBegin = m_dirtyEnd = 0;
    m_discarded = false;
    return m_name;
}

GLVertexBuffer::GLVertexBuffer(std::shared_ptr<SharedState> shared, uint32_t length,
                               uint32_t usage, uint32_t fvf, D3DPOOL pool)
    : GLBufferData(std::move(shared), length, usage, pool), m_fvf(fvf)
{
    m_tally.Set(m_shared->tally, D3DRTYPE_VERTEXBUFFER, length);
}

// The mutex is taken inside LockBytes. Within this class the name Lock means this method and hides
// the lock type.
HRESULT GLVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    return LockBytes(offset, size, data, flags);
}

HRESULT GLVertexBuffer::Unlock()
{
    return UnlockBytes();
}

HRESULT GLVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_usage, m_pool, Size(), m_fvf};
    return D3D_OK;
}

GLIndexBuffer::GLIndexBuffer(std::shared_ptr<SharedState> shared, uint32_t length,
                             uint32_t usage, D3DFORMAT format, D3DPOOL pool)
    : GLBufferData(std::move(shared), length, usage, pool), m_format(format)
{
    m_tally.Set(m_shared->tally, D3DRTYPE_INDEXBUFFER, length);
}

HRESULT GLIndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    return LockBytes(offset, size, data, flags);
}

HRESULT GLIndexBuffer::Unlock()
{
    return UnlockBytes();
}

HRESULT GLIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {m_format, D3DRTYPE_INDEXBUFFER, m_usage, m_pool, Size()};
    return D3D_OK;
}

// Called with no elements it only reports the count, so the caller can size its array and call
// again.
HRESULT GLVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    // The count includes the end marker: three stored elements report 4.
    const uint32_t total = uint32_t(m_elements.size()) + 1;
    if (elements)
    {
        if (*count < total)
            return D3DERR_INVALIDCALL;
        std::copy(m_elements.begin(), m_elements.end(), elements);
        elements[m_elements.size()] = D3DDECL_END();
    }
    *count = total;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Queries

GLQuery::GLQuery(std::shared_ptr<SharedState> shared, D3DQUERYTYPE type)
    : m_shared(std::move(shared)), m_type(type)
{
}

// GL calls need the context of the owner thread, so the fence is deleted directly only there.
GLQuery::~GLQuery()
{
    Lock lock(m_shared->mutex);
    m_shared->Delete(SharedState::Deletion::Query, m_name);
    if (m_fence && m_shared->OnOwnerThread())
        glDeleteSync(m_fence);
}

// Occlusion queries need a begin followed by an end. Other types take only an end, which places a
// fence in the command stream.
HRESULT GLQuery::Issue(uint32_t flags)
{
    Lock lock(m_shared->mutex);
    if (!m_shared->OnOwnerThread())
        return D3DERR_INVALIDCALL;
    if (m_type == D3DQUERYTYPE_OCCLUSION)
    {
        if (flags == D3DISSUE_BEGIN)
        {
            // GL allows one active query per target, so a second begin closes the running one and
            // starts counting again.
            if (m_active)
                glEndQuery(GL_SAMPLES_PASSED);
            if (!m_name)
                glGenQueries(1, &m_name);
            glBeginQuery(GL_SAMPLES_PASSED, m_name);
            m_active = true;
            // Makes GetData fail until the matching end has been issued.
            m_issued = false;
            return D3D_OK;
        }
        if (flags != D3DISSUE_END || !m_active)
            return D3DERR_INVALIDCALL;
        glEndQuery(GL_SAMPLES_PASSED);
        m_active = false;
        m_issued = true;
        return D3D_OK;
    }
    if (flags != D3DISSUE_END)
        return D3DERR_INVALIDCALL;
    // A repeated issue replaces the fence, so GetData reports on the latest one only.
    if (m_fence)
        glDeleteSync(m_fence);
    m_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_issued = true;
    return D3D_OK;
}

// Polls without waiting: S_FALSE means the result isn't ready. The result is a 4-byte value, the
// sample count for occlusion queries and 1 for a passed fence.
HRESULT GLQuery::GetData(void* data, uint32_t size, uint32_t getDataFlags)
{
    Lock lock(m_shared->mutex);
    // Null data with size 0 is allowed and just asks whether the query has finished.
    if ((data && size != 4) || (!data && size != 0) || !m_issued || !m_shared->OnOwnerThread())
        return D3DERR_INVALIDCALL;
    uint32_t value = 0;
    if (m_type == D3DQUERYTYPE_OCCLUSION)
    {
        GLuint available = 0;
        glGetQueryObjectuiv(m_name, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
        {
            // Commands still queued on the client might never reach the GPU, and a caller that
            // polls in a loop would then not see an end.
            if (getDataFlags & D3DGETDATA_FLUSH)
                glFlush();
            return S_FALSE;
        }
        glGetQueryObjectuiv(m_name, GL_QUERY_RESULT, &value);
    }
    else
    {
        // A timeout of 0 makes this a test, not a wait. The flush bit has the same purpose as
        // glFlush above.
        const GLenum state = glClientWaitSync(
            m_fence, (getDataFlags & D3DGETDATA_FLUSH) ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
        if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED)
            return S_FALSE;
        value = 1;
    }
    if (data)
        std::memcpy(data, &value, 4);
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Swap chains

GLSwapChain::GLSwapChain(std::shared_ptr<SharedState> shared,
                         const D3DPRESENT_PARAMETERS& parameters)
    : m_shared(std::move(shared)), m_parameters(parameters)
{
    const D3DSURFACE_DESC desc{parameters.BackBufferFormat,
                               D3DRTYPE_SURFACE,
                               D3DUSAGE_RENDERTARGET,
                               D3DPOOL_DEFAULT,
                               parameters.MultiSampleType,
                               parameters.MultiSampleQuality,
                               parameters.BackBufferWidth,
                               parameters.BackBufferHeight};
    // The last argument gives the back buffer storage of its own even though it has a container,
    // so MakeStorage creates its texture while its references are counted on the swap chain.
    m_backBuffer = new GLSurface(m_shared, desc, this, GL_TEXTURE_2D, 0, true);
}

GLSwapChain::~GLSwapChain()
{
    delete m_backBuffer;
}

HRESULT GLSwapChain::Present(const RECT*, const RECT*, HWND, const void*, uint32_t)
{
    return D3D_OK;
}

HRESULT GLSwapChain::GetBackBuffer(uint32_t index, D3DBACKBUFFER_TYPE type,
                                   IDirect3DSurface9** surface)
{
    // There is a single back buffer, so index 0 is the only valid one.
    if (index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !surface)
        return D3DERR_INVALIDCALL;
    // Counted on the swap chain, where the surface's Release will take it off again.
    AddRef();
    *surface = m_backBuffer;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------

GLSurface* AsSurface(IDirect3DSurface9* surface)
{
    return surface ? dynamic_cast<GLSurface*>(surface) : nullptr;
}

GLTextureStorage* AsTextureStorage(IDirect3DBaseTexture9* texture)
{
    return texture ? dynamic_cast<GLTextureStorage*>(texture) : nullptr;
}

GLVertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer9* buffer)
{
    return buffer ? dynamic_cast<GLVertexBuffer*>(buffer) : nullptr;
}

GLIndexBuffer* AsIndexBuffer(IDirect3DIndexBuffer9* buffer)
{
    return buffer ? dynamic_cast<GLIndexBuffer*>(buffer) : nullptr;
}

GLVertexDeclaration* AsDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    return declaration ? dynamic_cast<GLVertexDeclaration*>(declaration) : nullptr;
}
} // namespace platform::gl
