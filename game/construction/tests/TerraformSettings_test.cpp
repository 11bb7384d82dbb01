// The ground tools' settings records, their stack, and the records the build tools keep.
#include "game/construction/BuildTools.h"
#include "game/construction/tests/GroundTestSupport.h"

namespace
{
using groundtest::GroundFixture;

// Covers how a tool name turns into a settings record, and how such records are lent and kept.
// SetTool fills a record from the name and the item data, and SetSize and SelectSurface then
// adjust it within limits. The terraform system works with one current record; pushing saves it,
// so that a tool may change it freely, and popping puts the saved one back. The build tools hold a
// separate set of records, looked up by item name or by surface number.
class TerraformSettingsTest : public GroundFixture
{
};

TEST_F(TerraformSettingsTest, ToolNamesGiveKindBaseNameValuesAndItemSettings)
{
    struct Case
    {
        const char* name;
        bool result;
        int32_t kind;
        const char* base;
        float strength, relaxSpeed, maxSize;
        int32_t surface, price;
    };
    // The base name can differ from the tool name: setextarea works as "lower", setintarea as
    // "raise", and the surface tools as "raise" too. Strength 10 and relax speed 3 are what a tool
    // shows when it has no value of its own.
    const Case cases[] = {
        {"raise", true, 0, "raise", 1000.0f, 3.0f, 500.0f, 0, 3},
        {"lower", true, 1, "lower", 1000.0f, 3.0f, 500.0f, 0, 0},
        {"relax", true, 2, "relax", 10.0f, 100.0f, 500.0f, 0, 0},
        {"plateau", true, 3, "plateau", 10.0f, 3.0f, 500.0f, 0, 0},
        {"plateaustepup", true, 6, "plateaustepup", 10.0f, 3.0f, 500.0f, 0, 0},
        {"plateaustepdown", true, 7, "plateaustepdown", 10.0f, 3.0f, 500.0f, 0, 0},
        {"random", true, 8, "random", 800.0f, 3.0f, 500.0f, 0, 0},
        {"setextarea", true, 11, "lower", 10.0f, 3.0f, 500.0f, 0, 0},
        {"setintarea", true, 12, "raise", 10.0f, 3.0f, 500.0f, 0, 0},
        {"bulldozer", true, 13, "bulldozer", 10.0f, 3.0f, 1000.0f, 0, 0},
        // Surfaces: the "ground" item's price; gravel has none and charges nothing.
        {"sand", true, 9, "raise", 10.0f, 3.0f, 1000.0f, groundtest::Sand, 8},
        {"gravel", true, 9, "raise", 10.0f, 3.0f, 1000.0f, groundtest::Gravel, 0},
        // A rock surface (type below 4) paints surface 4.
        {"rocknorth", true, 9, "raise", 10.0f, 3.0f, 1000.0f, groundtest::Snow, 0},
        // No item: false, with kind and surface set all the same.
        {"marble", false, 9, "raise", 10.0f, 3.0f, 1000.0f, groundtest::Snow, 0},
    };
    for (const Case& c : cases)
    {
        // A new record for each row keeps one tool's values from showing up in the next row's
        // checks.
        TerraformToolSettings settings;
        EXPECT_EQ(settings.SetTool(c.name), c.result) << c.name;
        EXPECT_EQ(settings.m_ToolName, c.name);
        EXPECT_EQ(settings.m_Kind, c.kind) << c.name;
        EXPECT_EQ(settings.m_BaseName, c.base) << c.name;
        EXPECT_EQ(settings.m_Strength, c.strength) << c.name;
        EXPECT_EQ(settings.m_RelaxSpeed, c.relaxSpeed) << c.name;
        EXPECT_EQ(settings.m_MaxSizeX, c.maxSize) << c.name;
        EXPECT_EQ(settings.m_MaxSizeY, c.maxSize) << c.name;
        EXPECT_EQ(settings.m_Surface, c.surface) << c.name;
        EXPECT_EQ(settings.m_Price, c.price) << c.name;
    }
}

TEST_F(TerraformSettingsTest, SurfacesAndSizesStayInTheirBounds)
{
    TerraformToolSettings settings;
    // 0.75 cell spacings of 100 units; a new record's brush is twice that.
    EXPECT_FLOAT_EQ(settings.m_MinSize, 75.0f);
    EXPECT_FLOAT_EQ(settings.m_HalfSizeX, 150.0f);
    // Each half size is held to the minimum separately: 10 becomes 75 while 200 stays. A negative
    // size ends at the minimum as well.
    settings.SetSize(10.0f, 200.0f);
    EXPECT_FLOAT_EQ(settings.m_HalfSizeX, 75.0f);
    EXPECT_FLOAT_EQ(settings.m_HalfSizeY, 200.0f);
    settings.SetSize(75.0f, -3.0f);
    EXPECT_FLOAT_EQ(settings.m_HalfSizeX, 75.0f);
    EXPECT_FLOAT_EQ(settings.m_HalfSizeY, 75.0f);

    settings.SelectSurface(99); // past the list: the last surface
    EXPECT_EQ(settings.m_Surface, groundtest::Swamp);
    EXPECT_EQ(settings.m_Kind, TerraformToolSettings::Surface);
    // Surface 2 is below 4, so it is raised to 4, the same rule that "rocknorth" follows above. 7
    // is past that limit and is taken as it is.
    settings.SelectSurface(2);
    EXPECT_EQ(settings.m_Surface, groundtest::Snow);
    settings.SelectSurface(7);
    EXPECT_EQ(settings.m_Surface, groundtest::Earth);
}

TEST_F(TerraformSettingsTest, TheStackLendsTheBrushAndGivesItBack)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    ASSERT_TRUE(terraform.GetSettings().SetTool("sand"));
    terraform.GetSettings().m_CenterX = 123.0f;
    EXPECT_EQ(PopTerraformSettings(), 0); // empty: nothing happens
    EXPECT_EQ(terraform.GetSettings().m_ToolName, "sand");

    // Pushing leaves the current record in place, and what is changed from here on is lost at the
    // matching pop.
    PushTerraformSettings();
    ASSERT_TRUE(terraform.GetSettings().SetTool("lower"));
    terraform.GetSettings().m_CenterX = 5.0f;
    PushTerraformSettings();
    terraform.GetSettings().m_Rectangle = true;
    // The result is the depth before the pop, 2 and then 1, so 0 can only mean that the stack was
    // empty and the current record was left alone.
    EXPECT_EQ(PopTerraformSettings(), 2);
    EXPECT_EQ(terraform.GetSettings().m_ToolName, "lower");
    EXPECT_FALSE(terraform.GetSettings().m_Rectangle);
    // The whole record comes back, including the base name, centre and price that SetTool("lower")
    // and the lines after it had replaced.
    EXPECT_EQ(PopTerraformSettings(), 1);
    EXPECT_EQ(terraform.GetSettings().m_ToolName, "sand");
    EXPECT_EQ(terraform.GetSettings().m_BaseName, "raise");
    EXPECT_EQ(terraform.GetSettings().m_CenterX, 123.0f);
    EXPECT_EQ(terraform.GetSettings().m_Price, 8);

    // The reset and the shutdown drop what is left.
    PushTerraformSettings();
    PushTerraformSettings();
    terraform.Reset();
    EXPECT_EQ(TerraformSettingsStackSize(), 0);
    PushTerraformSettings();
    terraform.Shutdown();
    // The 0 shows that the shutdown had emptied the stack, since one record had been pushed just
    // before.
    EXPECT_EQ(PopTerraformSettings(), 0);
}

TEST_F(TerraformSettingsTest, TheBuildToolsKeepARecordPerItem)
{
    ASSERT_TRUE(BUILDTOOLS().Initialize());
    const TerraformToolSettings* raise = BUILDTOOLS().FindSettings("raise");
    ASSERT_TRUE(raise);
    EXPECT_EQ(raise->m_Kind, TerraformToolSettings::Raise);
    EXPECT_EQ(raise->m_Price, 3);
    const TerraformToolSettings* path = BUILDTOOLS().FindSettings("path");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->m_Surface, groundtest::Path);
    ASSERT_TRUE(BUILDTOOLS().FindSettings("bulldozer"));
    // An unknown name gives a null pointer, so callers have to test the result before using it.
    EXPECT_FALSE(BUILDTOOLS().FindSettings("nosuchtool"));
    // Looks up by surface number and returns the price, here 15 for a path cell. A number without
    // a record gives 0, which cannot be told from a surface that is free.
    EXPECT_EQ(BUILDTOOLS().FindSettingsValue(groundtest::Path), 15);
    EXPECT_EQ(BUILDTOOLS().FindSettingsValue(groundtest::Mud), 5);
    EXPECT_EQ(BUILDTOOLS().FindSettingsValue(99), 0);

    // Without surfaces the build tools cannot start.
    GROUNDSURFACEMANAGER().m_SurfaceNames.clear();
    // A failed start does not keep the records of the earlier one: "raise" was found above and is
    // gone now. Pointers from FindSettings should therefore not be used after another Initialize.
    EXPECT_FALSE(BUILDTOOLS().Initialize());
    EXPECT_FALSE(BUILDTOOLS().FindSettings("raise"));
}
} // namespace
