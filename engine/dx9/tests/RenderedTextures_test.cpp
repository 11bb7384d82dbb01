// Rendered textures and cube maps through the renderer: choosing them as targets, their data
// across device resets, and the renderer going first.
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9RenderTarget.h"
#include "engine/dx9/NiDX9RenderedTextureData.h"
#include "engine/main/NiRenderedTexture.h"

#include "DX9TestSupport.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;
using dx9test::DX9Test;

namespace
{
// Every test in this fixture starts with a windowed renderer that already exists and with an
// emptied driver log.
class RenderedTextures : public DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so the tests use renderer
        // without checking it for null.
        ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
        driver.ClearLog();
    }

    // Gives null in two cases: the texture has no renderer data, or its data is not
    // rendered-texture data. Cube maps go through here as well, as the comparison with
    // GetRenderedCubeMaps shows.
    static NiDX9RenderedTextureData* DataOf(NiTexture* pkTexture)
    {
        auto* pkData = static_cast<NiDX9TextureData*>(pkTexture->GetRendererData());
        return pkData ? pkData->GetAsRenderedTextureData() : nullptr;
    }

    static NiDX9RenderTarget* TargetOf(NiTexture* pkTexture)
    {
        // The pointer is borrowed from the texture's data. A reset remakes that data, so a target
        // must be looked up again afterwards.
        NiDX9RenderedTextureData* pkData = DataOf(pkTexture);
        return pkData ? pkData->GetRenderTarget() : nullptr;
    }

    // Resets through the lost-device check at the start of a frame.
    bool ResetByFrame()
    {
        // Only the reported state changes here; the reset itself happens inside BeginFrame. The
        // frame is closed again at once because render targets cannot be chosen while one is open.
        // The result is false when the reset failed and no frame was opened.
        Device()->SetCooperativeLevel(D3DERR_DEVICENOTRESET);
        const bool bOpen = renderer->BeginFrame();
        if (bOpen)
            renderer->EndFrame();
        return bOpen;
    }
};

TEST_F(RenderedTextures, ChosenAsTargetsAtEveryIndex)
{
    ASSERT_EQ(renderer->GetMaxSimultaneousRenderTargets(), 4u);
    NiRenderedTexturePtr spFirst = NiRenderedTexture::Create(256, 256, renderer);
    NiRenderedTexturePtr spSecond = NiRenderedTexture::Create(256, 256, renderer);
    NiRenderedTexturePtr spSmall = NiRenderedTexture::Create(128, 128, renderer);
    ASSERT_TRUE(spFirst && spSecond && spSmall);
    NiDX9RenderTarget* pkFirst = TargetOf(spFirst);
    NiDX9RenderTarget* pkSecond = TargetOf(spSecond);
    ASSERT_TRUE(pkFirst && pkSecond);

    ASSERT_TRUE(renderer->SetRenderTarget(spFirst));
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), pkFirst);
    EXPECT_EQ(Device()->RenderTarget(0), pkFirst->GetColorSurface());
    EXPECT_EQ(Device()->DepthStencil(), pkFirst->GetDepthSurface());
    // The renderer's size follows the current target: 256 here, not the width of the window.
    EXPECT_EQ(renderer->GetWidth(), 256u);

    // Other indexes bind without changing the current target; sizes must agree.
    EXPECT_TRUE(renderer->SetRenderTargetAt(1, spSecond));
    EXPECT_EQ(Device()->RenderTarget(1), pkSecond->GetColorSurface());
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), pkFirst);
    // 128 x 128 does not match the current 256 x 256 target, so the call is refused and index 2
    // stays empty.
    EXPECT_FALSE(renderer->SetRenderTargetAt(2, spSmall));
    EXPECT_EQ(Device()->RenderTarget(2), nullptr);
    // Null selects the back buffer only through SetRenderTarget; at an index above 0 it is
    // refused.
    EXPECT_FALSE(renderer->SetRenderTargetAt(2, nullptr));

    // Index 0 is SetRenderTarget, which unbinds the others.
    EXPECT_TRUE(renderer->SetRenderTargetAt(0, spSecond));
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), pkSecond);
    EXPECT_EQ(Device()->RenderTarget(1), nullptr);

    // Not inside a frame.
    ASSERT_TRUE(renderer->BeginFrame());
    // Both ways of choosing a target are refused while the frame is open, and the refusal leaves
    // the current target as it was.
    EXPECT_FALSE(renderer->SetRenderTarget(spFirst));
    EXPECT_FALSE(renderer->SetRenderTargetAt(1, spFirst));
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), pkSecond);
    renderer->EndFrame();

    // No texture is the back buffer; a texture without data is refused.
    EXPECT_TRUE(renderer->SetRenderTarget(nullptr));
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), renderer->GetBackBufferTarget());
    EXPECT_EQ(Device()->RenderTarget(0), renderer->GetBackBufferTarget()->GetColorSurface());
    // Purging takes the data and the renderer's entry but not the texture object. Three textures
    // were made, so two entries remain.
    renderer->PurgeTextureRendererData(spFirst);
    EXPECT_EQ(spFirst->GetRendererData(), nullptr);
    EXPECT_EQ(renderer->GetRenderedTextures().size(), 2u);
    EXPECT_FALSE(renderer->SetRenderTarget(spFirst));
    EXPECT_FALSE(renderer->SetRenderTargetAt(1, spFirst));
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), renderer->GetBackBufferTarget());
}

TEST_F(RenderedTextures, DyingInsideAFrameLeavesNoIndexBound)
{
    NiRenderedTexturePtr spFirst = NiRenderedTexture::Create(128, 128, renderer);
    NiRenderedTexturePtr spSecond = NiRenderedTexture::Create(128, 128, renderer);
    NiRenderedCubeMapPtr spCube = NiRenderedCubeMap::Create(128, renderer);
    ASSERT_TRUE(spFirst && spSecond && spCube);
    ASSERT_TRUE(renderer->SetRenderTarget(spFirst));
    ASSERT_TRUE(renderer->SetRenderTargetAt(1, spSecond));
    // A face other than 0 is current when the cube map is bound, so the unbinding is not tried on
    // the first face alone.
    spCube->SetCurrentFace(4);
    ASSERT_TRUE(renderer->SetRenderTargetAt(2, spCube));

    ASSERT_TRUE(renderer->BeginFrame());
    // These drop the last references while the frame is open. Index 1 and index 2 must then be
    // empty in two places, on the device and in NiDX9RenderTarget's own record, or one would keep
    // a dead surface.
    spSecond = nullptr;
    spCube = nullptr;
    EXPECT_EQ(Device()->RenderTarget(1), nullptr);
    EXPECT_EQ(NiDX9RenderTarget::GetBoundColorSurface(1), nullptr);
    EXPECT_EQ(Device()->RenderTarget(2), nullptr);
    EXPECT_EQ(NiDX9RenderTarget::GetBoundColorSurface(2), nullptr);
    // The current target is not theirs: it stays.
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), TargetOf(spFirst));
    renderer->EndFrame();
}

TEST_F(RenderedTextures, ResetRemakesTheirData)
{
    NiRenderedTexturePtr spTexture = NiRenderedTexture::Create(256, 128, renderer);
    NiRenderedCubeMapPtr spCube = NiRenderedCubeMap::Create(64, renderer);
    ASSERT_TRUE(spTexture && spCube);
    ASSERT_TRUE(renderer->SetRenderTarget(spTexture));
    // The texture is now both the current target and bound at stage 0. The reset has to let go of
    // both uses, which the checks for the back buffer and the null stage confirm.
    renderer->GetRenderStateManager()->SetTexture(0, DataOf(spTexture)->GetD3DTexture());
    // These counts are taken after the first creation, so any later growth comes from data being
    // made again.
    const uint32_t uiTextures = driver.CallCount("CreateTexture");
    const uint32_t uiCubes = driver.CallCount("CreateCubeTexture");
    // Data that exists is neither made again nor entered twice.
    NiDX9RenderedTextureData* pkBefore = DataOf(spTexture);
    EXPECT_TRUE(renderer->CreateRenderedTextureData(spTexture));
    EXPECT_TRUE(renderer->CreateRenderedCubeMapData(spCube));
    EXPECT_EQ(DataOf(spTexture), pkBefore);
    EXPECT_EQ(driver.CallCount("CreateTexture"), uiTextures);
    EXPECT_EQ(driver.CallCount("CreateCubeTexture"), uiCubes);
    EXPECT_EQ(renderer->GetRenderedTextures().size(), 1u);

    // The device refuses to reset while their default-pool textures live.
    ASSERT_TRUE(ResetByFrame());
    EXPECT_EQ(renderer->GetResetCounter(), 1u);
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), renderer->GetBackBufferTarget());
    EXPECT_EQ(renderer->GetRenderStateManager()->GetTexture(0), nullptr);
    EXPECT_GT(driver.CallCount("CreateTexture"), uiTextures);
    // One cube map exists, so exactly one more creation is expected.
    EXPECT_EQ(driver.CallCount("CreateCubeTexture"), uiCubes + 1);
    NiDX9RenderedTextureData* pkData = DataOf(spTexture);
    ASSERT_NE(pkData, nullptr);
    EXPECT_TRUE(pkData->HasD3DTexture());
    EXPECT_EQ(pkData->GetWidth(), 256u);
    ASSERT_EQ(renderer->GetRenderedTextures().size(), 1u);
    // The entry must hold the new data. pkBefore belongs to the time before the reset and is not
    // used again.
    EXPECT_EQ(renderer->GetRenderedTextures()[0].second, pkData);
    ASSERT_EQ(renderer->GetRenderedCubeMaps().size(), 1u);
    EXPECT_EQ(renderer->GetRenderedCubeMaps()[0].second, DataOf(spCube));
    // The reset left the back buffer as the target, so the texture has to be chosen again.
    ASSERT_TRUE(renderer->SetRenderTarget(spTexture));
    EXPECT_EQ(Device()->RenderTarget(0), TargetOf(spTexture)->GetColorSurface());

    // A cube map whose texture cannot be made again is forgotten.
    driver.FailCall("CreateCubeTexture", D3DERR_OUTOFVIDEOMEMORY, 1);
    // Losing one cube map does not fail the frame: the reset still succeeds and the 2D texture
    // gets its data.
    ASSERT_TRUE(ResetByFrame());
    EXPECT_EQ(spCube->GetRendererData(), nullptr);
    EXPECT_TRUE(renderer->GetRenderedCubeMaps().empty());
    EXPECT_NE(DataOf(spTexture), nullptr);
}

TEST_F(RenderedTextures, FailedResetKeepsTheKeysUntilTheTextureDies)
{
    NiRenderedTexturePtr spKept = NiRenderedTexture::Create(64, 64, renderer);
    NiRenderedTexturePtr spDying = NiRenderedTexture::Create(64, 64, renderer);
    ASSERT_TRUE(spKept && spDying);

    Device()->SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    driver.FailCall("Reset", D3DERR_DEVICELOST, 1);
    // The data is given up before Reset is tried, so a failed Reset leaves both textures without
    // any. Their entries stay with null data, which is how a later reset knows what to make.
    EXPECT_FALSE(renderer->BeginFrame());
    EXPECT_EQ(spKept->GetRendererData(), nullptr);
    ASSERT_EQ(renderer->GetRenderedTextures().size(), 2u);
    for (const auto& kEntry : renderer->GetRenderedTextures())
        EXPECT_EQ(kEntry.second, nullptr);

    // A texture that dies meanwhile leaves the map; the next reset makes the other's data.
    spDying = nullptr;
    ASSERT_EQ(renderer->GetRenderedTextures().size(), 1u);
    EXPECT_EQ(renderer->GetRenderedTextures()[0].first, spKept);
    ASSERT_TRUE(ResetByFrame());
    EXPECT_NE(DataOf(spKept), nullptr);
}

TEST_F(RenderedTextures, RendererGoingFirstTakesTheirData)
{
    NiRenderedTexturePtr spTexture = NiRenderedTexture::Create(64, 64, renderer);
    NiRenderedCubeMapPtr spCube = NiRenderedCubeMap::Create(64, renderer);
    ASSERT_TRUE(spTexture && spCube);
    // The cube map is the current target when the renderer goes, so the teardown also has to cope
    // with a bound rendered texture.
    ASSERT_TRUE(renderer->SetRenderTarget(spCube));
    // Dropping this reference destroys the renderer while both textures live on. Their data
    // pointers must be cleared, or they would point at freed data.
    renderer = nullptr;
    EXPECT_EQ(spTexture->GetRendererData(), nullptr);
    EXPECT_EQ(spCube->GetRendererData(), nullptr);
    // Only the Direct3D object outlives the renderer.
    EXPECT_EQ(driver.LiveObjectCount("Device"), 0u);
    // The counts must be zero although spTexture and spCube are still held: the device objects
    // belonged to the renderer's data.
    EXPECT_EQ(driver.LiveObjectCount("Texture"), 0u);
    EXPECT_EQ(driver.LiveObjectCount("CubeTexture"), 0u);
    EXPECT_EQ(driver.LiveObjectCount("Surface"), 0u);
}
} // namespace
