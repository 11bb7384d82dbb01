/*
 * Drives a GUILoadSaveDialog through its widgets and checks what it lists, which file name it
 * hands back, what it deletes and which layouts it refuses. The fixture builds the screen closed
 * on two fresh folders, one for saves and one for levels, and counts the confirm and cancel events
 * of the screen's layer, since that is how the outcome reaches an owner. A test puts files into
 * the folders first and then calls Open, which reads the current folder, also when the screen is
 * already open. After that it presses buttons, types or fires events and compares the visible
 * buttons, the counters and the files left on disk.
 */
#include "game/gui/EditBox.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Picture.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUILoadSaveDialog.h"
#include "game/hud/tests/MenuLayoutFixture.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace
{
namespace fs = std::filesystem;

// A click as the GUI's routing makes it: pointer over the widget, pressed, released.
void Click(GUIBase* widget)
{
    // Accept, delete, cancel, exit and the folder switches get this whole sequence; the file
    // buttons pick on the press alone, so the tests call OnLeftPressed on those directly.
    widget->OnMouseEnter();
    widget->OnLeftPressed(1, 1);
    widget->OnLeftReleased();
    widget->OnMouseLeave();
}

class LoadSaveScreenTest : public hudtest::MenuLayoutTest
{
protected:
    void SetUp() override
    {
        // Must come first: it fills the scratch menu folder and the menu file index, from which
        // Build gets its layout, and loads the language table for the captions.
        MenuLayoutTest::SetUp();
        saves = fs::path(guitest::WorkFolder()) / guitest::FreshFolder("saves");
        levels = fs::path(guitest::WorkFolder()) / guitest::FreshFolder("levels");
        // The lines below use the layer, which a refused build need not have. A failure here skips
        // the test body but not TearDown, so DestroyLayout must also cope with a screen that was
        // not built.
        ASSERT_TRUE(screen.Build());
        // Saves first, levels second; SetExtensions takes its two extensions in the same order.
        screen.SetFolders(platform::Utf8ToUtf16(saves.string()),
                          platform::Utf8ToUtf16(levels.string()));
        screen.GetLayer()->AddEventHandler(GUIBase::EventConfirm, [this] { ++accepted; });
        screen.GetLayer()->AddEventHandler(GUIBase::EventCancel, [this] { ++cancelled; });
    }
    void TearDown() override
    {
        // The screen's layers go while the GUI world set up by the base class still stands.
        screen.DestroyLayout();
        MenuLayoutTest::TearDown();
    }
    // One byte is enough, as the tests look only at names and at whether a file exists.
    static void Touch(const fs::path& path) { guitest::WriteBytes(path.string(), "x"); }
    // The texts of the visible file buttons, in order.
    std::vector<std::u16string> Shown() const
    {
        // Hidden buttons are skipped, so the size of the result is also the number of filled
        // places on the page.
        std::vector<std::u16string> shown;
        for (const auto& row : screen.GetFileButtons())
            for (TextButton* button : row)
                if (button->IsVisible())
                    shown.push_back(button->GetSourceText());
        return shown;
    }
    size_t VisibleDeleteButtons() const
    {
        // Delete buttons are widgets of their own, so they are counted apart from the file buttons
        // to show that they hide and appear together with them.
        size_t n = 0;
        for (const auto& row : screen.GetDeleteButtons())
            for (GraphicButton* button : row)
                n += button->IsVisible() ? 1 : 0;
        return n;
    }
    // The index is a position on the visible page, not in the whole list: with the thumb at 15,
    // index 2 is the file numbered 17.
    TextButton* FileButton(size_t column) const { return screen.GetFileButtons()[0][column]; }
    GraphicButton* DeleteButton(size_t column) const
    {
        return screen.GetDeleteButtons()[0][column];
    }
    void Type(const std::u16string& text)
    {
        // Goes straight to the name box, so no focus is needed; whatever the box filters is
        // filtered here too.
        for (char16_t c : text)
            screen.GetNameBox()->OnKeyChar(c, false);
    }

    GUILoadSaveDialog screen;
    fs::path saves;
    fs::path levels;
    // Neither counter is reset within a test, so each expectation includes the events fired before
    // it.
    int accepted = 0;
    int cancelled = 0;
};
} // namespace

TEST_F(LoadSaveScreenTest, BuildsFromItsLayoutClosedWithOnePageOfTenButtons)
{
    EXPECT_EQ(screen.GetLayer()->GetName(), u"loadsavemenu");
    EXPECT_FALSE(screen.IsOpen());
    ASSERT_EQ(screen.GetFileButtons().size(), 1u);
    ASSERT_EQ(screen.GetFileButtons()[0].size(), 10u);
    EXPECT_EQ(screen.GetScrollBar()->GetPageStep(), 10);
    // A button carries its position times 256, so position 3 gives 768; the file button and the
    // delete button of one entry carry the same value.
    EXPECT_EQ(FileButton(3)->GetUserData(), 3u * 256u);
    EXPECT_EQ(DeleteButton(3)->GetUserData(), 3u * 256u);
    EXPECT_EQ(screen.GetLevelSwitch()->GetButtonType(), ButtonBase::TypeToggle);
    EXPECT_TRUE(screen.GetNameBox()->GetNoSpecialCharacters());
    EXPECT_TRUE(screen.IsLoadMode());
}

// Opened over another full-screen layer (the main menu's), the screen is in front of it, so it
// takes the mouse, and draws the name box's face over its panel, as its layout lays them.
TEST_F(LoadSaveScreenTest, OpensInFrontWithItsFacesOverItsPanel)
{
    Layer* under =
        GUI().LoadLayer("mainmenue.txt", MenuFileIndex().FindDirectory("mainmenue.txt"));
    ASSERT_NE(under, nullptr);
    under->SetVisible(true);
    under->Update();
    // The other layer is put in front on purpose: otherwise finding the dialog at index 0 would
    // not show that Open moved it there.
    GUI().BringLayerToFront(under);
    Touch(saves / "Zoo 1.sav");
    screen.Open();
    EXPECT_EQ(GUI().GetLayers().GetBase(0), screen.GetLayer());
    const ptrdiff_t panel = hudtest::DrawIndex(screen.GetLayer()->FindPicture(u"loadsaveback"));
    const ptrdiff_t face = hudtest::DrawIndex(screen.GetLayer()->FindPicture(u"filenameback"));
    // DrawIndex gives -1 for a picture that is missing or not drawn. With the panel at 0 or above,
    // the comparison below also proves that the face is drawn.
    ASSERT_GE(panel, 0);
    EXPECT_GT(face, panel);
}

TEST_F(LoadSaveScreenTest, ListsTheExtensionsFilesInOrdinalOrderWithoutExtension)
{
    Touch(saves / "a.sav");
    Touch(saves / "B.SAV");
    Touch(saves / "c.txt");
    Touch(saves / "noext");
    // The folder's name has the right extension, so only its being a folder can keep it out of the
    // list.
    fs::create_directory(saves / "d.sav");
    screen.Open();
    EXPECT_TRUE(screen.IsOpen());
    // The extension matches in any letter case and the file keeps its own spelling. Ordinal order
    // compares character codes, so "B" (0x42) comes before "a" (0x61).
    EXPECT_EQ(screen.GetFileList(), (std::set<std::u16string>{u"B.SAV", u"a.sav"}));
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"B", u"a"}));
    EXPECT_EQ(VisibleDeleteButtons(), 2u);
    EXPECT_EQ(screen.GetCaption()->GetSourceText(), u"Load");
    EXPECT_TRUE(screen.GetNameBox()->HasFocus());

    // With no extension every file is listed, but no folder.
    screen.Close();
    screen.SetExtensions(u"", u"KRV");
    screen.Open();
    EXPECT_EQ(screen.GetFileList(),
              (std::set<std::u16string>{u"B.SAV", u"a.sav", u"c.txt", u"noext"}));
    EXPECT_EQ(screen.GetCurrentExtension(), u"");

    // A folder that does not exist lists nothing.
    screen.SetFolders(u"/no/such/folder", u"");
    // The screen is still open from before; opening it again replaces the old list with that of
    // the new folder.
    screen.Open();
    EXPECT_TRUE(screen.GetFileList().empty());
    EXPECT_EQ(VisibleDeleteButtons(), 0u);
}

TEST_F(LoadSaveScreenTest, PagesThroughTheListWithTheScrollBar)
{
    for (int i = 0; i < 25; ++i)
    {
        char name[16];
        // Two digits keep ordinal order equal to numeric order; unpadded, "zoo10" would come
        // before "zoo2". The longest name takes 10 of the 16 characters, terminator included.
        std::snprintf(name, sizeof name, "zoo%02d.sav", i);
        Touch(saves / name);
    }
    screen.Open();
    int32_t low, high;
    screen.GetScrollBar()->GetThumbRange(low, high);
    EXPECT_EQ(low, 0);
    // 25 files less a page of 10 leave 15 positions to scroll.
    EXPECT_EQ(high, 15);
    EXPECT_EQ(Shown().front(), u"zoo00");
    EXPECT_EQ(Shown().size(), 10u);

    // The position is set before the event is fired, so the refill starts at file 15 and the last
    // page is exactly full, 15 to 24.
    screen.GetScrollBar()->SetThumbPos(15);
    screen.GetScrollBar()->FireEvent(GUIBase::EventMoved);
    EXPECT_EQ(Shown().front(), u"zoo15");
    EXPECT_EQ(Shown().back(), u"zoo24");
    // Picking on a later page takes that page's file.
    FileButton(2)->OnLeftPressed(1, 1);
    EXPECT_EQ(screen.GetFileNameWithExtension(), u"zoo17.sav");

    // Leaves zoo00 to zoo03, fewer than one page, while the thumb still stands at 15 from above.
    for (int i = 4; i < 25; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "zoo%02d.sav", i);
        fs::remove(saves / name);
    }
    screen.Open();
    screen.GetScrollBar()->GetThumbRange(low, high);
    EXPECT_EQ(high, 0);
    // Keeping position 15 would start the page behind the end of a list of four and show nothing.
    EXPECT_EQ(screen.GetScrollBar()->GetThumbPos(), 0);
    EXPECT_EQ(Shown().size(), 4u);
    EXPECT_EQ(VisibleDeleteButtons(), 4u);
}

TEST_F(LoadSaveScreenTest, TypingEnablesAcceptAndReturnAcceptsOnlyANonEmptyName)
{
    screen.SetLoadMode(false);
    // With no name to begin with, accepting has to start out disabled.
    screen.SetFileName(u"");
    screen.Open();
    EXPECT_EQ(screen.GetCaption()->GetSourceText(), u"Save");
    EXPECT_EQ(screen.GetAcceptLabel()->GetSourceText(), u"Save");
    EXPECT_TRUE(screen.GetAcceptButton()->IsDisabled());

    Type(u"game");
    EXPECT_EQ(screen.GetEnteredName(), u"game");
    EXPECT_FALSE(screen.GetAcceptButton()->IsDisabled());
    Type(u"/.\\");
    EXPECT_EQ(screen.GetEnteredName(), u"game") << "path characters are filtered";
    // Stands for Return in the name box; the dialog turns it into the confirm event of its layer,
    // which the fixture counts.
    screen.GetNameBox()->FireEvent(GUIBase::EventConfirm);
    EXPECT_EQ(accepted, 1);
    // Nothing was picked from the list, so the current extension is appended to the typed name.
    EXPECT_EQ(screen.GetFileNameWithExtension(), u"game.sav");

    for (int i = 0; i < 4; ++i)
        screen.GetNameBox()->OnKeyChar(0x08, true); // backspace
    EXPECT_EQ(screen.GetEnteredName(), u"");
    EXPECT_TRUE(screen.GetAcceptButton()->IsDisabled());
    // Return and the button are separate ways to accept, and both must refuse an empty name; the
    // count stays at 1.
    screen.GetNameBox()->FireEvent(GUIBase::EventConfirm);
    Click(screen.GetAcceptButton());
    EXPECT_EQ(accepted, 1);

    // A name given by the owner that would leave the folder is refused on accepting.
    screen.SetFileName(u"..\\..\\init\\gui");
    // SetFileName does not pass the box's typing filter and OnAccept is called without the button,
    // so the refusal has to come from accepting itself.
    screen.OnAccept();
    EXPECT_EQ(accepted, 1);
    // A name from the owner that already ends in the extension does not get it twice.
    screen.SetFileName(u"fine.sav");
    screen.OnAccept();
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(screen.GetFileNameWithExtension(), u"fine.sav");
}

TEST_F(LoadSaveScreenTest, PickingAFileFillsTheNameAndAcceptingGivesThatFile)
{
    Touch(saves / "Zoo 1.sav");
    Touch(saves / "x.sav");
    Touch(saves / "x.sav.sav");
    Touch(saves / "Old.Backup.SAV");
    screen.Open();
    // Only the last extension is cut off, so "x.sav.sav" shows as "x.sav". That caption equals the
    // full name of another file in the list, which makes the picks below worth testing.
    ASSERT_EQ(Shown(), (std::vector<std::u16string>{u"Old.Backup", u"Zoo 1", u"x", u"x.sav"}));
    EXPECT_TRUE(screen.GetAcceptButton()->IsDisabled());

    FileButton(1)->OnLeftPressed(1, 1);
    EXPECT_EQ(screen.GetNameBox()->GetSourceText(), u"Zoo 1");
    // The focus returns to the name box, so the picked name can be edited or confirmed from the
    // keyboard at once.
    EXPECT_TRUE(screen.GetNameBox()->HasFocus());
    EXPECT_FALSE(screen.GetAcceptButton()->IsDisabled());
    Click(screen.GetAcceptButton());
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(screen.GetCurrentFolder(), platform::Utf8ToUtf16(saves.string()));
    EXPECT_EQ(screen.GetFileNameWithExtension(), u"Zoo 1.sav");

    // Each picked file is exactly the listed one, whatever its other dots or letter case.
    FileButton(3)->OnLeftPressed(1, 1);
    // The caption "x.sav" alone would lead to the wrong file, so the result must come from the
    // listed entry and not from the text in the box.
    EXPECT_EQ(screen.GetFileNameWithExtension(), u"x.sav.sav");
    FileButton(0)->OnLeftPressed(1, 1);
    EXPECT_EQ(screen.GetFileNameWithExtension(), u"Old.Backup.SAV");
    // Typing over the picked name makes a name of its own.
    screen.GetNameBox()->SetSourceText(u"Old.Backup2");
    // The text was set directly, so the event that reports an edit is fired by hand. ".Backup2"
    // does not count as the extension, and ".sav" is still added.
    screen.GetNameBox()->FireEvent(GUIBase::EventMoved);
    EXPECT_EQ(screen.GetFileNameWithExtension(), u"Old.Backup2.sav");
}

TEST_F(LoadSaveScreenTest, DeletingAsksWithTheShownNameAndRemovesExactlyThatFile)
{
    Touch(saves / "a.sav");
    Touch(saves / "b.sav");
    screen.Open();
    // Scripts the answer to the question that the click brings up; it is set anew before each
    // deletion.
    platform::SetMessageBoxScript({platform::IDNO});
    Click(DeleteButton(0));
    EXPECT_TRUE(fs::exists(saves / "a.sav"));
    EXPECT_EQ(Shown().size(), 2u);

    platform::SetMessageBoxScript({platform::IDYES});
    Click(DeleteButton(0));
    EXPECT_FALSE(fs::exists(saves / "a.sav"));
    EXPECT_TRUE(fs::exists(saves / "b.sav"));
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"b"}));
    EXPECT_EQ(VisibleDeleteButtons(), 1u);

    // Without an extension a file keeps its own: "notes.txt" goes, "notes" stays.
    Touch(saves / "notes.txt");
    Touch(saves / "notes");
    screen.SetExtensions(u"", u"krv");
    screen.Open();
    // Both "notes" and "notes.txt" show as "notes". The shorter name sorts first, so position 2 is
    // the text file, and only GetListedFile tells the two apart.
    ASSERT_EQ(Shown(), (std::vector<std::u16string>{u"b", u"notes", u"notes"}));
    ASSERT_EQ(screen.GetListedFile(FileButton(2)), u"notes.txt");
    platform::SetMessageBoxScript({platform::IDYES});
    Click(DeleteButton(2));
    EXPECT_FALSE(fs::exists(saves / "notes.txt"));
    EXPECT_TRUE(fs::exists(saves / "notes"));
    // A file that vanished meanwhile only refreshes the list.
    fs::remove(saves / "b.sav");
    platform::SetMessageBoxScript({platform::IDYES});
    Click(DeleteButton(0));
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"notes"}));
}

TEST_F(LoadSaveScreenTest, TheFolderSwitchesChooseBetweenLevelAndSaveFiles)
{
    Touch(saves / "game.sav");
    Touch(levels / "meadow.krv");
    // A save file in the level folder: it must stay out of the level list, which takes only "krv"
    // files.
    Touch(levels / "stray.sav");
    screen.SetLevelFolderChosen(true);
    screen.Open();
    EXPECT_TRUE(screen.GetLevelSwitch()->IsVisible());
    EXPECT_TRUE(screen.GetLevelSwitch()->IsChecked());
    EXPECT_FALSE(screen.GetSaveSwitch()->IsChecked());
    EXPECT_EQ(screen.GetCurrentFolder(), platform::Utf8ToUtf16(levels.string()));
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"meadow"}));

    // The switches act as a pair: clicking one unchecks the other and changes folder, extension
    // and list together, without another Open.
    Click(screen.GetSaveSwitch());
    EXPECT_TRUE(screen.GetSaveSwitch()->IsChecked());
    EXPECT_FALSE(screen.GetLevelSwitch()->IsChecked());
    EXPECT_FALSE(screen.IsLevelFolderChosen());
    EXPECT_EQ(screen.GetCurrentExtension(), u"sav");
    EXPECT_EQ(screen.GetCurrentFolder(), platform::Utf8ToUtf16(saves.string()));
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"game"}));

    Click(screen.GetLevelSwitch());
    EXPECT_TRUE(screen.IsLevelFolderChosen());
    EXPECT_EQ(screen.GetCurrentExtension(), u"krv");
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"meadow"}));
    FileButton(0)->OnLeftPressed(1, 1);
    EXPECT_EQ(screen.GetFileNameWithExtension(), u"meadow.krv");

    // Without the level folder chosen the switches are hidden.
    screen.SetLevelFolderChosen(false);
    screen.Open();
    EXPECT_FALSE(screen.GetLevelSwitch()->IsVisible());
    EXPECT_EQ(screen.GetCurrentFolder(), platform::Utf8ToUtf16(saves.string()));
}

TEST_F(LoadSaveScreenTest, CancelExitAndEscapeFireTheCloseEvent)
{
    screen.Open();
    Click(screen.GetCancelButton());
    Click(screen.GetExitButton());
    screen.GetNameBox()->FireEvent(GUIBase::EventCancel);
    // One event for each of the three ways out. The fixture's handler only counts them, so the
    // test closes the screen itself.
    EXPECT_EQ(cancelled, 3);
    EXPECT_EQ(accepted, 0);
    screen.Close();
    EXPECT_FALSE(screen.IsOpen());
}

TEST_F(LoadSaveScreenTest, ALayoutWithoutAWidgetItNeedsIsRefused)
{
    const std::u16string header = u"Type|Parent|Name|Texture|PixelPosX|PixelPosY|PixelSizeX|"
                                  u"PixelSizeY|VecNumX|VecNumY|VecPixelOffsetX|VecPixelOffsetY\r\n";
    // The smallest set of widgets used here that builds. The vector rows ask for 1 by 3 widgets,
    // 10 pixels apart downwards, which gives one group of three buttons.
    const std::u16string all =
        u"Picture||loadsaveback||0|0|500|500||||\r\n"
        u"GraphicButton||exit||0|0|9|9||||\r\n"
        u"GraphicButton_Vector||filedeletebutton||0|0|9|9|1|3|0|10\r\n"
        u"GraphicButton||savebutton||0|0|9|9||||\r\n"
        u"GraphicButton||cancelbutton||0|0|9|9||||\r\n"
        u"Text||savebuttontext||0|0|9|9||||\r\nText||cancelbuttontext||0|0|9|9||||\r\n"
        u"Text||captiontext||0|0|9|9||||\r\n"
        u"GraphicButton||levcheckbotton||0|0|9|9||||\r\n"
        u"GraphicButton||savcheckbotton||0|0|9|9||||\r\n"
        u"Text||levchecktext||0|0|9|9||||\r\nText||savchecktext||0|0|9|9||||\r\n"
        u"TextButton_Vector||filebutton||0|0|9|9|1|3|0|10\r\n"
        u"EditBox||filename||0|0|9|9||||\r\nScrollBar||scroll||0|0|9|9||||\r\n";
    WriteLayout("loadsavemenu.txt", header + all);
    {
        // Proves that the unchanged rows build, so each refusal below is due to its one
        // replacement.
        GUILoadSaveDialog complete;
        EXPECT_TRUE(complete.Build());
        EXPECT_EQ(complete.GetFileButtons()[0].size(), 3u);
        complete.DestroyLayout();
    }
    // One replacement in the rows above. The text in `left` must occur there, as replace throws
    // when find comes back with npos.
    struct Case
    {
        const char16_t* left;
        const char16_t* instead;
    };
    // In order: a right name on the wrong widget type, two delete buttons for three file buttons,
    // and two widgets whose names no longer match.
    const Case cases[] = {
        {u"ScrollBar||scroll", u"Text||scroll"},
        {u"GraphicButton_Vector||filedeletebutton||0|0|9|9|1|3", u"GraphicButton_Vector||"
                                                                 u"filedeletebutton||0|0|9|9|1|2"},
        {u"TextButton_Vector||filebutton", u"TextButton_Vector||filebuttons"},
        {u"Text||captiontext", u"Text||caption"},
    };
    for (const Case& c : cases)
    {
        std::u16string text = all;
        const std::u16string left = c.left;
        text.replace(text.find(left), left.size(), c.instead);
        WriteLayout("loadsavemenu.txt", header + text);
        GUILoadSaveDialog broken;
        EXPECT_FALSE(broken.Build()) << platform::Utf16ToUtf8(c.instead);
        broken.Open(); // harmless
        EXPECT_FALSE(broken.IsOpen());
        broken.DestroyLayout();
    }
    // The header names only two columns, while the row below it has four empty fields.
    WriteLayout("loadsavemenu.txt", u"\xFEFFType|Name\r\n|||");
    GUILoadSaveDialog damaged;
    EXPECT_FALSE(damaged.Build());
    EXPECT_EQ(damaged.GetLayer(), nullptr);
}
