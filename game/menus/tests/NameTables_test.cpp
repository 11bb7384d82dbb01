/*
 * Pins the name tables to the numbers that index them, and checks how a map size number becomes a
 * label and then a text. The first test samples entries at both ends and in the middle, so an
 * inserted or dropped name shows up as a shift. The second clips the number, then loads a small
 * language table to see the label translated or shown as it is.
 */
#include "game/gui/LanguageImpl.h"
#include "game/menus/NameTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(NameTables, HoldTheirNamesInTheOrderOfTheirNumbers)
{
    EXPECT_EQ(std::string(ButtonStateNames[0]), "up");
    EXPECT_EQ(std::string(ButtonStateNames[1]), "uptouched");
    EXPECT_EQ(std::string(ButtonStateNames[4]), "disabled");
    EXPECT_EQ(std::u16string(PrecipitationFrequencyNames[0]), u"PF_VeryLow");
    EXPECT_EQ(std::u16string(PrecipitationFrequencyNames[2]), u"PF_Mid");
    EXPECT_EQ(std::u16string(PrecipitationFrequencyNames[4]), u"PF_VeryHigh");
    EXPECT_EQ(std::u16string(ObjectiveCategoryNames[0]), u"Animals");
    EXPECT_EQ(std::u16string(ObjectiveCategoryNames[9]), u"AnimalSatisfaction");
    EXPECT_EQ(std::u16string(ObjectiveCategoryNames[15]), u"Button");
    EXPECT_EQ(std::u16string(ObjectiveCategoryNames[24]), u"NextLevel");
    EXPECT_EQ(std::u16string(ObjectiveCategoryNames[30]), u"AnimalPhoto");
    // With 31 names, the AnimalPhoto entry at 30 is the last.
    EXPECT_EQ(std::size(ObjectiveCategoryNames), 31u);
    EXPECT_EQ(std::string(PieMenuItemPath) + "sell", "piemenulayer>PieMenu>sell");
    EXPECT_EQ(std::string(BuildOptionsIconFolder) + "animal", "menu/buildoptions/animal");
}

TEST(NameTables, MapSizeIndexIsLimitedToOneToSeven)
{
    struct Case
    {
        int32_t index;
        const char16_t* label;
    };
    // Numbers below 1 count as 1 and numbers above 7 as 7, so -3 gives the smallest label and 9
    // the largest.
    for (const Case& c :
         {Case{-3, u"MS_VerySmall"}, Case{0, u"MS_VerySmall"}, Case{1, u"MS_VerySmall"},
          Case{4, u"MS_Large"}, Case{6, u"MS_Huge"}, Case{7, u"MS_Giant"}, Case{9, u"MS_Giant"}})
        EXPECT_EQ(std::u16string(MapSizeLabel(c.index)), c.label) << c.index;

    // The text comes from the folder "MapSize"; a label without a text there shows itself.
    const fs::path folder =
        fs::temp_directory_path() / ("nametables_" + std::to_string(::getpid()));
    // The process id in the name keeps test runs at the same time out of each other's folder.
    fs::create_directories(folder);
    const std::u16string table = u"\uFEFFfolder\tlabel\ttextual\ttextualplural\thint\taudio\t"
                                 u"description\r\nMapSize\tMS_VerySmall\tTiny\t\t\t\t\r\n";
    // The text goes out as raw UTF-16 with its byte order mark first, two bytes a character, hence
    // the doubled size.
    std::ofstream(folder / "xx.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(table.data()),
               static_cast<std::streamsize>(table.size() * 2));
    ASSERT_TRUE(LANGUAGE().Load("xx", folder.string()));
    EXPECT_EQ(MapSizeText(0), u"Tiny");
    EXPECT_EQ(MapSizeText(6), u"MS_Huge");
    // The language table is shared, so it is emptied for later tests.
    LANGUAGE().Clear();
    fs::remove_all(folder);
}
