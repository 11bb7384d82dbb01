// A small scene drawn through the renderer: a textured, lit and fogged mesh, a skinned mesh,
// particles and a screen texture. On the recording device the device calls of the frame are
// compared with the log kept in fixtures/draw_scene.log (set TAMBER_WRITE_DRAW_LOG=1 to write
// it after a deliberate change, then review the difference); on the OpenGL device the frame is
// compared with golden/draw_scene.png.
#include "engine/dx9/NiDX9LightManager.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiParticles.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/ViewFrustum.h"
#include "platform/d3d9/OpenGLDevice.h"

#include "BufferTestSupport.h"
#include "DrawTestSupport.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace platform;
using drawtest::DrawTest;

namespace
{
class DrawScene : public DrawTest
{
};

std::string FixturePath()
{
    return std::string(TAMBER_TEST_DIR) + "/fixtures/draw_scene.log";
}
// The scene: textured, lit and fogged mesh, a skinned mesh, particles, a screen texture.
struct Scene
{
    NiPointer<NiTriShape> spMesh, spSkinned;
    NiPointer<RenderPropertyState> spState, spPlain;
    NiPointer<DynamicEffectSet> spEffects;
    NiPointer<NiTexturingProperty> spTexturing;
    NiPointer<NiFogProperty> spFog;
    NiPointer<NiPointLight> spLight;
    NiPointer<NiSkinInstance> spSkin;
    NiPointer<NiSkinPartition> spPartition;
    NiPointer<NiNode> spRoot;
    std::vector<NiPointer<NiNode>> kBones;
    NiPointer<NiParticles> spParticles;
    NiPointer<NiScreenTexture> spScreen;

    void Build(NiTexture* pkBase, NiTexture* pkScreen)
    {
        // Textured, lit, fogged mesh.
        spMesh = new NiTriShape(dx9test::MakeShapeData(4, true, false, 1));
        spState = new RenderPropertyState;
        spTexturing = new NiTexturingProperty;
        spTexturing->SetBaseTexture(pkBase);
        spTexturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
        spFog = new NiFogProperty;
        spFog->SetFog(true);
        spState->SetProperty(spTexturing);
        spState->SetProperty(spFog);
        spLight = new NiPointLight;
        spLight->SetIndex(0);
        spLight->SetWorldTranslate(NiPoint3(0.0f, 10.0f, 0.0f));
        spEffects = new DynamicEffectSet;
        spEffects->Add(spLight);

        // Skinned mesh: one triangle on two bones.
        auto* pkVerts = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
        auto* pkNorms = new NiPoint3[3]{NiPoint3(0, 0, 1), NiPoint3(0, 0, 1), NiPoint3(0, 0, 1)};
        auto* pkSkinData = new NiTriShapeData(3, pkVerts, pkNorms, nullptr, nullptr, 0, 0, 1,
                                              new uint16_t[3]{0, 1, 2});
        spSkinned = new NiTriShape(pkSkinData);
        auto* pkBones = new NiSkinData::SkinBoneData[2];
        for (int b = 0; b < 2; ++b)
        {
            pkBones[b].m_usVerts = 3;
            pkBones[b].m_pkWeights = new NiSkinData::SkinWeight[3]{{0, 0.5f}, {1, 0.5f}, {2, 0.5f}};
        }
        NiPointer<NiSkinData> spBoneData =
            new NiSkinData(2, pkBones, SpatialTransform(), pkVerts);
        spPartition = new NiSkinPartition;
        ASSERT_TRUE(spPartition->MakePartitions(pkSkinData, spBoneData, 4, 2, true));
        spRoot = new NiNode;
        spSkin = new NiSkinInstance;
        spSkin->SetSkinData(spBoneData);
        spSkin->SetSkinPartition(spPartition);
        spSkin->SetRootParent(spRoot);
        for (uint32_t b = 0; b < 2; ++b)
        {
            kBones.emplace_back(new NiNode);
            spRoot->AttachChild(kBones.back());
            spSkin->SetBone(b, kBones.back());
        }
        spRoot->AttachChild(spSkinned);
        spRoot->Update(0.0f);
        spSkinned->SetSkinInstance(spSkin);
        spPlain = new RenderPropertyState;

        // Particles and a screen texture.
        spParticles = new NiParticles(
            2, new NiPoint3[2]{NiPoint3(0, 0, 5), NiPoint3(1, 0, 5)}, nullptr, nullptr, nullptr);
        spScreen = new NiScreenTexture(pkScreen);
        spScreen->AddNewScreenRect(10, 10, 32, 16, 0, 0, NiColorA(1, 1, 1, 1));
    }

    // The frame's draws (between BeginFrame and EndFrame).
    void Draw(NiDX9Renderer* renderer)
    {
        renderer->SetCurrentPropertyState(spState);
        renderer->SetCurrentEffectState(spEffects);
        renderer->DoRenderShape(spMesh);
        renderer->SetCurrentPropertyState(spPlain);
        renderer->SetCurrentEffectState(nullptr);
        renderer->DoRenderShape(spSkinned);
        renderer->RenderParticles(spParticles);
        renderer->RenderScreenTexture(spScreen);
    }

    void Purge(NiDX9Renderer* renderer)
    {
        renderer->PurgeSkinPartitionData(spPartition);
        NiDX9Renderer::PurgeBoneMatrices(spSkin);
    }
};
} // namespace

TEST_F(DrawScene, TheFrameGivesTheKeptDeviceLog)
{
    Scene kScene;
    NiTexture* pkBase = Texture(3);
    NiTexture* pkScreen = Texture();
    kScene.Build(pkBase, pkScreen);
    driver.ClearLog();
    ASSERT_TRUE(renderer->BeginFrame());
    kScene.Draw(renderer);
    renderer->EndFrame();

    std::ostringstream kLog;
    for (const std::string& kLine : driver.Log())
        kLog << kLine << '\n';
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 4u);

    if (const char* pcWrite = std::getenv("TAMBER_WRITE_DRAW_LOG"); pcWrite && *pcWrite == '1')
    {
        std::ofstream(FixturePath()) << kLog.str();
        GTEST_SKIP() << "log written to " << FixturePath();
    }
    std::ifstream kFile(FixturePath());
    ASSERT_TRUE(kFile.good()) << FixturePath();
    std::stringstream kKept;
    kKept << kFile.rdbuf();
    EXPECT_EQ(kLog.str(), kKept.str());

    kScene.Purge(renderer);
}

// ---------------------------------------------------------------------------------------------
// The same scene on the OpenGL device, compared with golden/draw_scene.png (written with
// TAMBER_WRITE_GOLDEN=1; see make-golden-images).

namespace
{
class DrawSceneOnOpenGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k;
        k.m_uiWidth = 128;
        k.m_uiHeight = 96;
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
        k.m_kDeviceWindow = k.m_kFocusWindow = dx9test::Window(0x100);
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_IMMEDIATE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
        preparer = new drawtest::TestPreparer(renderer);
        renderer->SetTexturePreparer(preparer);
    }
    void TearDown() override
    {
        textures.clear();
        preparer = nullptr;
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
    }
    // A device texture whose levels hold a checker of two colours.
    NiTexture* Texture(uint32_t uiLevels, uint32_t uiA, uint32_t uiB)
    {
        textures.emplace_back(preparer->Make(uiLevels));
        auto* pkD3D = static_cast<IDirect3DTexture9*>(preparer->DeviceTexture(textures.back()));
        for (uint32_t l = 0; l < pkD3D->GetLevelCount(); ++l)
        {
            IDirect3DSurface9* pkLevel = nullptr;
            pkD3D->GetSurfaceLevel(l, &pkLevel);
            D3DSURFACE_DESC kDesc{};
            pkLevel->GetDesc(&kDesc);
            D3DLOCKED_RECT kLocked{};
            pkLevel->LockRect(&kLocked, nullptr, 0);
            for (uint32_t y = 0; y < kDesc.Height; ++y)
                for (uint32_t x = 0; x < kDesc.Width; ++x)
                {
                    const uint32_t uiTexel = ((x ^ y) & 1) ? uiA : uiB;
                    std::memcpy(static_cast<uint8_t*>(kLocked.pBits) + y * kLocked.Pitch + x * 4,
                                &uiTexel, 4);
                }
            pkLevel->UnlockRect();
            pkLevel->Release();
        }
        return textures.back();
    }

    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    drawtest::TestPreparer* preparer = nullptr;
    std::vector<NiPointer<NiTexture>> textures;
};
} // namespace

TEST_F(DrawSceneOnOpenGL, TheFrameMatchesTheGoldenImage)
{
    Scene kScene;
    NiTexture* pkBase = Texture(3, 0xFFE0C040, 0xFF4080E0);
    NiTexture* pkScreen = Texture(1, 0xFFFFFFFF, 0x80FF0000);
    kScene.Build(pkBase, pkScreen);

    renderer->SetBackgroundColor(NiColor(0.1f, 0.2f, 0.3f));
    ASSERT_TRUE(renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER));
    ASSERT_TRUE(renderer->SetCameraData(NiPoint3(0.5f, 1.0f, -4.0f), NiPoint3(0, 0, 1),
                                        NiPoint3(0, 1, 0), NiPoint3(1, 0, 0),
                                        ViewFrustum(-0.5f, 0.5f, 0.4f, -0.4f, 1.0f, 300.0f),
                                        NiRect<float>(0, 1, 1, 0), false));
    ASSERT_TRUE(renderer->BeginFrame());
    kScene.Draw(renderer);
    renderer->EndFrame();
    renderer->DisplayFrame();

    NiPixelDataPtr spShot = renderer->TakeScreenShot(nullptr);
    ASSERT_NE(spShot, nullptr);
    ASSERT_EQ(spShot->GetPixelStride(), 4u);
    const uint32_t uiWidth = spShot->GetWidth(0), uiHeight = spShot->GetHeight(0);
    std::vector<uint8_t> kRGB(size_t(uiWidth) * uiHeight * 3);
    for (size_t i = 0; i < size_t(uiWidth) * uiHeight; ++i)
        for (size_t c = 0; c < 3; ++c)
            kRGB[i * 3 + c] = spShot->GetPixels(0)[i * 4 + 2 - c];

    const std::string kGolden = std::string(TAMBER_TEST_DIR) + "/golden/draw_scene.png";
    png_image kImage{};
    kImage.version = PNG_IMAGE_VERSION;
    if (const char* pcWrite = std::getenv("TAMBER_WRITE_GOLDEN"); pcWrite && *pcWrite == '1')
    {
        kImage.width = uiWidth;
        kImage.height = uiHeight;
        kImage.format = PNG_FORMAT_RGB;
        ASSERT_TRUE(png_image_write_to_file(&kImage, kGolden.c_str(), 0, kRGB.data(), 0, nullptr));
    }
    else
    {
        ASSERT_TRUE(png_image_begin_read_from_file(&kImage, kGolden.c_str())) << kGolden;
        kImage.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> kExpected(PNG_IMAGE_SIZE(kImage));
        ASSERT_TRUE(png_image_finish_read(&kImage, nullptr, kExpected.data(), 0, nullptr));
        ASSERT_EQ(kImage.width, uiWidth);
        ASSERT_EQ(kImage.height, uiHeight);
        uint32_t uiWrong = 0;
        for (size_t i = 0; i < kRGB.size(); ++i)
            uiWrong += std::abs(int(kRGB[i]) - int(kExpected[i])) > 3;
        if (uiWrong)
        {
            png_image kOut{};
            kOut.version = PNG_IMAGE_VERSION;
            kOut.width = uiWidth;
            kOut.height = uiHeight;
            kOut.format = PNG_FORMAT_RGB;
            png_image_write_to_file(&kOut, "draw_scene_actual.png", 0, kRGB.data(), 0, nullptr);
        }
        EXPECT_EQ(uiWrong, 0u) << "see draw_scene_actual.png beside the test";
    }
    kScene.Purge(renderer);
}
