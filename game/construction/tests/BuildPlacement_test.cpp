// Creating, finishing and placing objects: the registrations and variables of a new object, the
// player's road from folder and item through pick points and clicks, the placement checks and
// what finishing a placement does to dung, children and money.
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/tests/BuildTestSupport.h"
#include "game/environment/GroundViewerImpl.h"

#include <cmath>
#include <vector>

namespace
{
using buildtest::BuildFixture;
using buildtest::Find;
using buildtest::ObjectPtr;
using buildtest::Vec3;

constexpr float kPi = 3.14159265f;

class BuildPlacementTest : public BuildFixture
{
};

TEST_F(BuildPlacementTest, CreateObjectSetsUpAndRegistersTheNewObject)
{
    AISYSTEM().SetTickCount(500);
    GLOBALDATE().SetTicksPerDay(175);
    BuildSystemImpl& build = BUILDSYSTEM();

    const uint32_t adult =
        build.CreateObject("zebra", "animal", 1000.0f, 1200.0f, 5.0f, -kPi / 2.0f, 1, true, true);
    const ObjectPtr zebra = Find(adult);
    ASSERT_TRUE(zebra);
    EXPECT_TRUE(COLLISIONSYSTEM().HasGameObject(adult));
    EXPECT_TRUE(GRAPHICSYSTEM().HasObject(adult));
    bool found = false;
    EXPECT_EQ(zebra->FindShortVariable(SEX, found), 1);
    EXPECT_EQ(zebra->FindInt64Variable(LIFECOUNT, found), 3 * 360 * 175);
    EXPECT_EQ(zebra->FindShortVariable(MUTATION, found), 1);
    EXPECT_EQ(zebra->FindAnimCodeVariable(ANIMATION, found), AnimCode(161));
    EXPECT_EQ(zebra->FindAnimCodeVariable(TARGETANIM, found), AnimCode(161));
    EXPECT_EQ(zebra->FindInt64Variable(CREATIONTIME, found), 500);
    EXPECT_NEAR(Vec3(zebra, ROTATION).z, 1.5f * kPi, 1e-4f);
    EXPECT_FLOAT_EQ(Vec3(zebra, TRANSLATION).z, 5.0f);
    const cPosition position = zebra->FindCellVariable(POSITION, found);
    EXPECT_EQ(position.x, 1000);
    EXPECT_EQ(position.y, 1200);
    EXPECT_GE(position.cell, 0);

    const ObjectPtr young =
        Find(build.CreateObject("zebra", "animal", 2000.0f, 1200.0f, 0.0f, 0.0f, 0, false, false));
    ASSERT_TRUE(young);
    EXPECT_EQ(young->FindInt64Variable(LIFECOUNT, found), 0);
    EXPECT_EQ(young->FindShortVariable(MUTATION, found), 0);

    // A LINKOBJECT makes a child at the same place; parent and child name each other.
    const ObjectPtr kiosk =
        Find(build.CreateObject("kiosk", "buildings", 600.0f, 600.0f, 0.0f, 1.0f, 0, true, false));
    ASSERT_TRUE(kiosk);
    const ObjectPtr sign = Find(kiosk->FindULongVariable(CHILDID, found));
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->GetName(), "sign");
    EXPECT_EQ(sign->FindULongVariable(PARENTID, found), kiosk->GetId());
    EXPECT_NEAR(Vec3(sign, ROTATION).z, 1.0f, 1e-5f);

    // An item the folder does not hold creates nothing.
    const uint32_t count = GAMEOBJECTMANAGER().GetObjectCount();
    EXPECT_EQ(build.CreateObject("unicorn", "animal", 0, 0, 0, 0, 0, true, false), 0u);
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), count);
}

TEST_F(BuildPlacementTest, AWaterSourceSnapsToTheCollisionCells)
{
    struct Case
    {
        float x, snapped;
    };
    for (const Case& c : {Case{149.0f, 100.0f}, Case{150.0f, 200.0f}, Case{1049.9f, 1000.0f},
                          Case{2250.0f, 2300.0f}})
    {
        const ObjectPtr well =
            Find(BUILDSYSTEM().CreateObject("well", "water", c.x, 500.0f, 0, 0, 0, true, false));
        ASSERT_TRUE(well);
        EXPECT_FLOAT_EQ(Vec3(well, TRANSLATION).x, c.snapped) << c.x;
        EXPECT_FLOAT_EQ(Vec3(well, TRANSLATION).y, 500.0f) << c.x;
    }
}

// The player's road, driven by a script of the build menu's folder and item, mouse ground
// points, turns and clicks.
TEST_F(BuildPlacementTest, ThePlayersRoadPlacesPricedObjectsWithDoors)
{
    enum Op
    {
        Folder,
        Item,
        Move,
        Turn,
        Click
    };
    struct Step
    {
        Op op;
        const char* text;
        float x, y;
        bool answer;
        const char* texture; // nullptr: not checked
    };
    const Step script[] = {
        {Folder, "buildings", 0, 0, false, nullptr},
        {Item, "stable", 1000, 1000, true, "mfree"},
        {Move, nullptr, 1200, 1000, true, "mfree"},
        {Turn, nullptr, 0.5f, 0, true, "mfree"},
        {Click, nullptr, 0, 0, true, nullptr},
        // Onto the stable just placed.
        {Move, nullptr, 1210, 1010, false, "mlocked"},
        {Click, nullptr, 0, 0, false, nullptr},
        // Off the map.
        {Move, nullptr, -500, 1000, false, "mlocked"},
        {Move, nullptr, 2400, 2400, true, "mfree"},
        {Click, nullptr, 0, 0, true, nullptr},
    };
    BuildSystemImpl& build = BUILDSYSTEM();
    GraphicSystemImpl::GroundPoint& mouse = GRAPHICSYSTEM().m_MouseGroundPoint;
    const int64_t start = Balance();
    std::vector<uint32_t> placed;
    for (const Step& step : script)
    {
        bool answer = false;
        switch (step.op)
        {
        case Folder:
            answer = build.SelectFolder(step.text);
            break;
        case Item:
            mouse = {true, step.x, step.y, 0.0f};
            answer = build.SelectTool(step.text, 0.3f, 0);
            break;
        case Move:
            mouse = {true, step.x, step.y, 0.0f};
            answer = build.OnMouseMove(NiPoint3(step.x, step.y, 0.0f));
            break;
        case Turn:
            answer = build.RotateBuildObject(step.x, false);
            break;
        case Click:
        {
            const uint32_t preview = build.PreviewObject();
            answer = build.CommitPlacement();
            if (answer)
                placed.push_back(preview);
            break;
        }
        }
        const int index = static_cast<int>(&step - script);
        EXPECT_EQ(answer, step.answer) << "step " << index;
        if (step.texture)
        {
            EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), step.texture) << "step " << index;
        }
    }

    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(Balance(), start - 2000);
    EXPECT_EQ(ECOSIM().GetBuildCostsAccount(), 2000);
    EXPECT_EQ(STATISTIC().GetTotalBuildingsAndDevices(), 2);
    // Each click's undo step was committed by the next preview.
    EXPECT_EQ(UNDOSYSTEM().GetUndoCount(), 2u);
    EXPECT_FALSE(UNDOSYSTEM().HasOpenStep());
    for (uint32_t id : placed)
    {
        const ObjectPtr stable = Find(id);
        ASSERT_TRUE(stable);
        bool found = false;
        EXPECT_TRUE(stable->FindBoolVariable(GROUNDFIXED, found));
        EXPECT_NEAR(Vec3(stable, ROTATION).z, 0.8f, 1e-5f);
        // Front and back get a door named after the building, each linked both ways.
        ASSERT_EQ(LinkedObjects::Count(stable, DOOR), 2);
        for (int32_t i = 0; i < 2; ++i)
        {
            const ObjectPtr door = Find(LinkedObjects::FindFirst(stable, DOOR, i));
            ASSERT_TRUE(door);
            EXPECT_EQ(door->GetName(), "stable");
            EXPECT_EQ(door->GetFolder(), "door");
            EXPECT_EQ(LinkedObjects::FindFirst(door, BUILDING, 0), id);
            const NiPoint3 front = Vec3(door, FRONTTRANSLATION);
            const NiPoint3 back = Vec3(door, BACKTRANSLATION);
            EXPECT_NEAR(std::hypot(front.x - back.x, front.y - back.y), 40.0f, 1e-2f);
            EXPECT_NEAR(back.z - front.z, 10.0f, 1e-4f); // the stairs
        }
    }
    // The next preview keeps the turn and is not counted.
    const ObjectPtr preview = Find(build.PreviewObject());
    ASSERT_TRUE(preview);
    EXPECT_NE(preview->GetId(), placed.back());
    EXPECT_NEAR(Vec3(preview, ROTATION).z, 0.8f, 1e-5f);
    EXPECT_EQ(GAMEOBJECTMANAGER().CountObjects("stable", "buildings"), 3);
    EXPECT_EQ(GAMEOBJECTMANAGER().CountObjects("stable", "door"), 4);
}

TEST_F(BuildPlacementTest, ADragToolItemStartsTheToolInsteadOfAPreview)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    GRAPHICSYSTEM().m_MouseGroundPoint = {true, 800.0f, 800.0f, 0.0f};
    EXPECT_FALSE(build.SelectTool("drag", 0.0f, 0)); // no folder chosen yet
    build.SelectFolder("fence");
    EXPECT_TRUE(build.SelectTool("drag", 0.0f, 0));
    EXPECT_EQ(build.GetToolName(), "fencetool");
    EXPECT_EQ(BuildTools::GetToolName(), "fencetool");
    EXPECT_EQ(BUILDTOOLS().GetActiveTool(), "fencetool");
    EXPECT_EQ(GROUNDVIEWER().GetHighlightMode(), 3);
    EXPECT_EQ(build.PreviewObject(), 0u);
    // A click of a line tool opens an undo step that stays open across its clicks.
    EXPECT_FALSE(build.CommitPlacement());
    EXPECT_TRUE(UNDOSYSTEM().HasOpenStep());
    EXPECT_TRUE(build.SelectTool("stable", 0.0f, 0) == false); // not an item of "fence"
    EXPECT_TRUE(build.EndBuild());
    EXPECT_EQ(BUILDTOOLS().GetActiveTool(), "");
}

TEST_F(BuildPlacementTest, PlacementChecksCellsSurfacesAndCollisions)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    const ObjectPtr stable = Place("stable", "buildings", 1600.0f, 1600.0f);
    struct Case
    {
        const char* name;
        const char* folder;
        float x, y;
        bool lockCell;
        int32_t surface;
        bool placeable;
    };
    const Case cases[] = {
        {"tree", "plants", 600, 600, false, groundtest::Grass, true},
        {"tree", "plants", 700, 600, true, groundtest::Grass, false},
        {"tree", "plants", 800, 600, false, 17, false},
        {"bush", "plants", 900, 600, false, 17, false},
        // A plant that is no obstacle needs no collision test.
        {"bush", "plants", 1600, 1600, false, groundtest::Grass, true},
        {"zebra", "animal", 1000, 600, false, 17, false},
        {"zebra", "animal", 1100, 600, false, groundtest::Grass, true},
    };
    for (const Case& c : cases)
    {
        const ObjectPtr object =
            Find(build.CreateObject(c.name, c.folder, c.x, c.y, 0, 0, 0, true, false));
        ASSERT_TRUE(object) << c.name;
        const NiPoint3 t = Vec3(object, TRANSLATION);
        const int32_t cell = CellAt(t.x, t.y);
        WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)].surface = c.surface;
        if (c.lockCell)
            LockCell(cell);
        EXPECT_EQ(build.CanPlaceObject(object), c.placeable) << c.name << " at " << c.x;
    }
    // A tree moved onto the stable collides with it.
    const ObjectPtr tree = Place("tree", "plants", 400.0f, 400.0f);
    EXPECT_FALSE(build.MovePreviewTo(tree, NiPoint3(1600.0f, 1600.0f, 0.0f)));
    EXPECT_FALSE(build.CanPlaceObjectById(tree->GetId()));
    EXPECT_FALSE(build.CanPlaceObjectById(999999u));
}

TEST_F(BuildPlacementTest, FinishingAnObstacleClearsDungAndFinishesItsChild)
{
    const ObjectPtr dung = Place("dung", "dung", 800.0f, 800.0f);
    const ObjectPtr moreDung = Place("dung", "dung", 800.0f, 800.0f);
    // Dung placed on dung removes nothing.
    EXPECT_TRUE(Find(dung->GetId()));
    const int64_t balance = Balance();
    UNDOSYSTEM().BeginStep();
    const ObjectPtr tree = Place("tree", "plants", 800.0f, 800.0f);
    EXPECT_FALSE(Find(dung->GetId()));
    EXPECT_FALSE(Find(moreDung->GetId()));
    EXPECT_EQ(Balance(), balance); // no refund, and the AI's road books no price
    EXPECT_EQ(STATISTIC().GetTotalPlants(), 1);

    // The kiosk's sign is finished with it; the marketing campaign starts.
    const ObjectPtr kiosk = Place("kiosk", "buildings", 2000.0f, 2000.0f);
    bool found = false;
    const uint32_t sign = kiosk->FindULongVariable(CHILDID, found);
    EXPECT_TRUE(AIMARKETINGSYSTEM().IsRunning("default"));
    // Placed: dung twice (recorded removed), the tree, the kiosk and its sign.
    EXPECT_EQ(UNDOSYSTEM().GetRecordedObjectCount(), 5u);
    EXPECT_TRUE(UNDOSYSTEM().Commit());
    ASSERT_TRUE(UNDOSYSTEM().Undo());
    EXPECT_FALSE(Find(kiosk->GetId()));
    EXPECT_FALSE(Find(sign));
    EXPECT_FALSE(Find(tree->GetId()));
    EXPECT_TRUE(Find(dung->GetId()));
    EXPECT_TRUE(Find(moreDung->GetId()));
}
} // namespace
