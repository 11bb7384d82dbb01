/*
 * Tests the Text widget and how it hands its content to a TextObject2D. Setters store values and
 * raise a text or an appearance flag; Update formats the source text, passes the changes on,
 * clears the flags, and creates or drops the text object as visibility changes. The tests
 * therefore call Update before they look at GetTextObject, which is null while the text or its
 * layer is hidden.
 */
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/gui/TextObject2D.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
class Texts : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
        text = root->CreateText(u"text");
        text->SetPixelPosition(100, 60);
        text->SetPixelSize(200, 75); // five lines of 15 pixels
    }
    Layer* root = nullptr;
    Text* text = nullptr;
};
} // namespace

TEST_F(Texts, ComparingSettersRaiseTheFlagsOnlyOnAChange)
{
    text->ClearAppearanceChanged();
    text->ClearTextChanged();
    // The values set here equal the defaults, so neither flag may rise.
    EXPECT_FALSE(text->SetSourceText(u""));
    text->AppendSourceText(u"");
    text->SetTextColor(255, 255, 0, 255);
    text->SetAutoSize(false);
    EXPECT_FALSE(text->IsTextChanged());
    EXPECT_FALSE(text->IsAppearanceChanged());

    text->SetHighlightColor(255, 0, 0, 255); // always
    EXPECT_TRUE(text->IsAppearanceChanged());
    // A raised flag stays up until cleared; without this the next check would pass on the earlier
    // change.
    text->ClearAppearanceChanged();
    text->SetFont(15, 15, "Arial", "."); // always
    EXPECT_TRUE(text->IsAppearanceChanged());
    text->ClearAppearanceChanged();
    text->SetTextColor(1, 2, 3, 4);
    EXPECT_TRUE(text->IsAppearanceChanged());
    EXPECT_EQ(text->GetGreen(), 2);

    EXPECT_TRUE(text->SetSourceText(u"A"));
    text->ClearTextChanged();
    text->AppendSourceText(u"B");
    EXPECT_TRUE(text->IsTextChanged());
    EXPECT_EQ(text->GetSourceText(), u"AB");
    text->ClearTextChanged();
    text->SetAutoSize(true);
    EXPECT_TRUE(text->IsTextChanged());

    text->SetSelectColor(9, 8, 7, 6);
    text->SetDisabledColor(5, 4, 3, 2);
    uint8_t r, g, b, a;
    text->GetSelectColor(r, g, b, a);
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{9, 8, 7, 6}));
    text->GetDisabledColor(r, g, b, a);
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{5, 4, 3, 2}));
}

TEST_F(Texts, TheTextObjectLivesWhileTheTextIsVisibleAndGetsOnlyChanges)
{
    root->SetVisible(false);
    text->SetSourceText(u"Hello");
    text->SetTextColor(0, 0, 0, 200);
    EXPECT_TRUE(text->Update());
    EXPECT_EQ(text->GetTextObject(), nullptr);

    root->SetVisible(true);
    ASSERT_TRUE(text->Update());
    TextObject2D* object = text->GetTextObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetText(), u"Hello");
    EXPECT_EQ(object->GetFaceName(), "Arial");
    EXPECT_EQ(object->GetFontFolder(), ".");
    EXPECT_EQ(object->GetAlignment(), 5);
    uint8_t r, g, b, a;
    object->GetColor(r, g, b, a);
    // Black is passed on as 1, 1, 1 with its alpha kept: the drawing's black background turns
    // transparent, and pure black letters would vanish with it.
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{1, 1, 1, 200}));
    float x, y;
    object->GetPosition(x, y);
    // Pixels become fractions of the 800 x 600 screen: 100 / 800 and 75 / 600 are both 0.125.
    EXPECT_FLOAT_EQ(x, 100.0f / 800.0f);
    object->GetSize(x, y);
    EXPECT_FLOAT_EQ(y, 75.0f / 600.0f);
    EXPECT_TRUE(object->IsVisible());
    EXPECT_FALSE(text->IsTextChanged());
    EXPECT_FALSE(text->IsAppearanceChanged());

    // Changes reach the object only in the update.
    text->SetSourceText(u"World");
    text->SetTextAlignment(15);
    EXPECT_EQ(object->GetText(), u"Hello");
    text->Update();
    EXPECT_EQ(object->GetText(), u"World");
    EXPECT_EQ(object->GetAlignment(), 15);

    text->SetVisible(false);
    // This Update drops the text object, so the pointer taken above must not be used any more.
    text->Update();
    EXPECT_EQ(text->GetTextObject(), nullptr);

    // A text takes the pointer everywhere and has no texture coordinates.
    uint16_t px = 0, py = 0;
    EXPECT_FALSE(text->IsTransparentAt(px, py));
    float u, v;
    EXPECT_FALSE(text->GetTextureCoordinates(150, 70, u, v));
}

TEST_F(Texts, AutosizeTakesTheSizeOfTheText)
{
    text->SetSourceText(u"ab\ncdef");
    text->SetAutoSize(true);
    text->Update();
    uint16_t w, h;
    text->GetPixelSize(w, h);
    // The longest line has four characters, 4 * 15 = 60, and two lines give 2 * 15 = 30. Wrapping
    // measures differently: the next test fits 15 characters into 200 pixels.
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(text->GetTextObject()->GetText(), u"ab\ncdef");
}

TEST_F(Texts, WrappingFirstLineAndLineCountUseTheFormatting)
{
    text->SetSourceText(u"L0\nL1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9");
    text->SetFirstLine(3);
    text->Update();
    // Ten lines less three leave seven, and 75 / 15 = 5 of them fit, so L8 and L9 are cut. The
    // line count is still that of the whole text.
    EXPECT_EQ(text->GetTextObject()->GetText(), u"L3\nL4\nL5\nL6\nL7");
    EXPECT_EQ(text->GetLineCount(), 10);
    EXPECT_TRUE(text->WasTextCut());

    // Words wrap at the width: 200 pixels hold 20 characters.
    text->SetFirstLine(0);
    text->SetSourceText(u"aaaaaaaaaa bbbbbbbbbb cccc");
    text->Update();
    EXPECT_EQ(text->GetTextObject()->GetText(), u"aaaaaaaaaa\nbbbbbbbbbb cccc");
    EXPECT_EQ(text->GetLineCount(), 2);
    EXPECT_FALSE(text->WasTextCut());

    // Without formatting the text is shown as set; count and cut flag stay.
    text->SetTextFormatting(0);
    text->SetSourceText(u"one\r\ntwo");
    text->Update();
    EXPECT_EQ(text->GetTextObject()->GetText(), u"one\r\ntwo");
    EXPECT_EQ(text->GetLineCount(), 2);
}

TEST_F(Texts, AFontWithoutHeightShowsTheTextUnformatted)
{
    // With a font height of 0 no number of lines follows from the 75 pixels. The test above broke
    // this same text at 200 pixels, so a single line here shows that formatting was skipped.
    text->SetFont(0, 0, "Arial", ".");
    text->SetSourceText(u"aaaaaaaaaa bbbbbbbbbb cccc");
    EXPECT_TRUE(text->Update());
    EXPECT_EQ(text->GetTextObject()->GetText(), u"aaaaaaaaaa bbbbbbbbbb cccc");
}

TEST_F(Texts, BringingToFrontDrawsTheTextOnTop)
{
    text->SetSourceText(u"Top");
    Text* other = root->CreateText(u"other");
    other->SetPixelSize(100, 20);
    other->SetSourceText(u"Below");
    text->Update();
    other->Update();
    // Held by reference, so it shows later reordering; the last entry is the one on top.
    const auto& screen = GraphicObject2D::GetScreenList();
    ASSERT_EQ(screen.size(), 2u);
    EXPECT_EQ(screen.back(), other->GetTextObject()->GetScreenObject());
    text->BringToFront();
    EXPECT_EQ(screen.back(), text->GetTextObject()->GetScreenObject());
    // The layer's list runs the other way: its front is index 0, while the screen list has the
    // front at its end.
    EXPECT_EQ(root->GetTexts().GetAt(0), text);
    text->SendToBack();
    EXPECT_EQ(root->GetTexts().GetAt(1), text);
}
