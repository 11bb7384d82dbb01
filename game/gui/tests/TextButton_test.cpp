/*
 * Drives a TextButton by setters, Update and mouse events, and reads the outcome from its parts:
 * the text, the background and the four border pictures. SetUp builds one button and updates it
 * once, because the helpers read the parts' graphic and text objects without a null check. Mouse
 * events are expected to recolour the parts at once, with no Update in between.
 */
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/TextObject2D.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
class TextButtons : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
        button = root->CreateTextButton(u"ok");
        button->SetPixelPosition(10, 10);
        button->SetPixelSize(100, 20);
        button->SetSourceText(u"OK");
        button->SetBackgroundColor(0.9f, 0.1f, 0.5f, 0.8f);
        // A fatal failure here keeps the test body from running on a button that is not ready.
        ASSERT_TRUE(button->Update());
    }
    static std::array<int16_t, 4> Place(GUIBase* w)
    {
        // Position and size share one signed array so that a single comparison covers them; the
        // sizes used here are far below the int16_t limit.
        int16_t x, y;
        uint16_t width, height;
        w->GetPixelPosition(x, y);
        w->GetPixelSize(width, height);
        return {x, y, int16_t(width), int16_t(height)};
    }
    static std::array<float, 4> Colour(Picture* p)
    {
        const float* c = p->GetGraphicObject()->GetColor();
        return {c[0], c[1], c[2], c[3]};
    }
    std::array<int, 4> TextColour() const
    {
        uint8_t r, g, b, a;
        button->GetTextPart()->GetTextObject()->GetColor(r, g, b, a);
        return {r, g, b, a};
    }
    Layer* root = nullptr;
    TextButton* button = nullptr;
};

void ExpectColour(const std::array<float, 4>& actual, const std::array<float, 4>& expected)
{
    // Some expected colours are results of float arithmetic, so the last bits may differ.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << i;
}
} // namespace

TEST_F(TextButtons, PartsAreLaidOutAroundTheText)
{
    // The text is inset by two pixels on every side: 100 x 20 at 10, 10 leaves 96 x 16 at 12, 12.
    EXPECT_EQ(Place(button->GetTextPart()), (std::array<int16_t, 4>{12, 12, 96, 16}));
    EXPECT_EQ(Place(button->GetBackground()), (std::array<int16_t, 4>{10, 10, 100, 20}));
    EXPECT_EQ(Place(button->GetBorder(0)), (std::array<int16_t, 4>{10, 10, 1, 20}));
    // The far edges lie inside the button: right at 10 + 100 - 1 = 109, bottom at 10 + 20 - 1 =
    // 29.
    EXPECT_EQ(Place(button->GetBorder(1)), (std::array<int16_t, 4>{109, 10, 1, 20}));
    EXPECT_EQ(Place(button->GetBorder(2)), (std::array<int16_t, 4>{10, 10, 100, 1}));
    EXPECT_EQ(Place(button->GetBorder(3)), (std::array<int16_t, 4>{10, 29, 100, 1}));
    EXPECT_EQ(button->GetTextPart()->GetTextObject()->GetText(), u"OK");
    ExpectColour(Colour(button->GetBackground()), {0.9f, 0.1f, 0.5f, 0.8f});

    // Autosize: the text's size plus two pixels on every side, frame after frame.
    button->SetAutoSize(true);
    button->Update();
    // The second update shows that the size settles: if the four pixels were added to the button's
    // last size, 34 x 19 would grow to 38 x 23.
    button->Update();
    EXPECT_EQ(Place(button->GetTextPart()), (std::array<int16_t, 4>{12, 12, 30, 15}));
    EXPECT_EQ(Place(button), (std::array<int16_t, 4>{10, 10, 34, 19}));
    EXPECT_EQ(Place(button->GetBorder(1)), (std::array<int16_t, 4>{43, 10, 1, 19}));

    // Without the border the text fills the button.
    button->SetAutoSize(false);
    button->SetPixelSize(100, 20);
    button->SetUseBorder(false);
    button->Update();
    EXPECT_EQ(Place(button->GetTextPart()), (std::array<int16_t, 4>{10, 10, 100, 20}));
    EXPECT_FALSE(button->GetBorder(0)->GetGraphicObject()->IsVisible());
}

TEST_F(TextButtons, BevelEdgesSwapWhileHeld)
{
    // The background 0.9, 0.1, 0.5 plus or minus 0.25, held within 0 to 1: 1.15 becomes 1.0 and
    // -0.15 becomes 0.0. The alpha of 0.8 is kept.
    const std::array<float, 4> light{1.0f, 0.35f, 0.75f, 0.8f}, dark{0.65f, 0.0f, 0.25f, 0.8f};
    ExpectColour(Colour(button->GetBorder(0)), light);
    ExpectColour(Colour(button->GetBorder(2)), light);
    ExpectColour(Colour(button->GetBorder(1)), dark);
    ExpectColour(Colour(button->GetBorder(3)), dark);
    button->OnMouseEnter();
    button->OnLeftPressed(20, 20);
    ExpectColour(Colour(button->GetBorder(0)), dark);
    ExpectColour(Colour(button->GetBorder(3)), light);
    button->OnLeftReleased();
    ExpectColour(Colour(button->GetBorder(0)), light);
}

TEST_F(TextButtons, TheTextColourFollowsTheState)
{
    button->SetTextColor(10, 20, 30, 255);
    button->SetHighlightColor(200, 0, 0, 255);
    button->SetSelectColor(0, 0, 90, 255);
    button->SetDisabledColor(64, 64, 64, 128);
    button->Update();
    EXPECT_EQ(TextColour(), (std::array<int, 4>{10, 20, 30, 255}));
    button->OnMouseEnter();
    EXPECT_EQ(TextColour(), (std::array<int, 4>{200, 0, 0, 255}));
    button->OnLeftPressed(20, 20);
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::DownTouched);
    // Pressed under the pointer, the text keeps the highlight colour; the select colour needs a
    // press without the pointer over the button.
    EXPECT_EQ(TextColour(), (std::array<int, 4>{200, 0, 0, 255}));
    button->OnMouseLeave();
    // Pressed with the pointer off: the select colour.
    button->OnLeftPressed(20, 20);
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::Down);
    EXPECT_EQ(TextColour(), (std::array<int, 4>{0, 0, 90, 255}));
    button->OnLeftReleased();

    int clicks = 0;
    button->AddEventHandler(GUIBase::EventLeftClick, [&] { ++clicks; });
    button->SetDisabled(true);
    button->Update();
    EXPECT_EQ(TextColour(), (std::array<int, 4>{64, 64, 64, 128}));
    // A disabled button ignores the whole sequence: no click, no touched state, and IsMouseOver
    // stays false.
    button->OnMouseEnter();
    button->OnLeftPressed(20, 20);
    button->OnLeftReleased();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->GetCurrentCondition(), ButtonBase::Disabled);
    EXPECT_FALSE(button->IsMouseOver());
}

TEST_F(TextButtons, WithoutColourBackgroundOnlyTheTextShows)
{
    button->SetUseColorBackground(false);
    button->Update();
    EXPECT_FALSE(button->GetBackground()->GetGraphicObject()->IsVisible());
    // The border goes with the colour background: turning that off hides the edges although
    // SetUseBorder was not called.
    for (int edge = 0; edge < 4; ++edge)
        EXPECT_FALSE(button->GetBorder(edge)->GetGraphicObject()->IsVisible());
    EXPECT_NE(button->GetTextPart()->GetTextObject(), nullptr);
}

TEST_F(TextButtons, AFontWithoutHeightDrawsNoText)
{
    button->SetFont(0, 0, "Arial", ".");
    // A font height of 0 is not an error: Update still succeeds and only the text object is left
    // out.
    EXPECT_TRUE(button->Update());
    EXPECT_EQ(button->GetTextPart()->GetTextObject(), nullptr);
    EXPECT_TRUE(button->GetBackground()->GetGraphicObject()->IsVisible());
}

TEST_F(TextButtons, VertexColoursColourTheBackgroundByState)
{
    button->SetUseVertexColor(true);
    button->SetStateVertexColor(ButtonBase::UpTouched, 0.2f, 0.4f, 0.6f, 1.0f);
    // Entering moves the button to UpTouched, whose own colour then replaces the one from
    // SetBackgroundColor.
    button->OnMouseEnter();
    ExpectColour(Colour(button->GetBackground()), {0.2f, 0.4f, 0.6f, 1.0f});
}
