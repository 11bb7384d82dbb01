// The fence snapper: which fences, gates and jambs may overlap, and the axis, end and jamb
// snaps of a placed piece and of a dragged line's end.
#include "game/construction/FenceSnapper.h"
#include "game/construction/tests/BuildTestSupport.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

namespace
{
using buildtest::BuildFixture;
using buildtest::Find;
using buildtest::ObjectPtr;
using buildtest::Vec3;

// Bare objects made here carry just flags and an id, enough for the sharing rules, while the snap
// scenes need objects with a position and a dimension, which come from Place.
class FenceSnapperTest : public BuildFixture
{
protected:
    // Registers the object with the manager because the snapper is asked by id. A failed AddObject
    // is reported, yet the object is still returned and the test goes on.
    static ObjectPtr Flagged(std::initializer_list<const char*> flags)
    {
        auto object = std::make_shared<GameObject>();
        object->SetId(GameObjectManager::NewId());
        for (const char* flag : flags)
            object->AddBoolVariable(flag, true);
        EXPECT_TRUE(GAMEOBJECTMANAGER().AddObject(object));
        return object;
    }
    // Adds flags to an object that has already been placed, for scenes that need more than Place
    // was asked for.
    static void Set(const ObjectPtr& object, std::initializer_list<const char*> flags)
    {
        for (const char* flag : flags)
            object->AddBoolVariable(flag, true);
    }
    // Writes through the pointer when the variable exists and adds it otherwise, so callers
    // needn't know whether Place has already set it.
    static void SetVec3(const ObjectPtr& object, const char* name, const NiPoint3& value)
    {
        if (NiPoint3* v = object->FindVec3VariableByName(name))
            *v = value;
        else
            object->AddVec3Variable(name, value);
    }
    // A placed fence piece along the heading with its two ends.
    static ObjectPtr FencePiece(float x, float y, float halfLength,
                                std::initializer_list<const char*> flags = {})
    {
        const ObjectPtr fence = Place("fence", "fence", x, y, 0.0f);
        // The x dimension holds half the length. With x 1600 and halfLength 200 the piece runs
        // from 1400 to 1800. Place must have given the object a dimension, as the pointer is used
        // unchecked.
        fence->FindVec3Variable(DIMENSION)->x = halfLength;
        SetVec3(fence, "fronttranslation", NiPoint3(x + halfLength, y, 0.0f));
        SetVec3(fence, "backtranslation", NiPoint3(x - halfLength, y, 0.0f));
        Set(fence, flags);
        return fence;
    }
};

TEST_F(FenceSnapperTest, OverlapRules)
{
    // The lists don't own their strings. Brace initialization of the array keeps the backing
    // arrays alive as long as rows; copying rows elsewhere would not extend that.
    struct Row
    {
        std::initializer_list<const char*> a, b;
        bool share;
    };
    // The first object is the one asked about, the second the one it would overlap, and order
    // counts. A structure flag on one side alone blocks most pairs: a rail gate fits a rail fence,
    // but not a plain one. Catwalk jambs are refused even when both sides match.
    const Row rows[] = {
        {{"gate"}, {"fence"}, true},
        {{"gate"}, {"fence", "bridge"}, false},
        {{"gate"}, {"fence", "tunnel"}, false},
        {{"gate", "rail"}, {"fence", "rail"}, true},
        {{"gate"}, {"fence", "rail"}, false},
        {{"gate", "jamblessrail"}, {"fence", "jamblessrail"}, true},
        {{"gate"}, {"fence", "jamblessrail"}, false},
        {{"gate", "bridge"}, {"fence"}, false},
        {{"jamb"}, {"fence"}, true},
        {{"jamb"}, {"fence", "catwalk"}, false},
        {{"jamb", "rail"}, {"fence"}, false},
        {{"jamb"}, {"jamb"}, true},
        {{"jamb", "bridge"}, {"jamb"}, false},
        {{"jamb", "bridge"}, {"jamb", "bridge"}, true},
        {{"jamb", "rail"}, {"jamb", "bridge"}, false},
        {{"jamb", "catwalk"}, {"jamb", "catwalk"}, false},
        {{"fence"}, {"fence"}, false},
        {{"fence", "jamblessrail"}, {"fence", "jamblessrail"}, true},
        {{"fence", "jamblessrail"}, {"building", "jamblessrail"}, false},
        // A gate over a non-fence goes on to the fence row.
        {{"gate", "fence", "jamblessrail"}, {"jamblessrail"}, true},
        {{"gate"}, {"building"}, false},
        {{"building"}, {"fence"}, false},
    };
    FenceSnapper& snapper = FENCESNAPPER();
    for (const Row& row : rows)
    {
        const ObjectPtr a = Flagged(row.a), b = Flagged(row.b);
        // The loop variable refers to the array element itself, so the subtraction gives its
        // zero-based index. The gate that falls through to the fence rule is row 19.
        EXPECT_EQ(snapper.CanShareCells(a->GetId(), b->GetId()), row.share)
            << "row " << (&row - rows);
    }
    EXPECT_FALSE(snapper.CanShareCells(999999u, Flagged({"fence"})->GetId()));

    // A bridge jamb shares with another only while that one carries at most one structure.
    const ObjectPtr jamb = Flagged({"jamb", "bridge"});
    const ObjectPtr bridgeJamb = Flagged({"jamb", "bridge"});
    const ObjectPtr fence = Flagged({"fence", "bridge"});
    // ForEach links both objects to each other. One linked bridge piece passes the check; the rail
    // piece added below makes two and fails it.
    LinkedObjects::ForEach(fence, Flagged({"fence", "bridge"}));
    EXPECT_TRUE(snapper.CheckLinkedStructures(fence));
    LinkedObjects::ForEach(fence, Flagged({"fence", "rail"}));
    EXPECT_FALSE(snapper.CheckLinkedStructures(fence));
    // An unknown id passes here, whereas CanShareCells above refuses one.
    EXPECT_TRUE(snapper.CheckLinkedStructuresById(999999u));
    EXPECT_TRUE(snapper.CanShareCells(jamb->GetId(), bridgeJamb->GetId()));
}

TEST_F(FenceSnapperTest, SnapsAlongTheAxisToTheEndsAndOntoJambs)
{
    struct Scene
    {
        const char* what;
        // Builds the scene; returns the placed object and the expected target (null: none).
        std::function<std::pair<ObjectPtr, ObjectPtr>()> build;
        // 1 is the front end, 2 the back end, and 0 stands for no snap as well as for jamb and
        // gate snaps, which don't use an end.
        int32_t end;
        float x, y; // where the placed object ends up (when there is a target)
    };
    // Scenes are functions rather than ready objects, because the loop destroys all objects before
    // it builds the next scene.
    const Scene scenes[] = {
        {"free end within 300 units",
         []
         {
             // The ends lie at 1400 and 1800. From (1850, 1700) the front end is about 112 units
             // away and the back end about 461, so only the front is in reach. Both pieces are
             // jamblessrail, the flag that lets two fences share cells in OverlapRules.
             const ObjectPtr h = FencePiece(1600, 1600, 200, {"jamblessrail"});
             const ObjectPtr x = Place("fence", "fence", 1850, 1700, 1.0f);
             Set(x, {"jamblessrail"});
             return std::make_pair(x, h);
         },
         1, 1800, 1600},
        {"back end, turned",
         []
         {
             // Mirrors the first scene: the back end at 1400 is about 112 units away and the front
             // end about 461.
             const ObjectPtr h = FencePiece(1600, 1600, 200, {"jamblessrail"});
             const ObjectPtr x = Place("fence", "fence", 1350, 1700, 0.0f);
             Set(x, {"jamblessrail"});
             return std::make_pair(x, h);
         },
         2, 1400, 1600},
        {"both ends beyond 300 units",
         []
         {
             // The ends are at 1000 and 2200, about 707 and 510 units from the placed piece. The
             // axis passes only 100 units away, but that alone gives no snap here.
             const ObjectPtr h = FencePiece(1600, 1600, 600, {"jamblessrail"});
             const ObjectPtr x = Place("fence", "fence", 1700, 1700, 0.0f);
             Set(x, {"jamblessrail"});
             return std::make_pair(x, ObjectPtr());
         },
         0, 0, 0},
        {"both ends taken",
         []
         {
             const ObjectPtr h = FencePiece(1600, 1600, 200, {"jamblessrail"});
             // Two linked fences use up both ends. The placed piece stands where the first scene
             // snapped, so the links are what rules the target out.
             LinkedObjects::ForEach(h, Flagged({"fence"}));
             LinkedObjects::ForEach(h, Flagged({"fence"}));
             const ObjectPtr x = Place("fence", "fence", 1850, 1700, 0.0f);
             Set(x, {"jamblessrail"});
             return std::make_pair(x, ObjectPtr());
         },
         0, 0, 0},
        {"jamb onto a jamb",
         []
         {
             const ObjectPtr j = Place("jamb", "fence", 800, 800);
             const ObjectPtr x = Place("jamb", "fence", 830, 810);
             return std::make_pair(x, j);
         },
         0, 800, 800},
        {"jamb onto a fence's axis",
         []
         {
             // The jamb keeps its place along the fence, x 1650, and only y moves, from 2430 onto
             // the axis at 2400.
             const ObjectPtr h = FencePiece(1600, 2400, 200);
             const ObjectPtr x = Place("jamb", "fence", 1650, 2430);
             return std::make_pair(x, h);
         },
         0, 1650, 2400},
        {"gate between the fence's jambs",
         []
         {
             // The jambs stand at the fence's two ends, 1400 and 1800. The gate fits between them,
             // keeps x 1620 and moves to the axis at y 800.
             const ObjectPtr h = FencePiece(1600, 800, 200);
             LinkedObjects::ForEach(h, Place("jamb", "fence", 1400, 800));
             LinkedObjects::ForEach(h, Place("jamb", "fence", 1800, 800));
             const ObjectPtr x = Place("gate", "fence", 1620, 830);
             return std::make_pair(x, h);
         },
         0, 1620, 800},
        {"gate longer than the room between the jambs",
         []
         {
             const ObjectPtr h = FencePiece(1600, 800, 200);
             LinkedObjects::ForEach(h, Place("jamb", "fence", 1400, 800));
             LinkedObjects::ForEach(h, Place("jamb", "fence", 1800, 800));
             const ObjectPtr x = Place("gate", "fence", 1620, 830);
             // With half the length in x, the gate takes 380 of the 400 units between the jamb
             // centres, which is too much for a snap.
             x->FindVec3Variable(DIMENSION)->x = 190.0f;
             return std::make_pair(x, ObjectPtr());
         },
         0, 0, 0},
        {"gate on a fence without jambs",
         []
         {
             // Same gate position as in the two scenes above, so the missing jambs decide the
             // result.
             FencePiece(1600, 800, 200);
             const ObjectPtr x = Place("gate", "fence", 1620, 830);
             return std::make_pair(x, ObjectPtr());
         },
         0, 0, 0},
    };
    FenceSnapper& snapper = FENCESNAPPER();
    for (const Scene& scene : scenes)
    {
        // Leftovers of an earlier scene could otherwise offer themselves as snap targets.
        GAMEOBJECTMANAGER().DestroyAllObjects();
        const auto [x, target] = scene.build();
        ASSERT_TRUE(x) << scene.what;
        int32_t count = 0;
        EXPECT_EQ(snapper.FindSnapTarget(x->GetId(), count), target != nullptr) << scene.what;
        EXPECT_GE(count, 1) << scene.what; // the object itself at least
        // For scenes without a target this also checks that the search has dropped the target of
        // the scene before.
        EXPECT_EQ(snapper.GetSnapTarget(), target) << scene.what;
        EXPECT_EQ(snapper.GetSnapEnd(), scene.end) << scene.what;
        if (!target)
            continue;
        bool found = false;
        // The search moves the placed object itself, so the result is read back from its position.
        const cPosition p = x->FindCellVariable(POSITION, found);
        EXPECT_NEAR(p.x, scene.x, 1.0f) << scene.what;
        EXPECT_NEAR(p.y, scene.y, 1.0f) << scene.what;
    }
    // Starts at 7 so that the zero expected below must have been written by the call.
    int32_t count = 7;
    EXPECT_FALSE(snapper.FindSnapTarget(Flagged({"building"})->GetId(), count));
    EXPECT_EQ(count, 0);
    snapper.Shutdown();
    EXPECT_FALSE(snapper.GetSnapTarget());
}

TEST_F(FenceSnapperTest, ADraggedBridgeEndsOnAJambUnlessItsBridgePointsBack)
{
    struct Case
    {
        float fromX;
        bool snaps;
    };
    FenceSnapper& snapper = FENCESNAPPER();
    for (const Case& c : {Case{2200.0f, true}, Case{2600.0f, false}})
    {
        GAMEOBJECTMANAGER().DestroyAllObjects();
        const ObjectPtr w = Place("jamb", "fence", 2400, 2400);
        Set(w, {"bridge"});
        // The bridge already on the jamb covers x 2450 to 2750, so it leaves the jamb towards
        // larger x.
        const ObjectPtr bridge = FencePiece(2600, 2400, 150, {"bridge"});
        LinkedObjects::ForEach(w, bridge);
        const ObjectPtr x = Place("jamb", "fence", 1000, 1000);
        Set(x, {"bridge"});
        // The line ends about 22 units from the jamb. Drawn from 2200 it arrives opposite the
        // existing bridge and snaps; drawn from 2600 it would run back over that bridge and is
        // refused.
        std::vector<NiPoint3> path{NiPoint3(c.fromX, 2400, 0), NiPoint3(2420, 2410, 0)};
        EXPECT_EQ(snapper.SnapDragEnd(path, x->GetId()), c.snaps) << c.fromX;
        EXPECT_EQ(snapper.GetDragTarget() == w, c.snaps) << c.fromX;
        if (c.snaps)
        {
            // The last path point is changed in place to the jamb's exact position, not merely
            // brought near it.
            EXPECT_FLOAT_EQ(path.back().x, 2400.0f);
            EXPECT_FLOAT_EQ(path.back().y, 2400.0f);
        }
    }
    // A single point gives the line no direction, so there is nothing to snap.
    std::vector<NiPoint3> shortPath{NiPoint3(0, 0, 0)};
    EXPECT_FALSE(snapper.SnapDragEnd(shortPath, Flagged({"jamb"})->GetId()));
}
} // namespace
