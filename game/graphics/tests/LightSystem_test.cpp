#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "engine/main/NiDirectionalLight.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiSpotLight.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
constexpr float kLightSystemPi = 3.14159265358979f;

// Reads the object definitions of one folder below root afresh, with no objects filed.
bool ReadDefinitions(const std::string& root, const std::string& folder)
{
    DATA() = ObjectDefinitionStore(root);
    DATA().AddObjectDirectory(folder);
    DATA().AddDataTypeDirectory(folder);
    const bool read = DATA().Init();
    GAMEOBJECTMANAGER().Reset();
    return read;
}

// An object tree "lightobjects" with the light folder's items:
//   master  the master light (directional; start direction -90, pitch 0)
//   lamp    ATTENUATION and ROTATION: a point light
//   spot    SPOTANGLE and ATTENUATION: a spot light
//   dark    no LIGHT: no light
class LightSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using graphicstest::WriteFile;
        WriteFile("lightobjects/datatypes.ini",
                  "light=bool\nattenuation=vec3float\nspotangle=float\nspotexponent=float\n"
                  "startdirection=float\nstartpitch=float\nambient=nicolor\ndiffuse=nicolor\n"
                  "specular=nicolor\ndimmer=float\n");
        WriteFile("lightobjects/light/master.ini",
                  "light = 1\nstartdirection = -90\nstartpitch = 0\nambient = 0.1, 0.2, 0.3\n"
                  "diffuse = 0.4, 0.5, 0.6\nspecular = 0.7, 0.8, 0.9\ndimmer = 0.5\n");
        WriteFile("lightobjects/light/lamp.ini",
                  "light = 1\nattenuation = 1, 0.5, 0.25\nstartdirection = 45\n");
        WriteFile("lightobjects/light/spot.ini",
                  "light = 1\nattenuation = 1, 0, 0\nspotangle = 0.5\nspotexponent = 2\n");
        WriteFile("lightobjects/light/dark.ini", "startdirection = 10\n");
        ASSERT_TRUE(ReadDefinitions(graphicstest::WorkFolder(), "lightobjects"));
    }
    void TearDown() override
    {
        LIGHTSYSTEM().Terminate();
        GAMEOBJECTMANAGER().Reset();
        DATA() = ObjectDefinitionStore();
        graphicstest::RemoveTree("lightobjects");
    }

    // The filed object of the item, or null.
    static std::shared_ptr<GameObject> Find(const std::string& name)
    {
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            if (object->GetName() == name)
                return object;
        return nullptr;
    }

    // An unfiled object with LIGHT and the given variables.
    static std::shared_ptr<GameObject> LightObject(uint32_t id)
    {
        auto object = std::make_shared<GameObject>();
        object->SetId(id);
        object->AddBoolVariable("light", true);
        return object;
    }
};

TEST_F(LightSystemTest, InitializeBuildsTheMasterAndEveryLightObject)
{
    LightSystemImpl& lights = LIGHTSYSTEM();
    ASSERT_TRUE(lights.Initialize());

    const std::shared_ptr<GameObject> master = lights.GetMasterLight();
    ASSERT_TRUE(master);
    EXPECT_EQ(master->GetName(), "master");
    EXPECT_EQ(master->GetFolder(), "light");
    EXPECT_EQ(master->GetId(), 0u);
    EXPECT_FALSE(Find("master"));
    ASSERT_TRUE(lights.GetMasterLightNode());
    EXPECT_TRUE(NiIsKindOf(NiDirectionalLight, lights.GetMasterLightNode()));

    const std::shared_ptr<GameObject> lamp = Find("lamp");
    const std::shared_ptr<GameObject> spot = Find("spot");
    const std::shared_ptr<GameObject> dark = Find("dark");
    ASSERT_TRUE(lamp && spot && dark);
    EXPECT_EQ(lights.GetCount(), 2u);
    // Both ATTENUATION and ROTATION: a point light, not a spot light.
    NiLight* lampLight = lights.GetLight(lamp->GetId());
    ASSERT_TRUE(lampLight);
    EXPECT_EQ(lampLight->GetEffectType(), NiDynamicEffect::POINT_LIGHT);
    NiLight* spotLight = lights.GetLight(spot->GetId());
    ASSERT_TRUE(spotLight);
    EXPECT_EQ(spotLight->GetEffectType(), NiDynamicEffect::SPOT_LIGHT);
    EXPECT_FLOAT_EQ(static_cast<NiSpotLight*>(spotLight)->GetSpotExponent(), 2.0f);
    EXPECT_FALSE(lights.GetLight(dark->GetId()));

    // Light objects are lifted out of sight; the dark one keeps its place and rotation.
    bool found = false;
    EXPECT_EQ(master->FindVec3Variable(TRANSLATION, found).z, 100000.0f);
    EXPECT_EQ(lamp->FindVec3Variable(TRANSLATION, found).z, 100000.0f);
    EXPECT_EQ(spot->FindVec3Variable(TRANSLATION, found).z, 100000.0f);
    EXPECT_EQ(dark->FindVec3Variable(TRANSLATION, found).z, 0.0f);
    EXPECT_EQ(dark->FindVec3Variable(ROTATION, found).z, 0.0f);
    EXPECT_NEAR(lamp->FindVec3Variable(ROTATION, found).z, kLightSystemPi / 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(static_cast<NiPointLight*>(lampLight)->GetLinearAttenuation(), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<NiPointLight*>(lampLight)->GetQuadraticAttenuation(), 0.25f);
}

TEST_F(LightSystemTest, TheMasterValuesFollowTheMasterObject)
{
    LightSystemImpl& lights = LIGHTSYSTEM();
    ASSERT_TRUE(lights.Initialize());
    const std::shared_ptr<GameObject> master = lights.GetMasterLight();
    ASSERT_TRUE(master);

    bool found = false;
    // A start direction of -90 degrees is a z rotation of 3pi/2.
    EXPECT_NEAR(master->FindVec3Variable(ROTATION, found).z, 1.5f * kLightSystemPi, 1e-5f);
    EXPECT_NEAR(lights.GetMasterAmbient().g, 0.2f, 1e-6f);
    EXPECT_NEAR(lights.GetMasterDiffuse().b, 0.6f, 1e-6f);
    EXPECT_NEAR(lights.GetMasterSpecular().r, 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(lights.GetMasterDimmer(), 0.5f);
    EXPECT_EQ(lights.GetMasterPosition().z, 100000.0f);
    // The x axis turned by 3pi/2 about z.
    const NiPoint3& direction = lights.GetMasterDirection();
    EXPECT_NEAR(direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(direction.y), 1.0f, 1e-5f);
    EXPECT_NEAR(direction.z, 0.0f, 1e-5f);

    // A changed variable (as the weather sets the dimmer) reaches the light at the next update.
    *master->FindFloatVariable(DIMMER) = 0.25f;
    *master->FindColorVariable(AMBIENT) = NiColor{1.0f, 1.0f, 1.0f};
    const uint32_t revision = lights.GetMasterLightNode()->GetRevisionID();
    lights.UpdateLights();
    EXPECT_FLOAT_EQ(lights.GetMasterDimmer(), 0.25f);
    EXPECT_FLOAT_EQ(lights.GetMasterLightNode()->GetDimmer(), 0.25f);
    EXPECT_FLOAT_EQ(lights.GetMasterAmbient().r, 1.0f);
    EXPECT_GT(lights.GetMasterLightNode()->GetRevisionID(), revision);

    lights.Terminate();
    EXPECT_FALSE(lights.GetMasterLight());
    EXPECT_FALSE(lights.GetMasterLightNode());
    EXPECT_EQ(lights.GetCount(), 0u);
}

struct KindCase
{
    const char* name;
    bool spotAngle, attenuation, rotation;
    uint32_t expected;
};

TEST_F(LightSystemTest, TheLightKindFollowsTheVariablesPresent)
{
    const KindCase cases[] = {
        {"spot angle wins", true, true, true, NiDynamicEffect::SPOT_LIGHT},
        {"attenuation before rotation", false, true, true, NiDynamicEffect::POINT_LIGHT},
        {"rotation only", false, false, true, NiDynamicEffect::DIR_LIGHT},
        {"none", false, false, false, NiDynamicEffect::AMBIENT_LIGHT},
    };
    LightSystemImpl& lights = LIGHTSYSTEM();
    uint32_t id = 100;
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::shared_ptr<GameObject> object = LightObject(++id);
        if (c.spotAngle)
            object->AddFloatVariable("spotangle", 0.3f);
        if (c.attenuation)
            object->AddVec3Variable("attenuation", NiPoint3{1.0f, 0.0f, 0.0f});
        if (c.rotation)
            object->AddVec3Variable("rotation", NiPoint3{0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(lights.CreateLight(object));
        ASSERT_TRUE(lights.GetLight(id));
        EXPECT_EQ(lights.GetLight(id)->GetEffectType(), c.expected);
    }
}

TEST_F(LightSystemTest, CreateLightRefusesObjectsWithoutLightAndReplacesOldLights)
{
    LightSystemImpl& lights = LIGHTSYSTEM();
    EXPECT_FALSE(lights.CreateLight(nullptr));
    auto plain = std::make_shared<GameObject>();
    plain->SetId(7);
    EXPECT_FALSE(lights.CreateLight(plain));
    EXPECT_EQ(lights.GetCount(), 0u);

    std::shared_ptr<GameObject> object = LightObject(7);
    ASSERT_TRUE(lights.CreateLight(object));
    NiLightPtr first = lights.GetLight(7);
    ASSERT_TRUE(lights.CreateLight(object));
    EXPECT_EQ(lights.GetCount(), 1u);
    EXPECT_NE(lights.GetLight(7), first.operator NiLight*());
}

TEST_F(LightSystemTest, StartAnglesWrapIntoOneTurn)
{
    struct AngleCase
    {
        float degrees, radians;
    };
    const AngleCase cases[] = {
        {-90.0f, 1.5f * kLightSystemPi}, {450.0f, 0.5f * kLightSystemPi}, {360.0f, 0.0f}, {1e30f, -1.0f}};
    LightSystemImpl& lights = LIGHTSYSTEM();
    for (const AngleCase& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        std::shared_ptr<GameObject> object = LightObject(3);
        object->AddVec3Variable("rotation", NiPoint3{5.0f, 5.0f, 5.0f});
        object->AddFloatVariable("startdirection", c.degrees);
        object->AddFloatVariable("startpitch", c.degrees);
        ASSERT_TRUE(lights.CreateLight(object));
        bool found = false;
        const NiPoint3& rotation = object->FindVec3Variable(ROTATION, found);
        EXPECT_EQ(rotation.x, 0.0f);
        for (float angle : {rotation.y, rotation.z})
        {
            // A huge angle only has to land somewhere within one turn.
            if (c.radians < 0.0f)
            {
                EXPECT_GE(angle, 0.0f);
                EXPECT_LT(angle, 2.0f * kLightSystemPi);
            }
            else
                EXPECT_NEAR(angle, c.radians, 1e-5f);
        }
    }
}

TEST_F(LightSystemTest, AmbientLightsKeepTheirTransform)
{
    LightSystemImpl& lights = LIGHTSYSTEM();
    std::shared_ptr<GameObject> object = LightObject(5);
    object->AddVec3Variable("translation", NiPoint3{1.0f, 2.0f, 3.0f});
    object->AddColorVariable("diffuse", NiColor{0.5f, 0.5f, 0.5f});
    GAMEOBJECTMANAGER().AddObject(object);
    ASSERT_TRUE(lights.CreateLight(object));
    NiLight* light = lights.GetLight(5);
    ASSERT_TRUE(light);
    ASSERT_EQ(light->GetEffectType(), NiDynamicEffect::AMBIENT_LIGHT);
    lights.UpdateLights();
    EXPECT_EQ(light->GetTranslate().z, 0.0f);
    EXPECT_FLOAT_EQ(light->GetDiffuseColor().g, 0.5f);
}

TEST_F(LightSystemTest, NodesAreLitByEveryLightAndVanishedObjectsLoseTheirLights)
{
    LightSystemImpl& lights = LIGHTSYSTEM();
    ASSERT_TRUE(lights.Initialize());
    const std::shared_ptr<GameObject> lamp = Find("lamp");
    ASSERT_TRUE(lamp);

    NiPointer<NiNode> root = new NiNode();
    EXPECT_FALSE(lights.AttachAffectedNode(nullptr));
    ASSERT_TRUE(lights.AttachAffectedNode(root));
    // The master light and the two lights of the map.
    EXPECT_EQ(root->GetEffectList().GetSize(), 3u);
    EXPECT_EQ(lights.GetMasterLightNode()->GetAffectedNodeList().GetSize(), 1u);

    GAMEOBJECTMANAGER().DestroyObject(lamp->GetId());
    lights.UpdateLights();
    EXPECT_FALSE(lights.GetLight(lamp->GetId()));
    EXPECT_EQ(lights.GetCount(), 1u);
    EXPECT_EQ(root->GetEffectList().GetSize(), 2u);

    lights.DetachAffectedNode(root);
    EXPECT_EQ(root->GetEffectList().GetSize(), 0u);
    EXPECT_EQ(lights.GetMasterLightNode()->GetAffectedNodeList().GetSize(), 0u);
}

TEST_F(LightSystemTest, LightsOfObjectsGoneFromTheManagerAreDroppedAtTheNextUpdate)
{
    LightSystemImpl& lights = LIGHTSYSTEM();
    // Made and lit, but never filed with the manager.
    ASSERT_TRUE(lights.CreateLight(LightObject(9)));
    EXPECT_TRUE(lights.GetLight(9));
    lights.UpdateLights();
    EXPECT_FALSE(lights.GetLight(9));
    EXPECT_FALSE(lights.RemoveAt(9));
}

// The master light's direction is its x axis turned by the item's pitch about y, then by its
// direction about z: a negative pitch points it down, as a camera's negative pitch looks down.
// The renderers light a surface from the opposite of this direction.
TEST_F(LightSystemTest, TheMasterDirectionFollowsTheItemsDirectionAndPitch)
{
    struct DirectionCase
    {
        const char* startDirection;
        const char* startPitch;
        NiPoint3 expected;
    };
    const DirectionCase cases[] = {
        {"0", "-90", {0.0f, 0.0f, -1.0f}},
        {"0", "-30", {0.8660254f, 0.0f, -0.5f}},
        {"90", "0", {0.0f, -1.0f, 0.0f}},
        {"-90", "0", {0.0f, 1.0f, 0.0f}},
        {"135", "-50", {-0.4545195f, -0.4545195f, -0.7660444f}},
        {"0", "50", {0.6427876f, 0.0f, 0.7660444f}},
    };
    for (const DirectionCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.startDirection) + " " + c.startPitch);
        graphicstest::WriteFile("lightobjects/light/master.ini",
                                std::string("light = 1\nstartdirection = ") + c.startDirection +
                                    "\nstartpitch = " + c.startPitch + "\n");
        ASSERT_TRUE(ReadDefinitions(graphicstest::WorkFolder(), "lightobjects"));
        // A system of its own: the process-wide one keeps its master values for other tests.
        LightSystemImpl lights;
        ASSERT_TRUE(lights.Initialize());
        const NiPoint3& direction = lights.GetMasterDirection();
        EXPECT_NEAR(direction.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(direction.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(direction.z, c.expected.z, 1e-5f);
    }
}

// The shipped master light shines down onto the scene: the ground and the trees are lit from
// above, not from below.
TEST(LightSystemData, TheShippedMasterLightShinesDown)
{
    ASSERT_TRUE(ReadDefinitions(std::string(TAMBER_SOURCE_DIR) + "/data", "init"));
    // A system of its own: the process-wide one keeps its master values for other tests.
    LightSystemImpl lights;
    ASSERT_TRUE(lights.Initialize());
    ASSERT_TRUE(lights.GetMasterLightNode());
    const NiPoint3& direction = lights.GetMasterDirection();
    // From high up: more than half of the light falls straight down.
    EXPECT_LT(direction.z, -0.5f);
    EXPECT_NEAR(direction.Length(), 1.0f, 1e-5f);
    lights.Terminate();
    GAMEOBJECTMANAGER().Reset();
    DATA() = ObjectDefinitionStore();
}

TEST_F(LightSystemTest, AMissingLightFolderLeavesOnlyTheMaster)
{
    graphicstest::RemoveTree("lightobjects/light");
    ASSERT_TRUE(ReadDefinitions(graphicstest::WorkFolder(), "lightobjects"));
    LightSystemImpl& lights = LIGHTSYSTEM();
    ASSERT_TRUE(lights.Initialize());
    EXPECT_TRUE(lights.GetMasterLight());
    // Without its item the master has no LIGHT and so no light node.
    EXPECT_FALSE(lights.GetMasterLightNode());
    EXPECT_EQ(lights.GetCount(), 0u);
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 0u);
}
} // namespace
