#pragma once
// The options screen: only the calls the application makes. TODO: the option table, its presets and
// applying the stored option values are not built yet.
#include "game/shell/Singleton.h"

class GUIOptionsImpl
{
public:
    GUIOptionsImpl() = default;
    virtual ~GUIOptionsImpl() = default;
    void ApplyStoredOptions() {}
};

TAMBER_DECLARE_SYSTEM(GUIOPTIONS, GUIOptionsImpl)
