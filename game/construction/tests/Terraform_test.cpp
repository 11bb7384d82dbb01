// The terraform system: fixed steps under the held left button, the thirteen tools on a small
// world, money, undo records and cell notices.
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/tests/GroundTestSupport.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/WaterSimulation.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using groundtest::GroundFixture;

class TerraformTest : public GroundFixture
{
protected:
    void SetUp() override
    {
        GroundFixture::SetUp();
        EVENTSYSTEM().Start(EVENTSYSTEM().GetTime());
    }
    void TearDown() override
    {
        Hold(false);
        GroundFixture::TearDown();
    }
    static void Hold(bool down)
    {
        EventSystemImpl& events = EVENTSYSTEM();
        if (events.IsKeyDown(KEY_MOUSE_LEFT) == down)
            return;
        events.QueueEvent(EventData{down ? evtKeyPress : evtKeyRelease, KEY_MOUSE_LEFT});
        events.Update(0.04f);
        ASSERT_EQ(events.IsKeyDown(KEY_MOUSE_LEFT), down);
    }
    // The active tool with a circular brush of the radius around the centre (world units).
    static TerraformToolSettings& Use(const char* tool, float x, float y, float radius)
    {
        TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
        TerraformToolSettings& settings = terraform.GetSettings();
        settings.SetTool(tool);
        settings.m_CenterX = x;
        settings.m_CenterY = y;
        settings.SetSize(radius, radius);
        terraform.SetActive(true);
        return settings;
    }
    // Runs exactly `steps` further fixed steps.
    static void Steps(int32_t steps)
    {
        TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
        terraform.Advance(terraform.m_Time + 0.05f * static_cast<float>(steps) + 0.01f);
    }
};

TEST_F(TerraformTest, StepsRunOnlyWhileATerraformToolIsHeld)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    const int32_t centre = Cell(4, 4);
    // A long pause: every missed step runs at once, each returning at once without a tool.
    terraform.Advance(100.0f);
    EXPECT_GT(terraform.m_Time, 99.9f);
    EXPECT_LT(terraform.m_Time, 100.0f);
    EXPECT_FLOAT_EQ(terraform.GetTargetTime(), 100.0f);
    EXPECT_FLOAT_EQ(terraform.m_Blend, (100.0f - terraform.m_Time) * 20.0f);
    EXPECT_FALSE(terraform.HasChangedTerrain());

    // Far from zero a step no longer moves a float clock: it catches up instead of hanging.
    terraform.m_Time = 2097152.0f;
    terraform.Advance(2097153.0f);
    EXPECT_EQ(terraform.m_Time, 2097153.0f);
    terraform.m_Time = 0.0f;
    terraform.Advance(0.0f);

    Use("raise", 400.0f, 400.0f, 150.0f);
    Steps(3); // button up
    EXPECT_FLOAT_EQ(Height(centre), 10.0f);
    Hold(true);
    Steps(2);
    // 1000 units per second for two steps of 0.05 s, full at the centre.
    EXPECT_NEAR(Height(centre), 110.0f, 1e-3f);
    EXPECT_TRUE(terraform.HasChangedTerrain());
    // Over a widget of the interface the held button leaves the ground alone.
    Layer* panel = GUI().GetLayers().CreateWidget(u"panel", nullptr);
    ASSERT_TRUE(panel);
    GUI().SetHoverWidget(panel);
    Steps(2);
    EXPECT_NEAR(Height(centre), 110.0f, 1e-3f);
    EXPECT_FALSE(terraform.HasChangedTerrain());
    GUI().RemoveLayer(panel);
    GUI().DeleteQueuedWidgets();
    EXPECT_FALSE(GUI().IsMouseOverGUI()); // the deleted widget is forgotten
    Steps(1);
    EXPECT_NEAR(Height(centre), 160.0f, 1e-3f);
    terraform.SetActive(false);
    Steps(1);
    EXPECT_NEAR(Height(centre), 160.0f, 1e-3f);
    EXPECT_FALSE(terraform.HasChangedTerrain());
}

TEST_F(TerraformTest, RaiseAndLowerFallOffAndKeepToTheWorldsLimits)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    const int32_t reports = BUILDSYSTEM().GetToolUseCount("raise", false);
    Use("raise", 400.0f, 400.0f, 150.0f);
    Hold(true);
    Steps(1);
    // Falloff over the second half size, 150: 1, 1/3 beside, 0.057 on the diagonal.
    EXPECT_NEAR(Height(Cell(4, 4)), 60.0f, 1e-3f);
    EXPECT_NEAR(Height(Cell(5, 4)), 10.0f + 50.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(Height(Cell(5, 5)), 10.0f + 50.0f * (1.0f - std::sqrt(2.0f) / 1.5f), 1e-3f);
    EXPECT_FLOAT_EQ(Height(Cell(6, 4)), 10.0f);
    // Announced as heights: the nine cells and their neighbours.
    ASSERT_EQ(NoticeKinds(), std::vector<int32_t>{1});
    // Undo keeps the first height of each area cell.
    const auto& heights = UNDOSYSTEM().GetRecordedHeights();
    EXPECT_EQ(heights.size(), 9u);
    EXPECT_FLOAT_EQ(heights.at(Cell(4, 4)) * WORLD().GetWorldSize(), 10.0f);
    Steps(1);
    EXPECT_FLOAT_EQ(heights.at(Cell(4, 4)) * WORLD().GetWorldSize(), 10.0f);
    // The tool reports its name for the objectives.
    EXPECT_EQ(BUILDSYSTEM().GetToolUseCount("raise", false), reports + 2);

    Steps(100);
    EXPECT_FLOAT_EQ(Height(Cell(4, 4)), 1000.0f); // maxheight of the fixture
    terraform.GetSettings().SetTool("lower");
    Steps(200);
    EXPECT_FLOAT_EQ(Height(Cell(4, 4)), -500.0f); // minheight
}

TEST_F(TerraformTest, LockedAndExteriorCellsAreLeftAloneOutsideTheLevelEditor)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    World& world = WORLD();
    Ground(Cell(4, 4)).flags |= GROUNDCELL_LOCKED;
    world.m_LockCounter.Increment(Cell(5, 4)); // a ground lock: flag 1 cleared
    Ground(Cell(3, 4)).flags |= GROUNDCELL_EXTERIOR;
    Use("raise", 400.0f, 400.0f, 150.0f);
    Hold(true);
    Steps(1);
    EXPECT_FLOAT_EQ(Height(Cell(4, 4)), 10.0f);
    EXPECT_FLOAT_EQ(Height(Cell(5, 4)), 10.0f);
    EXPECT_FLOAT_EQ(Height(Cell(3, 4)), 10.0f);
    EXPECT_GT(Height(Cell(4, 5)), 10.0f);
    // Painting passes the ground lock but not the locked or exterior cells.
    Use("mud", 400.0f, 400.0f, 150.0f);
    Steps(1);
    EXPECT_EQ(Ground(Cell(4, 4)).surface, groundtest::Grass);
    EXPECT_EQ(Ground(Cell(3, 4)).surface, groundtest::Grass);
    EXPECT_EQ(Ground(Cell(5, 4)).surface, groundtest::Mud);

    // In the level editor the exterior is open (locked cells never are).
    terraform.SetLEMode(true);
    Use("raise", 400.0f, 400.0f, 150.0f);
    Steps(1);
    EXPECT_GT(Height(Cell(3, 4)), 10.0f);
    EXPECT_FLOAT_EQ(Height(Cell(4, 4)), 10.0f);

    // A brush entirely over locked cells changes nothing and announces nothing.
    for (int32_t cell = 0; cell < world.GetCellCount(); ++cell)
        Ground(cell).flags |= GROUNDCELL_LOCKED;
    NoticeKinds();
    Steps(1);
    EXPECT_FALSE(terraform.HasChangedTerrain());
    EXPECT_TRUE(NoticeKinds().empty());
}

TEST_F(TerraformTest, RelaxAndRoughen)
{
    SetHeight(Cell(4, 4), 100.0f);
    Use("relax", 400.0f, 400.0f, 150.0f);
    Hold(true);
    Steps(1);
    // The mean of the nine cells is 20; each moves at most 100 x 0.05 towards it.
    EXPECT_NEAR(Height(Cell(4, 4)), 95.0f, 1e-3f);
    EXPECT_NEAR(Height(Cell(5, 5)), 15.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Height(Cell(6, 4)), 10.0f);

    SetHeight(Cell(4, 4), 10.0f);
    Use("random", 400.0f, 400.0f, 150.0f);
    Steps(1);
    // Column 4 and row x column 16 are even: 0.55, and the falloff level 10 is no multiple
    // of 7: x -0.5; 800 x 0.05 units.
    EXPECT_NEAR(Height(Cell(4, 4)), 10.0f - 0.275f * 40.0f, 1e-3f);
    EXPECT_TRUE(TERRAFORMSYSTEM().HasChangedTerrain());
    ASSERT_EQ(NoticeKinds(), (std::vector<int32_t>{1, 1}));
}

TEST_F(TerraformTest, APlateauStrokeLevelsOnceAndEdgesReachTheirTargetsLater)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    terraform.SetPlateauHeight(200.0f);
    Use("plateau", 400.0f, 400.0f, 300.0f);
    Hold(true);
    Steps(1);
    // Inner cells (up to 201 units out) level at once; edge cells go one cell spacing (100)
    // of the way and keep their target.
    EXPECT_FLOAT_EQ(Height(Cell(4, 4)), 200.0f);
    EXPECT_FLOAT_EQ(Height(Cell(6, 4)), 200.0f);
    EXPECT_FLOAT_EQ(Height(Cell(6, 5)), 100.0f);
    EXPECT_FLOAT_EQ(terraform.GetEdgeTargets().at(Cell(6, 5)) * WORLD().GetWorldSize(), 200.0f);
    EXPECT_TRUE(Ground(Cell(4, 4)).flags & TerraformSystemImpl::kFlagStroke);

    // A second pass leaves the stroke's cells as they are, even after they were changed.
    SetHeight(Cell(4, 4), 150.0f);
    Steps(1);
    EXPECT_FLOAT_EQ(Height(Cell(4, 4)), 150.0f);
    EXPECT_FLOAT_EQ(Height(Cell(6, 5)), 100.0f);
    // The brush over the edge cell: it reaches its target.
    terraform.GetSettings().m_CenterX = 600.0f;
    terraform.GetSettings().m_CenterY = 500.0f;
    Steps(1);
    EXPECT_FLOAT_EQ(Height(Cell(6, 5)), 200.0f);

    terraform.EndStroke();
    EXPECT_TRUE(terraform.GetEdgeTargets().empty());
    EXPECT_TRUE(terraform.GetStrokeCells().empty());
    EXPECT_FALSE(Ground(Cell(4, 4)).flags & TerraformSystemImpl::kFlagStroke);

    // The step tools go from the current height: 50 up (plateaustepheight), inner cells only.
    Use("plateaustepup", 400.0f, 400.0f, 100.0f);
    Steps(1);
    EXPECT_FLOAT_EQ(Height(Cell(4, 4)), 200.0f);
    terraform.EndStroke();
    Use("plateaustepdown", 400.0f, 400.0f, 100.0f);
    Steps(1);
    EXPECT_FLOAT_EQ(Height(Cell(4, 4)), 150.0f);
    // The plane tools (no tool name gives them) go from the plateau height, 200.
    for (const auto& [kind, height] : {std::pair{TerraformToolSettings::PlateauStepUpPlane, 250.0f},
                                       std::pair{TerraformToolSettings::PlateauStepDownPlane, 150.0f}})
    {
        terraform.EndStroke();
        terraform.GetSettings().m_Kind = kind;
        Steps(1);
        EXPECT_FLOAT_EQ(Height(Cell(4, 4)), height) << kind;
        EXPECT_FLOAT_EQ(Height(Cell(5, 4)), height) << kind;
    }
}

TEST_F(TerraformTest, PaintingChargesChangedCellsAndStopsWhenTheMoneyRunsOut)
{
    EcoSimImpl& economy = ECOSIM();
    Ground(Cell(4, 4)).surface = groundtest::Sand;
    Ground(Cell(4, 4)).layer[0] = 0.5f;
    Ground(Cell(5, 4)).surface = groundtest::Path;
    Ground(Cell(3, 3)).irrigation = 0.9f;
    Ground(Cell(3, 3)).decay = 0.4f;
    Ground(Cell(3, 3)).flags |= TerraformSystemImpl::kFlagIrrigated;
    const int32_t reports = BUILDSYSTEM().GetToolUseCount("sand", true);
    GAMEOBJECTIVES().Reset(false);
    Use("sand", 400.0f, 400.0f, 150.0f);
    Hold(true);
    Steps(1);
    // Seven repainted cells at 8; the sand cell only loses its snow, free; the path stays.
    EXPECT_EQ(economy.GetMoneyAccount(), 100000 - 7 * 8);
    EXPECT_EQ(Ground(Cell(4, 4)).layer[0], 0.0f);
    EXPECT_EQ(Ground(Cell(5, 4)).surface, groundtest::Path);
    const GroundCell& painted = Ground(Cell(3, 3));
    EXPECT_EQ(painted.surface, groundtest::Sand);
    EXPECT_FLOAT_EQ(painted.irrigation, 0.5f * 0.33333f); // sand has no hardness: 0.5
    EXPECT_EQ(painted.decay, 0.0f);
    EXPECT_FALSE(painted.flags & TerraformSystemImpl::kFlagIrrigated);
    ASSERT_EQ(NoticeKinds(), std::vector<int32_t>{0});
    EXPECT_EQ(BUILDSYSTEM().GetToolUseCount("sand", true), reports + 1);
    // The objectives hear of it as ground work.
    EXPECT_EQ(GAMEOBJECTIVES().GetGroundEvents(), std::vector<std::u16string>{u"sand"});
    // Undo holds the old values with what was really booked.
    const CellValueMap& undo = UNDOSYSTEM().GetRecordedCells();
    EXPECT_EQ(undo.size(), 8u);
    EXPECT_EQ(undo.at(Cell(3, 3)).surface, groundtest::Grass);
    EXPECT_EQ(undo.at(Cell(3, 3)).price, 8);
    EXPECT_TRUE(undo.at(Cell(3, 3)).charged);
    EXPECT_EQ(undo.at(Cell(4, 4)).snow, 0.5f);
    EXPECT_EQ(undo.at(Cell(4, 4)).price, 0);
    EXPECT_EQ(undo.count(Cell(5, 4)), 0u);

    // 17 pays for three cells of mud at 5; the fourth is refused and the stroke ends there.
    economy.SetMoneyAccount(17);
    Use("mud", 400.0f, 400.0f, 150.0f);
    Steps(1);
    EXPECT_EQ(economy.GetMoneyAccount(), 2);
    int32_t mud = 0;
    for (int32_t cell = 0; cell < WORLD().GetCellCount(); ++cell)
        mud += Ground(cell).surface == groundtest::Mud;
    EXPECT_EQ(mud, 3);
    EXPECT_EQ(Ground(Cell(3, 3)).surface, groundtest::Mud); // row by row from the corner
    EXPECT_EQ(Ground(Cell(5, 3)).surface, groundtest::Mud);
    EXPECT_EQ(Ground(Cell(3, 4)).surface, groundtest::Sand);
}

TEST_F(TerraformTest, SnowCostsTheDifferenceAndUndoKeepsWhatWasPaid)
{
    EcoSimImpl& economy = ECOSIM();
    Ground(Cell(4, 4)).layer[0] = 0.5f;
    Ground(Cell(3, 3)).layer[0] = 1.0f;
    Use("snow", 400.0f, 400.0f, 150.0f);
    EXPECT_EQ(TERRAFORMSYSTEM().GetSettings().m_Kind, TerraformToolSettings::Surface);
    Hold(true);
    Steps(1);
    // Painting snow sets the cover to 1 at 20 per unit: 7 cells at 20, one at 10, one free.
    EXPECT_EQ(TERRAFORMSYSTEM().GetSettings().m_Kind, TerraformToolSettings::Snow);
    EXPECT_EQ(economy.GetMoneyAccount(), 100000 - 7 * 20 - 10);
    EXPECT_EQ(Ground(Cell(4, 4)).layer[0], 1.0f);
    EXPECT_EQ(Ground(Cell(4, 4)).surface, groundtest::Grass);
    ASSERT_EQ(NoticeKinds(), (std::vector<int32_t>{0, 4}));
    const CellValueMap& undo = UNDOSYSTEM().GetRecordedCells();
    EXPECT_EQ(undo.size(), 8u);
    EXPECT_EQ(undo.at(Cell(4, 4)).price, 10);
    EXPECT_EQ(undo.at(Cell(4, 5)).price, 20);
    EXPECT_EQ(undo.count(Cell(3, 3)), 0u);
}

TEST_F(TerraformTest, TheExteriorToolsMarkAndFreeCellsWithoutUndo)
{
    Ground(Cell(4, 4)).flags |= GROUNDCELL_EXTERIOR;
    Use("setextarea", 400.0f, 400.0f, 150.0f);
    Hold(true);
    Steps(1);
    for (int32_t cell : {Cell(3, 3), Cell(4, 3), Cell(5, 5)})
    {
        EXPECT_TRUE(Ground(cell).flags & GROUNDCELL_EXTERIOR);
        EXPECT_EQ(Ground(cell).layer[3], 1.0f);
    }
    EXPECT_TRUE(Ground(Cell(4, 4)).flags & GROUNDCELL_EXTERIOR);
    EXPECT_EQ(Ground(Cell(4, 4)).layer[3], 0.0f); // was exterior already: unchanged
    EXPECT_EQ(NoticeKinds(), std::vector<int32_t>{4});
    Use("setintarea", 400.0f, 400.0f, 150.0f);
    Steps(1);
    EXPECT_FALSE(Ground(Cell(4, 4)).flags & GROUNDCELL_EXTERIOR);
    EXPECT_EQ(Ground(Cell(5, 5)).layer[3], 0.0f);
    EXPECT_TRUE(UNDOSYSTEM().GetRecordedCells().empty());
    EXPECT_TRUE(UNDOSYSTEM().GetRecordedHeights().empty());
    // The bulldozer does nothing here and announces nothing.
    Use("bulldozer", 400.0f, 400.0f, 150.0f);
    NoticeKinds();
    Steps(1);
    EXPECT_TRUE(NoticeKinds().empty());
}

TEST_F(TerraformTest, TheWaterLearnsOfEveryHeightChangeWhileItsThreadRuns)
{
    World& world = WORLD();
    WaterSimulation& water = *world.GetWaterSimulation();
    water.AddWater(Cell(4, 4), 5.0f);
    world.AdvanceSimulation(world.m_Time + 1.01f); // the integrator's thread is running now
    Use("raise", 400.0f, 400.0f, 150.0f);
    Hold(true);
    for (int32_t i = 0; i < 10; ++i)
    {
        Steps(1);
        // The changed cells wait, with their new ground levels, for the next water step.
        EXPECT_EQ(water.GetChangedCellCount(), 25u);
        world.AdvanceSimulation(world.m_Time + 1.01f); // at least one water step
        EXPECT_EQ(water.GetChangedCellCount(), 0u);
    }
    // The water ran off the raised centre.
    std::vector<float> volumes;
    water.GetSavedVolumes(volumes);
    EXPECT_LT(volumes[static_cast<size_t>(Cell(4, 4))], 1.0f);
    float total = 0.0f;
    for (float v : volumes)
        total += v;
    EXPECT_GT(total, volumes[static_cast<size_t>(Cell(4, 4))]);
}

TEST_F(TerraformTest, ResetMakesLockedCellsExteriorAndAnnouncesEveryCell)
{
    Ground(Cell(0, 0)).flags |= GROUNDCELL_LOCKED;
    TERRAFORMSYSTEM().Reset();
    EXPECT_TRUE(Ground(Cell(0, 0)).flags & GROUNDCELL_EXTERIOR);
    EXPECT_EQ(Ground(Cell(0, 0)).layer[3], 1.0f);
    EXPECT_FALSE(Ground(Cell(1, 0)).flags & GROUNDCELL_EXTERIOR);
    ASSERT_EQ(m_Notices.size(), 1u);
    EXPECT_EQ(m_Notices[0].first, 4);
    EXPECT_EQ(m_Notices[0].second.size(), 81u);
    for (uint8_t layer = 0; layer < 4; ++layer)
        ASSERT_TRUE(TERRAFORMSYSTEM().GetLayerSet(layer));
}

TEST_F(TerraformTest, ResetFitsTheBrushToTheNewMapsCellSpacing)
{
    TerraformToolSettings& brush = TERRAFORMSYSTEM().GetSettings();
    brush.FitToWorld();
    EXPECT_EQ(brush.m_MinSize, 75.0f); // cells 100 apart
    // A new map with cells twice as far apart: a small building's footprint brush is no
    // smaller than the new minimum.
    WORLD().Shutdown();
    ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f));
    TERRAFORMSYSTEM().Reset();
    EXPECT_EQ(brush.m_MinSize, 150.0f);
    EXPECT_EQ(brush.m_HalfSizeX, 300.0f);
    brush.SetSize(30.0f, 30.0f);
    EXPECT_EQ(brush.m_HalfSizeX, 150.0f);
    EXPECT_EQ(brush.m_HalfSizeY, 150.0f);
}
} // namespace
