/*
 * Checks how a list box lays out a table of cells in a 200 x 100 window, shows scroll bars and
 * adds or removes rows. The fixture builds one list on the root layer and counts its EventMoved
 * calls in a shared counter. The tests create cells, call Update to arrange them, and then read
 * visibility, places and bar ranges. Cells that are removed or replaced go to the GUI's queue, so
 * the last test counts that queue before GUI().Update() runs.
 */
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ListBox.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
class ListBoxes : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The base fixture must be set up before RootLayer is asked for the layer that holds the
        // list.
        WidgetTest::SetUp();
        root = RootLayer();
        list = root->CreateListBox(u"files");
        list->SetPixelPosition(50, 50);
        list->SetPixelSize(200, 100);
        list->AddEventHandler(GUIBase::EventMoved, [this] { ++scrolled; });
    }
    // One column of ten 180 x 20 texts.
    void FillColumn()
    {
        for (uint16_t row = 0; row < 10; ++row)
        {
            // The digit is made by adding the row to u'0', which gives a proper digit for rows 0
            // to 9 only; more rows would need a real number conversion.
            Text* cell = list->CreateTextCell(0, row, u"row" + std::u16string(1, u'0' + row));
            cell->SetPixelSize(180, 20);
        }
    }
    static std::array<int, 4> Place(GUIBase* w)
    {
        int16_t x, y;
        uint16_t width, height;
        w->GetPixelPosition(x, y);
        w->GetPixelSize(width, height);
        // The position is relative to the parent: a bar at the list's top reads y 0 although the
        // list itself lies at (50, 50).
        return {x, y, width, height};
    }
    Layer* root = nullptr;
    ListBox* list = nullptr;
    int scrolled = 0;
};
} // namespace

TEST_F(ListBoxes, TheGridShowsTheCellsThatFitAndAScrollBarForTheRest)
{
    FillColumn();
    // Cells are placed and bars are brought up by Update, so it has to run before anything is
    // measured.
    ASSERT_TRUE(list->Update());
    ScrollBar* vertical = list->GetVerticalScrollBar();
    ScrollBar* horizontal = list->GetHorizontalScrollBar();
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_TRUE(vertical->IsVisible());
    // The 180 pixel column still fits beside the vertical bar, which leaves 200 - 16 = 184 pixels.
    EXPECT_FALSE(horizontal->IsVisible());
    EXPECT_EQ(vertical->GetAdjustment(), 1);
    EXPECT_EQ(Place(vertical), (std::array<int, 4>{184, 0, 16, 100}));
    int32_t minimum, maximum;
    vertical->GetThumbRange(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    // The range counts rows, not pixels: 100 / 20 = 5 rows fit, so the first visible row can go
    // from 0 to 10 - 5 = 5.
    EXPECT_EQ(maximum, 5);
    // A page is one row less than the five visible ones, so one row stays in view as the list
    // pages.
    EXPECT_EQ(vertical->GetPageStep(), 4);
    EXPECT_EQ(vertical->GetArrowStep(), 1);
    for (uint16_t row = 0; row < 10; ++row)
    {
        GUIBase* cell = list->GetCell(0, row);
        EXPECT_EQ(cell->IsVisible(), row < 5) << row;
        if (row < 5)
        {
            EXPECT_EQ(Place(cell), (std::array<int, 4>{0, row * 20, 180, 20}));
        }
    }

    // Scrolling through the bar moves the window and fires the list's event 12.
    vertical->GetPart(ScrollBar::PartRight)->OnMouseEnter();
    vertical->SetArrowStep(3);
    vertical->ArrowStepUp();
    // One step of three rows is one event, and the cells below are already rearranged without
    // another list->Update().
    EXPECT_EQ(scrolled, 1);
    for (uint16_t row = 0; row < 10; ++row)
    {
        GUIBase* cell = list->GetCell(0, row);
        EXPECT_EQ(cell->IsVisible(), row >= 3 && row < 8) << row;
        if (row >= 3 && row < 8)
        {
            // Positions count from the first visible row: row 3 now sits at y 0 and row 7 at 80.
            EXPECT_EQ(Place(cell), (std::array<int, 4>{0, (row - 3) * 20, 180, 20}));
        }
    }
}

TEST_F(ListBoxes, ScrollBarsFollowTheirSwitchesAndTheColumns)
{
    list->CreateTextCell(0, 0, u"a")->SetPixelSize(60, 20);
    list->CreateTextCell(0, 1, u"b")->SetPixelSize(60, 20);
    list->SetAlwaysShowVertical(true);
    list->Update();
    ScrollBar* vertical = list->GetVerticalScrollBar();
    // Two rows of 20 fit easily in 100, so the bar shows only because of the switch, and its range
    // is empty.
    EXPECT_TRUE(vertical->IsVisible());
    int32_t minimum, maximum;
    vertical->GetThumbRange(minimum, maximum);
    EXPECT_EQ(maximum, 0);

    // Four columns of 60 pixels in 200: three fit, the horizontal bar appears below.
    for (uint16_t column = 1; column < 4; ++column)
        list->CreateTextCell(column, 0, u"c")->SetPixelSize(60, 20);
    list->Update();
    ScrollBar* horizontal = list->GetHorizontalScrollBar();
    EXPECT_TRUE(horizontal->IsVisible());
    // The bars leave the corner free: the horizontal one is 200 - 16 = 184 wide, and the vertical
    // one shrinks from 100 to 84 high.
    EXPECT_EQ(Place(horizontal), (std::array<int, 4>{0, 84, 184, 16}));
    EXPECT_EQ(Place(vertical), (std::array<int, 4>{184, 0, 16, 84}));
    horizontal->GetThumbRange(minimum, maximum);
    // Three columns take 180 of the 184 pixels, so column 3 is hidden and one step is enough to
    // reach it.
    EXPECT_EQ(maximum, 1);
    EXPECT_FALSE(list->GetCell(3, 0)->IsVisible());
    // Creating cell (3, 0) widened the table, but the other places in the new column stay empty
    // and read as null.
    EXPECT_EQ(list->GetCell(3, 1), nullptr);
}

TEST_F(ListBoxes, EmptyCellsShowNothing)
{
    list->SetTableSize(2, 3);
    EXPECT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->GetRowCount(), 3);
    Text* zero = list->CreateTextCell(1, 1, u"zero"); // size 0
    EXPECT_TRUE(list->Update());
    EXPECT_FALSE(zero->IsVisible());
    // Nothing has a size to show, so Update succeeds without creating the bar; callers must expect
    // null here.
    EXPECT_EQ(list->GetHorizontalScrollBar(), nullptr);
    EXPECT_EQ(list->GetTextCell(1, 1), zero);
    // The typed getters answer null when the cell holds another kind of widget, and also when the
    // column is outside the table, as with (5, 1) below.
    EXPECT_EQ(list->GetTextButtonCell(1, 1), nullptr);
    EXPECT_EQ(list->GetTextCell(5, 1), nullptr);
}

TEST_F(ListBoxes, RowsAreAddedAtTheEndAndRemovedWithTheirCells)
{
    EXPECT_FALSE(list->AddRow(0)); // no columns
    for (uint16_t column = 0; column < 3; ++column)
        for (uint16_t row = 0; row < 5; ++row)
            list->CreateTextButtonCell(column, row, u"cell");
    EXPECT_EQ(list->GetTextButtons().GetCount(), 15u);
    TextButton* below = list->GetTextButtonCell(1, 3);
    list->RemoveItem(2);
    EXPECT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetRowCount(), 4);
    // The rows below the removed one move up, so the button from row 3 is now found in row 2 and
    // is still the same object.
    EXPECT_EQ(list->GetTextButtonCell(1, 2), below);
    // One removed button for each of the three columns waits in the queue.
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 3u);
    list->RemoveItem(4); // beyond the rows
    EXPECT_EQ(list->GetRowCount(), 4);

    // A row can only be appended: with four rows, index 4 is accepted and index 2 is refused.
    EXPECT_FALSE(list->AddRow(2));
    EXPECT_TRUE(list->AddRow(4));
    EXPECT_EQ(list->GetRowCount(), 5);
    // The new row has places but no widgets in them.
    EXPECT_EQ(list->GetCell(2, 4), nullptr);

    // A new cell replaces the widget in its place.
    list->CreateTextCell(0, 0, u"text");
    // The replaced button joins the three from the removed row: 3 + 1 = 4.
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 4u);
    list->DeleteCell(1, 1);
    EXPECT_EQ(list->GetCell(1, 1), nullptr);
    list->DeleteCell(9, 9); // outside: nothing
    // Shrinking cuts the table from three columns and five rows down to one and two.
    list->SetTableSize(1, 2);
    EXPECT_EQ(list->GetColumnCount(), 1);
    EXPECT_EQ(list->GetRowCount(), 2);
    list->Clear();
    EXPECT_EQ(list->GetColumnCount(), 0);
    // The removed widgets are worked off here, and the layer's lists of buttons and texts are
    // counted afterwards.
    GUI().Update();
    EXPECT_EQ(list->GetTextButtons().GetCount(), 0u);
    EXPECT_EQ(list->GetTexts().GetCount(), 0u);
}
