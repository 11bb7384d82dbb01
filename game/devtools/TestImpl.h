#pragma once
// The developer commands.
// TODO: only the deselection the save game runs before loading, which is counted, and the quit
// question; cancelling placement, closing panels and the selection come with the developer
// tools.
#include "game/shell/Singleton.h"

#include <cstdint>

struct EventData;

class TestImpl
{
public:
    TestImpl() = default;
    virtual ~TestImpl() = default;

    // Cancels build placement, closes open panels and menus and clears the selection.
    bool Deselect(const EventData&)
    {
        ++m_DeselectCount;
        return false;
    }
    int32_t m_DeselectCount = 0;

    // The quit question ("QuitApplication" of the language folder "Error" under the caption
    // "Warning"; Yes, No and Cancel): Yes asks the application to quit. False.
    bool AskQuit(const EventData& event);
};

TAMBER_DECLARE_SYSTEM(TEST, TestImpl)
