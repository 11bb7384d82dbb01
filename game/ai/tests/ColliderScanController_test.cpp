// The collider scan controller: symmetric pairs with the collision contexts, the full scan of
// the 7 x 7 cells around a new actor, the pruning of colliders out of range (in 64 bits), and
// the scan of the cells a move brings into reach.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/ColliderScanController.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using Ids = std::vector<uint32_t>;

class ColliderScanTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld(); // 33 x 33 cells 200 apart
        controller = new ColliderScanController;
        controller->LoadSettings();
    }
    void TearDown() override
    {
        controller = nullptr;
        NavigationWorldTest::TearDown();
    }

    ObjectPtr Actor(float x, float y)
    {
        ObjectPtr actor = MakeActor("walker", x, y);
        EXPECT_TRUE(actor && HasAgent(actor));
        return actor;
    }
    static Ids Colliders(const ObjectPtr& o) { return *o->FindIdListVariable(COLLIDERLIST); }
    static bool Paired(const ObjectPtr& a, const ObjectPtr& b)
    {
        return COLLISIONSYSTEM().IsInObjectContext(a, b) &&
               COLLISIONSYSTEM().IsInObjectContext(b, a);
    }
    static int32_t Int(const ObjectPtr& o, int32_t id) { return *o->FindIntVariable(id); }

    NiPointer<ColliderScanController> controller;
};
} // namespace

TEST_F(ColliderScanTest, RegisteredUnderItsNameWithARangeOf100)
{
    AISystemImpl& ai = AISYSTEM();
    shell::RegisterControllerPrototypes(ai);
    auto* scan = dynamic_cast<ColliderScanController*>(ai.GetController("colliderscan"));
    ASSERT_TRUE(scan);
    ASSERT_TRUE(ai.Initialize());
    EXPECT_EQ(scan->GetMaxRange(), 100.0f);
    ai.Stop();
}

TEST_F(ColliderScanTest, FirstScanPairsTheActorsOfTheSevenBySevenCellsBothWays)
{
    const ObjectPtr a = Actor(1050, 1050);
    const ObjectPtr b = Actor(1080, 1050); // same cell
    const ObjectPtr c = Actor(1650, 1050); // three cells east: the outer ring
    const ObjectPtr d = Actor(1850, 1050); // four cells east: out of the scan
    const ObjectPtr e = Actor(1060, 1050); // decorative
    const ObjectPtr f = Actor(1070, 1060); // not an actor
    ASSERT_TRUE(e->AddBoolVariable("environmentanimal", true));
    *f->FindBoolVariable(ACTOR) = false;
    ASSERT_EQ(Int(a, CELL), Int(b, CELL));
    ASSERT_EQ(Int(a, COLLIDERSCANCENTER), -1);

    controller->UpdateObject(a);
    EXPECT_EQ(Int(a, COLLIDERSCANCENTER), Int(a, CELL));
    EXPECT_EQ(Colliders(a), (Ids{c->GetId(), b->GetId()})); // outer rings first
    EXPECT_EQ(Colliders(b), Ids{a->GetId()});
    EXPECT_EQ(Colliders(c), Ids{a->GetId()});
    EXPECT_TRUE(Paired(a, b));
    EXPECT_TRUE(Paired(a, c));
    EXPECT_FALSE(Paired(a, d));
    for (const ObjectPtr& never : {d, e, f})
        EXPECT_TRUE(Colliders(never).empty());

    // The decorative animal and the non-actor pair with nobody in their own scans either.
    controller->UpdateObject(e);
    controller->UpdateObject(f);
    EXPECT_TRUE(Colliders(e).empty());
    EXPECT_TRUE(Colliders(f).empty());

    // b's own first scan meets a already paired: nothing is appended twice.
    controller->UpdateObject(b);
    EXPECT_EQ(Colliders(b), (Ids{a->GetId(), c->GetId()}));
    EXPECT_EQ(Colliders(a), (Ids{c->GetId(), b->GetId()}));

    // The next update of a prunes c (600 map units away) on both sides; b, 30 away, stays.
    controller->UpdateObject(a);
    EXPECT_EQ(Colliders(a), Ids{b->GetId()});
    EXPECT_EQ(Colliders(c), Ids{b->GetId()});
    EXPECT_FALSE(COLLISIONSYSTEM().IsInObjectContext(a, c));
    EXPECT_FALSE(COLLISIONSYSTEM().IsInObjectContext(c, a));
    EXPECT_TRUE(Paired(a, b));
}

TEST_F(ColliderScanTest, PruningKeepsOnlyCollidersStrictlyInRange)
{
    struct Case
    {
        int32_t dx, dy, cell; // the collider's POSITION relative to the actor's
        bool kept;
    };
    // 60000 squared does not fit 32 bits: a wrapped square would keep the pair.
    const Case cases[] = {{99, 0, 0, true},     {60, 80, 0, false},   {100, 0, 0, false},
                          {60000, 0, 0, false}, {0, 60000, 0, false}, {10, 0, -1, false}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.dx << ", " << test.dy << ", " << test.cell);
        const ObjectPtr a = Actor(1050, 1050);
        const ObjectPtr b = Actor(1060, 1050);
        ColliderScanController::AddColliderPair(a, b);
        a->FindIdListVariable(COLLIDERLIST)
            ->insert(a->FindIdListVariable(COLLIDERLIST)->begin(),
                     999999u); // vanished long ago
        const cPosition p = *a->FindCellVariable(POSITION);
        *b->FindCellVariable(POSITION) =
            cPosition{p.x + test.dx, p.y + test.dy, test.cell == -1 ? -1 : p.cell};
        ColliderScanController::PruneColliders(a, 10000.0f);
        EXPECT_EQ(Colliders(a), test.kept ? Ids{b->GetId()} : Ids{});
        EXPECT_EQ(Colliders(b), test.kept ? Ids{a->GetId()} : Ids{});
        EXPECT_EQ(Paired(a, b), test.kept);
        GAMEOBJECTMANAGER().DestroyAllObjects();
    }
}

TEST_F(ColliderScanTest, ActorsWithoutAgentAreNeitherScannedNorPaired)
{
    const ObjectPtr a = Actor(1050, 1050);
    const ObjectPtr loose = GAMEOBJECTMANAGER().CreateObject("walker", "animals", true, 0);
    ASSERT_TRUE(loose);
    ASSERT_FALSE(HasAgent(loose));
    ASSERT_FALSE(HasAgent(nullptr));
    *loose->FindIntVariable(CELL) = Int(a, CELL);
    CELLPARTITIONSYSTEM().AddOccupant(Int(a, CELL), loose->GetId());

    controller->UpdateObject(loose);
    EXPECT_EQ(Int(loose, COLLIDERSCANCENTER), -1);
    controller->UpdateObject(a);
    EXPECT_TRUE(Colliders(a).empty());
    EXPECT_TRUE(Colliders(loose).empty());

    // Nor pruned: a collider listed by other means stays, also once its cell is scanned.
    *loose->FindIdListVariable(COLLIDERLIST) = {a->GetId()};
    *loose->FindIntVariable(COLLIDERSCANCENTER) = Int(loose, CELL);
    controller->UpdateObject(loose);
    EXPECT_EQ(Colliders(loose), Ids{a->GetId()});
}

TEST_F(ColliderScanTest, AMoveScansOnlyTheCellsFartherThanThreeCellsFromTheOldCentre)
{
    const ObjectPtr a = Actor(1050, 1050);
    const ObjectPtr far = Actor(2250, 1050); // six cells east of a's first cell
    controller->UpdateObject(a);
    const int32_t first = Int(a, CELL);
    EXPECT_TRUE(Colliders(a).empty());

    // Came later, one cell east of the old centre: inside the old scan, not looked at again.
    const ObjectPtr near = Actor(1250, 1050);
    COLLISIONSYSTEM().SetAgentPosition(a, At(1650, 1050)); // three cells east
    ASSERT_NE(Int(a, CELL), first);
    controller->UpdateObject(a);
    EXPECT_EQ(Int(a, COLLIDERSCANCENTER), Int(a, CELL));
    EXPECT_EQ(Colliders(a), Ids{far->GetId()});
    EXPECT_EQ(Colliders(far), Ids{a->GetId()});
    EXPECT_TRUE(Colliders(near).empty());

    // Standing still in the cell brings no scan: far is pruned (600 away) and not paired again.
    controller->UpdateObject(a);
    EXPECT_TRUE(Colliders(a).empty());
    EXPECT_TRUE(Colliders(far).empty());
}

TEST_F(ColliderScanTest, RingCellsOutsideTheMapAreSkipped)
{
    const ObjectPtr a = Actor(50, 50); // the corner cell: most of its rings are off the map
    const ObjectPtr b = Actor(650, 650);
    const ObjectPtr c = Actor(850, 50);
    controller->UpdateObject(a);
    EXPECT_EQ(Colliders(a), Ids{b->GetId()});
    EXPECT_TRUE(Colliders(c).empty());
}

TEST_F(ColliderScanTest, AWalkRemembersNothingOfTheWalkBefore)
{
    // Within a walk the controller reads each object's position and flags once; a move or a
    // flag changed between two walks is seen by the next one.
    const ObjectPtr a = Actor(1050, 1050);
    const ObjectPtr b = Actor(1080, 1050);
    const ObjectPtr f = Actor(1070, 1060);
    *f->FindBoolVariable(ACTOR) = false;
    const auto walk = [&]
    {
        controller->BeginUpdate();
        controller->UpdateObject(a);
        controller->EndUpdate();
    };

    walk();
    EXPECT_EQ(Colliders(a), Ids{b->GetId()});
    walk(); // b, 30 away, stays
    EXPECT_EQ(Colliders(a), Ids{b->GetId()});

    const cPosition p = *b->FindCellVariable(POSITION);
    *b->FindCellVariable(POSITION) = cPosition{p.x + 600, p.y, p.cell};
    walk(); // b's new position: out of range
    EXPECT_TRUE(Colliders(a).empty());
    EXPECT_TRUE(Colliders(b).empty());

    *f->FindBoolVariable(ACTOR) = true;
    *a->FindIntVariable(COLLIDERSCANCENTER) = -1; // a scans afresh: f is an actor now
    walk();
    EXPECT_EQ(Colliders(a), (Ids{b->GetId(), f->GetId()}));
    EXPECT_TRUE(Paired(a, f));
}
