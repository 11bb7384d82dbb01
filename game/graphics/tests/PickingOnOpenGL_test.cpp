// One real frame picked on the headless OpenGL device: the game's picking text shaders
// (data/shader) compiled at start-up as the application does, a graphic object in front of the
// master camera drawn into the pick target in its id colour and found again under the centre;
// the same for a model whose geometry has no skin (the sample cast's cards).
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/ColorPicker.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/ShaderHelper.h"
#include "game/graphics/tests/GraphicsTestSupport.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

#include "engine/animation/KFMTool.h"
#include "engine/dx9/NiD3DShaderInterface.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/system/EngineMessageBox.h"
#include "platform/d3d9/OpenGLDevice.h"

#include <filesystem>

namespace
{
using namespace graphicstest;
namespace fs = std::filesystem;

class PickingOnOpenGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogs();
        RemoveTree("cast");
        oldBox = EngineMessageBox;
        EngineMessageBox = &graphicstest::SilentBox;
        CopyShippedShaders();

        driver.Install();
        renderer = graphicstest::CreateImmediateRenderer(64, 64);
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();

        // A wide triangle pair in the y-z plane, seen from either side.
        auto* points = new NiPoint3[3]{NiPoint3(0, -5000, -5000), NiPoint3(0, 5000, -5000),
                                       NiPoint3(0, 0, 5000)};
        auto* triangles = new uint16_t[6]{0, 1, 2, 0, 2, 1};
        NiPointer<NiTriShape> shape = new NiTriShape(
            new NiTriShapeData(3, points, nullptr, nullptr, nullptr, 0, 0, 2, triangles));
        shape->AddProperty(new NiMaterialProperty);
        NiNodePtr root = new NiNode;
        root->AttachChild(shape);
        ASSERT_TRUE(SaveScene("cast/props/wall.nif", {root}));
        // The same wall as a model: a card with no skin, as tools/castbuild makes them.
        root->SetName("Root");
        ASSERT_TRUE(SaveScene("cast/animal/card_mdl.nif", {root}));
        KFMToolPtr tool = new KFMTool;
        tool->SetModelPath("card_mdl.nif");
        tool->SetModelRoot("Root");
        ASSERT_EQ(tool->SaveFile("cast/animal/card.kfm", true), KFMTool::Success);
        GRAPHICDATA().AddRootFolder("cast");
        ASSERT_TRUE(GRAPHICDATA().Initialize());

        GAMEOBJECTMANAGER().Reset();
        CAMERASYSTEM().RemoveAllCameras();
        auto camera = std::make_shared<GameObject>("master", "camera", false);
        camera->SetId(1);
        camera->AddBoolVariable("camera", true);
        camera->AddFloatVariable("zoom", 1.0f);
        camera->AddFloatVariable("aspect", 1.0f);
        camera->AddFloatVariable("nearplane", 10.0f);
        camera->AddFloatVariable("farplane", 10000.0f);
        GAMEOBJECTMANAGER().AddObject(camera);
        ASSERT_TRUE(CAMERASYSTEM().AddCamera(camera));
        CAMERASYSTEM().SetMaster(1);
    }
    void TearDown() override
    {
        system.RemoveAllObjects();
        system.ReleaseCaptures();
        CAMERASYSTEM().RemoveAllCameras();
        CAMERASYSTEM().SetMaster(0);
        GAMEOBJECTMANAGER().Reset();
        SHADERSYSTEM().ReleaseShaders();
        GRAPHICDATA().ClearAll();
        ShutDownRenderer(renderer);
        EngineMessageBox = oldBox;
        RemoveTree("shader");
        RemoveTree("cast");
    }

    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    GraphicSystemImpl system;
    decltype(EngineMessageBox) oldBox = nullptr;
};

TEST_F(PickingOnOpenGL, TheShadersCompileAndTheObjectUnderTheCentreIsFound)
{
    ShaderHelper helper;
    ASSERT_TRUE(helper.Initialize(""));
    ASSERT_TRUE(SHADERSYSTEM().Initialize());
    for (int32_t shader : {SHADER_SKINNEDPICKING, SHADER_UNSKINNEDPICKING, SHADER_PICKGROUNDTILE})
        EXPECT_NE(SHADERSYSTEM().GetShader(shader), nullptr)
            << CShaderSystemImpl::GetShaderName(shader);
    ASSERT_TRUE(system.CreateColorPicker());
    ASSERT_TRUE(system.GetColorPicker()->HasTargets());

    // A scene file drawn with the rigid picking shader, and a model, whose objects draw with the
    // skinning shaders, with rigid geometry only: its parts take the rigid picking shader too.
    struct Case
    {
        const char* folder;
        const char* name;
        uint32_t id;
    };
    for (const Case& c : {Case{"props", "wall", 20}, Case{"animal", "card", 21}})
    {
        SCOPED_TRACE(c.name);
        auto object = std::make_shared<GameObject>(c.name, c.folder, false);
        object->SetId(c.id);
        if (bool* graphicVariable = object->FindBoolVariableByName("graphic"))
            *graphicVariable = true;
        else
            ASSERT_TRUE(object->AddBoolVariable("graphic", true));
        GAMEOBJECTMANAGER().AddObject(object);
        ASSERT_TRUE(system.AddObject(object));
        GraphicObject* graphic = system.GetGraphicObject(c.id);
        ASSERT_NE(graphic, nullptr);
        ASSERT_NE(graphic->GetRoot(), nullptr);
        graphic->GetRoot()->SetTranslate(NiPoint3(500.0f, 0.0f, 0.0f));
        graphic->GetRoot()->Update(0.0f);

        EXPECT_EQ(system.PickObject(32, 32), c.id);
        EXPECT_EQ(system.PickObject(2, 60), c.id);
        // With its shape hidden nothing is drawn: the cleared background names no object.
        graphic->GetRoot()->GetChildAt(0)->SetAppCulled(true);
        EXPECT_EQ(system.PickObject(32, 32), 0u);
        system.RemoveObject(c.id);
        GAMEOBJECTMANAGER().DestroyObject(c.id);
    }
    // Every picking shader was made ready with its programs, the skinned one included.
    for (int32_t shader : {SHADER_SKINNEDPICKING, SHADER_UNSKINNEDPICKING, SHADER_PICKGROUNDTILE})
    {
        auto* ready = NiDynamicCast(NiD3DShaderInterface, SHADERSYSTEM().GetShader(shader));
        ASSERT_NE(ready, nullptr);
        EXPECT_TRUE(ready->IsInitialized()) << CShaderSystemImpl::GetShaderName(shader);
        EXPECT_TRUE(ready->AllPassesHaveVertexShader()) << CShaderSystemImpl::GetShaderName(shader);
        EXPECT_TRUE(ready->AllPassesHavePixelShader()) << CShaderSystemImpl::GetShaderName(shader);
    }
    EXPECT_EQ(LogText("error.log"), "");
}
} // namespace
