#include "game/gui/EditField.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class EditFields : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
        field = root->CreateEditField(u"notes");
        field->SetPixelPosition(100, 100);
        field->SetPixelSize(100, 30); // nine characters a line, two lines of 15 pixels
        field->AddEventHandler(GUIBase::EventMoved, [this] { ++edits; });
        field->SetFocus(true);
        ASSERT_TRUE(field->Update());
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            field->OnKeyChar(c, false);
    }
    void Key(char16_t code) { field->OnKeyChar(code, true); }
    std::u16string Shown() const { return field->GetTextPart()->GetSourceText(); }
    std::pair<int, int> Caret() const
    {
        int16_t x, y;
        field->GetCaret()->GetPixelPosition(x, y);
        return {x, y};
    }
    Layer* root = nullptr;
    EditField* field = nullptr;
    int edits = 0;
};
} // namespace

TEST_F(EditFields, ATextThatFitsOneLineBehavesLikeAnEditBox)
{
    EXPECT_EQ(field->GetTextPart()->GetTextAlignment(), 5);
    EXPECT_EQ(field->GetTextPart()->GetTextFormatting(), 0);
    EXPECT_EQ(field->GetVisibleRows(), 2);
    Type(u"abc");
    EXPECT_EQ(Shown(), u"abc");
    EXPECT_EQ(field->GetCaretIndex(), 2);
    EXPECT_EQ(field->GetLineCount(), 1);
    EXPECT_EQ(Caret(), (std::pair<int, int>{30, 0}));
    EXPECT_EQ(edits, 3);
    EXPECT_EQ(root->FindEditField(u"notes"), field);
    EXPECT_EQ(root->FindEditBox(u"notes"), nullptr);

    // Removed from its own registry, deleted at the next GUI update.
    root->RemoveWidget(field);
    EXPECT_EQ(root->FindEditField(u"notes"), nullptr);
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 1u);
    GUI().Update();
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 0u);
}

TEST_F(EditFields, LinesBreakByPixelWidthAndTheViewScrollsByLines)
{
    EXPECT_EQ(field->LineStart(u"abcdefghijkl", 1), 9u);
    EXPECT_EQ(field->LineStart(u"abcdefghijkl", 2), 13u); // fewer lines: length + 1
    Type(u"abcdefghij");
    EXPECT_EQ(Shown(), u"abcdefghi\nj");
    EXPECT_EQ(field->GetLineCount(), 2);
    EXPECT_EQ(Caret(), (std::pair<int, int>{10, 15}));

    // Past the last visible row the view moves down one line.
    Type(u"klmnopqrs");
    EXPECT_EQ(field->GetLineCount(), 3);
    EXPECT_EQ(field->GetFirstLine(), 1);
    EXPECT_EQ(Shown(), u"jklmnopqr\ns");
    EXPECT_EQ(Caret(), (std::pair<int, int>{10, 15}));

    // Up on the top row scrolls up; Up on line 0 does nothing.
    Key(38);
    EXPECT_EQ(field->GetCaretRow(), 0);
    Key(38);
    EXPECT_EQ(field->GetFirstLine(), 0);
    EXPECT_EQ(Shown(), u"abcdefghi\njklmnopqr");
    const int16_t caret = field->GetCaretIndex();
    Key(38);
    EXPECT_EQ(field->GetCaretIndex(), caret);
    EXPECT_EQ(field->GetFirstLine(), 0);

    // Down to the last line; Down there does nothing.
    Key(40);
    Key(40);
    EXPECT_EQ(field->GetFirstLine(), 1);
    const int16_t last = field->GetCaretIndex();
    Key(40);
    EXPECT_EQ(field->GetCaretIndex(), last);
}

TEST_F(EditFields, AClickPlacesTheCaretOnItsLine)
{
    Type(u"abcdefghijklm");
    field->OnMouseEnter();
    field->OnLeftPressed(100 + 25, 100 + 20); // second row, third character
    field->OnLeftReleased();
    EXPECT_EQ(field->GetCaretIndex(), 11);
    EXPECT_EQ(field->GetCaretRow(), 1);
    field->OnLeftPressed(100 + 50, 100 + 29 + 200); // below the last line
    field->OnLeftReleased();
    EXPECT_EQ(field->GetCaretIndex(), 12);

    // The caret goes back to the start when the text shrinks beneath it.
    field->SetSourceText(u"ab");
    field->Update();
    EXPECT_EQ(field->GetCaretIndex(), -1);
    EXPECT_EQ(Shown(), u"ab");

    // An empty field takes a click without a caret.
    field->SetSourceText(u"");
    field->Update();
    field->OnLeftPressed(120, 110);
    field->OnLeftReleased();
    EXPECT_EQ(field->GetCaretIndex(), -1);
}
