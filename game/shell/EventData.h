#pragma once
// One event of the event system: 24 bytes, the same bytes as a record of the event record and
// replay files.
#include <cstdint>
#include <functional>

enum EventType : int32_t
{
    evtNone = 0,
    evtChar = 1,
    evtTimer = 2,
    evtMouseMove = 3,
    evtMouseWheel = 4,
    evtKeyPress = 5,
    evtKeyRepeat = 6,
    evtKeyRelease = 7,
    evtDoubleClick = 8,
    evtMouseAxisX = 9,
    evtMouseAxisY = 10,
    evtMouseAxisZ = 11,
};
constexpr int32_t kEventKindCount = 12;

// Key codes are virtual-key codes; the mouse buttons are keys of their own.
enum : int32_t
{
    KEY_MOUSE_LEFT = 0x100,
    KEY_MOUSE_MIDDLE = 0x101,
    KEY_MOUSE_RIGHT = 0x102,
    KEY_SHIFT = 0x10,
    KEY_CONTROL = 0x11,
};

struct EventData
{
    int32_t type = evtNone;
    int32_t key = 0;
    int32_t spare1 = 0; // 0 in events; the modifier key in a handler's filter
    int32_t value = 0;  // for evtMouseMove: x in the low, y in the high 16 bits (signed)
    int32_t spare2 = 0; // 0 in events; the interval in a handler's filter
    float time = 0.0f;  // the event clock when the event was dispatched

    int16_t MouseX() const { return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF); }
    int16_t MouseY() const { return static_cast<int16_t>(static_cast<uint32_t>(value) >> 16); }
};
static_assert(sizeof(EventData) == 24, "EventData is a 24-byte record");

// Handles one event; true consumes it, so that no later handler sees it.
using EventCallback = std::function<bool(EventData)>;
