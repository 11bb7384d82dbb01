// The lexicon on its real layout in a started game: the scan of the object files of every init
// folder (duplicates once, base names cut at the last '.', only entries with a description, no
// folders), the order of the display texts, the pages of the list, the chosen entry's name,
// description and scroll range with its help panel, opening and closing with the pause, and a
// refused Init.
#include "game/menus/GUILexiconImpl.h"

#include "game/menus/tests/MenuTestSupport.h"
#include "game/panels/tests/PanelTestSupport.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using paneltest::PanelUtf8;
namespace fs = std::filesystem;

class LexiconTest : public paneltest::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        m_Kept = shell::GetDefinitionValues();
        // Code-unit order, so that the expected orders do not hang on the machine's locale.
        GUILexiconImpl::SetCollation([](const std::u16string& a, const std::u16string& b)
                                     { return a < b; });
    }
    void TearDown() override
    {
        GUILexiconImpl::SetCollation(nullptr);
        shell::GetDefinitionValues() = m_Kept;
        PanelTest::TearDown();
    }
    static GUILexiconImpl& Lexicon() { return GUILEXICON(); }
    // Two init folders of the scratch folder, "first" and "second", as the definition file lists
    // them.
    void UseInitFolders()
    {
        std::vector<std::string> folders;
        for (const char* name : {"first", "second"})
        {
            fs::create_directories(fs::path(Folder()) / name / "animal");
            fs::create_directories(fs::path(Folder()) / name / "plant");
            folders.push_back(ClimbingPath(fs::path(Folder()) / name));
        }
        shell::GetDefinitionValues().initFolders = folders;
    }
    // A language entry with its display text and description.
    static void Describe(const char16_t* folder, const std::u16string& label,
                         const std::u16string& text, const std::u16string& description)
    {
        LanguageImpl& language = LANGUAGE();
        language.SelectOrCreateFolder(folder);
        language.SetText(label, text, 0);
        language.SetDescription(label, description);
        language.SelectFolder(u"Global");
    }
    // The texts of the visible cells.
    static std::vector<std::string> Shown()
    {
        std::vector<std::string> texts;
        for (const auto& row : Lexicon().GetCells())
            for (TextButton* cell : row)
                if (cell->IsVisible())
                    texts.push_back(PanelUtf8(cell->GetSourceText()));
        return texts;
    }
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (const std::u16string& entry : Lexicon().GetEntries())
            entries.push_back(PanelUtf8(entry));
        return entries;
    }
    static TextButton* Cell(size_t n) { return Lexicon().GetCells()[0][n]; }
    static bool Open() { return Lexicon().IsOpen(); }

private:
    shell::DefinitionValues m_Kept;
};

TEST_F(LexiconTest, TheScanListsEachDescribedObjectFileOnce)
{
    Start();
    UseInitFolders();
    Write("first/animal/Lion.ini", "animal=1\n");
    Write("second/animal/lion.INI", "animal=1\n");
    Write("first/animal/tiger.cfg.ini", "animal=1\n");
    Write("second/animal/bear.ini", "animal=1\n");
    Write("first/animal/mute.ini", "animal=1\n");
    Write("first/animal/readme.txt", "");
    fs::create_directories(fs::path(Folder()) / "first" / "animal" / "yak.ini");
    Write("first/plant/fern.ini", "plant=1\n");
    Describe(u"animal", u"lion", u"Lion", u"The king.");
    Describe(u"animal", u"tiger.cfg", u"Tiger", u"Striped.");
    Describe(u"animal", u"bear", u"Bear", u"Big.");
    Describe(u"animal", u"mute", u"Mute", u"");
    Describe(u"animal", u"yak", u"Yak", u"Shaggy.");
    Describe(u"animal", u"readme", u"Readme", u"Not an object file.");
    Describe(u"plant", u"fern", u"Fern", u"Green.");
    Lexicon().AnimalListPressed();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"bear", "lion", "tiger.cfg"}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Bear", "Lion", "Tiger"}));
    EXPECT_TRUE(Lexicon().GetAnimalList()->IsChecked());
    // The collation orders the display texts.
    GUILexiconImpl::SetCollation([](const std::u16string& a, const std::u16string& b)
                                 { return b < a; });
    Lexicon().AnimalListPressed();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Tiger", "Lion", "Bear"}));
    Lexicon().PlantListPressed();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"fern"}));
    EXPECT_TRUE(Lexicon().GetPlantList()->IsChecked());
    EXPECT_FALSE(Lexicon().GetAnimalList()->IsChecked());
    // Without init folders the list is empty and every cell hidden.
    shell::GetDefinitionValues().initFolders.clear();
    Lexicon().PlantListPressed();
    EXPECT_TRUE(Shown().empty());
}

TEST_F(LexiconTest, TheListPagesThroughTheEntries)
{
    Start();
    UseInitFolders();
    ASSERT_EQ(Lexicon().GetCells().size(), 1u);
    ASSERT_EQ(Lexicon().GetCells()[0].size(), 21u);
    struct Case
    {
        int entries, range;
    } cases[] = {{30, 9}, {10, 0}, {21, 0}, {22, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entries);
        fs::remove_all(fs::path(Folder()) / "first" / "plant");
        for (int n = 0; n < c.entries; ++n)
        {
            const std::string label = "p" + std::string(n < 10 ? "0" : "") + std::to_string(n);
            Write("first/plant/" + label + ".ini", "plant=1\n");
            const std::u16string wide(label.begin(), label.end());
            Describe(u"plant", wide, u"P" + wide.substr(1), u"About " + wide + u".");
        }
        Lexicon().GetListScroll()->SetThumbPos(3);
        // Pressing the checked switch again rebuilds the list and returns it to its top.
        Lexicon().PlantListPressed();
        EXPECT_EQ(Lexicon().GetListScroll()->GetThumbPos(), 0);
        EXPECT_EQ(menutest::RangeMax(Lexicon().GetListScroll()), c.range);
        const size_t shown = std::min(c.entries, 21);
        EXPECT_EQ(Shown().size(), shown);
        Lexicon().GetListScroll()->SetThumbPos(c.range);
        Lexicon().FillList();
        EXPECT_EQ(PanelUtf8(Cell(shown - 1)->GetSourceText()),
                  "P" + std::string(c.entries <= 10 ? "0" : "") + std::to_string(c.entries - 1));
    }
}

TEST_F(LexiconTest, AnEntryShowsItsNameDescriptionAndHelp)
{
    Define("animal", "okapi", "animal=1\nageability=1\n");
    Start();
    UseInitFolders();
    Write("first/animal/okapi.ini", "animal=1\n");
    Write("first/animal/newt.ini", "animal=1\n");
    std::u16string longText;
    for (int n = 0; n < 60; ++n)
        longText += u"A long line of words about the okapi and its forest. ";
    Describe(u"animal", u"okapi", u"Okapi", longText);
    Describe(u"animal", u"newt", u"Newt", u"Small.");
    Lexicon().AnimalListPressed();
    Lexicon().Open();
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Newt", "Okapi"}));
    EXPECT_FALSE(Lexicon().GetDescriptionText()->IsVisible());

    Cell(1)->FireEvent(GUIBase::EventLeftPressed);
    EXPECT_EQ(PanelUtf8(Lexicon().GetCaption()->GetSourceText()), "Okapi");
    EXPECT_EQ(PanelUtf8(Lexicon().GetPictureCaption()->GetSourceText()), "Okapi");
    EXPECT_EQ(Lexicon().GetDescriptionText()->GetSourceText(), longText);
    EXPECT_TRUE(Lexicon().GetDescriptionText()->IsVisible());
    const int32_t longRange = menutest::RangeMax(Lexicon().GetDescriptionScroll());
    EXPECT_EQ(longRange, Lexicon().GetDescriptionText()->GetLineCount() - 1);
    ASSERT_GT(longRange, 1);
    // The help panel of the species opens beside it.
    EXPECT_TRUE(GUIHELP().GetLayer()->IsVisible());
    // Scrolling moves the first line of the text.
    Lexicon().GetDescriptionScroll()->SetThumbPos(longRange);
    Lexicon().DescriptionScrolled();
    // A one-line description: range 0 to 0, the thumb pulled back.
    Cell(0)->FireEvent(GUIBase::EventLeftPressed);
    EXPECT_EQ(PanelUtf8(Lexicon().GetCaption()->GetSourceText()), "Newt");
    EXPECT_EQ(menutest::RangeMax(Lexicon().GetDescriptionScroll()), 0);
    EXPECT_EQ(Lexicon().GetDescriptionScroll()->GetThumbPos(), 0);
    // The panel's close button hides it and the help.
    Lexicon().GetExitDescription()->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(Lexicon().GetDescriptionText()->IsVisible());
    EXPECT_FALSE(GUIHELP().GetLayer()->IsVisible());
}

TEST_F(LexiconTest, OpeningPausesAndAReopenedLexiconKeepsItsListAndPosition)
{
    Start();
    UseInitFolders();
    for (int n = 0; n < 25; ++n)
    {
        const std::string label = "t" + std::to_string(10 + n);
        Write("second/plant/" + label + ".ini", "plant=1\n");
        const std::u16string wide(label.begin(), label.end());
        Describe(u"plant", wide, wide, u"Text.");
    }
    ASSERT_FALSE(Open());
    Lexicon().Toggle();
    EXPECT_TRUE(Open());
    EXPECT_TRUE(GUIMAIN().IsPaused());
    Lexicon().PlantListPressed();
    Lexicon().GetListScroll()->SetThumbPos(2);
    Lexicon().FillList();
    Cell(0)->FireEvent(GUIBase::EventLeftPressed);
    EXPECT_TRUE(Lexicon().GetDescriptionText()->IsVisible());
    Lexicon().GetExitLexicon()->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(Open());
    EXPECT_FALSE(GUIMAIN().IsPaused());
    Lexicon().Toggle();
    EXPECT_TRUE(Open());
    EXPECT_TRUE(Lexicon().GetPlantList()->IsChecked());
    EXPECT_EQ(Lexicon().GetListScroll()->GetThumbPos(), 2);
    EXPECT_EQ(Shown().front(), "t12");
    EXPECT_FALSE(Lexicon().GetDescriptionText()->IsVisible());
    Lexicon().Toggle();
    EXPECT_FALSE(Open());
    // Closing a closed lexicon resumes nothing that another screen paused.
    GUIMAIN().PauseGame();
    Lexicon().Close();
    EXPECT_TRUE(GUIMAIN().IsPaused());
    GUIMAIN().ResumeGame();
}

TEST_F(LexiconTest, ThePreviewHandlerTicksFromInitToShutdown)
{
    Start();
    EventSystemImpl& events = EVENTSYSTEM();
    const size_t ticking = events.GetHandlerCount(evtTimer);
    // Without a shown object the handler renders nothing and lets the tick go on.
    EXPECT_FALSE(Lexicon().IsPreviewShown());
    EXPECT_FALSE(Lexicon().UpdateRenderTexture());
    Lexicon().Shutdown();
    events.Update(0.04f); // sweeps removed handlers
    EXPECT_EQ(events.GetHandlerCount(evtTimer), ticking - 1);
    EXPECT_EQ(Lexicon().GetLayer(), nullptr);
    ASSERT_TRUE(Lexicon().Init());
    EXPECT_EQ(events.GetHandlerCount(evtTimer), ticking);
}

TEST_F(LexiconTest, AFailedInitLeavesEveryPathInert)
{
    Start();
    gui::SetLayoutLoader(
        [](const std::string&, const std::string&) -> Layer*
        {
            Layer* layer = GUI().GetLayers().CreateWidget(u"lexicon", nullptr);
            layer->SetVisible(false);
            layer->CreatePicture(u"lexiconlistback");
            return layer;
        });
    EXPECT_FALSE(Lexicon().Init());
    EXPECT_FALSE(Lexicon().IsInitialised());
    Lexicon().Toggle();
    Lexicon().Open();
    Lexicon().AnimalListPressed();
    Lexicon().FillList();
    EXPECT_FALSE(Open());
    EXPECT_FALSE(GUIMAIN().IsPaused());
    Lexicon().Close();
    EXPECT_FALSE(GUIMAIN().IsPaused());
}
} // namespace
