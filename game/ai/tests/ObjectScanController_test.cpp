// The object scan: the full scan of 31 x 31 cells around a new actor, the scan of only the
// cells a move brings into range, the ground cells it reports, the announcements that tell the
// actors near a new object about it, and the resets around a changed place.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/ObjectScanController.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using Ids = std::vector<uint32_t>;

class ObjectScanTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld(2, 33, 200); // 65 x 65 cells 200 apart
        scan = new ObjectScanController;
    }
    void TearDown() override
    {
        scan = nullptr;
        NavigationWorldTest::TearDown();
    }

    ObjectPtr Usable(float x, float y)
    {
        ObjectPtr object = MakeObstacle(x, y, 40, 40);
        EXPECT_TRUE(object && object->AddBoolVariable("interactorfront", true));
        return object;
    }
    ObjectPtr Visitor(float x, float y)
    {
        ObjectPtr visitor = MakeActor("visitor", x, y);
        EXPECT_TRUE(visitor && visitor->HasULongVectorVariable(NEWINTERACTORLIST));
        return visitor;
    }
    // Moves the actor's agent and cell to (x, y).
    void MoveTo(const ObjectPtr& actor, float x, float y)
    {
        COLLISIONSYSTEM().SetAgentPosition(actor, At(x, y));
        COLLISIONSYSTEM().UpdateObjectCell(actor);
    }
    static Ids Found(const ObjectPtr& o) { return *o->FindULongVectorVariable(NEWINTERACTORLIST); }
    static bool Holds(const Ids& ids, const ObjectPtr& o)
    {
        return std::find(ids.begin(), ids.end(), o->GetId()) != ids.end();
    }
    static int32_t Int(const ObjectPtr& o, int32_t id) { return *o->FindIntVariable(id); }
    static int32_t Cell(int32_t column, int32_t row) { return column + row * 65; }

    NiPointer<ObjectScanController> scan;
};
} // namespace

TEST_F(ObjectScanTest, TheFirstScanFindsTheUsableObjectsOfFifteenRings)
{
    const ObjectPtr visitor = Visitor(6500, 6500);           // cell (32, 32)
    const ObjectPtr inside = Usable(9500, 6500);             // 15 cells east
    const ObjectPtr corner = Usable(3500, 3500);             // 15 cells south-west
    const ObjectPtr outside = Usable(9700, 6500);            // 16 cells east
    const ObjectPtr rock = MakeObstacle(6700, 6500, 40, 40); // not usable
    ASSERT_EQ(Int(visitor, OBJECTSCANCENTER), -1);

    scan->UpdateObject(visitor);

    EXPECT_EQ(Int(visitor, OBJECTSCANCENTER), Int(visitor, CELL));
    const Ids found = Found(visitor);
    EXPECT_TRUE(Holds(found, inside));
    EXPECT_TRUE(Holds(found, corner));
    EXPECT_FALSE(Holds(found, outside));
    EXPECT_FALSE(Holds(found, rock));
    EXPECT_EQ(found.size(), 2u);
}

TEST_F(ObjectScanTest, EachScanAppendsAFindOnceToWhatTheListHeldAtItsStart)
{
    const ObjectPtr visitor = Visitor(6500, 6500);
    const ObjectPtr far = Usable(7100, 6500);  // ring 3
    const ObjectPtr near = Usable(6700, 6500); // ring 1
    const uint32_t gone = 999999;              // listed by someone else's scan
    *visitor->FindULongVectorVariable(NEWINTERACTORLIST) = Ids{near->GetId(), gone};

    scan->UpdateObject(visitor);
    EXPECT_EQ(Found(visitor), (Ids{near->GetId(), gone, far->GetId()}));

    // Emptied by the list controller: the next scan finds both again, outer rings first.
    visitor->FindULongVectorVariable(NEWINTERACTORLIST)->clear();
    ObjectScanController::ResetScan(visitor);
    scan->UpdateObject(visitor);
    EXPECT_EQ(Found(visitor), (Ids{far->GetId(), near->GetId()}));
}

TEST_F(ObjectScanTest, RingsNearTheMapsCornerKeepToTheMapInRingOrder)
{
    // Cell (c, r) is about (200 c, 200 r); the visitor stands at (3, 4), so that its rings run
    // off the map to the west and south.
    const auto at = [](int32_t c) { return static_cast<float>(200 * c + (c < 64 ? 20 : -20)); };
    const ObjectPtr visitor = Visitor(at(3), at(4));
    ASSERT_EQ(Int(visitor, CELL), Cell(3, 4));
    const ObjectPtr corner = Usable(at(0), at(0));  // ring 4
    const ObjectPtr east = Usable(at(18), at(4));   // ring 15, on its east side
    const ObjectPtr north = Usable(at(3), at(19));  // ring 15, on its north side
    const ObjectPtr edge = Usable(at(64), at(3));   // where a cell west of the map would wrap to
    const ObjectPtr beyond = Usable(at(19), at(4)); // ring 16

    scan->UpdateObject(visitor);

    // Outer rings first, each walked from its south-west corner east, north, west and south.
    EXPECT_EQ(Found(visitor), (Ids{east->GetId(), north->GetId(), corner->GetId()}));
    EXPECT_FALSE(Holds(Found(visitor), edge));
    EXPECT_FALSE(Holds(Found(visitor), beyond));
}

TEST_F(ObjectScanTest, AMoveScansOnlyTheCellsBeyondTheOldRange)
{
    const ObjectPtr visitor = Visitor(6500, 6500);
    const ObjectPtr near = Usable(7500, 6500);
    const ObjectPtr beyond = Usable(9700, 6500); // 16 cells east of the first centre
    scan->UpdateObject(visitor);
    ASSERT_EQ(Found(visitor), Ids{near->GetId()});
    visitor->FindULongVectorVariable(NEWINTERACTORLIST)->clear();

    scan->UpdateObject(visitor); // standing still: nothing
    EXPECT_TRUE(Found(visitor).empty());

    MoveTo(visitor, 6700, 6500); // one cell east
    const int32_t cell = Int(visitor, CELL);
    scan->UpdateObject(visitor);
    EXPECT_EQ(Found(visitor), Ids{beyond->GetId()}); // not near again
    EXPECT_EQ(Int(visitor, OBJECTSCANCENTER), cell);
}

TEST_F(ObjectScanTest, AnActorFoundPassesTheScannerOnAndABuildingToItsStaff)
{
    const ObjectPtr visitor = Visitor(6500, 6500);
    const ObjectPtr other = Visitor(6900, 6500);
    ASSERT_TRUE(other->AddBoolVariable("interactorfront", true));
    const ObjectPtr shop = Usable(6500, 7100);
    ASSERT_TRUE(shop->AddBoolVariable("building", true));
    const ObjectPtr keeper = MakeActor("keeper", 2000, 2000); // far away
    LinkedObjects::LinkBothById(shop->GetId(), keeper->GetId());

    scan->UpdateObject(visitor);

    EXPECT_TRUE(Holds(Found(visitor), other));
    EXPECT_TRUE(Holds(Found(visitor), shop));
    EXPECT_EQ(Found(other), Ids{visitor->GetId()});
    EXPECT_EQ(Found(keeper), Ids{visitor->GetId()});
    scan->UpdateObject(other); // the shop's staff hears of each scanner once
    EXPECT_EQ(Found(visitor).size(), 2u);
    EXPECT_EQ(Found(keeper), (Ids{visitor->GetId(), other->GetId()}));
}

TEST_F(ObjectScanTest, GroundCellsAreReportedOnceAndFrontiersNever)
{
    // A lawn of 3 x 3 cells east of the visitor, and a frontier along the locked column 40.
    for (int32_t row = 31; row <= 33; ++row)
        for (int32_t column = 35; column <= 37; ++column)
            WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(Cell(column, row))].surface = 7;
    for (int32_t row = 0; row < 65; ++row)
        WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(Cell(40, row))].flags =
            GROUNDCELL_LOCKED;
    COLLISIONSYSTEM().RefreshEnvironment();
    const ObjectPtr visitor = Visitor(6500, 6500);
    const ObjectPtr neighbour = Visitor(6900, 6500); // two cells east

    scan->UpdateObject(visitor);
    *visitor->FindIntVariable(OBJECTSCANCENTER) = -1;
    scan->UpdateObject(visitor);   // a second full scan adds nothing twice
    scan->UpdateObject(neighbour); // a scan after another's finds its own cells

    CollisionSystemImpl& c = COLLISIONSYSTEM();
    const auto around = [&](int32_t centreColumn)
    {
        std::set<int32_t> expected;
        for (int32_t row = 17; row <= 47; ++row)
            for (int32_t column = centreColumn - 15; column <= centreColumn + 15; ++column)
                for (int32_t kind = 2; kind <= 7; ++kind)
                    if (c.HasEnvironment(Cell(column, row), kind))
                        expected.insert(Cell(column, row));
        return expected;
    };
    const std::set<int32_t> expected = around(32);
    ASSERT_TRUE(expected.count(Cell(36, 32)));
    const std::vector<int32_t> cells = *visitor->FindCellListVariable(NEWCELLLIST);
    EXPECT_EQ(std::set<int32_t>(cells.begin(), cells.end()), expected);
    EXPECT_EQ(cells.size(), expected.size());
    const std::set<int32_t> expectedEast = around(34);
    const std::vector<int32_t> east = *neighbour->FindCellListVariable(NEWCELLLIST);
    EXPECT_EQ(std::set<int32_t>(east.begin(), east.end()), expectedEast);
    EXPECT_EQ(east.size(), expectedEast.size());
    bool frontier = false;
    for (int32_t row = 17; row <= 47; ++row)
        frontier = frontier || c.HasEnvironment(Cell(40, row), CollisionSystemImpl::ENV_FRONTIER) ||
                   c.HasEnvironment(Cell(39, row), CollisionSystemImpl::ENV_FRONTIER) ||
                   c.HasEnvironment(Cell(41, row), CollisionSystemImpl::ENV_FRONTIER);
    EXPECT_TRUE(frontier);
}

TEST_F(ObjectScanTest, AnAnnouncedObjectIsFoundByTheActorsNearIt)
{
    AISYSTEM().RegisterController("objectscan", scan);
    const ObjectPtr visitor = Visitor(6500, 6500);
    ASSERT_TRUE(visitor->AddBoolVariable("interactorfront", true));
    const ObjectPtr far = Visitor(6500, 10000);
    ASSERT_TRUE(far->AddBoolVariable("interactorfront", true));
    const ObjectPtr kiosk = Usable(6900, 6500);

    AISYSTEM().ScanObject(kiosk);

    EXPECT_EQ(Found(visitor), Ids{kiosk->GetId()});
    EXPECT_TRUE(Found(far).empty());
    const ObjectPtr rock = MakeObstacle(6900, 6900, 40, 40); // not usable: no scan
    AISYSTEM().ScanObject(rock);
    EXPECT_EQ(Found(visitor), Ids{kiosk->GetId()});
}

TEST_F(ObjectScanTest, AResetAroundAPlaceRescansTheActorsWithinFifteenRings)
{
    AISYSTEM().RegisterController("objectscan", scan);
    const ObjectPtr near = Visitor(6500, 6500);
    const ObjectPtr far = Visitor(6500, 10400); // 17 cells north of the removed object
    scan->UpdateObject(near);
    scan->UpdateObject(far);
    const ObjectPtr removed = Usable(6500, 7000);

    AISYSTEM().ScanRemovedObject(removed);

    EXPECT_EQ(Int(near, OBJECTSCANCENTER), -1);
    EXPECT_EQ(Int(far, OBJECTSCANCENTER), Int(far, CELL));
}

TEST_F(ObjectScanTest, ACollidingActorScansAfreshOnceItStandsFree)
{
    const ObjectPtr visitor = Visitor(6500, 6500);
    scan->UpdateObject(visitor);
    const ObjectPtr kiosk = Usable(6900, 6500);
    *visitor->FindBoolVariable(COLLIDING) = true;

    scan->UpdateObject(visitor);

    EXPECT_FALSE(*visitor->FindBoolVariable(COLLIDING));
    EXPECT_EQ(Found(visitor), Ids{kiosk->GetId()});
}

TEST_F(ObjectScanTest, EachWalkAndEachScanOutsideOneSeeTheFlagsOfTheirTime)
{
    // Two scanners of one walk share the answers about the same occupants; the flags change
    // between walks and again before a scan outside any walk.
    const ObjectPtr first = Visitor(6500, 6500);
    const ObjectPtr second = Visitor(6900, 6500);
    const ObjectPtr bench = Usable(7500, 6500);
    const ObjectPtr rock = MakeObstacle(7500, 7500, 40, 40);
    scan->AddObject(first->GetId());
    scan->AddObject(second->GetId());
    const auto rescan = [&]
    {
        for (const ObjectPtr& actor : {first, second})
        {
            actor->FindULongVectorVariable(NEWINTERACTORLIST)->clear();
            ObjectScanController::ResetScan(actor);
        }
    };

    scan->Update();
    EXPECT_EQ(Found(first), Ids{bench->GetId()});
    EXPECT_EQ(Found(second), Ids{bench->GetId()});

    rescan();
    *bench->FindBoolVariable(INTERACTORFRONT) = false;
    ASSERT_TRUE(rock->AddBoolVariable("interactorback", true));
    scan->Update();
    EXPECT_EQ(Found(first), Ids{rock->GetId()});
    EXPECT_EQ(Found(second), Ids{rock->GetId()});

    rescan();
    *bench->FindBoolVariable(INTERACTORFRONT) = true;
    *rock->FindBoolVariable(INTERACTORBACK) = false;
    scan->UpdateObject(first);
    EXPECT_EQ(Found(first), Ids{bench->GetId()});
}

TEST_F(ObjectScanTest, AWalkLearnsEachCellOnceAndTheNextWalkAsksAfresh)
{
    // A lawn of 3 x 3 cells east of the scanners, so that there are ground cells to report.
    for (int32_t row = 31; row <= 33; ++row)
        for (int32_t column = 35; column <= 37; ++column)
            WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(Cell(column, row))].surface = 7;
    COLLISIONSYSTEM().RefreshEnvironment();
    // The first scanner of the walk is usable and alone in its cell: the scanners after it
    // still find it there.
    const ObjectPtr first = Visitor(6420, 6420);
    ASSERT_TRUE(first->AddBoolVariable("interactorfront", true));
    const ObjectPtr second = Visitor(6820, 6420); // cell (34, 32)
    for (const ObjectPtr& actor : {first, second})
        scan->AddObject(actor->GetId());
    const auto rescan = [&]
    {
        for (const ObjectPtr& actor : {first, second})
        {
            actor->FindULongVectorVariable(NEWINTERACTORLIST)->clear();
            actor->FindCellListVariable(NEWCELLLIST)->clear();
            ObjectScanController::ResetScan(actor);
        }
    };

    scan->Update();
    EXPECT_EQ(Found(second), Ids{first->GetId()});
    EXPECT_EQ(Found(first), Ids{second->GetId()});
    // The second scanner met cells the first had learnt: a scan of its own outside any walk
    // reports the same cells in the same order.
    const std::vector<int32_t> inWalk = *second->FindCellListVariable(NEWCELLLIST);
    ASSERT_TRUE(std::count(inWalk.begin(), inWalk.end(), Cell(36, 32)));
    rescan();
    scan->UpdateObject(second);
    EXPECT_EQ(*second->FindCellListVariable(NEWCELLLIST), inWalk);

    // A usable object put on the lawn between walks is found, and its cell is no longer empty.
    rescan();
    const ObjectPtr kiosk = Usable(7220, 6420); // in cell (36, 32)
    scan->Update();
    EXPECT_EQ(Found(second), (Ids{kiosk->GetId(), first->GetId()}));
    const std::vector<int32_t> next = *second->FindCellListVariable(NEWCELLLIST);
    EXPECT_FALSE(std::count(next.begin(), next.end(), Cell(36, 32)));
    EXPECT_EQ(next.size(), inWalk.size() - 1);

    // The lawn dug up between walks is no longer reported.
    for (int32_t row = 31; row <= 33; ++row)
        for (int32_t column = 35; column <= 37; ++column)
            WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(Cell(column, row))].surface = 0;
    COLLISIONSYSTEM().RefreshEnvironment();
    rescan();
    scan->Update();
    const std::vector<int32_t> dug = *second->FindCellListVariable(NEWCELLLIST);
    EXPECT_FALSE(std::count(dug.begin(), dug.end(), Cell(37, 32)));
    rescan();
    scan->UpdateObject(second);
    EXPECT_EQ(*second->FindCellListVariable(NEWCELLLIST), dug);
}

TEST_F(ObjectScanTest, AMoveGoesOnInwardPastARingWhoseNewCellsAreKnownEmpty)
{
    // In one walk a first scanner learns every cell around; a second one without a cell list
    // moved a cell east since its last scan: its outer ring's new cells hold nothing usable,
    // yet the ring inside has a new cell with a kiosk.
    const ObjectPtr first = Visitor(6500, 6500); // cell (32, 32)
    const ObjectPtr second = Visitor(6500, 6500);
    ASSERT_TRUE(second->RemoveCellListVariable("newcelllist"));
    const ObjectPtr kiosk = Usable(9220, 7420); // cell (46, 37): ring 14, 15.8 cells from (31, 32)
    ASSERT_EQ(Int(second, CELL), Cell(32, 32));
    ASSERT_EQ(Int(kiosk, CELL), Cell(46, 37));
    *second->FindIntVariable(OBJECTSCANCENTER) = Cell(31, 32);
    scan->AddObject(first->GetId());
    scan->AddObject(second->GetId());

    scan->Update();

    EXPECT_EQ(Found(first), Ids{kiosk->GetId()});
    EXPECT_EQ(Found(second), Ids{kiosk->GetId()});
    EXPECT_EQ(Int(second, OBJECTSCANCENTER), Cell(32, 32));
}
