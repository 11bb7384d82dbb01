// Laying the jeep rail: pieces without posts between the route points, bent at their ends so
// that neighbours meet without gaps, priced, linked, undone and kept by the save game.
#include "game/construction/RailBuildController.h"
#include "game/construction/tests/DragBuildTestSupport.h"

#include <cmath>

namespace
{
using dragbuildtest::DragBuildFixture;
using dragbuildtest::Find;
using dragbuildtest::ObjectPtr;
using dragbuildtest::Vec3;
using dragtest::Click;
using dragtest::Move;

// Checks the rail tool from two sides: the end-bending rule on hand-made pieces, and whole
// stretches laid by scripted clicks and moves. In the scripted tests a move fills the controller's
// segment list with preview pieces, and the click that ends a stretch buys and links them. Ids
// copied from the list stay usable after that click, while the list goes on to serve the next
// stretch.
constexpr float kRailBuildPi = 3.14159265f;

class RailBuildTest : public DragBuildFixture
{
protected:
    static RailBuildController* Rail()
    {
        return Controller<RailBuildController>(BuildControllerManager::kRail);
    }
    // Returns -100 when the variable is not found. No bend expected here comes near that value, so
    // a missing variable fails the check instead of passing as a straight end.
    static float Bend(uint32_t id, int32_t end)
    {
        bool found = false;
        const float value = Find(id)->FindFloatVariable(end, found);
        return found ? value : -100.0f;
    }
    // A rail piece from back to front, turned by the heading.
    static uint32_t Piece(const NiPoint3& back, const NiPoint3& front, float heading)
    {
        const ObjectPtr piece = GAMEOBJECTMANAGER().CreateObject("jeep_f", "fence", true, 0);
        EXPECT_TRUE(piece);
        *piece->FindVec3Variable(BACKTRANSLATION) = back;
        *piece->FindVec3Variable(FRONTTRANSLATION) = front;
        piece->FindVec3Variable(ROTATION)->z = heading;
        return piece->GetId();
    }
};

TEST_F(RailBuildTest, EndsAreBentByHalfTheHeadingDifference)
{
    const NiPoint3 a(0.0f, 0.0f, 0.0f), b(100.0f, 0.0f, 0.0f), c(200.0f, 0.0f, 0.0f);
    struct Row
    {
        NiPoint3 backA, frontA, backB, frontB;
        float headingA, headingB;
        int32_t endA, endB; // the variables written
        float bendA, bendB;
    };
    // Headings 0.2 and 0.6 give a half difference of 0.2 seen from the first piece and -0.2 seen
    // from the second. In the last row half of 4 is 2, beyond pi/2, so pi is taken off and about
    // -1.14 remains.
    const Row rows[] = {
        // Front to back.
        {a, b, b, c, 0.2f, 0.6f, FRONTROTATION, BACKROTATION, 0.2f, -0.2f},
        // Front to front: the half difference less pi/2.
        {a, b, c, b, 0.2f, 0.6f, FRONTROTATION, FRONTROTATION, 0.2f - kRailBuildPi / 2, -0.2f - kRailBuildPi / 2},
        // A difference of 4 folds to 2 - pi.
        {a, b, b, c, 0.0f, 4.0f, FRONTROTATION, BACKROTATION, 2.0f - kRailBuildPi, kRailBuildPi - 2.0f},
    };
    for (const Row& row : rows)
    {
        const uint32_t pa = Piece(row.backA, row.frontA, row.headingA);
        const uint32_t pb = Piece(row.backB, row.frontB, row.headingB);
        RailBuildController::BendEnd(pa, pb);
        RailBuildController::BendEnd(pb, pa);
        EXPECT_NEAR(Bend(pa, row.endA), row.bendA, 1e-5f) << (&row - rows);
        EXPECT_NEAR(Bend(pb, row.endB), row.bendB, 1e-5f) << (&row - rows);
    }
    // The first piece ends at x = 100 and the other starts at 200, so no ends touch.
    EXPECT_EQ(LinkedObjects::EndContact(Piece(a, b, 0.0f), Piece(c, NiPoint3(300, 0, 0), 0.0f)),
              0);
    EXPECT_EQ(LinkedObjects::EndContact(Piece(a, b, 0.0f), 999999u), 0);
}

TEST_F(RailBuildTest, TrackMeetsWithoutGapsAndSurvivesUndoAndTheSaveGame)
{
    const int64_t start = Balance();
    Select("jeep");
    dragtest::Run({Click(1000, 1000), Move(1800, 1000)});
    RailBuildController* rail = Rail();
    ASSERT_TRUE(rail);
    ASSERT_TRUE(rail->IsActive());
    EXPECT_TRUE(rail->GetPosts().empty());
    const std::vector<uint32_t> first = rail->GetSegments();
    ASSERT_EQ(first.size(), 4u);
    // Stopping one short leaves out the last piece, which has no neighbour yet.
    for (size_t i = 0; i + 1 < first.size(); ++i)
    {
        const NiPoint3 front = Vec3(Find(first[i]), FRONTTRANSLATION);
        const NiPoint3 back = Vec3(Find(first[i + 1]), BACKTRANSLATION);
        EXPECT_LT(std::fabs(front.x - back.x) + std::fabs(front.y - back.y), 1.0f) << i;
        EXPECT_NEAR(Bend(first[i], FRONTROTATION), 0.0f, 1e-5f);
    }
    // 800 units at 50 per 100.
    dragtest::Run({Click(1800, 1000)});
    EXPECT_EQ(Balance(), start - 400);
    for (size_t i = 0; i + 1 < first.size(); ++i)
        EXPECT_TRUE(Linked(first[i], first[i + 1]) && Linked(first[i + 1], first[i]));

    // The next stretch turns north from the end of the first; the joint is bent half way on
    // both pieces.
    dragtest::Run({Move(1800, 1400)});
    // The list now holds the new stretch, while first still names the bought one, whose last piece
    // is bent again although the new pieces are only a preview.
    const std::vector<uint32_t> second = rail->GetSegments();
    ASSERT_FALSE(second.empty());
    const float turn = Vec3(Find(second[0]), ROTATION).z - Vec3(Find(first.back()), ROTATION).z;
    float half = turn * 0.5f;
    // Brings the half turn back into -pi/2 to pi/2. A quarter turn stored as -3*pi/2 halves to
    // -3*pi/4 and folds to pi/4, the same bend that pi/2 gives.
    if (half > kRailBuildPi / 2)
        half -= kRailBuildPi;
    else if (half < -kRailBuildPi / 2)
        half += kRailBuildPi;
    EXPECT_NEAR(Bend(first.back(), FRONTROTATION), half, 1e-4f);
    EXPECT_NEAR(Bend(second[0], BACKROTATION), -half, 1e-4f);
    dragtest::Run({Click(1800, 1400)});
    EXPECT_TRUE(Linked(first.back(), second[0]) && Linked(second[0], first.back()));
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());
    ExpectLinksConsistent();

    const Snapshot built = Take();
    ASSERT_EQ(built.size(), first.size() + second.size());
    const int64_t spent = start - Balance();
    // One undo takes back both stretches, though each was bought by its own click.
    ASSERT_TRUE(BUILDSYSTEM().Undo());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Balance(), start);
    ASSERT_TRUE(BUILDSYSTEM().Redo());
    EXPECT_EQ(Take(), built);
    EXPECT_EQ(Balance(), start - spent);
    SaveAndLoad();
    EXPECT_EQ(Take(), built);
    ExpectLinksConsistent();
}

TEST_F(RailBuildTest, RefusedWithoutMoney)
{
    Select("jeep");
    dragtest::Run({Click(1000, 1000), Move(1400, 1000)});
    ASSERT_TRUE(Rail());
    // 400 units cost 200, so the account is one short. It is lowered after the move, so the
    // refusal has to come from the click.
    ECOSIM().SetMoneyAccount(199);
    dragtest::Run({Click(1400, 1000)});
    EXPECT_EQ(Balance(), 199);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(Rail()->GetSegments().empty());
    for (uint32_t id : Rail()->GetSegments())
        EXPECT_FALSE(COLLISIONSYSTEM().HasGameObject(id)); // still a preview
}
} // namespace
