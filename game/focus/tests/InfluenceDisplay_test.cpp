// The influence display: the shading of the ground cells, the heat and cooling cells and the
// ring of area markers along the focused object's border.
#include "game/focus/CFocusSystemImpl.h"
#include "game/focus/tests/FocusTestSupport.h"

#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace focustest;

namespace
{
using Cells = CFocusSystemImpl::CellIndexSet;

class InfluenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogs();
        UseStore("full");
        EVENTSYSTEM().Clear();
        ASSERT_TRUE(Focus().Initialize());
        // A new ground: no cells kept from earlier tests.
        Focus().AttachGround(nullptr);
    }
    void TearDown() override
    {
        Focus().HideInfluenceBorders();
        Focus().ResetFocus();
        Focus().Terminate();
        EVENTSYSTEM().Clear();
        EVENTSYSTEM().Stop();
        GAMEOBJECTMANAGER().DestroyAllObjects();
        if (m_StepsSaved)
            WORLD().CellChangeSteps() = m_SavedSteps;
        GRAPHICDATA().ClearAll();
    }
    static CFocusSystemImpl& Focus() { return FOCUSSYSTEM(); }

    // 9 x 9 cells 100 apart, each change notice of kind 4 recorded.
    void MakeShadingWorld()
    {
        MakeWorld(9);
        m_SavedSteps = WORLD().CellChangeSteps();
        m_StepsSaved = true;
        WORLD().CellChangeSteps().push_back(
            [this](int32_t kind, const CellSet& cells)
            {
                if (kind == 4)
                    m_Notices.push_back(cells);
            });
    }
    static int32_t Cell(int32_t column, int32_t row) { return column + 9 * row; }
    static GroundCell& Record(int32_t cell)
    {
        return WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)];
    }
    static float Shade(int32_t cell) { return Record(cell).layer[3]; }
    // The cells of columns c0..c1 and rows r0..r1.
    static Cells Block(int32_t c0, int32_t c1, int32_t r0, int32_t r1)
    {
        Cells cells;
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c)
                cells.insert(Cell(c, r));
        return cells;
    }
    static Cells Union(std::initializer_list<Cells> parts)
    {
        Cells all;
        for (const Cells& part : parts)
            all.insert(part.begin(), part.end());
        return all;
    }

    std::vector<World::CellChangeStep> m_SavedSteps;
    std::vector<CellSet> m_Notices;
    bool m_StepsSaved = false;
};

// ---- shading ------------------------------------------------------------------------------------

TEST_F(InfluenceTest, ShowingAHeatRadiatorShadesItsOwnAndItsNamesakesAreasAndKeepsTheHeatCells)
{
    MakeShadingWorld();
    // Radius 200 less one cell: a square of half side 100, 3 x 3 cells around the position.
    auto a = MakeObject("heater", HeatRadiator, 200.0f, 200.0f, 200.0f);
    auto b = MakeObject("heater", HeatRadiator, 600.0f, 600.0f, 200.0f);
    auto c = MakeObject("stove", HeatRadiator, 600.0f, 200.0f, 200.0f);
    auto cooler = MakeObject("cooler", CoolingUnit, 200.0f, 600.0f, 200.0f);
    const int32_t locked = Cell(2, 2);
    Record(locked).flags |= GROUNDCELL_LOCKED;
    Record(locked).layer[3] = 0.5f;
    const int32_t exterior = Cell(6, 6);
    Record(exterior).flags |= GROUNDCELL_EXTERIOR;
    Record(exterior).layer[3] = 0.25f;

    CFocusSystemImpl& focus = Focus();
    focus.SetFocus(a, true);
    focus.ShowInfluenceArea(a);

    const Cells own = Block(1, 3, 1, 3);
    const Cells namesake = Block(5, 7, 5, 7);
    const Cells other = Block(5, 7, 1, 3);
    for (int32_t cell = 0; cell < 81; ++cell)
    {
        SCOPED_TRACE(cell);
        if (cell == locked)
            EXPECT_EQ(Shade(cell), 0.5f);
        else if (cell == exterior)
            EXPECT_EQ(Shade(cell), 0.25f);
        else if (own.count(cell))
            EXPECT_EQ(Shade(cell), 0.0f);
        else if (namesake.count(cell))
            EXPECT_EQ(Shade(cell), 0.33f);
        else
            EXPECT_EQ(Shade(cell), 0.66f);
    }
    Cells heat = Union({own, namesake, other});
    heat.erase(locked);
    heat.erase(exterior);
    EXPECT_EQ(focus.GetInfluenceCells(true), heat);
    EXPECT_TRUE(focus.GetInfluenceCells(false).empty());
    EXPECT_EQ(GROUNDVIEWER().GetHighlightMode(), 3);
    // The reset and the shading each announce their cells; the shaded cells with neighbours.
    ASSERT_EQ(m_Notices.size(), 2u);
    EXPECT_TRUE(focus.GetShadedCells().count(Cell(0, 0))); // a neighbour of the own square
    EXPECT_EQ(m_Notices.back(), focus.GetShadedCells());

    // The cooling unit's cells go to the other set.
    focus.ShadeInfluenceArea(cooler, false);
    Cells cold = Block(1, 3, 5, 7);
    EXPECT_EQ(focus.GetInfluenceCells(false), cold);
    EXPECT_EQ(Shade(Cell(2, 6)), 0.0f);
    // The previous own square went back to the map's shade; the heat cells stay.
    EXPECT_EQ(Shade(Cell(1, 1)), 0.66f);
    EXPECT_EQ(Shade(locked), 0.5f);
    EXPECT_EQ(focus.GetInfluenceCells(true), heat);
}

TEST_F(InfluenceTest, PlacingLeavesTheObjectsOwnSquareOutOfTheHeatCellsUnlessAnotherCoversIt)
{
    MakeShadingWorld();
    auto a = MakeObject("heater", HeatRadiator, 200.0f, 200.0f, 200.0f);
    MakeObject("stove", HeatRadiator, 400.0f, 200.0f, 200.0f);
    CFocusSystemImpl& focus = Focus();

    focus.ShadeInfluenceArea(a, false);
    EXPECT_EQ(focus.GetInfluenceCells(true), Block(1, 5, 1, 3));
    focus.ShadeInfluenceArea(a, true);
    EXPECT_EQ(focus.GetInfluenceCells(true), Block(3, 5, 1, 3));
    // Its own square is shaded all the same.
    EXPECT_EQ(Shade(Cell(1, 1)), 0.0f);
}

TEST_F(InfluenceTest, APlainInfluencerShadesOnlyItsNamesakesAndKeepsNoClimateCells)
{
    MakeShadingWorld();
    auto a = MakeObject("sprinkler", Plain, 200.0f, 200.0f, 200.0f);
    MakeObject("sprinkler", Plain, 600.0f, 600.0f, 200.0f);
    MakeObject("fountain", Plain, 600.0f, 200.0f, 200.0f);
    MakeObject("heater", HeatRadiator, 200.0f, 600.0f, 200.0f);
    CFocusSystemImpl& focus = Focus();
    focus.ShowInfluenceArea(a);
    EXPECT_EQ(Shade(Cell(2, 2)), 0.0f);
    EXPECT_EQ(Shade(Cell(6, 6)), 0.33f);
    EXPECT_EQ(Shade(Cell(6, 2)), 0.66f);
    EXPECT_EQ(Shade(Cell(2, 6)), 0.66f);
    EXPECT_TRUE(focus.GetInfluenceCells(true).empty());
    EXPECT_TRUE(focus.GetInfluenceCells(false).empty());
}

TEST_F(InfluenceTest, AnObjectWithoutInfluenceClearsTheShadeAndANewGroundTheCells)
{
    MakeShadingWorld();
    auto heater = MakeObject("heater", HeatRadiator, 200.0f, 200.0f, 200.0f);
    auto box = MakeObject("box", NoInfluence, 400.0f, 400.0f, 0.0f);
    Record(Cell(4, 4)).flags |= GROUNDCELL_LOCKED;
    Record(Cell(4, 4)).layer[3] = 0.5f;
    CFocusSystemImpl& focus = Focus();
    focus.ShowInfluenceArea(heater);
    ASSERT_FALSE(focus.GetInfluenceCells(true).empty());
    const size_t handlers = EVENTSYSTEM().GetHandlerCount(evtTimer);
    EXPECT_GE(handlers, 1u);

    m_Notices.clear();
    focus.ShowInfluenceArea(box);
    for (int32_t cell = 0; cell < 81; ++cell)
        EXPECT_EQ(Shade(cell), cell == Cell(4, 4) ? 0.5f : 0.0f) << cell;
    // Every cell but the centre of the heater's square, which was 0 with all its neighbours.
    ASSERT_EQ(m_Notices.size(), 1u);
    EXPECT_EQ(m_Notices[0].size(), 80u);
    EXPECT_FALSE(m_Notices[0].count(Cell(2, 2)));
    // A second reset changes nothing and still announces (an empty set).
    focus.ResetInfluenceDisplay(box);
    ASSERT_EQ(m_Notices.size(), 2u);
    EXPECT_TRUE(m_Notices[1].empty());

    focus.AttachGround(nullptr);
    EXPECT_TRUE(focus.GetInfluenceCells(true).empty());
    EXPECT_TRUE(focus.GetShadedCells().empty());
    focus.ShowInfluenceArea(nullptr); // nothing at all
}

TEST_F(InfluenceTest, NeighboursAreAddedOnlyWhereTheGridHasThem)
{
    MakeShadingWorld();
    Cells cells;
    CFocusSystemImpl::AddCellWithNeighbours(cells, Cell(0, 0), true);
    EXPECT_EQ(cells, (Cells{Cell(0, 0), Cell(1, 0), Cell(0, 1), Cell(1, 1)}));
    cells.clear();
    CFocusSystemImpl::AddCellWithNeighbours(cells, Cell(4, 4), true);
    EXPECT_EQ(cells, Block(3, 5, 3, 5));
    cells.clear();
    CFocusSystemImpl::AddCellWithNeighbours(cells, Cell(8, 8), false);
    EXPECT_EQ(cells, Cells{Cell(8, 8)});
}

// ---- border markers -----------------------------------------------------------------------------

class BorderTest : public InfluenceTest
{
protected:
    // 65 x 65 cells: the map is 6400 units a side.
    void SetUp() override
    {
        InfluenceTest::SetUp();
        MakeWorld(65);
    }
    static std::vector<NiPoint3> Points(float time, float halfSide, float x = 3200.0f,
                                        float y = 3200.0f)
    {
        std::vector<NiPoint3> points;
        Focus().BorderPoints(time, NiPoint3(x, y, 0.0f), NiPoint3(halfSide, halfSide, 0.0f),
                             points);
        return points;
    }
};

TEST_F(BorderTest, TheNumberOfMarkersFollowsTheBorderLength)
{
    struct Case
    {
        float halfSide;
        size_t markers;
    };
    // Perimeters 10 000, 3 000, 12 000, and 50 000 clipped to the map's 4 x 6399.
    const Case cases[] = {{1250.0f, 10}, {375.0f, 5}, {1500.0f, 12}, {6250.0f, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(Points(0.05f, c.halfSide).size(), c.markers) << c.halfSide;
    // Without an offset the walk also lands on its start again.
    EXPECT_EQ(Points(0.0f, 1250.0f).size(), 11u);
}

TEST_F(BorderTest, TheMarkersCreepAlongTheBorderAndRepeat)
{
    // Perimeter 10 000, ten points 1 000 apart, 1 000 units a second.
    const std::vector<NiPoint3> start = Points(0.1f, 1250.0f);
    ASSERT_EQ(start.size(), 10u);
    // Up the left side, along the top, down the right side, back along the bottom.
    EXPECT_FLOAT_EQ(start[0].x, 1950.0f);
    EXPECT_FLOAT_EQ(start[0].y, 2050.0f);
    EXPECT_FLOAT_EQ(start[3].x, 2550.0f);
    EXPECT_FLOAT_EQ(start[3].y, 4450.0f);
    EXPECT_FLOAT_EQ(start[6].x, 4450.0f);
    EXPECT_FLOAT_EQ(start[6].y, 3350.0f);
    EXPECT_FLOAT_EQ(start[9].x, 2850.0f);
    EXPECT_FLOAT_EQ(start[9].y, 1950.0f);
    float ground = 0.0f;
    WORLD().GetHeightAt(start[0].x, start[0].y, ground);
    EXPECT_FLOAT_EQ(start[0].z, ground + 100.0f);

    const std::vector<NiPoint3> later = Points(0.3f, 1250.0f);
    ASSERT_EQ(later.size(), 10u);
    EXPECT_FLOAT_EQ(later[0].y, start[0].y + 200.0f);
    EXPECT_FLOAT_EQ(later[9].x, start[9].x - 200.0f);

    // One spacing later (1 000 units at 1 000 a second) the points stand where they stood.
    const std::vector<NiPoint3> again = Points(1.1f, 1250.0f);
    ASSERT_EQ(again.size(), start.size());
    for (size_t i = 0; i < start.size(); ++i)
    {
        EXPECT_NEAR(again[i].x, start[i].x, 0.1f) << i;
        EXPECT_NEAR(again[i].y, start[i].y, 0.1f) << i;
    }
}

TEST_F(BorderTest, ASquarePastTheMapsEdgeIsClippedToTheMap)
{
    const std::vector<NiPoint3> points = Points(0.05f, 1000.0f, 100.0f, 6300.0f);
    ASSERT_FALSE(points.empty());
    // Clipped to x 0..1100 and y 5300..6399: perimeter 4398, five points.
    EXPECT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(points[0].y, 5350.0f);
    for (const NiPoint3& p : points)
    {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 1100.0f);
        EXPECT_GE(p.y, 5300.0f);
        EXPECT_LE(p.y, 6399.0f);
    }
}

TEST_F(BorderTest, AStepLongerThanASideStillLandsOnTheBorder)
{
    // Clipped to x 0..50 and y 2700..3700: five points 420 apart, longer than the top side.
    for (float time : {0.0f, 0.05f, 0.3f})
    {
        SCOPED_TRACE(time);
        const std::vector<NiPoint3> points = Points(time, 500.0f, -450.0f, 3200.0f);
        ASSERT_GE(points.size(), 5u);
        for (const NiPoint3& p : points)
        {
            const bool onSide = p.x == 0.0f || p.x == 50.0f;
            const bool onEnd = p.y == 2700.0f || p.y == 3700.0f;
            EXPECT_TRUE(onSide || onEnd) << p.x << ", " << p.y;
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 50.0f);
            EXPECT_GE(p.y, 2700.0f);
            EXPECT_LE(p.y, 3700.0f);
        }
    }
}

TEST_F(BorderTest, ABorderOfNoLengthPlacesNoMarkersAndTheWalkEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float halfSide : {0.0f, -50.0f, -5000.0f, nan})
        EXPECT_TRUE(Points(0.3f, halfSide).empty()) << halfSide;
    // A square clipped away entirely, or off the map in one direction only.
    EXPECT_TRUE(Points(0.3f, 100.0f, -1000.0f, -1000.0f).empty());
    EXPECT_TRUE(Points(0.3f, 500.0f, 7000.0f, 3200.0f).empty());
    // A border too short for its steps to move the point still ends.
    EXPECT_LE(Points(0.3f, 1e-4f, 3000.0f, 3000.0f).size(), 6u);

    CFocusSystemImpl& focus = Focus();
    focus.PlaceAreaMarkers(0.05f, NiPoint3(3200.0f, 3200.0f, 0.0f), NiPoint3(375.0f, 375.0f, 0.0f));
    EXPECT_EQ(focus.GetAreaMarkers().size(), 5u);
    focus.PlaceAreaMarkers(0.05f, NiPoint3(3200.0f, 3200.0f, 0.0f), NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(focus.GetAreaMarkers().empty());
}

TEST_F(BorderTest, MarkersHoldTheirObjectsAndGraphicsOutsideTheGraphicTable)
{
    CFocusSystemImpl& focus = Focus();
    const NiPoint3 centre(3200.0f, 3200.0f, 0.0f);
    focus.PlaceAreaMarkers(0.05f, centre, NiPoint3(1500.0f, 1500.0f, 0.0f));
    const std::vector<NiPoint3> points = Points(0.05f, 1500.0f);
    const std::vector<AreaMarker>& markers = focus.GetAreaMarkers();
    ASSERT_EQ(markers.size(), 12u);
    for (size_t i = 0; i < markers.size(); ++i)
    {
        SCOPED_TRACE(i);
        const GameObject& object = *markers[i].GetObject();
        EXPECT_EQ(object.GetId(), static_cast<uint32_t>(-10 - static_cast<int32_t>(i)));
        EXPECT_EQ(object.GetName(), "areamarker");
        EXPECT_EQ(object.GetFolder(), "fence");
        EXPECT_EQ(*markers[i].GetObject()->FindVec3Variable(TRANSLATION), points[i]);
        ASSERT_NE(markers[i].GetGraphic(), nullptr);
        EXPECT_EQ(markers[i].GetGraphic()->GetPosition(), points[i]);
        EXPECT_EQ(GRAPHICSYSTEM().GetGraphicObject(object.GetId()), nullptr);
        EXPECT_FALSE(GAMEOBJECTMANAGER().ObjectExists(object.GetId()));
    }
    // Emptying the graphic table leaves the markers' graphics alive: the markers count.
    NiPointer<GraphicObject> watched = markers[0].GetGraphic();
    GRAPHICSYSTEM().RemoveAllObjects();
    EXPECT_EQ(watched->GetRefCount(), 2u);

    // Fewer points drop the last markers; the first ones keep their objects.
    const GameObject* first = markers[0].GetObject().get();
    focus.PlaceAreaMarkers(0.05f, centre, NiPoint3(375.0f, 375.0f, 0.0f));
    ASSERT_EQ(markers.size(), 5u);
    EXPECT_EQ(markers[0].GetObject().get(), first);

    // Hidden markers stay, far below the ground.
    focus.HideInfluenceBorders();
    ASSERT_EQ(markers.size(), 5u);
    for (const AreaMarker& marker : markers)
        EXPECT_EQ(*marker.GetObject()->FindVec3Variable(TRANSLATION),
                  NiPoint3(1.0f, 1.0f, -100000.0f));

    focus.Terminate();
    EXPECT_TRUE(focus.GetAreaMarkers().empty());
    EXPECT_EQ(watched->GetRefCount(), 1u);
}

TEST_F(BorderTest, TheTickHandlerWalksTheFocusedObjectsBorderUntilHidden)
{
    auto heater = MakeObject("heater", HeatRadiator, 3200.0f, 3200.0f, 475.0f);
    CFocusSystemImpl& focus = Focus();
    focus.SetFocus(heater, true);
    focus.ShowInfluenceArea(heater);
    focus.ShowInfluenceArea(heater);
    EventSystemImpl& events = EVENTSYSTEM();
    ASSERT_TRUE(events.Start(events.GetTime()));
    events.Update(0.05f);
    // Radius 475 less the cell: half side 375, perimeter 3 000.
    const std::vector<AreaMarker>& markers = focus.GetAreaMarkers();
    ASSERT_GE(markers.size(), 5u);
    EXPECT_LE(markers.size(), 6u);
    const NiPoint3 first = *markers[0].GetObject()->FindVec3Variable(TRANSLATION);
    EXPECT_FLOAT_EQ(first.x, 2825.0f);

    focus.HideInfluenceBorders();
    events.Update(0.05f);
    for (const AreaMarker& marker : markers)
        EXPECT_EQ(marker.GetObject()->FindVec3Variable(TRANSLATION)->z, -100000.0f);
}
} // namespace
