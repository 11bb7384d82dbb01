/*
 * Checks that a symbol table maps names to dense integer ids and back, with the parameter keys
 * occupying the first ids. The tests share the table returned by SYMBOLTABLE(), and names added by
 * one stay for the next, so expectations on new ids are relative to the current count.
 */
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"

#include <gtest/gtest.h>

#include <string>

TEST(SymbolTable, ParameterKeysComeFirstInListOrderAndLowerCase)
{
    SymbolTable& symbols = SYMBOLTABLE();
    EXPECT_EQ(ACTOR, 0);
    EXPECT_EQ(ADVERT, 1);
    EXPECT_EQ(ZOOMLOCK, 505);
    // Ids start at 0, so the last key, 505, gives a count of 506.
    EXPECT_EQ(kParameterKeyCount, 506);
    for (int32_t id = 0; id < kParameterKeyCount; ++id)
    {
        std::string lower = kParameterKeyNames[id];
        // The unsigned char cast matters because std::tolower is undefined for negative values
        // other than EOF.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_EQ(symbols.FindId(lower), id) << lower;
        ASSERT_EQ(symbols.GetName(id), lower);
    }
    EXPECT_EQ(symbols.GetName(TIME2STAND), "time2stand");
    EXPECT_EQ(symbols.FindId("aistate"), AISTATE);
}

TEST(SymbolTable, NewNamesTakeTheNextIdAndKeepIt)
{
    SymbolTable& symbols = SYMBOLTABLE();
    // The count doubles as the next free id: with 506 names, fresh gets 506 and next gets 507.
    const int32_t before = symbols.GetCount();
    // Names no earlier test (or repetition) has used.
    const std::string fresh = "symboltest_fresh" + std::to_string(before);
    const std::string next = "symboltest_next" + std::to_string(before);
    EXPECT_EQ(symbols.FindId(fresh), -1);
    EXPECT_EQ(symbols.GetCount(), before); // FindId adds nothing
    EXPECT_EQ(symbols.GetOrAddId(fresh), before);
    EXPECT_EQ(symbols.GetOrAddId(next), before + 1);
    EXPECT_EQ(symbols.GetOrAddId(fresh), before);
    EXPECT_EQ(symbols.GetCount(), before + 2);

    // Case matters: the upper-case text is a name of its own.
    const int32_t upper = symbols.GetOrAddId("AISTATE");
    EXPECT_NE(upper, AISTATE);
    EXPECT_EQ(symbols.GetName(upper), "AISTATE");

    // The empty string is an ordinary name.
    const int32_t empty = symbols.GetOrAddId("");
    EXPECT_EQ(symbols.FindId(""), empty);
    EXPECT_EQ(symbols.GetName(empty), "");
    for (const std::string& name : {fresh, next, std::string("AISTATE"), std::string("x y")})
        EXPECT_EQ(symbols.GetName(symbols.GetOrAddId(name)), name);
}

TEST(SymbolTable, UnknownIdsHaveTheEmptyName)
{
    SymbolTable& symbols = SYMBOLTABLE();
    EXPECT_EQ(symbols.GetName(-1), "");
    EXPECT_EQ(symbols.GetName(symbols.GetCount()), "");
    // Comparing addresses proves that out-of-range ids on both sides yield one shared string
    // object.
    EXPECT_EQ(&symbols.GetName(-1), &symbols.GetName(symbols.GetCount() + 100));
}
