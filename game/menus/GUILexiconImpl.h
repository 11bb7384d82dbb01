#pragma once
// The lexicon screen.
// TODO: only the layout and the calls the main GUI makes: the entries and their pages come with
// the lexicon.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GUILexiconImpl : public GUIScreen
{
public:
    GUILexiconImpl();
    ~GUILexiconImpl() override;

    // Loads "lexicon.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
};

TAMBER_DECLARE_SYSTEM(GUILEXICON, GUILexiconImpl)
