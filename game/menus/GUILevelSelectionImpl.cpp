/*
 * Drives the campaign list and its preview from two tables: the levels in campaign order and the
 * player's access to them. Both are read at Init and again at Show; scrolling refills the cells,
 * and pressing one sets m_CurrentLevel, which the next button, the level shot, the head values and
 * the description then follow. Next loads that level and goes on to the mission briefing. A won
 * level is entered in the access table and saved from here too. The handlers use the widgets
 * without null tests, so they return early until Init has succeeded.
 */
#include "game/menus/GUILevelSelectionImpl.h"

#include "game/data/Conversions.h"
#include "game/data/FileNameIndex.h"
#include "game/data/IniDocument.h"
#include "game/data/LogFiles.h"
#include "game/economy/LevelDescription.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/LastGame.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/menus/NameTables.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"

#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>
#include <sstream>

TAMBER_DEFINE_SYSTEM(LEVELSELECTION, GUILevelSelectionImpl)

namespace
{
constexpr uint8_t kCentred = 15;
constexpr uint8_t kLeft = 13;
constexpr uint8_t kRadioButton = 2;

// Works on the narrow string, byte by byte, to match how ReadLevelAccessFile lowers its keys. The
// cast to unsigned char is needed because std::tolower is undefined for negative values, which a
// plain char above 127 may be.
std::u16string LowerCase(const std::u16string& name)
{
    std::string narrow = WideToNarrow(name);
    for (char& c : narrow)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return NarrowToWide(narrow);
}

void Refresh(GUIBase* widget)
{
    if (widget)
        widget->Update();
}

// The visibility is changed before the update, so that the update already sees the new state; a
// null widget is ignored.
void SetVisibleAndRefresh(GUIBase* widget, bool visible)
{
    if (!widget)
        return;
    widget->SetVisible(visible);
    widget->Update();
}

} // namespace

// Uses the shared LEVELDESCRIPTION() object as a reader: load, copy the two texts out, clear. The
// copies have to be taken before Clear, which runs on both paths. Both outputs are also set when
// the load fails, so old values in the caller's strings do not survive.
void GetLevelTexts(const std::string& levelName, std::u16string& title, std::u16string& abstract)
{
    LevelDescriptionImpl& description = LEVELDESCRIPTION();
    if (description.Load(levelName, 0))
    {
        title = description.GetTitle();
        abstract = description.GetAbstract();
    }
    else
    {
        title = NarrowToWide(levelName);
        abstract.clear();
    }
    description.Clear();
}

// Only names the layout and clears the fields; the screen cannot be used until Init has succeeded.
GUILevelSelectionImpl::GUILevelSelectionImpl() : GUIScreen("levelselection.txt")
{
    Reset();
}

GUILevelSelectionImpl::~GUILevelSelectionImpl() = default;

// ---- the campaign files --------------------------------------------------------------------

std::string GUILevelSelectionImpl::SettingsAccessPath()
{
    return shell::ExecutableFolder() + "\\settings\\LevelAccess.ini";
}

// The directory comes from the init file index and is taken as relative to the program's folder.
std::string GUILevelSelectionImpl::DeliveredAccessPath()
{
    return shell::ExecutableFolder() + "\\" + InitFileIndex().FindDirectory("LevelAccess.ini") +
           "\\LevelAccess.ini";
}

// Starts from an empty list and pushes one name, title and abstract per level, so that one
// position indexes all three vectors; a push left out of one of them would shift the titles
// against the names.
void GUILevelSelectionImpl::ReadLevelList()
{
    m_Campaign = CampaignList();
    for (const std::string& name : ReadLevelListFile(CampaignListPath("Level.ini")))
    {
        std::u16string title, abstract;
        GetLevelTexts(name, title, abstract);
        m_Campaign.names.push_back(NarrowToWide(name));
        m_Campaign.titles.push_back(title);
        m_Campaign.abstracts.push_back(abstract);
        // Until a level loads, the save game's level is the last campaign level.
        XMLDOCUMENT().SetLevelName(NarrowToWide(name) + u".krv");
    }
}

// A file that cannot be read leaves m_Access empty, and UpdateLevelList then draws the whole
// campaign as locked.
void GUILevelSelectionImpl::ReadLevelAccess()
{
    // The player's progress in the settings folder; the delivered copy only until it exists.
    const std::string settings = SettingsAccessPath();
    ReadLevelAccessFile(platform::FileExists(settings) ? settings : DeliveredAccessPath(),
                        m_Access);
}

// The presence of a key alone unlocks a level, and its value only tells whether it is solved:
// Level01.krv with the value 0 gives level01, unlocked and unsolved. The table is emptied before
// the load, so a failure does not leave the previous entries in it.
bool GUILevelSelectionImpl::ReadLevelAccessFile(const std::string& path, LevelAccessTable& table)
{
    table.clear();
    IniDocument document(false, false);
    if (!document.Load(path, false, false) || !document.BeginKeys())
        return false;
    std::string key;
    while (document.NextKey(key))
    {
        const std::string& value = document.GetValue(0);
        bool solved = false;
        // An empty value counts as unsolved. Reading a bool from a stream accepts only 0 and 1;
        // for 2 it stores true but sets the fail bit, hence the second test. So 1 gives true,
        // while 0, 2 or a word give false.
        if (!value.empty())
        {
            std::istringstream stream(value);
            stream >> solved;
            solved = solved && !stream.fail();
        }
        // Keys are brought to the form of the campaign names, without extension and in lower case,
        // because the lookups compare exactly. SaveAccessIni appends the extension again.
        RemoveExtension(key);
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        table[NarrowToWide(key)] = solved;
    }
    return true;
}

// Fills the document from m_Access alone, so a change has to be in the table before the call. The
// flags are written as 1 and 0, the two values ReadLevelAccessFile can read back. A failed save is
// logged and not reported to the caller; the progress then stays in m_Access until the next read.
void GUILevelSelectionImpl::SaveAccessIni()
{
    IniDocument document(false, false);
    for (const auto& [name, solved] : m_Access)
        document.AddValue(WideToNarrow(name) + ".krv", solved ? "1" : "0");
    // The player's progress is not lost to a missing settings folder: it is made first.
    platform::CreateDirectory(shell::ExecutableFolder() + "\\settings");
    if (document.Save(SettingsAccessPath()))
        return;
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Application\\Source\\GUILevelSelection.cpp";
    log.m_Line = __LINE__;
    log.WriteDebugEntry(u"SaveAccessIni failed!");
}

// The win is counted even when no level name is known, but only a named level changes the table. A
// level outside the campaign is recorded as solved without unlocking others. m_CurrentLevel moves
// to the won level, so the list marks that one when it is next drawn.
void GUILevelSelectionImpl::SetLevelSolved()
{
    ++m_LevelsWon;
    const std::u16string running = XMLDOCUMENT().GetLevelName();
    if (running.empty())
        return;
    m_CurrentLevel = LowerCase(running);
    m_Access[m_CurrentLevel] = true;
    const auto& names = m_Campaign.names;
    const auto found = std::find(names.begin(), names.end(), m_CurrentLevel);
    // Unlocks at most two successors: a win at position 4 unlocks 5 and 6, and a win on the second
    // last level only the last. emplace leaves an existing entry alone, so winning an early level
    // again does not turn a solved successor back into an unsolved one.
    if (found != names.end())
        for (auto next = found + 1; next != names.end() && next - found <= 2; ++next)
            m_Access.emplace(*next, false);
    SaveAccessIni();
}

bool GUILevelSelectionImpl::IsLastLevel()
{
    // Calling back() on an empty vector is undefined, so an empty campaign is answered first.
    if (m_Campaign.names.empty())
        return false;
    m_CurrentLevel = XMLDOCUMENT().GetLevelName();
    return m_CurrentLevel == m_Campaign.names.back();
}

// Besides answering, this moves m_CurrentLevel to the running level. With the names a, b and c,
// running b gives c.krv, while running c or a level that is not in the list gives an empty string.
std::u16string GUILevelSelectionImpl::GetNextLevelFile()
{
    m_CurrentLevel = XMLDOCUMENT().GetLevelName();
    if (m_CurrentLevel.empty())
        return {};
    m_CurrentLevel = LowerCase(m_CurrentLevel);
    const auto& names = m_Campaign.names;
    const auto found = std::find(names.begin(), names.end(), m_CurrentLevel);
    if (found == names.end() || found + 1 == names.end())
        return {};
    return *(found + 1) + u".krv";
}

// ---- the screen ----------------------------------------------------------------------------

void GUILevelSelectionImpl::Reset()
{
    m_Back = m_Info = m_LevelShot = nullptr;
    m_BackButton = m_Next = m_Increase = m_Decrease = nullptr;
    m_LevelsScroll = m_TextScroll = nullptr;
    // One loop clears the text pointers through their addresses. A new Text member has to be added
    // here, or it keeps its old widget pointer after a reset.
    for (Text** text : {&m_BackText,    &m_Caption,     &m_CreditsValue, &m_Credits,
                              &m_MapSizeValue, &m_MapSize,     &m_NextText,     &m_TempMin,
                              &m_TempTo,       &m_Temperature, &m_TempMax,      &m_WeatherMax,
                              &m_WeatherMin,   &m_WeatherTo,   &m_Weather,      &m_Description,
                              &m_FogMax,       &m_FogMin,      &m_FogTo,        &m_Fog,
                              &m_WindMax,      &m_WindMin,     &m_WindTo,       &m_Wind})
        *text = nullptr;
    m_LevelCells.clear();
    m_Unlocked.clear();
    m_Locked.clear();
    m_Solved.clear();
    for (WidgetGrid<Picture>& table : m_WeatherIcons)
        table.clear();
    m_Campaign = CampaignList();
    m_Access.clear();
}

// Reset also empties the campaign, so IsLastLevel answers false and GetNextLevelFile an empty name
// until the list is read again.
void GUILevelSelectionImpl::Destroy()
{
    Exit();
    Reset();
}

// Looks the widgets up by their layout names and stops at the first one missing. A true result is
// what lets the other methods use the pointers without tests, and it also means that row 0 of the
// level cells holds at least one button.
bool GUILevelSelectionImpl::FindWidgets()
{
    Layer* layer = GetLayer();
    auto grid = [&](WidgetGrid<Picture>& table, const char16_t* name)
    {
        table = CollectWidgetGrid(layer->GetPictures(), name);
        return !table.empty();
    };
    const bool found =
        Find(m_Back, u"levelselectionback") && grid(m_Unlocked, u"unlocked") &&
        grid(m_Locked, u"locked") && CollectWeatherIcons(layer, m_WeatherIcons) &&
        grid(m_Solved, u"solved") && Find(m_BackButton, u"backbutton") &&
        Find(m_Next, u"nextbutton") && Find(m_LevelsScroll, u"levelsscroll") &&
        Find(m_TextScroll, u"textscroll") && Find(m_BackText, u"backbuttontext") &&
        Find(m_Caption, u"captiontext") && Find(m_CreditsValue, u"creditsvalue") &&
        Find(m_Credits, u"credits") && Find(m_MapSizeValue, u"mapsizevalue") &&
        Find(m_MapSize, u"mapsize") && Find(m_NextText, u"nextbuttontext") &&
        Find(m_TempMin, u"temperatureminvalue") && Find(m_TempTo, u"temperaturevaluetext") &&
        Find(m_Temperature, u"temperature") && Find(m_TempMax, u"temperaturmaxvalue") &&
        Find(m_WeatherMax, u"weathervaluemax") && Find(m_WeatherMin, u"weathervaluemin") &&
        Find(m_WeatherTo, u"weathervaluetext") && Find(m_Weather, u"weather");
    if (!found)
        return false;
    layer->CollectCellTable(u"level1", m_LevelCells);
    // Every access icon table has the level cells' shape: one icon per cell.
    const size_t cells = m_LevelCells.empty() ? 0 : m_LevelCells[0].size();
    // UpdateLevelList takes the icons by the cell's column and uses them untested, so a short
    // table has to fail here: 8 cells with 7 lock icons are refused, while surplus icons are
    // accepted.
    for (const WidgetGrid<Picture>* icons : {&m_Unlocked, &m_Locked, &m_Solved})
        if (cells == 0 || icons->empty() || (*icons)[0].size() < cells)
            return false;
    return Find(m_Description, u"leveldescription") && Find(m_Info, u"info") &&
           Find(m_LevelShot, u"levelshot") && Find(m_FogMax, u"fogmaxvalue") &&
           Find(m_FogMin, u"fogminvalue") && Find(m_FogTo, u"fogvaluetext") &&
           Find(m_Fog, u"fog") && Find(m_WindMax, u"windmaxvalue") &&
           Find(m_WindMin, u"windminvalue") && Find(m_WindTo, u"windvaluetext") &&
           Find(m_Wind, u"wind") && Find(m_Increase, u"increase") &&
           Find(m_Decrease, u"decrease");
}

// Text lookups depend on the folder selected last, so it is chosen right before the labels are
// read. Has to run after FindWidgets, since no pointer is tested.
void GUILevelSelectionImpl::SetFixedTexts()
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"LevelSelection");
    const std::pair<Text*, const char16_t*> labels[] = {
        {m_NextText, u"nextbutton"},    {m_BackText, u"backbutton"},
        {m_Caption, u"LevelSelection"}, {m_Credits, u"Startcredits"},
        {m_MapSize, u"Mapsize"},        {m_TempTo, u"To"},
        {m_Temperature, u"Temperature"}, {m_WeatherTo, u"To"},
        {m_Weather, u"Weather"},        {m_FogTo, u"To"},
        {m_WindTo, u"To"},              {m_Fog, u"Fog"},
        {m_Wind, u"Wind"}};
    for (const auto& [text, label] : labels)
        text->SetSourceText(language.GetText(label));
    m_BackText->SetTextAlignment(kCentred);
    m_NextText->SetTextAlignment(kCentred);
    for (Text* text : {m_Caption, m_CreditsValue, m_Credits, m_MapSizeValue, m_MapSize,
                       m_TempMin, m_TempTo, m_Temperature, m_TempMax, m_WeatherMax,
                       m_WeatherMin, m_WeatherTo, m_Weather, m_FogMax, m_FogMin, m_WindMax,
                       m_WindMin})
        text->SetTextAlignment(kLeft);
}

// The order matters: widgets first, then handlers and fixed looks, then the campaign files, and
// last the preview, which needs both the widgets and the list. When a widget is missing the
// initialised flag is taken back, which makes the other methods return early instead of using null
// pointers.
bool GUILevelSelectionImpl::Init()
{
    Reset();
    if (!LoadLayout())
        return false;
    if (!FindWidgets())
    {
        SetInitialised(false);
        return false;
    }
    // The handlers capture this, so the object has to outlive the widgets they are attached to.
    m_LevelsScroll->AddEventHandler(GUIBase::EventMoved, [this] { UpdateLevelList(); });
    m_BackButton->AddEventHandler(GUIBase::EventLeftClick, [this] { BackPressed(); });
    m_Next->AddEventHandler(GUIBase::EventLeftClick, [this] { NextPressed(); });
    m_TextScroll->AddEventHandler(GUIBase::EventMoved, [this] { DescriptionScrolled(); });
    SetFixedTexts();

    // The list type is spelled out because the widgets are of different classes, from which no
    // common element type could be deduced.
    for (GUIBase* hidden : std::initializer_list<GUIBase*>{m_LevelShot, m_WeatherMax,
                                                            m_WeatherMin, m_Increase, m_Decrease})
        hidden->SetVisible(false);
    // Only row 0 of the cell table serves as the list. The cells share one handler, which gets the
    // pressed button as sender and finds the level from its user data.
    for (TextButton* cell : m_LevelCells[0])
    {
        cell->SetTextAlignment(kLeft);
        cell->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        cell->SetSelectColor(255, 255, 0, 255);
        cell->SetHighlightColor(255, 255, 0, 255);
        cell->SetDisabledColor(255, 0, 0, 255);
        cell->SetButtonType(kRadioButton);
        cell->SetSourceText(u"");
        cell->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                        [this](GUIBase* sender) { LevelPressed(sender); });
    }
    m_BackText->SetTextColor(0, 0, 0, 255);
    m_NextText->SetTextColor(0, 0, 0, 255);
    m_Next->SetDisabled(true);
    // A page is one full window of the list: with 8 cells, a page step leads from levels 0 to 7 on
    // to levels 8 to 15.
    m_LevelsScroll->SetPageStep(static_cast<int32_t>(m_LevelCells[0].size()));
    m_LevelsScroll->SetThumbStep(1);
    m_LevelsScroll->SetArrowStep(1);
    m_TextScroll->SetPageStep(1);
    m_TextScroll->SetThumbStep(1);
    m_TextScroll->SetArrowStep(1);
    for (Text* text : {m_TempMin, m_TempMax, m_MapSizeValue, m_CreditsValue, m_Description,
                       m_FogMax, m_FogMin, m_WindMax, m_WindMin})
        text->SetSourceText(u"");
    HideWeatherIcons(m_WeatherIcons);
    Close();

    ReadLevelAccess();
    ReadLevelList();
    // The first campaign level is selected whatever its access state; "next" waits for the
    // test of its file. An empty campaign selects nothing.
    m_LevelCells[0][0]->SetChecked(!m_Campaign.names.empty());
    m_CurrentLevel = m_Campaign.names.empty() ? std::u16string() : m_Campaign.names.front();
    TestNextButton();
    ShowLevelShot();
    if (!m_CurrentLevel.empty())
        ShowLevelHead();
    ShowLevelDescription(0);
    return true;
}

// The button follows the existence of the level's file, not the access state. NextPressed tests
// the file again, since it may disappear between the selection and the click.
void GUILevelSelectionImpl::TestNextButton()
{
    m_Next->SetDisabled(!LevelFileExists(m_CurrentLevel));
    m_Next->Update();
    m_NextText->Update();
}

void GUILevelSelectionImpl::Show()
{
    MainMenuImpl& menu = MAINMENU();
    if (menu.GetLayer())
        menu.SetShown(false);
    if (!IsInitialised())
        return;
    OpenWithMusic();
    // The names have to be read before the scroll range is computed from their number, and the
    // range sets the thumb back to 0 before UpdateLevelList reads it to choose the first level
    // shown.
    ReadLevelAccess();
    ReadLevelList();
    UpdateListScrollRange();
    UpdateLevelList();
    // A level shot may have been taken in the game since the picture was looked up.
    ShowLevelShot();
}

// The menu is brought back only when it has a layer, so Init can call this before the menu exists.
void GUILevelSelectionImpl::Close()
{
    CloseWithMusic();
    MainMenuImpl& menu = MAINMENU();
    if (menu.GetLayer())
    {
        menu.SetShown(true);
        menu.ShowWidgets();
    }
}

// The thumb value is the position of the level in the first cell, so its maximum is the number of
// levels that do not fit: 20 levels in 8 cells give 0 to 12, and 5 levels give 0 to 0 instead of a
// negative end.
void GUILevelSelectionImpl::UpdateListScrollRange()
{
    if (!IsInitialised())
        return;
    const int32_t levels = static_cast<int32_t>(m_Campaign.names.size());
    const int32_t cells = static_cast<int32_t>(m_LevelCells[0].size());
    m_LevelsScroll->SetThumbRange(0, std::max(levels - cells, 0));
    m_LevelsScroll->SetThumbPos(0);
    m_LevelsScroll->Update();
}

// Cell c shows level first + c: with the thumb at 3, cell 2 shows position 5. A filled cell shows
// exactly one of its three icons: locked without a table entry, solved when the flag is true,
// unlocked otherwise.
void GUILevelSelectionImpl::UpdateLevelList()
{
    if (!IsInitialised())
        return;
    // The thumb is limited to 0 before the cast, because a negative value would become a huge
    // unsigned position and leave the cells empty.
    const size_t first = static_cast<size_t>(std::max(m_LevelsScroll->GetThumbPos(), 0));
    const std::vector<TextButton*>& cells = m_LevelCells[0];
    for (size_t c = 0; c < cells.size(); ++c)
    {
        TextButton* cell = cells[c];
        Picture* solvedIcon = GridCell(m_Solved, 0, c);
        Picture* lockedIcon = GridCell(m_Locked, 0, c);
        Picture* unlockedIcon = GridCell(m_Unlocked, 0, c);
        const size_t position = first + c;
        const bool inList = position < m_Campaign.names.size();
        cell->SetVisible(inList);
        if (inList)
        {
            const std::u16string& name = m_Campaign.names[position];
            cell->SetSourceText(m_Campaign.titles[position]);
            cell->SetChecked(name == m_CurrentLevel);
            // The column is stored, not the campaign position, so LevelPressed has to add the
            // thumb position to it.
            cell->SetUserData(static_cast<uint32_t>(c));
            const auto access = m_Access.find(name);
            const bool unlocked = access != m_Access.end();
            const bool solved = unlocked && access->second;
            solvedIcon->SetVisible(solved);
            lockedIcon->SetVisible(!unlocked);
            unlockedIcon->SetVisible(unlocked && !solved);
            cell->SetDisabled(!unlocked);
            if (!unlocked)
                cell->SetTextColor(255, 0, 0, 255);
            else if (solved)
                cell->SetTextColor(0, 255, 0, 255);
            else
                cell->SetTextColor(255, 255, 208, 255);
        }
        else
        {
            // The icons of an empty cell go with it.
            for (Picture* icon : {solvedIcon, lockedIcon, unlockedIcon})
                icon->SetVisible(false);
        }
        for (GUIBase* widget : std::initializer_list<GUIBase*>{cell, solvedIcon, lockedIcon,
                                                                unlockedIcon})
            widget->Update();
    }
}

// Reverses the mapping of UpdateLevelList: cell 2 with the thumb at 3 gives position 5. A position
// past the end is ignored and the selection stays.
void GUILevelSelectionImpl::LevelPressed(GUIBase* sender)
{
    if (!sender || !IsInitialised())
        return;
    const size_t position =
        sender->GetUserData() + static_cast<size_t>(std::max(m_LevelsScroll->GetThumbPos(), 0));
    if (position >= m_Campaign.names.size())
        return;
    m_CurrentLevel = m_Campaign.names[position];
    // A newly chosen level starts at the top line of its text. ShowLevelDescription only limits
    // the thumb to the new range and would otherwise keep the old scroll position.
    m_TextScroll->SetThumbPos(0);
    m_TextScroll->Update();
    m_Description->SetFirstLine(m_TextScroll->GetThumbPos());
    m_Description->Update();
    TestNextButton();
    ShowLevelShot();
    ShowLevelHead();
    ShowLevelDescription(static_cast<int32_t>(position));
}

void GUILevelSelectionImpl::NextPressed()
{
    if (!IsInitialised() || m_CurrentLevel.empty())
        return;
    const std::u16string file = m_CurrentLevel + u".krv";
    GUIMainImpl& main = GUIMAIN();
    // A level whose file went away is not started: the running menu stays as it is.
    if (!LevelFileExists(m_CurrentLevel))
    {
        ShowFileErrorBox(u"LoadError", file);
        TestNextButton();
        return;
    }
    // Close brings the main menu back into view, so the menu is hidden after it and only then the
    // briefing opened. When the load fails the menu is entered instead.
    main.StartGame();
    const bool loaded = main.GetHost().loadGame(file, LevelFolderW(m_CurrentLevel));
    Close();
    if (!loaded)
    {
        // What did not load cannot run on: the player is told and taken back to the menu.
        ShowFileErrorBox(u"LoadError", file);
        MAINMENU().Enter();
        return;
    }
    MAINMENU().Hide();
    MISSIONBRIEFING().Show();
}

void GUILevelSelectionImpl::DescriptionScrolled()
{
    if (!IsInitialised())
        return;
    m_Description->SetFirstLine(m_TextScroll->GetThumbPos());
    m_Description->Update();
}

// The range is set after the text, because it comes from the new line count. The thumb is the
// first visible line, so 12 lines give 0 to 11 and an empty text 0 to 0. A position outside the
// campaign, such as 0 in an empty one, clears the text.
void GUILevelSelectionImpl::ShowLevelDescription(int32_t position)
{
    if (!IsInitialised())
        return;
    const bool inList = position >= 0 && static_cast<size_t>(position) < m_Campaign.abstracts.size();
    m_Description->SetSourceText(inList ? m_Campaign.abstracts[static_cast<size_t>(position)]
                                        : std::u16string());
    m_Description->Update();
    const int32_t last = std::max(m_Description->GetLineCount() - 1, 0);
    m_TextScroll->SetThumbRange(0, last);
    m_TextScroll->SetThumbPos(std::min(last, m_TextScroll->GetThumbPos()));
    m_TextScroll->Update();
}

void GUILevelSelectionImpl::ShowLevelShot()
{
    if (!IsInitialised())
        return;
    std::string name = WideToNarrow(m_CurrentLevel);
    // The shot is looked up by the bare level name, so a folder part is cut off: campaign\level01
    // becomes level01.
    if (const size_t backslash = name.rfind('\\'); backslash != std::string::npos)
        name.erase(0, backslash + 1);
    const bool wasShown = m_LevelShot->IsVisibleInHierarchy();
    // An empty name skips the texture lookup. When no shot can be set the widget is hidden, so the
    // picture of the level selected before does not stay on view.
    SetVisibleAndRefresh(m_LevelShot,
                         !name.empty() && m_LevelShot->SetTextureFile(name, "levelshots"));
    // A picture that appears on the open screen takes the first free place in the drawing
    // order, which may lie under the screen's panels (a screen closed in the same step leaves
    // such places): the screen is raised again in its drawing order.
    if (!wasShown && m_LevelShot->IsVisibleInHierarchy())
        RaiseLayer(GetLayer());
}

// When the head cannot be read, the method returns before any text or icon is changed.
void GUILevelSelectionImpl::ShowLevelHead()
{
    if (!IsInitialised() || m_CurrentLevel.empty())
        return;
    if (!ReadLevelHead(LevelFilePath(m_CurrentLevel), m_Head, false))
        return;
    m_TempMin->SetSourceText(TemperatureText(m_Head.mintemp));
    m_TempMax->SetSourceText(TemperatureText(m_Head.maxtemp));
    Refresh(m_TempMin);
    Refresh(m_TempMax);
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    const std::u16string percent = language.GetText(u"Percent");
    const std::pair<Text*, float> ranges[] = {{m_FogMin, m_Head.minfog},
                                              {m_FogMax, m_Head.maxfog},
                                              {m_WindMin, m_Head.minwind},
                                              {m_WindMax, m_Head.maxwind}};
    for (const auto& [text, value] : ranges)
    {
        text->SetSourceText(PercentDigits(value) + percent);
        text->Update();
    }
    ShowWeatherIcons(m_WeatherIcons, m_Head);
    m_MapSizeValue->SetSourceText(MapSizeText(m_Head.mapSize));
    m_MapSizeValue->Update();
    // Selected again, so that the lookup does not depend on which folder the calls in between left
    // selected in the shared language object.
    language.SelectFolder(u"Global");
    m_CreditsValue->SetSourceText(StartMoneyText(m_Head.startMoney, language.GetText(u"Million")));
    m_CreditsValue->Update();
}
