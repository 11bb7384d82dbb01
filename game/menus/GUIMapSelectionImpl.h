#pragma once
// The free-play map selection, opened from the main menu: the maps of "free.ini" with a
// preview of the selected one (its level shot, description, map size, temperature, weather and
// wind ranges and gene amount), the start credits raised and lowered in steps of 10000, the
// sandbox and immortality switches, back to the main menu and "next" to start the map.
#include "game/hud/GUIScreen.h"
#include "game/menus/LevelHead.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class GUIBase;
class GraphicButton;
class Layer;
class Picture;
class ScrollBar;
class Text;
class TextButton;

class GUIMapSelectionImpl : public GUIScreen
{
public:
    // The step of "increase" and "decrease".
    static constexpr int32_t kCreditsStep = 10000;

    GUIMapSelectionImpl();
    ~GUIMapSelectionImpl() override;

    // Builds the screen from "mapselection.txt" (false when the layout or a widget is missing),
    // reads "free.ini", selects the first map and previews it; the screen ends hidden. "next"
    // is enabled only when the first map's file exists.
    bool Init();
    // Hides the main menu and opens the screen.
    void Show();
    // Closes it and shows the main menu again.
    void Hide();
    void Shutdown();
    // Forgets every widget and empties the lists; the start credits become 0 (the selected map
    // stays).
    void Reset();

    // The handlers.
    void BackPressed() { Hide(); }
    void NextPressed();
    void MapPressed(GUIBase* sender);
    void FillMapList();
    void CreditsStepPressed(GUIBase* sender);

    void ReadFreeList();
    void UpdateMapScrollRange();
    void ShowMapShot();
    void ShowMapHead();
    void ShowStartCredits();

    // "descriptionscroll" and "mapdescription" of the layer; false when either is missing.
    bool FindDescriptionWidgets(Layer* layer);
    // One description per entry of the map list, in its order.
    void SetMapDescriptions(std::vector<std::u16string> descriptions);
    const std::vector<std::u16string>& GetMapDescriptions() const { return m_Descriptions; }
    // Shows the map's description and fits the scroll bar's range to it; the thumb is lowered
    // to the new last line when needed, without moving the text. An index outside the list is
    // ignored.
    void ShowMapDescription(int32_t index);
    // The description's scroll bar moved: the text scrolls to its position.
    void DescriptionScrollChanged();

    ScrollBar* GetDescriptionScroll() const { return m_DescriptionScroll; }
    Text* GetDescriptionText() const { return m_DescriptionText; }
    const std::vector<std::u16string>& GetMapKeys() const { return m_Keys; }
    const std::vector<std::u16string>& GetMapTitles() const { return m_Titles; }
    const std::u16string& GetSelectedKey() const { return m_SelectedKey; }
    int64_t GetStartCredits() const { return m_StartCredits; }
    const LevelHead& GetHead() const { return m_Head; }
    const WidgetGrid<TextButton>& GetMapLines() const { return m_MapLines; }
    GraphicButton* GetNextButton() const { return m_Next; }

private:
    bool FindWidgets();
    void SetFixedTexts();
    void TestNextButton();

    std::vector<std::u16string> m_Keys;
    std::vector<std::u16string> m_Titles;
    std::vector<std::u16string> m_Descriptions;
    std::u16string m_SelectedKey;
    int64_t m_StartCredits = 0;
    LevelHead m_Head;

    WeatherIconTables m_WeatherIcons;
    WidgetGrid<TextButton> m_MapLines;
    GraphicButton* m_BackButton = nullptr;
    GraphicButton* m_Next = nullptr;
    GraphicButton* m_AdvancedButton = nullptr;
    GraphicButton* m_Sandbox = nullptr;
    GraphicButton* m_Immortal = nullptr;
    GraphicButton* m_Increase = nullptr;
    GraphicButton* m_Decrease = nullptr;
    ScrollBar* m_DescriptionScroll = nullptr;
    ScrollBar* m_MapScroll = nullptr;
    Text* m_DescriptionText = nullptr;
    Text* m_AdvancedText = nullptr;
    Text* m_BackText = nullptr;
    Text* m_Caption = nullptr;
    Text* m_CreditsValue = nullptr;
    Text* m_Credits = nullptr;
    Text* m_MapSizeValue = nullptr;
    Text* m_MapSize = nullptr;
    Text* m_NextText = nullptr;
    Text* m_SandboxText = nullptr;
    Text* m_TempMin = nullptr;
    Text* m_TempTo = nullptr;
    Text* m_Temperature = nullptr;
    Text* m_TempMax = nullptr;
    Text* m_WeatherMax = nullptr;
    Text* m_WeatherMin = nullptr;
    Text* m_WeatherTo = nullptr;
    Text* m_Weather = nullptr;
    Text* m_ImmortalText = nullptr;
    Text* m_WindMax = nullptr;
    Text* m_WindMin = nullptr;
    Text* m_WindTo = nullptr;
    Text* m_Wind = nullptr;
    Text* m_Gene = nullptr;
    Text* m_GeneValue = nullptr;
    Picture* m_Info = nullptr;
    Picture* m_MapShot = nullptr;
};

TAMBER_DECLARE_SYSTEM(GUIMAPSELECTION, GUIMapSelectionImpl)

// Cuts the name at its last "." (the dot included); a name without "." stays as it is.
void StripFileExtension(std::string& name);
