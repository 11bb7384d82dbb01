#pragma once
// The mouse cursors.
// TODO: only the selection of the current cursor kind; the cursor pictures and drawing come
// with the game graphics system.
#include "game/shell/Singleton.h"

#include <cstdint>

class CursorSystemImpl
{
public:
    enum : int32_t
    {
        CURSOR_ARROW = 2,
        CURSOR_WAIT = 3,
    };

    CursorSystemImpl() = default;
    virtual ~CursorSystemImpl() = default;

    void SetCursor(int32_t kind, int32_t) { m_Cursor = kind; }
    int32_t GetCursor() const { return m_Cursor; }

private:
    int32_t m_Cursor = CURSOR_ARROW;
};

TAMBER_DECLARE_SYSTEM(CURSORSYSTEM, CursorSystemImpl)
