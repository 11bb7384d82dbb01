#pragma once
// The credits screen: the scrollable credits text over its background, with a back and an exit
// button. The main menu opens it (Show) and closes it (Hide).
// TODO: Init (loading "credits.txt", the bindings of the buttons and the scroll bar, loading
// the credits text into creditsText) comes with the menu screens; FindWidgets is its look-up.
#include "game/shell/Singleton.h"

#include <string>

class GraphicButton;
class Layer;
class Picture;
class ScrollBar;
class Text;

class GUICreditsImpl
{
public:
    GUICreditsImpl();
    virtual ~GUICreditsImpl();

    // Looks up the screen's widgets in the layer by their names; false (the pointers left
    // null) when one is missing.
    bool FindWidgets(Layer* layer);
    Layer* GetLayer() const { return m_Layer; }
    // Shows the screen and fits the scroll bar to the credits' line count; the thumb keeps its
    // place unless the text became shorter.
    void Show();
    // Hides the screen and fires its close notification (event 15).
    void Hide();
    // The scroll bar moved: the credits scroll to its position.
    void ScrollChanged();

    ScrollBar* GetScrollBar() const { return m_CreditsScroll; }
    Text* GetCreditsTextWidget() const { return m_Credits; }
    const std::u16string& GetCreditsText() const { return m_CreditsText; }
    void SetCreditsText(const std::u16string& text) { m_CreditsText = text; }

private:
    Layer* m_Layer = nullptr;
    Picture* m_CreditsBack = nullptr;
    GraphicButton* m_Back = nullptr;
    GraphicButton* m_Exit = nullptr;
    ScrollBar* m_CreditsScroll = nullptr;
    Text* m_BackText = nullptr;
    Text* m_ExitText = nullptr;
    Text* m_Credits = nullptr;
    std::u16string m_CreditsText;
};

TAMBER_DECLARE_SYSTEM(GUICREDITS, GUICreditsImpl)
