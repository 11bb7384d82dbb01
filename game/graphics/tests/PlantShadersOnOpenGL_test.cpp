// Trees in hardware wind and grass blades drawn on the headless OpenGL device through the
// shipped tree and grass shaders (data/shader, compiled at start-up as the application does):
// the wrapper and the grass bind them through the shader factory, which readies them, and the
// geometry is drawn through them.
#include "game/environment/CSpeedTreeWrapper.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/SpriteRepository.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/ShaderHelper.h"
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderInterface.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/ShaderFactory.h"
#include "engine/system/EngineMessageBox.h"
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/speedtree/CSpeedTreeRT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
using namespace graphicstest;
namespace fs = std::filesystem;

constexpr uint32_t kPlantShotSide = 64;
const std::string kPlantFolder = TAMBER_SOURCE_DIR "/data/cast/plant/";

// A shot's pixels as 0xRRGGBB, rows from the top.
struct PlantShot
{
    NiPixelDataPtr pixels;
    uint32_t At(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = pixels->GetPixels(0) + (size_t(y) * pixels->GetWidth(0) + x) * 4;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    // Pixels that differ from the cleared blue background.
    uint32_t Covered() const
    {
        uint32_t count = 0;
        for (uint32_t y = 0; y < kPlantShotSide; ++y)
            for (uint32_t x = 0; x < kPlantShotSide; ++x)
                count += At(x, y) != 0x0000FFu;
        return count;
    }
    // The mean column of the covered pixels and their mean brightness (0..255).
    void CoveredMean(float& column, float& brightness) const
    {
        double sumX = 0.0, sumLight = 0.0;
        uint32_t count = 0;
        for (uint32_t y = 0; y < kPlantShotSide; ++y)
            for (uint32_t x = 0; x < kPlantShotSide; ++x)
                if (const uint32_t c = At(x, y); c != 0x0000FFu)
                {
                    sumX += x;
                    sumLight += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
                    ++count;
                }
        column = count ? float(sumX / count) : 0.0f;
        brightness = count ? float(sumLight / (3.0 * count)) : 0.0f;
    }
};

void SetPlantShaderMap(NiTexturingProperty& texturing, uint32_t index, NiTexture* texture)
{
    auto* map = new NiTexturingProperty::ShaderMap;
    map->SetTexture(texture);
    map->m_uiID = index;
    texturing.SetShaderMap(index, map);
}

class PlantShadersOnOpenGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogs();
        oldBox = EngineMessageBox;
        EngineMessageBox = &graphicstest::SilentBox;
        oldMode = g_TreeWindMode;
        g_TreeWindMode = TreeWindHardware;
        CSpeedTreeWrapper::ResetSharedWind();
        CopyShippedShaders();

        driver.Install();
        renderer = graphicstest::CreateImmediateRenderer(kPlantShotSide, kPlantShotSide);
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
        // The game's converter brings the maps into the device's formats, as at start-up.
        previousConverter = NiImageConverter::GetImageConverter();
        NiImageConverter::SetImageConverter(new NiDevImageConverter);
        ShaderHelper helper;
        ASSERT_TRUE(helper.Initialize(""));
        ASSERT_TRUE(SHADERSYSTEM().Initialize());

        // Looking along +x at the origin from 2,500 units, z up: a 950-unit tree fills the
        // middle of the frame.
        camera = new NiCamera;
        camera->SetRenderer(renderer);
        Matrix33 rotation;
        rotation.SetCol(0, NiPoint3(1.0f, 0.0f, 0.0f));
        rotation.SetCol(1, NiPoint3(0.0f, 0.0f, 1.0f));
        rotation.SetCol(2, NiPoint3(0.0f, -1.0f, 0.0f));
        camera->SetRotate(rotation);
        camera->SetTranslate(NiPoint3(-2500.0f, 0.0f, 475.0f));
        camera->AssignFrustum(ViewFrustum(-0.3f, 0.3f, 0.3f, -0.3f, 10.0f, 10000.0f, false));
        camera->Update(0.0f);
    }
    void TearDown() override
    {
        tree.reset();
        scene = nullptr;
        camera = nullptr;
        SHADERSYSTEM().ReleaseShaders();
        NiImageConverter::SetImageConverter(previousConverter);
        previousConverter = nullptr;
        ShutDownRenderer(renderer);
        g_TreeWindMode = oldMode;
        CSpeedTreeWrapper::ResetSharedWind();
        EngineMessageBox = oldBox;
        RemoveTree("shader");
    }

    // An opaque white 8 x 8 texture without mipmaps.
    static NiTexture* White()
    {
        NiPixelData* pixels = new NiPixelData(8, 8, PixelFormatDesc::RGBA32());
        std::memset(pixels->GetPixels(0), 0xFF, 8 * 8 * 4);
        TextureFormatPrefs prefs;
        prefs.m_uiMipMapped = TextureFormatPrefs::NO;
        return NiSourceTexture::CreateFromPixelData(pixels, prefs);
    }

    // A 64 x 64 texture with mipmaps, as the resource table loads a tree's maps: white, of the
    // given alpha. The leaves are a few pixels wide here, so they are drawn from its small levels.
    static NiTexture* WhiteOfAlpha(uint8_t alpha)
    {
        NiPixelData* pixels = new NiPixelData(64, 64, PixelFormatDesc::RGBA32());
        std::memset(pixels->GetPixels(0), 0xFF, 64 * 64 * 4);
        for (uint32_t i = 0; i < 64 * 64; ++i)
            pixels->GetPixels(0)[4 * i + 3] = alpha;
        TextureFormatPrefs prefs;
        prefs.m_uiMipMapped = TextureFormatPrefs::YES;
        return NiSourceTexture::CreateFromPixelData(pixels, prefs);
    }

    // The linden in hardware wind under a node with white base and self-shadow maps: its
    // branches, leaves or fronds.
    void GrowLinden(bool leaves, NiTexture* base = nullptr)
    {
        GrowLindenPart(leaves ? CSpeedTreeWrapper::PART_LEAVES : CSpeedTreeWrapper::PART_BRANCHES,
                       base);
    }
    void GrowLindenPart(CSpeedTreeWrapper::EPart part, NiTexture* base = nullptr)
    {
        tree = std::make_unique<CSpeedTreeWrapper>(0);
        ASSERT_TRUE(tree->LoadTree(kPlantFolder + "linden.spt"));
        ASSERT_TRUE(tree->Setup(1, -1.0f, -1.0f));
        scene = new NiNode;
        auto* texturing = new NiTexturingProperty;
        texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
        texturing->SetMap(NiTexturingProperty::BASE_INDEX,
                          new NiTexturingProperty::Map(base ? base : White(),
                                                       NiTexturingProperty::WRAP_S_WRAP_T,
                                                       NiTexturingProperty::FILTER_BILERP, 0));
        SetPlantShaderMap(*texturing, 0, White());
        scene->AddProperty(texturing);
        auto* material = new NiMaterialProperty;
        material->SetAmbientColor(NiColor(1.0f, 1.0f, 1.0f));
        material->SetDiffuseColor(NiColor(1.0f, 1.0f, 1.0f));
        scene->AddProperty(material);
        scene->AttachChild(part == CSpeedTreeWrapper::PART_LEAVES    ? tree->GetLeafGeometry()
                           : part == CSpeedTreeWrapper::PART_FRONDS ? tree->GetFrondGeometry()
                                                                    : tree->GetBranchGeometry());
        scene->Update(0.0f);
        scene->UpdateProperties();
        scene->UpdateEffects();
    }

    // The library's camera as the plant system gives it (the direction towards the camera),
    // then one step of the tree, which shows its levels of detail.
    void LookFromTheCamera()
    {
        const float eye[3] = {-2500.0f, 0.0f, 475.0f};
        const float towards[3] = {-1.0f, 0.0f, 0.0f};
        CSpeedTreeRT::SetCamera(eye, towards);
        tree->Update(nullptr);
        scene->Update(0.0f);
    }

    PlantShot Draw()
    {
        renderer->SetBackgroundColor(NiColor(0.0f, 0.0f, 1.0f));
        camera->SetScene(scene);
        camera->ClearViewport(NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
        camera->Render();
        PlantShot shot{renderer->TakeScreenShot(nullptr)};
        EXPECT_NE(shot.pixels, nullptr);
        camera->SetScene(nullptr);
        return shot;
    }

    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    NiPointer<NiCamera> camera;
    NiNodePtr scene;
    std::unique_ptr<CSpeedTreeWrapper> tree;
    NiPointer<NiImageConverter> previousConverter;
    ETreeWindMode oldMode = TreeWindSoftware;
    decltype(EngineMessageBox) oldBox = nullptr;
};

TEST_F(PlantShadersOnOpenGL, TreesAreBoundToTheirShadersAndDrawnThroughThem)
{
    for (int32_t shader :
         {SHADER_BRANCH, SHADER_BRANCHNBT, SHADER_FROND, SHADER_LEAF, SHADER_BRANCHPICK,
          SHADER_BRANCHNBTPICK, SHADER_FRONDPICK, SHADER_LEAFPICK, SHADER_GRASS})
        ASSERT_NE(SHADERSYSTEM().GetShader(shader), nullptr)
            << CShaderSystemImpl::GetShaderName(shader);
    GrowLinden(false);
    if (HasFatalFailure())
        return;
    ASSERT_NE(tree->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0), nullptr);
    ASSERT_NE(tree->GetLod(CSpeedTreeWrapper::PART_LEAVES, 0), nullptr);
    EXPECT_EQ(tree->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0)->GetShader(),
              SHADERSYSTEM().GetShader(SHADER_BRANCH));
    EXPECT_EQ(tree->GetLod(CSpeedTreeWrapper::PART_LEAVES, 0)->GetShader(),
              SHADERSYSTEM().GetShader(SHADER_LEAF));
    for (int32_t shader : {SHADER_BRANCH, SHADER_LEAF})
    {
        auto* ready = NiDynamicCast(NiD3DShaderInterface, SHADERSYSTEM().GetShader(shader));
        ASSERT_NE(ready, nullptr);
        EXPECT_TRUE(ready->IsInitialized()) << CShaderSystemImpl::GetShaderName(shader);
    }

    CSpeedTreeWrapper::UploadWindMatrices();
    const PlantShot shot = Draw();
    ASSERT_NE(shot.pixels, nullptr);
    EXPECT_GT(shot.Covered(), 40u) << "the trunk and branches";
    EXPECT_EQ(LogText("error.log"), "");
}

TEST_F(PlantShadersOnOpenGL, GrassIsBoundToItsShaderAndDrawnThroughIt)
{
    NiShader* grass = SHADERSYSTEM().GetShader(SHADER_GRASS);
    ASSERT_NE(grass, nullptr);
    auto* points = new NiPoint3[4]{NiPoint3(0, -300, 200), NiPoint3(0, 300, 200),
                                   NiPoint3(0, 300, 750), NiPoint3(0, -300, 750)};
    auto* uvs = new NiPoint2[4]{NiPoint2(0, 1), NiPoint2(1, 1), NiPoint2(1, 0), NiPoint2(0, 0)};
    auto* triangles = new uint16_t[12]{0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    NiPointer<NiTriShape> shape =
        new NiTriShape(new NiTriShapeData(4, points, nullptr, nullptr, uvs, 1, 0, 4, triangles));
    auto* texturing = new NiTexturingProperty;
    SetPlantShaderMap(*texturing, 0, White());
    shape->AddProperty(texturing);
    // Alpha-tested blades carry no vertex colours: the layout fills them in.
    ASSERT_TRUE(ShaderFactory::AssignShader(shape, grass));
    EXPECT_EQ(shape->GetShader(), grass);
    scene = new NiNode;
    scene->AttachChild(shape);
    scene->Update(0.0f);
    scene->UpdateProperties();
    scene->UpdateEffects();

    const PlantShot shot = Draw();
    ASSERT_NE(shot.pixels, nullptr);
    EXPECT_NE(shot.At(32, 32), 0x0000FFu) << "the quad in the middle";
    EXPECT_EQ(shot.At(1, 1), 0x0000FFu) << "the background in the corner";
    EXPECT_EQ(LogText("error.log"), "");
}

// The plant system gives the library the direction towards the camera; the leaves turned
// by it face the camera, so the fixed pipeline does not cull them as back faces.
TEST_F(PlantShadersOnOpenGL, SoftwareWindLeavesFaceTheCamera)
{
    g_TreeWindMode = TreeWindSoftware;
    CSpeedTreeWrapper::ResetSharedWind();
    // Alpha 0 and 60 lie below the leaves' reference: those leaves are cut out.
    for (uint8_t alpha : {uint8_t(255), uint8_t(120), uint8_t(0), uint8_t(60)})
    {
        SCOPED_TRACE(int(alpha));
        GrowLinden(true, WhiteOfAlpha(alpha));
        if (HasFatalFailure())
            return;
        LookFromTheCamera();
        ASSERT_NE(tree->GetLod(CSpeedTreeWrapper::PART_LEAVES, 0), nullptr);
        EXPECT_EQ(tree->GetLod(CSpeedTreeWrapper::PART_LEAVES, 0)->GetShader(), nullptr)
            << "the fixed pipeline";
        const PlantShot shot = Draw();
        ASSERT_NE(shot.pixels, nullptr);
        if (alpha >= 84)
            EXPECT_GT(shot.Covered(), 40u) << "the crown's leaves";
        else
            EXPECT_EQ(shot.Covered(), 0u) << "cut by the alpha test";
    }
    EXPECT_EQ(LogText("error.log"), "");
}

// Hardware wind on the device: branches and leaves drawn through their shaders come out lit
// from their white maps, not black; the wind matrices bend the crown (a matrix that moves every
// vertex sideways moves the picture), and the leaf table spreads each leaf around its centre.
TEST_F(PlantShadersOnOpenGL, HardwareWindDrawsLitTreesThatTheWindMatricesBend)
{
    // A fresh tree seen from the camera, with the wind at rest.
    const auto growAtRest = [this](bool leaves)
    {
        CSpeedTreeWrapper::ResetSharedWind();
        GrowLinden(leaves);
        if (HasFatalFailure())
            return false;
        LookFromTheCamera();
        CSpeedTreeWrapper::UploadWindMatrices();
        return true;
    };
    for (const bool leaves : {false, true})
    {
        SCOPED_TRACE(leaves ? "leaves" : "branches");
        if (!growAtRest(leaves))
            return;
        tree->UploadLeafClusters();
        const PlantShot still = Draw();
        ASSERT_NE(still.pixels, nullptr);
        float stillColumn = 0.0f, stillLight = 0.0f;
        still.CoveredMean(stillColumn, stillLight);
        EXPECT_GT(still.Covered(), leaves ? 200u : 40u);
        EXPECT_GT(stillLight, 60.0f) << "lit, not black";

        // Every matrix moves the tree 800 units along -y: to the right of this camera.
        float aside[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -800.0f, 0, 1};
        for (uint32_t k = 0; k < 4; ++k)
            CSpeedTreeWrapper::SetWindMatrix(k, aside);
        CSpeedTreeWrapper::UploadWindMatrices();
        tree->UploadLeafClusters();
        const PlantShot blown = Draw();
        ASSERT_NE(blown.pixels, nullptr);
        float blownColumn = 0.0f, blownLight = 0.0f;
        blown.CoveredMean(blownColumn, blownLight);
        EXPECT_GT(std::abs(blownColumn - stillColumn), 3.0f) << "the wind moves the crown";
    }
    // Without the leaf table every corner sits at its leaf's centre: nothing is covered.
    if (!growAtRest(true))
        return;
    const std::vector<float> zeros(192 * 4, 0.0f);
    ASSERT_TRUE(NiD3DShaderFactory::UpdateGlobalShaderConstant(
        "g_avLeafClusters", uint32_t(zeros.size() * sizeof(float)), zeros.data()));
    const PlantShot collapsed = Draw();
    ASSERT_NE(collapsed.pixels, nullptr);
    EXPECT_LT(collapsed.Covered(), 10u) << "leaves of no size";
    EXPECT_EQ(LogText("error.log"), "");
}

// Hardware-wind fronds are drawn through the Frond shader, cover what the fixed pipeline covers
// of the same fronds in software wind at rest, and stay drawn frame after frame while the
// graphic object's tree update marks the wind-animated geometries changed.
TEST_F(PlantShadersOnOpenGL, HardwareWindFrondsStayDrawnFrameAfterFrame)
{
    GrowLindenPart(CSpeedTreeWrapper::PART_FRONDS);
    if (HasFatalFailure())
        return;
    LookFromTheCamera();
    CSpeedTreeWrapper::UploadWindMatrices();
    NiGeometry* fronds = tree->GetLod(CSpeedTreeWrapper::PART_FRONDS, 0);
    ASSERT_NE(fronds, nullptr);
    EXPECT_EQ(fronds->GetShader(), SHADERSYSTEM().GetShader(SHADER_FROND));
    const PlantShot first = Draw();
    ASSERT_NE(first.pixels, nullptr);
    EXPECT_GT(first.Covered(), 40u) << "the fronds";
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        // What the graphic object's tree update does every frame.
        std::vector<NiGeometry*> windy;
        tree->GetWindGeometries(windy);
        for (NiGeometry* geometry : windy)
            geometry->GetModelData()->FlagAsChanged(NiGeometryData::DIRTY_MASK);
        const PlantShot shot = Draw();
        ASSERT_NE(shot.pixels, nullptr);
        EXPECT_EQ(shot.Covered(), first.Covered());
    }

    g_TreeWindMode = TreeWindSoftware;
    CSpeedTreeWrapper::ResetSharedWind();
    GrowLindenPart(CSpeedTreeWrapper::PART_FRONDS);
    if (HasFatalFailure())
        return;
    LookFromTheCamera();
    EXPECT_EQ(tree->GetLod(CSpeedTreeWrapper::PART_FRONDS, 0)->GetShader(), nullptr);
    const PlantShot fixed = Draw();
    ASSERT_NE(fixed.pixels, nullptr);
    EXPECT_EQ(fixed.Covered(), first.Covered()) << "the same fronds in software wind";
    EXPECT_EQ(LogText("error.log"), "");
}
// Object billboards of a white sprite, 400 units square and facing the camera 2,500 units away,
// drawn through the lit and unlit sprite shaders: squares of about 17 pixels. A frame with
// fewer quads than the one before shows only its own: the page's shape draws its active quads,
// not what the shared vertex buffer still holds of the frame before.
TEST_F(PlantShadersOnOpenGL, ObjectBillboardsAreDrawnAsCameraFacingSquares)
{
    struct Bounds
    {
        uint32_t left = kPlantShotSide, right = 0, top = kPlantShotSide, bottom = 0;
    };
    for (uint32_t shader : {17u, 18u})
    {
        SCOPED_TRACE(shader);
        SpriteRepository repository;
        ASSERT_TRUE(repository.IsReady());
        auto set = std::make_unique<SpriteTextureSet>();
        set->type = 1;
        set->shaderIndex = shader;
        set->spriteSize = 8;
        set->stages = 1;
        set->variations = 1;
        set->textures.push_back(White());
        repository.AdoptTextureSet(std::move(set));
        repository.AddSpriteInfo({"linden", "plant", 0, 0, 0, 0, 0, 8, 400.0f});
        CBillboardSystem billboards(&repository);
        ASSERT_TRUE(billboards.CreateBatches(nullptr));
        ASSERT_TRUE(billboards.AddObjectBillboard(1, "linden", "plant"));
        ASSERT_TRUE(billboards.AddObjectBillboard(2, "linden", "plant"));
        const CBillboardSystem::BillboardBatch* batch = billboards.GetBatch(0, 0);
        ASSERT_NE(batch, nullptr);
        // Two billboards 600 units apart, then only the first (to the right of the middle).
        for (uint32_t shown : {2u, 1u})
        {
            SCOPED_TRACE(shown);
            billboards.ResetBatches();
            for (uint32_t id = 1; id <= shown; ++id)
                billboards.DrawObjectBillboard(
                    id, NiPoint3(0.0f, id == 1 ? -300.0f : 300.0f, 275.0f),
                    camera->GetWorldLocation(), 0, 1.0f, 1.0f, 1.0f, 1.0f);
            billboards.UpdateBounds(camera);
            scene = new NiNode;
            scene->AttachChild(batch->shape);
            scene->Update(0.0f);
            scene->UpdateProperties();
            scene->UpdateEffects();
            const PlantShot shot = Draw();
            scene->DetachChild(batch->shape);
            scene = nullptr;
            Bounds right, left; // the halves of the frame
            for (uint32_t y = 0; y < kPlantShotSide; ++y)
                for (uint32_t x = 0; x < kPlantShotSide; ++x)
                    if (shot.At(x, y) != 0x0000FFu)
                    {
                        Bounds& b = x >= kPlantShotSide / 2 ? right : left;
                        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
                    }
            // 400 of the 1,500 units the frame spans at that distance: 17 of its 64 pixels,
            // 13 pixels off the middle.
            EXPECT_NEAR(float(shot.Covered()), float(shown) * 17.0f * 17.0f, float(shown) * 40.0f);
            EXPECT_NEAR(float(right.right - right.left + 1), 17.0f, 2.0f);
            EXPECT_NEAR(float(right.bottom - right.top + 1), 17.0f, 2.0f);
            EXPECT_NEAR(float(right.left + right.right) * 0.5f, 31.5f + 12.8f, 1.5f);
            EXPECT_NEAR(float(right.top + right.bottom) * 0.5f, 31.5f, 1.5f);
            if (shown == 2)
                EXPECT_NEAR(float(left.left + left.right) * 0.5f, 31.5f - 12.8f, 1.5f);
            else
                EXPECT_EQ(left.right, 0u) << "nothing left of the middle";
        }
    }
}
} // namespace
