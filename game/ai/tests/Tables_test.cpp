/*
 * Checks the lookup tables that lead from need and animation codes to variable ids, properties and
 * substitutes. The fixture fills the tables before each test, and the tests compare single rows
 * with values written out here or with ids found by name in the symbol table. Codes without a name
 * and codes outside a table are asked for as well, since their fallbacks differ from one lookup to
 * the next. The last test follows the substitutes of an animation until the model has a sequence
 * for one of them or the steps run out.
 */
#include "game/ai/AnimTables.h"
#include "game/ai/NeedTables.h"
#include "game/world/SymbolTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// The tables are reached through static calls and outlive a single test, while SetUp runs before
// every one, so filling them again has to give the same result.
class TablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimTables::SetUp();
        NeedCodes::SetUpTables();
        NeedTables::SetUp();
    }

    // Looking the id up by name keeps the expectations free of the numbers that the symbol table
    // hands out.
    static int32_t Id(const char* name) { return SYMBOLTABLE().FindId(name); }
};
} // namespace

TEST_F(TablesTest, NeedVariableKeys)
{
    // A key is a prefix joined to the name of the need: code 45 with "sat" gives "satfeedfruit".
    // The object lists of code 26 share "listbamboo" and add "value" or "pos" behind it.
    EXPECT_EQ(NeedTables::GetSatisfactionVariable(45), Id("satfeedfruit"));
    EXPECT_EQ(NeedTables::GetSatisfactionVariable(18), Id("satfruit"));
    EXPECT_EQ(NeedTables::GetUseVariable(36), Id("usedrink"));
    EXPECT_EQ(NeedTables::GetSpeedVariable(1), Id("speedrun"));
    EXPECT_EQ(NeedTables::GetOfferVariable(43), Id("offermoney"));
    EXPECT_EQ(NeedTables::GetProductionVariable(22), Id("prodfish"));
    EXPECT_EQ(NeedTables::GetObjectListVariable(26), Id("listbamboo"));
    EXPECT_EQ(NeedTables::GetObjectListValueVariable(26), Id("listbamboovalue"));
    EXPECT_EQ(NeedTables::GetObjectListPositionVariable(26), Id("listbamboopos"));
    EXPECT_EQ(NeedTables::GetPositionVariable(16), Id("poswater"));
    // A code without a name: the bare prefix, and no object-list variables.
    EXPECT_EQ(NeedTables::GetSatisfactionVariable(48), Id("sat"));
    EXPECT_EQ(NeedTables::GetPositionVariable(0), Id("pos"));
    // A nameless code gets no list variable at all, whereas the lookups above fall back to the
    // bare prefix. Callers therefore have to compare list keys with kNoVariable even when the code
    // is in range.
    EXPECT_EQ(NeedTables::GetObjectListVariable(48), NeedTables::kNoVariable);
    EXPECT_EQ(NeedTables::GetObjectListValueVariable(0), NeedTables::kNoVariable);
    // Outside the table.
    for (int32_t code : {-1, 54, 1000})
    {
        // Code 53 still has properties in the next test, so 54 is the first one past the end. Out
        // of range there is no bare prefix either, just kNoVariable.
        EXPECT_EQ(NeedTables::GetSatisfactionVariable(code), NeedTables::kNoVariable);
        EXPECT_FALSE(NeedTables::IsValidNeedCode(code));
    }
}

TEST_F(TablesTest, NeedProperties)
{
    const struct
    {
        int32_t code;
        bool listed;
        // The columns are independent of each other: 32 is listed with a threshold but has no
        // animation, and 7 has both but is not listed. Codes 0 and 54 answer false, 0 and 0.
        float threshold;
        int32_t animation;
    } cases[] = {
        {1, true, 0.85f, 121},   {7, false, 0.75f, 141}, {10, true, 0.75f, 202},
        {11, false, 0.75f, 206}, {13, false, 0.5f, 205}, {15, false, 0.75f, 212},
        {17, true, 0.75f, 170},  {31, true, 0.75f, 198}, {32, true, 0.75f, 0},
        {34, true, 0.5f, 218},   {35, true, 0.85f, 201}, {43, true, 0.85f, 415},
        {44, true, 0.75f, 418},  {50, true, 0.75f, 424}, {51, true, 0.85f, 407},
        {52, true, 0.75f, 416},  {53, true, 1.0f, 0},    {0, false, 0.0f, 0},
        {54, false, 0.0f, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NeedTables::IsListedInPanels(c.code), c.listed) << c.code;
        // The comparison is exact, so the table has to hold the very float written in the row, not
        // one that is merely close to it.
        EXPECT_EQ(NeedTables::GetSatisfactionThreshold(c.code), c.threshold) << c.code;
        EXPECT_EQ(NeedTables::GetNeedAnimation(c.code), c.animation) << c.code;
    }
}

TEST_F(TablesTest, AnimationNeeds)
{
    const struct
    {
        // Several animations may serve one need, as 121 and 260 both do for need 1. A result of 0
        // means that the animation serves none, and that is also the answer for -1 and 1000.
        int32_t animation;
        int32_t need;
    } cases[] = {
        {117, 8},  {121, 1},  {260, 1},  {165, 5},  {129, 38}, {131, 6},  {135, 6},  {144, 7},
        {274, 2},  {463, 2},  {148, 3},  {151, 0},  {153, 0},  {163, 4},  {170, 17}, {171, 17},
        {176, 20}, {177, 20}, {188, 26}, {199, 31}, {201, 35}, {229, 10}, {233, 11}, {235, 33},
        {228, 8},  {224, 34}, {249, 9},  {300, 53}, {304, 0},  {311, 53}, {401, 40}, {414, 40},
        {410, 0},  {418, 44}, {424, 50}, {466, 5},  {465, 0},  {999, 0},  {1000, 0}, {-1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeedTables::GetAnimationNeed(c.animation), c.need) << c.animation;
    // Every need's own animation leads back to it.
    for (int32_t need = 1; need < NeedCodes::kCount; ++need)
    {
        // Needs without an animation of their own, such as 32 and 53, give 0 and are skipped. The
        // way back can exist without the way there: animations 300 and 311 lead to need 53, which
        // names no animation itself.
        const int32_t animation = NeedTables::GetNeedAnimation(need);
        if (animation != 0)
        {
            EXPECT_EQ(NeedTables::GetAnimationNeed(animation), need) << need;
        }
    }
}

TEST_F(TablesTest, AnimationVariableKeys)
{
    // The keys are again prefix and name, so 114 gives "movewalk". Blend times name both ends
    // instead, standing first for blending in and last for blending out.
    EXPECT_EQ(AnimTables::GetMoveVariable(114), Id("movewalk"));
    EXPECT_EQ(AnimTables::GetOffsetVariable(170), Id("offseteatforage"));
    EXPECT_EQ(AnimTables::GetHeadingVariable(121), Id("headingrun"));
    EXPECT_EQ(AnimTables::GetInteractorOffsetVariable(411), Id("interactoroffsetride"));
    EXPECT_EQ(AnimTables::GetInteractorHeadingVariable(411), Id("interactorheadingride"));
    EXPECT_EQ(AnimTables::GetSoundVariable(205), Id("soundshit"));
    EXPECT_EQ(AnimTables::GetBlendInTimeVariable(114), Id("timestand2walk"));
    EXPECT_EQ(AnimTables::GetBlendOutTimeVariable(114), Id("timewalk2stand"));
    // Code 172 has no name and yields kNoVariable, unlike a nameless need, whose satisfaction key
    // is the bare prefix.
    EXPECT_EQ(AnimTables::GetMoveVariable(172), AnimTables::kNoVariable); // no name
    EXPECT_EQ(AnimTables::GetSoundVariable(1000), AnimTables::kNoVariable);
}

TEST_F(TablesTest, AnimationProperties)
{
    const struct
    {
        int32_t code;
        AnimType type;
        bool turn;
        // The two directions are stored separately: 114 switches at once when coming from standing
        // but blends linearly back to it. The turn flag does not follow from the type, as 148 and
        // 149 both fly and only 149 turns.
        AnimInterpolation from, to;
    } cases[] = {
        {111, ANIMTYPE_NONE, true, ANIMINTERP_LINEAR, ANIMINTERP_LINEAR},
        {114, ANIMTYPE_WALK, false, ANIMINTERP_SWITCH, ANIMINTERP_LINEAR},
        {125, ANIMTYPE_WALK, false, ANIMINTERP_SWITCH, ANIMINTERP_LINEAR},
        {128, ANIMTYPE_WALK, false, ANIMINTERP_LINEAR, ANIMINTERP_LINEAR},
        {129, ANIMTYPE_REST, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {130, ANIMTYPE_WATERSURFACE, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {131, ANIMTYPE_WATERSURFACE, true, ANIMINTERP_LINEAR, ANIMINTERP_LINEAR},
        {134, ANIMTYPE_SWIM, false, ANIMINTERP_LINEAR, ANIMINTERP_LINEAR},
        {142, ANIMTYPE_DIVE, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {146, ANIMTYPE_JUMP, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {148, ANIMTYPE_FLY, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {149, ANIMTYPE_FLY, true, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {151, ANIMTYPE_FLY, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {162, ANIMTYPE_HANG, true, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {164, ANIMTYPE_NONE, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {166, ANIMTYPE_STAIRS, false, ANIMINTERP_LINEAR, ANIMINTERP_LINEAR},
        {183, ANIMTYPE_WATERSURFACE, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {232, ANIMTYPE_REST, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {253, ANIMTYPE_WALK, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
        {270, ANIMTYPE_WATERSURFACE, false, ANIMINTERP_LINEAR, ANIMINTERP_LINEAR},
        {-4, ANIMTYPE_NONE, false, ANIMINTERP_SWITCH, ANIMINTERP_SWITCH},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AnimTables::GetAnimType(c.code), c.type) << c.code;
        EXPECT_EQ(AnimTables::IsTurn(c.code), c.turn) << c.code;
        EXPECT_EQ(AnimTables::GetBlendFromStand(c.code), c.from) << c.code;
        EXPECT_EQ(AnimTables::GetBlendToStand(c.code), c.to) << c.code;
    }
}

TEST_F(TablesTest, SubstitutesAndTheirThreeSteps)
{
    const struct
    {
        // A substitute may be the code itself, as for 110 and 200, or point back, as 134 and 130
        // do to each other. Anyone following them therefore needs a limit on the steps. For 5000
        // the answer is 110.
        int32_t code, substitute;
    } cases[] = {{110, 110}, {111, 114}, {254, 116}, {419, 119}, {134, 130}, {130, 134},
                 {409, 141}, {146, 154}, {154, 152}, {152, 155}, {200, 200}, {199, 220},
                 {198, 231}, {220, 231}, {417, 410}, {300, 110}, {5000, 110}};
    for (const auto& c : cases)
        EXPECT_EQ(AnimTables::GetSubstitute(c.code), c.substitute) << c.code;

    // Collects every code the search asks about. Being a set, it hides repeats and order, which
    // matters for the pair checked below.
    std::set<int32_t> tried;
    const auto has = [&](const std::set<int32_t>& sequences)
    {
        // The sequences are copied into the predicate, so it does not depend on the temporary set
        // passed in; tried is held by reference so that the test can read it afterwards.
        return [&tried, sequences](AnimCode code)
        {
            tried.insert(code);
            return sequences.count(code) != 0;
        };
    };
    // 155 is the third substitute and thus the last one allowed, so this case fails if the search
    // stops a step early.
    EXPECT_EQ(AnimTables::FindPlayable(146, has({155})), 155); // 146, 154, 152, 155
    EXPECT_EQ(tried, (std::set<int32_t>{146, 154, 152, 155}));
    // The requested code is asked about first, so 146 wins although 155 is there too.
    EXPECT_EQ(AnimTables::FindPlayable(146, has({146, 155})), 146);
    // 134 and 130 lead to each other: after three substitutes the model keeps what it plays.
    tried.clear();
    // The search goes 134, 130, 134, 130 and gives up with 0. The model does have 110, but nothing
    // on this path leads there.
    EXPECT_EQ(AnimTables::FindPlayable(134, has({110})), 0);
    EXPECT_EQ(tried, (std::set<int32_t>{134, 130}));
    // GetSubstitute answers 110 for a code as far out as 5000, yet the search returns 0 for 1000
    // even with 110 available. The two must not be taken for one rule.
    EXPECT_EQ(AnimTables::FindPlayable(1000, has({110})), 0);
}
