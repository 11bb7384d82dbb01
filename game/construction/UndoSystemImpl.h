#pragma once
// The undo system of the construction tools.
// TODO: only the reset after a new map, which is counted; the undo and redo stacks come with
// the construction tools.
#include "game/shell/Singleton.h"

#include <cstdint>

class UndoSystemImpl
{
public:
    UndoSystemImpl() = default;
    virtual ~UndoSystemImpl() = default;

    // Empties the undo and redo stacks and drops the current entry.
    void Reset() { ++m_ResetCount; }
    int32_t m_ResetCount = 0;
};

TAMBER_DECLARE_SYSTEM(UNDOSYSTEM, UndoSystemImpl)
