/*
 * Exercises the behaviour widgets share, using a picture inside a child layer of an 800 x 600
 * root. Input is fed straight into the widget's On... methods, without the router, so a test must
 * call OnMouseEnter itself when it needs a hover. Handlers recorded per event number turn each
 * sequence into a string, which checks both which events fired and their order. The focused
 * widget, the last click position and the last key are static, shared by all widgets.
 */
#include "game/gui/GUIBase.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The parent is offset by 100 and lower than the screen, so a conversion against the wrong one of
// the two gives a different number.
class WidgetBase : public guitest::WidgetTest
{
protected:
    // A child layer of 800 x 400 at (0, 100) of the root, with one picture in it.
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
        parent = root->CreateChildLayer(u"parent");
        parent->SetPixelPosition(0, 100);
        parent->SetPixelSize(800, 400);
        widget = parent->CreatePicture(u"w");
    }

    // Records every event of the widget as "<number>" (plain) or "<number>s" (with sender).
    void Record(GUIBase* target)
    {
        // One plain and one sender handler per event, so a single firing of event 2 reads "2 2s".
        // The sender handler is added first, yet it is recorded second.
        for (int32_t event = 0; event < GUIBase::kEventCount; ++event)
        {
            target->AddEventHandlerWithSender(event,
                                              [this, event](GUIBase* sender)
                                              {
                                                  EXPECT_NE(sender, nullptr);
                                                  events.push_back(std::to_string(event) + "s");
                                              });
            target->AddEventHandler(event,
                                    [this, event] { events.push_back(std::to_string(event)); });
        }
    }
    // Empties the record as it reads it, so each comparison covers only what happened since the
    // previous call.
    std::string Events()
    {
        std::string all;
        for (const std::string& e : events)
            all += (all.empty() ? "" : " ") + e;
        events.clear();
        return all;
    }

    Layer* root = nullptr;
    Layer* parent = nullptr;
    Picture* widget = nullptr;
    std::vector<std::string> events;
};
} // namespace

TEST_F(WidgetBase, CoordinatesConvertBothWaysThroughTheParent)
{
    widget->SetPosition(0.25f, 0.5f);
    int16_t px, py;
    widget->GetPixelPosition(px, py);
    EXPECT_EQ(px, 200);
    EXPECT_EQ(py, 200);

    widget->SetPixelPosition(200, 10);
    float x, y;
    widget->GetPosition(x, y);
    // Reading back takes half a pixel off: 199.5 / 800 = 0.249375. Setting that value again must
    // land on pixel 200, so a read and write cycle does not make the widget drift.
    EXPECT_FLOAT_EQ(x, 0.249375f);
    widget->SetPosition(x, y);
    widget->GetPixelPosition(px, py);
    EXPECT_EQ(px, 200);
    EXPECT_EQ(py, 10);

    // Never stored larger than the parent; the next relative query makes it the parent's width.
    widget->SetPixelSize(1000, 100);
    widget->GetSize(x, y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    // This one measures against the screen, not the parent: the same 100 pixels are 0.25 of the
    // parent's 400 but 100 / 600 here.
    widget->GetRelativeSizeFromPixels(x, y);
    uint16_t w, h;
    widget->GetPixelSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 100.0f / 600.0f);

    // Screen position through the parent chain, and the relative screen position.
    widget->SetPixelPosition(40, 30);
    widget->GetAbsolutePixelPosition(px, py);
    EXPECT_EQ(px, 40);
    // The parent's 100 plus the widget's own 30.
    EXPECT_EQ(py, 130);
    widget->GetRelativePositionFromPixels(x, y);
    EXPECT_FLOAT_EQ(x, 40.0f / 800.0f);
    EXPECT_FLOAT_EQ(y, 130.0f / 600.0f);

    // Edges count.
    widget->SetPixelSize(10, 20);
    // The far edges are 40 + 10 = 50 and 130 + 20 = 150, and both still hit.
    EXPECT_TRUE(widget->IsInside(40, 130));
    EXPECT_TRUE(widget->IsInside(50, 150));
    EXPECT_FALSE(widget->IsInside(51, 150));
    EXPECT_FALSE(widget->IsInside(50, 151));
    EXPECT_FALSE(widget->IsInside(39, 140));
}

TEST_F(WidgetBase, RootWidgetsConvertAgainstTheScreenAndEmptyParentsGiveZero)
{
    Layer* other = GUI().GetLayers().CreateWidget(u"other", nullptr);
    other->SetSize(0.5f, 0.25f);
    uint16_t w, h;
    other->GetPixelSize(w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 150);

    // A parent without extent: relative values of 0, no division by zero.
    parent->SetPixelSize(0, 0);
    widget->SetPixelPosition(30, 40);
    widget->SetPixelSize(50, 60);
    float x, y;
    widget->GetPosition(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    widget->GetSize(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    widget->GetRelativeTextureSize(x, y);
    EXPECT_EQ(x, 0.0f);

    // Damaged relative values never overflow the pixel types.
    widget->SetPosition(1e30f, -1e30f);
    int16_t px, py;
    // With an extent again, 1e30 times 800 goes far beyond 16 bits and must stop at the limits of
    // int16_t instead of wrapping.
    parent->SetPixelSize(800, 400);
    widget->SetPosition(1e30f, -1e30f);
    widget->GetPixelPosition(px, py);
    EXPECT_EQ(px, 32767);
    EXPECT_EQ(py, -32768);
}

TEST_F(WidgetBase, VisibilityFollowsTheParentsAndMarksTheChange)
{
    EXPECT_TRUE(widget->IsVisibleInHierarchy());
    EXPECT_FALSE(widget->IsVisibilityChanged());
    parent->SetVisible(false);
    // The widget's own flag is untouched by its parent; only the query through the hierarchy sees
    // the parent hidden.
    EXPECT_TRUE(widget->IsVisible());
    EXPECT_FALSE(widget->IsVisibleInHierarchy());
    EXPECT_TRUE(widget->IsVisibilityChanged());
    parent->SetVisible(true);
    EXPECT_TRUE(widget->IsVisibleInHierarchy());
    EXPECT_TRUE(widget->IsVisibilityChanged()); // sticky until a drawing widget clears it
    widget->ClearVisibilityChanged();
    // The root is two levels up, so the query has to climb the whole chain, not just ask the
    // direct parent.
    root->SetVisible(false);
    EXPECT_FALSE(widget->IsVisibleInHierarchy());

    // A hovered widget that disappears loses its hover flag in the update, without event.
    root->SetVisible(true);
    Record(widget);
    widget->OnMouseEnter();
    EXPECT_EQ(Events(), "0 0s");
    root->SetVisible(false);
    widget->Update();
    EXPECT_FALSE(widget->IsMouseOver());
    EXPECT_EQ(Events(), "");
}

TEST_F(WidgetBase, EventsRunPlainHandlersFirstAndRefuseNumbersOutOfRange)
{
    std::string order;
    widget->AddEventHandlerWithSender(14, [&](GUIBase* s) { order += s == widget ? "S1" : "?"; });
    widget->AddEventHandler(14, [&] { order += "P1"; });
    widget->AddEventHandlerWithSender(14, [&](GUIBase*) { order += "S2"; });
    widget->AddEventHandler(14, [&] { order += "P2"; });
    // Confirming fires event 14. Within each kind the handlers keep the order in which they were
    // added.
    widget->OnConfirm();
    EXPECT_EQ(order, "P1P2S1S2");

    guitest::ResetLogs();
    // Valid numbers run from 0 to 17. Both adding and firing a bad one must leave the handlers
    // alone; the logs were reset so that the messages found below come from this loop.
    for (int32_t bad : {-1, 18, 1000})
    {
        widget->AddEventHandler(bad, [&] { order += "bad"; });
        widget->AddEventHandlerWithSender(bad, [&](GUIBase*) { order += "bad"; });
        widget->FireEvent(bad);
    }
    EXPECT_EQ(order, "P1P2S1S2");
    EXPECT_NE(guitest::LogText("console.log").find("Widget event 18 ignored"), std::string::npos);
    EXPECT_NE(guitest::LogText("console.log").find("Widget event -1 ignored"), std::string::npos);
}

TEST_F(WidgetBase, AClickIsAReleaseOverThePressedWidget)
{
    Record(widget);
    widget->OnMouseEnter();
    widget->OnLeftPressed(5, 6);
    EXPECT_TRUE(widget->IsLeftPressed());
    widget->OnLeftReleased();
    // Entering fires 0, the press fires 16 for the focus and then 2, and the release over the
    // widget fires 5.
    EXPECT_EQ(Events(), "0 0s 16 16s 2 2s 5 5s");
    int16_t x, y;
    GUIBase::GetLastClickPosition(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);

    // Pressed, left, released: no click.
    widget->OnLeftPressed(1, 1);
    widget->OnMouseLeave();
    widget->OnLeftReleased();
    // Event 16 comes with this press too, although the widget did not lose the focus in between.
    EXPECT_EQ(Events(), "16 16s 2 2s 1 1s");

    // A release without a press is no click either; right and middle clicks likewise.
    widget->OnMouseEnter();
    widget->OnLeftReleased();
    widget->OnRightPressed(3, 4);
    widget->OnRightReleased();
    widget->OnMiddlePressed(7, 8);
    widget->OnMiddleReleased();
    // The left release adds nothing. Right and middle presses fire no 16, so they do not take the
    // focus the way a left press does.
    EXPECT_EQ(Events(), "0 0s 4 4s 7 7s 3 3s 6 6s");
    GUIBase::GetLastClickPosition(x, y);
    EXPECT_EQ(x, 7);
}

TEST_F(WidgetBase, OneFocusAndKeysOnlyForTheFocusedWidget)
{
    Picture* other = parent->CreatePicture(u"other");
    Record(widget);
    widget->OnLeftPressed(0, 0);
    EXPECT_TRUE(widget->HasFocus());
    EXPECT_EQ(Events(), "16 16s 2 2s");
    other->OnLeftPressed(0, 0);
    EXPECT_EQ(GUIBase::GetFocusedWidget(), other);
    EXPECT_FALSE(widget->HasFocus());
    EXPECT_EQ(Events(), ""); // the widget losing it is not told

    widget->SetFocus(false); // not focused: nothing
    EXPECT_EQ(GUIBase::GetFocusedWidget(), other);
    // The key is remembered for GetLastKeyChar even though this widget lacks the focus and fires
    // nothing.
    widget->OnKeyChar(u'a', false);
    EXPECT_EQ(Events(), "");
    std::u16string key;
    bool isCode = true;
    GUIBase::GetLastKeyChar(key, isCode);
    EXPECT_EQ(key, u"a");
    EXPECT_FALSE(isCode);

    widget->SetFocus(true);
    widget->OnKeyChar(13, true);
    widget->SetFocus(false);
    EXPECT_EQ(Events(), "16 16s 13 13s 17 17s");
    EXPECT_EQ(GUIBase::GetFocusedWidget(), nullptr);

    // A deleted widget gives the focus up.
    other->SetFocus(true);
    parent->RemoveWidget(other);
    // The focus is a static pointer, so it has to be cleared when the widget is deleted or it
    // would dangle.
    GUI().DeleteQueuedWidgets();
    EXPECT_EQ(GUIBase::GetFocusedWidget(), nullptr);
}

TEST_F(WidgetBase, DraggingAMoveableWidgetKeepsItInsideItsParent)
{
    widget->SetPixelSize(100, 50);
    widget->SetPixelPosition(300, 100);
    Record(widget);
    // Not moveable: only event 8.
    widget->OnLeftPressed(310, 210);
    widget->OnMouseMove(320, 220);
    // No 5 follows, because the pointer never entered the widget.
    widget->OnLeftReleased();
    EXPECT_EQ(Events(), "16 16s 2 2s 8 8s");

    widget->SetMoveable(true);
    widget->OnMouseEnter();
    widget->OnLeftPressed(310, 210);
    EXPECT_TRUE(widget->IsDragging());
    // The pointer moved by +20 and -10 since the press, so the widget goes from (300, 100) to
    // (320, 90).
    widget->OnMouseMove(330, 200);
    int16_t x, y;
    widget->GetPixelPosition(x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 90);
    widget->OnMouseMove(-5000, 200);
    widget->GetPixelPosition(x, y);
    EXPECT_EQ(x, 0);
    widget->OnMouseMove(5000, 5000);
    widget->GetPixelPosition(x, y);
    // The far limits are the parent's size less the widget's: 800 - 100 = 700 and 400 - 50 = 350.
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 350);
    // Each drag move fires 12 before the ordinary move event 8, including moves that were cut
    // short at an edge.
    EXPECT_EQ(Events(), "0 0s 16 16s 2 2s 12 12s 8 8s 12 12s 8 8s 12 12s 8 8s");

    // While dragging the leave is ignored and the release still clicks.
    widget->OnMouseLeave();
    EXPECT_TRUE(widget->IsDragging());
    widget->OnLeftReleased();
    EXPECT_FALSE(widget->IsDragging());
    EXPECT_EQ(Events(), "5 5s");

    // Larger than its parent: to 0.
    widget->SetPixelSize(900, 50);
    widget->OnLeftPressed(0, 0);
    widget->OnMouseMove(50, 0);
    widget->GetPixelPosition(x, y);
    EXPECT_EQ(x, 0);
}
