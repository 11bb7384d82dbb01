/*
 * Checks which render targets the renderer accepts in its slots, which colour and depth formats
 * they get, and what happens when a target's texture dies. Tests either wrap a texture they
 * created on the device themselves, or go through the renderer's rendered textures and cube maps,
 * whose data objects carry their own targets. Results are read from the renderer, from the
 * recording device and from its call log. Many cases edit the driver's capabilities or formats and
 * then build a new renderer, because the existing one was set up from the old values.
 */
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9RenderedTextureData.h"
#include "engine/main/NiRenderedTexture.h"

#include "DX9TestSupport.h"
#include "platform/d3d9/D3D9.h"

#include <memory>

using namespace platform;
using dx9test::DX9Test;

namespace
{
// Owns the textures and target wrappers that the tests make by hand, and takes them down in a
// fixed order before the renderer goes.
class RenderTargets : public DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        MakeRenderer(Windowed());
    }

    // Wrappers go first, then the texture references they were made from, and the base class with
    // the renderer last. The lists are emptied here because members would otherwise live on until
    // after the base tear-down.
    void TearDown() override
    {
        m_kTargets.clear();
        for (IDirect3DTexture9* pkTexture : m_kTextures)
            pkTexture->Release();
        m_kTextures.clear();
        DX9Test::TearDown();
    }

    // A new renderer; with bRedescribe after the driver's description was edited.
    void MakeRenderer(const NiDX9Renderer::CreationArguments& k, bool bRedescribe = false)
    {
        // Everything made on the old device is dropped before the renderer, in the same order as
        // in TearDown. Pointers that a test got from Target() or from the old renderer are invalid
        // after this call.
        m_kTargets.clear();
        for (IDirect3DTexture9* pkTexture : m_kTextures)
            pkTexture->Release();
        m_kTextures.clear();
        renderer = nullptr;
        if (bRedescribe)
            Redescribe();
        // A fatal assertion leaves only the function it stands in. When a test body calls this
        // helper and creation fails, the body carries on with no renderer.
        ASSERT_NE(Create(k), nullptr) << NiDX9Renderer::GetLastErrorString();
        driver.ClearLog();
    }

    // A texture target of that size and format, owned by the test.
    NiDX9TextureRenderTarget* Target(uint32_t uiSize, D3DFORMAT eFormat = D3DFMT_X8R8G8B8)
    {
        IDirect3DTexture9* pkTexture = nullptr;
        // Direct3D 9 allows render target textures in the default pool only, so the pool is not a
        // free choice here.
        EXPECT_EQ(renderer->GetD3DDevice()->CreateTexture(uiSize, uiSize, 1, D3DUSAGE_RENDERTARGET,
                                                          eFormat, D3DPOOL_DEFAULT, &pkTexture),
                  D3D_OK);
        if (!pkTexture)
            return nullptr;
        // Keeps the reference from the create call, so that it is released exactly once at
        // tear-down or when the renderer is replaced.
        m_kTextures.push_back(pkTexture);
        m_kTargets.emplace_back(
            NiDX9TextureRenderTarget::Create(pkTexture, D3DFMT_D24S8, renderer->GetD3DDevice()));
        // The caller borrows the pointer. It stays valid when the list grows, because the list
        // moves the owning pointers and not the targets.
        return m_kTargets.back().get();
    }

    // A rendered texture made through the renderer, with those format preferences.
    NiRenderedTexturePtr Rendered(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLayout,
                                  uint32_t uiAlpha)
    {
        // Only layout and alpha are chosen; the other preferences keep their defaults.
        TextureFormatPrefs kPrefs;
        kPrefs.m_uiPixelLayout = uiLayout;
        kPrefs.m_uiAlphaFormat = uiAlpha;
        return NiRenderedTexture::Create(uiWidth, uiHeight, renderer, kPrefs);
    }

    // Gives null both for a texture without renderer data and for one whose data is of another
    // kind. Cube map data comes back through the same base type, and callers cast it down.
    static NiDX9RenderedTextureData* DataOf(NiTexture* pkTexture)
    {
        auto* pkData = static_cast<NiDX9TextureData*>(pkTexture->GetRendererData());
        return pkData ? pkData->GetAsRenderedTextureData() : nullptr;
    }

    // Raw pointers with one reference each; nothing releases them unless TearDown or MakeRenderer
    // does.
    std::vector<IDirect3DTexture9*> m_kTextures;
    std::vector<std::unique_ptr<NiDX9TextureRenderTarget>> m_kTargets;
};
} // namespace

// Targets bound at the same time must have one size, whichever slot is filled first. Slot 0 also
// decides the size the renderer reports and the depth surface in use.
TEST_F(RenderTargets, SlotsMustAgreeInSize)
{
    NiDX9TextureRenderTarget* pkSmall = Target(256);
    NiDX9TextureRenderTarget* pkLarge = Target(512);
    ASSERT_NE(pkSmall, nullptr);
    ASSERT_NE(pkLarge, nullptr);
    EXPECT_EQ(pkLarge->GetWidth(), 512u);
    EXPECT_NE(pkLarge->GetDepthSurface(), nullptr);
    EXPECT_EQ(pkLarge->GetPixelFormat()->GetD3DFormat(), D3DFMT_X8R8G8B8);

    // Slot 1 must match the back buffer in slot 0 (once the back buffer was bound).
    ASSERT_TRUE(renderer->SetCurrentRenderTarget(nullptr));
    EXPECT_FALSE(renderer->SetRenderTargetAtIndex(1, pkSmall));
    ASSERT_TRUE(renderer->SetCurrentRenderTarget(pkSmall));
    ASSERT_TRUE(renderer->SetRenderTargetAtIndex(1, Target(256)));
    EXPECT_EQ(renderer->GetWidth(), 256u);
    // The target in slot 1 has a depth surface of its own, but the one from slot 0 is bound.
    EXPECT_EQ(Device()->DepthStencil(), pkSmall->GetDepthSurface());

    // A 512 target cannot go to slot 0 while a 256 one is bound in slot 1.
    driver.ClearLog();
    // The refusal has to come before any device call, so that the old target stays bound on both
    // sides and no half-made change remains.
    EXPECT_FALSE(renderer->SetCurrentRenderTarget(pkLarge));
    EXPECT_EQ(driver.CallCount("SetRenderTarget"), 0u);
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), pkSmall);
    // Emptying slot 1 removes the 256 target that stood in the way, and the same request for the
    // 512 one then succeeds.
    EXPECT_TRUE(renderer->SetRenderTargetAtIndex(1, nullptr));
    EXPECT_EQ(Device()->RenderTarget(1), nullptr);
    EXPECT_TRUE(renderer->SetCurrentRenderTarget(pkLarge));

    // Binding what is bound already calls nothing.
    driver.ClearLog();
    EXPECT_TRUE(renderer->SetCurrentRenderTarget(pkLarge));
    EXPECT_EQ(driver.CallCount("SetRenderTarget"), 0u);
    EXPECT_EQ(driver.CallCount("SetDepthStencilSurface"), 0u);

    // Slot 0 needs a target; null means the back buffer.
    EXPECT_FALSE(renderer->SetRenderTargetAtIndex(0, nullptr));
    EXPECT_TRUE(renderer->SetCurrentRenderTarget(nullptr));
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), renderer->GetBackBufferTarget());
    EXPECT_EQ(Device()->RenderTarget(0), renderer->GetBackBufferTarget()->GetColorSurface());
}

// Runs the same pairing twice, a 16-bit target beside the back buffer, first with the capability
// for independent bit depths and then without it.
TEST_F(RenderTargets, BitDepthsMustAgreeUnlessTheDeviceAllowsOtherwise)
{
    // This device allows independent bit depths.
    ASSERT_TRUE(NiDX9RenderTarget::GetIndependentBitDepths());
    IDirect3DTexture9* pkTexture = nullptr;
    // The texture is 640 by 480 to agree with the back buffer in size, which leaves the bit depth
    // as the only thing to object to.
    ASSERT_EQ(renderer->GetD3DDevice()->CreateTexture(640, 480, 1, D3DUSAGE_RENDERTARGET,
                                                      D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &pkTexture),
              D3D_OK);
    m_kTextures.push_back(pkTexture);
    ASSERT_TRUE(renderer->SetCurrentRenderTarget(nullptr));
    auto spTarget = std::unique_ptr<NiDX9TextureRenderTarget>(
        NiDX9TextureRenderTarget::Create(pkTexture, D3DFMT_D16, renderer->GetD3DDevice()));
    EXPECT_TRUE(renderer->SetRenderTargetAtIndex(1, spTarget.get()));
    // The slot is emptied before the target is destroyed, so the renderer is not left pointing at
    // it.
    renderer->SetRenderTargetAtIndex(1, nullptr);
    spTarget.reset();
    pkTexture->Release();
    // The texture was released by hand just above. If it stayed in the list, MakeRenderer would
    // release it a second time.
    m_kTextures.clear();

    Hal().caps.PrimitiveMiscCaps &= ~D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS;
    MakeRenderer(Windowed());
    // The flag is static and so shared by all targets; this confirms that it now follows the new
    // renderer.
    ASSERT_FALSE(NiDX9RenderTarget::GetIndependentBitDepths());
    ASSERT_EQ(renderer->GetD3DDevice()->CreateTexture(640, 480, 1, D3DUSAGE_RENDERTARGET,
                                                      D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &pkTexture),
              D3D_OK);
    m_kTextures.push_back(pkTexture);
    spTarget.reset(
        NiDX9TextureRenderTarget::Create(pkTexture, D3DFMT_D16, renderer->GetD3DDevice()));
    ASSERT_TRUE(renderer->SetCurrentRenderTarget(nullptr));
    EXPECT_FALSE(renderer->SetRenderTargetAtIndex(1, spTarget.get()));
}

// With multisampling on, slot 0 is the only slot that can be used.
TEST_F(RenderTargets, OneSimultaneousTargetWhenMultisampled)
{
    NiDX9Renderer::CreationArguments k = Windowed();
    k.m_uiMultisample = 2;
    MakeRenderer(k);
    EXPECT_EQ(NiDX9RenderTarget::GetSimultaneousTargetLimit(), 1u);
    NiDX9RenderTarget* pkBackBuffer = renderer->GetBackBufferTarget();
    // Slot 1 is the first beyond the limit and slot 2 lies further out. Both are refused before
    // anything reaches the device, as the count of 0 shows.
    EXPECT_FALSE(pkBackBuffer->SetAsRenderTarget(renderer->GetD3DDevice(), 1));
    EXPECT_FALSE(pkBackBuffer->SetAsRenderTarget(renderer->GetD3DDevice(), 2));
    EXPECT_EQ(driver.CallCount("SetRenderTarget"), 0u);
}

// A target can be given an existing depth surface. One that does not suit is left out, and the
// target is still created, only without depth; a failure to get the colour surface makes creation
// fail as a whole.
TEST_F(RenderTargets, SharedDepthSurfacesAreChecked)
{
    IDirect3DDevice9* pkDevice = renderer->GetD3DDevice();
    IDirect3DSurface9* pkBigDepth = nullptr;
    IDirect3DSurface9* pkSmallDepth = nullptr;
    ASSERT_EQ(pkDevice->CreateDepthStencilSurface(512, 512, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                  true, &pkBigDepth),
              D3D_OK);
    ASSERT_EQ(pkDevice->CreateDepthStencilSurface(128, 128, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                  true, &pkSmallDepth),
              D3D_OK);
    IDirect3DTexture9* pkTexture = nullptr;
    ASSERT_EQ(pkDevice->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                      D3DPOOL_DEFAULT, &pkTexture),
              D3D_OK);
    m_kTextures.push_back(pkTexture);

    // This form of Create takes a finished depth surface, while the form with a format and a
    // device makes a new one. A surface of 512 covers the 256 target and is accepted.
    std::unique_ptr<NiDX9TextureRenderTarget> spShared(
        NiDX9TextureRenderTarget::Create(pkTexture, pkBigDepth));
    ASSERT_NE(spShared, nullptr);
    EXPECT_EQ(spShared->GetDepthSurface(), pkBigDepth);
    // Direct3D 9 wants a depth surface at least as large as the colour target, and 128 is less
    // than 256.
    std::unique_ptr<NiDX9TextureRenderTarget> spTooSmall(
        NiDX9TextureRenderTarget::Create(pkTexture, pkSmallDepth));
    EXPECT_EQ(spTooSmall->GetDepthSurface(), nullptr);
    std::unique_ptr<NiDX9TextureRenderTarget> spNone(
        NiDX9TextureRenderTarget::Create(pkTexture, static_cast<IDirect3DSurface9*>(nullptr)));
    EXPECT_EQ(spNone->GetDepthSurface(), nullptr);
    // The targets go before the test gives up its own references to the depth surfaces.
    spShared.reset();
    spTooSmall.reset();
    spNone.reset();
    pkBigDepth->Release();
    pkSmallDepth->Release();

    driver.FailCall("Texture.GetSurfaceLevel", D3DERR_INVALIDCALL);
    EXPECT_EQ(NiDX9TextureRenderTarget::Create(pkTexture, D3DFMT_D24S8, pkDevice), nullptr);
    // The forced failure must be lifted before the second half, which creates another target in
    // the same way.
    driver.ClearFailures();

    // A depth format the back buffer's description refuses with this colour format.
    Hal().depthStencilMismatches.push_back({D3DFMT_X8R8G8B8, D3DFMT_D24S8});
    // The refusal of this format pair is read from the driver's description, so the description
    // has to be made again along with the renderer.
    MakeRenderer(Windowed(), true);
    // The earlier device pointer belonged to the renderer that has just been replaced.
    pkDevice = renderer->GetD3DDevice();
    ASSERT_EQ(pkDevice->CreateDepthStencilSurface(512, 512, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                  true, &pkBigDepth),
              D3D_OK);
    ASSERT_EQ(pkDevice->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                      D3DPOOL_DEFAULT, &pkTexture),
              D3D_OK);
    m_kTextures.push_back(pkTexture);
    spShared.reset(NiDX9TextureRenderTarget::Create(pkTexture, pkBigDepth));
    // The size would do, 512 against 256, so the format pair is the only reason left for dropping
    // the surface.
    EXPECT_EQ(spShared->GetDepthSurface(), nullptr);
    spShared.reset();
    pkBigDepth->Release();
}

// Follows the format preferences of a rendered texture to the colour format chosen, and checks
// that size and depth surface come along with it.
TEST_F(RenderTargets, RenderedTextureFormats)
{
    using Data = NiDX9RenderedTextureData;
    const struct
    {
        // The 16-bit layout gives R5G6B5 even when smooth alpha is asked for. With layout 6 the
        // alpha preference decides: smooth and binary give an alpha channel, 3 gives none.
        uint32_t uiLayout, uiAlpha;
        D3DFORMAT eFormat;
    } kCases[] = {
        {TextureFormatPrefs::PIX_HIGH_COLOR_16, TextureFormatPrefs::ALPHA_SMOOTH, D3DFMT_R5G6B5},
        {6, TextureFormatPrefs::ALPHA_SMOOTH, D3DFMT_A8R8G8B8},
        {6, TextureFormatPrefs::ALPHA_BINARY, D3DFMT_A8R8G8B8},
        {6, 3, D3DFMT_X8R8G8B8},
        {2, 0, D3DFMT_X8R8G8B8},
    };
    for (const auto& k : kCases)
    {
        NiRenderedTexturePtr spTexture = Rendered(128, 64, k.uiLayout, k.uiAlpha);
        ASSERT_NE(spTexture, nullptr);
        Data* pkData = DataOf(spTexture);
        ASSERT_NE(pkData, nullptr);
        EXPECT_EQ(pkData->GetPixelFormat().GetD3DFormat(), k.eFormat)
            << k.uiLayout << "/" << k.uiAlpha;
        EXPECT_EQ(pkData->GetWidth(), 128u);
        EXPECT_EQ(pkData->GetHeight(), 64u);
        EXPECT_EQ(pkData->GetLevels(), 1u);
        EXPECT_EQ(pkData->GetAsSourceTextureData(), nullptr);
        NiDX9TextureRenderTarget* pkTarget = pkData->GetRenderTarget();
        ASSERT_NE(pkTarget, nullptr);
        EXPECT_EQ(pkTarget->GetWidth(), 128u);
        EXPECT_EQ(pkTarget->GetHeight(), 64u);
        // The depth format of the bound depth surface.
        D3DSURFACE_DESC kDepth{};
        // Checked fatally because the next line calls through the pointer.
        ASSERT_NE(pkTarget->GetDepthSurface(), nullptr);
        pkTarget->GetDepthSurface()->GetDesc(&kDepth);
        EXPECT_EQ(kDepth.Format, D3DFMT_D24S8);
    }

    // Without R5G6B5 for render targets the 16-bit choice is X1R5G5B5.
    std::erase_if(Hal().formats, [](const RecordingFormatSupport& s)
                  { return s.format == D3DFMT_R5G6B5 && s.resourceType == D3DRTYPE_TEXTURE; });
    // The format list is consulted for the new renderer. Only the texture entry for R5G6B5 was
    // removed, so other uses of that format are unaffected.
    MakeRenderer(Windowed());
    NiRenderedTexturePtr spTexture = Rendered(64, 64, TextureFormatPrefs::PIX_HIGH_COLOR_16, 0);
    ASSERT_NE(spTexture, nullptr);
    EXPECT_EQ(DataOf(spTexture)->GetPixelFormat().GetD3DFormat(), D3DFMT_X1R5G5B5);
    // Dropping the last reference must also take the texture out of the renderer's list, or the
    // list would keep a dead entry.
    spTexture = nullptr;
    EXPECT_TRUE(renderer->GetRenderedTextures().empty());

    // A texture the device refuses leaves nothing behind.
    driver.FailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ(Rendered(64, 64, 6, 0), nullptr);
    EXPECT_TRUE(renderer->GetRenderedTextures().empty());
}

// A cube map has one target per face, but all six use a single depth surface, as one face is drawn
// at a time.
TEST_F(RenderTargets, RenderedCubeMapFacesShareOneDepthSurface)
{
    NiRenderedCubeMapPtr spCube = NiRenderedCubeMap::Create(64, renderer);
    ASSERT_NE(spCube, nullptr);
    // The cast down is valid because this texture was created as a cube map.
    auto* pkData = static_cast<NiDX9RenderedCubeMapData*>(DataOf(spCube));
    ASSERT_NE(pkData, nullptr);
    EXPECT_TRUE(pkData->HasD3DTexture());
    EXPECT_EQ(pkData->GetD3DTexture(), pkData->GetD3DCubeTexture());
    // Cube maps are kept in a list of their own and must not show up among the flat rendered
    // textures.
    ASSERT_EQ(renderer->GetRenderedCubeMaps().size(), 1u);
    EXPECT_EQ(renderer->GetRenderedCubeMaps()[0].second, pkData);
    EXPECT_TRUE(renderer->GetRenderedTextures().empty());
    IDirect3DSurface9* pkDepth = pkData->GetFaceTarget(0)->GetDepthSurface();
    ASSERT_NE(pkDepth, nullptr);
    D3DSURFACE_DESC kDesc{};
    pkDepth->GetDesc(&kDesc);
    // Cube maps get a 16-bit depth surface here, unlike the D24S8 of the flat textures above.
    EXPECT_EQ(kDesc.Format, D3DFMT_D16);
    for (uint32_t uiFace = 1; uiFace < 6; ++uiFace)
        EXPECT_EQ(pkData->GetFaceTarget(uiFace)->GetDepthSurface(), pkDepth) << uiFace;
    EXPECT_EQ(driver.CallCount("CreateDepthStencilSurface"), 1u);
    // The target follows the cube map's current face.
    spCube->SetCurrentFace(3);
    EXPECT_EQ(pkData->GetRenderTarget(), pkData->GetFaceTarget(3));
    // Faces run from 0 to 5, so 6 is the first number outside and gives null.
    EXPECT_EQ(pkData->GetFaceTarget(6), nullptr);
    // Here the cube map itself is handed over, and the renderer picks the target of the face that
    // is current, 3.
    ASSERT_TRUE(renderer->SetRenderTarget(spCube));
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), pkData->GetFaceTarget(3));
    EXPECT_EQ(Device()->RenderTarget(0), pkData->GetFaceTarget(3)->GetColorSurface());
    spCube = nullptr;
    EXPECT_TRUE(renderer->GetRenderedCubeMaps().empty());
}

// A texture may die while it is the current target and while it is bound for sampling. The
// renderer must let go in both places and return to the back buffer.
TEST_F(RenderTargets, DyingRenderedTextureSendsDrawingBack)
{
    NiRenderedTexturePtr spTexture = Rendered(512, 256, 6, 0);
    ASSERT_NE(spTexture, nullptr);
    NiDX9RenderedTextureData* pkData = DataOf(spTexture);
    ASSERT_TRUE(renderer->SetCurrentRenderTarget(pkData->GetRenderTarget()));
    // Gives the texture a second use besides being the target, so both clean-ups can be seen after
    // one release.
    renderer->GetRenderStateManager()->SetTexture(2, pkData->GetD3DTexture());

    // Even inside a frame, where targets cannot be chosen.
    ASSERT_TRUE(renderer->BeginFrame());
    // This is the last reference, so the texture is destroyed here, in the middle of the frame.
    spTexture = nullptr;
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), renderer->GetBackBufferTarget());
    EXPECT_EQ(Device()->RenderTarget(0), renderer->GetBackBufferTarget()->GetColorSurface());
    EXPECT_EQ(renderer->GetRenderStateManager()->GetTexture(2), nullptr);
    EXPECT_EQ(Device()->Texture(2), nullptr);
    renderer->EndFrame();

    NiRenderedCubeMapPtr spCube = NiRenderedCubeMap::Create(64, renderer);
    ASSERT_NE(spCube, nullptr);
    auto* pkCube = static_cast<NiDX9RenderedCubeMapData*>(DataOf(spCube));
    // Binds one face directly through its target. Destroying the cube map must find that face
    // among its six and move drawing away from it.
    ASSERT_TRUE(renderer->SetCurrentRenderTarget(pkCube->GetFaceTarget(1)));
    spCube = nullptr;
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), renderer->GetBackBufferTarget());
}
