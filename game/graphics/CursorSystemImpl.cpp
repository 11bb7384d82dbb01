/*
 * Turns cursor kinds into platform cursor handles and keeps track of the one shown. SetCursor
 * filters requests and records the previous kind, then ShowKind takes the handle from the cache or
 * has LoadKind search the cast folders. Initialize must come first, since without folders no file
 * can be found. ReleaseAll undoes the loading and also runs at the start of Initialize and on
 * destruction.
 */
#include "game/graphics/CursorSystemImpl.h"

#include "game/graphics/RenderCursor.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Cursor.h"

TAMBER_DEFINE_SYSTEM(CURSORSYSTEM, CursorSystemImpl)

namespace
{
// Indexed by kind, so the order must match the enum in the header. Kinds 0, 1 and 13 have no file.
constexpr const char* kFileNames[] = {
    nullptr, nullptr, "arrow",  "wait",   "sell", "zoom",      "zoomout",
    "delete", "drag", "locked", "rotate", "move", "highlight", nullptr,
};
} // namespace

const char* CursorSystemImpl::GetFileName(int32_t kind)
{
    if (kind < 0 || kind >= int32_t(sizeof kFileNames / sizeof kFileNames[0]))
        return nullptr;
    return kFileNames[kind];
}

CursorSystemImpl::CursorSystemImpl() = default;

CursorSystemImpl::~CursorSystemImpl()
{
    ReleaseAll();
}

bool CursorSystemImpl::Initialize(void* window, const std::vector<std::string>& castFolders)
{
    ReleaseAll();
    for (const std::string& folder : castFolders)
        m_CastFolders.push_back(platform::Cp1252ToUtf16(folder));
    // With a class cursor set, Windows would put that one back whenever the mouse moves over the
    // window.
    platform::SetClassLongW(window, platform::GCL_HCURSOR, 0);
    if (m_Current != CURSOR_ARROW && m_Current != CURSOR_NONE)
    {
        m_Previous = m_Current;
        m_Requested = CURSOR_ARROW;
        ShowKind(CURSOR_ARROW);
    }
    return true;
}

int32_t CursorSystemImpl::SetCursor(int32_t kind, int32_t force)
{
    if (kind == m_Current || (m_Current == CURSOR_NONE && !force))
        return 0;
    m_Previous = m_Current;
    if (kind == CURSOR_NONE || GetFileName(kind))
        m_Requested = kind;
    if (kind == CURSOR_NONE)
    {
        // ShowCursor only changes a counter, and the cursor disappears below 0. ShowKind raises it
        // at least once per change, so a count of 2 takes three calls here: 1, 0, -1.
        int32_t count = 0;
        do
            count = platform::ShowCursor(false);
        while (count >= 0);
        m_Current = CURSOR_NONE;
        return count;
    }
    return ShowKind(kind);
}

// The kind must have a file name, which ShowKind checks first. Earlier folders win, and within a
// folder .cur comes before .ani.
void* CursorSystemImpl::LoadKind(int32_t kind) const
{
    const char* name = GetFileName(kind);
    for (const std::u16string& folder : m_CastFolders)
        for (const char* extension : {".cur", ".ani"})
        {
            const std::u16string path =
                folder + u"\\cursor\\" + platform::Cp1252ToUtf16(name) +
                platform::Cp1252ToUtf16(extension);
            if (void* handle = platform::LoadImageW(nullptr, path.c_str(), platform::IMAGE_CURSOR,
                                                    0, 0, platform::LR_LOADFROMFILE))
                return handle;
        }
    return nullptr;
}

int32_t CursorSystemImpl::ShowKind(int32_t kind)
{
    void* handle = nullptr;
    const auto cached = m_Cache.find(kind);
    if (cached != m_Cache.end())
        handle = cached->second;
    else
    {
        if (!GetFileName(kind))
            return 0;
        handle = LoadKind(kind);
        // The arrow is cached under the missing kind too, which saves searching the disk again. If
        // the arrow has not been loaded either, nothing is cached and the current kind stays.
        if (!handle)
            handle = m_Arrow;
        if (!handle)
            return 0;
        m_Cache[kind] = handle;
        if (kind == CURSOR_ARROW)
            m_Arrow = handle;
    }
    m_Current = kind;
    platform::SetCursor(handle);
    int32_t count = 0;
    do
        count = platform::ShowCursor(true);
    while (count < 0);
    return count;
}

void CursorSystemImpl::RestorePreviousCursor()
{
    // CURSOR_UNSET (13) lies above the last real kind and becomes the arrow. SetCursor swaps
    // current and previous, so a second call returns to the kind shown before the first.
    if (m_Previous > CURSOR_HIGHLIGHT)
        m_Previous = CURSOR_ARROW;
    SetCursor(m_Previous, 0);
}

void CursorSystemImpl::ReleaseAll()
{
    m_spRenderCursor = nullptr;
    Cursor::ReleaseRenderCursor();
    // A kind that fell back to the arrow shares its handle: each handle is destroyed once.
    std::vector<void*> destroyed;
    for (const auto& [kind, handle] : m_Cache)
    {
        bool seen = false;
        for (void* done : destroyed)
            seen = seen || done == handle;
        if (!seen)
        {
            platform::DestroyCursor(handle);
            destroyed.push_back(handle);
        }
    }
    m_Cache.clear();
    // This handle was also in the cache and has just been destroyed.
    m_Arrow = nullptr;
    m_CastFolders.clear();
}

bool CursorSystemImpl::InitializeRenderCursor(NiRenderer* renderer, uint32_t width,
                                              uint32_t height)
{
    if (renderer)
    {
        NiCursor::Rect rect;
        rect.m_iLeft = 0;
        rect.m_iRight = static_cast<int32_t>(width);
        rect.m_iTop = 0;
        rect.m_iBottom = static_cast<int32_t>(height);
        Cursor* cursor = Cursor::Create(renderer, rect, 4);
        // A failed Create stores null here, so an earlier render cursor is dropped too. With a
        // null renderer the earlier one is kept.
        if (cursor != m_spRenderCursor)
            m_spRenderCursor = cursor;
        if (!cursor)
            return false;
    }
    if (!m_spRenderCursor)
        return false;
    m_spRenderCursor->SetPosition(0.0f, 320, 240);
    return true;
}

void CursorSystemImpl::DrawRenderCursor(int32_t x, int32_t y)
{
    if (!m_bRenderCursor || !m_spRenderCursor)
        return;
    m_spRenderCursor->Show(true);
    m_spRenderCursor->SetPosition(0.0f, x, y);
    m_spRenderCursor->Draw();
}

Cursor* CursorSystemImpl::GetRenderCursor() const
{
    return m_spRenderCursor;
}
