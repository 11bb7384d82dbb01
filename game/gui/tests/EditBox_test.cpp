/*
 * Drives an edit box through key, mouse, focus and timer calls and checks its text, caret and
 * events. Type sends characters and Key sends editing codes, both through OnKeyChar with a
 * different flag. The caret index is that of the character left of the caret, with -1 before the
 * first one, while the column counts the visible characters left of it. The first character shown
 * is therefore index + 1 - column. The expected pixel values rest on characters 10 pixels wide.
 */
#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The three counters record the events the box fires; EventMoved counts as an edit here, though
// caret keys fire it too.
class EditBoxes : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
        box = root->CreateEditBox(u"name");
        box->SetPixelPosition(100, 200);
        box->SetPixelSize(100, 20); // nine 10-pixel characters fit
        box->AddEventHandler(GUIBase::EventMoved, [this] { ++edits; });
        box->AddEventHandler(GUIBase::EventConfirm, [this] { ++confirms; });
        box->AddEventHandler(GUIBase::EventCancel, [this] { ++cancels; });
        // Without the focus the box would ignore every key the tests send.
        box->SetFocus(true);
        ASSERT_TRUE(box->Update());
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            box->OnKeyChar(c, false);
    }
    void Key(char16_t code) { box->OnKeyChar(code, true); }
    std::u16string Shown() const { return box->GetTextPart()->GetSourceText(); }
    // The caret's place is counted from the left edge of the box: two typed characters give 20,
    // although the box stands at 100.
    int16_t CaretX() const
    {
        int16_t x, y;
        box->GetCaret()->GetPixelPosition(x, y);
        return x;
    }

    Layer* root = nullptr;
    EditBox* box = nullptr;
    int edits = 0, confirms = 0, cancels = 0;
};
} // namespace

// Each row sets both switches and tests one character. With both on, a refusal by either is
// enough: '.' fails as a special character and as a non-digit.
TEST_F(EditBoxes, TheFiltersRefuseWhatTheirSwitchesSay)
{
    struct
    {
        bool special, digits;
        char16_t character;
        bool refused;
    } cases[] = {
        {false, false, u':', false},    {false, false, u'a', false},     {true, false, u'a', false},
        {true, false, u':', true},      {true, false, u'\u00E4', false}, {true, false, u'-', false},
        {true, false, u'\u00A7', true}, {true, false, u'\u00B4', true},  {true, false, u'\\', true},
        {true, false, u'.', true},      {false, true, u'7', false},      {false, true, u'-', false},
        {false, true, u'a', true},      {false, true, u'+', true},       {false, true, u' ', true},
        {true, true, u'.', true},       {true, true, u'5', false},       {true, true, u'x', true},
    };
    for (auto c : cases)
    {
        box->SetSpecialCharacterFilter(c.special);
        box->SetDigitsOnly(c.digits);
        EXPECT_EQ(box->IsCharacterRefused(c.character), c.refused)
            << int(c.character) << " " << c.special << c.digits;
    }
    // All 29 of the special list.
    box->SetSpecialCharacterFilter(true);
    box->SetDigitsOnly(false);
    int refused = 0;
    // Each true adds 1, so the sum is the number of rejected characters among the first 256 codes.
    for (char16_t c = 0; c < 0x100; ++c)
        refused += box->IsCharacterRejected(c);
    EXPECT_EQ(refused, 29);
}

TEST_F(EditBoxes, TypedCharactersGoThroughTheFilters)
{
    Type(u"ab");
    EXPECT_EQ(box->GetSourceText(), u"ab");
    EXPECT_EQ(box->GetCaretIndex(), 1);
    EXPECT_EQ(box->GetColumn(), 2);
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(Shown(), u"ab");
    EXPECT_EQ(CaretX(), 20);

    box->SetDigitsOnly(true);
    Type(u"x");
    // A refused character fires no event; the count goes on to 4 with "-7" and to 5 with the one
    // accepted character of the last pair.
    EXPECT_EQ(edits, 2);
    Type(u"-7");
    EXPECT_EQ(box->GetSourceText(), u"ab-7");
    box->SetDigitsOnly(false);
    box->SetSpecialCharacterFilter(true);
    Type(u"/\u00E4");
    EXPECT_EQ(box->GetSourceText(), u"ab-7\u00E4");
    EXPECT_EQ(edits, 5);

    // Keys reach only the focused box.
    box->SetFocus(false);
    Type(u"z");
    EXPECT_EQ(box->GetSourceText(), u"ab-7\u00E4");
}

// Follows one text through all editing keys. From the reset on, nine keys fire an event: Home,
// End, Left twice, Delete, Backspace, Right twice and the unassigned code 38.
TEST_F(EditBoxes, EditingKeysMoveTheCaretAndEdit)
{
    // Backspace at the start and Delete at the end do nothing and fire nothing.
    Key(8);
    Key(46);
    EXPECT_EQ(edits, 0);
    Type(u"hello");
    edits = 0;
    Key(46);
    EXPECT_EQ(edits, 0);
    Key(36); // Home
    EXPECT_EQ(box->GetCaretIndex(), -1);
    EXPECT_EQ(box->GetColumn(), 0);
    Key(8);
    EXPECT_EQ(edits, 1); // Home fired; Backspace did not
    Key(35);             // End
    EXPECT_EQ(box->GetCaretIndex(), 4);
    EXPECT_EQ(box->GetColumn(), 5);
    Key(37); // Left
    Key(37);
    EXPECT_EQ(box->GetCaretIndex(), 2);
    EXPECT_EQ(box->GetColumn(), 3);
    EXPECT_EQ(CaretX(), 30);
    // The caret index is 2, so Delete removes the character at 3 and the index stays; Backspace
    // then removes the one at 2 and the index drops to 1.
    Key(46); // Delete: the character right of the caret
    EXPECT_EQ(box->GetSourceText(), u"helo");
    Key(8); // Backspace: the character left of it
    EXPECT_EQ(box->GetSourceText(), u"heo");
    EXPECT_EQ(box->GetCaretIndex(), 1);
    Key(39); // Right
    EXPECT_EQ(box->GetCaretIndex(), 2);
    Key(39); // at the end: no move, still an edit event
    EXPECT_EQ(box->GetCaretIndex(), 2);
    Key(38); // any other editing key: no change
    EXPECT_EQ(box->GetSourceText(), u"heo");
    EXPECT_EQ(edits, 9);
}

// Twelve characters put the caret at index 11 and column 9, so the view starts at 11 + 1 - 9 = 3,
// the letter d.
TEST_F(EditBoxes, LongTextsScrollToKeepTheCaretInView)
{
    Type(u"abcdefghijkl");
    EXPECT_EQ(box->GetColumn(), 9);
    EXPECT_EQ(Shown(), u"defghijkl");
    EXPECT_EQ(CaretX(), 90);
    Key(36);
    EXPECT_EQ(Shown(), u"abcdefghi");
    EXPECT_EQ(CaretX(), 0);
    // Nine steps fill the visible width; the tenth keeps column 9 and scrolls the view by one
    // character.
    for (int i = 0; i < 10; ++i)
        Key(39);
    EXPECT_EQ(box->GetCaretIndex(), 9);
    EXPECT_EQ(box->GetColumn(), 9);
    EXPECT_EQ(Shown(), u"bcdefghij");
}

// Escape only fires its event and keeps the focus, while Return also gives it up.
TEST_F(EditBoxes, ReturnConfirmsAndGivesUpTheFocusEscapeCancels)
{
    Type(u"zoo");
    Key(27);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_TRUE(box->GetCaret()->IsVisible());
    Key(13);
    EXPECT_EQ(confirms, 1);
    EXPECT_FALSE(box->HasFocus());
    box->Update();
    EXPECT_FALSE(box->GetCaret()->IsVisible());
}

TEST_F(EditBoxes, AClickPlacesTheCaretByMeasuredWidths)
{
    Type(u"hello");
    Key(36);
    // 25 pixels into the box lies in the third character, which covers 20 to 30, and the caret
    // goes behind it.
    box->OnLeftPressed(100 + 25, 205); // inside the third character
    box->OnMouseEnter();
    box->OnLeftPressed(100 + 25, 205);
    box->OnLeftReleased();
    EXPECT_EQ(box->GetCaretIndex(), 2);
    EXPECT_EQ(box->GetColumn(), 3);
    box->OnLeftPressed(100 + 95, 205); // right of the last character
    box->OnLeftReleased();
    EXPECT_EQ(box->GetCaretIndex(), 4);
    EXPECT_EQ(box->GetColumn(), 5);

    // A text made shorter from outside puts the caret back to the start.
    box->SetSourceText(u"hi");
    box->Update();
    EXPECT_EQ(box->GetCaretIndex(), -1);
    EXPECT_EQ(box->GetColumn(), 0);
    EXPECT_EQ(Shown(), u"hi");
}

TEST_F(EditBoxes, TheCaretBlinksOnItsOneSecondTimerWhileFocused)
{
    EXPECT_TRUE(box->GetCaret()->IsVisible());
    // Slightly over a second, so that each later step of 1.0 passes exactly one more tick.
    AdvanceTimers(1.01);
    EXPECT_FALSE(box->GetCaret()->IsVisible());
    AdvanceTimers(1.0);
    EXPECT_TRUE(box->GetCaret()->IsVisible());
    box->SetFocus(false);
    AdvanceTimers(1.0);
    EXPECT_FALSE(box->GetCaret()->IsVisible());
    // The first tick without focus would hide the caret by plain blinking too; the second proves
    // that it stays hidden.
    AdvanceTimers(1.0);
    EXPECT_FALSE(box->GetCaret()->IsVisible());

    // The box's timer goes with it.
    root->RemoveWidget(box);
    GUI().DeleteQueuedWidgets();
    // A timer still running would call into the deleted box here.
    AdvanceTimers(1.0);
    EXPECT_EQ(root->FindEditBox(u"name"), nullptr);
}

TEST_F(EditBoxes, TheCaretColourIsThePicturesBackground)
{
    float r, g, b, a;
    box->GetCaretColor(r, g, b, a);
    EXPECT_FLOAT_EQ(a, 192.0f / 255.0f);
    box->SetCaretColor(0.1f, 0.2f, 0.3f, 0.4f);
    box->GetCaretColor(r, g, b, a);
    EXPECT_FLOAT_EQ(g, 0.2f);
    // The point lies inside the box, which covers 100 to 200 and 200 to 220. The hit test has to
    // return the box and not its inner caret or text.
    uint16_t x = 150, y = 210;
    EXPECT_FALSE(box->IsTransparentAt(x, y));
    EXPECT_EQ(root->HitTestChildren(150, 210), box);
}
