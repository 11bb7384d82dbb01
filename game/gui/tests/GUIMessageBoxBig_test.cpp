/*
 * Exercises the big message box, which can wait for an answer or stay open without waiting, and
 * which folds down to a caption bar. The fixture keeps one box in single-button mode together with
 * the child layer that holds its buttons. Modal tests set player, which acts on each pass of the
 * loop, and read the answer from Show. Tests of the open box pass false to Show, get control back
 * at once and work on the layers directly. Answers use the same bits as the button sets, with 128
 * for Next.
 */
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GUIMessageBoxes.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/LayoutFixtures.h"
#include "game/gui/tests/ModalBoxTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
using guitest::Click;

// box points into the layers of big and is looked up once in SetUp, so it may be used only as long
// as big exists. The base class is set up before big is made and torn down after big is gone.
class BigMessageBox : public guitest::ModalBoxTest
{
protected:
    void SetUp() override
    {
        ModalBoxTest::SetUp();
        big.emplace();
        ASSERT_TRUE(big->IsReady());
        big->SetSingleButtonMode(true);
        box = big->GetRootLayer()->FindChildLayer(u"messageboxbig");
    }
    void TearDown() override
    {
        big.reset();
        ModalBoxTest::TearDown();
    }
    GraphicButton* Button(const std::u16string& name) const { return box->FindGraphicButton(name); }
    Text* TextOf(const std::u16string& name) const { return box->FindText(name); }
    // Shows modally and presses the named button in the first pass.
    int32_t Answer(int32_t buttons, const std::u16string& name)
    {
        // The name is captured by copy because player keeps the lambda after Answer returns, when
        // the caller's temporary string no longer exists.
        player = [this, name](bool&) { Click(*Button(name)); };
        return big->Show(u"Mission", u"Baue ein Gehege.", buttons, true);
    }

    std::optional<GUIMessageBoxBig> big;
    Layer* box = nullptr;
};
} // namespace

// OK sits on the widget named nobutton, and the other two answer buttons are hidden. Closing the
// box hides both root layers, its own and that of the caption bar.
TEST_F(BigMessageBox, OneOkButtonInSingleButtonMode)
{
    player = [this](bool&)
    {
        EXPECT_TRUE(big->GetRootLayer()->IsVisible());
        EXPECT_TRUE(box->IsVisible());
        EXPECT_FALSE(Button(u"yesbutton")->IsVisible());
        EXPECT_FALSE(Button(u"cancelbutton")->IsVisible());
        EXPECT_TRUE(Button(u"nobutton")->IsVisible());
        EXPECT_EQ(TextOf(u"nobuttontext")->GetSourceText(), u"OK");
        EXPECT_FALSE(big->GetRootLayer()->UsesColorBackground());
        EXPECT_EQ(TextOf(u"captiontext")->GetSourceText(), u"Mission");
        Click(*Button(u"nobutton"));
    };
    EXPECT_EQ(big->Show(u"Mission", u"Baue ein Gehege.", 1, true), 1);
    EXPECT_FALSE(big->GetRootLayer()->IsVisible());
    EXPECT_FALSE(big->GetCaptionRootLayer()->IsVisible());

    // Exit answers 4 although set 1 contains no Cancel.
    EXPECT_EQ(Answer(1, u"exit"), 4);
    // The key goes to the root layer, not to the child layer that holds the buttons.
    player = [this](bool&) { big->GetRootLayer()->OnKeyChar(u'\r', true); };
    EXPECT_EQ(big->Show(u"Mission", u"Baue ein Gehege.", 1, true), 1);

    // With no answer button only the exit button ends the box.
    player = [this](bool&)
    {
        EXPECT_FALSE(Button(u"nobutton")->IsVisible());
        Click(*Button(u"exit"));
    };
    EXPECT_EQ(big->Show(u"Mission", u"Baue ein Gehege.", 0, true), 4);
}

TEST_F(BigMessageBox, AnswersOfEveryButtonOutsideSingleButtonMode)
{
    big->SetSingleButtonMode(false);
    struct Case
    {
        int32_t buttons;
        const char16_t* button;
        int32_t answer;
    };
    // The answer depends on the widget and the set together. In 24 both nobutton and cancelbutton
    // give No, 16; in 36 = 32 + 4 nobutton gives Retry, 32; with the empty set the two buttons
    // tried here give 4, like exit.
    const Case cases[] = {
        {24, u"yesbutton", 8},  {24, u"nobutton", 16},   {24, u"cancelbutton", 16},
        {64, u"yesbutton", 64}, {32, u"yesbutton", 32},  {5, u"nobutton", 1},
        {36, u"nobutton", 32},  {2, u"cancelbutton", 2}, {0, u"cancelbutton", 4},
        {0, u"yesbutton", 4},   {28, u"exit", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Answer(c.buttons, c.button), c.answer) << c.buttons;
    // Outside single-button mode the backdrop darkens the screen.
    player = [this](bool&)
    {
        EXPECT_TRUE(big->GetRootLayer()->UsesColorBackground());
        Click(*Button(u"exit"));
    };
    big->Show(u"c", u"t", 24, true);
}

// Next can be turned on in two ways: by SetNextButtonEnabled, which takes effect without a
// showing, or by bit 128 in the set, as in 129 = 128 + 1. In the first way the set is only 1, and
// pressing Next still answers 128.
TEST_F(BigMessageBox, TheNextButtonAnswersNext)
{
    big->SetNextButtonEnabled(true);
    EXPECT_TRUE(Button(u"nextbutton")->IsVisible());
    EXPECT_TRUE(TextOf(u"nextbuttontext")->IsVisible());
    EXPECT_EQ(Answer(1, u"nextbutton"), 128);
    big->SetNextButtonEnabled(false);
    EXPECT_FALSE(Button(u"nextbutton")->IsVisible());
    // The set's Next flag shows it as well.
    player = [this](bool&)
    {
        EXPECT_TRUE(Button(u"nextbutton")->IsVisible());
        Click(*Button(u"nextbutton"));
    };
    EXPECT_EQ(big->Show(u"c", u"t", 129, true), 128);
}

// The 0 says only that Show did not wait: no pass ran, and a GUI update leaves the box open. Hide
// closes it, together with the root layer of the caption bar.
TEST_F(BigMessageBox, ANonModalBoxStaysOpenUntilHidden)
{
    EXPECT_EQ(big->Show(u"Tutorial", u"Klicke hier.", 1, false), 0);
    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(big->GetRootLayer()->IsVisible());
    GUI().Update();
    EXPECT_TRUE(big->GetRootLayer()->IsVisible());
    big->Hide();
    EXPECT_FALSE(big->GetRootLayer()->IsVisible());
    EXPECT_FALSE(big->GetCaptionRootLayer()->IsVisible());
}

// The box and its caption bar take turns: after each click here one of them is visible and the
// other hidden.
TEST_F(BigMessageBox, FoldingShowsTheCaptionBarInstead)
{
    big->Show(u"Tutorial", u"Klicke hier.", 1, false);
    Layer* bar = big->GetCaptionRootLayer()->FindChildLayer(u"messageboxcaption");
    EXPECT_FALSE(big->IsExpanded()); // a box never shown modally starts folded
    Click(*bar->FindGraphicButton(u"increase"));
    EXPECT_TRUE(box->IsVisible());
    EXPECT_FALSE(bar->IsVisible());
    Click(*Button(u"decrease"));
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->FindText(u"captiontext")->GetSourceText(), u"Tutorial");
    // Relayout unfolds the box too, right after decrease has folded it.
    big->Relayout();
    EXPECT_TRUE(box->IsVisible());
    big->Hide();
}

TEST_F(BigMessageBox, TheScrollRangeFollowsTheLineCount)
{
    struct Case
    {
        int lines;
        int32_t last;
    };
    // The order matters: the two-line text is still in the box after the loop, and its range of 0
    // to 1 leaves room for the one step up below. After the one-line text the range would be 0 to
    // 0.
    for (const Case c : {Case{12, 11}, Case{1, 0}, Case{2, 1}})
    {
        std::u16string text = u"Zeile";
        // Starts at 1 because the text already holds its first line; 12 lines take 11 line breaks.
        for (int i = 1; i < c.lines; ++i)
            text += u"\nZeile";
        big->Show(u"c", text, 1, false);
        big->Relayout(); // unfolded: the text is laid out
        int32_t low, high;
        box->FindScrollBar(u"scroll")->GetThumbRange(low, high);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, c.last) << c.lines;
    }
    // A new text starts at its first line; scrolling moves the text.
    ScrollBar* bar = box->FindScrollBar(u"scroll");
    bar->ArrowStepUp();
    EXPECT_EQ(TextOf(u"text")->GetFirstLine(), 1);
    // A new Show resets the thumb and the text to 0 but keeps the folding state.
    big->Show(u"c", u"Neu", 1, false);
    EXPECT_TRUE(box->IsVisible()); // it stays unfolded
    EXPECT_EQ(bar->GetThumbPos(), 0);
    EXPECT_EQ(TextOf(u"text")->GetFirstLine(), 0);
    big->Hide();
}

TEST_F(BigMessageBox, AQuitAnswersCancelAndASecondModalBoxIsRefused)
{
    // 152 = 8 + 16 + 128, Yes and No with Next added.
    EXPECT_EQ(Answer(24 + 128, u"nextbutton"), 128);
    player = [](bool& quit) { quit = true; };
    // Next was the last button pressed, yet a quit gives Cancel, 4, although set 24 does not offer
    // it. The small box answers a quit in the same set with 8.
    EXPECT_EQ(big->Show(u"c", u"t", 24, true), 4);
    EXPECT_TRUE(platform::IsQuitRequested());

    int32_t nested = -1;
    player = [&](bool&)
    {
        // The same box is asked again from inside its own loop. The refused call returns 0 and
        // must not touch the open box, which still reads "t" at the end.
        nested = big->Show(u"c", u"zweite", 1, true);
        Click(*Button(u"nobutton"));
    };
    EXPECT_EQ(big->Show(u"c", u"t", 1, true), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(TextOf(u"text")->GetSourceText(), u"t");
}

// The accessor and the lookup by name give the same button object, which starts out disabled.
TEST_F(BigMessageBox, SpeechReplayIsEnabledOnRequest)
{
    GraphicButton* replay = big->GetSpeechReplayButton();
    ASSERT_EQ(replay, Button(u"speechreplay"));
    EXPECT_TRUE(replay->IsDisabled());
    big->SetSpeechReplayEnabled(true);
    EXPECT_FALSE(replay->IsDisabled());
    EXPECT_TRUE(replay->IsVisible());
    big->SetSpeechReplayEnabled(false);
    EXPECT_TRUE(replay->IsDisabled());
}

// A headless modal Show still enters the loop, one pass for each call. IDNO finds no button in the
// empty set, so the exit answer, 4, comes back.
TEST_F(BigMessageBox, HeadlessTheScriptedAnswerIsPressed)
{
    platform::SetHeadless(true);
    platform::SetMessageBoxScript({platform::IDOK});
    EXPECT_EQ(big->Show(u"c", u"t", 1, true), 1);
    platform::SetMessageBoxScript({platform::IDNO});
    EXPECT_EQ(big->Show(u"c", u"t", 0, true), 4);
    EXPECT_EQ(passes, 2);
}

TEST_F(BigMessageBox, TheChoiceSendsBigRequestsHere)
{
    // The fixture's box is dropped before GUIMessageBoxes makes its own; the member box must not
    // be used from here on.
    big.reset();
    GUIMessageBoxes boxes;
    ASSERT_TRUE(boxes.AllReady());
    Layer* root = boxes.GetBig().GetRootLayer();
    player = [root](bool&)
    {
        EXPECT_TRUE(root->IsVisible());
        Click(*root->FindChildLayer(u"messageboxbig")->FindGraphicButton(u"nobutton"));
    };
    EXPECT_EQ(boxes.ShowMessageBox(true, u"c", u"t", 1, true, true), 1);
    // Nothing in this test turned the mode on, unlike in the fixture's SetUp.
    EXPECT_TRUE(boxes.GetBig().IsSingleButtonMode());
    // With false as the last argument the call does not wait: it returns 0 and leaves the box
    // open.
    EXPECT_EQ(boxes.ShowMessageBox(true, u"c", u"t", 1, true, false), 0);
    EXPECT_TRUE(root->IsVisible());
}
