#pragma once
// The main in-game GUI.
// TODO: only whether the in-game GUI runs (set by whoever starts it); the in-game
// initialisation, the screens and the file index come with the HUD.
#include "game/shell/Singleton.h"

class GUIMainImpl
{
public:
    GUIMainImpl() = default;
    virtual ~GUIMainImpl() = default;

    bool IsGameGUIActive() const { return m_GameGUIActive; }
    void SetGameGUIActive(bool active) { m_GameGUIActive = active; }

private:
    bool m_GameGUIActive = false;
};

TAMBER_DECLARE_SYSTEM(GUIMAIN, GUIMainImpl)
