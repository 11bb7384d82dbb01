// Paths drawn by dragging: the way surface shown along the route from the start to the cursor,
// with a connecting cell on diagonal steps, ended by locked cells, kept and charged on a click
// only for the cells that change, undone and redone, and kept by a save game.
#include "game/construction/BuildControllerManager.h"
#include "game/construction/BuildTools.h"
#include "game/construction/WayBuildController.h"
#include "game/construction/tests/BuildTestSupport.h"
#include "game/construction/tests/DragScript.h"
#include "game/data/Conversions.h"
#include "game/world/IntersectLineSurface.h"
#include "game/world/LoadSaveImpl.h"
#include "platform/pathengine/PathEngine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>
#include <vector>

namespace
{
using buildtest::BuildFixture;
using buildtest::Find;
using buildtest::ObjectPtr;
using dragtest::Click;
using dragtest::Move;

// The fixture's way surface costs 15 a cell.
constexpr int64_t kWayPrice = 15;

class PathBuildTest : public BuildFixture
{
protected:
    void SetUp() override
    {
        BuildFixture::SetUp();
        ASSERT_TRUE(BUILDTOOLS().Initialize());
    }
    void TearDown() override
    {
        BUILDSYSTEM().EndBuild();
        BuildFixture::TearDown();
        if (!m_Folder.empty())
        {
            std::error_code ec;
            std::filesystem::remove_all(m_Folder, ec);
        }
    }

    // Chooses the way tool with the mouse at the point; the way's build object is the preview.
    static void StartWay(float x, float y)
    {
        BuildSystemImpl& build = BUILDSYSTEM();
        build.SelectFolder("waytool");
        dragtest::PointAt(x, y);
        ASSERT_TRUE(build.SelectTool("way", 0.0f, 0));
        ASSERT_NE(build.PreviewObject(), 0u);
        EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), "waytool");
    }
    static WayBuildController* Way()
    {
        return static_cast<WayBuildController*>(
            BUILDTOOLS().GetControllers()->GetController(BuildControllerManager::kWay));
    }
    static std::set<int32_t> WayCells()
    {
        std::set<int32_t> cells;
        const std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].surface == groundtest::Path)
                cells.insert(static_cast<int32_t>(i));
        return cells;
    }
    static int32_t Cell(int32_t column, int32_t row) { return column + row * kCells; }
    static void SetSurface(int32_t cell, int32_t surface)
    {
        WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)].surface = surface;
    }

    std::string m_Folder;
};

TEST_F(PathBuildTest, AStretchIsShownAlongTheRouteAndChargedOnlyForNewCells)
{
    // Row 5 from column 3 to 13; column 8 is a way already.
    SetSurface(Cell(8, 5), groundtest::Path);
    const int64_t balance = Balance();
    StartWay(300.0f, 500.0f);
    dragtest::Run({Click(300.0f, 500.0f)});
    ASSERT_TRUE(Way()->IsActive());
    const ObjectPtr startPin = Find(Way()->GetStartPin());
    const ObjectPtr endPin = Find(Way()->GetEndPin());
    ASSERT_TRUE(startPin && endPin);
    EXPECT_EQ(startPin->GetName(), "start");

    dragtest::Run({Move(800.0f, 500.0f), Move(1300.0f, 500.0f)});
    std::set<int32_t> expected;
    for (int32_t column = 3; column <= 13; ++column)
        expected.insert(Cell(column, 5));
    EXPECT_EQ(WayCells(), expected);
    EXPECT_EQ(TERRAFORMSYSTEM().GetPreview().size(), expected.size() - 1);
    EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), "mfree");
    EXPECT_EQ(Balance(), balance);
    EXPECT_NEAR(buildtest::Vec3(endPin, TRANSLATION).x, 1300.0f, 1.0f);

    // Moving back shortens the preview; the cells left behind get their surface back.
    dragtest::Run({Move(700.0f, 500.0f)});
    EXPECT_EQ(WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(Cell(12, 5))].surface,
              groundtest::Grass);
    dragtest::Run({Move(1300.0f, 500.0f), Click(1300.0f, 500.0f)});
    EXPECT_EQ(WayCells(), expected);
    EXPECT_TRUE(TERRAFORMSYSTEM().GetPreview().empty());
    EXPECT_EQ(Balance(), balance - kWayPrice * static_cast<int64_t>(expected.size() - 1));
    EXPECT_NEAR(buildtest::Vec3(startPin, TRANSLATION).x, 1300.0f, 1.0f);

    // The next stretch starts where the last one ended; ending the tool drops its preview.
    dragtest::Run({Move(1300.0f, 900.0f)});
    EXPECT_EQ(WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(Cell(13, 8))].surface,
              groundtest::Path);
    EXPECT_TRUE(BUILDSYSTEM().EndBuild());
    EXPECT_EQ(WayCells(), expected);
    EXPECT_FALSE(Find(startPin->GetId()));
    EXPECT_FALSE(Find(endPin->GetId()));
    EXPECT_EQ(TerraformSettingsStackSize(), 0);

    // Undo gives the surfaces and the money back, redo paints and charges again.
    ASSERT_TRUE(BUILDSYSTEM().Undo());
    EXPECT_EQ(WayCells(), std::set<int32_t>{Cell(8, 5)});
    EXPECT_EQ(Balance(), balance);
    ASSERT_TRUE(BUILDSYSTEM().Redo());
    EXPECT_EQ(WayCells(), expected);
    EXPECT_EQ(Balance(), balance - kWayPrice * static_cast<int64_t>(expected.size() - 1));

    // A save game keeps the way.
    std::vector<int32_t> surfaces;
    for (const GroundCell& cell : WORLD().m_GroundGrid.GetCells())
        surfaces.push_back(cell.surface);
    std::string pattern = (std::filesystem::temp_directory_path() / "tamber_way_XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    m_Folder = pattern;
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    saveGame.SetCompression(false);
    ASSERT_TRUE(saveGame.Save(u"way.sav", NarrowToWide(m_Folder)));
    for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
        cell.surface = groundtest::Grass;
    ASSERT_TRUE(saveGame.Load(u"way.sav", NarrowToWide(m_Folder)));
    std::vector<int32_t> loaded;
    for (const GroundCell& cell : WORLD().m_GroundGrid.GetCells())
        loaded.push_back(cell.surface);
    EXPECT_EQ(loaded, surfaces);
}

TEST_F(PathBuildTest, DiagonalStepsAddAConnectingCellAndLockedCellsEndThePainting)
{
    struct Case
    {
        std::vector<int32_t> locked;
        std::set<int32_t> painted; // on the way from (3, 5) towards (6, 8)
    };
    const Case cases[] = {
        // (3, 5) to (4, 6) adds (4, 5), and so on along the diagonal.
        {{}, {Cell(3, 5), Cell(4, 5), Cell(4, 6), Cell(5, 6), Cell(5, 7), Cell(6, 7), Cell(6, 8)}},
        // (4, 5) closed: (3, 6) connects instead.
        {{Cell(4, 5)},
         {Cell(3, 5), Cell(3, 6), Cell(4, 6), Cell(5, 6), Cell(5, 7), Cell(6, 7), Cell(6, 8)}},
        // Both connecting cells closed: the painting ends before the step.
        {{Cell(4, 5), Cell(3, 6)}, {Cell(3, 5)}},
        // A closed cell where an advance ends stops the painting before it.
        {{Cell(5, 7)}, {Cell(3, 5), Cell(4, 5), Cell(4, 6), Cell(5, 6)}},
    };
    for (const Case& c : cases)
    {
        for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
            cell.flags &= ~GROUNDCELL_LOCKED;
        StartWay(300.0f, 500.0f);
        dragtest::Run({Click(300.0f, 500.0f)});
        for (int32_t cell : c.locked)
            LockCell(cell);
        dragtest::Run({Move(600.0f, 800.0f)});
        EXPECT_EQ(WayCells(), c.painted) << c.locked.size();
        const int64_t balance = Balance();
        dragtest::Run({Click(600.0f, 800.0f)});
        EXPECT_EQ(Balance(), balance - kWayPrice * static_cast<int64_t>(c.painted.size()));
        BUILDSYSTEM().EndBuild();
        for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
            cell.surface = groundtest::Grass;
    }
}

TEST_F(PathBuildTest, AStartOnAClosedCellOrWithoutPinsBeginsNothing)
{
    StartWay(300.0f, 500.0f);
    LockCell(Cell(3, 5));
    dragtest::Run({Click(300.0f, 500.0f)});
    EXPECT_FALSE(Way()->IsActive());
    EXPECT_EQ(BUILDTOOLS().GetControllers()->GetSelected(), BuildControllerManager::kNone);

    // Without the "end" pin the controller does not start and leaves nothing behind.
    WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(Cell(3, 5))].flags &= ~GROUNDCELL_LOCKED;
    const ObjectPtr way = Find(BUILDSYSTEM().PreviewObject());
    ASSERT_TRUE(way);
    std::string pattern = (std::filesystem::temp_directory_path() / "tamber_pin_XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    m_Folder = pattern;
    std::filesystem::create_directories(m_Folder + "/init/cursor");
    std::ofstream(m_Folder + "/init/cursor/start.ini") << "graphic = 0\n";
    DATA() = ObjectDefinitionStore(m_Folder);
    DATA().AddObjectDirectory("init");
    DATA().Init();
    const size_t objects = GAMEOBJECTMANAGER().GetObjects().size();
    const int32_t saved = TerraformSettingsStackSize();
    WayBuildController controller;
    EXPECT_TRUE(controller.Begin(way));
    EXPECT_FALSE(controller.IsActive());
    EXPECT_EQ(controller.GetStartPin(), 0u);
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjects().size(), objects);
    EXPECT_EQ(TerraformSettingsStackSize(), saved);
    groundtest::UseGroundStore();
}

TEST_F(PathBuildTest, APaintingAdvanceThatMakesNoProgressEndsThePreview)
{
    // The route is found first; a building then stands across it, so every advance towards
    // it is stopped where the way reaches it.
    struct Probe : WayBuildController
    {
        bool Paint(const ObjectPtr& object)
        {
            m_RouteFlag = true;
            return Preview(object);
        }
    };
    StartWay(300.0f, 1500.0f);
    const ObjectPtr way = Find(BUILDSYSTEM().PreviewObject());
    ASSERT_TRUE(way);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    ASSERT_TRUE(collision.PlaceObjectAgent(way, 300.0f, 1500.0f, 0.0f));
    way->SetPath(
        collision.FindPath(collision.PositionAt(2500.0f, 1500.0f), way, "standard", false));
    ASSERT_TRUE(GameObjectHasPath(way));
    Place("stable", "buildings", 1500.0f, 1500.0f);

    Probe probe;
    EXPECT_TRUE(probe.Paint(way));
    const std::set<int32_t> painted = WayCells();
    ASSERT_FALSE(painted.empty());
    EXPECT_TRUE(painted.count(Cell(4, 15)));
    EXPECT_FALSE(painted.count(Cell(20, 15)));
    TERRAFORMSYSTEM().RestorePreview();
}
} // namespace
