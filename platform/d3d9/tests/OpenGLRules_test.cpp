// Direct3D 9's rules on the OpenGL device: pixel centres and texel mapping, depth range and
// clipping, culling by winding, rows from the top, read-backs.
#include "GLFixture.h"

#include <cstring>
#include <thread>

using namespace platform;
using namespace platform::test;

namespace
{
// Fixture for tests that compare exact pixels. Its baseline states send the vertex diffuse colour
// straight to the target, so the colour given to a quad is the colour expected back. A test that
// needs texturing, culling or fog changes just that state on top. The usual order is Begin(),
// draws, End(), then ReadBack().
class OpenGLRules : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The states below go to the device made here, so it must exist first. A fatal failure in
        // SetUp makes GoogleTest skip the test body.
        ASSERT_NE(Device(), nullptr);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        // Without culling, the winding of a quad has no effect on the pixels; the winding test
        // sets its own modes.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Stage 0 picks argument 1 for colour and alpha, and both arguments are the diffuse value,
        // so nothing is multiplied or added on the way to the target.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    // Clears colour and depth, then opens the scene. Depth is cleared to 1.0, the far end, so with
    // the usual less-or-equal test the first surface at a pixel passes whatever its depth from 0
    // to 1.
    void Begin(D3DCOLOR clear = 0xFF000000)
    {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void End() { ASSERT_EQ(device->EndScene(), D3D_OK); }
};
} // namespace

// OpenGL counts rows from the bottom and Direct3D from the top. The red band covers rows 0 to 7,
// since the rectangle's far edges are exclusive; with the rows swapped it would come back in rows
// 56 to 63 and the check at (0, 0) would see 0xFF336699.
TEST_F(OpenGLRules, ClearAndReadBackGiveTheColourWithTheFirstRowOnTop)
{
    Begin(0xFF336699);
    const D3DRECT top{0, 0, 64, 8};
    ASSERT_EQ(device->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    End();
    const Image image = ReadBack();
    ASSERT_EQ(image.width, 64u);
    EXPECT_EQ(image.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.Pixel(63, 7), 0xFFFF0000u);
    EXPECT_EQ(image.Pixel(0, 8), 0xFF336699u);
    EXPECT_EQ(image.Pixel(63, 63), 0xFF336699u);
}

// Compares the whole 64 x 64 picture, not samples, because an error in the pixel-centre rule shows
// up as one extra or missing row or column at the edge.
TEST_F(OpenGLRules, APreTransformedQuadOnPixelEdgesFillsExactlyItsPixels)
{
    Begin();
    ASSERT_EQ(DrawT(Quad(3, 5, 13, 9, 0xFFFFFFFF)), D3D_OK);
    End();
    const Image image = ReadBack();
    uint32_t lit = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
        {
            // Left and top edges belong to the quad, right and bottom edges do not: columns 3 to
            // 12 and rows 5 to 8 are lit.
            const bool inside = x >= 3 && x < 13 && y >= 5 && y < 9;
            EXPECT_EQ(image.Pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
            lit += inside;
        }
    // The mask itself holds (13 - 3) * (9 - 5) = 40 pixels, and every one of them was compared
    // with the image above.
    EXPECT_EQ(lit, 40u);
}

// Draws a 16 x 16 texture on 16 x 16 pixels with linear filters. The result equals the texels only
// if each sample falls on a texel centre; half a texel off would mix neighbours and change the
// values.
TEST_F(OpenGLRules, TexelsMapOneToOne)
{
    std::vector<uint32_t> texels(16 * 16);
    // The step gives every texel its own colour: texel 1 is 0xFF010307 and texel 2 is 0xFF02060E.
    // A shift or a flip can therefore not pass unnoticed.
    for (uint32_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | (i * 0x010307u & 0xFFFFFF);
    IDirect3DTexture9* texture = Texture(16, 16, texels);
    device->SetTexture(0, texture);
    // Overrides the diffuse argument from SetUp, so the picture shows the texture alone and the
    // white vertex colour plays no part.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    Begin();
    ASSERT_EQ(DrawT(Quad(8, 8, 24, 24, 0xFFFFFFFF)), D3D_OK);
    End();
    device->SetTexture(0, nullptr);
    const Image image = ReadBack();
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(image.Pixel(8 + x, 8 + y), texels[y * 16 + x]) << x << "," << y;
}

TEST_F(OpenGLRules, DepthZeroAndOneAreDrawnAndBeyondIsClipped)
{
    // With the depth comparison always passing, clipping is the sole reason a quad can be missing.
    // Under less-or-equal, the quad at 1.01 would fail against the cleared 1.0 anyway and prove
    // nothing.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    Begin();
    ASSERT_EQ(DrawT(Quad(0, 0, 8, 8, 0xFFFF0000, 0.0f)), D3D_OK);
    ASSERT_EQ(DrawT(Quad(8, 0, 16, 8, 0xFF00FF00, 1.0f)), D3D_OK);
    // These two lie just outside the range of 0 to 1, one beyond each end, and must leave the
    // black of the clear at (20, 4) and (28, 4).
    ASSERT_EQ(DrawT(Quad(16, 0, 24, 8, 0xFF0000FF, 1.01f)), D3D_OK);
    ASSERT_EQ(DrawT(Quad(24, 0, 32, 8, 0xFFFFFFFF, -0.01f)), D3D_OK);
    End();
    const Image image = ReadBack();
    EXPECT_EQ(image.Pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(image.Pixel(12, 4), 0xFF00FF00u);
    EXPECT_EQ(image.Pixel(20, 4), 0xFF000000u);
    EXPECT_EQ(image.Pixel(28, 4), 0xFF000000u);
}

// The nearer quad is drawn first and the farther one second, so a device that ignored depth would
// show green in the overlap. At (12, 12) 0.75 loses against the stored 0.25; at (20, 20) it meets
// the cleared 1.0 and is drawn.
TEST_F(OpenGLRules, ADepthTestKeepsTheNearerSurface)
{
    Begin();
    ASSERT_EQ(DrawT(Quad(0, 0, 16, 16, 0xFFFF0000, 0.25f)), D3D_OK);
    ASSERT_EQ(DrawT(Quad(8, 8, 24, 24, 0xFF00FF00, 0.75f)), D3D_OK);
    End();
    const Image image = ReadBack();
    EXPECT_EQ(image.Pixel(12, 12), 0xFFFF0000u);
    EXPECT_EQ(image.Pixel(20, 20), 0xFF00FF00u);
}

TEST_F(OpenGLRules, CullingFollowsTheWinding)
{
    // Clockwise on the screen is Direct3D's front face.
    const std::vector<TVertex> clockwise = Quad(0, 0, 16, 16, 0xFFFF0000);
    std::vector<TVertex> counter = Quad(16, 0, 32, 16, 0xFF00FF00);
    // Swapping two corners of each triangle reverses its winding but covers the same pixels, so
    // the quads differ in direction, place and colour alone.
    std::swap(counter[1], counter[2]);
    std::swap(counter[4], counter[5]);
    for (uint32_t mode : {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW})
    {
        device->SetRenderState(D3DRS_CULLMODE, mode);
        // Each mode starts from a cleared target; otherwise a culled quad would still be visible
        // from the round before.
        Begin();
        ASSERT_EQ(DrawT(clockwise), D3D_OK);
        ASSERT_EQ(DrawT(counter), D3D_OK);
        End();
        const Image image = ReadBack();
        // The mode names the winding that is dropped: D3DCULL_CW removes the clockwise quad,
        // D3DCULL_CCW the other one, and D3DCULL_NONE leaves both.
        EXPECT_EQ(image.Pixel(8, 8), mode == D3DCULL_CW ? 0xFF000000u : 0xFFFF0000u) << mode;
        EXPECT_EQ(image.Pixel(24, 8), mode == D3DCULL_CCW ? 0xFF000000u : 0xFF00FF00u) << mode;
    }
}

// D3D_OK tells a program that the device is not lost and that it can draw without calling Reset
// first.
TEST_F(OpenGLRules, TheCooperativeLevelIsAlwaysFine)
{
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

// Takes the counters after each of four draws and compares neighbours. The first snapshot comes
// after the first draw, so the program that draw needed is already counted in it.
TEST_F(OpenGLRules, ProgramsAreMadeOncePerStateAndStateCallsAreSkippedWhenUnchanged)
{
    const std::vector<TVertex> quad = Quad(0, 0, 8, 8, 0xFFFFFFFF);
    OpenGLStatistics first{}, second{}, third{};
    Begin();
    ASSERT_EQ(DrawT(quad), D3D_OK);
    ASSERT_TRUE(GetOpenGLStatistics(device, first));
    ASSERT_EQ(DrawT(quad), D3D_OK);
    ASSERT_TRUE(GetOpenGLStatistics(device, second));
    // Fog changes how the pixel is computed, so this draw needs one further program. Switching it
    // off again must find the first program in the cache rather than build a third.
    device->SetRenderState(D3DRS_FOGENABLE, 1);
    ASSERT_EQ(DrawT(quad), D3D_OK);
    ASSERT_TRUE(GetOpenGLStatistics(device, third));
    device->SetRenderState(D3DRS_FOGENABLE, 0);
    ASSERT_EQ(DrawT(quad), D3D_OK);
    End();
    OpenGLStatistics last{};
    ASSERT_TRUE(GetOpenGLStatistics(device, last));
    EXPECT_EQ(second.programsGenerated, first.programsGenerated);
    EXPECT_GT(second.programCacheHits, first.programCacheHits);
    EXPECT_GT(second.stateCallsSaved, first.stateCallsSaved);
    EXPECT_EQ(third.programsGenerated, first.programsGenerated + 1);
    EXPECT_EQ(last.programsGenerated, third.programsGenerated); // back to the first program
    // An absolute count, not a difference: a draw added to SetUp or Begin would break it.
    EXPECT_EQ(last.draws, 4u);
}

TEST_F(OpenGLRules, DamagedShadersAndBadInputAreRefusedCleanly)
{
    // An empty vertex program is made; the same words are no pixel program, and code without
    // a valid version token is none at all.
    const uint32_t code[2] = {D3DVS_VERSION(2, 0), 0x0000FFFF};
    const uint32_t damaged[2] = {0x12345678, 0x0000FFFF};
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(code, sizeof code, &vs), D3D_OK);
    ASSERT_NE(vs, nullptr);
    vs->Release();
    // The pointer starts as a non-null value, so the null check below shows that the failed call
    // wrote to it. The pixel shader check does the same.
    vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
    EXPECT_EQ(device->CreateVertexShader(damaged, sizeof damaged, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(vs, nullptr);
    IDirect3DPixelShader9* ps = reinterpret_cast<IDirect3DPixelShader9*>(1);
    EXPECT_EQ(device->CreatePixelShader(code, sizeof code, &ps), D3DERR_INVALIDCALL);
    EXPECT_EQ(ps, nullptr);

    IDirect3DTexture9* texture = nullptr;
    // Three textures that cannot be made: one 1048576 texels wide, one asking for 9 levels where 4
    // x 4 has just 3 (4, 2 and 1), and one in a palette format.
    EXPECT_EQ(device->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(4, 4, 9, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(0xFFFFFFFFu, 0, 0, D3DPOOL_MANAGED, &vb),
              D3DERR_INVALIDCALL);

    // Draws that would read past the bound buffers fail and draw nothing.
    Begin();
    ASSERT_EQ(DrawT(Quad(0, 0, 8, 8, 0xFFFFFFFF)), D3D_OK); // six vertices bound
    // Two triangles from vertex 4 need vertices 4 to 9, but the last one bound is 5. DrawT leaves
    // its vertex buffer bound, which this and the indexed draws rely on.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 4, 2), D3DERR_INVALIDCALL);
    IDirect3DIndexBuffer9* ib = nullptr;
    // Six bytes hold exactly three 16-bit indices, enough for one triangle.
    ASSERT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    held.push_back(ib);
    void* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    // The index 600 lies far outside the six vertices, although the draw call itself states a
    // range of 6.
    const uint16_t indices[3] = {0, 1, 600};
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    device->SetIndices(ib);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 1), D3DERR_INVALIDCALL);
    // Starting at index 1, a triangle reads indices 1 to 3, one more than the buffer has.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 1, 1), D3DERR_INVALIDCALL);
    // Offset 4 plus 4 bytes ends at 8, past the 6 bytes of the buffer.
    EXPECT_EQ(ib->Lock(4, 4, &data, 0), D3DERR_INVALIDCALL);
    device->SetIndices(nullptr);
    End();
}

// A default-pool render target stays alive across the Reset, which Direct3D 9 itself would refuse.
// Afterwards both the old target and the new back buffer must accept clears.
TEST_F(OpenGLRules, AResetKeepsResourcesAndRebuildsTheBackBuffer)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    held.push_back(target);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 24;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // Reset puts the device's states back to their defaults, so the test's plain states have to be
    // set again.
    PlainStates();
    IDirect3DSurface9* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* back = nullptr;
    // GetRenderTarget adds a reference, as GetSurfaceLevel does, hence the two releases at the
    // end.
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    // Setting a render target also sets the viewport to its full size. Were the 16 x 16 viewport
    // kept, the next clear would miss the corner (31, 23) checked below.
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    const Image image = ReadBack();
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 24u);
    EXPECT_EQ(image.Pixel(31, 23), 0xFF0000FFu);
    EXPECT_EQ(ReadBack(level).Pixel(15, 15), 0xFF00FF00u);
    back->Release();
    level->Release();
}

TEST_F(OpenGLRules, OtherThreadsMakeFillAndReleaseResourcesThatTheDeviceThenDraws)
{
    IDirect3DTexture9* texture = nullptr;
    IDirect3DTexture9* dropped = nullptr;
    // The loader makes both textures and fills one while this thread waits. The join comes before
    // the pointers are read here, so their values are settled.
    std::thread loader([&] {
        device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
        device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &dropped);
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        D3DLOCKED_RECT locked{};
        level->LockRect(&locked, nullptr, 0);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x)
            {
                const uint32_t texel = 0xFFC08040;
                // Rows are found through Pitch, in bytes, because a row can be longer than its two
                // texels.
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
            }
        level->UnlockRect();
        level->Release();
        // Drawing is for the device's own thread.
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    });
    loader.join();
    ASSERT_NE(texture, nullptr);
    held.push_back(texture);
    // The first draw prepares the texture on this thread; the second one is released on
    // another thread after the draw and deleted later here.
    device->SetTexture(0, dropped);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Begin();
    ASSERT_EQ(DrawT(Quad(0, 0, 8, 8, 0xFFFFFFFF)), D3D_OK);
    // The other texture takes over the stage before dropped is released, so dropped is no longer
    // bound at that moment.
    device->SetTexture(0, texture);
    std::thread([&] { dropped->Release(); }).join();
    ASSERT_EQ(DrawT(Quad(8, 0, 16, 8, 0xFFFFFFFF)), D3D_OK);
    End();
    device->SetTexture(0, nullptr);
    // Just the second quad is compared: dropped was given no texels, so its picture has no defined
    // value.
    EXPECT_EQ(ReadBack().Pixel(12, 4), 0xFFC08040u);
}

// Switched off, the back buffer keeps its last picture through clears, draws and presents,
// while a render target is drawn as usual; switched on again, the next frame draws in full with
// the states the skipped draws set.
TEST_F(OpenGLRules, WithBackBufferDrawingOffOnlyRenderTargetsAreDrawn)
{
    // Without a device the switch reports failure instead of acting.
    EXPECT_FALSE(SetOpenGLBackBufferDrawing(nullptr, false));
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    held.push_back(target);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    held.push_back(level);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    held.push_back(back);
    // This clear makes the picture that must survive the switched-off frame.
    Begin(0xFF336699);
    End();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    ASSERT_TRUE(SetOpenGLBackBufferDrawing(device, false));
    OpenGLStatistics before{}, after{};
    ASSERT_TRUE(GetOpenGLStatistics(device, before));
    // While switched off, clears and draws on the back buffer still report D3D_OK, so a program
    // need not know about the switch.
    Begin(0xFF00FF00);
    device->SetRenderState(D3DRS_FOGENABLE, 1);
    ASSERT_EQ(DrawT(Quad(0, 0, 8, 8, 0xFFFFFFFF)), D3D_OK);
    device->SetRenderState(D3DRS_FOGENABLE, 0);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(DrawT(Quad(0, 0, 4, 4, 0xFFFFFFFF)), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(DrawT(Quad(8, 8, 16, 16, 0xFFFFFFFF)), D3D_OK);
    End();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(GetOpenGLStatistics(device, after));
    // Of the three draws between the snapshots, just the one into the render target counts.
    EXPECT_EQ(after.draws, before.draws + 1);
    const Image kept = ReadBack();
    EXPECT_EQ(kept.Pixel(0, 0), 0xFF336699u);
    // The second skipped quad covered this pixel, and (0, 0) lay under the first one; both must
    // still show the earlier clear.
    EXPECT_EQ(kept.Pixel(12, 12), 0xFF336699u);
    const Image drawn = ReadBack(level);
    EXPECT_EQ(drawn.Pixel(0, 0), 0xFFFFFFFFu);
    // Outside the 4 x 4 quad, so the target's clear colour remains. A back-buffer quad that leaked
    // into the target would have turned it white.
    EXPECT_EQ(drawn.Pixel(8, 8), 0xFF0000FFu);

    ASSERT_TRUE(SetOpenGLBackBufferDrawing(device, true));
    Begin(0xFF000000);
    ASSERT_EQ(DrawT(Quad(3, 5, 13, 9, 0xFFFFFFFF)), D3D_OK);
    End();
    const Image again = ReadBack();
    // The first and last pixels of the quad, then the first one beyond its corner, show that both
    // the clear and the draw work again.
    EXPECT_EQ(again.Pixel(3, 5), 0xFFFFFFFFu);
    EXPECT_EQ(again.Pixel(12, 8), 0xFFFFFFFFu);
    EXPECT_EQ(again.Pixel(13, 9), 0xFF000000u);
    EXPECT_EQ(again.Pixel(63, 63), 0xFF000000u);
}
