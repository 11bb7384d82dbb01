// The modeless dialog model: a template's controls, the messages a dialog procedure reads in
// their order, radio sets, trackbar ranges, timers, and nothing delivered once ended.
#include "platform/win32/Dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace platform;

// The last true of 20 and 30 marks the first button of a radio set, which gives the sets 20-21 and
// 30-31. The frame's id of -1 is the one a later test expects to be unreachable.
DialogTemplate Sample()
{
    return DialogTemplate{
        900,
        u"Sample",
        {{-1, ControlKind::Frame, u"Frame"},
         {10, ControlKind::Trackbar},
         {11, ControlKind::Static, u"value"},
         {20, ControlKind::RadioButton, u"a", true},
         {21, ControlKind::RadioButton, u"b"},
         {30, ControlKind::RadioButton, u"c", true},
         {31, ControlKind::RadioButton, u"d"},
         {1, ControlKind::PushButton, u"OK", true, true}}};
}

// Keeps each message as text in order of arrival. The procedure it hands out captures this, so a
// recorder has to outlive its dialog; the tests declare it first, and it is therefore destroyed
// last.
struct Recorder
{
    std::vector<std::string> messages;
    DialogProcedure Procedure()
    {
        return [this](DialogWindow&, uint32_t message, WPARAM wParam, LPARAM) -> intptr_t
        {
            // lParam is left out. A click on control 1 is WM_COMMAND, 273, and becomes "273:1".
            messages.push_back(std::to_string(message) + ":" + std::to_string(wParam));
            return 1;
        };
    }
};

TEST(DialogModel, DeliversTheMessagesOfTheUsersActionsInOrder)
{
    Recorder recorder;
    auto dialog = CreateDialogWindow(Sample(), nullptr, recorder.Procedure());
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->IsVisible());
    dialog->ShowWithoutActivating();
    EXPECT_TRUE(dialog->IsVisible());
    // Setting the range adds nothing to the expected list; the one WM_NOTIFY there comes from
    // MoveTrackbar.
    dialog->SetTrackbarRange(10, 0, 50, true);
    dialog->MoveTrackbar(10, 80); // clamped
    EXPECT_EQ(dialog->GetTrackbarPos(10), 50);
    dialog->Click(1);
    dialog->PressCloseBox();
    dialog->SetTimer(0, 25);
    // 10 ms is short of the 25 ms interval, and the next 20 ms bring it to 30, so one WM_TIMER
    // arrives. The 100 ms after KillTimer add none.
    dialog->RunTimers(10);
    dialog->RunTimers(20);
    dialog->KillTimer(0);
    dialog->RunTimers(100);
    // The whole list is compared, so a surplus message from showing the window or from the timer
    // calls fails the test just as a missing one does.
    const std::vector<std::string> expected = {
        std::to_string(WM_INITDIALOG) + ":0", std::to_string(WM_NOTIFY) + ":10",
        std::to_string(WM_COMMAND) + ":1", std::to_string(WM_SYSCOMMAND) + ":" + std::to_string(SC_CLOSE),
        std::to_string(WM_TIMER) + ":0"};
    EXPECT_EQ(recorder.messages, expected);
}

TEST(DialogModel, RadioButtonsSwitchOnlyWithinTheirSet)
{
    Recorder recorder;
    auto dialog = CreateDialogWindow(Sample(), nullptr, recorder.Procedure());
    // Gives each set a starting choice, 20 and 31, so that the clicks below have something to
    // clear or to leave alone.
    dialog->CheckRadioButton(20, 21, 20);
    dialog->CheckRadioButton(30, 31, 31);
    // The click passes no range, unlike CheckRadioButton, so the dialog has to work out for itself
    // that 20 belongs with 21 and that 30 and 31 do not.
    dialog->Click(21);
    EXPECT_FALSE(dialog->IsButtonChecked(20));
    EXPECT_TRUE(dialog->IsButtonChecked(21));
    EXPECT_TRUE(dialog->IsButtonChecked(31)) << "the other set keeps its choice";
    dialog->Click(30);
    EXPECT_TRUE(dialog->IsButtonChecked(30));
    EXPECT_FALSE(dialog->IsButtonChecked(31));
    EXPECT_TRUE(dialog->IsButtonChecked(21));
}

TEST(DialogModel, AnEndedDialogReceivesNothingMore)
{
    Recorder recorder;
    auto dialog = CreateDialogWindow(Sample(), nullptr, recorder.Procedure());
    dialog->ShowWithoutActivating();
    dialog->SetTimer(0, 25);
    // Ending hides the window, keeps 1 as the result and sends WM_DESTROY as the last message.
    dialog->End(1);
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_EQ(dialog->GetResult(), 1);
    EXPECT_EQ(recorder.messages.back(), std::to_string(WM_DESTROY) + ":0");
    // Counted after WM_DESTROY, so that message is included and the calls below must leave the
    // number as it is. The 100 ms would be enough for the 25 ms timer set above.
    const size_t count = recorder.messages.size();
    dialog->MoveTrackbar(10, 5);
    dialog->Click(1);
    dialog->PressCloseBox();
    dialog->RunTimers(100);
    EXPECT_EQ(recorder.messages.size(), count);
}

TEST(DialogModel, TextsNumbersAndUnknownControls)
{
    Recorder recorder;
    // A template without controls gives no window at all.
    EXPECT_EQ(CreateDialogWindow(DialogTemplate{1, u"empty", {}}, nullptr, recorder.Procedure()),
              nullptr);
    auto dialog = CreateDialogWindow(Sample(), nullptr, recorder.Procedure());
    dialog->SetItemNumber(11, 128);
    EXPECT_EQ(dialog->GetItemText(11), u"128");
    // Reading an unknown id gives empty text or 0 rather than a failure.
    EXPECT_EQ(dialog->GetItemText(99), u"");
    dialog->SetTrackbarPos(99, 3, true); // no such control: nothing
    EXPECT_EQ(dialog->GetTrackbarPos(99), 0);
    EXPECT_FALSE(dialog->HasControl(-1)) << "labels are not addressable";
}

TEST(DialogModel, TheColourChooserAnswersFromItsHeadlessSetting)
{
    uint32_t custom[16] = {};
    // The answer outlasts the call that uses it and is shared by the whole process, so each
    // chooser test ends by setting it back to none.
    SetColorChooserAnswer(0x00336699u);
    // The count runs on through the process, so only the difference is compared. The chooser that
    // gives no colour counts as opened too, hence 2.
    const int before = GetColorChooserOpenCount();
    EXPECT_EQ(ChooseColor(nullptr, 0x00FFFFFFu, custom), 0x00336699u);
    EXPECT_EQ(GetColorChooserLastInitial(), 0x00FFFFFFu);
    SetColorChooserAnswer(std::nullopt);
    EXPECT_FALSE(ChooseColor(nullptr, 0, custom).has_value());
    EXPECT_EQ(GetColorChooserOpenCount(), before + 2);
}
TEST(DialogModel, TheChooserSetInPlaceRunsInsteadOfTheHeadlessAnswer)
{
    uint32_t custom[16] = {};
    SetColorChooserAnswer(0x00336699u);
    uint32_t seen = 0;
    // The lambda holds a reference to the local variable seen, so it has to be taken out again
    // before the test returns.
    SetColorChooser([&seen](HWND, uint32_t initial, uint32_t (&)[16]) -> std::optional<uint32_t>
                    {
                        seen = initial;
                        return std::nullopt; // the player cancelled
                    });
    // No value comes back although the headless answer is still 0x00336699, which shows that the
    // chooser was asked instead.
    EXPECT_FALSE(ChooseColor(nullptr, 0x00102030u, custom).has_value());
    EXPECT_EQ(seen, 0x00102030u);
    SetColorChooser(nullptr);
    // With the chooser removed, the answer set at the start holds again.
    EXPECT_EQ(ChooseColor(nullptr, 0, custom), 0x00336699u);
    SetColorChooserAnswer(std::nullopt);
}

// The frame runs the timers of every live window on real time; the rest of a millisecond is
// carried to the next frame; ended and destroyed windows get nothing.
TEST(DialogModel, TheFrameRunsTheTimersOfEveryLiveWindow)
{
    std::vector<std::string> fired;
    const auto procedure = [&fired](const char* name)
    {
        return [&fired, name](DialogWindow&, uint32_t message, WPARAM, LPARAM) -> intptr_t
        {
            if (message == WM_TIMER)
                fired.push_back(name);
            return 1;
        };
    };
    // A starting count keeps the test independent of windows that already exist.
    const size_t before = CountDialogWindows();
    auto a = CreateDialogWindow(Sample(), nullptr, procedure("a"));
    auto b = CreateDialogWindow(Sample(), nullptr, procedure("b"));
    auto ended = CreateDialogWindow(Sample(), nullptr, procedure("ended"));
    EXPECT_EQ(CountDialogWindows(), before + 3);
    a->SetTimer(0, 25);
    b->SetTimer(0, 50);
    ended->SetTimer(0, 25);
    ended->End(0);
    // 12.5 ms twice make the 25 ms of a's timer; 0.4 ms frames alone never reach a millisecond
    // without the carry.
    RunDialogTimers(0.0125);
    EXPECT_TRUE(fired.empty());
    RunDialogTimers(0.0125);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    fired.clear();
    // 63 frames of 0.4 ms add 25.2 ms. That is one more interval for a, while b also has the 25 ms
    // of the two earlier frames and passes its 50.
    for (int i = 0; i < 63; ++i)
        RunDialogTimers(0.0004); // 25.2 ms
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
    b.reset();
    // a and the ended window remain: End does not take a window off the count, destroying it does.
    EXPECT_EQ(CountDialogWindows(), before + 2);
    fired.clear();
    RunDialogTimers(0.025);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
}

// A timer's procedure that destroys its own window and another one: nothing runs on either
// afterwards (the sanitizer build catches a touch of the freed windows).
TEST(DialogModel, ATimerThatDestroysWindowsLeavesNothingBehind)
{
    // Declared before either window is made, because the first procedure captures both pointers by
    // reference.
    std::unique_ptr<DialogWindow> first, second;
    int secondTimers = 0;
    first = CreateDialogWindow(
        Sample(), nullptr,
        [&](DialogWindow&, uint32_t message, WPARAM, LPARAM) -> intptr_t
        {
            if (message == WM_TIMER)
            {
                second.reset();
                // This destroys the window whose procedure is running, so nothing captured may be
                // used after it; only the constant is returned.
                first.reset();
            }
            return 1;
        });
    second = CreateDialogWindow(Sample(), nullptr,
                                [&](DialogWindow&, uint32_t message, WPARAM, LPARAM) -> intptr_t
                                {
                                    secondTimers += message == WM_TIMER;
                                    return 1;
                                });
    first->SetTimer(0, 10);
    // A second timer due at the same moment checks that the run does not go on to the remaining
    // timers of a window that has just gone.
    first->SetTimer(1, 10);
    second->SetTimer(0, 10);
    RunDialogTimers(0.010);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // The timer of second was due in the same run, but its window was destroyed before its turn.
    EXPECT_EQ(secondTimers, 0);
}
} // namespace
