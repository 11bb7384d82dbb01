/*
 * Covers a scroll bar made of two arrows, a track and a thumb, mostly on a horizontal bar of 200 x
 * 16 at (100, 50). Settings are stored first, and Update then places the parts and enables or
 * disables them. Input goes to the parts, which change the position and fire the bar's EventMoved;
 * the fixture counts these calls, since the tests care about when it fires and when it does not.
 * Page clicks and drags read the pointer from the GUI, so it is set before them.
 */
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class ScrollBars : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
        bar = root->CreateScrollBar(u"list");
        bar->SetUseColorBackground(true);
        bar->SetAdjustment(0);
        bar->SetPixelPosition(100, 50);
        bar->SetPixelSize(200, 16);
        bar->SetThumbRange(0, 100);
        bar->AddEventHandler(GUIBase::EventMoved, [this] { ++moved; });
        // The parts are fetched right after this in the tests, so a failed Update ends the test
        // here instead of at a null pointer.
        ASSERT_TRUE(bar->Update());
    }
    GUIBase* Part(int32_t part) const { return bar->GetPart(part); }
    int16_t X(int32_t part) const
    {
        int16_t x, y;
        Part(part)->GetPixelPosition(x, y);
        // Parts are measured from the bar's own corner, so the bar's x of 100 is not included.
        return x;
    }
    Layer* root = nullptr;
    ScrollBar* bar = nullptr;
    int moved = 0;
};
} // namespace

TEST_F(ScrollBars, TextButtonPartsArePlacedForBothOrientations)
{
    auto* left = dynamic_cast<TextButton*>(bar->GetPart(ScrollBar::PartLeft));
    auto* right = dynamic_cast<TextButton*>(bar->GetPart(ScrollBar::PartRight));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->GetName(), u"listleft");
    EXPECT_EQ(bar->GetPart(ScrollBar::PartThumb)->GetName(), u"listthumb");
    EXPECT_EQ(left->GetSourceText(), u"<");
    EXPECT_EQ(right->GetSourceText(), u">");
    EXPECT_FALSE(dynamic_cast<TextButton*>(bar->GetPart(ScrollBar::PartBack))->GetUseBorder());
    uint16_t w, h;
    bar->GetPart(ScrollBar::PartThumb)->GetPixelSize(w, h);
    // The thumb is as long as the bar is thick, 16, just like the arrows.
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(X(ScrollBar::PartRight), 184);
    // At position 0 the thumb starts directly behind the left arrow.
    EXPECT_EQ(X(ScrollBar::PartThumb), 16);

    bar->SetThumbPos(50);
    bar->Update();
    EXPECT_EQ(X(ScrollBar::PartThumb), 92); // 16 + 76 of the free 152

    // Any adjustment but 0 is vertical.
    bar->SetAdjustment(7);
    bar->SetPixelSize(16, 200);
    bar->Update();
    // The parts are kept when the orientation changes and only get new texts, so the pointers
    // fetched above still hold.
    EXPECT_EQ(left->GetSourceText(), u"^");
    EXPECT_EQ(right->GetSourceText(), u"v");
    int16_t x, y;
    right->GetPixelPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 184);
    bar->GetPart(ScrollBar::PartThumb)->GetPixelPosition(x, y);
    // The free length is the same 152 as before, so position 50 gives 92 again, now along y.
    EXPECT_EQ(y, 92);
}

TEST_F(ScrollBars, PartsAreEnabledByThePosition)
{
    struct
    {
        int32_t minimum, maximum, position;
        // These are the expected states. An arrow is disabled when its end is reached, the thumb
        // only when the range is empty.
        bool left, right, thumb; // disabled
    } cases[] = {
        {0, 100, 0, true, false, false},
        {0, 100, 100, false, true, false},
        {0, 100, 40, false, false, false},
        {5, 5, 5, true, true, true},
    };
    for (auto c : cases)
    {
        bar->SetThumbRange(c.minimum, c.maximum);
        bar->SetThumbPos(c.position);
        bar->Update();
        EXPECT_EQ(bar->GetPart(ScrollBar::PartLeft)->IsDisabled(), c.left) << c.position;
        EXPECT_EQ(bar->GetPart(ScrollBar::PartRight)->IsDisabled(), c.right) << c.position;
        EXPECT_EQ(bar->GetPart(ScrollBar::PartThumb)->IsDisabled(), c.thumb) << c.position;
    }
    EXPECT_EQ(X(ScrollBar::PartThumb), 16); // an empty range sits at the start
    bar->SetThumbRange(0, 100);
    // A disabled bar disables its parts too, whatever the position would allow.
    bar->SetDisabled(true);
    bar->Update();
    EXPECT_TRUE(bar->GetPart(ScrollBar::PartRight)->IsDisabled());
    EXPECT_TRUE(bar->GetPart(ScrollBar::PartThumb)->IsDisabled());
    // Setting range and position from code fires no event, however often it is done.
    EXPECT_EQ(moved, 0);
}

TEST_F(ScrollBars, ArrowsStepWithinTheRangeAndFireOnlyOnAChange)
{
    bar->SetThumbRange(0, 20);
    bar->SetArrowStep(7);
    bar->SetThumbPos(18);
    bar->Update();
    GUIBase* right = Part(ScrollBar::PartRight);
    right->OnMouseEnter();
    right->OnLeftPressed(290, 55);
    // 18 + 7 would be 25, so the step is cut to the maximum; it still counts as a change.
    EXPECT_EQ(bar->GetThumbPos(), 20);
    EXPECT_EQ(moved, 1);
    right->OnLeftRepeat(290, 55); // held: repeats
    EXPECT_EQ(bar->GetThumbPos(), 20);
    // Already at the end, the repeat changes nothing and therefore fires nothing.
    EXPECT_EQ(moved, 1);

    GUIBase* left = Part(ScrollBar::PartLeft);
    left->OnMouseEnter();
    left->OnLeftPressed(105, 55);
    left->OnLeftRepeat(105, 55);
    left->OnLeftRepeat(105, 55);
    // The press and two repeats go 20, 13, 6 and then 0 instead of -1. Each one is a change, which
    // brings the count from 1 to 4.
    EXPECT_EQ(bar->GetThumbPos(), 0);
    EXPECT_EQ(moved, 4);

    // With the minimum above the maximum the minimum wins.
    bar->SetThumbRange(10, 5);
    bar->ArrowStepUp();
    // The result is cut to the maximum 5 first and raised to the minimum 10 afterwards; the other
    // way round it would end at 5.
    EXPECT_EQ(bar->GetThumbPos(), 10);
}

TEST_F(ScrollBars, TrackClicksStepAPageTowardsThePointer)
{
    bar->SetPageStep(10);
    bar->SetThumbPos(3);
    bar->Update();
    // The thumb's centre is at x 100 + 16 + 5 + 8; a click before it pages down.
    GUI().SetMousePosition(110, 58);
    bar->PageClick();
    // 3 - 10 is cut to 0. The direction comes from comparing the pointer, x 110, with the thumb's
    // centre at 129.
    EXPECT_EQ(bar->GetThumbPos(), 0);
    EXPECT_EQ(moved, 1);
    bar->PageClick(); // fires again though nothing changed
    EXPECT_EQ(bar->GetThumbPos(), 0);
    EXPECT_EQ(moved, 2);
    GUI().SetMousePosition(280, 58);
    bar->PageClick();
    bar->PageClick();
    // The pointer at 280 lies beyond the thumb both times, so the two clicks add 10 each.
    EXPECT_EQ(bar->GetThumbPos(), 20);
    bar->SetThumbPos(95);
    bar->PageClick();
    // 95 + 10 is cut to 100.
    EXPECT_EQ(bar->GetThumbPos(), 100);

    // Through the track's press event.
    GUI().SetMousePosition(110, 58);
    Part(ScrollBar::PartBack)->OnLeftPressed(110, 58);
    // With the position at 100 the thumb is far right of the pointer, so the press pages down by
    // 10.
    EXPECT_EQ(bar->GetThumbPos(), 90);
}

TEST_F(ScrollBars, DraggingTheThumbFollowsThePointer)
{
    GUIBase* thumb = Part(ScrollBar::PartThumb);
    thumb->OnMouseEnter();
    // 124 is exactly the thumb's centre at position 0, so the drag starts without an offset.
    thumb->OnLeftPressed(124, 58);
    EXPECT_TRUE(thumb->IsDragging());
    // Offset along the free 152 pixels: pointer - (100 + 16 + 8).
    GUI().SetMousePosition(124 + 76, 300);
    thumb->OnMouseMove(124 + 76, 300);
    // 76 of the free 152 pixels is half the range of 100. The pointer's y is far below the bar and
    // plays no part.
    EXPECT_EQ(bar->GetThumbPos(), 50);
    // The drag places the thumb itself; the bar is not updated in between.
    EXPECT_EQ(X(ScrollBar::PartThumb), 92);
    EXPECT_EQ(moved, 1);
    thumb->OnMouseLeave(); // ignored while dragged
    GUI().SetMousePosition(1000, 0);
    thumb->OnMouseMove(1000, 0);
    // A pointer beyond the bar is held at the end of the range instead of being ignored, and the
    // same holds at the other side.
    EXPECT_EQ(bar->GetThumbPos(), 100);
    thumb->OnMouseMove(1000, 0); // no change: no event
    EXPECT_EQ(moved, 2);
    GUI().SetMousePosition(-50, 0);
    thumb->OnMouseMove(-50, 0);
    EXPECT_EQ(bar->GetThumbPos(), 0);
    thumb->OnLeftReleased();
    EXPECT_FALSE(thumb->IsDragging());

    // Without free length the position stays where it is.
    bar->SetPixelSize(40, 16);
    bar->SetThumbPos(30);
    bar->Update();
    thumb->OnMouseEnter();
    thumb->OnLeftPressed(120, 58);
    GUI().SetMousePosition(200, 58);
    thumb->OnMouseMove(200, 58);
    EXPECT_EQ(bar->GetThumbPos(), 30);
}

TEST_F(ScrollBars, ThePositionIsStoredAsGiven)
{
    // The logs are emptied first, so that what is read below can only come from SetThumbPos.
    guitest::ResetLogs();
    bar->SetThumbPos(150);
    // The range ends at 100, but the position is neither cut nor reported; callers that need it in
    // range must clamp it themselves.
    EXPECT_EQ(bar->GetThumbPos(), 150);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(guitest::LogText("console.log") + guitest::LogText("debug.log") +
                  guitest::LogText("error.log"),
              "");
    bar->SetPartHintText(ScrollBar::PartThumb, u"drag me");
    bar->Update();
    // The hint is stored in the bar and read from the part after the Update.
    EXPECT_EQ(Part(ScrollBar::PartThumb)->GetHintText(), u"drag me");
    // Part numbers outside the table are ignored.
    bar->SetPartHintText(4, u"x");
    EXPECT_EQ(bar->GetPartHintText(-1), u"");
    EXPECT_FALSE(bar->SetPartTexture(9, 0, "a", "b"));
    EXPECT_EQ(bar->GetPart(4), nullptr);
}

TEST_F(ScrollBars, TexturedPartsTakeTheirTextureSizes)
{
    textures.Add("arrow", "gui", 16, 16);
    textures.Add("track", "gui", 64, 16);
    textures.Add("knob", "gui", 8, 16);
    ScrollBar* textured = root->CreateScrollBar(u"tex");
    textured->SetAdjustment(0);
    EXPECT_TRUE(textured->SetPartTexture(ScrollBar::PartLeft, 0, "arrow", "gui"));
    EXPECT_TRUE(textured->SetPartTexture(ScrollBar::PartRight, 0, "arrow", "gui"));
    EXPECT_TRUE(textured->SetPartTexture(ScrollBar::PartBack, 0, "track", "gui"));
    EXPECT_TRUE(textured->SetPartTexture(ScrollBar::PartThumb, 0, "knob", "gui"));
    // An empty file name is refused, and the texture set for state 0 stays in use.
    EXPECT_FALSE(textured->SetPartTexture(ScrollBar::PartThumb, 1, "", "gui"));
    textured->Update();
    textured->Update();
    ASSERT_NE(dynamic_cast<GraphicButton*>(textured->GetPart(ScrollBar::PartBack)), nullptr);
    std::string file, folder;
    textured->GetPartTexture(ScrollBar::PartBack, 0, file, folder);
    EXPECT_EQ(file, "track");
    int16_t x, y;
    textured->GetPart(ScrollBar::PartRight)->GetPixelPosition(x, y);
    // The right arrow follows the left arrow and the track: 16 + 64 = 80.
    EXPECT_EQ(x, 80);
    uint16_t w, h;
    textured->GetPixelSize(w, h);
    // The bar was given no size of its own; it takes 16 + 64 + 16 = 96 from its textures, and the
    // thumb adds nothing because it lies on the track.
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 16);

    // Without arrows only the track is arranged and the arrows hide.
    textured->SetArrows(false);
    textured->Update();
    EXPECT_FALSE(textured->GetPart(ScrollBar::PartLeft)->IsVisible());
    textured->GetPart(ScrollBar::PartBack)->GetPixelPosition(x, y);
    // The track moves to the start, into the space of the hidden arrow.
    EXPECT_EQ(x, 0);

    // Placing a part by hand switches the automatic placement off.
    textured->SetPartPosition(ScrollBar::PartThumb, 0.5f, 0.0f);
    EXPECT_FALSE(textured->GetAutoPosition());
}

TEST_F(ScrollBars, TheLayerFindsHitsAndRemovesScrollBars)
{
    EXPECT_EQ(root->FindScrollBar(u"list"), bar);
    // The layer answers with the part and not the bar: x 290 is 190 within the bar, past the right
    // arrow's start at 184.
    EXPECT_EQ(root->HitTestChildren(290, 55), Part(ScrollBar::PartRight));
    // The thumb covers only 16 to 32 at position 0, so 100 within the bar hits the track.
    EXPECT_EQ(root->HitTestChildren(200, 55), Part(ScrollBar::PartBack));
    root->RemoveWidget(bar);
    // The name is gone at once, while the widget itself waits in the queue until GUI().Update().
    EXPECT_EQ(root->FindScrollBar(u"list"), nullptr);
    GUI().Update();
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 0u);
}
