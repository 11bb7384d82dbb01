/*
 * Direct3D 9 surfaces, textures, buffers, declarations, shaders and swap chains are simulated here
 * in plain memory, with no graphics device behind them. The usual path of a method is to take the
 * shared state's lock, open a RecordingCall that counts the call and picks up an injected result,
 * add the arguments to the log line, hand back the injected result if there is one, and only then
 * check arguments and do the work. Leaving through call.Return is what writes the log line.
 * Textures and swap chains own their surfaces, and a reference to such a surface counts on its
 * container.
 */
#include "platform/d3d9/D3D9Info.h"
#include "platform/d3d9/RecordingState.h"
#include "platform/d3d9/SurfaceDC.h"

#include <algorithm>
#include <cstring>

namespace platform
{
namespace
{
// The clamp holds the short side at 1 while the long side goes on halving. For 256x64 at level 7,
// 256 >> 7 is 2, but 64 >> 7 is 0 and becomes 1.
uint32_t MipExtent(uint32_t extent, uint32_t level)
{
    return std::max(1u, extent >> level);
}

// Outside the default pool everything can be locked; inside it only dynamic resources can. Texture
// surfaces get the answer once, at construction, while volume levels ask again at each LockBox.
bool Lockable(D3DPOOL pool, uint32_t usage)
{
    return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
}

// Byte offset of (x, y) in a surface of the format and pitch; false when the rectangle does not
// lie inside width x height or does not start on a block of a compressed format.
bool RectOffset(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t pitch, const RECT* rect,
                size_t& offset)
{
    // A null rectangle stands for the whole surface, which starts at byte 0 in any format.
    if (!rect)
    {
        offset = 0;
        return true;
    }
    // Negative corners and empty rectangles are refused first, so the casts to unsigned below see
    // only positive values. Right and bottom are exclusive and may therefore equal width and
    // height.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        uint32_t(rect->right) > width || uint32_t(rect->bottom) > height)
        return false;
    // For block-compressed formats the pitch spans one row of 4x4 blocks, so both coordinates are
    // divided by 4. With a pitch of 128 and 8-byte blocks, the corner (8, 4) gives 1 * 128 + 2 * 8
    // = 144.
    if (D3DFormatIsBlockCompressed(format))
    {
        if (rect->left % 4 || rect->top % 4)
            return false;
        offset =
            size_t(rect->top / 4) * pitch + size_t(rect->left / 4) * D3DFormatBlockBytes(format);
        return true;
    }
    // The product uses the pitch and not the pixel width, because rows may be padded. With a pitch
    // of 256 and 32-bit pixels, the corner (3, 2) gives 512 + 12 = 524.
    offset = size_t(rect->top) * pitch + size_t(rect->left) * (D3DFormatBitsPerPixel(format) / 8);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Surfaces

RecordingSurface::RecordingSurface(std::shared_ptr<RecordingState> state,
                                   RecordingObject* container, const D3DSURFACE_DESC& desc,
                                   bool lockable, uint32_t initialRefs)
    : RecordingObject(std::move(state), "Surface", container, container ? 0 : initialRefs),
      m_desc(desc), m_lockable(lockable)
{
    // The configured padding makes the pitch wider than the pixels of a row, so code that fills
    // the surface has to step by the returned Pitch. Storage is pitch times the format's row
    // count, not times the height, since the two differ for block-compressed formats.
    m_pitch = D3DFormatRowBytes(desc.Format, desc.Width) + m_state->desc.surfacePitchPadding;
    m_bytes.assign(size_t(m_pitch) * D3DFormatRowCount(desc.Format, desc.Height), 0);
    // Only a surface without a container is tallied here. A texture adds up its levels and tallies
    // the sum itself, so counting them here too would count the same bytes twice.
    if (!container)
        m_tally.Set(m_state->tally, D3DRTYPE_SURFACE, m_bytes.size());
}

RecordingSurface::~RecordingSurface()
{
    DropSurfaceDC(m_dc);
}

D3DRESOURCETYPE RecordingSurface::GetType()
{
    return D3DRTYPE_SURFACE;
}

HRESULT RecordingSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    // The lock has to come before the RecordingCall, whose constructor changes the shared call
    // counts and the queue of injected failures.
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetDesc");
    // D3D_OK is 0, so any other injected result ends the method here, ahead of the argument
    // checks. An injected error therefore wins even when the arguments are bad as well.
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!desc)
        return call.Return(D3DERR_INVALIDCALL);
    *desc = m_desc;
    return call.Return(D3D_OK);
}

HRESULT RecordingSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "LockRect");
    call.Arg(RectText(rect)).Arg(LockText(flags));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    size_t offset = 0;
    // A surface takes one lock at a time, whatever the rectangle, and a second one fails until
    // UnlockRect. RectOffset runs last and fills in offset only when it accepts the rectangle.
    if (!locked || m_locked || !m_lockable ||
        !RectOffset(m_desc.Format, m_desc.Width, m_desc.Height, m_pitch, rect, offset))
        return call.Return(D3DERR_INVALIDCALL);
    uint8_t* bits = m_bytes.data();
    // A read-only lock hands out a copy, so anything written through the pointer is lost at unlock
    // and never reaches the surface. The whole surface is copied, which lets the same pitch and
    // offset serve both cases.
    if (flags & D3DLOCK_READONLY)
    {
        m_readOnlyCopy = m_bytes;
        bits = m_readOnlyCopy.data();
    }
    locked->Pitch = static_cast<int32_t>(m_pitch);
    locked->pBits = bits + offset;
    m_locked = true;
    return call.Return(D3D_OK);
}

HRESULT RecordingSurface::UnlockRect()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "UnlockRect");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Unlocking without a lock is an error, so LockRect and UnlockRect must come in pairs.
    if (!m_locked)
        return call.Return(D3DERR_INVALIDCALL);
    m_locked = false;
    m_readOnlyCopy.clear();
    // Clearing a vector keeps its capacity. Without this request the surface would go on holding a
    // second buffer of its own size after each read-only lock.
    m_readOnlyCopy.shrink_to_fit();
    return call.Return(D3D_OK);
}

// The context goes through GetDesc, LockRect and UnlockRect, which the call log shows.
HRESULT RecordingSurface::GetDC(HDC* dc)
{
    return OpenSurfaceDC(*this, dc, m_dc);
}

HRESULT RecordingSurface::ReleaseDC(HDC dc)
{
    return CloseSurfaceDC(*this, dc, m_dc);
}

// ---------------------------------------------------------------------------------------------
// Textures

RecordingTexture::RecordingTexture(std::shared_ptr<RecordingState> state, uint32_t width,
                                   uint32_t height, uint32_t levels, uint32_t usage,
                                   D3DFORMAT format, D3DPOOL pool)
    : RecordingObject(std::move(state), "Texture")
{
    // The state parameter was moved into the base class and is empty by now, so the body has to
    // use m_state.
    for (uint32_t i = 0; i < levels; ++i)
    {
        const D3DSURFACE_DESC desc{format,
                                   D3DRTYPE_SURFACE,
                                   usage,
                                   pool,
                                   D3DMULTISAMPLE_NONE,
                                   0,
                                   MipExtent(width, i),
                                   MipExtent(height, i)};
        // Each level gets this texture as its container, which makes AddRef and Release on the
        // level act on the texture. The raw pointers are owned by m_levels until the destructor
        // runs.
        m_levels.push_back(new RecordingSurface(m_state, this, desc, Lockable(pool, usage)));
    }
    uint64_t bytes = 0;
    // The texture is tallied once, for all its levels. A 4x4 texture with 4-byte pixels, three
    // levels and no padding comes to 64 + 16 + 4 = 84 bytes.
    for (RecordingSurface* s : m_levels)
        bytes += s->Bytes().size();
    m_tally.Set(m_state->tally, D3DRTYPE_TEXTURE, bytes);
}

RecordingTexture::~RecordingTexture()
{
    // The levels cannot be let go through Release, which would be passed on to this texture while
    // it is already being destroyed.
    for (RecordingSurface* s : m_levels)
        DestroyOwned(s);
}

uint32_t RecordingTexture::GetLevelCount()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetLevelCount");
    // The return value is a count and has no room for an error, so an injected result is not
    // looked at. The call is still counted and logged.
    call.Return(D3D_OK);
    return static_cast<uint32_t>(m_levels.size());
}

HRESULT RecordingTexture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetLevelDesc");
    call.Arg(level);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // On failure the caller's description is left as it was.
    if (!desc || level >= m_levels.size())
        return call.Return(D3DERR_INVALIDCALL);
    *desc = m_levels[level]->Desc();
    return call.Return(D3D_OK);
}

HRESULT RecordingTexture::GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetSurfaceLevel");
    call.Arg(level);
    // Cleared before the first possible exit, so that a caller never finds an old pointer there
    // after a failure.
    if (surface)
        *surface = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!surface || level >= m_levels.size())
        return call.Return(D3DERR_INVALIDCALL);
    // The level passes this on, so it is the texture's count that rises, and the caller's Release
    // on the surface lowers it again. AddCallerRef writes no AddRef line to the log.
    m_levels[level]->AddCallerRef();
    *surface = m_levels[level];
    return call.Return(D3D_OK);
}

RecordingCubeTexture::RecordingCubeTexture(std::shared_ptr<RecordingState> state, uint32_t edge,
                                           uint32_t levels, uint32_t usage, D3DFORMAT format,
                                           D3DPOOL pool)
    : RecordingObject(std::move(state), "CubeTexture"), m_levelCount(levels)
{
    // The nesting fixes the storage order: all levels of face 0, then all levels of face 1, and so
    // on. Face relies on it when it works out an index.
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t i = 0; i < levels; ++i)
        {
            const D3DSURFACE_DESC desc{format,
                                       D3DRTYPE_SURFACE,
                                       usage,
                                       pool,
                                       D3DMULTISAMPLE_NONE,
                                       0,
                                       MipExtent(edge, i),
                                       MipExtent(edge, i)};
            m_surfaces.push_back(new RecordingSurface(m_state, this, desc, Lockable(pool, usage)));
        }
    uint64_t bytes = 0;
    for (RecordingSurface* s : m_surfaces)
        bytes += s->Bytes().size();
    m_tally.Set(m_state->tally, D3DRTYPE_CUBETEXTURE, bytes);
}

RecordingCubeTexture::~RecordingCubeTexture()
{
    for (RecordingSurface* s : m_surfaces)
        DestroyOwned(s);
}

RecordingSurface* RecordingCubeTexture::Face(uint32_t face, uint32_t level) const
{
    // Null means out of range. With 3 levels, face 2 at level 1 is entry 2 * 3 + 1 = 7; without
    // the level check, level 3 of face 0 would silently yield level 0 of face 1.
    if (face >= 6 || level >= m_levelCount)
        return nullptr;
    return m_surfaces[face * m_levelCount + level];
}

uint32_t RecordingCubeTexture::GetLevelCount()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetLevelCount");
    call.Return(D3D_OK);
    return m_levelCount;
}

HRESULT RecordingCubeTexture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetLevelDesc");
    call.Arg(level);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // One description serves all six faces, since they are built with the same edge, format, usage
    // and pool. The level check guarantees that Face does not return null below.
    if (!desc || level >= m_levelCount)
        return call.Return(D3DERR_INVALIDCALL);
    *desc = Face(0, level)->Desc();
    return call.Return(D3D_OK);
}

HRESULT RecordingCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level,
                                                IDirect3DSurface9** surface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetCubeMapSurface");
    call.Arg(static_cast<uint32_t>(face)).Arg(level);
    if (surface)
        *surface = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // The face value is converted to unsigned here, so a negative one turns into a large number
    // and fails the range check in Face.
    RecordingSurface* s = Face(face, level);
    if (!surface || !s)
        return call.Return(D3DERR_INVALIDCALL);
    s->AddCallerRef();
    *surface = s;
    return call.Return(D3D_OK);
}

RecordingVolumeTexture::RecordingVolumeTexture(std::shared_ptr<RecordingState> state,
                                               uint32_t width, uint32_t height, uint32_t depth,
                                               uint32_t levels, uint32_t usage, D3DFORMAT format,
                                               D3DPOOL pool)
    : RecordingObject(std::move(state), "VolumeTexture")
{
    // Volume levels are plain records inside the texture and not objects of their own. They have
    // no references, and each carries its own locked flag, so different levels may be locked at
    // the same time.
    for (uint32_t i = 0; i < levels; ++i)
    {
        Level level;
        level.desc = {format,
                      D3DRTYPE_VOLUME,
                      usage,
                      pool,
                      MipExtent(width, i),
                      MipExtent(height, i),
                      MipExtent(depth, i)};
        level.rowPitch = D3DFormatRowBytes(format, level.desc.Width);
        // One slice is all rows of one depth layer, and the slices follow each other without gaps.
        // LockBox depends on this layout.
        level.slicePitch = level.rowPitch * D3DFormatRowCount(format, level.desc.Height);
        level.bytes.assign(size_t(level.slicePitch) * level.desc.Depth, 0);
        m_levels.push_back(std::move(level));
    }
    uint64_t bytes = 0;
    for (const Level& l : m_levels)
        bytes += l.bytes.size();
    m_tally.Set(m_state->tally, D3DRTYPE_VOLUMETEXTURE, bytes);
}

RecordingVolumeTexture::~RecordingVolumeTexture() = default;

uint32_t RecordingVolumeTexture::GetLevelCount()
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetLevelCount");
    call.Return(D3D_OK);
    return static_cast<uint32_t>(m_levels.size());
}

HRESULT RecordingVolumeTexture::GetLevelDesc(uint32_t level, D3DVOLUME_DESC* desc)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetLevelDesc");
    call.Arg(level);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!desc || level >= m_levels.size())
        return call.Return(D3DERR_INVALIDCALL);
    *desc = m_levels[level].desc;
    return call.Return(D3D_OK);
}

HRESULT RecordingVolumeTexture::LockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                                        uint32_t flags)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "LockBox");
    call.Arg(level).Arg(box ? "box" : "null").Arg(LockText(flags));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!locked || level >= m_levels.size())
        return call.Return(D3DERR_INVALIDCALL);
    // Taken only after the range check above, as the index is not checked again.
    Level& l = m_levels[level];
    if (l.locked || !Lockable(l.desc.Pool, l.desc.Usage))
        return call.Return(D3DERR_INVALIDCALL);
    size_t offset = 0;
    if (box)
    {
        // The box is half-open like a rectangle, so Back may equal the depth. The upper bounds are
        // tested here, before the corners are cast to signed values for the RECT.
        if (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back ||
            box->Right > l.desc.Width || box->Bottom > l.desc.Height || box->Back > l.desc.Depth)
            return call.Return(D3DERR_INVALIDCALL);
        const RECT rect{int32_t(box->Left), int32_t(box->Top), int32_t(box->Right),
                        int32_t(box->Bottom)};
        // RectOffset gives the position inside one slice and also refuses a corner that is not on
        // a block boundary of a compressed format.
        if (!RectOffset(l.desc.Format, l.desc.Width, l.desc.Height, l.rowPitch, &rect, offset))
            return call.Return(D3DERR_INVALIDCALL);
        // With a row pitch of 32, a slice pitch of 256 and 4-byte pixels, a box at left 2, top 1,
        // front 2 starts at 8 + 32 + 512 = 552.
        offset += size_t(box->Front) * l.slicePitch;
    }
    locked->RowPitch = static_cast<int32_t>(l.rowPitch);
    locked->SlicePitch = static_cast<int32_t>(l.slicePitch);
    locked->pBits = l.bytes.data() + offset;
    l.locked = true;
    return call.Return(D3D_OK);
}

HRESULT RecordingVolumeTexture::UnlockBox(uint32_t level)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "UnlockBox");
    call.Arg(level);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (level >= m_levels.size() || !m_levels[level].locked)
        return call.Return(D3DERR_INVALIDCALL);
    m_levels[level].locked = false;
    return call.Return(D3D_OK);
}

// ---------------------------------------------------------------------------------------------
// Buffers

HRESULT RecordingBufferData::LockBytes(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    // Locks on a buffer nest: each success raises m_lockCount and needs its own UnlockBytes. The
    // state's lock is not taken here, so it must already be held, as it is in RecordLock.
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    const uint64_t length = m_bytes.size();
    if (offset > length)
        return D3DERR_INVALIDCALL;
    // A size of 0 means everything from the offset to the end. At offset == length that leaves 0
    // bytes, which is still a valid lock.
    if (size == 0)
        size = static_cast<uint32_t>(length - offset);
    // The sum is made in 64 bits because it could wrap in 32: offset 16 with size 0xFFFFFFF8 would
    // come out as 8 and pass.
    if (uint64_t(offset) + size > length)
        return D3DERR_INVALIDCALL;
    // Discard and no-overwrite need a dynamic buffer, exclude each other and cannot be combined
    // with read-only. All of this is checked before the contents are touched, so a refused discard
    // leaves the data as it was.
    const uint32_t orderFlags = D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE;
    if ((flags & orderFlags) && !(m_usage & D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    if ((flags & orderFlags) == orderFlags || ((flags & orderFlags) && (flags & D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;

    // After a discard the whole buffer's contents are undefined.
    if (flags & D3DLOCK_DISCARD)
        std::fill(m_bytes.begin(), m_bytes.end(), uint8_t(0xDD));

    // The caller reads from a private copy, so stray writes do not reach the buffer. At least one
    // byte is allocated, which gives an empty range its own storage, and memcpy is skipped for it.
    if (flags & D3DLOCK_READONLY)
    {
        auto copy = std::make_unique<uint8_t[]>(size ? size : 1);
        if (size)
            std::memcpy(copy.get(), m_bytes.data() + offset, size);
        *data = copy.get();
        // The list takes ownership; moving the unique_ptr does not move the bytes, so the pointer
        // already handed out stays valid.
        m_readOnlyCopies.push_back(std::move(copy));
    }
    else
        *data = m_bytes.data() + offset;
    ++m_lockCount;
    m_lastLockFlags = flags;
    return D3D_OK;
}

HRESULT RecordingBufferData::UnlockBytes()
{
    if (m_lockCount == 0)
        return D3DERR_INVALIDCALL;
    // An unlock does not say which lock it ends, so the copies can be freed only when the last one
    // is gone. Freeing one earlier could pull memory from under a lock that is still open.
    if (--m_lockCount == 0)
        m_readOnlyCopies.clear();
    return D3D_OK;
}

HRESULT RecordingBufferData::RecordLock(RecordingState& state, const RecordingObject* object,
                                        uint32_t offset, uint32_t size, void** data,
                                        uint32_t flags)
{
    // Vertex and index buffers share this path. The object passed in supplies the kind and name,
    // so their calls are counted and failed separately.
    StateLock lock(state.mutex);
    RecordingCall call(state, object, "Lock");
    call.Arg(offset).Arg(size).Arg(LockText(flags));
    // LockBytes clears the pointer on its own failures, but an injected failure returns before
    // reaching it, so it is done here.
    if (data && FAILED(call.Injected()))
        *data = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    return call.Return(LockBytes(offset, size, data, flags));
}

HRESULT RecordingBufferData::RecordUnlock(RecordingState& state, const RecordingObject* object)
{
    StateLock lock(state.mutex);
    RecordingCall call(state, object, "Unlock");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    return call.Return(UnlockBytes());
}

RecordingVertexBuffer::RecordingVertexBuffer(std::shared_ptr<RecordingState> state, uint32_t length,
                                             uint32_t usage, uint32_t fvf, D3DPOOL pool)
    : RecordingObject(std::move(state), "VertexBuffer"), RecordingBufferData(length, usage, pool),
      m_fvf(fvf)
{
    m_tally.Set(m_state->tally, D3DRTYPE_VERTEXBUFFER, length);
}

RecordingVertexBuffer::~RecordingVertexBuffer() = default;

HRESULT RecordingVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    // RecordingBufferData knows neither the state nor the object it belongs to, so both are passed
    // along.
    return RecordLock(*m_state, this, offset, size, data, flags);
}

HRESULT RecordingVertexBuffer::Unlock()
{
    return RecordUnlock(*m_state, this);
}

HRESULT RecordingVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetDesc");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!desc)
        return call.Return(D3DERR_INVALIDCALL);
    *desc = {D3DFMT_VERTEXDATA,
             D3DRTYPE_VERTEXBUFFER,
             m_usage,
             m_bufferPool,
             static_cast<uint32_t>(m_bytes.size()),
             m_fvf};
    return call.Return(D3D_OK);
}

RecordingIndexBuffer::RecordingIndexBuffer(std::shared_ptr<RecordingState> state, uint32_t length,
                                           uint32_t usage, D3DFORMAT format, D3DPOOL pool)
    : RecordingObject(std::move(state), "IndexBuffer"), RecordingBufferData(length, usage, pool),
      m_format(format)
{
    m_tally.Set(m_state->tally, D3DRTYPE_INDEXBUFFER, length);
}

RecordingIndexBuffer::~RecordingIndexBuffer() = default;

HRESULT RecordingIndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    return RecordLock(*m_state, this, offset, size, data, flags);
}

HRESULT RecordingIndexBuffer::Unlock()
{
    return RecordUnlock(*m_state, this);
}

HRESULT RecordingIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetDesc");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!desc)
        return call.Return(D3DERR_INVALIDCALL);
    *desc = {m_format, D3DRTYPE_INDEXBUFFER, m_usage, m_bufferPool,
             static_cast<uint32_t>(m_bytes.size())};
    return call.Return(D3D_OK);
}

// ---------------------------------------------------------------------------------------------
// Declarations and shaders

RecordingVertexDeclaration::RecordingVertexDeclaration(std::shared_ptr<RecordingState> state,
                                                       std::vector<D3DVERTEXELEMENT9> elements)
    : RecordingObject(std::move(state), "VertexDeclaration"), m_elements(std::move(elements))
{
}

HRESULT RecordingVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetDeclaration");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!count)
        return call.Return(D3DERR_INVALIDCALL);
    // The stored elements exclude the end marker, which the reported count includes: 3 elements
    // are returned as 4.
    const uint32_t n = static_cast<uint32_t>(m_elements.size()) + 1;
    if (elements)
    {
        // The count is only written, never read as a capacity. Callers are expected to ask with
        // null elements first and then supply room for that many entries.
        std::copy(m_elements.begin(), m_elements.end(), elements);
        elements[n - 1] = D3DDECL_END();
    }
    *count = n;
    return call.Return(D3D_OK);
}

HRESULT RecordingShaderCode::CopyFunction(void* data, uint32_t* sizeInBytes) const
{
    if (!sizeInBytes)
        return D3DERR_INVALIDCALL;
    // The size is both input and output: the room in the buffer going in, the bytes of code coming
    // out. With null data it is a plain query, so 10 tokens report 40. When the buffer is too
    // small, nothing is copied and the size stays unchanged.
    const uint32_t bytes = static_cast<uint32_t>(m_code.size() * 4);
    if (data)
    {
        if (*sizeInBytes < bytes)
            return D3DERR_INVALIDCALL;
        std::memcpy(data, m_code.data(), bytes);
    }
    *sizeInBytes = bytes;
    return D3D_OK;
}

RecordingVertexShader::RecordingVertexShader(std::shared_ptr<RecordingState> state,
                                             std::vector<uint32_t> code)
    : RecordingObject(std::move(state), "VertexShader"), RecordingShaderCode(std::move(code))
{
}

HRESULT RecordingVertexShader::GetFunction(void* data, uint32_t* sizeInBytes)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetFunction");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    return call.Return(CopyFunction(data, sizeInBytes));
}

RecordingPixelShader::RecordingPixelShader(std::shared_ptr<RecordingState> state,
                                           std::vector<uint32_t> code)
    : RecordingObject(std::move(state), "PixelShader"), RecordingShaderCode(std::move(code))
{
}

HRESULT RecordingPixelShader::GetFunction(void* data, uint32_t* sizeInBytes)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetFunction");
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    return call.Return(CopyFunction(data, sizeInBytes));
}

// ---------------------------------------------------------------------------------------------
// Swap chains

RecordingSwapChain::RecordingSwapChain(std::shared_ptr<RecordingState> state,
                                       const D3DPRESENT_PARAMETERS& pp, bool implicit)
    : RecordingObject(std::move(state), "SwapChain", nullptr, implicit ? 0 : 1), m_parameters(pp)
{
    // An implicit chain starts with no caller reference, so it takes an internal reference to
    // survive a caller's AddRef and Release pair. The back buffers are lockable only when the flag
    // asks for it.
    const bool lockable = (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    // A count of 0 still yields one back buffer, so index 0 exists in every chain.
    for (uint32_t i = 0; i < std::max(1u, pp.BackBufferCount); ++i)
    {
        const D3DSURFACE_DESC desc{pp.BackBufferFormat, D3DRTYPE_SURFACE,   D3DUSAGE_RENDERTARGET,
                                   D3DPOOL_DEFAULT,     pp.MultiSampleType, pp.MultiSampleQuality,
                                   pp.BackBufferWidth,  pp.BackBufferHeight};
        m_backBuffers.push_back(new RecordingSurface(m_state, this, desc, lockable));
    }
}

RecordingSwapChain::~RecordingSwapChain()
{
    for (RecordingSurface* s : m_backBuffers)
        DestroyOwned(s);
}

HRESULT RecordingSwapChain::Present(const RECT* sourceRect, const RECT* destRect,
                                    HWND destWindowOverride, const void* dirtyRegion,
                                    uint32_t flags)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "Present");
    call.Arg(RectText(sourceRect))
        .Arg(RectText(destRect))
        .Arg(PointerText(destWindowOverride))
        .Arg(PointerText(dirtyRegion))
        .Arg(HexText(flags));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    // Only a plain full present is accepted. This is tested before the device state, so bad
    // arguments give an invalid call even on a lost device.
    if (sourceRect || destRect || destWindowOverride || dirtyRegion)
        return call.Return(D3DERR_INVALIDCALL);
    // A device without an entry is taken to be working. Any level other than D3D_OK is reported as
    // a lost device, and m_presentCount rises only for presents that pass both tests.
    auto level = m_state->cooperativeLevels.find(DeviceId());
    if (level != m_state->cooperativeLevels.end() && level->second != D3D_OK)
        return call.Return(D3DERR_DEVICELOST);
    ++m_presentCount;
    return call.Return(D3D_OK);
}

HRESULT RecordingSwapChain::GetBackBuffer(uint32_t index, D3DBACKBUFFER_TYPE type,
                                          IDirect3DSurface9** surface)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, this, "GetBackBuffer");
    call.Arg(index).Arg(static_cast<uint32_t>(type));
    if (surface)
        *surface = nullptr;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    if (!surface || type != D3DBACKBUFFER_TYPE_MONO || index >= m_backBuffers.size())
        return call.Return(D3DERR_INVALIDCALL);
    // The back buffer forwards the reference to this chain, so a caller that holds one keeps the
    // whole chain alive.
    m_backBuffers[index]->AddCallerRef();
    *surface = m_backBuffers[index];
    return call.Return(D3D_OK);
}
} // namespace platform
