// An open dialog as a layer of the GUI: the mouse on its widgets acts on the dialog window as a
// user would, and the widgets show the window's state again afterwards.
#include "game/devtools/DialogLayer.h"
#include "game/devtools/ColorChooser.h"
#include "game/gui/GUIMessageBoxBase.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/hud/tests/MenuLayoutFixture.h"
#include "platform/win32/Dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace
{
// kFirst and kSecond are adjacent because CheckRadioButton takes the group as a range of ids; the
// range 7 to 8 covers both radio buttons and nothing else.
constexpr int32_t kLevel = 5, kLevelText = 6, kFirst = 7, kSecond = 8, kOk = 9;

// Each test gets a real dialog window and a layer built over it. Procedure plays the part of a
// tuning dialog: it sets the controls up, answers the notifications and logs every message in
// received, so a test can act on a widget and then check the message, the window and the widget.
class DialogLayers : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The frame and the label have the id -1 because no test looks them up; the other controls
        // are found by id in the window as well as in the layer.
        static const DialogTemplate dialog{
            900,
            u"Test",
            {{-1, ControlKind::Frame, u"Values"},
             {-1, ControlKind::Static, u"Level:"},
             {kLevel, ControlKind::Trackbar},
             {kLevelText, ControlKind::NumberField},
             {kFirst, ControlKind::RadioButton, u"First", true},
             {kSecond, ControlKind::RadioButton, u"Second"},
             {kOk, ControlKind::PushButton, u"OK", true, true}}};
        // The callback captures this, so the window must not outlive the fixture; TearDown ends it
        // in time.
        window = CreateDialogWindow(dialog, nullptr,
                                    [this](DialogWindow& w, uint32_t message, WPARAM wParam, LPARAM)
                                    { return Procedure(w, message, wParam); });
        ASSERT_TRUE(window);
        // The layer is built on a reference to the window, which must therefore exist first and go
        // last.
        layer = std::make_unique<DialogLayer>(*window);
        ASSERT_TRUE(layer->Build(100, 50));
        // Setting up has already sent messages such as WM_INITDIALOG; dropping them leaves only
        // what the test itself causes.
        received.clear();
    }
    void TearDown() override
    {
        // Layer before window, since the layer refers to the window. After the OK test the layer
        // is already null, and resetting it again does nothing.
        layer.reset();
        window.reset();
        WidgetTest::TearDown();
    }

    intptr_t Procedure(DialogWindow& w, uint32_t message, WPARAM wParam)
    {
        // Logged before it is handled, so even the command that ends the dialog and drops the
        // layer can be found afterwards.
        received.emplace_back(message, wParam);
        switch (message)
        {
        case WM_INITDIALOG:
            // The range 0 to 200 and the position 50 are what the first test expects to read back
            // from the scroll bar.
            w.SetTrackbarRange(kLevel, 0, 200, false);
            w.SetTrackbarPos(kLevel, 50, false);
            w.CheckRadioButton(kFirst, kSecond, kFirst);
            return 1;
        case WM_NOTIFY:
            // The number follows the trackbar only through this answer, so a correct text on the
            // layer proves both that the notification arrived and that the widgets were refreshed
            // after it.
            w.SetItemNumber(kLevelText, static_cast<uint32_t>(w.GetTrackbarPos(kLevel)));
            return 1;
        case WM_COMMAND:
            // OK ends the dialog, and its owner drops the layer at once.
            if ((wParam & 0xFFFF) == kOk)
            {
                // This runs inside the click on a widget of the very layer that is dropped on the
                // next line, so the delivery of the click must cope with its own layer going away.
                w.End(1);
                layer.reset();
            }
            return 1;
        default:
            return 0;
        }
    }
    // Compares the whole wParam. For WM_COMMAND the high word is the notification code, which is 0
    // for a button click, so the bare control id matches.
    bool Received(uint32_t message, WPARAM wParam) const
    {
        for (const auto& [m, w] : received)
            if (m == message && w == wParam)
                return true;
        return false;
    }
    // Plays a full click three pixels inside the widget's top left corner: the GUI's mouse
    // position first, then enter, press and release. The release may destroy the widget, so
    // nothing touches it afterwards. A null widget ends only this helper, not the calling test.
    static void ClickOn(GUIBase* widget)
    {
        ASSERT_NE(widget, nullptr);
        int16_t x, y;
        widget->GetAbsolutePixelPosition(x, y);
        GUI().SetMousePosition(static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 3));
        widget->OnMouseEnter();
        widget->OnLeftPressed(static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 3));
        widget->OnLeftReleased();
    }

    std::unique_ptr<DialogWindow> window;
    std::unique_ptr<DialogLayer> layer;
    std::vector<std::pair<uint32_t, WPARAM>> received;
};
} // namespace

TEST_F(DialogLayers, TheWidgetsShowTheDialogsState)
{
    ScrollBar* bar = layer->GetTrackbar(kLevel);
    ASSERT_NE(bar, nullptr);
    // Starting at -1 makes sure the 0 checked below was really written by GetThumbRange.
    int32_t minimum = -1, maximum = -1;
    bar->GetThumbRange(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 200);
    EXPECT_EQ(bar->GetThumbPos(), 50);
    ASSERT_NE(layer->GetButton(kFirst), nullptr);
    EXPECT_TRUE(layer->GetButton(kFirst)->IsChecked());
    EXPECT_FALSE(layer->GetButton(kSecond)->IsChecked());
    EXPECT_EQ(layer->GetLayer()->GetCaptionText(), u"Test");
    EXPECT_TRUE(layer->GetLayer()->IsVisible());
}

TEST_F(DialogLayers, DraggingATrackbarDeliversTheTrackbarNotification)
{
    ScrollBar* bar = layer->GetTrackbar(kLevel);
    ASSERT_NE(bar, nullptr);
    GUIBase* thumb = bar->GetPart(ScrollBar::PartThumb);
    ASSERT_NE(thumb, nullptr);
    int16_t x, y;
    thumb->GetAbsolutePixelPosition(x, y);
    thumb->OnMouseEnter();
    // The thumb is gripped 4 pixels from its left edge and pulled to 64, a drag of 60 pixels to
    // the right.
    thumb->OnLeftPressed(static_cast<int16_t>(x + 4), static_cast<int16_t>(y + 4));
    GUI().SetMousePosition(static_cast<int16_t>(x + 64), static_cast<int16_t>(y + 4));
    thumb->OnMouseMove(static_cast<int16_t>(x + 64), static_cast<int16_t>(y + 4));
    thumb->OnLeftReleased();

    EXPECT_TRUE(Received(WM_NOTIFY, kLevel));
    const int32_t position = window->GetTrackbarPos(kLevel);
    // How many units 60 pixels are worth depends on the length of the bar, so only the direction
    // is checked here; the next line demands that window and widget agree exactly.
    EXPECT_GT(position, 50);
    EXPECT_EQ(position, bar->GetThumbPos());
    // The procedure's answer is on the layer at once.
    const std::string digits = std::to_string(position);
    // Decimal digits are plain ASCII, so widening them one by one gives the right UTF-16 text.
    EXPECT_EQ(layer->GetText(kLevelText)->GetSourceText(),
              std::u16string(digits.begin(), digits.end()));
}

TEST_F(DialogLayers, ButtonsAndTheExitButtonActOnTheWindow)
{
    ClickOn(layer->GetButton(kSecond));
    EXPECT_TRUE(Received(WM_COMMAND, kSecond));
    EXPECT_TRUE(window->IsButtonChecked(kSecond));
    // The layer must show the change on both radio buttons, although only the second was clicked.
    EXPECT_TRUE(layer->GetButton(kSecond)->IsChecked());
    EXPECT_FALSE(layer->GetButton(kFirst)->IsChecked());

    // The close box speaks to the window as a system command, not as a button. Procedure answers 0
    // to it, and the test asks only whether it arrived.
    ClickOn(layer->GetLayer()->GetExitButton());
    EXPECT_TRUE(Received(WM_SYSCOMMAND, SC_CLOSE));
}

TEST_F(DialogLayers, AButtonThatEndsTheDialogLeavesNothingBehind)
{
    // As the registry keeps it (a virtual base cannot be reached once the layer is gone).
    const GUIBase* shown = layer->GetLayer();
    ClickOn(layer->GetButton(kOk));
    EXPECT_TRUE(Received(WM_COMMAND, kOk));
    EXPECT_TRUE(window->IsEnded());
    // Procedure reset the pointer during the click, so it is null before ClickOn returns.
    EXPECT_EQ(layer, nullptr);
    // The layer is queued out of the GUI.
    GUI().DeleteQueuedWidgets();
    EXPECT_FALSE(GUI().GetLayers().Contains(shown));
}

// The colour chooser: a modal layer (a shade in front of everything else takes the clicks
// outside it) with three sliders from the initial colour, OK and Cancel; the GUI's modal loop
// runs until one of them or the close box ends it, and the chooser is gone afterwards.
TEST_F(DialogLayers, TheColourChooserIsAModalLayerWithThreeSlidersOkAndCancel)
{
    // From here on ChooseColor is served by the chooser layer; the removal at the end of the test
    // undoes this for the tests that follow.
    devtools::InstallColorChooser();
    using Act = void (*)(DialogLayer&);
    struct Case
    {
        const char* what;
        Act act;
        // Empty when the chooser is left without OK, which keeps a cancelled choice apart from any
        // real colour, black included.
        std::optional<uint32_t> expected;
    };
    const Case cases[] = {
        {"red to 200, OK",
         [](DialogLayer& chooser)
         {
             ScrollBar* red = chooser.GetTrackbar(devtools::kChooserRed);
             red->SetThumbPos(200);
             // The test moves the thumb by code and then fires the moved event itself, which is
             // what the value text and the swatch react to.
             red->FireEvent(GUIBase::EventMoved);
             EXPECT_EQ(chooser.GetText(devtools::kChooserRedValue)->GetSourceText(), u"200");
             // The swatch shows the new colour at once.
             float r = 0, g = 0, b = 0, a = 0;
             ASSERT_NE(chooser.GetSwatch(devtools::kChooserSwatch), nullptr);
             chooser.GetSwatch(devtools::kChooserSwatch)->GetBackgroundColor(r, g, b, a);
             EXPECT_FLOAT_EQ(r, 200.0f / 255.0f);
             EXPECT_FLOAT_EQ(g, 32.0f / 255.0f);
             EXPECT_FLOAT_EQ(b, 16.0f / 255.0f);
             // OK returns the initial 0x00102030 with its low byte, red, replaced by 200 (0xC8):
             // 0x001020C8. Green and blue stay as they were.
             ClickOn(chooser.GetButton(devtools::kChooserOk));
         },
         0x00102000u | 200u},
        {"Cancel", [](DialogLayer& chooser) { ClickOn(chooser.GetButton(devtools::kChooserCancel)); },
         std::nullopt},
        {"close box",
         [](DialogLayer& chooser) { ClickOn(chooser.GetLayer()->GetExitButton()); },
         std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int passes = 0;
        // As the registry keeps them (a virtual base cannot be reached once a layer is gone).
        const GUIBase* shade = nullptr;
        const GUIBase* shown = nullptr;
        // ChooseColor blocks in the modal loop, so the test does its work from this pass, which
        // the loop calls. The lambda holds references to locals of this iteration and must not be
        // called once they are gone.
        GUIMessageBoxBase::SetModalPass(
            [&](bool&)
            {
                DialogLayer* chooser = devtools::OpenColorChooserLayer();
                // Without this way out a chooser that fails to open or to end would keep the loop
                // running and hang the test.
                if (++passes > 3 || !chooser)
                {
                    ADD_FAILURE() << "the chooser did not end";
                    GUIMessageBoxBase::EndModal();
                    return;
                }
                // The action is done once. A second or third pass just waits, and the count
                // checked after the loop then reports that the chooser ended late.
                if (passes > 1)
                    return;
                shade = chooser->GetShade();
                shown = chooser->GetLayer();
                ASSERT_NE(shade, nullptr);
                // The initial colour on the sliders (red in the low byte).
                EXPECT_EQ(chooser->GetTrackbar(devtools::kChooserRed)->GetThumbPos(), 0x30);
                EXPECT_EQ(chooser->GetTrackbar(devtools::kChooserGreen)->GetThumbPos(), 0x20);
                EXPECT_EQ(chooser->GetTrackbar(devtools::kChooserBlue)->GetThumbPos(), 0x10);
                // The swatch shows the initial colour over the layer's background from the
                // first frame on.
                TextButton* swatch = chooser->GetSwatch(devtools::kChooserSwatch);
                ASSERT_NE(swatch, nullptr);
                float r = 0, g = 0, b = 0, a = 0;
                swatch->GetBackgroundColor(r, g, b, a);
                EXPECT_FLOAT_EQ(r, 0x30 / 255.0f);
                // A higher draw index means drawn later, thus on top. The background must itself
                // be in the draw list, or the comparison would mean nothing.
                const ptrdiff_t back = hudtest::DrawIndex(chooser->GetLayer()->GetBackground());
                ASSERT_GE(back, 0);
                EXPECT_GT(hudtest::DrawIndex(swatch->GetBackground()), back);
                // The dialog behind cannot be reached; the chooser itself can.
                int16_t x, y;
                // The point lies on the OK button of the dialog behind, yet the hit test must give
                // the shade.
                layer->GetButton(kOk)->GetAbsolutePixelPosition(x, y);
                EXPECT_EQ(GUI().GetLayers().HitTest(static_cast<int16_t>(x + 3),
                                                    static_cast<int16_t>(y + 3)),
                          shade);
                chooser->GetButton(devtools::kChooserOk)->GetAbsolutePixelPosition(x, y);
                EXPECT_EQ(GUI().GetLayers().HitTest(static_cast<int16_t>(x + 3),
                                                    static_cast<int16_t>(y + 3)),
                          chooser->GetButton(devtools::kChooserOk));
                // Comes last because it ends the chooser; the pointer is not used after it.
                c.act(*chooser);
            });
        uint32_t custom[16] = {};
        // Returns only when the loop has ended, so the checks below see the state after closing.
        EXPECT_EQ(ChooseColor(nullptr, 0x00102030u, custom), c.expected);
        EXPECT_EQ(passes, 1);
        EXPECT_EQ(devtools::OpenColorChooser(), nullptr);
        // The layers are only queued for deletion when the chooser closes; the registry is checked
        // once the queue has been worked off.
        GUI().DeleteQueuedWidgets();
        EXPECT_FALSE(GUI().GetLayers().Contains(shade));
        EXPECT_FALSE(GUI().GetLayers().Contains(shown));
    }
    // The last pass refers to loop variables that no longer exist, so it must be taken out.
    GUIMessageBoxBase::SetModalPass(nullptr);
    devtools::RemoveColorChooser();
}
