#pragma once
// The options screen: only the calls the application makes. TODO: applying the stored option values comes with the menus issue.
#include "game/shell/Singleton.h"

class GUIOptionsImpl
{
public:
    GUIOptionsImpl() = default;
    virtual ~GUIOptionsImpl() = default;
    void ApplyStoredOptions() {}
};

TAMBER_DECLARE_SYSTEM(GUIOPTIONS, GUIOptionsImpl)
