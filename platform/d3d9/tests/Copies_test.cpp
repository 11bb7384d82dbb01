// Render-target read-backs, stretch copies, scissor rectangles, clip planes and queries of the
// recording device.
#include "RecordingFixture.h"

#include <cstring>

using namespace platform;
using namespace platform::test;

namespace
{
// Adds a helper for render-target textures, which the copy tests use as sources and destinations.
class Copies : public RecordingTest
{
protected:
    // Makes a one-level render target and hands back its level 0 surface. The caller owns two
    // references, the texture and the surface, and releases both. The checks here do not stop the
    // test, since gtest's ASSERT macros need a function that returns void.
    IDirect3DSurface9* Target(uint32_t width, uint32_t height, IDirect3DTexture9*& texture)
    {
        EXPECT_EQ(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &texture),
                  D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(0, &surface);
        return surface;
    }
};
} // namespace

TEST_F(Copies, RenderTargetDataComesIntoSystemMemoryOfTheSameSizeAndFormat)
{
    RecordingDevice* d = Device();
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* target = Target(8, 4, texture);
    std::vector<uint8_t>& bytes = AsRecordingSurface(target)->Bytes();
    // A ramp instead of one fill value, so a copy with shifted or swapped rows would not compare
    // equal.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    IDirect3DSurface9 *memory = nullptr, *small = nullptr;
    ASSERT_EQ(d->CreateOffscreenPlainSurface(8, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &memory), D3D_OK);
    ASSERT_EQ(d->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &small), D3D_OK);
    EXPECT_EQ(d->GetRenderTargetData(target, memory), D3D_OK);
    EXPECT_EQ(AsRecordingSurface(memory)->Bytes(), bytes);
    // The refusals cover a destination of another size, the two surfaces in swapped roles, and a
    // missing destination.
    EXPECT_EQ(d->GetRenderTargetData(target, small), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->GetRenderTargetData(memory, target), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->GetRenderTargetData(target, nullptr), D3DERR_INVALIDCALL);
    memory->Release();
    small->Release();
    target->Release();
    texture->Release();
}

TEST_F(Copies, StretchRectScalesByNearestTexelsAndRefusesBadRectangles)
{
    RecordingDevice* d = Device();
    IDirect3DTexture9 *a = nullptr, *b = nullptr;
    IDirect3DSurface9* source = Target(2, 2, a);
    IDirect3DSurface9* dest = Target(4, 4, b);
    const uint32_t texels[4] = {1, 2, 3, 4};
    // Rows are written one at a time because the pitch may be larger than the 8 bytes of two
    // texels. The source becomes 1 2 over 3 4.
    std::memcpy(AsRecordingSurface(source)->Bytes().data(), texels, 8);
    std::memcpy(AsRecordingSurface(source)->Bytes().data() + AsRecordingSurface(source)->Pitch(),
                texels + 2, 8);
    ASSERT_EQ(d->StretchRect(source, nullptr, dest, nullptr, D3DTEXF_POINT), D3D_OK);
    uint32_t corner = 0;
    // Reads one 32-bit texel of the destination, stepping down by its pitch and across by 4 bytes.
    const auto at = [&](uint32_t x, uint32_t y) {
        std::memcpy(&corner, AsRecordingSurface(dest)->Bytes().data() +
                                 y * AsRecordingSurface(dest)->Pitch() + x * 4, 4);
        return corner;
    };
    // Going from 2 to 4 texels, each source texel covers a 2x2 block: column 3 maps to 3 * 2 / 4 =
    // 1, so (3, 0) shows source texel (1, 0), which is 2.
    EXPECT_EQ(at(0, 0), 1u);
    EXPECT_EQ(at(3, 0), 2u);
    EXPECT_EQ(at(0, 3), 3u);
    EXPECT_EQ(at(3, 3), 4u);
    // The first rectangle reaches 5 on a 2x2 source. The second has equal left and right edges, so
    // it is one row high but has no width.
    const RECT outside{0, 0, 5, 5}, empty{1, 1, 1, 2};
    EXPECT_EQ(d->StretchRect(source, &outside, dest, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->StretchRect(source, nullptr, dest, &empty, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    EXPECT_EQ(d->StretchRect(source, nullptr, dest, nullptr, D3DTEXF_ANISOTROPIC),
              D3DERR_INVALIDCALL);
    source->Release();
    dest->Release();
    a->Release();
    b->Release();
}

TEST_F(Copies, ScissorClipPlanesAndQueriesAreKeptAndChecked)
{
    RecordingDevice* d = Device();
    RECT r{};
    // No scissor has been set yet, so this reads the rectangle the device starts with.
    ASSERT_EQ(d->GetScissorRect(&r), D3D_OK);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    const RECT set{1, 2, 30, 40}, reversed{5, 5, 4, 6};
    EXPECT_EQ(d->SetScissorRect(&set), D3D_OK);
    EXPECT_EQ(d->SetScissorRect(&reversed), D3DERR_INVALIDCALL);
    // Still the bottom edge of the accepted rectangle: the refused one, whose right edge lies left
    // of its left edge, changed nothing.
    EXPECT_EQ(d->ScissorRect().bottom, 40);

    const float plane[4] = {0, 1, 0, -2};
    float back[4] = {};
    EXPECT_EQ(d->SetClipPlane(2, plane), D3D_OK);
    EXPECT_EQ(d->GetClipPlane(2, back), D3D_OK);
    EXPECT_EQ(back[3], -2.0f);
    // Planes count from 0, so the maximum itself is one past the last index.
    EXPECT_EQ(d->SetClipPlane(D3DMAXUSERCLIPPLANES, plane), D3DERR_INVALIDCALL);

    // A null output pointer only asks whether the type is supported; no query is made.
    EXPECT_EQ(d->CreateQuery(D3DQUERYTYPE_VCACHE, nullptr), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d->CreateQuery(D3DQUERYTYPE_RESOURCEMANAGER, nullptr), D3D_OK);
    EXPECT_EQ(d->CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3D_OK);
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(d->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    uint32_t done = 0;
    EXPECT_EQ(query->GetData(&done, 4, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL); // not issued
    // Issuing the end makes the result readable, and GetData then reports the event as done with a
    // 4-byte 1. Asking for 8 bytes is refused because the result is only 4 long.
    EXPECT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    EXPECT_EQ(query->GetData(&done, 4, D3DGETDATA_FLUSH), D3D_OK);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(query->GetData(&done, 8, 0), D3DERR_INVALIDCALL);
    query->Release();
}
