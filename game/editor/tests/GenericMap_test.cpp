// The new-map panel: built in code with its rows, only the map size changes (1 to 6, also while
// a button is held), OK closes it and unchecks the shell's icon before the question, No and
// Cancel leave the level alone.
#include "game/editor/LEGenericMapImpl.h"
#include "game/editor/tests/EditorTestSupport.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using editortest::Click;

// Every test here starts with the editor switched on and the panel opened by a click on its icon,
// the way a user reaches it. The tests then press the panel's own buttons and read the result back
// from its texts, so the button handling is covered together with the stored size.
class NewMapPanel : public editortest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(LEVELEDITOR().Init());
        // Init has to come first, because it builds the icon that is clicked next.
        LEVELEDITOR().Toggle(false);
        Click(LEVELEDITOR().GetIcon(LeveleditorImpl::IconNewMap));
        ASSERT_TRUE(Panel().GetLayer()->IsVisible());
    }
    static LEGenericMapImpl& Panel() { return LEGENERICMAP(); }
    // Source texts of the first column from top to bottom, so the index is the row and Values()[0]
    // is the map size. Row 2 has no value but still adds an empty string, which keeps the later
    // rows at their own index.
    static std::vector<std::u16string> Values()
    {
        std::vector<std::u16string> values;
        for (int row = 0; row < LEGenericMapImpl::kRows; ++row)
            values.push_back(Panel().GetValue(0, row)->GetSourceText());
        return values;
    }
};

TEST_F(NewMapPanel, IsBuiltInCodeWithOneChangeableRow)
{
    Layer* layer = Panel().GetLayer();
    EXPECT_EQ(layer->GetName(), u"NewMapLayer");
    EXPECT_EQ(layer->GetCaptionText(), u"Generic Map");
    EXPECT_TRUE(layer->UsesCaptionExit());
    // Indexed by row below, so the order matters and there must be at least kRows entries.
    const std::vector<std::u16string> labels = {
        u"MapSize(NumTilesPerSide)", u"Default Ground", u"Random Height:", u"Min. Heights",
        u"Max. Heights",             u"Random Plants",  u"Random Snow"};
    for (int row = 0; row < LEGenericMapImpl::kRows; ++row)
        EXPECT_EQ(Panel().GetLabel(row)->GetSourceText(), labels[row]);
    EXPECT_EQ(Values(), (std::vector<std::u16string>{u"1", u"0", u"", u"0", u"100", u"50", u"50"}));
    for (int row = 0; row < LEGenericMapImpl::kRows; ++row)
    {
        TextButton* up = Panel().GetUpButton(0, row);
        // Row 2 is a heading without an up button. It is left out of the disabled rows, which are
        // therefore 1, 3, 4, 5 and 6; row 0 alone can be changed.
        EXPECT_EQ(up->IsVisible(), row != 2) << row;
        EXPECT_EQ(up->IsDisabled(), row != 0 && row != 2) << row;
        EXPECT_EQ(Panel().GetDownButton(0, row)->IsDisabled(), row != 0 && row != 2) << row;
        // The second column shows only row 5's value and "-".
        EXPECT_EQ(Panel().GetValue(1, row)->IsVisible(), row == 5) << row;
        EXPECT_EQ(Panel().GetDownButton(1, row)->IsVisible(), row == 5) << row;
        EXPECT_FALSE(Panel().GetUpButton(1, row)->IsVisible()) << row;
    }
    EXPECT_EQ(Panel().GetValue(1, 5)->GetSourceText(), u"0");
}

TEST_F(NewMapPanel, TheSizeCountsWhileHeldAndStaysInItsRange)
{
    TextButton* up = Panel().GetUpButton(0, 0);
    TextButton* down = Panel().GetDownButton(0, 0);
    // Press, repeat and release are sent one by one instead of through Click, so that the size can
    // be read while the button is still down.
    up->OnMouseEnter();
    up->OnLeftPressed(1, 1);
    EXPECT_EQ(Panel().GetMapSize(), 2);
    // The press made it 2, leaving four steps to 6. Eight repeats are more than enough, so the
    // surplus shows that the size stops there and does not wrap round.
    for (int i = 0; i < 8; ++i)
        up->OnLeftRepeat(1, 1);
    up->OnLeftReleased();
    EXPECT_EQ(Panel().GetMapSize(), 6);
    EXPECT_EQ(Values()[0], u"6");
    // Five steps lead from 6 back to 1; the remaining clicks test the lower end.
    for (int i = 0; i < 8; ++i)
        Click(down);
    EXPECT_EQ(Panel().GetMapSize(), 1);
    EXPECT_EQ(Values()[0], u"1");
    // A disabled row's buttons change nothing.
    Click(Panel().GetUpButton(0, 3));
    Click(Panel().GetDownButton(0, 5));
    EXPECT_EQ(Values(), (std::vector<std::u16string>{u"1", u"0", u"", u"0", u"100", u"50", u"50"}));
}

TEST_F(NewMapPanel, OkClosesAndAsksCancelAndExitOnlyClose)
{
    const int32_t cells = WORLD().GetNumCellsPerSide();
    // Moves the size from 1 to 2, so that the check for a kept size further down cannot pass on
    // the starting value.
    Click(Panel().GetUpButton(0, 0));
    // The answer must be waiting before OK is clicked, since the question is asked within that
    // click.
    platform::SetMessageBoxScript({platform::IDNO});
    bool closedBeforeTheQuestion = false;
    // Runs at the moment the question is shown. Looking after the click would tell that the panel
    // is closed, but not that it closed first.
    platform::SetMessageBoxLogSink(
        [&](std::string_view)
        {
            closedBeforeTheQuestion =
                !Panel().GetLayer()->IsVisible() &&
                !LEVELEDITOR().GetIcon(LeveleditorImpl::IconNewMap)->IsChecked();
        });
    Click(Panel().GetOkButton());
    // The sink refers to a local variable, so it is taken off before that variable goes out of
    // scope.
    platform::SetMessageBoxLogSink(nullptr);
    EXPECT_TRUE(closedBeforeTheQuestion);
    ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::ShownMessageBoxes().front(),
              "Warning: Create a new empty map? The running level and all of its objects are "
              "lost.");
    EXPECT_EQ(WORLD().GetNumCellsPerSide(), cells);
    // The size stays for the next opening.
    EXPECT_EQ(Panel().GetMapSize(), 2);

    for (const bool exitButton : {false, true})
    {
        // The question from OK is still on record and would spoil the check for an empty list.
        platform::ClearShownMessageBoxes();
        Click(LEVELEDITOR().GetIcon(LeveleditorImpl::IconNewMap));
        ASSERT_TRUE(Panel().GetLayer()->IsVisible());
        if (exitButton)
            Panel().GetLayer()->OnExitPressed();
        else
            Click(Panel().GetCancelButton());
        EXPECT_FALSE(Panel().GetLayer()->IsVisible()) << exitButton;
        EXPECT_FALSE(LEVELEDITOR().GetIcon(LeveleditorImpl::IconNewMap)->IsChecked());
        EXPECT_TRUE(platform::ShownMessageBoxes().empty());
    }
}
} // namespace
