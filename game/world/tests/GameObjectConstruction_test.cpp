/*
 * Checks how a GameObject gets its variables when it is built: the parameters of its item in the
 * store come first, then the built-ins, which give way where the item has already defined the
 * name. The tests build objects from fixture items, or add variables by hand to an empty object,
 * and read the results back through the typed lookups. A refused variable can leave a message,
 * which CountBoxes finds by its text, so the fixture starts each test with none. The later tests
 * run the set-up again, copy an object, build several objects from one item and number display
 * names through a counter that the objects share.
 */
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"
#include "game/world/tests/WorldTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using worldtest::ClearBoxes;
using worldtest::CountBoxes;

namespace
{
// Adds the name to the symbol table when it is not there yet, so asking for an unknown variable
// gives a valid id that finds nothing. Meant for names used here without a key constant, such as
// "legs".
int32_t Id(const char* name)
{
    return SYMBOLTABLE().GetOrAddId(name);
}

// The size factor of "init\distance.ini" (distancescalefactor 4) for a volume.
float SizeFactor(float volume)
{
    // With a factor of 4 this comes to the square root of the volume: for 750000 the fourth root
    // is about 29.43, its square 866.03, and 750000 / 866.03 is 866.03 again.
    const float root = std::pow(volume, 1.0f / 4.0f);
    return volume / (root * root);
}

// Gives each test the same item store and an empty message list, so that exact message counts do
// not depend on which tests ran before.
class GameObjectConstruction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The messages are cleared after the store is set, so anything logged while setting it is
        // not counted either.
        worldtest::UseFixtureStore();
        ClearBoxes();
    }
};
} // namespace

// The order of the two sources decides who wins: the item's value is in place when the built-in of
// the same name is added, so health stays 0.75 and animweight 0.5.
TEST_F(GameObjectConstruction, ItemParametersThenBuiltIns)
{
    GameObject lion("lion", "animals", true);
    bool found = false;
    EXPECT_EQ(lion.GetName(), "lion");
    EXPECT_EQ(lion.GetFolder(), "animals");
    EXPECT_EQ(lion.GetId(), 0u);
    // From the item.
    EXPECT_TRUE(lion.GetBoolVariable(ANIMAL));
    // A lookup of a missing variable returns a default-made value and sets found to false.
    // Comparing with a value other than the default, as here, therefore also proves that the
    // variable exists.
    EXPECT_EQ(lion.FindLongVariable(Id("legs"), found), 4);
    EXPECT_FLOAT_EQ(lion.FindFloatVariable(HEALTH, found), 0.75f); // the built-in was refused
    // Built-ins every object gets, with their defaults.
    EXPECT_EQ(lion.FindPositionVariable(POSITION, found).cell, -1);
    EXPECT_TRUE(found);
    EXPECT_EQ(lion.FindIntVariable(CELL, found), -1);
    EXPECT_EQ(lion.FindAnimCodeVariable(ANIMATION, found), AnimCode(110));
    EXPECT_FLOAT_EQ(lion.FindFloatVariable(TIME, found), -1.0f);
    EXPECT_TRUE(lion.HasULongVectorVariable(LINKEDOBJECTS));
    EXPECT_TRUE(lion.HasInt64Variable(CREATIONTIME));
    // Actors and animals.
    EXPECT_EQ(lion.FindLongVariable(AISTATE, found), 1);
    EXPECT_FLOAT_EQ(lion.FindFloatVariable(TARGETDIR, found), -1.0f);
    EXPECT_EQ(lion.FindInt64Variable(GESTATIONCOUNT, found), -1);
    EXPECT_TRUE(lion.HasMorphStateVariable(MORPHSTATE));
    EXPECT_TRUE(lion.HasFloatVariable(SATGROUND)); // no water navigator
    EXPECT_FALSE(lion.HasVec3Variable(FRONTTRANSLATION));
    EXPECT_FALSE(lion.HasBoolVariable(MOVEMODE)); // no camera
    // "scale" is 2.0 in the item but follows the morph scale.
    EXPECT_FLOAT_EQ(lion.FindFloatVariable(SCALE, found), 1.0f);
    // The item's "animweight" wins over the built-in, which is refused with an entry.
    EXPECT_FLOAT_EQ(lion.FindFloatVariable(ANIMWEIGHT, found), 0.5f);
    // The text has to match the logged message letter for letter, including its spelling. A count
    // of 1 shows that the built-in was tried once and refused once.
    EXPECT_EQ(CountBoxes("Variable animweight exisitert schon an Objekt lion!"), 1);
    EXPECT_EQ(CountBoxes("Variable health exisitert schon an Objekt lion!"), 1);
    // Display name: empty until the language tables exist.
    EXPECT_TRUE(lion.HasWStringVariable(OBJECTNAME));
    EXPECT_FALSE(lion.GetBoolVariable(OBJECTNAMEUSERDEFINED));
}

// Each need the item switches on brings its own set of variables, named by a prefix and the need's
// name: "run" gives satrun, listrun, listrunvalue and listrunpos. A need that is not switched on,
// such as rest for the lion, adds none.
TEST_F(GameObjectConstruction, NeedsOfAnAnimal)
{
    GameObject lion("lion", "animals", true); // needrun, needjump, needforage
    bool found = false;
    EXPECT_EQ(lion.FindNeedListVariable(NEEDLIST, found),
              (std::vector<NeedCode>{NeedCode(1), NeedCode(2), NeedCode(17)}));
    EXPECT_FLOAT_EQ(lion.FindFloatVariableByName("satrun", found), 0.8f);
    EXPECT_FLOAT_EQ(lion.FindFloatVariableByName("satjump", found), 0.5f);
    // These checks are about reserved room, not about elements. They ask for "at least" because a
    // vector may reserve more than it was asked for.
    EXPECT_GE(lion.FindULongVectorVariableByName("listrun", found).capacity(), 16u);
    EXPECT_GE(lion.FindFloatVectorVariableByName("listrunvalue", found).capacity(), 16u);
    EXPECT_TRUE(lion.HasULongVariableByName("listrunpos"));
    EXPECT_GE(lion.FindCellListVariable(LISTROCKSIDE, found).capacity(), 16u);
    EXPECT_TRUE(found);
    EXPECT_GE(lion.FindCellListVariable(LISTLAWN, found).capacity(), 32u);
    EXPECT_TRUE(found);
    EXPECT_TRUE(lion.HasULongVariable(LISTLAWNPOS));
    EXPECT_FALSE(lion.HasCellListVariable(LISTMUD));
    EXPECT_FALSE(lion.HasFloatVariableByName("satrest"));
    EXPECT_GE(lion.FindULongVectorVariable(NEWINTERACTORLIST, found).capacity(), 128u);
    EXPECT_GE(lion.FindCellListVariable(NEWCELLLIST, found).capacity(), 121u);
    // The overall value equals satjump (0.5), not satrun (0.8) and not their mean of 0.65.
    EXPECT_FLOAT_EQ(lion.FindFloatVariable(SATISFACTION, found), 0.5f);

    // A need served by a place gets a position instead of an object list.
    GameObject visitor("visitor", "visitors", true); // needrest
    EXPECT_EQ(visitor.FindNeedListVariable(NEEDLIST, found), std::vector<NeedCode>{NeedCode(10)});
    EXPECT_EQ(visitor.FindPositionVariableByName("posrest", found).cell, -1);
    EXPECT_TRUE(found);
    EXPECT_FALSE(visitor.HasULongVectorVariableByName("listrest"));
    EXPECT_FLOAT_EQ(visitor.FindFloatVariable(SATISFACTION, found), 1.0f);
    EXPECT_EQ(visitor.FindInt64Variable(MAXMONEY, found), 1000);
}

// The dimension holds half extents, so a size of 100, 200, 300 gives 50, 100, 150. The distance
// factors are then scaled by the volume of these halves, not of the full size.
TEST_F(GameObjectConstruction, DimensionAndDistanceFactorsFromTheSize)
{
    GameObject lion("lion", "animals", true); // size 100, 200, 300
    bool found = false;
    EXPECT_EQ(lion.FindVec3Variable(DIMENSION, found), (NiPoint3{50, 100, 150}));
    const float factor = SizeFactor(50.0f * 100.0f * 150.0f);
    // The volume is 50 x 100 x 150 = 750000 and the size factor about 866.03, so the near factor
    // is about 8660. The tolerance is a thousandth of the expected value, about 8.7 here, because
    // a fixed small one would be too tight for float results of this size.
    EXPECT_NEAR(lion.GetNearFactor(), 10 * factor, 1e-3 * 10 * factor);
    EXPECT_NEAR(lion.GetFarFactor(), 20 * factor, 1e-3 * 20 * factor);
    EXPECT_NEAR(lion.GetHideFactor(), 30 * factor, 1e-3 * 30 * factor);
    EXPECT_EQ(lion.GetShadowCullFactor(), 0.0f); // the file has no such key
    EXPECT_FLOAT_EQ(lion.GetTopPoint()->z, 150.0f);
    // The radius is the length of the half extents: the root of 2500 + 10000 + 22500, about 187.1.
    EXPECT_FLOAT_EQ(lion.UpdateTopPoint()->radius, NiPoint3({50, 100, 150}).Length());
}

// The morph state's name is looked up in graphicarray, and its place there picks the entry of the
// other graphic lists. "dead" stands at index 1, which selects "liondead", the sizes 20 and 40 and
// the scale 3.
TEST_F(GameObjectConstruction, VariantCastSizeAndScale)
{
    GameObject object;
    ASSERT_TRUE(object.AddMorphStateVariable("morphstate", MorphState(3))); // "dead"
    ASSERT_TRUE(object.AddStringListVariable("graphicarray", {"default", "dead"}));
    ASSERT_TRUE(object.AddStringListVariable("graphiccast", {"lion", "liondead"}));
    ASSERT_TRUE(object.AddStringVariable("cast", "lion"));
    ASSERT_TRUE(object.AddFloatVectorVariable("graphicsizex", {10, 20}));
    ASSERT_TRUE(object.AddFloatVectorVariable("graphicsizey", {10, 40}));
    // This list is one entry short on purpose: index 1 does not exist in it, so z has to come from
    // "size".
    ASSERT_TRUE(object.AddFloatVectorVariable("graphicsizez", {10}));
    ASSERT_TRUE(object.AddVec3Variable("size", NiPoint3{0, 0, 8}));
    ASSERT_TRUE(object.AddFloatVariable("morphscale", 2.0f));
    ASSERT_TRUE(object.AddVec3Variable("dimension", NiPoint3{}));
    ASSERT_TRUE(object.AddFloatVariable("neardistance", 123.0f));
    ASSERT_TRUE(object.AddFloatVariable("scale", 1.0f));
    ASSERT_TRUE(object.AddFloatVariable("timescale", 1.0f));
    ASSERT_TRUE(object.AddFloatVectorVariable("graphicscale", {1, 3}));

    EXPECT_TRUE(object.ReadDistanceSettings());
    bool found = false;
    // The variant replaces the cast that was set by hand, so the old value "lion" is gone after
    // the call.
    EXPECT_EQ(object.FindStringVariable(CAST, found), "liondead");
    // x and y from the variant's graphic sizes (times the morph scale), z from "size".
    EXPECT_EQ(object.FindVec3Variable(DIMENSION, found), (NiPoint3{20, 40, 4}));
    // A distance set on the object itself is taken as it is, without the size factor; the far
    // factor below has no such variable and is still computed.
    EXPECT_EQ(object.GetNearFactor(), 123.0f);
    // The halves are 20 x 2 / 2 = 20, 40 x 2 / 2 = 40 and 8 / 2 = 4, where the 2 multiplied is the
    // morph scale, which z does not get. The volume is 3200 and the factor about 56.57, so the far
    // factor is about 1131.
    const float factor = SizeFactor(20.0f * 40.0f * 4.0f);
    EXPECT_NEAR(object.GetFarFactor(), 20 * factor, 1e-3 * 20 * factor);
    // The variant's graphic scale times the morph scale: 3 x 2 = 6.
    EXPECT_FLOAT_EQ(object.FindFloatVariable(SCALE, found), 6.0f);
    EXPECT_FLOAT_EQ(object.FindFloatVariable(TIMESCALE, found), 1.0f);
    // Nothing changes a second time.
    EXPECT_FALSE(object.ReadDistanceSettings());
}

// With neither graphic sizes nor "size" there is nothing to compute from: the call reports no
// change and must not overwrite the dimension with zeros.
TEST_F(GameObjectConstruction, NoExtentLeavesTheDimensionAlone)
{
    GameObject object;
    ASSERT_TRUE(object.AddVec3Variable("dimension", NiPoint3{1, 2, 3}));
    EXPECT_FALSE(object.ReadDistanceSettings());
    bool found = false;
    EXPECT_EQ(object.FindVec3Variable(DIMENSION, found), (NiPoint3{1, 2, 3}));
}

// An object can belong to several families that want the same variables. The first family adds
// them and the second is refused, which leaves exactly one message for each shared name.
TEST_F(GameObjectConstruction, FamiliesAddTheirVariablesOnce)
{
    GameObject both("fencetrain", "building", true); // FENCE and TRAIN
    bool found = false;
    EXPECT_TRUE(both.HasVec3Variable(FRONTTRANSLATION));
    EXPECT_TRUE(both.FindBoolVariable(FRONTINTERACTORFRONTORIENTED, found));
    EXPECT_EQ(CountBoxes("Variable fronttranslation exisitert schon an Objekt fencetrain!"), 1);
    EXPECT_EQ(CountBoxes("Variable backtranslation exisitert schon an Objekt fencetrain!"), 1);

    // The influence radius follows the maximum only for staff homes, animals and visitors.
    GameObject kiosk("kiosk", "building", true);
    GameObject home("home", "staffhome", true);
    EXPECT_FLOAT_EQ(kiosk.FindFloatVariable(INFLUENCERADIUS, found), 20.0f);
    EXPECT_FLOAT_EQ(home.FindFloatVariable(INFLUENCERADIUS, found), 300.0f);
    EXPECT_TRUE(kiosk.HasFloatVariable(ENTRANCEHEIGHT));
    EXPECT_TRUE(kiosk.HasLongVariable(INTERACTCOUNT));
}

// The result tells whether everything succeeded, not whether the object is usable: after a false
// the built-ins can still be there.
TEST_F(GameObjectConstruction, ResultOfSetBuiltInVariables)
{
    GameObject fresh;
    EXPECT_TRUE(fresh.SetBuiltInVariables(false, false));
    EXPECT_TRUE(fresh.HasPositionVariable(POSITION));

    // An item that the store cannot find: the built-ins still come, the result is false.
    GameObject missing;
    EXPECT_FALSE(missing.SetBuiltInVariables(false, true));
    EXPECT_TRUE(missing.HasPositionVariable(POSITION));
    GameObject ghost("ghost", "animals", true);
    EXPECT_TRUE(ghost.HasFloatVariable(SCALE));
    EXPECT_FALSE(ghost.HasLongVariableByName("legs"));

    // With loadItem false the item's parameters are not read.
    GameObject bare("lion", "animals", false);
    EXPECT_FALSE(bare.HasBoolVariable(ANIMAL));
    EXPECT_TRUE(bare.HasVec3Variable(TRANSLATION));
}

// A second run treats the two sources differently. Item parameters are read anew, so legs goes
// from 9 back to 4, while built-ins that exist are kept, so aistate stays 5.
TEST_F(GameObjectConstruction, RerunKeepsBuiltInsAndRereadsTheItem)
{
    GameObject lion("lion", "animals", true);
    *lion.FindLongVariable(AISTATE) = 5;
    *lion.FindLongVariableByName("legs") = 9;
    lion.FindNeedListVariable(NEEDLIST)->push_back(NeedCode(40));
    // Building the lion has already logged refusals; without this the count of 1 at the end would
    // include them.
    ClearBoxes();

    EXPECT_FALSE(lion.SetBuiltInVariables(true, true)); // the built-ins exist already
    bool found = false;
    EXPECT_EQ(lion.FindLongVariable(AISTATE, found), 5);
    EXPECT_EQ(lion.FindLongVariableByName("legs", found), 4);
    // The needs 1, 2 and 17 are not appended a second time, and the code 40 added by hand
    // survives.
    EXPECT_EQ(lion.FindNeedListVariable(NEEDLIST, found),
              (std::vector<NeedCode>{NeedCode(1), NeedCode(2), NeedCode(17), NeedCode(40)}));
    // Built-ins kept in their tables are refused silently; only item-defined ones log.
    EXPECT_EQ(CountBoxes("Variable aistate exisitert"), 0);
    EXPECT_EQ(CountBoxes("Variable animweight exisitert schon an Objekt lion!"), 1);
}

// A copy takes the variables, the id, the names and the distance factors, but not the render mode,
// the path interpolator, the agent handle or the int64 vectors.
TEST_F(GameObjectConstruction, CopyRebuildsTheVariables)
{
    GameObject lion("lion", "animals", true);
    lion.SetId(42);
    lion.SetRenderMode(6);
    ASSERT_TRUE(lion.AddInt64VectorVariable("history", {1, 2}));
    bool created = false;
    lion.CreateMatrix3Variable("orientation", created).m[1][1] = 5.0f;
    ASSERT_TRUE(created);
    *lion.FindVec3Variable(DIMENSION) = NiPoint3{3, 0, 4};
    // The radius is stored as 5, from (3, 0, 4), and the dimension is then changed without another
    // update. A copy that computed its radius afresh would show 1 instead of 5.
    ASSERT_FLOAT_EQ(lion.UpdateTopPoint()->radius, 5.0f);
    *lion.FindVec3Variable(DIMENSION) = NiPoint3{0, 0, 1};
    ClearBoxes();

    GameObject copy(lion);
    EXPECT_FLOAT_EQ(copy.GetTopPoint()->radius, 5.0f); // copied, not recomputed
    EXPECT_FLOAT_EQ(copy.GetTopPoint()->z, lion.GetTopPoint()->z);
    EXPECT_EQ(CountBoxes("exisitert"), 0);
    EXPECT_EQ(copy.GetId(), 42u);
    EXPECT_EQ(copy.GetName(), "lion");
    EXPECT_EQ(copy.GetFolder(), "animals");
    EXPECT_EQ(copy.GetNearFactor(), lion.GetNearFactor());
    EXPECT_EQ(copy.GetHideFactor(), lion.GetHideFactor());
    EXPECT_EQ(copy.GetRenderMode(), 0);
    EXPECT_EQ(copy.GetPathInterpolator(), nullptr);
    EXPECT_EQ(copy.GetAgentHandle(), nullptr);
    bool found = false;
    EXPECT_FLOAT_EQ(copy.FindFloatVariable(HEALTH, found), 0.75f);
    EXPECT_EQ(copy.FindNeedListVariable(NEEDLIST, found), lion.FindNeedListVariable(NEEDLIST, found));
    EXPECT_EQ(copy.FindMatrix3Variable(Id("orientation"), found).m[1][1], 5.0f);
    EXPECT_FALSE(copy.HasInt64VectorVariable(Id("history")));
    EXPECT_FALSE(copy.HasVariable(Id("history")));
    // The one variable that the copy lacks is "history"; it has to be absent from the index as
    // well as from its table.
    EXPECT_EQ(copy.GetVariableIndex().size() + 1, lion.GetVariableIndex().size());
}

// Objects of one item after the first are laid out by the first one's variables: each holds
// the same variables with the same values and keeps its own values apart from the others',
// also when one of them loses a variable.
TEST_F(GameObjectConstruction, ObjectsOfAnItemHoldTheSameVariables)
{
    GameObject first("lion", "animals", true);
    GameObject second("lion", "animals", true);
    GameObject third("lion", "animals", true);
    bool found = false;
    for (GameObject* other : {&second, &third})
    {
        EXPECT_EQ(other->GetVariableIndex().size(), first.GetVariableIndex().size());
        EXPECT_FLOAT_EQ(other->FindFloatVariable(HEALTH, found), 0.75f);
        EXPECT_EQ(other->FindNeedListVariable(NEEDLIST, found),
                  first.FindNeedListVariable(NEEDLIST, found));
        EXPECT_EQ(other->HasVec3Variable(TRANSLATION), first.HasVec3Variable(TRANSLATION));
    }
    *second.FindFloatVariable(HEALTH) = 0.5f;
    // The objects may share a layout but not their values: the 0.5 written to the second must not
    // show in the first or the third.
    EXPECT_FLOAT_EQ(first.FindFloatVariable(HEALTH, found), 0.75f);
    EXPECT_FLOAT_EQ(third.FindFloatVariable(HEALTH, found), 0.75f);
    ASSERT_TRUE(second.RemoveFloatVariable("health"));
    EXPECT_FALSE(second.HasFloatVariable(HEALTH));
    EXPECT_FLOAT_EQ(third.FindFloatVariable(HEALTH, found), 0.75f);
    // The node given back serves the next object built.
    GameObject fourth("lion", "animals", true);
    EXPECT_FLOAT_EQ(fourth.FindFloatVariable(HEALTH, found), 0.75f);
    *fourth.FindFloatVariable(HEALTH) = 0.25f;
    // Writing through the new object's variable shows that its storage overlaps neither the third
    // object's value nor the slot the second one gave up.
    EXPECT_FLOAT_EQ(third.FindFloatVariable(HEALTH, found), 0.75f);
    EXPECT_FALSE(second.HasFloatVariable(HEALTH));
}

// Building an object does not count; InitObjectName does. Three visitors are built first and still
// get 1, 2 and 3, while the kiosk, which is no actor, gets no number.
TEST_F(GameObjectConstruction, DisplayNamesAreNumberedForActors)
{
    // The counters outlive the objects and are shared by all of them, so numbers left by earlier
    // tests would shift the ones expected here.
    GameObject::ClearObjectNameCounters();
    GameObject first("visitor", "visitors", true);
    GameObject second("visitor", "visitors", true);
    GameObject third("visitor", "visitors", true);
    GameObject kiosk("kiosk", "building", true);
    for (GameObject* object : {&first, &second, &third, &kiosk})
        object->InitObjectName();
    bool found = false;
    // The language tables are not loaded, so the label's text is empty.
    EXPECT_EQ(third.FindWStringVariable(OBJECTNAME, found), u" 3");
    EXPECT_EQ(first.FindWStringVariable(OBJECTNAME, found), u" 1");
    EXPECT_EQ(kiosk.FindWStringVariable(OBJECTNAME, found), u"");
    EXPECT_EQ(GameObject::GetObjectNameCounters().at("visitor"), 3);

    // An object without a name gets no display name variable at all, rather than an empty one.
    GameObject nameless;
    nameless.InitObjectName();
    EXPECT_FALSE(nameless.HasWStringVariable(OBJECTNAME));
    GameObject::ClearObjectNameCounters();
    first.InitObjectName();
    EXPECT_EQ(first.FindWStringVariable(OBJECTNAME, found), u" 1");
}
