/*
 * Checks how a GameObject stores typed variables that are added by name and read by symbol id. One
 * set of ids per object covers all kinds, so the add and create calls refuse a name already taken,
 * whatever its kind, and report it through a message box entry that the tests count. Reads come in
 * two forms: one returns a read-only value plus a found flag, the other a pointer that is null
 * when the variable is absent. The symbol table and the recorded boxes are shared between tests,
 * so those counting boxes clear them first.
 */
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"
#include "game/world/tests/WorldTestEnvironment.h"

#include <gtest/gtest.h>

#include <type_traits>

using worldtest::ClearBoxes;
using worldtest::CountBoxes;

namespace
{
// Gives the id of a name that has no ready constant here, adding the name if it is new, so it
// works before and after the variable exists.
int32_t GameObjectVariablesId(const char* name)
{
    return SYMBOLTABLE().GetOrAddId(name);
}
} // namespace

TEST(GameObjectVariables, AbsentVariablesReadAsTheKindsDefault)
{
    GameObject object;
    // Set to true beforehand so that the check for false proves the call wrote to it.
    bool found = true;
    EXPECT_EQ(object.FindFloatVariable(HEALTH, found), 0.0f);
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(object.FindPositionVariable(POSITION, found).cell, -1);
    EXPECT_FALSE(found);
    EXPECT_TRUE(object.FindNeedListVariable(NEEDLIST, found).empty());
    EXPECT_EQ(object.FindStringVariable(CAST, found), "");
    // This form has no found flag, so an absent variable and a stored false look the same to the
    // caller.
    EXPECT_FALSE(object.GetBoolVariable(ANIMAL));
    // Without the flag argument the call returns a pointer, and absence shows as null instead of a
    // default value.
    EXPECT_EQ(object.FindFloatVariable(HEALTH), nullptr);
    EXPECT_FALSE(object.HasVariable(HEALTH));
}

TEST(GameObjectVariables, AddFindAndChangeThroughThePointer)
{
    GameObject object;
    ASSERT_TRUE(object.AddFloatVariable("health", 1.0f));
    ASSERT_TRUE(object.AddULongVectorVariable("linkedobjects", {4, 5}));
    bool found = false;
    EXPECT_EQ(object.FindFloatVariable(HEALTH, found), 1.0f);
    EXPECT_TRUE(found);
    EXPECT_TRUE(object.HasFloatVariable(HEALTH));
    EXPECT_TRUE(object.HasVariable(HEALTH));
    // HasVariable asks about the id in any kind, the typed forms only about their own kind.
    EXPECT_FALSE(object.HasLongVariable(HEALTH));

    *object.FindFloatVariable(HEALTH) = 0.25f;
    EXPECT_EQ(object.FindFloatVariable(HEALTH, found), 0.25f);
    // The pointer leads to the stored vector, so the list grows in place. FindIdListVariable then
    // reads the same variable under its other name.
    object.FindULongVectorVariable(LINKEDOBJECTS)->push_back(6);
    EXPECT_EQ(object.FindIdListVariable(LINKEDOBJECTS, found), (std::vector<uint32_t>{4, 5, 6}));
}

TEST(GameObjectVariables, OneIdSpaceForAllKinds)
{
    GameObject object;
    // Boxes from earlier tests would otherwise be included in the counts below.
    ClearBoxes();
    ASSERT_TRUE(object.AddFloatVariable("health", 1.0f));
    EXPECT_FALSE(object.AddFloatVariable("health", 0.5f));
    EXPECT_FALSE(object.AddLongVariable("health", 3));
    bool created = true;
    // Create refuses a taken name as Add does, but reports it through the flag, since it has to
    // return a reference in either case.
    object.CreateStringVariable("health", created);
    EXPECT_FALSE(created);
    bool found = false;
    EXPECT_EQ(object.FindFloatVariable(HEALTH, found), 1.0f);
    EXPECT_FALSE(object.HasLongVariable(HEALTH));
    EXPECT_FALSE(object.HasStringVariable(HEALTH));
    // Two refused adds and one refused create make three entries, which the two line tags below
    // split into 2 and 1.
    EXPECT_EQ(CountBoxes("Variable health exisitert schon an Objekt !"), 3);
    EXPECT_EQ(CountBoxes("LINE: 283"), 2);
    EXPECT_EQ(CountBoxes("LINE: 488"), 1);
    // The entries reach the debug log.
    EXPECT_NE(worldtest::LogText("debug.log")
                  .find("FILE: \"Engine/GameObject/Source/GameObject\", LINE: 283, COMMENT: "
                        "\"Variable health exisitert schon an Objekt !\"\r\n"),
              std::string::npos);

    // The same name may be another kind on another object.
    GameObject other;
    ASSERT_TRUE(other.AddLongVariable("health", 7));
    EXPECT_TRUE(other.HasLongVariable(HEALTH));
    EXPECT_FALSE(other.HasFloatVariable(HEALTH));
}

TEST(GameObjectVariables, RemoveKeepsTheIdInTheIndex)
{
    GameObject object;
    ASSERT_TRUE(object.AddFloatVariable("health", 1.0f));
    EXPECT_TRUE(object.RemoveFloatVariable("health"));
    // The value is already gone, so the second removal has nothing to remove and returns false.
    EXPECT_FALSE(object.RemoveFloatVariable("health"));
    EXPECT_FALSE(object.HasFloatVariable(HEALTH));
    // The value and the id are kept apart: removal drops the value only. HasVariable therefore
    // stays true while HasFloatVariable is false, and the name cannot be added again to this
    // object.
    EXPECT_TRUE(object.HasVariable(HEALTH));
    ClearBoxes();
    EXPECT_FALSE(object.AddFloatVariable("health", 2.0f));
    EXPECT_EQ(CountBoxes("Variable health exisitert schon"), 1);
}

TEST(GameObjectVariables, ReadsByNameEnterTheName)
{
    GameObject object;
    // The table's current size makes the name differ from the one entered by an earlier run of
    // this test in the same process.
    const std::string unseen = "variabletest_unseen" + std::to_string(SYMBOLTABLE().GetCount());
    ASSERT_EQ(SYMBOLTABLE().FindId(unseen), -1);
    bool found = true;
    // Only the side effect matters here: a read by name adds the name to the symbol table even
    // when no variable is found.
    object.FindFloatVariableByName(unseen, found);
    EXPECT_FALSE(found);
    EXPECT_NE(SYMBOLTABLE().FindId(unseen), -1);
}

TEST(GameObjectVariables, CreateReturnsTheNewValueToFill)
{
    GameObject object;
    bool created = false;
    // Has to be bound as a reference; a copy would be filled while the stored list stayed empty.
    std::vector<NeedCode>& needs = object.CreateNeedListVariable("needlist", created);
    ASSERT_TRUE(created);
    needs.push_back(NeedCode(17));
    bool found = false;
    EXPECT_EQ(object.FindNeedListVariable(NEEDLIST, found), std::vector<NeedCode>{NeedCode(17)});
    cPosition& position = object.CreatePositionVariable("targetpos", created);
    ASSERT_TRUE(created);
    // A newly created position starts with cell -1, the same value an absent one reads as.
    EXPECT_EQ(position.cell, -1);
}

// Writes meant for variables an object lacks can never change what reads of absent variables
// return, on this object or any other.
TEST(GameObjectVariables, SharedDefaultsCannotBeWrittenThrough)
{
    GameObject object;
    bool created = true;
    ASSERT_TRUE(object.AddFloatVariable("health", 1.0f));
    ASSERT_TRUE(object.AddNeedListVariable("needlist", {NeedCode(3)}));

    // A refused create hands back a value of its own, starting from the default.
    float& refusedFloat = object.CreateFloatVariable("health", created);
    EXPECT_FALSE(created);
    EXPECT_EQ(refusedFloat, 0.0f);
    // If the refused create had returned a shared default or the stored value, this write would
    // show in the reads further down.
    refusedFloat = 99.0f;
    std::vector<NeedCode>& refusedList = object.CreateNeedListVariable("needlist", created);
    EXPECT_FALSE(created);
    EXPECT_TRUE(refusedList.empty());
    refusedList.push_back(NeedCode(9));

    GameObject other;
    bool found = true;
    EXPECT_EQ(other.FindFloatVariable(HEALTH, found), 0.0f);
    EXPECT_FALSE(found);
    EXPECT_TRUE(other.FindNeedListVariable(NEEDLIST, found).empty());
    // The variables that caused the refusals still hold their first values, 1.0 and the single
    // need code 3.
    EXPECT_EQ(object.FindFloatVariable(HEALTH, found), 1.0f);
    EXPECT_EQ(object.FindNeedListVariable(NEEDLIST, found), std::vector<NeedCode>{NeedCode(3)});
    // The next refused create starts from the default again.
    EXPECT_EQ(object.CreateFloatVariable("health", created), 0.0f);
    EXPECT_TRUE(object.CreateNeedListVariable("needlist", created).empty());

    // Reads of absent variables are read-only; the only writable access needs a variable.
    static_assert(std::is_const_v<std::remove_reference_t<decltype(
                      other.FindFloatVariable(HEALTH, found))>>);
    EXPECT_EQ(other.FindFloatVariable(HEALTH), nullptr);
}

TEST(GameObjectVariables, FloatListAddsNeedTheRightLength)
{
    GameObject object;
    ClearBoxes();
    // The lengths must be three for a vector, four for a colour with alpha; too short and empty
    // lists are refused alike.
    EXPECT_FALSE(object.AddVec3Variable("size", std::vector<float>{1, 2}));
    EXPECT_FALSE(object.AddColorAVariable("glow", std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(object.AddColorVariable("skin", std::vector<float>{}));
    // The length is checked before the name is claimed. Otherwise the correct adds below would be
    // refused as duplicates.
    EXPECT_FALSE(object.HasVariable(GameObjectVariablesId("size")));
    EXPECT_FALSE(object.HasVariable(GameObjectVariablesId("glow")));
    // A wrong length fails without a duplicate message, so the caller learns of it only from the
    // return value.
    EXPECT_EQ(CountBoxes("exisitert"), 0);

    ASSERT_TRUE(object.AddVec3Variable("size", std::vector<float>{1, 2, 3}));
    ASSERT_TRUE(object.AddColorAVariable("glow", std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    bool found = false;
    EXPECT_EQ(object.FindVec3Variable(GameObjectVariablesId("size"), found), (NiPoint3{1, 2, 3}));
    EXPECT_EQ(object.FindColorAVariable(GameObjectVariablesId("glow"), found), (NiColorA{0.1f, 0.2f, 0.3f, 0.4f}));
    // The length is right this time but the name is taken, so this refusal does produce an entry.
    EXPECT_FALSE(object.AddVec3Variable("size", std::vector<float>{4, 5, 6}));
    EXPECT_EQ(CountBoxes("LINE: 318"), 1);
}

TEST(GameObjectVariables, EveryKindHasItsTable)
{
    GameObject object;
    bool created = false;
    // The object is new and gets one variable per kind here, which is why the table sizes below
    // are exactly 1.
    object.CreateMatrix3Variable("kindtest_matrix", created);
    EXPECT_TRUE(created);
    EXPECT_TRUE(object.AddInt64VectorVariable("kindtest_int64s", {1, 2}));
    EXPECT_TRUE(object.AddWStringVariable("kindtest_text", u"zoo"));
    EXPECT_TRUE(object.AddBoolVectorVariable("kindtest_bits", {true, false, true}));
    EXPECT_EQ(object.GetTable<VariableKind::Matrix3>().size(), 1u);
    EXPECT_EQ(object.GetTable<VariableKind::Int64Vector>().size(), 1u);
    // The text names differ from the enumerators, so they cannot be derived from one another.
    EXPECT_EQ(std::string(GetVariableKindName(VariableKind::NeedList)), "needcode_vector");
    EXPECT_EQ(std::string(GetVariableKindName(VariableKind::Vec3)), "vec3float");
}
