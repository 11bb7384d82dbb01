#pragma once
// The free-play map selection screen: here the description of the selected map, a multi-line
// text with a scroll bar of its own, and the cut of a map file's extension for the map list.
// TODO: Init (the look-ups in "mapselection.txt", the map list and its scan, the settings and
// the bindings) comes with the menu screens; until the layout is part of the data, Init loads
// it only when present. FindDescriptionWidgets is its look-up of the description's two widgets
// and SetMapDescriptions stands for the scan's filling.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class Layer;
class ScrollBar;
class Text;

class GUIMapSelectionImpl : public GUIScreen
{
public:
    GUIMapSelectionImpl();
    ~GUIMapSelectionImpl() override;

    // Loads the layout when the menu folders hold it; false when it is there but does not load.
    bool Init();
    // Shows the screen over the main menu.
    void Show();
    // Hides it; the main menu shows its widgets again.
    void Hide();

    // "descriptionscroll" and "mapdescription" of the layer; false when either is missing.
    bool FindDescriptionWidgets(Layer* layer);
    // One description per entry of the map list, in its order.
    void SetMapDescriptions(std::vector<std::u16string> descriptions);
    const std::vector<std::u16string>& GetMapDescriptions() const { return m_MapDescriptions; }

    // Shows the map's description and fits the scroll bar's range to it; the thumb is lowered
    // to the new last line when needed, without moving the text. An index outside the list is
    // ignored.
    void ShowMapDescription(int32_t index);
    // The description's scroll bar moved: the text scrolls to its position.
    void DescriptionScrollChanged();

    ScrollBar* GetDescriptionScroll() const { return m_DescriptionScroll; }
    Text* GetDescriptionText() const { return m_DescriptionText; }

private:
    ScrollBar* m_DescriptionScroll = nullptr;
    Text* m_DescriptionText = nullptr;
    std::vector<std::u16string> m_MapDescriptions;
};

TAMBER_DECLARE_SYSTEM(GUIMAPSELECTION, GUIMapSelectionImpl)

// Cuts the name at its last "." (the dot included); a name without "." stays as it is.
void StripFileExtension(std::string& name);
