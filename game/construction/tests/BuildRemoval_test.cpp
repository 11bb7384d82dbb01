// Removing objects: refunds, the marketing campaign of the last entrance, children first,
// jambs re-fitted to the fence they still belong to or removed below their MINNUMLINKS, and the
// ground locks given back.
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/construction/tests/BuildTestSupport.h"
#include "game/economy/EcoSimImpl.h"

#include <cmath>
#include <vector>

namespace
{
using buildtest::BuildFixture;
using buildtest::Find;
using buildtest::ObjectPtr;
using buildtest::Vec3;

constexpr float kBuildRemovalPi = 3.14159265f;

// Adds nothing to BuildFixture but gives the suite its own name. SetUp runs anew for each test, so
// ids, balance and cells never carry over from one to the next.
class BuildRemovalTest : public BuildFixture
{
};

TEST_F(BuildRemovalTest, RefundsFollowTheKindAndLengthOfTheObject)
{
    struct Case
    {
        const char* name;
        const char* folder;
        float length; // DIMENSION x; 0 keeps the item's
        bool refund;
        // Expected change of the balance across the removal, so the price of placing must stay out
        // of it.
        int64_t refunded;
    };
    const Case cases[] = {
        {"fence", "fence", 200.0f, true, 200}, // 400 units long: 4 x the sell value 50
        {"fence", "fence", 50.0f, true, 50},     {"stable", "buildings", 0.0f, true, 500},
        {"stable", "buildings", 0.0f, false, 0}, {"stable", "door", 0.0f, true, 0},
        {"jamb", "fence", 0.0f, true, 0},
    };
    for (const Case& c : cases)
    {
        // The same spot serves every case because the round before has already removed its object.
        const ObjectPtr object = Place(c.name, c.folder, 1600.0f, 1600.0f);
        ASSERT_TRUE(object);
        // DIMENSION x is a half length: 200 makes a fence of 400 units that refunds 4 x 50 = 200,
        // and 50 makes one of 100 units that refunds 50. It is set after placing, so the refund
        // has to come from the length at removal time.
        if (c.length > 0.0f)
            object->FindVec3Variable(DIMENSION)->x = c.length;
        const int64_t balance = Balance();
        EXPECT_TRUE(BUILDSYSTEM().RemoveObject(object->GetId(), c.refund));
        // The local pointer keeps the object alive after its removal, so its id can still be read;
        // Find asks the manager, which must have let go of it.
        EXPECT_FALSE(Find(object->GetId()));
        EXPECT_EQ(Balance() - balance, c.refunded) << c.name << " " << c.folder;
    }
    // An id that belongs to no object must be answered with false.
    EXPECT_FALSE(BUILDSYSTEM().RemoveObject(999999u, true));
}

TEST_F(BuildRemovalTest, TheLastEntranceStopsTheDefaultCampaign)
{
    const ObjectPtr first = Place("entrance", "door", 800.0f, 800.0f);
    const ObjectPtr second = Place("entrance", "door", 1600.0f, 800.0f);
    AIMarketingSystemImpl& marketing = AIMARKETINGSYSTEM();
    // The fixture has cleared the marketing system, so a running campaign here comes from placing
    // the entrances.
    ASSERT_TRUE(marketing.IsRunning("default"));
    BUILDSYSTEM().RemoveObject(first->GetId(), false);
    // One entrance still stands, so the campaign must outlive this removal.
    EXPECT_TRUE(marketing.IsRunning("default"));
    BUILDSYSTEM().RemoveObject(second->GetId(), false);
    EXPECT_FALSE(marketing.IsRunning("default"));
}

TEST_F(BuildRemovalTest, ChildrenGoFirstWithoutRefund)
{
    const ObjectPtr kiosk = Place("kiosk", "buildings", 1200.0f, 1200.0f);
    bool found = false;
    // The kiosk brings its sign along when it is created; the id stored under CHILDID leads to it.
    const uint32_t sign = kiosk->FindULongVariable(CHILDID, found);
    ASSERT_TRUE(Find(sign));
    std::vector<uint32_t> destroyed;
    auto& steps = GAMEOBJECTMANAGER().RemovalSteps();
    // The step notes ids in the order of destruction. It holds a reference to the local vector and
    // therefore must not outlive this function.
    steps.push_back([&destroyed](uint32_t id) { destroyed.push_back(id); });
    const int64_t balance = Balance();
    EXPECT_TRUE(BUILDSYSTEM().RemoveObject(kiosk->GetId(), true));
    // Taken off before the function returns, because TearDown destroys objects too and would reach
    // a vector that is gone. The check above is an EXPECT, so a failure there still gets here.
    steps.pop_back();
    EXPECT_EQ(destroyed, (std::vector<uint32_t>{sign, kiosk->GetId()}));
    EXPECT_EQ(Balance() - balance, 250);                     // the kiosk's sell value only
    EXPECT_EQ(STATISTIC().GetTotalBuildingsAndDevices(), 1); // taken out only by undo
}

TEST_F(BuildRemovalTest, JambsAreRefittedToTheirOtherFenceOrGoBelowTheirLinks)
{
    // Two fences meet at the shared jamb; the lone jamb stands at the first fence's far end.
    const ObjectPtr first = Place("fence", "fence", 1000.0f, 1600.0f, 0.0f);
    const ObjectPtr second = Place("fence", "fence", 1600.0f, 2000.0f, kBuildRemovalPi / 2.0f);
    // Both jambs start at heading 0.3, which fits neither fence nor its reverse, so the heading
    // checked below can only come from the re-fitting.
    const ObjectPtr shared = Place("jamb", "fence", 1200.0f, 1600.0f, 0.3f);
    const ObjectPtr lone = Place("jamb", "fence", 800.0f, 1600.0f, 0.3f);
    // The shared jamb gets two links and the lone one gets one. Removing the first fence leaves
    // them with one and none, which decides who stays.
    LinkedObjects::ForEach(first, shared);
    LinkedObjects::ForEach(second, shared);
    LinkedObjects::ForEach(first, lone);

    EXPECT_TRUE(BUILDSYSTEM().RemoveObject(first->GetId(), false));
    ASSERT_TRUE(Find(shared->GetId()));
    EXPECT_FALSE(Find(lone->GetId()));
    // Turned to the second fence (its heading, or the reverse when it lies behind it).
    const float heading = Vec3(shared, ROTATION).z;
    EXPECT_TRUE(std::fabs(heading - kBuildRemovalPi / 2.0f) < 1e-4f || std::fabs(heading - 1.5f * kBuildRemovalPi) < 1e-4f)
        << heading;
    bool found = false;
    EXPECT_TRUE(shared->FindBoolVariable(GROUNDFIXED, found));
    // Exactly one link may remain, and it must name the second fence; an entry for the removed
    // fence would point at an object that no longer exists.
    EXPECT_EQ(LinkedObjects::Size(shared), 1);
    EXPECT_EQ(LinkedObjects::GetAt(shared, 0), second->GetId());
}

TEST_F(BuildRemovalTest, RemovingAGroundLockerReleasesItsCells)
{
    const ObjectPtr shed = Place("lockedshed", "buildings", 1600.0f, 1600.0f);
    // A reference to the live grid, so the same index shows the flags before and after the
    // removal.
    const std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
    const size_t under = static_cast<size_t>(CellAt(1600.0f, 1600.0f));
    EXPECT_EQ(cells[under].flags & GROUNDCELL_UNLOCKED, 0u);
    EXPECT_TRUE(BUILDSYSTEM().RemoveObject(shed->GetId(), false));
    EXPECT_NE(cells[under].flags & GROUNDCELL_UNLOCKED, 0u);
    // Sweeps the whole grid, since a release that missed the edge of the footprint would pass the
    // check of the centre cell. ASSERT stops at the first locked cell instead of reporting every
    // one.
    for (const GroundCell& cell : cells)
        ASSERT_NE(cell.flags & GROUNDCELL_UNLOCKED, 0u);
}

TEST_F(BuildRemovalTest, OverlapQueriesFindWhatTheFootprintTouches)
{
    const ObjectPtr stable = Place("stable", "buildings", 1600.0f, 1600.0f);
    const ObjectPtr near = Place("tree", "plants", 1700.0f, 1600.0f);
    const ObjectPtr far = Place("tree", "plants", 2800.0f, 2800.0f);
    BuildSystemImpl::IdSet found;
    EXPECT_TRUE(BUILDSYSTEM().FindOverlappingObjects(near, found, false));
    // The tree stands 100 units from the stable's centre. The set must hold the stable alone, so
    // the queried tree does not report itself.
    EXPECT_EQ(found, (BuildSystemImpl::IdSet{stable->GetId()}));
    // The set is reused; without clearing it the stable from the first query would still be in it.
    found.clear();
    EXPECT_FALSE(BUILDSYSTEM().FindOverlappingObjects(far, found, false));
    EXPECT_TRUE(found.empty());
}
} // namespace

namespace
{
// Object files and ids that point in a circle end instead of running away.
TEST_F(BuildRemovalTest, CircularChildrenEnd)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    const uint32_t before = GAMEOBJECTMANAGER().GetObjectCount();
    const uint32_t mirror =
        build.CreateObject("mirror", "buildings", 800, 800, 0, 0, 0, true, false);
    ASSERT_NE(mirror, 0u);
    const uint32_t made = GAMEOBJECTMANAGER().GetObjectCount() - before;
    // More than one object proves that children were made at all, and the upper bound of 16 proves
    // that the chain was cut off.
    EXPECT_GT(made, 1u);
    EXPECT_LE(made, 16u);
    // Opened before the placement is finished, so that the objects are recorded. The step stays
    // open until Commit below and takes in the two signs as well.
    UNDOSYSTEM().BeginStep();
    EXPECT_TRUE(build.FinishPlacement(mirror, true));
    // Every object of the chain is recorded once, even though its ids lead back to the start.
    EXPECT_EQ(UNDOSYSTEM().GetRecordedObjectCount(), made);
    EXPECT_TRUE(build.RemoveObject(mirror, false));
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), before);

    // Two objects naming each other as child.
    const ObjectPtr a = Place("sign", "buildings", 500, 500);
    // Both signs must exist before the circle can be closed, because each one stores the other's
    // id.
    const ObjectPtr b = Place("sign", "buildings", 600, 500);
    *a->FindULongVariable(CHILDID) = b->GetId();
    *b->FindULongVariable(CHILDID) = a->GetId();
    EXPECT_TRUE(build.FinishPlacement(a->GetId(), true));
    // Has no result to check; what counts is that the call returns despite the circle.
    build.PlaceAgents(a, NiPoint3(700.0f, 700.0f, 0.0f));
    // Deleting one sign must take the other with it, and must not come back to the first.
    build.DeletePreview(a);
    EXPECT_FALSE(Find(a->GetId()));
    EXPECT_FALSE(Find(b->GetId()));
    UNDOSYSTEM().Commit();
    // Undoing the step ends with the objects it started with.
    ASSERT_TRUE(UNDOSYSTEM().Undo());
    // Neither the mirror chain nor the signs may return, as they were both made and removed within
    // the step.
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), before);
}
} // namespace
