/*
 * Exercises the load and save dialog against a fresh folder of small files. The fixture creates
 * the files, opens the dialog there and counts confirm and cancel events. The tests then follow a
 * file name from the folder listing or the keyboard, through the edit box, to GetFileName, which
 * adds the extension. The dialog's widgets are created or dropped by Update, so it runs before
 * they are fetched.
 */
#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ListBox.h"
#include "game/gui/LoadSaveDialog.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
class LoadSaveDialogs : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        const std::string folder = guitest::FreshFolder("saves");
        // The names differ in case, have no extension, or have one that merely starts with "sav",
        // so a loose match would change the listing.
        for (const char* file : {"a.sav", "B.SAV", "c.krv", "plain", "x.savings"})
            guitest::WriteBytes(folder + "/" + file, "x");
        // A folder whose name ends like a save game must not be listed, even when no extension is
        // set.
        std::filesystem::create_directory(folder + "/d.sav");
        root = RootLayer();
        dialog = root->CreateLoadSaveDialog(u"dialog");
        dialog->SetPixelPosition(100, 100);
        dialog->SetPixelSize(400, 400);
        dialog->SetFolder(folder);
        dialog->AddEventHandler(GUIBase::EventConfirm, [this] { ++confirms; });
        dialog->AddEventHandler(GUIBase::EventCancel, [this] { ++cancels; });
    }
    std::vector<std::string> Listed() const
    {
        // Both calls must give the same container, since iterators from two separate copies would
        // not form a range.
        return {dialog->GetFileNames().begin(), dialog->GetFileNames().end()};
    }
    static void Click(GUIBase* widget)
    {
        // The pointer enters first, as with a real mouse, then the button goes down and up.
        widget->OnMouseEnter();
        widget->OnLeftPressed(0, 0);
        widget->OnLeftReleased();
    }
    Layer* root = nullptr;
    LoadSaveDialog* dialog = nullptr;
    int confirms = 0, cancels = 0;
};
} // namespace

TEST_F(LoadSaveDialogs, ListsTheFilesOfOneExtensionWithoutCase)
{
    ASSERT_TRUE(dialog->Update());
    // Capitals sort before small letters, since the order goes by character code: "B" is 0x42 and
    // "a" is 0x61. "x.savings" is left out because the whole extension has to match.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"B.SAV", "a.sav"}));
    ASSERT_EQ(dialog->GetItems().size(), 2u);
    // The list rows follow the same order as the file names, so row 1 is the second file.
    EXPECT_EQ(dialog->GetList()->GetTextButtonCell(0, 1)->GetSourceText(), u"a.sav");
    EXPECT_EQ(dialog->GetConfirmButton()->GetSourceText(), u"Load");
    EXPECT_EQ(dialog->GetNameEdit()->GetName(), u"dialogEditBox");
    EXPECT_TRUE(dialog->GetNameEdit()->HasFocus());
    EXPECT_TRUE(dialog->GetNameEdit()->HasSpecialCharacterFilter());

    // The type buttons switch between level files and save games.
    dialog->SetShowTypeChoice(true);
    dialog->Update();
    ASSERT_NE(dialog->GetLevelTypeButton(), nullptr);
    float x, y;
    dialog->GetCancelButton()->GetPosition(x, y);
    // The cancel button stands at 0.4 while the type buttons are shown and goes back to 0.6 once
    // they are gone.
    EXPECT_FLOAT_EQ(x, 0.4f);
    EXPECT_TRUE(dialog->GetSaveTypeButton()->IsChecked());
    Click(dialog->GetLevelTypeButton());
    EXPECT_EQ(dialog->GetExtension(), "krv");
    // The click alone renews the listing; no Update is needed in between.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"c.krv"}));
    EXPECT_FALSE(dialog->GetSaveTypeButton()->IsChecked());
    Click(dialog->GetSaveTypeButton());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"B.SAV", "a.sav"}));

    dialog->SetShowTypeChoice(false);
    dialog->Update();
    // The buttons are removed by the Update, so pointers to them must not be kept across the
    // switch.
    EXPECT_EQ(dialog->GetLevelTypeButton(), nullptr);
    dialog->GetCancelButton()->GetPosition(x, y);
    EXPECT_FLOAT_EQ(x, 0.6f);

    // Without an extension every file is listed; a missing folder lists nothing.
    dialog->SetExtension("");
    dialog->SetFolder(dialog->GetFolder());
    dialog->Update();
    // The five files count, "plain" included, but the folder "d.sav" does not.
    EXPECT_EQ(Listed().size(), 5u);
    dialog->SetFolder("nothing here");
    dialog->Update();
    EXPECT_TRUE(Listed().empty());
}

TEST_F(LoadSaveDialogs, TheNameComesFromAClickOrIsTyped)
{
    dialog->Update();
    // A press is enough to take over the name; the release is not needed.
    dialog->GetItems()[1]->OnLeftPressed(0, 0);
    EXPECT_EQ(dialog->GetNameEdit()->GetSourceText(), u"a.sav");
    EXPECT_EQ(dialog->GetFileName(), "a.sav");

    EditBox* edit = dialog->GetNameEdit();
    edit->OnKeyChar(35, true); // End
    // Four backspaces from the end remove ".sav" and leave "a" for the typing below.
    for (int i = 0; i < 4; ++i)
        edit->OnKeyChar(8, true);
    for (char16_t c : std::u16string(u"zoo:\u00E9"))
        edit->OnKeyChar(c, false);
    dialog->Update();
    // The filter drops the colon and lets the accented letter through, which becomes the single
    // byte 0xE9; then the missing extension is added.
    EXPECT_EQ(dialog->GetFileName(), "azoo\xE9.sav");

    // A character without a Windows-1252 form is refused, also one whose low byte is "\".
    edit->OnKeyChar(u'\u015C', false);
    dialog->Update();
    EXPECT_EQ(edit->GetSourceText(), u"azoo\u00E9");
    EXPECT_EQ(dialog->GetFileName(), "azoo\xE9.sav");

    edit->OnKeyChar(13, true);
    EXPECT_EQ(confirms, 1);
    // The focus is set again before the next key, so this step does not depend on what confirming
    // did with it.
    edit->SetFocus(true);
    edit->OnKeyChar(27, true);
    EXPECT_EQ(cancels, 1);
    Click(dialog->GetConfirmButton());
    Click(dialog->GetCancelButton());
    // The key and the button each confirmed once, and cancelling was done in both ways too.
    EXPECT_EQ(confirms, 2);
    EXPECT_EQ(cancels, 2);
}

TEST_F(LoadSaveDialogs, TheExtensionIsAddedWhenMissing)
{
    struct
    {
        const char16_t* typed;
        const char* extension;
        const char* expected;
    } cases[] = {
        {u"game", "sav", "game.sav"},
        {u"game.sav", "sav", "game.sav"},
        {u"xsavings", "SAV", "xsavings.sav"},
        {u"game", "", "game"},
    };
    dialog->Update();
    for (auto c : cases)
    {
        EditBox* edit = dialog->GetNameEdit();
        edit->SetFocus(true);
        // Home and then repeated Delete empty the box, whatever the previous case or the dialog
        // left there; 20 presses are more than the longest name needs.
        edit->OnKeyChar(36, true);
        for (int i = 0; i < 20; ++i)
            edit->OnKeyChar(46, true);
        edit->SetSpecialCharacterFilter(false);
        for (const char16_t* p = c.typed; *p; ++p)
            edit->OnKeyChar(*p, false);
        dialog->SetExtension(c.extension);
        // No Update comes between, so the name has to follow the typed text and the new extension
        // at once.
        EXPECT_EQ(dialog->GetFileName(), c.expected) << c.expected;
    }
    std::string narrow = "kept";
    EXPECT_FALSE(LoadSaveDialog::WideToNarrow(u"a\u0100", narrow));
    // On failure the output stays untouched, even though the "a" before the refused character
    // could have been converted.
    EXPECT_EQ(narrow, "kept");
    EXPECT_TRUE(LoadSaveDialog::WideToNarrow(u"what?\u20AC", narrow));
    // A real question mark is kept and not mistaken for a failed conversion; the euro sign becomes
    // the byte 0x80.
    EXPECT_EQ(narrow, "what?\x80");
}
