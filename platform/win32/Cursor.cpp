/*
 * Loads cursor files into memory, hands out their addresses as handles and keeps one shared record
 * of the cursor shown, the display counter and the calls made. Loading only decodes the picture;
 * the SDL cursor is built later, when the cursor is first applied with SDL video running and not
 * headless. SetCursor and ShowCursor update the record first and then have ApplyShown bring SDL in
 * line with it. A handle missing from the table of loaded cursors acts as no cursor. The record
 * has no lock, so the callers must keep to one thread.
 */
#include "platform/win32/Cursor.h"

#include "platform/win32/ByteFields.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <SDL.h>

#include <cstring>
#include <map>
#include <memory>

namespace platform
{
namespace
{
using bytes::Fail;
using bytes::U32;

constexpr size_t kChunkHeader = 8;
// The fields read from this header end at byte 36 (offset 32 plus 4 bytes), so a shorter one is
// refused before they are read.
constexpr size_t kAnimationHeaderBytes = 36;
constexpr size_t kMaxCursorFileBytes = 1u << 20;

// A loaded cursor; the handle is its address.
struct LoadedCursor
{
    CursorInfo info;
    SDL_Surface* surface = nullptr;
    SDL_Cursor* cursor = nullptr;
    ~LoadedCursor()
    {
        if (cursor)
            SDL_FreeCursor(cursor);
        if (surface)
            SDL_FreeSurface(surface);
    }
};

struct State
{
    // Keyed by the address of the object it owns; the unique_ptr keeps that address fixed while
    // the map changes.
    std::map<const void*, std::unique_ptr<LoadedCursor>> cursors;
    std::vector<std::string> calls;
    HCURSOR shown = nullptr;
    int displayCount = 0;
    std::map<HWND, uintptr_t> classCursors;
};

State& Cursors()
{
    static State state;
    return state;
}

// Compares the handle as a plain address without reading through it, so null or an unlisted handle
// gives null.
LoadedCursor* Find(HCURSOR cursor)
{
    auto& cursors = Cursors().cursors;
    const auto it = cursors.find(cursor);
    return it == cursors.end() ? nullptr : it->second.get();
}

// The SDL cursor of a loaded cursor, made on first use on a display.
SDL_Cursor* DeviceCursor(LoadedCursor& loaded)
{
    if (loaded.cursor || IsHeadless() || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return loaded.cursor;
    const IconImage& image = loaded.info.image;
    loaded.surface =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                       static_cast<int>(image.height), 32, SDL_PIXELFORMAT_BGRA32);
    if (!loaded.surface)
        return nullptr;
    // Copied row by row because SDL may pad its rows: an image 32 pixels wide fills 128 bytes a
    // row, while the pitch can be larger.
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(static_cast<uint8_t*>(loaded.surface->pixels) +
                        static_cast<size_t>(y) * loaded.surface->pitch,
                    image.bgra.data() + static_cast<size_t>(y) * image.width * 4,
                    static_cast<size_t>(image.width) * 4);
    loaded.cursor = SDL_CreateColorCursor(loaded.surface, static_cast<int>(loaded.info.hotSpotX),
                                          static_cast<int>(loaded.info.hotSpotY));
    return loaded.cursor;
}

// The cursor is visible only when one is set, its SDL form exists and the counter is at least 0.
// Without SDL video the record is kept and nothing is drawn.
void ApplyShown()
{
    State& state = Cursors();
    if (IsHeadless() || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    LoadedCursor* loaded = Find(state.shown);
    SDL_Cursor* cursor = loaded ? DeviceCursor(*loaded) : nullptr;
    if (cursor)
        SDL_SetCursor(cursor);
    SDL_ShowCursor(cursor && state.displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}
} // namespace

bool DecodeAnimatedCursorFile(const uint8_t* data, size_t size, IconImage& image,
                              uint32_t& hotSpotX, uint32_t& hotSpotY, std::string* error)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0)
        return Fail(error, "not an animated cursor file");
    const uint32_t riffBytes = U32(data + 4);
    // The RIFF size counts from byte 8 and includes the four bytes of "ACON", hence the minimum of
    // 4; a file of 100 bytes may state at most 92.
    if (riffBytes < 4 || riffBytes > size - 8)
        return Fail(error, "RIFF size beyond the file");
    const size_t end = 8 + static_cast<size_t>(riffBytes);
    bool haveHeader = false;
    size_t at = 12;
    while (at < end)
    {
        if (end - at < kChunkHeader)
            return Fail(error, "chunk header beyond the file");
        const uint8_t* chunk = data + at;
        const uint32_t chunkBytes = U32(chunk + 4);
        // Subtracting from what is left, at least 8 bytes here, cannot wrap, whereas adding a huge
        // size to the offset could where size_t has 32 bits.
        if (chunkBytes > end - at - kChunkHeader)
            return Fail(error, "chunk beyond the file");
        const uint8_t* body = chunk + kChunkHeader;
        if (std::memcmp(chunk, "anih", 4) == 0)
        {
            if (chunkBytes < kAnimationHeaderBytes)
                return Fail(error, "animation header too short");
            if (U32(body + 4) == 0)
                return Fail(error, "no frames");
            if ((U32(body + 32) & 1) == 0)
                return Fail(error, "frames are not cursor files");
            haveHeader = true;
        }
        else if (std::memcmp(chunk, "LIST", 4) == 0 && chunkBytes >= 4 &&
                 std::memcmp(body, "fram", 4) == 0)
        {
            if (!haveHeader)
                return Fail(error, "frames before the animation header");
            // Offsets count from the list's body, whose first four bytes are the type "fram".
            size_t frame = 4;
            while (frame < chunkBytes)
            {
                if (chunkBytes - frame < kChunkHeader)
                    return Fail(error, "frame header beyond its list");
                const uint8_t* sub = body + frame;
                const uint32_t subBytes = U32(sub + 4);
                if (subBytes > chunkBytes - frame - kChunkHeader)
                    return Fail(error, "frame beyond its list");
                // The first "icon" chunk settles the result, good or bad; later frames are not
                // tried.
                if (std::memcmp(sub, "icon", 4) == 0)
                    return DecodeCursorFile(sub + kChunkHeader, subBytes, image, hotSpotX, hotSpotY,
                                            error);
                // An odd chunk is followed by a pad byte: 5 bytes of data advance 8 + 5 + 1 = 14.
                // A pad past the end just ends the loop.
                frame += kChunkHeader + subBytes + (subBytes & 1);
            }
            return Fail(error, "no frame in the frame list");
        }
        at += kChunkHeader + chunkBytes + (chunkBytes & 1); // chunks are padded to even sizes
    }
    return Fail(error, "no frame list");
}

// The pointer leads into the loaded cursor itself, so it is valid only until DestroyCursor frees
// that handle.
const CursorInfo* GetCursorInfo(HCURSOR cursor)
{
    const LoadedCursor* loaded = Find(cursor);
    return loaded ? &loaded->info : nullptr;
}

HANDLE LoadImageW(HINSTANCE, const char16_t* name, unsigned type, int width, int height,
                  unsigned flags)
{
    State& state = Cursors();
    const std::string path = name ? Utf16ToCp1252(name) : std::string();
    auto record = [&](bool ok)
    { state.calls.push_back("LoadImageW " + path + (ok ? " ok" : " failed")); };
    std::vector<uint8_t> bytes;
    // The file is read last, so a call with unsupported arguments fails without touching the disk.
    if (!name || type != IMAGE_CURSOR || !(flags & LR_LOADFROMFILE) || width != 0 || height != 0 ||
        !ReadSmallFile(path, bytes, kMaxCursorFileBytes))
    {
        record(false);
        return nullptr;
    }
    auto loaded = std::make_unique<LoadedCursor>();
    CursorInfo& info = loaded->info;
    const bool riff = bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0;
    const bool ok = riff ? DecodeAnimatedCursorFile(bytes.data(), bytes.size(), info.image,
                                                    info.hotSpotX, info.hotSpotY)
                         : DecodeCursorFile(bytes.data(), bytes.size(), info.image, info.hotSpotX,
                                            info.hotSpotY);
    record(ok);
    if (!ok)
        return nullptr;
    // Taken before the move below, which leaves `loaded` null.
    HANDLE handle = loaded.get();
    state.cursors.emplace(handle, std::move(loaded));
    return handle;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    State& state = Cursors();
    state.calls.push_back("SetCursor");
    HCURSOR previous = state.shown;
    state.shown = Find(cursor) ? cursor : nullptr;
    ApplyShown();
    return previous;
}

int ShowCursor(bool show)
{
    State& state = Cursors();
    state.calls.push_back(show ? "ShowCursor 1" : "ShowCursor 0");
    // The counter is not clamped: two hides from 0 give -2, and it takes two shows to make the
    // cursor visible again.
    state.displayCount += show ? 1 : -1;
    ApplyShown();
    return state.displayCount;
}

bool DestroyCursor(HCURSOR cursor)
{
    State& state = Cursors();
    state.calls.push_back("DestroyCursor");
    const auto it = state.cursors.find(cursor);
    if (it == state.cursors.end())
        return false;
    // The cursor is taken off the screen while it still exists; the erase below frees its SDL
    // objects.
    if (state.shown == cursor)
    {
        state.shown = nullptr;
        ApplyShown();
    }
    // Class cursors hold the handle as a number, so those equal to it are cleared rather than left
    // pointing at freed memory.
    for (auto& [window, value] : state.classCursors)
        if (value == reinterpret_cast<uintptr_t>(cursor))
            value = 0;
    state.cursors.erase(it);
    return true;
}

uintptr_t SetClassLongW(HWND window, int index, uintptr_t value)
{
    State& state = Cursors();
    state.calls.push_back("SetClassLongW " + std::to_string(index) + " " + std::to_string(value));
    if (index != GCL_HCURSOR)
        return 0;
    // A window seen for the first time gets a slot of 0, which is then its previous value. The new
    // value is stored unchecked and does not change the cursor shown.
    uintptr_t& slot = state.classCursors[window];
    const uintptr_t previous = slot;
    slot = value;
    return previous;
}

const std::vector<std::string>& CursorCalls()
{
    return Cursors().calls;
}

void ClearCursorCalls()
{
    Cursors().calls.clear();
}

HCURSOR GetShownCursor()
{
    return Cursors().shown;
}

int GetCursorDisplayCount()
{
    return Cursors().displayCount;
}

// Loaded cursors are not freed, so handles obtained earlier still work afterwards.
void ResetCursorState()
{
    State& state = Cursors();
    state.calls.clear();
    state.shown = nullptr;
    state.displayCount = 0;
    state.classCursors.clear();
}
} // namespace platform
