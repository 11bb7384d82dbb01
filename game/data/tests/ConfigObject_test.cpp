/*
 * Drives ConfigObject against the process-wide store DATA(), which is rebuilt from the fixture
 * folder before each test. Reads go to the object the config holds. A missing scalar key takes the
 * caller's default, which is entered in that object and, unless the key is registered under
 * another type, also as text in the store's item. Save then writes the item and the data types to
 * disk. The tests therefore look at the returned value and its ok flag, the store's tables, the
 * shown message boxes and the saved bytes.
 */
#include "game/data/ConfigObject.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/data/tests/TestEnvironment.h"
#include "game/world/GameObject.h"
#include "game/world/SymbolTable.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
std::string Fixture()
{
    return std::string(TAMBER_TEST_DIR) + "/fixtures";
}

// Assigning a new store drops the defaults that an earlier test entered. A failing ASSERT_TRUE
// returns from this helper alone, so the calling test still runs on.
void UseStore(const std::string& base)
{
    DATA() = ObjectDefinitionStore(base);
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
}

// A box counts once however often it contains the text, and any part of the message is enough for
// a match.
int CountBoxes(std::string_view text)
{
    int count = 0;
    for (const std::string& box : platform::ShownMessageBoxes())
        if (box.find(text) != std::string::npos)
            ++count;
    return count;
}

using Values = ObjectDefinitionStore::ValueList;

class ConfigObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logs are reset first, so whatever loading the store reports is still there for the
        // test to see.
        datatest::ResetLogs();
        UseStore(Fixture());
    }
    void TearDown() override { datatest::ResetLogs(); }
};
} // namespace

TEST_F(ConfigObjectTest, OpensSettingsItems)
{
    EXPECT_TRUE(ConfigObject::ItemExists("world", "."));
    // Names are compared with their case, and the directory belongs to the identity of an item:
    // "world" exists under "." but not under "animals".
    EXPECT_FALSE(ConfigObject::ItemExists("World", "."));
    EXPECT_FALSE(ConfigObject::ItemExists("world", "animals"));

    ConfigObject config;
    EXPECT_EQ(config.GetObject(), nullptr);
    EXPECT_FALSE(config.IsObject("world", "."));
    EXPECT_TRUE(config.Open("world", "."));
    const GameObject* first = config.GetObject();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(config.IsObject("world", "."));
    EXPECT_FALSE(config.IsObject("world", "animals"));

    // Opening again replaces the held object.
    EXPECT_TRUE(config.Open("kiosk", "building"));
    EXPECT_TRUE(config.IsObject("kiosk", "building"));
    EXPECT_FALSE(config.IsObject("world", "."));
    // A failed Open returns false but does not leave the config empty. The test does not settle
    // which object is held then.
    EXPECT_FALSE(config.Open("nothing", "."));
    EXPECT_NE(config.GetObject(), nullptr);
}

TEST_F(ConfigObjectTest, PresentKeysGiveTheirValues)
{
    ConfigObject config("world", ".");
    bool ok = false;
    // The default passed in, 1, differs from the stored 200, so the result shows that the item's
    // own value was used.
    EXPECT_EQ(config.GetValue("cellsize", ok, int32_t(1)), 200);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(config.GetValue("gravity", ok, 1.0f), 9.81f);
    EXPECT_TRUE(ok);
    EXPECT_EQ(config.GetValue("title", ok, std::string("none")), "zoo");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Config::GetLong(config, "cellsize", ok, 0), 200);
    std::vector<int32_t> resolutions;
    EXPECT_TRUE(config.GetIntegerList("resolutions", resolutions));
    EXPECT_EQ(resolutions, (std::vector<int32_t>{800, 600, 1024, 768}));
    EXPECT_EQ(config.GetList("names", ok), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 0u);
}

TEST_F(ConfigObjectTest, MissingKeysEnterTheDefault)
{
    ConfigObject config("world", ".");
    bool ok = false;
    // Reading also writes here: the absent key is created with the default, and ok becomes true
    // just as for a key that was present.
    EXPECT_FLOAT_EQ(config.GetValue("configtest_speed", ok, 2.5f), 2.5f);
    EXPECT_TRUE(ok);
    // The pointer is used again after later reads have added keys, so the item's table must stay
    // in place while it grows.
    const ObjectDefinitionStore::ParameterTable* world = DATA().FindItem("world", ".");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->at("configtest_speed"), Values{"2.5"});
    // The C++ type of the default decides the type name that is registered for the new key.
    EXPECT_EQ(DATA().GetParameterTypeName("configtest_speed"), "float");
    // The second read finds the default in the object.
    EXPECT_FLOAT_EQ(config.GetValue("configtest_speed", ok, 7.0f), 2.5f);
    EXPECT_TRUE(ok);

    EXPECT_EQ(config.GetValue("configtest_colour", ok, NiColorA{1, 0.5f, 0, 1}),
              (NiColorA{1, 0.5f, 0, 1}));
    // A colour is entered as one value that contains commas, not as a list of four values.
    EXPECT_EQ(world->at("configtest_colour"), Values{"1,0.5,0,1"});
    // A uint8_t is written as the number 200, not as the character with that code.
    EXPECT_EQ(config.GetValue("configtest_flag", ok, uint8_t(200)), 200);
    EXPECT_EQ(world->at("configtest_flag"), Values{"200"});
    EXPECT_EQ(Config::GetString(config, "configtest_name", ok, "big zoo"), "big zoo");
    EXPECT_EQ(world->at("configtest_name"), Values{"big zoo"});
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 0u);
}

TEST_F(ConfigObjectTest, KeysOfAnotherTypeAreRefusedByTheStore)
{
    ConfigObject config("world", ".");
    bool ok = false;
    // "legs" is registered as "long" but absent from the item.
    EXPECT_FLOAT_EQ(config.GetValue("legs", ok, 1.5f), 1.5f);
    // The logged line number is part of the matched text, so this expectation must follow the
    // position that ConfigObject reports.
    EXPECT_EQ(CountBoxes("LINE: 150, COMMENT: \"Config-Datei \"world\" konnte nicht erzeugt werden!"),
              1);
    // Store and object differ from here on: the item gets no "legs" and the registered type stays
    // "long", while the object holds the float.
    EXPECT_EQ(DATA().FindItem("world", ".")->count("legs"), 0u);
    EXPECT_EQ(DATA().GetParameterTypeName("legs"), "long");
    // The default is still created in the object.
    EXPECT_TRUE(ok);
    bool found = false;
    EXPECT_FLOAT_EQ(config.GetObject()->FindFloatVariableByName("legs", found), 1.5f);

    // A key the object holds in another kind: nothing can be created, and the write of the
    // default goes nowhere - the shared default of absent floats stays 0.
    platform::ClearShownMessageBoxes();
    // The boxes were cleared just before because the "legs" read showed the same "konnte nicht
    // erzeugt werden" text; otherwise the count below would be 2.
    EXPECT_FLOAT_EQ(config.GetValue("title", ok, 4.0f), 4.0f);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CountBoxes("Config-Datei \"world\" konnte nicht erzeugt werden!"), 1);
    EXPECT_EQ(CountBoxes("Variable title exisitert schon an Objekt world!"), 1);
    // An empty object has no "title" and so reads the shared default. Had the 4.0 been written
    // there, this would give 4 instead of 0.
    GameObject other;
    EXPECT_EQ(other.FindFloatVariableByName("title", found), 0.0f);
    EXPECT_EQ(config.GetObject()->FindStringVariableByName("title", found), "zoo");
}

TEST_F(ConfigObjectTest, MissingListsEnterNothing)
{
    ConfigObject config("world", ".");
    bool ok = true;
    EXPECT_TRUE(config.GetList("configtest_list", ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(DATA().FindItem("world", ".")->count("configtest_list"), 0u);
    // The vector starts with an element to show that a failed read empties it instead of leaving
    // the old content.
    std::vector<int32_t> values{1};
    EXPECT_FALSE(config.GetIntegerList("configtest_list", values));
    EXPECT_TRUE(values.empty());

    ConfigObject empty;
    // "cellsize" exists in the store, but a config without an object does not look there: it hands
    // back the default and reports false.
    EXPECT_EQ(empty.GetValue("cellsize", ok, int32_t(5)), 5);
    EXPECT_FALSE(ok);
}

TEST_F(ConfigObjectTest, SaveWritesTheItemAndTheDataTypes)
{
    datatest::FreshFolder("config_save");
    const std::string base = datatest::WorkFolder() + "/config_save";
    // Save overwrites the files it loaded, so the test works on a copy and points the store at
    // that copy.
    fs::copy(Fixture(), base, fs::copy_options::recursive);
    UseStore(base);
    const std::string originalWorld = datatest::ReadBytes(base + "/init/world.ini");
    const std::string originalTypes = datatest::ReadBytes(base + "/init/datatypes.ini");

    ConfigObject config("world", ".");
    bool ok = false;
    // The result is ignored; the call is made to enter the default 0.25 that Save has to write.
    config.GetValue("configtest_depth", ok, 0.25f);
    ASSERT_TRUE(ok);
    config.Save("init", "init");
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 0u);
    // Keys are written in alphabetical order, so the new one lands between "cellsize" and
    // "gravity".
    EXPECT_EQ(datatest::ReadBytes(base + "/init/world.ini"),
              "cellsize = 200\r\nconfigtest_depth = 0.25\r\ngravity = 9.81\r\nnames = a,b\r\n"
              "resolutions = 800,600,1024,768\r\ntitle = zoo\r\n");
    EXPECT_EQ(datatest::ReadBytes(base + "/init/world.ini.bak"), originalWorld);
    EXPECT_EQ(datatest::ReadBytes(base + "/init/datatypes.ini.bak"), originalTypes);
    const std::string types = datatest::ReadBytes(base + "/init/datatypes.ini");
    // "actor = bool" and its line break take 14 characters; the 15th is the first letter of the
    // next line.
    EXPECT_EQ(types.substr(0, 15), "actor = bool\r\na");
    EXPECT_NE(types.find("\r\nconfigtest_depth = float\r\n"), std::string::npos);
    // A key without a type is written as its bare name, without an equals sign.
    EXPECT_NE(types.find("\r\nempty\r\n"), std::string::npos);
    EXPECT_NE(types.find("\r\nhealth = float\r\n"), std::string::npos);

    // A failed save reports both files.
    DATA() = ObjectDefinitionStore(base);
    // The store assigned above has no directories and was not initialised. Both writes fail, and
    // the first failure does not stop the second from being tried and reported.
    ConfigObject lost("world", ".");
    lost.Save("missing", "missing");
    EXPECT_EQ(CountBoxes("LINE: 116, COMMENT: \"Config-Datei \"world\" konnte nicht gespeichert"), 1);
    EXPECT_EQ(CountBoxes("LINE: 118, COMMENT: \"Datatypes.ini-Datei konnte nicht gespeichert"), 1);
}
