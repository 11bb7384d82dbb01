/*
 * Checks the lookup tables for need codes and animation codes: names, need variables, starting
 * satisfaction, and the animations that belong to a class or a level. Both classes are used
 * through static functions, and the fixture fills their tables before each test, so a test may
 * empty them. Codes without an entry are part of the contract: the lookups answer with an empty
 * string, -1 or a null pointer.
 */
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/world/SymbolTable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class CodeTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
    }
    // The tables are the process's: the tests after these find them filled again.
    void TearDown() override
    {
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
    }
};
} // namespace

TEST_F(CodeTables, NeedNames)
{
    // Valid codes run from 0 to 53. Codes 48 to 50 lie inside that range without a name, and they
    // read the same as 54 and -1, which lie outside it.
    EXPECT_EQ(NeedCodes::GetCount(), 54);
    const struct
    {
        int32_t code;
        const char* name;
    } cases[] = {{0, ""},          {1, "run"},      {17, "forage"},    {31, "petrol"},
                 {47, "feedgrain"}, {48, ""},       {49, ""},          {50, ""},
                 {51, "garbage"},  {53, "work"},     {54, ""},          {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(NeedCodes::GetName(c.code), c.name) << c.code;
}

TEST_F(CodeTables, NeedProperties)
{
    SymbolTable& symbols = SYMBOLTABLE();
    EXPECT_EQ(NeedCodes::GetNeedVariable(45), symbols.FindId("needfeedfruit"));
    EXPECT_EQ(NeedCodes::GetNeedVariable(48), symbols.FindId("need")); // no name: bare prefix
    EXPECT_EQ(NeedCodes::GetNeedVariable(6), symbols.FindId("needswim"));
    // Past the table there is no id at all, in contrast to the nameless code 48, which still
    // yields the id of the bare prefix.
    EXPECT_EQ(NeedCodes::GetNeedVariable(60), -1);

    const struct
    {
        int32_t code;
        float satisfaction;
        bool objectList;
    } cases[] = {{1, 0.8f, true},   {2, 0.5f, true},   {5, 0.6f, true},   {10, 1.0f, false},
                 {11, 0.6f, false}, {15, 0.8f, false}, {16, 0.6f, true},  {23, 0.5f, true},
                 {24, 0.6f, true},  {38, 0.9f, true},  {48, 1.0f, true},  {53, 0.0f, true},
                 {0, 0.0f, false}};
    // Code 48 has no name but does have a satisfaction and an object list, so an empty name does
    // not mean an empty entry.
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(NeedCodes::GetInitialSatisfaction(c.code), c.satisfaction) << c.code;
        EXPECT_EQ(NeedCodes::HasObjectList(c.code), c.objectList) << c.code;
    }
}

TEST_F(CodeTables, AnimationNames)
{
    EXPECT_EQ(AnimCodes::GetCount(), 1000);
    EXPECT_STREQ(AnimCodes::GetName(188), "eatbamboo");
    EXPECT_STREQ(AnimCodes::GetName(176), "eatgrain");
    EXPECT_STREQ(AnimCodes::GetName(110), "stand");
    EXPECT_STREQ(AnimCodes::GetName(414), "watch");
    // A gap inside the table gives null just like a code outside it; callers must test the pointer
    // before using the name.
    EXPECT_EQ(AnimCodes::GetName(172), nullptr);
    EXPECT_EQ(AnimCodes::GetName(0), nullptr);
    EXPECT_EQ(AnimCodes::GetName(1000), nullptr);
    EXPECT_EQ(AnimCodes::GetName(-5), nullptr);
}

TEST_F(CodeTables, Classifications)
{
    // Both ends of the range 170 to 199 are included.
    EXPECT_TRUE(AnimCodes::IsEatAnim(170));
    EXPECT_TRUE(AnimCodes::IsEatAnim(199));
    EXPECT_FALSE(AnimCodes::IsEatAnim(200));
    EXPECT_FALSE(AnimCodes::IsEatAnim(169));
    for (int32_t code : {145, 146, 147, 210, 211, 249, 260, 278})
        EXPECT_TRUE(AnimCodes::IsShowAnim(code)) << code;
    for (int32_t code : {144, 148, 209, 212, 248, 279})
        EXPECT_FALSE(AnimCodes::IsShowAnim(code)) << code;

    const struct
    {
        float level;
        int32_t perform, training;
    } cases[] = {{0.0f, 210, 210}, {0.99f, 210, 210}, {1.0f, 211, 260}, {2.0f, 211, 211},
                 {3.0f, 259, 261}, {4.0f, 211, 146},  {4.5f, 211, 146}, {4.99f, 211, 146},
                 {5.0f, 249, 249}, {9.0f, 249, 249}};
    // The fraction of a level is dropped: 0.99 still counts as level 0, and 4.99 as level 4. From
    // 5 upwards the choice stays the same.
    for (const auto& c : cases)
    {
        EXPECT_EQ(AnimCodes::GetPerformAnim(c.level), c.perform) << c.level;
        EXPECT_EQ(AnimCodes::GetTrainingAnim(c.level), c.training) << c.level;
    }
}

TEST_F(CodeTables, ClearEmptiesTheNameTables)
{
    NeedCodes::Clear();
    AnimCodes::Clear();
    EXPECT_EQ(NeedCodes::GetCount(), 0);
    EXPECT_EQ(AnimCodes::GetCount(), 0);
    // Codes 1 and 110 had names before; with the tables empty they behave like codes out of range.
    EXPECT_EQ(NeedCodes::GetName(1), "");
    EXPECT_EQ(AnimCodes::GetName(110), nullptr);
}
