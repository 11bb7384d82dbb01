/*
 * Drives the credits screen on the game's own layout: building, scrolling, closing and reopening,
 * decoding the text file, and the quit question. The fixture swaps the global text index for one
 * that lists only a fresh work folder, so a test decides which credits file exists by writing it
 * there before the screen loads its text. Clicks and thumb moves are events fired straight at the
 * widgets. Message boxes run headless with scripted answers, and their texts are read back
 * afterwards.
 */
#include "game/data/FileNameIndex.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextObject2D.h"
#include "game/hud/tests/MenuLayoutFixture.h"
#include "game/menus/GUICreditsImpl.h"
#include "game/menus/Utf16TextFile.h"
#include "game/menus/tests/MenuTestSupport.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using fs::path;

// n lines "L0" to "L<n-1>", with the credits file's line breaks.
std::u16string CreditLines(int n)
{
    return menutest::Lines(n, u"\r\n");
}

using menutest::RangeMax;

// Holds the global state the screen reads: the text index, the message box log and the quit
// request. SetUp replaces or clears it and TearDown puts it back, so no test depends on the one
// before.
class Credits : public hudtest::MenuLayoutTest
{
protected:
    void SetUp() override
    {
        MenuLayoutTest::SetUp();
        guitest::FreshFolder("text");
        texts = path(guitest::WorkFolder()) / "text";
        // The index is one shared object, so it is copied before being emptied. Without the swap,
        // the game's own credits file could be found in place of the test's.
        savedTexts = TextFileIndex();
        TextFileIndex() = FileNameIndex();
        TextFileIndex().AddDirectory(ClimbingPath(texts));
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        // A "yes" in one test would otherwise still count as a quit request in the next.
        platform::ClearQuitRequest();
    }
    void TearDown() override
    {
        platform::ClearQuitRequest();
        platform::ClearShownMessageBoxes();
        TextFileIndex() = savedTexts;
        MenuLayoutTest::TearDown();
    }
    // The English credits file, listed by the text index.
    void WriteCredits(const std::string& bytes)
    {
        guitest::WriteBytes((texts / "credits_en.txt").string(), bytes);
        // The folder was added to the index before this file existed; the rebuild makes the new
        // file findable by name.
        TextFileIndex().Rebuild();
    }
    // The game's layout without the rows that start with the prefix.
    void WriteLayoutWithout(const std::u16string& prefix)
    {
        const std::string bytes = guitest::ReadBytes(hudtest::kData + "/init/menu/credits.txt");
        std::u16string text =
            DecodeUtf16Text(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::u16string kept;
        size_t start = 0;
        while (start < text.size())
        {
            // For a last line without a break, end is npos and substr simply takes the rest of the
            // text.
            const size_t end = text.find(u"\r\n", start);
            const std::u16string line = text.substr(start, end - start);
            if (line.rfind(prefix, 0) != 0)
                kept += line + u"\r\n";
            // With "ab\r\ncd", start goes 0, 4, then 6, the size, and the loop ends. The npos case
            // needs its own branch: npos + 2 wraps round to 1, and the loop would never finish.
            start = end == std::u16string::npos ? text.size() : end + 2;
        }
        WriteLayout("credits.txt", kept);
    }
    // A screen built on the game's layout; the credits layer's closes are counted.
    void Build(GUICreditsImpl& screen)
    {
        ASSERT_TRUE(screen.Init());
        // The handler writes to the fixture through this, so the screen must not outlive it; the
        // tests keep their screens as locals.
        screen.GetLayer()->AddEventHandler(GUIBase::EventCancel, [this] { ++closed; });
    }

    path texts;
    FileNameIndex savedTexts;
    // Counts the cancel events of the screen's layer, the signal that the screen was closed.
    int closed = 0;
};
} // namespace

TEST_F(Credits, InitBuildsTheScreenHiddenWithItsTextsAndTheCreditsFile)
{
    // Written before Build because Init itself reads the credits file.
    WriteCredits(guitest::Utf16File(CreditLines(3)));
    GUICreditsImpl screen;
    Build(screen);
    Layer* root = screen.GetLayer();
    EXPECT_EQ(root->GetName(), u"credits");
    EXPECT_FALSE(root->IsVisible());
    EXPECT_FALSE(root->IgnoresMouse());
    EXPECT_EQ(screen.GetCreditsText(), CreditLines(3));
    EXPECT_EQ(screen.GetCreditsTextWidget()->GetSourceText(), CreditLines(3));

    Text* back = root->FindText(u"backtext");
    EXPECT_EQ(back->GetSourceText(), u"Back");
    EXPECT_EQ(back->GetTextAlignment(), 15);
    uint8_t r, g, b, a;
    back->GetTextColor(r, g, b, a);
    // The bytes are widened to int so that a failure prints numbers and not characters.
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(root->FindText(u"exit")->GetSourceText(), u"Exit");
    // The exit button and its text stay hidden, also when the screen shows.
    screen.Show();
    EXPECT_TRUE(root->IsVisible());
    EXPECT_FALSE(root->FindGraphicButton(u"exit")->IsVisible());
    EXPECT_FALSE(root->FindText(u"exit")->IsVisible());
    EXPECT_TRUE(root->FindGraphicButton(u"back")->IsVisible());

    ScrollBar* bar = screen.GetScrollBar();
    EXPECT_EQ(bar->GetPageStep(), 1);
    EXPECT_EQ(bar->GetThumbStep(), 1);
    EXPECT_EQ(bar->GetArrowStep(), 1);
}

TEST_F(Credits, TheScrollRangeFollowsTheLinesAndTheScreenReopensWhereItWasLeft)
{
    WriteCredits(guitest::Utf16File(CreditLines(40)));
    GUICreditsImpl screen;
    Build(screen);
    screen.Show();
    ScrollBar* bar = screen.GetScrollBar();
    Text* credits = screen.GetCreditsTextWidget();
    EXPECT_EQ(credits->GetLineCount(), 40);
    // The range counts first visible lines from 0, so 40 lines end at 39, where only the last line
    // is left in view.
    EXPECT_EQ(RangeMax(bar), 39);

    // The player moves the thumb: the text follows.
    bar->SetThumbPos(10);
    bar->FireEvent(GUIBase::EventMoved);
    EXPECT_EQ(credits->GetFirstLine(), 10);
    // The drawn text begins at the first visible line, while the source text stays whole.
    EXPECT_EQ(credits->GetTextObject()->GetText().substr(0, 3), u"L10");

    // "back" closes the screen (event 15 for the main menu); it reopens at line 10.
    screen.GetLayer()->FindGraphicButton(u"back")->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(screen.GetLayer()->IsVisible());
    EXPECT_EQ(closed, 1);
    screen.Show();
    EXPECT_EQ(bar->GetThumbPos(), 10);
    EXPECT_EQ(credits->GetFirstLine(), 10);

    // Over a shorter text the thumb moves to its last line; one line or none give 0 to 0.
    const std::pair<int, int32_t> cases[] = {{4, 3}, {1, 0}, {0, 0}};
    for (const auto& [lines, last] : cases)
    {
        SCOPED_TRACE(lines);
        // Changing the text alone is not the step under test: Show works out the range again, even
        // on a screen that is already visible.
        credits->SetSourceText(CreditLines(lines));
        screen.Show();
        EXPECT_EQ(RangeMax(bar), last);
        // The rounds share one bar, so the thumb comes down from 10 to 3, then to 0. With no lines
        // the end is held at 0 instead of becoming -1.
        EXPECT_EQ(bar->GetThumbPos(), last);
    }
}

TEST_F(Credits, AMissingLayoutOrWidgetFailsInitAndLeavesTheScreenInert)
{
    // Each entry is the start of one widget's row. The closing "|" or "_" belongs to the prefix,
    // so a longer name with the same beginning is not removed along with it.
    const char16_t* rows[] = {
        u"Picture||creditsback|",    u"GraphicButton||back_", u"GraphicButton||exit_",
        u"Text||backtext|",          u"Text||exit|",          u"Text||credits|",
        u"ScrollBar||creditsscroll|"};
    for (const char16_t* row : rows)
    {
        SCOPED_TRACE(platform::Utf16ToUtf8(row));
        WriteLayoutWithout(row);
        GUICreditsImpl screen;
        EXPECT_FALSE(screen.Init());
        ASSERT_NE(screen.GetLayer(), nullptr) << "the loaded layer stays";
        EXPECT_FALSE(screen.IsInitialised());
        int fired = 0;
        // Hide raises the cancel event on a built screen's close; here the count must stay 0, or a
        // listener would react to a screen that never opened.
        screen.GetLayer()->AddEventHandler(GUIBase::EventCancel, [&fired] { ++fired; });
        screen.Show();
        EXPECT_FALSE(screen.GetLayer()->IsVisible());
        screen.Hide();
        screen.CreditsScrolled();
        EXPECT_EQ(fired, 0);
        // No expectation follows: the call only has to return on a screen that was not built.
        screen.Exit();
    }

    fs::remove(menu / "credits.txt");
    // Without the rebuild the index would still list the deleted layout. With no file there is not
    // even a layer, and Show and Hide must cope with null.
    MenuFileIndex().Rebuild();
    GUICreditsImpl screen;
    EXPECT_FALSE(screen.Init());
    EXPECT_EQ(screen.GetLayer(), nullptr);
    screen.Show();
    screen.Hide();
}

TEST_F(Credits, TheCreditsFileIsDecodedAfterItsByteOrderMark)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::u16string text;
    };
    // Strings with zero bytes carry an explicit length, since a plain literal would end at the
    // first zero. "marked" has 12 bytes: 2 for the mark and 5 units of 2. With 7 bytes, the mark
    // and two units use 6 and the odd last byte is dropped. The mark stands in a literal of its
    // own because a following "A" would be read as part of the hex escape.
    const Case cases[] = {
        {"marked",
         std::string("\xFF\xFE"
                     "A\0b\0\r\0\n\0\xE4\0",
                     12),
         u"Ab\r\n\u00E4"},
        {"2 + 2n bytes and one more",
         std::string("\xFF\xFE"
                     "A\0B\0C",
                     7),
         u"AB"},
        {"unpaired surrogates kept",
         std::string("\xFF\xFE\x00\xD8"
                     "A\0\x00\xDC",
                     8),
         std::u16string{char16_t(0xD800), u'A', char16_t(0xDC00)}},
        {"only the mark", "\xFF\xFE", u""},
        {"no mark", std::string("A\0B\0", 4), u""},
        {"big-endian mark", std::string("\xFE\xFF\0A", 4), u""},
        {"one byte", "\xFF", u""},
        {"empty", "", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteCredits(c.bytes);
        EXPECT_EQ(ReadUtf16TextFile((texts / "credits_en.txt").string()), c.text);
        GUICreditsImpl screen;
        // Loading needs no Init, so the text is checked without building any widgets.
        screen.LoadCreditsText();
        EXPECT_EQ(screen.GetCreditsText(), c.text);
    }
    // The index is not rebuilt here, because the reader is given the full path and does not look
    // the name up.
    fs::remove(texts / "credits_en.txt");
    EXPECT_EQ(ReadUtf16TextFile((texts / "credits_en.txt").string()), u"");
    // Too large to be credits: refused whole.
    std::string huge = "\xFF\xFE";
    huge.resize(kMaxUtf16TextFileBytes + 2, 'a');
    WriteCredits(huge);
    EXPECT_EQ(ReadUtf16TextFile((texts / "credits_en.txt").string()), u"");
}

TEST_F(Credits, TheFileIsNamedAfterTheLanguageEnglishWithoutOne)
{
    EXPECT_EQ(GUICreditsImpl::CreditsFileName(""), "credits_en.txt");
    EXPECT_EQ(GUICreditsImpl::CreditsFileName("de"), "credits_de.txt");
    // The language tables' language picks the file.
    guitest::WriteBytes((texts / "credits_de.txt").string(), guitest::Utf16File(u"Dank"));
    // Comes after the German file is written, so that its rebuild lists both files.
    WriteCredits(guitest::Utf16File(u"Thanks"));
    // The English table serves as the German one: only the language's name matters for choosing
    // the file, not the table's texts.
    fs::copy_file(hudtest::kData + "/text/en.txt", texts / "de.txt");
    ASSERT_TRUE(LANGUAGE().Load("de", texts.string()));
    GUICreditsImpl screen;
    screen.LoadCreditsText();
    EXPECT_EQ(screen.GetCreditsText(), u"Dank");
}

TEST_F(Credits, TheHiddenExitButtonAsksTheQuitQuestion)
{
    WriteCredits(guitest::Utf16File(CreditLines(2)));
    GUICreditsImpl screen;
    Build(screen);
    // The answers are the Win32 results for No (7), Cancel (2) and Yes (6). Yes must come last,
    // because the quit request is not cleared between rounds and would spoil a later "false".
    const std::pair<int, bool> answers[] = {{7, false}, {2, false}, {6, true}};
    for (const auto& [answer, quits] : answers)
    {
        SCOPED_TRACE(answer);
        platform::ClearShownMessageBoxes();
        platform::SetMessageBoxScript({answer});
        // The button is hidden, but its click handler is still connected, so firing the event
        // reaches the question.
        screen.GetLayer()->FindGraphicButton(u"exit")->FireEvent(GUIBase::EventLeftClick);
        ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(platform::ShownMessageBoxes().front(),
                  "Warning: Do you really want to quit Tamberlund 2?");
        EXPECT_EQ(platform::IsQuitRequested(), quits);
    }
}
