#pragma once
// The main GUI's tests: the HUD screens' widget world (the loading bar's and the load/save
// screen's real layouts) with fresh "Logging", "save" and "level" folders, headless message
// boxes answered from a script, the other screens' layouts made in code as empty hidden root
// layers named after their file (files listed in `missing` do not load, those in `real` load
// through the GUI's own loader from data/, every load is recorded), and a host that records loads and saves instead of running the game.
#include "game/hud/LoadSaveScreen.h"
#include "game/hud/tests/MenuLayoutFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace hudtest
{
// How often the developer tools' deselection ran.
int DeselectCount();

// The load/save screen as the player would leave it: its Build loads "loadsavemenu.txt"; the
// entered name is completed with the current extension unless it holds ".<extension>".
class ScriptedLoadSaveScreen : public LoadSaveScreen
{
public:
    bool Build() override;
    void Open() override;
    void Close() override;
    void SetFolders(const std::u16string& saveFolder, const std::u16string& levelFolder) override;
    void SetLoadMode(bool load) override { loadMode = load; }
    bool IsLoadMode() const override { return loadMode; }
    void SetLevelFolderChosen(bool chosen) override { levelChosen = chosen; }
    void SetFileName(const std::u16string& name) override { enteredName = name; }
    std::u16string GetCurrentFolder() const override;
    std::u16string GetFileNameWithExtension() const override;
    std::u16string GetCurrentExtension() const override { return levelChosen ? u"krv" : u"sav"; }
    Layer* GetLayer() const override { return layer; }

    Layer* layer = nullptr;
    std::u16string saveFolder, levelFolder, enteredName;
    bool loadMode = true;
    bool levelChosen = false;
    int opens = 0;
    int closes = 0;
};

class HudTest : public MenuLayoutTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The scratch folder (absolute, no trailing separator) and a file of it.
    const std::string& Folder() const { return m_Folder; }
    std::u16string WideFolder(const std::string& sub) const;
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    bool Exists(const std::string& relative) const;
    std::string LogText(const std::string& file) const;
    // The message boxes shown since the last call, as "caption: text".
    std::vector<std::string> TakeBoxes();
    // Platform answers (6 Yes, 7 No, 1 OK) for the next boxes.
    static void AnswerBoxes(std::deque<int> answers);
    // A key pressed and released through the event system.
    static void PressKey(int32_t key);

    // The main GUI built with the scripted screen (its folders those of the scratch folder),
    // and a game started as the application starts it.
    bool InitMainGUI();
    bool StartIngame();

    std::set<std::string> missing;
    // The screens whose Init looks up widgets load their own layouts.
    std::set<std::string> real = {"ingameoptions.txt",  "credits.txt",      "levelselection.txt",
                                  "mapselection.txt",   "missionbriefing.txt", "missionend.txt",
                                  "optionssetting.txt", "popup.txt",        "loadsavemenu.txt",
                                  "frontend.txt",       "buildoptions.txt", "frontendtop.txt",
                                  "newsmenu.txt",       "objectives.txt",   "statistics.txt",
                                  "listings.txt",       "lexicon.txt",
                                  "screenshotlist.txt", "pinboard.txt",    "huntermode.txt",
                                  "piemenu.txt",       "objectinfo.txt",   "objectinfobuild.txt",
                                  "objectinfoselect.txt"};
    std::vector<std::string> loaded;
    ScriptedLoadSaveScreen* screen = nullptr;
    // What the host was asked: "load name|folder", "save name|folder", "exit".
    std::vector<std::u16string> hostCalls;
    bool loadResult = true;
    bool saveResult = true;

private:
    std::string m_Folder;
};
} // namespace hudtest
