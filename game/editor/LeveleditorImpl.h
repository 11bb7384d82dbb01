#pragma once
// The level editor.
// TODO: only the switch that the world's cell locks read and the save game's calls: the
// element "leveleditor" is written empty and read without values; closing is counted. The editor's
// tools, its dialogs and its new-map command come with the level editor.
#include "game/shell/Singleton.h"

#include <cstdint>

class LeveleditorImpl
{
public:
    LeveleditorImpl() = default;
    virtual ~LeveleditorImpl() = default;

    // The element "leveleditor" of the save game.
    bool Save(int32_t version);
    bool Load(int32_t version);

    // Whether the level editor is switched on.
    bool IsActive() const { return m_Active; }
    void SetActive(bool active) { m_Active = active; }
    // The "immortality" switch: while it is on no animal dies and predators leave living prey
    // alone. Off unless the editor's user sets it.
    // TODO: the check box "Immortality" and the bool "immortality" of the element "leveleditor"
    // come with the level editor.
    bool IsImmortality() const { return m_Immortality; }
    void SetImmortalMode(bool on) { m_Immortality = on; }
    // Hides the editor and all of its screens / only its own screens (counted until the
    // editor's screens exist).
    void Close() { ++m_CloseCount; }
    void CloseScreens() { ++m_CloseScreensCount; }
    int32_t m_CloseCount = 0;
    int32_t m_CloseScreensCount = 0;

private:
    bool m_Active = false;
    bool m_Immortality = false;
};

TAMBER_DECLARE_SYSTEM(LEVELEDITOR, LeveleditorImpl)
