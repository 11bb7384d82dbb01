// Direct3D 9's rules on the OpenGL device: pixel centres and texel mapping, depth range and
// clipping, culling by winding, rows from the top, read-backs.
#include "GLFixture.h"

using namespace platform;
using namespace platform::test;

namespace
{
class OpenGLRules : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_NE(Device(), nullptr);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    void Begin(D3DCOLOR clear = 0xFF000000)
    {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void End() { ASSERT_EQ(device->EndScene(), D3D_OK); }
};
} // namespace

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
            const bool inside = x >= 3 && x < 13 && y >= 5 && y < 9;
            EXPECT_EQ(image.Pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
            lit += inside;
        }
    EXPECT_EQ(lit, 40u);
}

TEST_F(OpenGLRules, TexelsMapOneToOne)
{
    std::vector<uint32_t> texels(16 * 16);
    for (uint32_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | (i * 0x010307u & 0xFFFFFF);
    IDirect3DTexture9* texture = Texture(16, 16, texels);
    device->SetTexture(0, texture);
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
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    Begin();
    ASSERT_EQ(DrawT(Quad(0, 0, 8, 8, 0xFFFF0000, 0.0f)), D3D_OK);
    ASSERT_EQ(DrawT(Quad(8, 0, 16, 8, 0xFF00FF00, 1.0f)), D3D_OK);
    ASSERT_EQ(DrawT(Quad(16, 0, 24, 8, 0xFF0000FF, 1.01f)), D3D_OK);
    ASSERT_EQ(DrawT(Quad(24, 0, 32, 8, 0xFFFFFFFF, -0.01f)), D3D_OK);
    End();
    const Image image = ReadBack();
    EXPECT_EQ(image.Pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(image.Pixel(12, 4), 0xFF00FF00u);
    EXPECT_EQ(image.Pixel(20, 4), 0xFF000000u);
    EXPECT_EQ(image.Pixel(28, 4), 0xFF000000u);
}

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
    std::swap(counter[1], counter[2]);
    std::swap(counter[4], counter[5]);
    for (uint32_t mode : {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW})
    {
        device->SetRenderState(D3DRS_CULLMODE, mode);
        Begin();
        ASSERT_EQ(DrawT(clockwise), D3D_OK);
        ASSERT_EQ(DrawT(counter), D3D_OK);
        End();
        const Image image = ReadBack();
        EXPECT_EQ(image.Pixel(8, 8), mode == D3DCULL_CW ? 0xFF000000u : 0xFFFF0000u) << mode;
        EXPECT_EQ(image.Pixel(24, 8), mode == D3DCULL_CCW ? 0xFF000000u : 0xFF00FF00u) << mode;
    }
}

TEST_F(OpenGLRules, TheCooperativeLevelIsAlwaysFine)
{
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}
