#pragma once
// The pie menu of object actions.
// TODO: only the calls the objectives make: the names of the menu's buttons and the look-up of
// a button by its path. The menu, its buttons and their actions come with the pie menu; until
// then it has no buttons.
#include "game/shell/Singleton.h"

#include <string>
#include <vector>

class GUIBase;

class GUIPieMenuImpl
{
public:
    GUIPieMenuImpl() = default;
    virtual ~GUIPieMenuImpl() = default;

    // The path of every button of the menu.
    const std::vector<std::string>& GetButtonNames() const { return m_ButtonNames; }
    // The button with the path; null when the menu has none.
    GUIBase* FindButton(const std::string& path) const
    {
        (void)path;
        return nullptr;
    }

private:
    std::vector<std::string> m_ButtonNames;
};

TAMBER_DECLARE_SYSTEM(GUIPIEMENU, GUIPieMenuImpl)
