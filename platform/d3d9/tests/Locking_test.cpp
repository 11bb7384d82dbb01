/*
 * Checks the locking rules of the recording device's buffers, surfaces and volumes, then the copy
 * that UpdateSurface makes. The usual path is to create a resource through the Direct3D interface,
 * lock and write it, and unlock it. The result is then read from the recording object's own bytes,
 * which a wrong offset, pitch or flag cannot hide from. Refused calls are tried beside the
 * accepted ones, because a failed lock must leave the resource unlocked. References taken through
 * the interface are given back, since the fixture's driver counts live objects.
 */
#include "RecordingFixture.h"

#include <cstring>

using namespace platform;
using namespace platform::test;

using Locking = RecordingTest;

// Every byte is first set to its own index, so a later read shows at once whether an offset was
// honoured. The lock at 16 for 8 bytes must start on the value 16, and overwriting it must leave
// bytes 15 and 24 as they were.
TEST_F(Locking, VertexBufferLocksGiveItsOwnBytes)
{
    ASSERT_NE(Device(), nullptr);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    auto* rec = static_cast<RecordingVertexBuffer*>(vb);

    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK); // size 0: to the end
    for (int i = 0; i < 64; ++i)
        static_cast<uint8_t*>(data)[i] = uint8_t(i);
    EXPECT_TRUE(rec->IsLocked());
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(rec->Bytes()[63], 63);

    ASSERT_EQ(vb->Lock(16, 8, &data, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 16);
    std::memset(data, 0xAB, 8);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(rec->Bytes()[15], 15);
    EXPECT_EQ(rec->Bytes()[16], 0xAB);
    EXPECT_EQ(rec->Bytes()[23], 0xAB);
    EXPECT_EQ(rec->Bytes()[24], 24);

    // Outside the buffer, or unlocking what is not locked.
    data = rec;
    // 60 + 8 is 68, past the 64 bytes of the buffer. The pointer held a non-null value before the
    // call, so the null afterwards proves that a refused lock clears it.
    EXPECT_EQ(vb->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    // Size 0 means up to the end, but an offset of 65 already lies beyond it.
    EXPECT_EQ(vb->Lock(65, 0, &data, 0), D3DERR_INVALIDCALL);
    // Neither refused lock may count as an open one, so there is nothing to unlock here.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    // Discarding needs a dynamic buffer.
    EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);

    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(vb->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_VERTEXDATA);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    vb->Release();
}

TEST_F(Locking, LockFlagsChangeWhatTheBufferKeeps)
{
    ASSERT_NE(Device(), nullptr);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(32, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                         D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    auto* rec = static_cast<RecordingVertexBuffer*>(vb);
    // Filled behind the interface's back with a value that differs from the 0xDD expected after a
    // discard, so kept and discarded bytes can be told apart.
    std::fill(rec->Bytes().begin(), rec->Bytes().end(), uint8_t(7));

    void* data = nullptr;
    // No-overwrite keeps what is there.
    ASSERT_EQ(vb->Lock(8, 8, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 7);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(rec->LastLockFlags(), uint32_t(D3DLOCK_NOOVERWRITE));

    // A discard makes the whole buffer undefined, not only the locked range.
    ASSERT_EQ(vb->Lock(0, 8, &data, D3DLOCK_DISCARD), D3D_OK);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(rec->Bytes()[0], 0xDD);
    // The lock covered bytes 0 to 7, so byte 31 shows that the discard reached beyond the range
    // asked for.
    EXPECT_EQ(rec->Bytes()[31], 0xDD);

    // What is written through a read-only lock is dropped.
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    // The write itself must succeed, because a read-only lock still hands out a usable pointer. It
    // is the unlock that must not carry the 1 into the stored bytes.
    static_cast<uint8_t*>(data)[0] = 1;
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(rec->Bytes()[0], 0xDD);

    // Both flags were accepted singly on this dynamic buffer, so the refusal comes from combining
    // them: one gives up the contents, the other promises to keep them.
    EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE), D3DERR_INVALIDCALL);
    vb->Release();
}

TEST_F(Locking, IndexBufferHoldsIndicesAsWritten)
{
    ASSERT_NE(Device(), nullptr);
    IDirect3DIndexBuffer9* ib = nullptr;
    // A colour format is no index format, so creation fails even though size and pool are those of
    // the buffer made next.
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(
        device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
        D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 12, &data, 0), D3D_OK);
    // Six 16-bit indices take exactly the 12 bytes of the buffer.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    uint16_t back[6];
    // Read from the recorded bytes rather than through a second lock, as the buffer was created
    // write-only.
    std::memcpy(back, static_cast<RecordingIndexBuffer*>(ib)->Bytes().data(), 12);
    EXPECT_EQ(back[5], 3);
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_EQ(ib->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(desc.Type, D3DRTYPE_INDEXBUFFER);
    EXPECT_EQ(desc.Size, 12u);
    ib->Release();
}

TEST_F(Locking, SurfaceRectanglesUseThePitch)
{
    // Set before the surface exists, since the padding becomes part of its pitch: 8 texels of 4
    // bytes plus 12 give 44. Without padding, code that steps rows by width times 4 would pass by
    // accident.
    driver.Description().surfacePitchPadding = 12;
    ASSERT_NE(Device(), nullptr);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(
        device->CreateOffscreenPlainSurface(8, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface),
        D3D_OK);
    RecordingSurface* rec = AsRecordingSurface(surface);
    EXPECT_EQ(rec->Pitch(), 8u * 4 + 12);

    // Right and bottom are exclusive, so this covers columns 2 and 3 of rows 1 and 2. The returned
    // pointer must be one row and two texels in, 44 + 8 = 52 bytes from the start.
    const RECT rect{2, 1, 4, 3};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, &rect, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 44);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits) - rec->Bytes().data(), 1 * 44 + 2 * 4);
    const uint32_t red = 0xFFFF0000;
    // One pitch below the locked corner (2, 1) is (2, 2), at byte 2 * 44 + 8 = 96 of the surface.
    // The read after the unlock uses that absolute offset.
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + locked.Pitch, &red, 4); // (2, 2)
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);    // already locked
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    uint32_t pixel = 0;
    std::memcpy(&pixel, rec->Bytes().data() + 2 * 44 + 2 * 4, 4);
    EXPECT_EQ(pixel, red);
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);

    // In turn: right edge 9 on a width of 8, an empty rectangle of no width, a negative left edge,
    // and a bottom edge of 5 on a height of 4.
    const RECT outside[] = {{0, 0, 9, 1}, {3, 0, 3, 1}, {-1, 0, 2, 2}, {0, 2, 2, 5}};
    for (const RECT& r : outside)
        EXPECT_EQ(surface->LockRect(&locked, &r, 0), D3DERR_INVALIDCALL)
            << r.left << " " << r.right;

    // Read-only locks drop their writes here too.
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::memset(locked.pBits, 0, 4);
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    std::memcpy(&pixel, rec->Bytes().data() + 2 * 44 + 2 * 4, 4);
    EXPECT_EQ(pixel, red);
    surface->Release();
}

// DXT1 stores 4 x 4 texels in 8 bytes, so pitches, offsets and sizes count blocks instead of
// texels. A 16 x 16 level has four rows of four blocks, 4 * 32 = 128 bytes.
TEST_F(Locking, CompressedSurfacesLockWholeBlocks)
{
    ASSERT_NE(Device(), nullptr);
    IDirect3DTexture9* texture = nullptr;
    // Zero levels asks for the full chain: 16, 8, 4, 2 and 1, hence five.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    RecordingSurface* rec = AsRecordingSurface(level);
    EXPECT_EQ(rec->Pitch(), 32u); // four blocks of 8 bytes
    EXPECT_EQ(rec->Bytes().size(), 128u);

    D3DLOCKED_RECT locked{};
    // The second block of the second block row: one pitch of 32 plus one block of 8.
    const RECT block{4, 4, 8, 8};
    ASSERT_EQ(level->LockRect(&locked, &block, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits) - rec->Bytes().data(), 32 + 8);
    ASSERT_EQ(level->UnlockRect(), D3D_OK);
    // The left edge 2 falls inside a block, which cannot be addressed by a byte pointer.
    const RECT misaligned{2, 0, 4, 4};
    EXPECT_EQ(level->LockRect(&locked, &misaligned, 0), D3DERR_INVALIDCALL);
    level->Release();

    // The smallest levels still hold one block.
    D3DSURFACE_DESC desc{};
    // Level 4 measures 1 x 1 texel yet keeps a whole block of 8 bytes, so its size cannot be
    // worked out from texels. Level 5 is one past the last.
    ASSERT_EQ(texture->GetLevelDesc(4, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(static_cast<RecordingTexture*>(texture)->Level(4)->Bytes().size(), 8u);
    EXPECT_EQ(texture->GetLevelDesc(5, &desc), D3DERR_INVALIDCALL);
    texture->Release();
}

// Creation must succeed for each row, so that a refusal can be put down to the lock. In the
// default pool it is the dynamic usage that makes a texture lockable.
TEST_F(Locking, WhichSurfacesCanBeLocked)
{
    const struct
    {
        const char* what;
        uint32_t usage;
        D3DPOOL pool;
        HRESULT expected;
    } textures[] = {
        {"managed", 0, D3DPOOL_MANAGED, D3D_OK},
        {"system memory", 0, D3DPOOL_SYSTEMMEM, D3D_OK},
        {"dynamic default", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3D_OK},
        {"static default", 0, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {"render target", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    };
    ASSERT_NE(Device(), nullptr);
    for (const auto& row : textures)
    {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(8, 8, 1, row.usage, D3DFMT_A8R8G8B8, row.pool, &texture),
                  D3D_OK)
            << row.what;
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), row.expected) << row.what;
        // Unlocking after a refused lock would itself be an error, so it is done just for the rows
        // that expect success.
        if (row.expected == D3D_OK)
            surface->UnlockRect();
        surface->Release();
        texture->Release();
    }

    // The back buffer only when asked for at creation.
    for (bool lockable : {false, true})
    {
        D3DPRESENT_PARAMETERS pp = WindowedParameters(window);
        // The flag is the one parameter that differs between the two passes, so it alone decides
        // the result of the lock below.
        pp.Flags = lockable ? uint32_t(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) : 0u;
        ASSERT_EQ(MakeDevice(pp), D3D_OK);
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY),
                  lockable ? D3D_OK : D3DERR_INVALIDCALL);
        if (lockable)
            back->UnlockRect();
        back->Release();
    }
}

// A face has no count of its own: references to it and to its cube go into one number, and the
// cube lives until both are released.
TEST_F(Locking, SurfacesShareTheReferenceCountOfTheirTexture)
{
    ASSERT_NE(Device(), nullptr);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 6u);
    IDirect3DSurface9* face = nullptr;
    // Face 5 of the recording cube is the negative z face, as the Direct3D face values run from 0
    // for positive x to 5. Level 1 of a 32-texel cube is 16 wide.
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &face), D3D_OK);
    EXPECT_EQ(AsRecordingObject(cube)->RefCount(), 2u);
    EXPECT_EQ(AsRecordingSurface(face)->Desc().Width, 16u);
    EXPECT_EQ(AsRecordingSurface(face), static_cast<RecordingCubeTexture*>(cube)->Face(5, 1));
    EXPECT_EQ(cube->Release(), 1u); // the face still holds the cube
    EXPECT_EQ(driver.LiveObjectCount("CubeTexture"), 1u);
    // The last reference is dropped through the face, and that must destroy the whole cube with
    // its surfaces.
    EXPECT_EQ(face->Release(), 0u);
    EXPECT_EQ(driver.LiveObjectCount("CubeTexture"), 0u);
    EXPECT_EQ(driver.LiveObjectCount("Surface"), 2u); // the back buffer and the depth buffer
}

// The largest side sets the number of levels: 8, 4, 2, 1 gives four. Sides are halved separately
// and stop at 1, so level 1 of 8 x 4 x 2 is 4 x 2 x 1.
TEST_F(Locking, VolumeLevelsLockAsBoxes)
{
    ASSERT_NE(Device(), nullptr);
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(8, 4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
              D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 4u);
    D3DVOLUME_DESC desc{};
    ASSERT_EQ(volume->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Depth, 1u);
    D3DLOCKED_BOX locked{};
    // The fields are left, top, right, bottom, front, back, so this is the single texel (1, 1, 1).
    // It lies one slice of 128, one row of 32 and one texel of 4 bytes in, at byte 164.
    const D3DBOX box{1, 1, 2, 2, 1, 2};
    ASSERT_EQ(volume->LockBox(0, &locked, &box, 0), D3D_OK);
    EXPECT_EQ(locked.RowPitch, 32);
    EXPECT_EQ(locked.SlicePitch, 128);
    auto* rec = static_cast<RecordingVolumeTexture*>(volume);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits) - rec->Bytes(0).data(), 128 + 32 + 4);
    EXPECT_EQ(volume->LockBox(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
    EXPECT_EQ(volume->UnlockBox(0), D3DERR_INVALIDCALL);
    volume->Release();
}

// The source texels hold their own index, so the target shows which one arrived. The 2 x 2
// rectangle from (1, 1) takes 5, 6, 9 and 10, and 5 must land on (10, 20) and 10 on (11, 21).
TEST_F(Locking, UpdateSurfaceCopiesFromSystemMemoryIntoTheDefaultPool)
{
    RecordingDevice* d = Device();
    ASSERT_NE(d, nullptr);
    IDirect3DSurface9* source = nullptr;
    ASSERT_EQ(
        device->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &source),
        D3D_OK);
    RecordingSurface* src = AsRecordingSurface(source);
    for (uint32_t i = 0; i < 16; ++i)
        std::memcpy(src->Bytes().data() + i * 4, &i, 4);

    const RECT rect{1, 1, 3, 3};
    const POINT at{10, 20};
    ASSERT_EQ(device->UpdateSurface(source, &rect, d->RenderTarget(0), &at), D3D_OK);
    RecordingSurface* back = AsRecordingSurface(d->RenderTarget(0));
    auto pixel = [&](uint32_t x, uint32_t y)
    {
        uint32_t v;
        std::memcpy(&v, back->Bytes().data() + y * back->Pitch() + x * 4, 4);
        return v;
    };
    EXPECT_EQ(pixel(10, 20), 5u);
    EXPECT_EQ(pixel(11, 21), 10u);
    // Just right of the copied columns 10 and 11, so it must still be zero.
    EXPECT_EQ(pixel(12, 20), 0u);

    // Pools, sizes and positions are checked.
    EXPECT_EQ(device->UpdateSurface(d->RenderTarget(0), nullptr, source, nullptr),
              D3DERR_INVALIDCALL);
    // Two texels from 639 would end at 641 and two rows from 479 at 481, past the back buffer. The
    // copy must be refused, not clipped.
    const POINT edge{639, 479};
    EXPECT_EQ(device->UpdateSurface(source, &rect, d->RenderTarget(0), &edge), D3DERR_INVALIDCALL);
    IDirect3DSurface9* other = nullptr;
    // UpdateSurface does not convert, so a 16-bit source cannot go into the 32-bit back buffer.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &other),
              D3D_OK);
    EXPECT_EQ(device->UpdateSurface(other, nullptr, d->RenderTarget(0), nullptr),
              D3DERR_INVALIDCALL);
    other->Release();
    source->Release();
}
