// The browser's value kinds: for every kind its text, the text read back into the variable,
// the text after a refresh and its data-type name; how rows are made, refreshed and applied
// across kinds.
#include "game/editor/BrowserValues.h"
#include "game/gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using K = VariableKind;

struct KindCase
{
    const char* label;
    std::function<void(const char* label)> run;
};

// A variable of the kind holding `value` shows `shown`; `typed` entered for it stores `stored`
// (the value unchanged for a kind that takes no edits), which a refresh shows as `refreshed`.
template <VariableKind Kind>
KindCase Case(const char* label, VariableValue<Kind> value, std::u16string shown,
              std::u16string typed, VariableValue<Kind> stored, std::u16string refreshed,
              const char* typeName)
{
    return {label, [=](const char* name)
            {
                const std::string variable = std::string("browsertest_") + name;
                GameObject object;
                ASSERT_TRUE(object.Add<Kind>(variable, value));
                BrowserRows rows;
                browser::ReadAllRows(rows, object);
                ASSERT_EQ(rows.size(), 1u);
                EXPECT_EQ(rows.begin()->first, NarrowToWide(variable));
                BrowserRow& row = rows.begin()->second;
                EXPECT_EQ(row.text, shown);
                EXPECT_EQ(row.elementType, browser::KindInfo<Kind>::kElement);
                EXPECT_EQ(row.isList, browser::KindInfo<Kind>::kIsList);
                EXPECT_FALSE(row.knownParameter);
                EXPECT_FALSE(row.modified);

                row.text = typed;
                EXPECT_EQ(browser::ApplyToAll(row, object), Kind != K::ColorA);
                EXPECT_TRUE(*object.Find<Kind>(row.variableId) == stored);
                browser::RefreshAllRows(rows, object);
                EXPECT_EQ(row.text, refreshed);

                const char* type = ObjectDefinitionStore::DataTypeName<Kind>();
                EXPECT_EQ(std::string(type ? type : "(none)"), typeName);
            }};
}

class BrowserValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DATA() = ObjectDefinitionStore(guitest::WorkFolder());
        DATA().AddParameterType("browsertest_known", "float");
    }
};
} // namespace

TEST_F(BrowserValues, EveryKindShowsReadsBackAndNamesItsDataType)
{
    const std::vector<KindCase> cases = {
        // Integers of every width: decimal, read as 32 bits from the start and cut to the width.
        Case<K::Long>("long", 7, u"7", u" 12abc", 12, u"12", "long"),
        Case<K::Short>("short", -5, u"-5", u"70000", int16_t(4464), u"4464", "short"),
        Case<K::Char>("char", 65, u"65", u"300", int8_t(44), u"44", "char"),
        Case<K::ULong>("ulong", 4000000000u, u"4000000000", u"zebra", 0u, u"0", "ulong"),
        Case<K::UShort>("ushort", 65535, u"65535", u"65537", uint16_t(1), u"1", "ushort"),
        Case<K::UChar>("uchar", 200, u"200", u"257", uint8_t(1), u"1", "uchar"),
        Case<K::Int64>("int64", int64_t(1) << 40, u"1099511627776", u"-9000000000",
                       int64_t(-9000000000), u"-9000000000", "(none)"),
        Case<K::Int>("int", -12, u"-12", u"99", 99, u"99", "int"),
        // Floats: six significant digits.
        Case<K::Float>("float", 1.0f / 3.0f, u"0.333333", u"3.50", 3.5f, u"3.5", "float"),
        Case<K::Double>("double", 123.456789, u"123.457", u"1e3", 1000.0, u"1000", "double"),
        Case<K::Bool>("bool", true, u"1", u"0", false, u"0", "bool"),
        // Strings: narrow text widened and narrowed, wide text as it is.
        Case<K::String>("string", "zoo keeper", u"zoo keeper", u"caf\u00e9", "caf\xe9",
                        u"caf\u00e9", "string"),
        Case<K::WString>("wstring", u"Zebra 1", u"Zebra 1", u"\u03a9 x", u"\u03a9 x",
                         u"\u03a9 x", "wstring"),
        // Composites: components joined by ","; one character of any kind between them.
        Case<K::Position>("position", cPosition{3, 4, 7}, u"3,4,7", u"3,4", cPosition{3, 4, -1},
                          u"3,4,-1", "position"),
        Case<K::Vec3>("vec3", NiPoint3(1, 2.5f, -3), u"1,2.5,-3", u"4;5;6", NiPoint3(4, 5, 6),
                      u"4,5,6", "vec3float"),
        Case<K::Color>("color", NiColor(0.5f, 0.25f, 1), u"0.5,0.25,1", u"1.5,2",
                       NiColor(1.5f, 2, 0), u"1.5,2,0", "nicolor"),
        // A colour with alpha is shown but takes no edits.
        Case<K::ColorA>("colora", NiColorA(1, 0.5f, 0, 1), u"1,0.5,0,1", u"0,0,0,0",
                        NiColorA(1, 0.5f, 0, 1), u"1,0.5,0,1", "nicolora"),
        // Codes and the morph state: their numbers.
        Case<K::AnimCode>("animcode", AnimCode(300), u"300", u"301", AnimCode(301), u"301",
                          "animcode"),
        Case<K::NeedCode>("needcode", NeedCode(5), u"5", u"7", NeedCode(7), u"7", "needcode"),
        Case<K::MorphState>("morph", MorphState(3), u"3", u"4", MorphState(4), u"4", "(none)"),
        // Lists: elements joined by ","; a trailing "," adds nothing, two in a row an empty
        // element; an empty list shows "" when made and "Empty Vector" when refreshed, and that
        // text reads back as the empty list.
        Case<K::LongVector>("longs", {1, 2, 3}, u"1,2,3", u"4,5,", {4, 5}, u"4,5",
                            "long_vector"),
        Case<K::ShortVector>("shorts", {}, u"", u"1,,2", {1, 0, 2}, u"1,0,2", "short_vector"),
        Case<K::CharVector>("chars", {65, -1}, u"65,-1", u"300", {44}, u"44", "char_vector"),
        Case<K::ULongVector>("ulongs", {7}, u"7", u"", {}, u"Empty Vector", "ulong_vector"),
        Case<K::UShortVector>("ushorts", {1, 2}, u"1,2", u"Empty Vector", {}, u"Empty Vector",
                              "ushort_vector"),
        Case<K::UCharVector>("uchars", {255}, u"255", u"1, 2", {1, 2}, u"1,2", "uchar_vector"),
        Case<K::FloatVector>("floats", {0.5f, 0.25f}, u"0.5,0.25", u"1.5", {1.5f}, u"1.5",
                             "float_vector"),
        Case<K::DoubleVector>("doubles", {}, u"", u"2.5,3", {2.5, 3.0}, u"2.5,3",
                              "double_vector"),
        // An element holding "," comes back as two.
        Case<K::StringList>("strings", {"a,b", "c"}, u"a,b,c", u"a,b,c", {"a", "b", "c"},
                            u"a,b,c", "string_vector"),
        Case<K::WStringVector>("wstrings", {u"x"}, u"x", u"y,z", {u"y", u"z"}, u"y,z",
                               "wstring_vector"),
        Case<K::BoolVector>("bools", {true, false}, u"1,0", u"0,1,1", {false, true, true},
                            u"0,1,1", "bool_vector"),
        Case<K::Int64Vector>("int64s", {1, 2}, u"1,2", u"3", {3}, u"3", "(none)"),
        // Each number of a position list is a position of its own.
        Case<K::PositionVector>("positions", {cPosition{1, 2, 3}}, u"1,2,3", u"1,2",
                                {cPosition{1, 0, -1}, cPosition{2, 0, -1}}, u"1,0,-1,2,0,-1",
                                "position_vector"),
        Case<K::CellList>("ints", {10, 20}, u"10,20", u"30", {30}, u"30", "int_vector"),
        Case<K::AnimCodeVector>("animcodes", {AnimCode(300)}, u"300", u"301,302",
                                {AnimCode(301), AnimCode(302)}, u"301,302", "animcode_vector"),
        Case<K::NeedList>("needs", {NeedCode(1)}, u"1", u"2", {NeedCode(2)}, u"2",
                          "needcode_vector"),
    };
    EXPECT_EQ(cases.size(), 36u); // every kind the browser shows
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        c.run(c.label);
    }
}

TEST_F(BrowserValues, RowsFollowTheObjectAcrossKinds)
{
    GameObject object;
    ASSERT_TRUE(object.AddFloatVariable("browsertest_known", 0.5f));
    ASSERT_TRUE(object.AddLongVariable("browsertest_count", 3));
    BrowserRows rows;
    browser::ReadAllRows(rows, object);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.at(u"browsertest_known").knownParameter);
    EXPECT_FALSE(rows.at(u"browsertest_count").knownParameter);

    // A name held by two kinds gives one row; the kind visited later decides its type. (The
    // object's own adds refuse a second kind; a reload that changes a parameter's type leaves
    // both tables holding the name.)
    const int32_t count = SYMBOLTABLE().GetOrAddId("browsertest_count");
    const_cast<GameObject::Table<K::LongVector>&>(object.GetTable<K::LongVector>())[count] = {8, 9};
    rows.clear();
    browser::ReadAllRows(rows, object);
    ASSERT_EQ(rows.size(), 2u);
    const BrowserRow& both = rows.at(u"browsertest_count");
    EXPECT_TRUE(both.isList);
    EXPECT_EQ(both.elementType, K::Long);
    EXPECT_EQ(both.text, u"38,9"); // the list adds its elements to the single value's text

    // A variable that appears gets its row at the refresh; one that leaves keeps its row, and
    // an edit of that row changes nothing.
    ASSERT_TRUE(object.AddStringVariable("browsertest_new", "hay"));
    ASSERT_TRUE(object.RemoveFloatVariable("browsertest_known"));
    browser::RefreshAllRows(rows, object);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at(u"browsertest_new").text, u"hay");
    EXPECT_EQ(rows.at(u"browsertest_new").elementType, K::String);
    BrowserRow& left = rows.at(u"browsertest_known");
    EXPECT_EQ(left.text, u"0.5");
    left.text = u"2";
    EXPECT_FALSE(browser::ApplyToAll(left, object));
    EXPECT_FALSE(object.HasFloatVariable(left.variableId));
}
