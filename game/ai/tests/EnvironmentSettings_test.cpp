/*
 * Checks how the graphic settings are packed, saved and loaded again through the save document.
 * The fixture supplies a master light with known colours; a test saves the current settings,
 * overwrites them in the live systems and loads them back, so that a value can only match if the
 * load restored it. The save version passed to the load decides whether light and water colours
 * are read. A section that lacks a value must fail the load without changing the ambient light or
 * leaving the document inside that section.
 */
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AIGraphicSystemDataImpl.h"
#include "game/data/XmlDocument.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class EnvironmentSettingsTest : public aitest::AISystemsTest
{
protected:
    void SetUp() override
    {
        aitest::AISystemsTest::SetUp();
        ASSERT_TRUE(LIGHTSYSTEM().Initialize());
        m_Light = LIGHTSYSTEM().GetMasterLight();
        ASSERT_TRUE(m_Light);
        // These are the colours that a load has to bring back, or leave alone when it fails.
        m_Light->AddColorVariable("ambient", NiColor{0.1f, 0.2f, 0.3f});
        m_Light->AddColorVariable("diffuse", NiColor{0.4f, 0.5f, 0.6f});
    }
    void TearDown() override
    {
        LIGHTSYSTEM().Terminate();
        aitest::AISystemsTest::TearDown();
    }

    // Saves the current settings into a new save document.
    void SaveSettings()
    {
        aitest::NewSaveDocument();
        EXPECT_TRUE(AIGRAPHICSYSTEMDATA().Save());
        // A depth of 0 shows that saving left every section it entered.
        EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    }

    // Sets every system to values other than the saved ones.
    void Scramble()
    {
        EXTERIORAREA().SetPanoramaTexture("other", "");
        EXTERIORAREA().SetGroundTexture("sand", "");
        EXTERIORAREA().SetSkydomeColor(0.0f, 0.0f, 1.0f);
        *m_Light->FindColorVariable(AMBIENT) = NiColor{};
        *m_Light->FindColorVariable(DIFFUSE) = NiColor{};
        WATERVIEWER().SetWaterColor(0.0f, 0.0f, 0.0f);
        GROUNDVIEWER().SetWaterGroundColor(0.0f, 0.0f, 0.0f);
    }

    std::shared_ptr<GameObject> m_Light;
};
} // namespace

TEST_F(EnvironmentSettingsTest, ColoursArePackedByTruncatedBytes)
{
    // Bytes run alpha, red, green, blue from the top. Green 0.5 x 255 = 127.5 is cut to 127, which
    // is 0x7F; rounding would give 0x80.
    EXPECT_EQ(static_cast<uint32_t>(AIGraphicSystemDataImpl::PackColor({1.0f, 0.5f, 0.0f, 1.0f})),
              0xFFFF7F00u);
    // Out-of-range channels are held to a byte.
    EXPECT_EQ(static_cast<uint32_t>(AIGraphicSystemDataImpl::PackColor({2.0f, -1.0f, 0.0f, 0.0f})),
              0x00FF0000u);
    const NiColorA unpacked = AIGraphicSystemDataImpl::UnpackColor(0x00FF7F00);
    EXPECT_EQ(unpacked.r, 1.0f);
    EXPECT_FLOAT_EQ(unpacked.g, 127.0f / 255.0f);
    EXPECT_EQ(unpacked.b, 0.0f);
    EXPECT_EQ(unpacked.a, 0.0f);
}

TEST_F(EnvironmentSettingsTest, VersionGatesOfTheLoad)
{
    EXTERIORAREA().SetPanoramaTexture("mountains", "");
    EXTERIORAREA().SetGroundTexture("rock", "");
    EXTERIORAREA().SetSkydomeColor(1.0f, 0.5f, 0.0f);
    WATERVIEWER().SetWaterColor(0.2f, 0.4f, 0.6f);
    GROUNDVIEWER().SetWaterGroundColor(0.6f, 0.4f, 0.2f);
    SaveSettings();

    // Versions 42 and 43 lie on either side of the water gate and fix it exactly. For the lights
    // the cases only show that the gate lies above 32 and no higher than 42.
    const struct
    {
        int32_t version;
        bool lights, water;
    } cases[] = {{32, false, false}, {42, true, false}, {43, true, true}, {49, true, true}};
    for (const auto& c : cases)
    {
        // Each round starts from wrong values again, or a colour restored by the round before
        // would pass for one loaded now.
        Scramble();
        XMLDOCUMENT().StartSections(true);
        EXPECT_TRUE(AIGRAPHICSYSTEMDATA().Load(c.version)) << c.version;
        std::string name, folder;
        EXTERIORAREA().GetPanoramaTexture(name, folder);
        EXPECT_EQ(name, "mountains");
        EXPECT_EQ(folder, "environment");
        EXTERIORAREA().GetGroundTexture(name, folder);
        EXPECT_EQ(name, "rock");
        const NiColorA sky = EXTERIORAREA().GetSkydomeColor();
        EXPECT_EQ(sky.r, 1.0f);
        // The sky colour was set with green 0.5 and returns as 127/255, having gone through the
        // packed form.
        EXPECT_FLOAT_EQ(sky.g, 127.0f / 255.0f);
        EXPECT_EQ(sky.a, 1.0f);

        bool found = false;
        const NiColor ambient = m_Light->FindColorVariable(AMBIENT, found);
        const NiColor diffuse = m_Light->FindColorVariable(DIFFUSE, found);
        // Below the gate the light must still have its scrambled colour, so equality is compared
        // with the flag. The match is exact: packing to bytes would have turned 0.1 into 25/255.
        EXPECT_EQ(ambient == (NiColor{0.1f, 0.2f, 0.3f}), c.lights) << c.version;
        EXPECT_EQ(diffuse == (NiColor{0.4f, 0.5f, 0.6f}), c.lights) << c.version;
        // Blue was saved as 0.6 and scrambled to 0, so a nonzero value means that the water colour
        // was loaded.
        EXPECT_EQ(WATERVIEWER().GetWaterColor().b != 0.0f, c.water) << c.version;
        if (c.water)
        {
            EXPECT_FLOAT_EQ(WATERVIEWER().GetWaterColor().g, 102.0f / 255.0f); // 0.4 x 255
            EXPECT_FLOAT_EQ(GROUNDVIEWER().GetWaterGroundColor().r, 153.0f / 255.0f);
            EXPECT_EQ(GROUNDVIEWER().GetWaterGroundColor().a, 1.0f);
        }
    }
}

TEST_F(EnvironmentSettingsTest, MissingLightValueFailsAndLeavesTheSection)
{
    XmlDocument& document = aitest::NewSaveDocument();
    XmlNode* lights = document.AddChild("lightsystem");
    // Five of the six light values are present; diffuse_blue is left out.
    for (const char* key :
         {"ambient_red", "ambient_green", "ambient_blue", "diffuse_red", "diffuse_green"})
        document.AddValue(key, 0.5f, lights);
    document.AddValue("watercol", int32_t(0x00FFFFFF));
    XMLDOCUMENT().StartSections(true);
    EXPECT_FALSE(AIGRAPHICSYSTEMDATA().Load(49));
    bool found = false;
    // All three ambient values could be read as 0.5, yet the light keeps its old colour: a partly
    // read section must not be applied.
    EXPECT_EQ(m_Light->FindColorVariable(AMBIENT, found), (NiColor{0.1f, 0.2f, 0.3f}));
    int32_t water = 0;
    EXPECT_TRUE(XMLDOCUMENT().ReadValue("watercol", water)); // back at the root
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
}
