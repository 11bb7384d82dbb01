/*
 * Lets the player pick a map from a scrolled list, previews it and starts a game on it. Init loads
 * the layout, resolves the widgets, wires the handlers and reads the maps into three lists that
 * share one index: keys, titles and descriptions. The selection is held as a key, not as an index,
 * and the level shot, the head values, the file check and the game start all work from that key.
 * Pressing a line turns it into an index through the scroll position, stores the key and then
 * refreshes the preview. NextPressed applies the credits and switches only after the map has
 * loaded.
 */
#include "game/menus/GUIMapSelectionImpl.h"

#include "game/data/Conversions.h"
#include "game/economy/EcoSimImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUILevelSelectionImpl.h"
#include "game/menus/LastGame.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/menus/NameTables.h"
#include "game/world/LoadSaveImpl.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(GUIMAPSELECTION, GUIMapSelectionImpl)

namespace
{
constexpr uint8_t kMapSelectionCentred = 15;
constexpr uint8_t kMapSelectionLeft = 13;
constexpr uint8_t kToggleButton = 1;
// MapPressed sets no check mark itself, so after a press the marks depend on this button type;
// FillMapList sets them again from the selected key when the list scrolls.
constexpr uint8_t kMapSelectionRadioButton = 2;
} // namespace

GUIMapSelectionImpl::GUIMapSelectionImpl() : GUIScreen("mapselection.txt")
{
    Reset();
}

GUIMapSelectionImpl::~GUIMapSelectionImpl() = default;

// Only drops pointers and empties lists; no widget is deleted here. Init calls it before loading,
// so a layout that fails to load leaves no pointers from an earlier one. A new widget member must
// be added here too.
void GUIMapSelectionImpl::Reset()
{
    for (WidgetGrid<Picture>& table : m_WeatherIcons)
        table.clear();
    m_MapLines.clear();
    m_BackButton = m_Next = m_AdvancedButton = m_Sandbox = m_Immortal = m_Increase = m_Decrease =
        nullptr;
    m_DescriptionScroll = m_MapScroll = nullptr;
    for (Text** text :
         {&m_DescriptionText, &m_AdvancedText, &m_BackText,    &m_Caption,     &m_CreditsValue,
          &m_Credits,         &m_MapSizeValue, &m_MapSize,     &m_NextText,    &m_SandboxText,
          &m_TempMin,         &m_TempTo,       &m_Temperature, &m_TempMax,     &m_WeatherMax,
          &m_WeatherMin,      &m_WeatherTo,    &m_Weather,     &m_ImmortalText, &m_WindMax,
          &m_WindMin,         &m_WindTo,       &m_Wind,        &m_Gene,        &m_GeneValue})
        *text = nullptr;
    m_Info = m_MapShot = nullptr;
    m_Keys.clear();
    m_Titles.clear();
    m_Descriptions.clear();
    m_StartCredits = 0;
}

// Exit runs first, while the widget pointers are still set, and Reset then forgets them.
void GUIMapSelectionImpl::Shutdown()
{
    Exit();
    Reset();
}

// Stops at the first widget that is missing and returns false, so the members after it stay null.
// Init then marks the screen as not initialised, and that is what the IsInitialised checks in the
// other methods rely on.
bool GUIMapSelectionImpl::FindWidgets()
{
    Layer* layer = GetLayer();
    if (!CollectWeatherIcons(layer, m_WeatherIcons))
        return false;
    // The name "advanced" is looked up twice, once as a button and once as a text; the type of the
    // member passed to Find tells the two apart.
    const bool found =
        Find(m_BackButton, u"backbutton") && Find(m_Next, u"nextbutton") &&
        Find(m_AdvancedButton, u"advanced") && Find(m_Sandbox, u"sandboxmode") &&
        Find(m_Immortal, u"immortalmode") && Find(m_DescriptionScroll, u"descriptionscroll") &&
        Find(m_MapScroll, u"mapscroll") && Find(m_AdvancedText, u"advanced") &&
        Find(m_BackText, u"backbuttontext") && Find(m_Caption, u"captiontext") &&
        Find(m_CreditsValue, u"creditsvalue") && Find(m_Credits, u"credits") &&
        Find(m_DescriptionText, u"mapdescription");
    if (!found)
        return false;
    // The map lines are the first row of this table. The rest of the class uses m_MapLines[0]
    // without checking it, so an empty table or an empty first row has to fail here.
    layer->CollectCellTable(u"map1", m_MapLines);
    if (m_MapLines.empty() || m_MapLines[0].empty())
        return false;
    return Find(m_MapSizeValue, u"mapsizevalue") && Find(m_MapSize, u"mapsize") &&
           Find(m_NextText, u"nextbuttontext") && Find(m_SandboxText, u"sandboxmoditext") &&
           Find(m_TempMin, u"temperatureminvalue") && Find(m_TempTo, u"temperaturevaluetext") &&
           Find(m_Temperature, u"temperature") && Find(m_TempMax, u"temperaturmaxvalue") &&
           Find(m_WeatherMax, u"weathervaluemax") && Find(m_WeatherMin, u"weathervaluemin") &&
           Find(m_WeatherTo, u"weathervaluetext") && Find(m_Weather, u"weather") &&
           Find(m_ImmortalText, u"immortaltext") && Find(m_Info, u"info") &&
           Find(m_MapShot, u"mapshot") && Find(m_WindMax, u"windmaxvalue") &&
           Find(m_WindMin, u"windminvalue") && Find(m_WindTo, u"windvaluetext") &&
           Find(m_Wind, u"wind") && Find(m_Increase, u"increase") &&
           Find(m_Decrease, u"decrease") && Find(m_Gene, u"gene") &&
           Find(m_GeneValue, u"genevalue");
}

void GUIMapSelectionImpl::SetFixedTexts()
{
    LanguageImpl& language = LANGUAGE();
    // GetText is called after the folder is chosen, and ShowMapHead switches to another folder
    // later, so each user of the language texts selects its own folder first.
    language.SelectFolder(u"MapSelection");
    // The table copies the pointers as they are now and the loop uses them without a null check,
    // so this must run after FindWidgets has succeeded.
    const std::pair<Text*, const char16_t*> labels[] = {
        {m_NextText, u"nextbutton"},     {m_BackText, u"backbutton"},
        {m_AdvancedText, u"Advance"},    {m_Caption, u"MapSelection"},
        {m_Credits, u"Startcredits"},    {m_MapSize, u"Mapsize"},
        {m_SandboxText, u"Sandboxmode"}, {m_TempTo, u"To"},
        {m_Temperature, u"Temperature"}, {m_WeatherTo, u"To"},
        {m_Weather, u"Weather"},         {m_ImmortalText, u"Immortality"},
        {m_WindTo, u"To"},               {m_Wind, u"Wind"},
        {m_Gene, u"Gene"}};
    for (const auto& [text, label] : labels)
        text->SetSourceText(language.GetText(label));
    m_GeneValue->SetSourceText(u"");
    for (Text* text : {m_AdvancedText, m_BackText, m_NextText})
        text->SetTextAlignment(kMapSelectionCentred);
    for (Text* text : {m_Caption, m_CreditsValue, m_Credits, m_MapSizeValue, m_MapSize,
                       m_SandboxText, m_TempMin, m_TempTo, m_Temperature, m_TempMax,
                       m_WeatherMax, m_WeatherMin, m_WeatherTo, m_Weather, m_ImmortalText, m_Gene,
                       m_GeneValue})
        text->SetTextAlignment(kMapSelectionLeft);
    // The weather range shows as icons only.
    m_WeatherMax->SetVisible(false);
    m_WeatherMin->SetVisible(false);
}

bool GUIMapSelectionImpl::Init()
{
    Reset();
    if (!LoadLayout())
        return false;
    if (!FindWidgets())
    {
        SetInitialised(false);
        return false;
    }
    m_BackButton->AddEventHandler(GUIBase::EventLeftClick, [this] { BackPressed(); });
    m_Next->AddEventHandler(GUIBase::EventLeftClick, [this] { NextPressed(); });
    m_MapScroll->AddEventHandler(GUIBase::EventMoved, [this] { FillMapList(); });
    m_DescriptionScroll->AddEventHandler(GUIBase::EventMoved,
                                         [this] { DescriptionScrollChanged(); });
    // Both the press and its repeat are handled, so holding a button down keeps changing the
    // credits.
    for (GraphicButton* step : {m_Increase, m_Decrease})
        for (int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
            step->AddEventHandlerWithSender(
                event, [this](GUIBase* sender) { CreditsStepPressed(sender); });
    // The step travels as unsigned user data: -10000 is stored as 4294957296, and
    // CreditsStepPressed casts it back to a signed 32-bit value to get -10000 again. One handler
    // therefore serves both buttons.
    m_Increase->SetUserData(static_cast<uint32_t>(kCreditsStep));
    m_Decrease->SetUserData(static_cast<uint32_t>(-kCreditsStep));
    for (GraphicButton* toggle : {m_AdvancedButton, m_Sandbox, m_Immortal})
        toggle->SetButtonType(kToggleButton);
    SetFixedTexts();

    const std::vector<TextButton*>& lines = m_MapLines[0];
    for (size_t column = 0; column < lines.size(); ++column)
    {
        TextButton* line = lines[column];
        line->SetTextAlignment(kMapSelectionLeft);
        line->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        line->SetSelectColor(255, 255, 0, 255);
        line->SetHighlightColor(255, 255, 0, 255);
        line->SetTextColor(255, 255, 208, 255);
        line->SetButtonType(kMapSelectionRadioButton);
        line->SetSourceText(u"File");
        line->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                        [this](GUIBase* sender) { MapPressed(sender); });
        // The line's position on screen, not its map index; MapPressed adds the scroll position to
        // it.
        line->SetUserData(static_cast<uint32_t>(column));
    }
    m_BackText->SetTextColor(0, 0, 0, 255);
    m_NextText->SetTextColor(0, 0, 0, 255);
    m_Next->SetDisabled(true);
    // One page of scrolling moves the list by as many maps as there are lines.
    m_MapScroll->SetPageStep(static_cast<int32_t>(lines.size()));
    m_MapScroll->SetThumbStep(1);
    m_MapScroll->SetArrowStep(1);
    for (Text* text : {m_TempMin, m_TempMax, m_MapSizeValue, m_CreditsValue, m_DescriptionText,
                       m_WindMax, m_WindMin})
        text->SetSourceText(u"");
    m_DescriptionScroll->SetPageStep(1);
    m_DescriptionScroll->SetThumbStep(1);
    m_DescriptionScroll->SetArrowStep(1);
    // The advanced settings stay hidden.
    m_AdvancedText->SetVisible(false);
    m_AdvancedButton->SetVisible(false);
    HideWeatherIcons(m_WeatherIcons);
    // Both buttons stay disabled until ShowStartCredits enables them, which first happens once a
    // map's head has been read.
    for (GraphicButton* step : {m_Increase, m_Decrease})
    {
        step->SetDisabled(true);
        step->Update();
    }

    // Hide also brings the main menu back when it has a layer.
    Hide();
    ReadFreeList();
    // An empty list selects nothing and keeps "next" disabled.
    lines[0]->SetChecked(!m_Keys.empty());
    // Reset keeps the selected key, so it is set here in both cases; otherwise a key from an
    // earlier Init would survive an empty list.
    m_SelectedKey = m_Keys.empty() ? std::u16string() : m_Keys.front();
    // The calls below read the selected key, so they come after it is set. With an empty list,
    // index 0 is out of range and ShowMapDescription does nothing.
    TestNextButton();
    ShowMapShot();
    ShowMapHead();
    ShowMapDescription(0);
    return true;
}

// Each key adds exactly one entry to all three lists, even when its description is empty, because
// the other methods use one index for all of them. A map without a title is listed under its key.
void GUIMapSelectionImpl::ReadFreeList()
{
    m_Keys.clear();
    m_Titles.clear();
    m_Descriptions.clear();
    for (const std::string& key : ReadLevelListFile(CampaignListPath("free.ini")))
    {
        std::u16string title, abstract;
        GetLevelTexts(key, title, abstract);
        m_Keys.push_back(NarrowToWide(key));
        m_Titles.push_back(title.empty() ? NarrowToWide(key) : title);
        m_Descriptions.push_back(abstract);
        XMLDOCUMENT().SetLevelName(NarrowToWide(key) + u".krv");
    }
}

void GUIMapSelectionImpl::Show()
{
    MainMenuImpl& menu = MAINMENU();
    if (menu.GetLayer())
        menu.SetShown(false);
    if (!IsInitialised())
        return;
    OpenWithMusic();
    // The range is set first because it also moves the thumb to 0, and FillMapList reads the thumb
    // to find the first map to show.
    UpdateMapScrollRange();
    FillMapList();
}

void GUIMapSelectionImpl::Hide()
{
    CloseWithMusic();
    MainMenuImpl& menu = MAINMENU();
    if (menu.GetLayer())
    {
        menu.SetShown(true);
        menu.ShowWidgets();
    }
}

// The highest position is the one where the last map sits on the last line: 12 maps on 8 lines
// give the range 0 to 4, and position 4 shows maps 4 to 11. With fewer maps than lines the range
// is 0 to 0.
void GUIMapSelectionImpl::UpdateMapScrollRange()
{
    if (!IsInitialised())
        return;
    const int32_t maps = static_cast<int32_t>(m_Keys.size());
    const int32_t lines = static_cast<int32_t>(m_MapLines[0].size());
    m_MapScroll->SetThumbRange(0, std::max(maps - lines, 0));
    m_MapScroll->SetThumbPos(0);
    m_MapScroll->Update();
}

// Also runs each time the map scroll bar moves. Line n shows map first + n, so at position 3 the
// third line (n = 2) shows map 5. Lines past the end of the list are hidden, and the check mark
// follows the selected key, so it stays with its map while scrolling.
void GUIMapSelectionImpl::FillMapList()
{
    if (!IsInitialised())
        return;
    const size_t first = static_cast<size_t>(std::max(m_MapScroll->GetThumbPos(), 0));
    const std::vector<TextButton*>& lines = m_MapLines[0];
    for (size_t n = 0; n < lines.size(); ++n)
    {
        const size_t index = first + n;
        TextButton* line = lines[n];
        line->SetVisible(index < m_Keys.size());
        if (index < m_Keys.size())
        {
            line->SetSourceText(m_Titles[index]);
            line->SetChecked(m_Keys[index] == m_SelectedKey);
        }
        line->Update();
    }
}

void GUIMapSelectionImpl::MapPressed(GUIBase* sender)
{
    if (!sender || !IsInitialised())
        return;
    const size_t index =
        sender->GetUserData() + static_cast<size_t>(std::max(m_MapScroll->GetThumbPos(), 0));
    // A line can lie past the end of the list; such a press leaves the selection as it was.
    if (index >= m_Keys.size())
        return;
    m_SelectedKey = m_Keys[index];
    // The scroll bar and the text go back to the top before the new description is set, because
    // ShowMapDescription only limits the thumb and does not scroll the text.
    m_DescriptionScroll->SetThumbPos(0);
    m_DescriptionScroll->Update();
    m_DescriptionText->SetFirstLine(m_DescriptionScroll->GetThumbPos());
    m_DescriptionText->Update();
    TestNextButton();
    ShowMapShot();
    ShowMapHead();
    ShowMapDescription(static_cast<int32_t>(index));
}

void GUIMapSelectionImpl::TestNextButton()
{
    m_Next->SetDisabled(!LevelFileExists(m_SelectedKey));
    m_Next->Update();
    m_NextText->Update();
}

void GUIMapSelectionImpl::ShowMapShot()
{
    if (!IsInitialised())
        return;
    // Only the part of the key after the last backslash names the picture: "maps\lake" looks for
    // "lake". The picture is shown only if that name is not empty and its texture loads.
    std::string name = WideToNarrow(m_SelectedKey);
    if (const size_t backslash = name.rfind('\\'); backslash != std::string::npos)
        name.erase(0, backslash + 1);
    m_MapShot->SetVisible(!name.empty() && m_MapShot->SetTextureFile(name, "levelshots"));
    m_MapShot->Update();
}

// Returns before touching the credits or the texts when no map is selected or its head cannot be
// read.
void GUIMapSelectionImpl::ShowMapHead()
{
    if (!IsInitialised() || m_SelectedKey.empty())
        return;
    if (!ReadLevelHead(LevelFilePath(m_SelectedKey), m_Head, true))
        return;
    // Selecting a map starts its credits from its level file again.
    m_StartCredits = m_Head.startMoney;
    m_GeneValue->SetSourceText(NarrowToWide(std::to_string(m_Head.geneAmount)));
    m_GeneValue->Update();
    m_TempMin->SetSourceText(TemperatureText(m_Head.mintemp));
    m_TempMax->SetSourceText(TemperatureText(m_Head.maxtemp));
    m_TempMin->Update();
    m_TempMax->Update();
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    const std::u16string percent = language.GetText(u"Percent");
    m_WindMin->SetSourceText(PercentDigits(m_Head.minwind) + percent);
    m_WindMax->SetSourceText(PercentDigits(m_Head.maxwind) + percent);
    m_WindMin->Update();
    m_WindMax->Update();
    ShowWeatherIcons(m_WeatherIcons, m_Head);
    m_MapSizeValue->SetSourceText(MapSizeText(m_Head.mapSize));
    m_MapSizeValue->Update();
    ShowStartCredits();
}

void GUIMapSelectionImpl::ShowStartCredits()
{
    if (!IsInitialised())
        return;
    m_CreditsValue->SetSourceText(StartCreditsText(m_StartCredits));
    m_CreditsValue->Update();
    for (GraphicButton* step : {m_Increase, m_Decrease})
    {
        step->SetDisabled(false);
        step->Update();
    }
}

void GUIMapSelectionImpl::CreditsStepPressed(GUIBase* sender)
{
    if (!sender || !IsInitialised())
        return;
    // Starting from 50000, one press of "decrease" gives 50000 - 10000 = 40000. Only this screen's
    // value changes; the game receives it in NextPressed.
    m_StartCredits += static_cast<int32_t>(sender->GetUserData());
    ShowStartCredits();
}

void GUIMapSelectionImpl::NextPressed()
{
    if (!IsInitialised() || m_SelectedKey.empty())
        return;
    const std::u16string file = m_SelectedKey + u".krv";
    // The file is checked again because it may have gone since the button was enabled;
    // TestNextButton then updates the button to match.
    if (!LevelFileExists(m_SelectedKey))
    {
        ShowFileErrorBox(u"LoadError", file);
        TestNextButton();
        return;
    }
    GUIMainImpl& main = GUIMAIN();
    main.StartGame();
    if (!main.GetHost().loadGame(file, LevelFolderW(m_SelectedKey)))
    {
        // No money or switches for a game that did not load: back to the menu.
        Hide();
        ShowFileErrorBox(u"LoadError", file);
        MAINMENU().Enter();
        return;
    }
    ECOSIM().SetSandboxMode(m_Sandbox->IsChecked());
    ECOSIM().SetMoneyAccount(m_StartCredits);
    LEVELEDITOR().SetImmortal(m_Immortal->IsChecked());
    // Hide shows the main menu again, so the menu has to be hidden after it, not before.
    Hide();
    MAINMENU().Hide();
    MISSIONBRIEFING().Show();
}

// Sets both pointers or neither. ShowMapDescription and DescriptionScrollChanged test these two
// pointers rather than IsInitialised, so they also work after this call alone, without Init.
bool GUIMapSelectionImpl::FindDescriptionWidgets(Layer* layer)
{
    m_DescriptionScroll = layer ? layer->FindScrollBar(u"descriptionscroll") : nullptr;
    m_DescriptionText = layer ? layer->FindText(u"mapdescription") : nullptr;
    if (m_DescriptionScroll && m_DescriptionText)
        return true;
    m_DescriptionScroll = nullptr;
    m_DescriptionText = nullptr;
    return false;
}

void GUIMapSelectionImpl::SetMapDescriptions(std::vector<std::u16string> descriptions)
{
    m_Descriptions = std::move(descriptions);
}

void GUIMapSelectionImpl::ShowMapDescription(int32_t index)
{
    if (!m_DescriptionText || !m_DescriptionScroll || index < 0 ||
        static_cast<size_t>(index) >= m_Descriptions.size())
        return;
    m_DescriptionText->SetSourceText(m_Descriptions[static_cast<size_t>(index)]);
    m_DescriptionText->Update();
    // The range ends at the last line's index, so that line can be scrolled to the top: 6 lines
    // give 0 to 5, and a thumb at 8 is lowered to 5. An empty text gives 0 to 0.
    const int32_t last = std::max(m_DescriptionText->GetLineCount() - 1, 0);
    m_DescriptionScroll->SetThumbRange(0, last);
    m_DescriptionScroll->SetThumbPos(std::min(last, m_DescriptionScroll->GetThumbPos()));
    m_DescriptionScroll->Update();
}

void GUIMapSelectionImpl::DescriptionScrollChanged()
{
    if (!m_DescriptionText || !m_DescriptionScroll)
        return;
    m_DescriptionText->SetFirstLine(m_DescriptionScroll->GetThumbPos());
    m_DescriptionText->Update();
}

// Only the last extension goes: "lake.v2.krv" becomes "lake.v2", and ".krv" becomes an empty name.
void StripFileExtension(std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
}
