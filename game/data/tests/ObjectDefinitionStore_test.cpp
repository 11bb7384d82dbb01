#include "game/data/ObjectDefinitionStore.h"
#include "game/data/tests/TestEnvironment.h"
#include "game/world/GameObject.h"
#include "game/world/SymbolTable.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>

namespace fs = std::filesystem;

namespace
{
std::string ObjectDefinitionStoreFixture()
{
    return std::string(TAMBER_TEST_DIR) + "/fixtures";
}

// A fresh DATA() over the base directory with the given directories, initialised.
bool UseStore(const std::string& base, std::initializer_list<const char*> objectDirectories,
              std::initializer_list<const char*> dataTypeDirectories)
{
    DATA() = ObjectDefinitionStore(base);
    for (const char* directory : objectDirectories)
        DATA().AddObjectDirectory(directory);
    for (const char* directory : dataTypeDirectories)
        DATA().AddDataTypeDirectory(directory);
    return DATA().Init();
}

// A writable copy of the fixture tree; its absolute path.
std::string CopyFixture(const std::string& name)
{
    datatest::FreshFolder(name);
    const std::string copy = datatest::WorkFolder() + "/" + name;
    fs::copy(ObjectDefinitionStoreFixture(), copy, fs::copy_options::recursive);
    return copy;
}

int ObjectDefinitionStoreCountBoxes(std::string_view text)
{
    int count = 0;
    for (const std::string& box : platform::ShownMessageBoxes())
        if (box.find(text) != std::string::npos)
            ++count;
    return count;
}

int32_t Id(const char* name)
{
    return SYMBOLTABLE().GetOrAddId(name);
}

class ObjectDefinitionStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { datatest::ResetLogs(); }
    void TearDown() override { datatest::ResetLogs(); }
};

using Values = ObjectDefinitionStore::ValueList;
} // namespace

TEST_F(ObjectDefinitionStoreTest, InitWithoutDirectoriesReportsTwiceAndGoesOn)
{
    DATA() = ObjectDefinitionStore(ObjectDefinitionStoreFixture());
    EXPECT_TRUE(DATA().Init());
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("ERROR!: FILE: \"Engine/Data/Source/Data\""), 2);
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("COMMENT: \"Kein Pfad angegeben\""), 2);
    EXPECT_TRUE(platform::IsQuitRequested());
    EXPECT_EQ(DATA().GetNewestDefinitionTime(), -1);
}

TEST_F(ObjectDefinitionStoreTest, ListsFoldersAndItems)
{
    ASSERT_TRUE(UseStore(ObjectDefinitionStoreFixture(), {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();
    // File and folder names are lower-cased; lookups compare exactly.
    EXPECT_TRUE(store.HasItem("lion", "animals"));
    EXPECT_FALSE(store.HasItem("Lion", "animals"));
    EXPECT_FALSE(store.HasItem("lion", "Animals"));
    EXPECT_TRUE(store.HasItem("elephant", "animals\\big"));
    EXPECT_FALSE(store.HasItem("elephant", "Animals\\Big"));
    // The object directory itself is ".", its parent "..".
    EXPECT_TRUE(store.HasItem("world", "."));
    EXPECT_TRUE(store.HasItem("datatypes", "."));
    EXPECT_TRUE(store.HasItem("toplevel", ".."));
    EXPECT_FALSE(store.HasItem("world", "animals"));

    EXPECT_EQ(store.CountObjectFiles("animals"), 1u);
    EXPECT_EQ(store.CountObjectFiles("building"), 2u);
    EXPECT_EQ(store.GetObjectFileName(0, "building"), "fencetrain");
    EXPECT_EQ(store.GetObjectFileName(1, "building"), "kiosk");
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 0u);
    EXPECT_GT(store.GetNewestDefinitionTime(), 0);

    // Deeper folders are logged before the folders that hold them.
    const std::string console = datatest::LogText("console.log");
    const size_t deep = console.find("COMMENT: \"animals\\big\"");
    const size_t outer = console.find("COMMENT: \"animals\"");
    ASSERT_NE(deep, std::string::npos);
    ASSERT_NE(outer, std::string::npos);
    EXPECT_LT(deep, outer);
    EXPECT_NE(console.find("COMMENT: \"animals\\lion\""), std::string::npos);
}

TEST_F(ObjectDefinitionStoreTest, UnknownFoldersAndIndexesPastTheEnd)
{
    ASSERT_TRUE(UseStore(ObjectDefinitionStoreFixture(), {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();
    EXPECT_EQ(store.CountObjectFiles("nope"), 0u);
    EXPECT_EQ(store.GetObjectFileName(0, "nope"), "");
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("Warning: FILE: \"Engine/Data/Source/Data\""), 2);
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("COMMENT: \"Verzeichnis \"nope\" existiert nicht\""), 2);

    // Past the end: the error entry and an empty name, never a read beyond the set.
    EXPECT_EQ(store.GetObjectFileName(2, "building"), "");
    EXPECT_EQ(store.GetObjectFileName(0xFFFFFFFFu, "animals"), "");
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("ERROR!: FILE: \"Engine/Data/Source/Data\""), 2);
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("COMMENT: \"Index ist au"), 2);
}

TEST_F(ObjectDefinitionStoreTest, DataTypes)
{
    // A data-type directory without datatypes.ini is passed over silently.
    ASSERT_TRUE(UseStore(ObjectDefinitionStoreFixture(), {"init"}, {"init\\Animals", "init"}));
    ObjectDefinitionStore& store = DATA();
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 0u);
    EXPECT_EQ(store.GetParameterTypeName("health"), "float"); // "Health = Float"
    EXPECT_FALSE(store.HasParameterType("Health"));
    EXPECT_EQ(store.GetParameterTypeName("Health"), "");
    EXPECT_EQ(store.GetParameterTypeName("mixed"), "float"); // the first of two values
    EXPECT_TRUE(store.HasParameterType("empty"));            // a bare name: an empty type
    EXPECT_EQ(store.GetParameterTypeName("empty"), "");
    EXPECT_EQ(store.GetParameterTypeName("legs"), "long");

    // A later directory overwrites.
    ASSERT_TRUE(UseStore(ObjectDefinitionStoreFixture(), {"init"}, {"init", "init2"}));
    EXPECT_EQ(DATA().GetParameterTypeName("legs"), "long_vector");
    EXPECT_EQ(DATA().GetParameterTypeName("health"), "float");
}

TEST_F(ObjectDefinitionStoreTest, UnreadableDataTypesFailInit)
{
    const std::string base = CopyFixture("store_unreadable");
    fs::remove(base + "/init2/datatypes.ini");
    fs::create_directory(base + "/init2/datatypes.ini"); // opens, but cannot be read
    EXPECT_FALSE(UseStore(base, {"init"}, {"init", "init2"}));
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("COMMENT: \"Datei \""), 1);
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("init2\\datatypes.ini\" kann nicht ge"), 1);
}

TEST_F(ObjectDefinitionStoreTest, AddParameterType)
{
    ASSERT_TRUE(UseStore(ObjectDefinitionStoreFixture(), {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();
    EXPECT_FALSE(store.AddParameterType("legs", "float"));
    EXPECT_EQ(store.GetParameterTypeName("legs"), "long");
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("LINE: 775, COMMENT: \"Parameter \"legs\" existiert schon.\""), 1);
    EXPECT_TRUE(store.AddParameterType("storetest_new", "Long")); // recorded unchanged
    EXPECT_EQ(store.GetParameterTypeName("storetest_new"), "Long");
}

TEST_F(ObjectDefinitionStoreTest, ItemsAreReadWhenFirstNeeded)
{
    ASSERT_TRUE(UseStore(ObjectDefinitionStoreFixture(), {"init", "init2"}, {"init"}));
    ObjectDefinitionStore& store = DATA();
    // Both object directories' items are united; the files are not read yet.
    EXPECT_EQ(store.CountObjectFiles("animals"), 2u);
    EXPECT_TRUE(store.HasItem("zebra", "animals"));
    EXPECT_TRUE(store.HasItem("fern", "plants"));
    EXPECT_EQ(store.FindItem("lion", "animals"), nullptr);

    // The first directory in list order that has the file wins; names are lower-cased.
    ASSERT_TRUE(store.SelectItem("Animals", "LION"));
    const ObjectDefinitionStore::ParameterTable* lion = store.FindItem("lion", "animals");
    ASSERT_NE(lion, nullptr);
    EXPECT_EQ(lion->at("legs"), Values{"4"});
    EXPECT_EQ(lion->at("nickname"), Values{"big cat"}); // a quoted blank stays
    EXPECT_EQ(lion->at("tags"), (Values{"mane", "tail", "paw"})); // two lines collected
    EXPECT_EQ(lion->at("legless"), Values{""});
    EXPECT_EQ(lion->count("Legs"), 0u);
    // A parameter without a data type is reported when the file is read.
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("Parameter \"legless\" in \"lion.ini\" hat keinen definierten Datentyp "
                         "in \"datatypes.ini\"."),
              1);

    ASSERT_TRUE(store.SelectItem("animals", "zebra"));
    EXPECT_EQ(store.FindItem("zebra", "animals")->at("legs"), Values{"4"});

    EXPECT_FALSE(store.SelectItem("animals", "unicorn"));
    EXPECT_EQ(store.FindItem("unicorn", "animals"), nullptr);
}

TEST_F(ObjectDefinitionStoreTest, ReloadAndForget)
{
    const std::string base = CopyFixture("store_reload");
    ASSERT_TRUE(UseStore(base, {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();
    ASSERT_TRUE(store.SelectItem("animals", "lion"));
    datatest::WriteBytes(base + "/init/Animals/Lion.INI", "legs = 6\r\n");
    EXPECT_TRUE(store.ReloadItem("lion", "animals"));
    const ObjectDefinitionStore::ParameterTable* lion = store.FindItem("lion", "animals");
    ASSERT_NE(lion, nullptr);
    EXPECT_EQ(*lion, (ObjectDefinitionStore::ParameterTable{{"legs", {"6"}}}));

    store.ForgetItem("LION", "Animals");
    EXPECT_EQ(store.FindItem("lion", "animals"), nullptr);
    EXPECT_FALSE(store.ReloadItem("unicorn", "animals"));
}

// Loading items into game objects --------------------------------------------------------------

TEST_F(ObjectDefinitionStoreTest, LoadItemGivesTypedVariables)
{
    ASSERT_TRUE(UseStore(ObjectDefinitionStoreFixture(), {"init"}, {"init"}));
    GameObject object;
    ASSERT_TRUE(DATA().LoadItemIntoObject(object, "lion", "animals"));
    bool found = false;
    EXPECT_EQ(object.FindLongVariable(Id("legs"), found), 4);
    EXPECT_EQ(object.FindShortVariable(Id("tail"), found), -3);
    EXPECT_EQ(object.FindCharVariable(Id("letter"), found), 65);
    EXPECT_EQ(object.FindCharVariable(Id("wrapped"), found), 44); // 300 cut to 8 bits
    EXPECT_EQ(object.FindUCharVariable(Id("byte"), found), 200);
    EXPECT_EQ(object.FindUCharVariable(Id("bigbyte"), found), 0); // 256
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(object.FindDoubleVariable(Id("mass"), found), 2.25);
    EXPECT_FLOAT_EQ(object.FindFloatVariable(Id("health"), found), 0.75f);
    EXPECT_EQ(object.FindStringVariable(Id("nickname"), found), "big"); // up to the blank
    EXPECT_FALSE(object.FindBoolVariable(Id("tame"), found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(object.GetBoolVariable(Id("animal")));
    EXPECT_EQ(object.FindULongVariable(Id("herd"), found), 7u);
    EXPECT_EQ(object.FindUShortVariable(Id("age"), found), 12);
    EXPECT_EQ(object.FindColorVariable(Id("skin"), found), (NiColor{1, 0.5f, 0}));
    EXPECT_FALSE(object.HasColorVariable(Id("tint"))); // only two values
    EXPECT_EQ(object.FindColorAVariable(Id("glow"), found), (NiColorA{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(object.FindVec3Variable(Id("size"), found), (NiPoint3{100, 200, 300}));
    EXPECT_EQ(object.FindLongVectorVariable(Id("spots"), found), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(object.FindFloatVectorVariable(Id("weights"), found),
              (std::vector<float>{1, 2.5f, 3}));
    EXPECT_EQ(object.FindStringListVariable(Id("tags"), found),
              (std::vector<std::string>{"mane", "tail", "paw"}));
    EXPECT_FALSE(object.HasVariable(Id("legless")));
    // Read again at loading: the missing data type is reported once more.
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("Parameter \"legless\" in \"lion.ini\""), 2);
}

TEST_F(ObjectDefinitionStoreTest, LoadItemEdgeCases)
{
    ASSERT_TRUE(UseStore(ObjectDefinitionStoreFixture(), {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();
    ASSERT_TRUE(store.SelectItem("animals", "lion"));
    ObjectDefinitionStore::ParameterTable& lion = *store.FindItem("lion", "animals");
    lion["legs"].clear();     // an empty list reads as the one value "0"
    lion["nickname"].clear();
    lion["spots"].clear();
    lion["herd"] = {"abc"};   // not a number
    ASSERT_TRUE(store.AddParameterType("storetest_odd", "Long"));
    lion["storetest_odd"] = {"5"}; // "Long" is no data-type name
    lion["broken"] = {"1"};        // "matrix" neither

    GameObject object;
    ASSERT_TRUE(object.AddFloatVariable("tame", 3.0f)); // another kind holds the name already
    ASSERT_TRUE(object.AddColorVariable("tint", NiColor{1, 1, 1}));
    platform::ClearShownMessageBoxes();
    ASSERT_TRUE(store.LoadItemIntoObject(object, "lion", "animals"));
    bool found = false;
    EXPECT_EQ(object.FindLongVariable(Id("legs"), found), 0);
    EXPECT_EQ(object.FindStringVariable(Id("nickname"), found), "0");
    EXPECT_EQ(object.FindLongVectorVariable(Id("spots"), found), std::vector<int32_t>{0});
    EXPECT_EQ(object.FindULongVariable(Id("herd"), found), 0u);
    EXPECT_TRUE(found);
    EXPECT_FALSE(object.HasVariable(Id("storetest_odd")));
    EXPECT_FALSE(object.HasVariable(Id("broken")));
    EXPECT_FLOAT_EQ(object.FindFloatVariable(Id("tame"), found), 3.0f);
    EXPECT_FALSE(object.HasBoolVariable(Id("tame")));
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("Variable tame exisitert schon an Objekt !"), 1);
    EXPECT_NE(datatest::LogText("debug.log").find("Variable tame exisitert schon an Objekt !"),
              std::string::npos);
    // The old colour was removed and the two-value list added none.
    EXPECT_FALSE(object.HasColorVariable(Id("tint")));

    GameObject untouched;
    EXPECT_FALSE(store.LoadItemIntoObject(untouched, "unicorn", "animals"));
    EXPECT_TRUE(untouched.GetVariableIndex().empty());
}

// An item's values are read from its texts once and entered into every object made from it;
// whatever changes the texts or the data types is seen by the next object.
TEST_F(ObjectDefinitionStoreTest, LoadedValuesFollowEveryChangeOfTheItem)
{
    const std::string base = CopyFixture("store_loaded_values");
    ASSERT_TRUE(UseStore(base, {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();
    const auto legs = [&store] {
        GameObject object;
        EXPECT_TRUE(store.LoadItemIntoObject(object, "lion", "animals"));
        bool found = false;
        const int32_t value = object.FindLongVariable(Id("legs"), found);
        return found ? value : -1;
    };
    ASSERT_TRUE(store.SelectItem("animals", "lion")); // reading the file reports it once
    platform::ClearShownMessageBoxes();
    EXPECT_EQ(legs(), 4);
    EXPECT_EQ(legs(), 4);
    // The missing data type is reported on every load, not only on the first.
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("Parameter \"legless\" in \"lion.ini\""), 2);

    ASSERT_TRUE(store.SetParameter("legs", int32_t(6), "lion", "animals"));
    EXPECT_EQ(legs(), 6);

    datatest::WriteBytes(base + "/init/Animals/Lion.INI", "legs = 8\r\nlegless = 1\r\n");
    ASSERT_TRUE(store.ReloadItem("lion", "animals"));
    EXPECT_EQ(legs(), 8);

    // A data type given later turns the parameter into a variable of the next object.
    GameObject before;
    ASSERT_TRUE(store.LoadItemIntoObject(before, "lion", "animals"));
    EXPECT_FALSE(before.HasVariable(Id("legless")));
    ASSERT_TRUE(store.AddParameterType("legless", "bool"));
    GameObject after;
    ASSERT_TRUE(store.LoadItemIntoObject(after, "lion", "animals"));
    EXPECT_TRUE(after.GetBoolVariable(Id("legless")));

    // Texts changed in place through FindItem, before and after further loads.
    ObjectDefinitionStore::ParameterTable& lion = *store.FindItem("lion", "animals");
    lion["legs"] = {"3"};
    EXPECT_EQ(legs(), 3);
    lion["legs"] = {"2"};
    EXPECT_EQ(legs(), 2);

    store.ForgetItem("lion", "animals");
    EXPECT_EQ(legs(), 8); // read from the file again
}

// Setting parameters and writing files -----------------------------------------------------------

TEST_F(ObjectDefinitionStoreTest, SetParameterEntersTextAndType)
{
    ASSERT_TRUE(UseStore(ObjectDefinitionStoreFixture(), {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();
    EXPECT_TRUE(store.SetParameter("storetest_speed", 0.5f, "fresh", "animals"));
    EXPECT_TRUE(store.SetParameter("storetest_tint", NiColorA{1, 0.5f, 0, 1}, "fresh", "animals"));
    EXPECT_TRUE(store.SetParameter("storetest_byte", uint8_t(200), "fresh", "animals"));
    EXPECT_TRUE(store.SetParameter("storetest_flag", true, "fresh", "animals"));
    EXPECT_TRUE(store.SetParameter("storetest_name", "zoo", "fresh", "animals"));
    EXPECT_TRUE(store.SetParameter("legs", int32_t(6), "fresh", "animals"));
    EXPECT_TRUE(store.SetParameter("legs", int32_t(8), "fresh", "animals")); // replaces
    EXPECT_FALSE(store.SetParameter("legs", 1.0f, "fresh", "animals"));     // legs is "long"

    const ObjectDefinitionStore::ParameterTable* fresh = store.FindItem("fresh", "animals");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->at("storetest_speed"), Values{"0.5"});
    EXPECT_EQ(fresh->at("storetest_tint"), Values{"1,0.5,0,1"});
    EXPECT_EQ(fresh->at("storetest_byte"), Values{"200"});
    EXPECT_EQ(fresh->at("storetest_flag"), Values{"1"});
    EXPECT_EQ(fresh->at("storetest_name"), Values{"zoo"});
    EXPECT_EQ(fresh->at("legs"), Values{"8"});
    EXPECT_EQ(store.GetParameterTypeName("storetest_speed"), "float");
    EXPECT_EQ(store.GetParameterTypeName("storetest_tint"), "nicolora");
    EXPECT_EQ(store.GetParameterTypeName("storetest_byte"), "uchar");
    EXPECT_EQ(store.GetParameterTypeName("storetest_name"), "string");
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 0u);
}

TEST_F(ObjectDefinitionStoreTest, EveryKindHasASetterCheckedAgainstTheDataTypes)
{
    ASSERT_TRUE(UseStore(Fixture(), {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();
    using K = VariableKind;
    struct Case
    {
        const char* name;
        std::function<bool()> set; // on "fresh" of "animals"
        bool accepted;
        Values values;   // of the parameter afterwards (unused when refused)
        const char* type; // registered afterwards
    };
    const auto set = [&store]<VariableKind Kind>(const char* name, VariableValue<Kind> value)
    { return [&store, name, value] { return store.SetParameter<Kind>(name, value, "fresh", "animals"); }; };
    const Case cases[] = {
        // Kinds "datatypes.ini" declares: checked against the file's types.
        {"legs", set.operator()<K::Long>("legs", 6), true, {"6"}, "long"},
        {"letter", set.operator()<K::Char>("letter", -2), true, {"-2"}, "char"},
        {"spots", set.operator()<K::LongVector>("spots", {1, 2}), true, {"1", "2"}, "long_vector"},
        {"weights", set.operator()<K::FloatVector>("weights", {0.5f}), true, {"0.5"},
         "float_vector"},
        {"tags", set.operator()<K::StringList>("tags", {"a b", "c"}), true, {"a b", "c"},
         "string_vector"},
        {"legs", set.operator()<K::Float>("legs", 1.0f), false, {}, "long"},
        {"spots", set.operator()<K::CellList>("spots", {1}), false, {}, "long_vector"},
        {"tame", set.operator()<K::BoolVector>("tame", {true}), false, {}, "bool"},
        // Kinds of their own: registered under their names at the first set.
        {"storetest_int", set.operator()<K::Int>("storetest_int", -3), true, {"-3"}, "int"},
        {"storetest_wide", set.operator()<K::WString>("storetest_wide", u"Zebra \u00e9"), true,
         {"Zebra \xe9"}, "wstring"},
        {"storetest_cell", set.operator()<K::Position>("storetest_cell", cPosition{1, 2, -1}),
         true, {"1,2,-1"}, "position"},
        {"storetest_anim", set.operator()<K::AnimCode>("storetest_anim", AnimCode(300)), true,
         {"300"}, "animcode"},
        {"storetest_need", set.operator()<K::NeedCode>("storetest_need", NeedCode(5)), true,
         {"5"}, "needcode"},
        {"storetest_ints", set.operator()<K::CellList>("storetest_ints", {4, -4}), true,
         {"4", "-4"}, "int_vector"},
        {"storetest_cells",
         set.operator()<K::PositionVector>("storetest_cells", {cPosition{1, 2, 3}}), true,
         {"1,2,3"}, "position_vector"},
        {"storetest_flags", set.operator()<K::BoolVector>("storetest_flags", {true, false}), true,
         {"1", "0"}, "bool_vector"},
        {"storetest_codes",
         set.operator()<K::AnimCodeVector>("storetest_codes", {AnimCode(301)}), true, {"301"},
         "animcode_vector"},
        // Once registered, another kind's setter is refused.
        {"storetest_int", set.operator()<K::Long>("storetest_int", 1), false, {}, "int"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Values before =
            store.FindItem("fresh", "animals") && store.FindItem("fresh", "animals")->count(c.name)
                ? store.FindItem("fresh", "animals")->at(c.name)
                : Values{"(none)"};
        EXPECT_EQ(c.set(), c.accepted);
        const ObjectDefinitionStore::ParameterTable* fresh = store.FindItem("fresh", "animals");
        ASSERT_NE(fresh, nullptr);
        const Values after = fresh->count(c.name) ? fresh->at(c.name) : Values{"(none)"};
        EXPECT_EQ(after, c.accepted ? c.values : before);
        EXPECT_EQ(store.GetParameterTypeName(c.name), c.type);
    }
    EXPECT_EQ(ObjectDefinitionStore::DataTypeName<K::Int64>(), nullptr);
    EXPECT_EQ(ObjectDefinitionStore::DataTypeName<K::MorphState>(), nullptr);
    EXPECT_EQ(ObjectDefinitionStore::DataTypeName<K::Int64Vector>(), nullptr);
}

TEST_F(ObjectDefinitionStoreTest, SettersFileUnderTheKeyTheReaderAndTheWriterUse)
{
    const std::string base = CopyFixture("store_setters");
    ASSERT_TRUE(UseStore(base, {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();

    // Names in any case reach the lower-cased item; an item not read yet is read first, so
    // the save keeps the file's other parameters.
    EXPECT_TRUE(store.SetParameter<VariableKind::Long>("legs", 5, "Lion", "Animals"));
    EXPECT_TRUE(store.SetParameter<VariableKind::LongVector>("spots", {9, 8}, "lion", "animals"));
    ASSERT_NE(store.FindItem("lion", "animals"), nullptr);
    EXPECT_EQ(store.FindItem("lion", "animals")->at("mass"), Values{"2.25"});
    ASSERT_TRUE(store.SaveObjectFile("lion", "animals", "init"));
    const std::string lion = datatest::ReadBytes(base + "/init/Animals/lion.ini");
    EXPECT_NE(lion.find("\r\nlegs = 5\r\n"), std::string::npos) << lion;
    EXPECT_NE(lion.find("\r\nspots = 9,8\r\n"), std::string::npos) << lion;
    EXPECT_NE(lion.find("\r\nmass = 2.25\r\n"), std::string::npos) << lion;

    // An empty list empties a parameter that exists and adds none that is missing.
    EXPECT_TRUE(store.SetParameter<VariableKind::FloatVector>("weights", {}, "lion", "animals"));
    EXPECT_EQ(store.FindItem("lion", "animals")->at("weights"), Values{});
    EXPECT_TRUE(store.SetParameter<VariableKind::LongVector>("resolutions", {}, "lion",
                                                            "animals"));
    EXPECT_EQ(store.FindItem("lion", "animals")->count("resolutions"), 0u);

    // An item without a file starts with the one parameter.
    EXPECT_TRUE(store.SetParameter("legs", int32_t(2), "Ghost", "animals"));
    EXPECT_EQ(*store.FindItem("ghost", "animals"), (ObjectDefinitionStore::ParameterTable{{"legs", {"2"}}}));
}

TEST_F(ObjectDefinitionStoreTest, SavedItemsAreLowerCaseSortedAndWithoutComments)
{
    const std::string base = CopyFixture("store_save");
    fs::create_directories(base + "/init/cats");
    const std::string original = "// a cat\r\n\r\nSize = 2\r\ncolor = 1, 0.5, 0\r\n";
    datatest::WriteBytes(base + "/init/cats/cat.ini", original);
    ASSERT_TRUE(UseStore(base, {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();

    // Saving an item that was not read yet into the folder that holds its file.
    EXPECT_TRUE(store.SaveObjectFile("cat", "cats", "init"));
    EXPECT_EQ(datatest::ReadBytes(base + "/init/cats/cat.ini"),
              "color = 1,0.5,0\r\nsize = 2\r\n");
    EXPECT_EQ(datatest::ReadBytes(base + "/init/cats/cat.ini.bak"), original);

    // Lines that repeated a parameter come back as one.
    ASSERT_TRUE(store.SaveObjectFile("lion", "animals", "init"));
    // The folder is found whatever its case; the file is written under the name as passed.
    const std::string lion = datatest::ReadBytes(base + "/init/Animals/lion.ini");
    EXPECT_FALSE(datatest::Exists(base + "/init/Animals/Lion.INI"));
    EXPECT_TRUE(datatest::Exists(base + "/init/Animals/lion.ini.bak"));
    EXPECT_NE(lion.find("\r\ntags = mane,tail,paw\r\n"), std::string::npos);
    EXPECT_NE(lion.find("\r\nlegless = \r\n"), std::string::npos); // one empty value
    EXPECT_NE(lion.find("\r\nnickname = big cat\r\n"), std::string::npos);
    EXPECT_EQ(lion.find("//"), std::string::npos);
    EXPECT_EQ(lion.substr(0, 11), "actor = 1\r\n");

    // A second save keeps only the first one as the backup.
    store.FindItem("cat", "cats")->at("size") = {"3"};
    (*store.FindItem("cat", "cats"))["bare"]; // no values: the name alone
    platform::ClearShownMessageBoxes();
    EXPECT_TRUE(store.SaveObjectFile("cat", "cats", "init"));
    EXPECT_EQ(datatest::ReadBytes(base + "/init/cats/cat.ini.bak"),
              "color = 1,0.5,0\r\nsize = 2\r\n");
    EXPECT_EQ(datatest::ReadBytes(base + "/init/cats/cat.ini"),
              "bare\r\ncolor = 1,0.5,0\r\nsize = 3\r\n");
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 0u); // a successful save logs nothing
}

TEST_F(ObjectDefinitionStoreTest, FailedSavesLoseNothing)
{
    const std::string base = CopyFixture("store_fail");
    ASSERT_TRUE(UseStore(base, {"init"}, {"init"}));
    ObjectDefinitionStore& store = DATA();

    // No data for the item: the file at the target stays as it was, no backup is made.
    fs::create_directories(base + "/out/animals");
    datatest::WriteBytes(base + "/out/animals/unicorn.ini", "horn = 1\r\n");
    EXPECT_FALSE(store.SaveObjectFile("unicorn", "animals", "out"));
    EXPECT_EQ(datatest::ReadBytes(base + "/out/animals/unicorn.ini"), "horn = 1\r\n");
    EXPECT_FALSE(datatest::Exists(base + "/out/animals/unicorn.ini.bak"));
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("kann nicht gespeichert werden, da keine Daten existieren"), 1);

    // The file cannot be written: nothing is created, the item stays readable.
    EXPECT_FALSE(store.SaveObjectFile("lion", "animals", "missing"));
    EXPECT_FALSE(datatest::Exists(base + "/missing"));
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("kann nicht zum Schreiben ge"), 1);
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("ERROR!: "), 2);
}

TEST_F(ObjectDefinitionStoreTest, SavedDataTypes)
{
    const std::string base = CopyFixture("store_types");
    DATA() = ObjectDefinitionStore(base);
    fs::create_directories(base + "/out");
    datatest::WriteBytes(base + "/out/datatypes.ini", "old = long\r\n");

    // An empty table writes nothing and keeps the old file.
    EXPECT_FALSE(DATA().SaveDataTypes("out"));
    EXPECT_EQ(datatest::ReadBytes(base + "/out/datatypes.ini"), "old = long\r\n");
    EXPECT_EQ(ObjectDefinitionStoreCountBoxes("datatypes.ini\" kann nicht gespeichert werden"), 1);

    ASSERT_TRUE(DATA().AddParameterType("size", "float"));
    ASSERT_TRUE(DATA().AddParameterType("color", "nicolor"));
    ASSERT_TRUE(DATA().AddParameterType("bare", ""));
    EXPECT_TRUE(DATA().SaveDataTypes("out"));
    EXPECT_EQ(datatest::ReadBytes(base + "/out/datatypes.ini"),
              "bare\r\ncolor = nicolor\r\nsize = float\r\n");
    EXPECT_EQ(datatest::ReadBytes(base + "/out/datatypes.ini.bak"), "old = long\r\n");
}

TEST_F(ObjectDefinitionStoreTest, FolderLinkLoopsEndTheScan)
{
    const std::string base = CopyFixture("store_loop");
    fs::create_directory_symlink("..", base + "/init/visitors/back");
    ASSERT_TRUE(UseStore(base, {"init"}, {"init"}));
    EXPECT_TRUE(DATA().HasItem("lion", "visitors\\back\\animals"));
    EXPECT_TRUE(DATA().HasItem("lion", "animals"));
}
