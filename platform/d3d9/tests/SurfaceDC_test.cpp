// GDI drawing contexts on the surfaces of both devices.
#include "GLFixture.h"
#include "RecordingFixture.h"

#include "platform/gdi/Gdi.h"

#include <cstring>

using namespace platform;
using namespace platform::test;

namespace
{
// Draws white text into the surface through a context; false when any step fails.
bool DrawThroughContext(IDirect3DSurface9* surface)
{
    HDC dc = nullptr;
    // Surfaces that give no context leave here, before any GDI object exists that would need
    // deleting.
    if (surface->GetDC(&dc) != D3D_OK || !dc)
        return false;
    const HFONT font = CreateFontW(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, u"DejaVu Sans");
    // The old font is kept so that it can be selected again: a font must not be deleted while a
    // context still uses it.
    const HFONT previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT rect{0, 0, 64, 32};
    // DrawTextW returns the height of the text, and one line in a font with a cell height of 20
    // gives 20.
    const bool drawn = DrawTextW(dc, u"Hi", -1, &rect, DT_NOCLIP) == 20;
    SelectObject(dc, previous);
    DeleteObject(font);
    // ReleaseDC stands first in the condition so that it runs even when the text failed; otherwise
    // the surface would stay locked.
    return surface->ReleaseDC(dc) == D3D_OK && drawn;
}

// How many pixels of the surface have a non-zero colour.
int LitPixels(IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    // A failed lock gives -1, which no "greater than" check in the tests accepts.
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return -1;
    int lit = 0;
    for (uint32_t y = 0; y < desc.Height; ++y)
        for (uint32_t x = 0; x < desc.Width; ++x)
        {
            // Reads four bytes per pixel, so the surface must be 32-bit. Rows are stepped by
            // Pitch, which may be larger than Width * 4.
            uint32_t pixel;
            std::memcpy(&pixel,
                        static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            // The top byte is masked off, as it holds alpha or nothing: 0xFF000000 counts as dark,
            // 0xFF010101 as lit.
            lit += (pixel & 0x00FFFFFF) != 0;
        }
    surface->UnlockRect();
    return lit;
}

using SurfaceContexts = RecordingTest;
} // namespace

TEST_F(SurfaceContexts, LockableThirtyTwoBitSurfacesGiveAContext)
{
    ASSERT_NE(Device(), nullptr);
    // The last three rows each break one condition: 32 bits per pixel, no compression, lockable
    // memory. Their textures must still be created; only the context is refused.
    const struct
    {
        const char* what;
        D3DFORMAT format;
        uint32_t usage;
        D3DPOOL pool;
        bool works;
    } rows[] = {
        {"managed X8R8G8B8", D3DFMT_X8R8G8B8, 0, D3DPOOL_MANAGED, true},
        {"system A8R8G8B8", D3DFMT_A8R8G8B8, 0, D3DPOOL_SYSTEMMEM, true},
        {"16-bit", D3DFMT_R5G6B5, 0, D3DPOOL_MANAGED, false},
        {"compressed", D3DFMT_DXT1, 0, D3DPOOL_MANAGED, false},
        {"not lockable", D3DFMT_X8R8G8B8, 0, D3DPOOL_DEFAULT, false},
    };
    for (const auto& row : rows)
    {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(64, 32, 1, row.usage, row.format, row.pool, &texture),
                  D3D_OK)
            << row.what;
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        EXPECT_EQ(DrawThroughContext(surface), row.works) << row.what;
        // Pixels are counted only where drawing works, since LitPixels cannot read the 16-bit and
        // compressed formats.
        if (row.works)
        {
            EXPECT_GT(LitPixels(surface), 20) << row.what;
        }
        surface->Release();
        texture->Release();
    }
}

// A context and a lock exclude each other in both directions, and each becomes available again
// once the other is given back.
TEST_F(SurfaceContexts, TheContextHoldsTheLock)
{
    ASSERT_NE(Device(), nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    HDC dc = nullptr, second = nullptr;
    // The refused call must leave no lock behind, or the GetDC after it would fail.
    EXPECT_EQ(surface->GetDC(nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(surface->GetDC(&dc), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface->GetDC(&second), D3DERR_INVALIDCALL);
    // A refused release keeps the context out, so the real one below still succeeds, and only
    // once.
    EXPECT_EQ(surface->ReleaseDC(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface->ReleaseDC(dc), D3D_OK);
    EXPECT_EQ(surface->ReleaseDC(dc), D3DERR_INVALIDCALL);
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // A locked surface gives no context.
    EXPECT_EQ(surface->GetDC(&second), D3DERR_INVALIDCALL);
    // Both refused GetDC calls were given this variable and must have left it null.
    EXPECT_EQ(second, nullptr);
    surface->UnlockRect();

    // A surface released with its context out frees the context too.
    const GdiCounters before = GetGdiCounters();
    ASSERT_EQ(surface->GetDC(&dc), D3D_OK);
    // There is no ReleaseDC here on purpose: dropping the surface and its texture has to delete
    // the context.
    surface->Release();
    texture->Release();
    const GdiCounters after = GetGdiCounters();
    // Compares growth, not totals, so contexts counted before this step do not matter.
    EXPECT_EQ(after.contextsCreated - before.contextsCreated,
              after.contextsDeleted - before.contextsDeleted);
}

// Repeats the drawing and the lock check on the OpenGL device, where the text must also reach the
// pixels that LockRect returns.
TEST_F(GLTest, OpenGLSurfacesGiveAContextHeadless)
{
    ASSERT_NE(Device(), nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 32, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    EXPECT_TRUE(DrawThroughContext(surface));
    EXPECT_GT(LitPixels(surface), 20);
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface->ReleaseDC(dc), D3D_OK);
    surface->Release();
    texture->Release();
}
