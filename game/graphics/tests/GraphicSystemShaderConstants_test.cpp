/*
 * Checks what SetFrameShaderConstants writes into the global shader constants in its two uses:
 * without an object it sets the light and camera constants, with an object it sets that object's
 * fade, depth and texture weight. The fixture registers the constants with a marker value; a test
 * then prepares lights, fog, water or an object description, makes the call and reads the floats
 * back by name. A constant still holding the marker was left alone by the call. The systems
 * involved are shared between tests, so the fixture returns them to a known state afterwards.
 */
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/NiCamera.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/world/GameObjectManager.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kConstants[] = {"LightDir", "LightAmbient", "LightDiffuse", "LightSpecular",
                                  "CamPos",   "AnimalDepth",  "LayerLerpFac", "AlphaFac"};
// None of the expected results is negative, so reading -7 back means that the call did not write
// the constant.
constexpr float kUnset = -7.0f;

// The global constants registered as loaded shaders would declare them, each holding kUnset.
class ShaderConstantsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::array<float, 4> unset = {kUnset, kUnset, kUnset, kUnset};
        for (const char* name : kConstants)
            ASSERT_TRUE(NiD3DShaderFactory::RegisterGlobalShaderConstant(name, 1, sizeof unset,
                                                                         unset.data()));
        // Fog weakens the specular light and the deep sea switch governs AnimalDepth, so both need
        // a known start value.
        WEATHERSYSTEM().SetFogIntensity(0.0f);
        GROUNDVIEWER().m_DeepSeaEffectEnabled = false;
    }
    void TearDown() override
    {
        for (const char* name : kConstants)
            NiD3DShaderFactory::ReleaseGlobalShaderConstant(name);
        LIGHTSYSTEM().Terminate();
        GAMEOBJECTMANAGER().Reset();
        DATA() = ObjectDefinitionStore();
        graphicstest::RemoveTree("constantobjects");
        WEATHERSYSTEM().SetFogIntensity(0.0f);
        GROUNDVIEWER().m_DeepSeaEffectEnabled = false;
    }

    // The constant's four (or one) floats.
    static std::vector<float> Value(const char* name)
    {
        // Gives an empty vector for a name that is not registered, so indexing the result relies
        // on SetUp having registered it. The floats are copied out, and a later call does not
        // change a vector already returned.
        uint32_t size = 0;
        const void* data = nullptr;
        if (!NiD3DShaderFactory::GetGlobalShaderConstant(name, size, data))
            return {};
        // The size is in bytes: the 16 registered in SetUp give 4 floats.
        std::vector<float> values(size / sizeof(float));
        std::memcpy(values.data(), data, values.size() * sizeof(float));
        return values;
    }

    // A master light with the given dimmer, white ambient and specular and a grey diffuse.
    static void UseMasterLight(const std::string& dimmer)
    {
        // The type file tells the store how to parse each key of master.ini, so both must be on
        // disk before Init reads the folder.
        graphicstest::WriteFile("constantobjects/datatypes.ini",
                                "light=bool\nambient=nicolor\ndiffuse=nicolor\nspecular=nicolor\n"
                                "dimmer=float\nstartdirection=float\n");
        graphicstest::WriteFile("constantobjects/light/master.ini",
                                "light = 1\nambient = 1, 1, 1\ndiffuse = 0.5, 0.25, 0\n"
                                "specular = 1, 1, 1\nstartdirection = 0\ndimmer = " +
                                    dimmer + "\n");
        DATA() = ObjectDefinitionStore(graphicstest::WorkFolder());
        DATA().AddObjectDirectory("constantobjects");
        DATA().AddDataTypeDirectory("constantobjects");
        ASSERT_TRUE(DATA().Init());
        ASSERT_TRUE(LIGHTSYSTEM().Initialize());
    }
};

TEST_F(ShaderConstantsTest, FrameConstantsCarryTheMasterLightAndTheCamera)
{
    UseMasterLight("2");
    // With dimmer 2 the diffuse is 0.5 * 2 = 1 and 0.25 * 2 = 0.5; fog that also scaled it would
    // halve both.
    WEATHERSYSTEM().SetFogIntensity(0.5f);
    NiPointer<NiCamera> camera = new NiCamera();
    camera->SetTranslate(NiPoint3{1.0f, 2.0f, 3.0f});
    camera->Update(0.0f);

    GRAPHICSYSTEM().SetFrameShaderConstants(camera, nullptr);
    // Specular: intensity squared times (1 - fog) = 2; ambient and diffuse: intensity.
    EXPECT_EQ(Value("LightSpecular"), (std::vector<float>{2.0f, 2.0f, 2.0f, 1.0f}));
    EXPECT_EQ(Value("LightAmbient"), (std::vector<float>{2.0f, 2.0f, 2.0f, 1.0f}));
    EXPECT_EQ(Value("LightDiffuse"), (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
    // A start direction of 0 points the light along the positive x axis.
    const std::vector<float> direction = Value("LightDir");
    ASSERT_EQ(direction.size(), 4u);
    EXPECT_NEAR(direction[0], 1.0f, 1e-6f);
    EXPECT_NEAR(direction[1], 0.0f, 1e-6f);
    EXPECT_EQ(direction[3], 1.0f);
    EXPECT_EQ(Value("CamPos"), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
    // The object constants are not touched by the frame call.
    EXPECT_EQ(Value("AlphaFac")[0], kUnset);

    // Without a camera the camera position keeps its last value.
    camera->SetTranslate(NiPoint3{9.0f, 9.0f, 9.0f});
    // The camera is moved so that a call still reading it would show 9 instead of the old
    // position.
    camera->Update(0.0f);
    GRAPHICSYSTEM().SetFrameShaderConstants(nullptr, nullptr);
    EXPECT_EQ(Value("CamPos"), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
}

// The factor is (cull - distance) / (cull / 5), held between 0 and 1. At 90 of 100 it is 10 / 20 =
// 0.5, at 10 it is 4.5 and becomes 1, at 150 it is -2.5 and becomes 0.
TEST_F(ShaderConstantsTest, AlphaFadesOverTheLastFifthOfTheCullDistance)
{
    struct Case
    {
        float distance, expected;
    };
    const Case cases[] = {
        {90.0f, 0.5f}, {80.0f, 1.0f}, {10.0f, 1.0f}, {100.0f, 0.0f}, {150.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        ShaderConstantObject object;
        object.kind = 2;
        object.cameraDistance = c.distance;
        object.cullDistance = 100.0f;
        GRAPHICSYSTEM().SetFrameShaderConstants(nullptr, &object);
        ASSERT_EQ(Value("AlphaFac").size(), 4u);
        EXPECT_NEAR(Value("AlphaFac")[0], c.expected, 1e-5f);
    }
    // Only animated models set their depth and layer constants.
    EXPECT_EQ(Value("AnimalDepth")[0], kUnset);
    EXPECT_EQ(Value("LayerLerpFac")[0], kUnset);
    EXPECT_EQ(Value("LightDir")[0], kUnset);
}

TEST_F(ShaderConstantsTest, AnimatedModelsSetTheirDepthAndTextureWeight)
{
    ShaderConstantObject model;
    model.kind = 6;
    model.textureWeight = 0.75f;
    model.cameraDistance = 1.0f;
    model.cullDistance = 100.0f;
    // The effect is switched on so that the zero depth below comes from the lack of water and not
    // from the switch.
    GROUNDVIEWER().m_DeepSeaEffectEnabled = true;
    // Far off the map there is no water above the model.
    model.x = -1.0e6f;
    GRAPHICSYSTEM().SetFrameShaderConstants(nullptr, &model);
    EXPECT_EQ(Value("AnimalDepth")[0], 0.0f);
    EXPECT_EQ(Value("LayerLerpFac")[0], 0.75f);
    EXPECT_EQ(Value("AlphaFac")[0], 1.0f);
}

// The depth is (surface - z - 2 * halfHeight) * factor, held between 0 and 1, and it is 0 when the
// cell has no volume, whatever its surface says.
TEST_F(ShaderConstantsTest, DeepSeaDepthFollowsTheWaterAboveTheModel)
{
    DATA() = ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/world/tests/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
    gametest::UseGroundCastFolder(graphicstest::WorkFolder());
    World& world = WORLD();
    ASSERT_TRUE(world.Initialize(1, 9, 200.0f));
    std::shared_ptr<WaterSimulation> water = world.GetWaterSimulation();
    ASSERT_TRUE(water);

    ShaderConstantObject model;
    model.kind = 6;
    model.halfHeight = 1.0f;
    model.cullDistance = 100.0f;
    model.x = 100.0f;
    model.y = 100.0f;
    const int32_t cell = world.GetCellIndexAt(model.x, model.y);
    // A negative index would turn into a huge one in the size_t casts below.
    ASSERT_GE(cell, 0);
    GROUNDVIEWER().m_DeepSeaEffectEnabled = true;
    GROUNDVIEWER().m_DeepSeaFactor = 0.1f;

    struct Case
    {
        float volume, surface, z, expected;
    };
    // With factor 0.1 the third row gives (50 - 2) * 0.1 = 4.8, cut to 1, and the last gives 1 - 2
    // = -1, raised to 0.
    const Case cases[] = {
        {0.0f, 50.0f, 0.0f, 0.0f}, // dry ground
        {5.0f, 7.0f, 0.0f, 0.5f},  // depth 7 - height 2 = 5, scaled
        {5.0f, 50.0f, 0.0f, 1.0f}, // clamped
        {5.0f, 1.0f, 0.0f, 0.0f},  // water shallower than the model
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.surface);
        WaterCell& waterCell = water->GetCells()[static_cast<size_t>(cell)];
        waterCell.volume = c.volume;
        waterCell.surface = c.surface;
        model.z = c.z;
        GRAPHICSYSTEM().SetFrameShaderConstants(nullptr, &model);
        EXPECT_NEAR(Value("AnimalDepth")[0], c.expected, 1e-5f);
    }
    // TearDown resets the deep sea switch but neither the water cell nor the factor, so this test
    // puts them back itself.
    water->GetCells()[static_cast<size_t>(cell)].volume = 0.0f;
    GROUNDVIEWER().m_DeepSeaFactor = 1.0f;
    GAMEOBJECTMANAGER().DestroyAllObjects();
}
} // namespace
