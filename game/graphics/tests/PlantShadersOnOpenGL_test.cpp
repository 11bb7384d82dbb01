// Trees in hardware wind and grass blades drawn on the headless OpenGL device through the
// shipped tree and grass shaders (data/shader, compiled at start-up as the application does):
// the wrapper binds them, the wind matrices bend the tree, the leaf cluster table spreads the
// leaves, the picking shaders draw the pick colour, and the grass follows "LightColor" and
// "AlphaBlend".
#include "game/environment/CSpeedTreeWrapper.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/ShaderHelper.h"
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/system/EngineMessageBox.h"
#include "platform/d3d9/OpenGLDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
using namespace graphicstest;
namespace fs = std::filesystem;

int PlantShadersSilentBox(const char*, const char*, uint32_t)
{
    return 0;
}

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
    uint32_t DifferentFrom(const PlantShot& other) const
    {
        uint32_t count = 0;
        for (uint32_t y = 0; y < kPlantShotSide; ++y)
            for (uint32_t x = 0; x < kPlantShotSide; ++x)
                count += At(x, y) != other.At(x, y);
        return count;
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
        RemoveTree("shader");
        oldBox = EngineMessageBox;
        EngineMessageBox = &PlantShadersSilentBox;
        oldMode = g_TreeWindMode;
        g_TreeWindMode = TreeWindHardware;
        CSpeedTreeWrapper::ResetSharedWind();
        fs::create_directories("shader");
        for (const auto& entry : fs::directory_iterator(TAMBER_SOURCE_DIR "/data/shader"))
            fs::copy_file(entry.path(), fs::path("shader") / entry.path().filename());

        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = RecordingRendererArguments();
        k.m_uiWidth = kPlantShotSide;
        k.m_uiHeight = kPlantShotSide;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_IMMEDIATE;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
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
        ShutDownRenderer(renderer);
        g_TreeWindMode = oldMode;
        CSpeedTreeWrapper::ResetSharedWind();
        EngineMessageBox = oldBox;
        RemoveTree("shader");
    }

    NiTexture* Texture(const std::string& title)
    {
        NiTexture* texture =
            NiSourceTexture::CreateFromFile((kPlantFolder + title + ".png").c_str(),
                                            TextureFormatPrefs(), false);
        EXPECT_NE(texture, nullptr) << title;
        return texture;
    }

    // The linden in hardware wind under a node with its bark (or leaf) and self-shadow maps.
    void GrowLinden(bool leaves)
    {
        tree = std::make_unique<CSpeedTreeWrapper>(0);
        ASSERT_TRUE(tree->LoadTree(kPlantFolder + "linden.spt"));
        ASSERT_TRUE(tree->Setup(1, -1.0f, -1.0f));
        scene = new NiNode;
        auto* texturing = new NiTexturingProperty;
        texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
        texturing->SetMap(NiTexturingProperty::BASE_INDEX,
                          new NiTexturingProperty::Map(
                              Texture(leaves ? "linden_leaves" : "linden_bark"),
                              NiTexturingProperty::WRAP_S_WRAP_T,
                              NiTexturingProperty::FILTER_BILERP, 0));
        SetPlantShaderMap(*texturing, 0, Texture("linden_shadow"));
        scene->AddProperty(texturing);
        auto* material = new NiMaterialProperty;
        material->SetAmbientColor(NiColor(1.0f, 1.0f, 1.0f));
        material->SetDiffuseColor(NiColor(1.0f, 1.0f, 1.0f));
        scene->AddProperty(material);
        scene->AttachChild(leaves ? tree->GetLeafGeometry() : tree->GetBranchGeometry());
        scene->Update(0.0f);
        scene->UpdateProperties();
        scene->UpdateEffects();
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

    // All four wind matrices moving the tree by `shift` along y, uploaded for the next pass.
    static void Blow(float shift)
    {
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, shift, 0, 1};
        for (uint32_t k = 0; k < 4; ++k)
            CSpeedTreeWrapper::SetWindMatrix(k, matrix);
        CSpeedTreeWrapper::UploadWindMatrices();
    }

    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    NiPointer<NiCamera> camera;
    NiNodePtr scene;
    std::unique_ptr<CSpeedTreeWrapper> tree;
    ETreeWindMode oldMode = TreeWindSoftware;
    decltype(EngineMessageBox) oldBox = nullptr;
};

TEST_F(PlantShadersOnOpenGL, BranchesBendWithTheWindMatricesAndPickInThePickColour)
{
    for (int32_t shader : {SHADER_BRANCH, SHADER_BRANCHNBT, SHADER_FROND, SHADER_LEAF,
                           SHADER_BRANCHPICK, SHADER_BRANCHNBTPICK, SHADER_FRONDPICK,
                           SHADER_LEAFPICK, SHADER_GRASS})
        ASSERT_NE(SHADERSYSTEM().GetShader(shader), nullptr)
            << CShaderSystemImpl::GetShaderName(shader);
    GrowLinden(false);
    if (HasFatalFailure())
        return;
    ASSERT_NE(tree->GetBranchLod(0), nullptr);
    EXPECT_EQ(tree->GetBranchLod(0)->GetShader(), SHADERSYSTEM().GetShader(SHADER_BRANCH));

    Blow(0.0f);
    const PlantShot still = Draw();
    ASSERT_NE(still.pixels, nullptr);
    EXPECT_GT(still.Covered(), 40u) << "the trunk and branches";
    // The trunk's foot (weight 0) stays where it is; the crown moves 600 units to the side.
    Blow(600.0f);
    const PlantShot blown = Draw();
    ASSERT_NE(blown.pixels, nullptr);
    EXPECT_GT(blown.DifferentFrom(still), 20u);
    Blow(0.0f);
    EXPECT_EQ(Draw().DifferentFrom(still), 0u) << "the same matrices, the same picture";

    // The picking shaders draw the tree in the pick colour alone.
    tree->UsePickingShaders(true);
    EXPECT_EQ(tree->GetBranchLod(0)->GetShader(), SHADERSYSTEM().GetShader(SHADER_BRANCHPICK));
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(NiD3DShaderFactory::UpdateGlobalShaderConstant("PickColor", sizeof(red), red));
    const PlantShot picked = Draw();
    ASSERT_NE(picked.pixels, nullptr);
    uint32_t redPixels = 0;
    for (uint32_t y = 0; y < kPlantShotSide; ++y)
        for (uint32_t x = 0; x < kPlantShotSide; ++x)
        {
            if (still.At(x, y) == 0x0000FFu)
                EXPECT_EQ(picked.At(x, y), 0x0000FFu) << x << ", " << y;
            redPixels += picked.At(x, y) == 0xFF0000u;
        }
    EXPECT_EQ(redPixels, still.Covered());
    EXPECT_EQ(LogText("error.log"), "");
}

TEST_F(PlantShadersOnOpenGL, LeavesSpreadFromTheirCentresByTheClusterTable)
{
    GrowLinden(true);
    if (HasFatalFailure())
        return;
    ASSERT_NE(tree->GetLeafLod(0), nullptr);
    EXPECT_EQ(tree->GetLeafLod(0)->GetShader(), SHADERSYSTEM().GetShader(SHADER_LEAF));
    Blow(0.0f);

    // Without a table every corner stays at its leaf's centre: nothing to see.
    const float zeros[4 * 192] = {};
    ASSERT_TRUE(
        NiD3DShaderFactory::UpdateGlobalShaderConstant("g_avLeafClusters", sizeof(zeros), zeros));
    const PlantShot bare = Draw();
    ASSERT_NE(bare.pixels, nullptr);
    EXPECT_EQ(bare.Covered(), 0u);

    tree->UploadLeafClusters();
    const PlantShot leafy = Draw();
    ASSERT_NE(leafy.pixels, nullptr);
    EXPECT_GT(leafy.Covered(), 100u);
    EXPECT_EQ(LogText("error.log"), "");
}

// A quad of grass in the middle of the frame, its atlas opaque, its vertex alpha zero.
TEST_F(PlantShadersOnOpenGL, GrassTakesTheLightColourAndFadesOnlyWhenBlending)
{
    NiShader* grass = SHADERSYSTEM().GetShader(SHADER_GRASS);
    ASSERT_NE(grass, nullptr);
    auto* points = new NiPoint3[4]{NiPoint3(0, -300, 200), NiPoint3(0, 300, 200),
                                   NiPoint3(0, 300, 750), NiPoint3(0, -300, 750)};
    auto* colors = new NiColorA[4]{NiColorA(1, 1, 1, 0), NiColorA(1, 1, 1, 0),
                                   NiColorA(1, 1, 1, 0), NiColorA(1, 1, 1, 0)};
    auto* uvs = new NiPoint2[4]{NiPoint2(0, 1), NiPoint2(1, 1), NiPoint2(1, 0), NiPoint2(0, 0)};
    auto* triangles = new uint16_t[12]{0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    NiPointer<NiTriShape> shape = new NiTriShape(
        new NiTriShapeData(4, points, nullptr, colors, uvs, 1, 0, 4, triangles));
    auto* texturing = new NiTexturingProperty;
    SetPlantShaderMap(*texturing, 0, Texture("linden_bark"));
    shape->AddProperty(texturing);
    shape->SetShader(grass);
    scene = new NiNode;
    scene->AttachChild(shape);
    scene->Update(0.0f);
    scene->UpdateProperties();
    scene->UpdateEffects();

    const uint8_t off = 0, on = 1;
    ASSERT_TRUE(NiD3DShaderFactory::UpdateGlobalShaderConstant("AlphaBlend", 1, &off));
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(NiD3DShaderFactory::UpdateGlobalShaderConstant("LightColor", sizeof(red), red));
    const PlantShot inRed = Draw();
    ASSERT_NE(inRed.pixels, nullptr);
    const uint32_t middle = inRed.At(32, 32);
    EXPECT_GT(middle >> 16, 0x20u);
    EXPECT_EQ(middle & 0xFFFFu, 0u) << std::hex << middle;

    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_TRUE(
        NiD3DShaderFactory::UpdateGlobalShaderConstant("LightColor", sizeof(green), green));
    const uint32_t inGreen = Draw().At(32, 32);
    EXPECT_GT((inGreen >> 8) & 0xFFu, 0x20u);
    EXPECT_EQ(inGreen & 0xFF00FFu, 0u) << std::hex << inGreen;

    // Blending, the vertex alpha of zero leaves the background as it was.
    ASSERT_TRUE(NiD3DShaderFactory::UpdateGlobalShaderConstant("AlphaBlend", 1, &on));
    EXPECT_EQ(Draw().At(32, 32), 0x0000FFu);
    EXPECT_EQ(LogText("error.log"), "");
}
} // namespace
