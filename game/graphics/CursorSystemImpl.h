#pragma once
// The mouse cursors. Game code names a cursor by its kind (arrow, wait, zoom, ...); the cursor
// system loads the kind's cursor file from the "cursor" folder of the cast folders on first
// use, keeps the handle, and makes it the platform cursor of the game window. Kinds whose
// files are missing show the arrow. It remembers the kind shown before, so that a screen can
// put it back, and hides the cursor through the platform's display counter (kind 0).
//
// Beside the platform cursor it owns the render cursor (see Cursor), which the frame draws at
// the event system's mouse position while recorded input is replayed. Main thread only.
#include "engine/main/NiPointer.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Cursor;
class NiRenderer;

class CursorSystemImpl
{
public:
    enum : int32_t
    {
        CURSOR_NONE = 0,
        CURSOR_ARROW = 2,
        CURSOR_WAIT = 3,
        CURSOR_SELL = 4,
        CURSOR_ZOOM = 5,
        CURSOR_ZOOMOUT = 6,
        CURSOR_DELETE = 7,
        CURSOR_DRAG = 8,
        CURSOR_LOCKED = 9,
        CURSOR_ROTATE = 10,
        CURSOR_MOVE = 11,
        CURSOR_HIGHLIGHT = 12,
        CURSOR_UNSET = 13, // no cursor chosen yet
    };

    CursorSystemImpl();
    virtual ~CursorSystemImpl();
    CursorSystemImpl(const CursorSystemImpl&) = delete;
    CursorSystemImpl& operator=(const CursorSystemImpl&) = delete;

    // Starts over with the window and the cast folders (Windows-1252): releases everything,
    // clears the window class cursor and shows the arrow unless the arrow or no cursor is
    // shown already. Always true.
    bool Initialize(void* window, const std::vector<std::string>& castFolders);
    // Shows a kind. Nothing happens for the kind shown, or while the cursor is hidden (kind 0)
    // unless forced. Kind 0 hides the cursor. The last display count of the platform.
    int32_t SetCursor(int32_t kind, int32_t force);
    // Shows the kind shown before the last change (the arrow when there was none).
    void RestorePreviousCursor();
    // Releases the render cursor, destroys every loaded cursor and forgets the cast folders;
    // the current and previous kinds stay.
    void ReleaseAll();

    // Makes the render cursor for the renderer (with a screen of width x height pixels) or
    // keeps the one made before, and moves it to (320, 240). False without one.
    bool InitializeRenderCursor(NiRenderer* renderer, uint32_t width, uint32_t height);
    // Draws the render cursor at (x, y) while the switch is set and a render cursor exists.
    void DrawRenderCursor(int32_t x, int32_t y);
    // Set by the application when it starts replaying recorded input.
    bool m_bRenderCursor = false;

    int32_t GetCurrentKind() const { return m_Current; }
    int32_t GetPreviousKind() const { return m_Previous; }
    // The kind game code asked for last (a request that was not ignored), whether or not a
    // cursor file could be found for it.
    int32_t GetCursor() const { return m_Requested; }
    Cursor* GetRenderCursor() const;
    const std::vector<std::u16string>& GetCastFolders() const { return m_CastFolders; }
    size_t GetCachedCount() const { return m_Cache.size(); }
    void* GetArrowHandle() const { return m_Arrow; }

    // The file name of a kind's cursor files ("arrow", ...); empty for kinds without one.
    static const char* GetFileName(int32_t kind);

private:
    // Steps shared by SetCursor and Initialize: find (or load) the handle and show it.
    int32_t ShowKind(int32_t kind);
    void* LoadKind(int32_t kind) const;

    NiPointer<Cursor> m_spRenderCursor;
    std::vector<std::u16string> m_CastFolders;
    std::map<int32_t, void*> m_Cache;
    int32_t m_Current = CURSOR_UNSET;
    int32_t m_Previous = CURSOR_UNSET;
    int32_t m_Requested = CURSOR_UNSET;
    void* m_Arrow = nullptr;
};

TAMBER_DECLARE_SYSTEM(CURSORSYSTEM, CursorSystemImpl)
