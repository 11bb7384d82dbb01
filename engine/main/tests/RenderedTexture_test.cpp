/*
 * Tests creation of rendered textures and cube maps against a renderer that only counts requests
 * and gives a preset answer. The size cases show which sides are refused before the renderer is
 * asked. The other tests cover a missing or refusing renderer and the current face of a cube map.
 */
#include "RecordingRenderer.h"

#include "engine/main/NiRenderedTexture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
struct SizeCase
{
    uint32_t uiWidth, uiHeight;
    bool bMade;
};

class RenderedTextureTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(RenderedTextureTest, OnlyPowerOfTwoSidesAskTheRenderer)
{
    const SizeCase& k = GetParam();
    // A new renderer for each case starts the request count at zero. It is set to accept, so a
    // null texture can come only from the size check.
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer(640, 480);
    spRenderer->m_bRenderedDataOk = true;
    NiPointer<NiRenderedTexture> spTexture =
        NiRenderedTexture::Create(k.uiWidth, k.uiHeight, spRenderer);
    EXPECT_EQ(spTexture != nullptr, k.bMade);
    EXPECT_EQ(spRenderer->m_uiRenderedDataRequests, k.bMade ? 1u : 0u);
    if (spTexture)
    {
        EXPECT_EQ(spTexture->GetWidth(), k.uiWidth);
        EXPECT_EQ(spTexture->GetHeight(), k.uiHeight);
    }
}

// Zero has no set bit and needs refusing although it passes the common x & (x - 1) test. 48 is 32
// + 16, and 0x80000000 is the largest power of two that fits.
INSTANTIATE_TEST_SUITE_P(Sizes, RenderedTextureTest,
                         ::testing::Values(SizeCase{256, 128, true}, SizeCase{1, 1, true},
                                           SizeCase{0, 64, false}, SizeCase{64, 48, false},
                                           SizeCase{0x80000000u, 2, true},
                                           SizeCase{0xFFFFFFFFu, 2, false}));

TEST(RenderedTextureCreation, NoRendererOrARefusalGivesNullAndLeavesNoTexture)
{
    EXPECT_EQ(NiRenderedTexture::Create(64, 64, nullptr), nullptr);
    EXPECT_EQ(NiRenderedCubeMap::Create(64, nullptr), nullptr);

    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer(640, 480);
    // Only compared as an address. A refused texture that stayed linked would show up as a new
    // tail.
    NiTexture* pkTailBefore = NiTexture::GetListTail();
    // The renderer refuses by default. Each Create asks it once before giving up, which makes the
    // two requests counted below.
    EXPECT_EQ(NiRenderedTexture::Create(64, 64, spRenderer), nullptr);
    EXPECT_EQ(NiRenderedCubeMap::Create(64, spRenderer), nullptr);
    EXPECT_EQ(spRenderer->m_uiRenderedDataRequests, 2u);
    // The refused textures left the process-wide list again.
    EXPECT_EQ(NiTexture::GetListTail(), pkTailBefore);
}

TEST(RenderedTextureCreation, CubeMapsAreSquareAndKeepTheirCurrentFace)
{
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer(640, 480);
    spRenderer->m_bRenderedDataOk = true;
    EXPECT_EQ(NiRenderedCubeMap::Create(24, spRenderer), nullptr);
    NiPointer<NiRenderedCubeMap> spCube = NiRenderedCubeMap::Create(32, spRenderer);
    ASSERT_NE(spCube, nullptr);
    EXPECT_EQ(spCube->GetWidth(), 32u);
    EXPECT_EQ(spCube->GetHeight(), 32u);
    EXPECT_EQ(spCube->GetCurrentFace(), 0u);
    spCube->SetCurrentFace(5);
    EXPECT_EQ(spCube->GetCurrentFace(), 5u);
    // Faces run from 0 to 5. A number beyond that is ignored and the earlier choice stays.
    spCube->SetCurrentFace(6);
    EXPECT_EQ(spCube->GetCurrentFace(), 5u);
    EXPECT_TRUE(spCube->IsKindOf(&NiRenderedTexture::ms_RTTI));
}
} // namespace
