// The build commands: build modes, carrying actors, ending building and leaving tools, deleting
// the preview with its child chain, selling the focused object, the bulldozer and the cell mark.
#include "game/construction/BuildTools.h"
#include "game/construction/tests/BuildTestSupport.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/CursorSystemImpl.h"

#include <vector>

namespace
{
using buildtest::BuildFixture;
using buildtest::Find;
using buildtest::ObjectPtr;
using buildtest::Vec3;

class BuildCommandsTest : public BuildFixture
{
protected:
    // Reads by value and drops the found flag. The overload without that flag gives a pointer,
    // which the tests use to write a variable.
    static int32_t Long(const ObjectPtr& object, int32_t id)
    {
        bool found = false;
        return object->FindLongVariable(id, found);
    }
    static bool Bool(const ObjectPtr& object, int32_t id)
    {
        bool found = false;
        return object->FindBoolVariable(id, found);
    }
    // The height starts at 0 and GetHeightAt fills it in; its return value is not looked at.
    static float Ground(float x, float y)
    {
        float height = 0.0f;
        WORLD().GetHeightAt(x, y, height);
        return height;
    }
};

TEST_F(BuildCommandsTest, BuildModesSetTheirCursors)
{
    // Pairs of mode and expected cursor. Modes 1 and 2 have cursors of their own; 0 and the values
    // 3 and -1 share cursor 2, yet each mode is stored as given.
    const std::pair<int32_t, int32_t> cases[] = {{1, 10}, {2, 11}, {0, 2}, {3, 2}, {-1, 2}};
    for (const auto& [mode, cursor] : cases)
    {
        BUILDSYSTEM().SetBuildMode(mode);
        EXPECT_EQ(BUILDSYSTEM().GetBuildMode(), mode);
        EXPECT_EQ(CURSORSYSTEM().GetCursor(), cursor) << mode;
    }
}

// Follows one animal through a refused and then an accepted putting down. EndBuild is the call
// that puts it down, so its answer tells whether the actor could stand there.
TEST_F(BuildCommandsTest, ACarriedActorFloatsAndIsPutDownOnlyWhereItMayStand)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    const ObjectPtr zebra = Place("zebra", "animal", 1000.0f, 1000.0f);
    const ObjectPtr tree = Place("tree", "plants", 600.0f, 600.0f);
    // A plant and an unknown id are both refused, and neither may leave a carried object behind.
    EXPECT_FALSE(build.PickUpObject(tree->GetId()));
    EXPECT_FALSE(build.PickUpObject(999999u));
    EXPECT_EQ(build.CarriedObject(), 0u);

    ASSERT_TRUE(build.PickUpObject(zebra->GetId()));
    EXPECT_EQ(build.CarriedObject(), zebra->GetId());
    // Picking up switches gravity off, and putting down has to switch it on again. The state
    // change is requested through AISTATETARGET together with the AISTATECHANGE flag.
    EXPECT_FALSE(Bool(zebra, GRAVITYMODE));
    EXPECT_EQ(Long(zebra, AISTATETARGET), 2);
    EXPECT_TRUE(Bool(zebra, AISTATECHANGE));
    bool found = false;
    EXPECT_EQ(zebra->FindAnimCodeVariable(TARGETANIM, found), AnimCode(161));

    // The mouse moves it 100 units above the ground.
    EXPECT_TRUE(build.OnMouseMove(NiPoint3(1500.0f, 1500.0f, Ground(1500.0f, 1500.0f))));
    EXPECT_NEAR(Vec3(zebra, TRANSLATION).z, Ground(1500.0f, 1500.0f) + 100.0f, 1e-3f);

    // Over a locked cell it may not stand: building does not end and the mode stays.
    LockCell(CellAt(2000.0f, 2000.0f));
    EXPECT_FALSE(build.OnMouseMove(NiPoint3(2000.0f, 2000.0f, 0.0f)));
    // Mode 2 and a cleared flag make a wrongly successful EndBuild visible: it would set the mode
    // back to 0 and raise AISTATECHANGE.
    build.SetBuildMode(2);
    *zebra->FindBoolVariable(AISTATECHANGE) = false;
    EXPECT_FALSE(build.EndBuild());
    EXPECT_EQ(build.CarriedObject(), zebra->GetId());
    EXPECT_EQ(build.GetBuildMode(), 2);
    EXPECT_FALSE(Bool(zebra, AISTATECHANGE));

    // Back over a free cell the same EndBuild succeeds, and the actor gets its gravity and a new
    // state request.
    build.SetBuildMode(0);
    EXPECT_TRUE(build.OnMouseMove(NiPoint3(1500.0f, 1500.0f, 0.0f)));
    EXPECT_TRUE(build.EndBuild());
    EXPECT_EQ(build.CarriedObject(), 0u);
    EXPECT_TRUE(Bool(zebra, GRAVITYMODE));
    EXPECT_TRUE(Bool(zebra, AISTATECHANGE));
    EXPECT_EQ(Long(zebra, AISTATETARGET), 2);
    // Nothing carried: putting down is done already.
    EXPECT_TRUE(build.PutDownObject());
}

TEST_F(BuildCommandsTest, ADeadActorIsCarriedWithoutStateChanges)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    const ObjectPtr zebra = Place("zebra", "animal", 1000.0f, 1000.0f);
    *zebra->FindLongVariable(AISTATE) = 18;
    *zebra->FindAnimCodeVariable(TARGETANIM) = AnimCode(0);
    // AISTATE is 18 and the target animation is code 0 before the pick-up. A normal pick-up would
    // replace that with code 161 and raise AISTATECHANGE, so unchanged values show that both were
    // skipped.
    ASSERT_TRUE(build.PickUpObject(zebra->GetId()));
    EXPECT_FALSE(Bool(zebra, AISTATECHANGE));
    bool found = false;
    EXPECT_EQ(zebra->FindAnimCodeVariable(TARGETANIM, found), AnimCode(0));
    EXPECT_TRUE(build.PutDownObject());
    EXPECT_FALSE(Bool(zebra, AISTATECHANGE));
    EXPECT_EQ(build.CarriedObject(), 0u);
}

// The first half links three signs by hand through CHILDID and passes the head explicitly; the
// second half uses a real preview whose child was created with it.
TEST_F(BuildCommandsTest, DeletingThePreviewDestroysItsChainFromTheLastChild)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    std::vector<ObjectPtr> chain;
    for (int i = 0; i < 3; ++i)
        chain.push_back(Find(build.CreateObject("sign", "buildings", 500.0f + 100.0f * i, 500.0f, 0,
                                                0, 0, true, false)));
    *chain[0]->FindULongVariable(CHILDID) = chain[1]->GetId();
    *chain[1]->FindULongVariable(CHILDID) = chain[2]->GetId();
    std::vector<uint32_t> destroyed;
    // This is the manager's own list, not a copy. The callback holds a reference to the local
    // vector, so it has to be popped before the test ends.
    auto& steps = GAMEOBJECTMANAGER().RemovalSteps();
    steps.push_back([&destroyed](uint32_t id) { destroyed.push_back(id); });
    build.DeletePreview(chain[0]);
    steps.pop_back();
    // The order is child before parent: the third sign, then the second, then the head.
    EXPECT_EQ(destroyed,
              (std::vector<uint32_t>{chain[2]->GetId(), chain[1]->GetId(), chain[0]->GetId()}));

    // Without an object: the preview, and the preview field is cleared.
    build.SelectFolder("buildings");
    GRAPHICSYSTEM().m_MouseGroundPoint = {true, 800.0f, 800.0f, 0.0f};
    ASSERT_TRUE(build.SelectTool("kiosk", 0.0f, 0));
    const ObjectPtr kiosk = Find(build.PreviewObject());
    ASSERT_TRUE(kiosk);
    bool found = false;
    // The child's id is read while the kiosk still exists, and finding the sign first keeps the
    // later check from passing on an id that never existed.
    const uint32_t sign = kiosk->FindULongVariable(CHILDID, found);
    EXPECT_TRUE(Find(sign));
    build.DeletePreview();
    EXPECT_EQ(build.PreviewObject(), 0u);
    EXPECT_FALSE(Find(kiosk->GetId()));
    EXPECT_FALSE(Find(sign));
    // The preview has to leave the cell partition as well as the object manager.
    EXPECT_FALSE(CELLPARTITIONSYSTEM().HasObject(kiosk->GetId()));
}

TEST_F(BuildCommandsTest, EndBuildDropsThePreviewAndCommitsTheStep)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    build.SelectFolder("plants");
    GRAPHICSYSTEM().m_MouseGroundPoint = {true, 800.0f, 800.0f, 0.0f};
    ASSERT_TRUE(build.SelectTool("tree", 0.0f, 0));
    const uint32_t preview = build.PreviewObject();
    build.SetBuildMode(1);
    // Recorded heights give the open step some content, so its commit shows as an undo count of 1.
    UNDOSYSTEM().BeginStep();
    UNDOSYSTEM().RecordHeights({3});
    // Highlight 2 and build mode 1 differ from the values expected after EndBuild, so both resets
    // can be seen.
    GROUNDVIEWER().SetHighlightMode(2);
    EXPECT_TRUE(build.EndBuild());
    EXPECT_EQ(GROUNDVIEWER().GetHighlightMode(), GroundViewerImpl::kNoHighlight);
    EXPECT_FALSE(Find(preview));
    EXPECT_EQ(build.GetFolder(), "");
    EXPECT_EQ(build.GetBuildMode(), 0);
    // Cursor 2 belongs to mode 0, as in the table of the first test.
    EXPECT_EQ(CURSORSYSTEM().GetCursor(), 2);
    EXPECT_FALSE(UNDOSYSTEM().HasOpenStep());
    EXPECT_EQ(UNDOSYSTEM().GetUndoCount(), 1u);
}

TEST_F(BuildCommandsTest, LeavingALineToolKeepsItsStepOpen)
{
    // The flag tells whether the undo step is still open after leaving. The five line tools keep
    // it; the ground and terraform tools and an empty name commit it.
    const std::pair<const char*, bool> cases[] = {
        {"fencetool", true}, {"bridgetool", true},  {"catwalktool", true},    {"railtool", true},
        {"waytool", true},   {"groundtool", false}, {"terraformtool", false}, {"", false},
    };
    for (const auto& [tool, open] : cases)
    {
        UndoSystemImpl& undo = UNDOSYSTEM();
        // Without the reset, a step left open by one case would carry over into the next.
        undo.Reset();
        undo.BeginStep();
        undo.RecordHeights({5});
        BUILDTOOLS().SetBulldozing(true);
        EXPECT_TRUE(BUILDSYSTEM().LeaveTool(tool));
        EXPECT_EQ(undo.HasOpenStep(), open) << tool;
        // Bulldozing ends for each tool in the table, whether or not the step stays open.
        EXPECT_FALSE(BUILDTOOLS().IsBulldozing());
    }
}

TEST_F(BuildCommandsTest, SellingTheFocusedObjectRefundsItUnlessItsCellIsLocked)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    const ObjectPtr stable = Place("stable", "buildings", 1000.0f, 1000.0f);
    const ObjectPtr tree = Place("tree", "plants", 2000.0f, 2000.0f);
    CFocusSystemImpl& focus = FOCUSSYSTEM();
    const int64_t balance = Balance();

    // The refused sale comes first: the tree stays and no money moves, but the focus is cleared
    // all the same.
    LockCell(CellAt(2000.0f, 2000.0f));
    EXPECT_TRUE(build.IsObjectCellLocked(tree));
    focus.SetFocus(tree, true);
    build.DeleteSelection();
    EXPECT_TRUE(Find(tree->GetId()));
    EXPECT_EQ(focus.GetFocusedObject(), 0u);
    EXPECT_EQ(Balance(), balance);

    EXPECT_FALSE(build.IsObjectCellLocked(stable));
    // A null object counts as not locked.
    EXPECT_FALSE(build.IsObjectCellLocked(nullptr));
    focus.SetFocus(stable, true);
    build.DeleteSelection();
    EXPECT_FALSE(Find(stable->GetId()));
    EXPECT_EQ(Balance(), balance + 500); // half the price
    EXPECT_EQ(focus.GetFocusedObject(), 0u);
    // A count of 1 after two attempts shows that the refused sale left no undo step.
    EXPECT_EQ(UNDOSYSTEM().GetUndoCount(), 1u);

    // Not filed in a cell yet (as after a level's load): the cell under the object decides.
    for (const bool locked : {false, true})
    {
        SCOPED_TRACE(locked ? "locked" : "free");
        const ObjectPtr bench = Place("stable", "buildings", 3000.0f, 3000.0f);
        // Writing -1 into CELL takes away the stored cell, so the answer has to come from the
        // object's position.
        int32_t* cell = bench->FindIntVariable(CELL);
        ASSERT_NE(cell, nullptr);
        *cell = -1;
        // The free round has to run first, since the lock stays on the cell. Its bench is sold by
        // then, which leaves the spot empty for the second one.
        if (locked)
            LockCell(CellAt(3000.0f, 3000.0f));
        EXPECT_EQ(build.IsObjectCellLocked(bench), locked);
        focus.SetFocus(bench, true);
        build.DeleteSelection();
        EXPECT_EQ(Find(bench->GetId()) != nullptr, locked);
    }
}

TEST_F(BuildCommandsTest, TheBulldozerOpensAStepThatLeavingTheToolCommits)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    // Uses are compared with this starting count, so earlier uses do not matter.
    const int32_t uses = build.GetToolUseCount("bulldozer", false);
    // With another kind of tool set, ApplyBulldozer still opens the undo step but starts no
    // bulldozing and counts no use.
    TERRAFORMSYSTEM().GetSettings().m_Kind = TerraformToolSettings::Raise;
    build.ApplyBulldozer();
    EXPECT_TRUE(UNDOSYSTEM().HasOpenStep());
    EXPECT_FALSE(BUILDTOOLS().IsBulldozing());
    EXPECT_EQ(build.GetToolUseCount("bulldozer", false), uses);
    // Empties the objectives' list, so that it holds just the event of the next call.
    GAMEOBJECTIVES().Reset(false);
    TERRAFORMSYSTEM().GetSettings().m_Kind = TerraformToolSettings::Bulldozer;
    build.ApplyBulldozer();
    EXPECT_TRUE(BUILDTOOLS().IsBulldozing());
    EXPECT_EQ(build.GetToolUseCount("bulldozer", false), uses + 1);
    // The objectives hear of it as terraform work.
    EXPECT_EQ(GAMEOBJECTIVES().GetTerraformEvents(), std::vector<std::u16string>{u"bulldozer"});
    UNDOSYSTEM().RecordHeights({7});
    // An empty tool name is not a line tool, so leaving commits the step and ends bulldozing.
    build.LeaveTool("");
    EXPECT_FALSE(UNDOSYSTEM().HasOpenStep());
    EXPECT_FALSE(BUILDTOOLS().IsBulldozing());
}

TEST_F(BuildCommandsTest, TheCellMarkFollowsTheMouseAndIsClearedOffTheMap)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    // The mark is the value 1 in the cell's layer[2], and 0 means unmarked.
    auto layer = [](int32_t cell)
    { return WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)].layer[2]; };
    const int32_t first = CellAt(550.0f, 550.0f);
    const int32_t second = CellAt(1250.0f, 850.0f);
    // Starting without a highlight shows that marking a cell switches mode 2 on.
    GROUNDVIEWER().SetHighlightMode(GroundViewerImpl::kNoHighlight);
    build.MarkCellAt(550.0f, 550.0f);
    EXPECT_EQ(layer(first), 1.0f);
    EXPECT_EQ(GROUNDVIEWER().GetHighlightMode(), 2);
    build.MarkCellAt(1250.0f, 850.0f);
    // One cell is marked at a time: moving on clears the old cell before the next check.
    EXPECT_EQ(layer(first), 0.0f);
    EXPECT_EQ(layer(second), 1.0f);
    // A point off the map marks nothing but still clears the last mark.
    build.MarkCellAt(-300.0f, 500.0f);
    EXPECT_EQ(layer(second), 0.0f);
    // This point lies off the far side with no mark left to clear. The loop over the whole grid
    // then catches a mark written to a wrong cell.
    build.MarkCellAt(500.0f, 99999.0f);
    for (const GroundCell& cell : WORLD().m_GroundGrid.GetCells())
        ASSERT_EQ(cell.layer[2], 0.0f);
}
} // namespace
