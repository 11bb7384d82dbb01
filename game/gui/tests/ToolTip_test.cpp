#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/ToolTip.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/shell/TimerImpl.h"

#include <gtest/gtest.h>

#include <optional>

TEST(ToolTipPlacement, BesideThePointerAndInsideTheScreen)
{
    struct Case
    {
        int32_t w0, h0, px, py;
        int32_t x, y, w, h;
    };
    // Screen 800 x 600, offsets 16.
    const Case cases[] = {
        {98, 18, 100, 100, 115, 115, 100, 20}, // right below the pointer
        {98, 18, 700, 100, 583, 115, 100, 20}, // right edge: its right edge 17 left of it
        {98, 18, 685, 100, 700, 115, 100, 20}, // ending exactly at the edge stays
        {98, 18, 686, 100, 569, 115, 100, 20}, // one pixel more flips
        {98, 18, 100, 590, 115, 553, 100, 20}, // bottom edge: above the pointer
        {98, 18, 700, 590, 583, 553, 100, 20}, // both
        {898, 18, 10, 100, 0, 115, 900, 20},   // wider than the screen starts at 0
        {98, 618, 100, 10, 115, 0, 100, 620},  // taller as well
    };
    for (const Case& c : cases)
    {
        int32_t x, y, w, h;
        ToolTip::Place(c.w0, c.h0, c.px, c.py, 16, 16, 800, 600, x, y, w, h);
        EXPECT_EQ(x, c.x) << c.px << "," << c.py;
        EXPECT_EQ(y, c.y) << c.px << "," << c.py;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

namespace
{
class ToolTips : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Layer* root = RootLayer();
        root->SetVisible(true);
        first = root->CreatePicture(u"first");
        first->SetHintText(u"Gehege bauen");
        second = root->CreatePicture(u"second");
        second->SetHintText(u"Weg bauen");
        plain = root->CreatePicture(u"plain");
        tip.emplace("Comic");
        tip->GetText().SetFont(10, 20, "Comic", ".");
    }
    void TearDown() override
    {
        tip.reset();
        WidgetTest::TearDown();
    }
    bool Shown() const { return tip->GetBackground().IsVisible() && tip->GetText().IsVisible(); }
    void Position(int16_t& x, int16_t& y) const { tip->GetBackground().GetPixelPosition(x, y); }

    std::optional<ToolTip> tip;
    Picture* first = nullptr;
    Picture* second = nullptr;
    Picture* plain = nullptr;
};
} // namespace

TEST_F(ToolTips, ShowsTheHintAfterTheDelayBesideThePointer)
{
    EXPECT_FLOAT_EQ(tip->GetDelay(), 0.5f);
    EXPECT_EQ(tip->GetText().GetFontName(), "Comic");
    tip->SetPointerPosition(100, 100);
    tip->SetTarget(first);
    AdvanceTimers(0.4);
    EXPECT_FALSE(Shown());
    AdvanceTimers(0.2);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(tip->GetText().GetSourceText(), u"Gehege bauen");
    int16_t x, y;
    Position(x, y);
    EXPECT_EQ(x, 115);
    EXPECT_EQ(y, 115);
    uint16_t w, h;
    tip->GetBackground().GetPixelSize(w, h);
    EXPECT_EQ(w, 122); // 12 characters of 10 pixels, and the frame
    EXPECT_EQ(h, 22);
    tip->GetText().GetPixelPosition(x, y);
    EXPECT_EQ(x, 116);
    EXPECT_EQ(y, 116);

    // Moving within the widget leaves the tip where it is.
    tip->SetPointerPosition(140, 120);
    AdvanceTimers(0.6);
    Position(x, y);
    EXPECT_EQ(x, 115);
    // A changed hint is laid out again at the pointer on the next move.
    first->SetHintText(u"Zaun");
    tip->SetPointerPosition(150, 130);
    Position(x, y);
    EXPECT_EQ(x, 165);
    EXPECT_EQ(y, 145);
    EXPECT_EQ(tip->GetText().GetSourceText(), u"Zaun");
}

TEST_F(ToolTips, EmptyHintsAndNoTargetHideTheTip)
{
    tip->SetTarget(first);
    AdvanceTimers(0.6);
    ASSERT_TRUE(Shown());
    // The GUI's pointer handling: the old widget is left, then the new one is the target.
    tip->SetTarget(nullptr);
    tip->SetTarget(plain);
    EXPECT_FALSE(Shown());
    AdvanceTimers(0.6);
    EXPECT_FALSE(Shown());
    tip->SetTarget(second);
    AdvanceTimers(0.6);
    EXPECT_TRUE(Shown());
    tip->SetTarget(nullptr);
    EXPECT_FALSE(Shown());
    const size_t timers = TIMER().GetTimerCount();
    tip->SetTarget(first);
    EXPECT_EQ(TIMER().GetTimerCount(), timers + 1);
    tip.reset(); // the pending timer goes with the tip
    EXPECT_EQ(TIMER().GetTimerCount(), timers);
}

TEST_F(ToolTips, SuppressionHidesAtOnceAndALiftDoesNotBringTheSameTipBack)
{
    tip->SetTarget(first);
    AdvanceTimers(0.6);
    ASSERT_TRUE(Shown());
    tip->SetSuppressed(true);
    EXPECT_TRUE(tip->IsSuppressed());
    EXPECT_FALSE(Shown());
    AdvanceTimers(0.6);
    EXPECT_FALSE(Shown());
    tip->SetSuppressed(false);
    AdvanceTimers(0.6);
    EXPECT_FALSE(Shown());
    // A new target shows at once when the suppression is lifted, without the delay.
    tip->SetSuppressed(true);
    tip->SetTarget(second);
    tip->SetSuppressed(false);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(tip->GetText().GetSourceText(), u"Weg bauen");
}

TEST_F(ToolTips, OffsetAndDelayTakeEffectWithTheNextTarget)
{
    tip->SetOffset(4, 8);
    tip->SetDelay(2.0f);
    tip->SetPointerPosition(100, 100);
    tip->SetTarget(first);
    AdvanceTimers(1.0);
    EXPECT_FALSE(Shown());
    AdvanceTimers(1.1);
    ASSERT_TRUE(Shown());
    int16_t x, y;
    Position(x, y);
    EXPECT_EQ(x, 103);
    EXPECT_EQ(y, 107);
}
