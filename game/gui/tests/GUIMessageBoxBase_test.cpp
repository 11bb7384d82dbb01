/*
 * Checks the small and middle message boxes, and the choice between them, the big box and the
 * system's own box. A test sets player, which acts on each pass of the modal loop while the box is
 * open; it inspects the widgets and presses a button, and ShowModal then returns that button's
 * answer. Button sets and answers share the same bits, so a set is the sum of the answers it
 * offers: 24 is Yes, 8, plus No, 16. The headless tests set no player and queue scripted button
 * ids instead.
 */
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBox.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GUIMessageBoxMid.h"
#include "game/gui/GUIMessageBoxes.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/LayoutFixtures.h"
#include "game/gui/tests/ModalBoxTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/shell/EventSystemImpl.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
using guitest::Click;

// Both helpers look a widget up by its layout name in the box's own layer. They need a box whose
// layout was loaded, because GetLayer() is null when the layout file is absent.
class MessageBoxes : public guitest::ModalBoxTest
{
protected:
    static GraphicButton* Button(GUIMessageBoxBase& box, const std::u16string& name)
    {
        return box.GetLayer()->FindGraphicButton(name);
    }
    static Text* TextOf(GUIMessageBoxBase& box, const std::u16string& name)
    {
        return box.GetLayer()->FindText(name);
    }
};
} // namespace

// Each set is shown once for each visible button, then once for exit and once for Enter. Set 24
// therefore goes through four showings: yesbutton gives 8, cancelbutton 16, exit 16 and Enter 8.
TEST_F(MessageBoxes, ButtonSetsShowTheirButtonsAndAnswerByTheButtonPressed)
{
    GUIMessageBox box;
    ASSERT_TRUE(box.IsReady());
    struct Case
    {
        // The sum of the offered answers, for example 98 = 64 + 32 + 2 for Abort, Retry and
        // Ignore.
        int32_t flags;
        const char16_t* labels[3]; // null: hidden
        // Indexed by widget, not by meaning: in set 24 the No answer, 16, sits on cancelbutton.
        // The 0 of a hidden slot is never compared.
        int32_t answers[3];
        // Exit gives Cancel, 4, where the set has it and also for the lone OK; Yes/No gives 16 and
        // Abort/Retry/Ignore gives 2.
        int32_t exitAnswer;
        // The answer of the first visible button in the set.
        int32_t enterAnswer;
    };
    const Case cases[] = {
        {1, {nullptr, u"OK", nullptr}, {0, 1, 0}, 4, 1},
        {5, {nullptr, u"OK", u"Cancel"}, {0, 1, 4}, 4, 1},
        {24, {u"Yes", nullptr, u"No"}, {8, 0, 16}, 16, 8},
        {28, {u"Yes", u"No", u"Cancel"}, {8, 16, 4}, 4, 8},
        {98, {u"Abort", u"Retry", u"Ignore"}, {64, 32, 2}, 2, 64},
        {36, {u"Retry", nullptr, u"Cancel"}, {32, 0, 4}, 4, 32},
    };
    const char16_t* buttons[3] = {u"yesbutton", u"nobutton", u"cancelbutton"};
    const char16_t* labels[3] = {u"yestext", u"notext", u"canceltext"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        for (int i = 0; i < 3; ++i)
        {
            if (!c.labels[i])
                continue;
            GraphicButton* target = Button(box, buttons[i]);
            // The lambda refers to locals of this loop. That holds because ShowModal returns only
            // after the box has closed, and player is replaced before the next showing.
            player = [&](bool&)
            {
                EXPECT_TRUE(box.GetLayer()->IsVisible());
                // The hidden slots are checked too, so a button left visible by the previous set
                // would be noticed.
                for (int j = 0; j < 3; ++j)
                {
                    EXPECT_EQ(Button(box, buttons[j])->IsVisible(), c.labels[j] != nullptr);
                    EXPECT_EQ(TextOf(box, labels[j])->IsVisible(), c.labels[j] != nullptr);
                    if (c.labels[j])
                    {
                        EXPECT_EQ(TextOf(box, labels[j])->GetSourceText(), c.labels[j]);
                    }
                }
                Click(*target);
            };
            EXPECT_EQ(box.ShowModal(u"Frage", u"Weiter?", c.flags), c.answers[i]);
            EXPECT_FALSE(box.GetLayer()->IsVisible());
            EXPECT_FALSE(GUIMessageBoxBase::IsModalRunning());
        }
        player = [&](bool&) { Click(*Button(box, u"exit")); };
        EXPECT_EQ(box.ShowModal(u"Frage", u"Weiter?", c.flags), c.exitAnswer);
        player = [&](bool&) { box.GetLayer()->OnKeyChar(u'\r', true); };
        EXPECT_EQ(box.ShowModal(u"Frage", u"Weiter?", c.flags), c.enterAnswer);
    }
}

// The first pass sends the two keys. A second pass can only come if neither of them closed the
// box, and there the No button ends it.
TEST_F(MessageBoxes, OtherKeysDoNotEndTheBox)
{
    GUIMessageBox box;
    ASSERT_TRUE(box.IsReady());
    player = [&](bool&)
    {
        if (passes == 1)
        {
            box.GetLayer()->OnKeyChar(u'\r', false); // a typed character, not the Enter key
            // 27 is the code of the Escape key; it does not act as the exit button.
            box.GetLayer()->OnKeyChar(27, true);
        }
        else
            Click(*Button(box, u"cancelbutton"));
    };
    EXPECT_EQ(box.ShowModal(u"c", u"t", 24), 16);
    // Exit would also answer 16 in this set, so it is the pass count that shows the keys were
    // ignored.
    EXPECT_EQ(passes, 2);
}

// The level is read on three passes while the box is open, and the click on the third ends the
// loop: 3 during the box, 1 before and after it.
TEST_F(MessageBoxes, TheLoopRunsOnlyTheGuiHandlersAndRestoresTheLevel)
{
    GUIMessageBox box;
    // Starting from 1 tells a restored level apart from one that is merely set to 0 when the box
    // closes.
    EVENTSYSTEM().SetMinimumLevel(1);
    std::vector<uint16_t> levels;
    player = [&](bool&)
    {
        levels.push_back(EVENTSYSTEM().GetMinimumLevel());
        if (levels.size() == 3)
            Click(*Button(box, u"nobutton"));
    };
    EXPECT_EQ(box.ShowModal(u"c", u"t", 1), 1);
    EXPECT_EQ(levels, (std::vector<uint16_t>{3, 3, 3}));
    EXPECT_EQ(EVENTSYSTEM().GetMinimumLevel(), 1);
    // The level belongs to the event system and not to the box, so the test has to put it back
    // itself.
    EVENTSYSTEM().SetMinimumLevel(0);
}

TEST_F(MessageBoxes, AQuitMessageEndsTheBoxAndAsksTheApplicationToQuit)
{
    GUIMessageBox box;
    // The answer comes from the last pressed button: here the first one.
    player = [&](bool& quit) { quit = true; };
    // Nothing was pressed, yet the result is 8, the Yes of set 24, and not the 16 that its exit
    // button would give.
    EXPECT_EQ(box.ShowModal(u"c", u"t", 24), 8);
    EXPECT_EQ(passes, 1);
    // The quit that arrived inside the box is still pending for the application afterwards.
    EXPECT_TRUE(platform::IsQuitRequested());
    EXPECT_FALSE(GUIMessageBoxBase::IsModalRunning());
}

// The middle box is opened from within a pass of the small one. The inner call returns 0, which is
// no button's answer, and the outer box carries on to its normal result.
TEST_F(MessageBoxes, ASecondModalBoxIsRefusedAndLogged)
{
    GUIMessageBox small;
    GUIMessageBoxMid middle;
    ASSERT_TRUE(middle.IsReady());
    // Neither an answer nor the 0 of a refusal, so it would reveal that the nested call never ran.
    int32_t nested = -1;
    player = [&](bool&)
    {
        platform::SetHeadless(true); // the log's warning box answers by itself
        nested = middle.ShowModal(u"c", u"nested", 1);
        platform::SetHeadless(false);
        EXPECT_FALSE(middle.GetLayer()->IsVisible());
        Click(*Button(small, u"nobutton"));
    };
    EXPECT_EQ(small.ShowModal(u"c", u"t", 1), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_NE(guitest::LogText("debug.log").find("Do not call System-Modal-MessageBox double!"),
              std::string::npos);
    // The logged line number is part of the expected text, so a change to the number reported
    // there has to be repeated here.
    EXPECT_NE(guitest::LogText("debug.log").find("GUIMessageBoxBase\", LINE: 209"),
              std::string::npos);
}

// A scripted id presses the button with that meaning, wherever it sits in the set: IDNO in set 24
// gives 16 although No is on cancelbutton.
TEST_F(MessageBoxes, HeadlessBoxesPressTheScriptedButton)
{
    platform::SetHeadless(true);
    GUIMessageBox box;
    struct Case
    {
        int32_t flags;
        int scripted;
        int32_t answer;
    };
    const Case cases[] = {
        {24, platform::IDNO, 16},
        {28, platform::IDCANCEL, 4},
        {98, platform::IDRETRY, 32},
        {1, platform::IDIGNORE, 4}, // no such button: the exit button's answer
    };
    for (const Case& c : cases)
    {
        // One id for one showing. The call after the loop shows that it is used up: a leftover
        // IDIGNORE would fall back to exit and give 16 in set 24, not 8.
        platform::SetMessageBoxScript({c.scripted});
        EXPECT_EQ(box.ShowModal(u"Frage", u"Speichern?", c.flags), c.answer) << c.flags;
    }
    // Without a script the first button answers.
    EXPECT_EQ(box.ShowModal(u"Frage", u"Speichern?", 24), 8);
    EXPECT_EQ(platform::ShownMessageBoxes().back(), "Frage: Speichern?");
}

TEST_F(MessageBoxes, TheSmallBoxTakesTextsThatFitTheMiddleBoxTheOthers)
{
    GUIMessageBoxes boxes;
    ASSERT_TRUE(boxes.AllReady());
    // 38 characters a line, 5 lines in the small box's text.
    const std::u16string shortText = u"Wirklich beenden?";
    std::u16string longText;
    // 12 times 30 characters make 360, well over the 5 x 38 = 190 that fit; the short text has 17.
    for (int i = 0; i < 12; ++i)
        longText += u"Zeile mit vielen Worten darin ";
    EXPECT_FALSE(boxes.GetSmall().TextOverflows(shortText));
    EXPECT_TRUE(boxes.GetSmall().TextOverflows(longText));
    EXPECT_FALSE(boxes.GetSmall().GetLayer()->IsVisible());

    Layer* shown = nullptr;
    player = [&](bool&)
    {
        // The casts give the list a single element type. Only the visible box is clicked, and
        // shown records which of the two was chosen.
        for (GUIMessageBoxBase* box : {static_cast<GUIMessageBoxBase*>(&boxes.GetSmall()),
                                       static_cast<GUIMessageBoxBase*>(&boxes.GetMiddle())})
            if (box->GetLayer()->IsVisible())
            {
                shown = box->GetLayer();
                Click(*Button(*box, u"nobutton"));
            }
    };
    EXPECT_EQ(boxes.ShowMessageBox(true, u"c", shortText, 1, false, true), 1);
    EXPECT_EQ(shown, boxes.GetSmall().GetLayer());

    ScrollBar* bar = boxes.GetMiddle().GetLayer()->FindScrollBar(u"scroll");
    player = [&](bool&)
    {
        shown = boxes.GetMiddle().GetLayer()->IsVisible() ? boxes.GetMiddle().GetLayer() : nullptr;
        int32_t low, high;
        bar->GetThumbRange(low, high);
        const int32_t lines = boxes.GetMiddle().GetLayer()->FindText(u"text")->GetLineCount();
        EXPECT_GT(lines, 5);
        EXPECT_EQ(low, 0);
        // The highest position is the index of the last line, so scrolling can bring that line to
        // the top.
        EXPECT_EQ(high, lines - 1);
        EXPECT_FALSE(bar->IsDisabled());
        Click(*Button(boxes.GetMiddle(), u"cancelbutton"));
    };
    EXPECT_EQ(boxes.ShowMessageBox(true, u"c", longText, 5, false, true), 4);
    EXPECT_EQ(shown, boxes.GetMiddle().GetLayer());
}

TEST_F(MessageBoxes, TheScrollBarMovesTheMiddleBoxText)
{
    GUIMessageBoxMid box;
    std::u16string longText;
    for (int i = 0; i < 12; ++i)
        longText += u"Zeile mit vielen Worten darin ";
    Text* text = box.GetLayer()->FindText(u"text");
    ScrollBar* bar = box.GetLayer()->FindScrollBar(u"scroll");
    player = [&](bool&)
    {
        // A step up raises the position, here from 0 to 1, and the text's first line follows it.
        bar->ArrowStepUp();
        EXPECT_EQ(bar->GetThumbPos(), 1);
        EXPECT_EQ(text->GetFirstLine(), 1);
        Click(*Button(box, u"nobutton"));
    };
    EXPECT_EQ(box.ShowModal(u"c", longText, 1), 1);

    // A text that fits leaves the bar disabled with nothing to scroll.
    player = [&](bool&)
    {
        int32_t low, high;
        bar->GetThumbRange(low, high);
        EXPECT_EQ(high, 0);
        EXPECT_TRUE(bar->IsDisabled());
        EXPECT_EQ(text->GetFirstLine(), 0);
        Click(*Button(box, u"nobutton"));
    };
    EXPECT_EQ(box.ShowModal(u"c", u"kurz", 1), 1);
}

// The system box answers in two cases: when the first argument is false, or when the game's boxes
// are not ready. Its results use the same answer bits as the game's boxes.
TEST_F(MessageBoxes, BeforeStartUpOrWithoutReadyBoxesTheSystemBoxAnswers)
{
    platform::SetHeadless(true);
    {
        GUIMessageBoxes boxes;
        platform::SetMessageBoxScript({platform::IDNO});
        EXPECT_EQ(boxes.ShowMessageBox(false, u"Frage", u"Ja?", 24, false, true), 16);
        platform::SetMessageBoxScript({platform::IDOK});
        EXPECT_EQ(boxes.ShowMessageBox(false, u"Frage", u"Ja?", 1, true, true), 1);
        EXPECT_EQ(passes, 0); // no game box waited
    }
    struct Case
    {
        int scripted;
        int32_t answer;
    };
    const Case answers[] = {{platform::IDOK, 1},     {platform::IDCANCEL, 4},
                            {platform::IDABORT, 64}, {platform::IDRETRY, 32},
                            {platform::IDIGNORE, 2}, {platform::IDYES, 8},
                            {platform::IDNO, 16},    {99, 0}};
    // The translation looks at the id alone: set 98 offers no OK, yet IDOK still gives 1. An id
    // without an answer, such as 99, gives 0.
    for (const Case& c : answers)
    {
        platform::SetMessageBoxScript({c.scripted});
        EXPECT_EQ(GUIMessageBoxes::ShowSystemMessageBox(u"c", u"t", 98), c.answer);
    }

    GUI().Shutdown();
    layouts->missingWidgets = {u"exit", u"scroll", u"messageboxbigcaption"};
    GUIMessageBoxes broken;
    EXPECT_FALSE(broken.GetSmall().IsReady());
    EXPECT_FALSE(broken.GetMiddle().IsReady());
    EXPECT_FALSE(broken.GetBig().IsReady());
    // A box that is not ready reports no overflow for the text.
    EXPECT_FALSE(broken.GetSmall().TextOverflows(u"x"));
    // Neither the ordinary request nor the big one below opens a game box; both reach the system
    // box, which takes the scripted id.
    platform::SetMessageBoxScript({platform::IDYES});
    EXPECT_EQ(broken.ShowMessageBox(true, u"c", u"t", 24, false, true), 8);
    platform::SetMessageBoxScript({platform::IDOK});
    EXPECT_EQ(broken.ShowMessageBox(true, u"c", u"t", 1, true, true), 1);
    EXPECT_EQ(passes, 0);
}

TEST_F(MessageBoxes, AMissingTextureLeavesTheBoxNotReady)
{
    textures.Clear();
    textures.Add("back", "menu", 8, 8); // the buttons' texture is gone
    GUIMessageBox box;
    EXPECT_FALSE(box.IsReady());
    // Without its layout file the box has no layer at all, so GetLayer() must be checked before
    // use, not only IsReady().
    layouts->missingFiles = {"MessageBox.txt"};
    GUIMessageBox none;
    EXPECT_FALSE(none.IsReady());
    EXPECT_EQ(none.GetLayer(), nullptr);
}
