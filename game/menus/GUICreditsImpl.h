#pragma once
// The credits screen: the scrollable credits text over its background, opened from the main
// menu, with a back button that returns there (an exit button and text are in the layout but
// stay hidden). The text comes from the UTF-16 file "credits_<language>.txt" of the text
// folders, read once by Init.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <string>

class GUICreditsImpl : public GUIScreen
{
public:
    GUICreditsImpl();
    ~GUICreditsImpl() override;

    // Reads the credits text, loads "credits.txt", looks its widgets up (false at the first one
    // missing, the layer left loaded), binds the buttons and the scroll bar, fills the texts and
    // ends hidden.
    bool Init();
    // Plays the screen's music and shows it; the scroll range fits the credits' line count and
    // the thumb keeps its place unless the text became shorter. Nothing before Init.
    void Show();
    // Fades the music and hides the screen, firing event 15 on its layer. Nothing before Init.
    void Hide();
    // Reads "credits_<language>.txt" ("en" without a language) from the folder the text
    // file-name index lists for it; empty when missing or without the byte-order mark.
    void LoadCreditsText();
    // The file name for a language name.
    static std::string CreditsFileName(const std::string& language);

    // Button and scroll-bar handlers.
    void BackPressed();
    void ExitPressed();
    void CreditsScrolled();

    ScrollBar* GetScrollBar() const { return m_CreditsScroll; }
    Text* GetCreditsTextWidget() const { return m_Credits; }
    const std::u16string& GetCreditsText() const { return m_CreditsText; }

private:
    void NullWidgets();

    Picture* m_CreditsBack = nullptr;
    GraphicButton* m_Back = nullptr;
    GraphicButton* m_Exit = nullptr;
    ScrollBar* m_CreditsScroll = nullptr;
    Text* m_BackText = nullptr;
    Text* m_ExitText = nullptr;
    Text* m_Credits = nullptr;
    std::u16string m_CreditsText;
};

TAMBER_DECLARE_SYSTEM(CREDITS, GUICreditsImpl)
