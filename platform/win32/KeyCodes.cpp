/*
 * Translates keys between SDL's numbering and the codes that Windows programs expect. One constant
 * table lists the keys; on first use it is spread into two arrays, one indexed by SDL scan code
 * and one by DirectInput code. Both public functions then only index those arrays and never
 * search. A key is added or changed by editing its row, and the order of the rows matters only
 * where two of them share a DirectInput code.
 */
#include "platform/win32/KeyCodes.h"

#include "platform/win32/WindowMessages.h"

#include <SDL_scancode.h>

#include <array>

namespace platform
{
namespace
{
// Ties one SDL key to its Windows codes. For extended keys the DirectInput code is normally the
// scan code with bit 0x80 set: Home has 0x47 and 0xC7, while keypad 7 has 0x47 for both. Pause,
// Num Lock, keypad equals, keypad comma and F16 to F24 depart from this pattern, so the code is
// written out in every row and must not be computed from the other fields.
struct Row
{
    // Used as an array index by Tables, so it has to be below SDL_NUM_SCANCODES. It must not be 0
    // either, since the reverse array uses 0 for a free slot.
    SDL_Scancode sdl;
    // Not unique: Enter and keypad Enter both carry VK_RETURN, and left and right Shift, Ctrl and
    // Alt share one code per pair. Telling such keys apart takes the scan code or the extended
    // flag. Letters and digits use their ASCII character, letters in upper case. 0 marks a key
    // without a code, such as keypad equals.
    uint8_t vk;
    // The low eight bits of the key's code in a message. The two Shift keys are told apart by this
    // value, 0x2A on the left and 0x36 on the right, because neither is extended.
    uint8_t scan;
    // Separates keys that share a scan code: 0x48 is the Up arrow when this is set and keypad 8
    // when it is clear. Placed above the scan code as a ninth bit, it makes keypad Enter 0x11C
    // where the main Enter is 0x01C.
    bool extended;
    // 0 for keys without a DirectInput code, here F16 to F24. Such keys can be looked up from SDL
    // but not back.
    uint8_t dik;
};

// One row per key of a standard keyboard (plus the common media keys).
constexpr Row kRows[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false, 0x1E},
    {SDL_SCANCODE_B, 'B', 0x30, false, 0x30},
    {SDL_SCANCODE_C, 'C', 0x2E, false, 0x2E},
    {SDL_SCANCODE_D, 'D', 0x20, false, 0x20},
    {SDL_SCANCODE_E, 'E', 0x12, false, 0x12},
    {SDL_SCANCODE_F, 'F', 0x21, false, 0x21},
    {SDL_SCANCODE_G, 'G', 0x22, false, 0x22},
    {SDL_SCANCODE_H, 'H', 0x23, false, 0x23},
    {SDL_SCANCODE_I, 'I', 0x17, false, 0x17},
    {SDL_SCANCODE_J, 'J', 0x24, false, 0x24},
    {SDL_SCANCODE_K, 'K', 0x25, false, 0x25},
    {SDL_SCANCODE_L, 'L', 0x26, false, 0x26},
    {SDL_SCANCODE_M, 'M', 0x32, false, 0x32},
    {SDL_SCANCODE_N, 'N', 0x31, false, 0x31},
    {SDL_SCANCODE_O, 'O', 0x18, false, 0x18},
    {SDL_SCANCODE_P, 'P', 0x19, false, 0x19},
    {SDL_SCANCODE_Q, 'Q', 0x10, false, 0x10},
    {SDL_SCANCODE_R, 'R', 0x13, false, 0x13},
    {SDL_SCANCODE_S, 'S', 0x1F, false, 0x1F},
    {SDL_SCANCODE_T, 'T', 0x14, false, 0x14},
    {SDL_SCANCODE_U, 'U', 0x16, false, 0x16},
    {SDL_SCANCODE_V, 'V', 0x2F, false, 0x2F},
    {SDL_SCANCODE_W, 'W', 0x11, false, 0x11},
    {SDL_SCANCODE_X, 'X', 0x2D, false, 0x2D},
    {SDL_SCANCODE_Y, 'Y', 0x15, false, 0x15},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false, 0x2C},
    {SDL_SCANCODE_1, '1', 0x02, false, 0x02},
    {SDL_SCANCODE_2, '2', 0x03, false, 0x03},
    {SDL_SCANCODE_3, '3', 0x04, false, 0x04},
    {SDL_SCANCODE_4, '4', 0x05, false, 0x05},
    {SDL_SCANCODE_5, '5', 0x06, false, 0x06},
    {SDL_SCANCODE_6, '6', 0x07, false, 0x07},
    {SDL_SCANCODE_7, '7', 0x08, false, 0x08},
    {SDL_SCANCODE_8, '8', 0x09, false, 0x09},
    {SDL_SCANCODE_9, '9', 0x0A, false, 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B, false, 0x0B},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false, 0x1C},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false, 0x01},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false, 0x0E},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false, 0x0F},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false, 0x39},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false, 0x0C},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false, 0x1B},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false, 0x2B},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false, 0x2B},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false, 0x27},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false, 0x28},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false, 0x29},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false, 0x33},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false, 0x34},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false, 0x35},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false, 0x3A},
    {SDL_SCANCODE_F1, VK_F1 + 0, 0x3B, false, 0x3B},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C, false, 0x3C},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D, false, 0x3D},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E, false, 0x3E},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F, false, 0x3F},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40, false, 0x40},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41, false, 0x41},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42, false, 0x42},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43, false, 0x43},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44, false, 0x44},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false, 0x57},
    {SDL_SCANCODE_F12, VK_F1 + 11, 0x58, false, 0x58},
    {SDL_SCANCODE_F13, VK_F1 + 12, 0x64, false, 0x64},
    {SDL_SCANCODE_F14, VK_F1 + 13, 0x65, false, 0x65},
    {SDL_SCANCODE_F15, VK_F1 + 14, 0x66, false, 0x66},
    {SDL_SCANCODE_F16, VK_F1 + 15, 0x67, false, 0},
    {SDL_SCANCODE_F17, VK_F1 + 16, 0x68, false, 0},
    {SDL_SCANCODE_F18, VK_F1 + 17, 0x69, false, 0},
    {SDL_SCANCODE_F19, VK_F1 + 18, 0x6A, false, 0},
    {SDL_SCANCODE_F20, VK_F1 + 19, 0x6B, false, 0},
    {SDL_SCANCODE_F21, VK_F1 + 20, 0x6C, false, 0},
    {SDL_SCANCODE_F22, VK_F1 + 21, 0x6D, false, 0},
    {SDL_SCANCODE_F23, VK_F1 + 22, 0x6E, false, 0},
    {SDL_SCANCODE_F24, VK_F1 + 23, 0x76, false, 0},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true, 0xB7},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false, 0x46},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false, 0xC5},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true, 0xD2},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true, 0xC7},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true, 0xC9},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true, 0xD3},
    {SDL_SCANCODE_END, VK_END, 0x4F, true, 0xCF},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true, 0xD1},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true, 0xCD},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true, 0xCB},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true, 0xD0},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true, 0xC8},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true, 0x45},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true, 0xB5},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false, 0x37},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false, 0x4A},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false, 0x4E},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true, 0x9C},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false, 0x4F},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false, 0x51},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false, 0x4C},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false, 0x4D},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false, 0x47},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false, 0x49},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false, 0x53},
    {SDL_SCANCODE_KP_EQUALS, 0, 0x0D, false, 0x8D},
    {SDL_SCANCODE_KP_COMMA, 0, 0x7E, false, 0xB3},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false, 0x56},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true, 0xDD},
    {SDL_SCANCODE_POWER, 0, 0x5E, true, 0xDE},
    {SDL_SCANCODE_SLEEP, VK_SLEEP, 0x5F, true, 0xDF},
    {SDL_SCANCODE_INTERNATIONAL1, 0xC1, 0x73, false, 0x73},
    {SDL_SCANCODE_INTERNATIONAL2, 0x15, 0x70, false, 0x70},
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC, 0x7D, false, 0x7D},
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C, 0x79, false, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D, 0x7B, false, 0x7B},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false, 0x1D},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false, 0x2A},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false, 0x38},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true, 0xDB},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true, 0x9D},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false, 0x36},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true, 0xB8},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true, 0xDC},
    {SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK, 0x19, true, 0x99},
    {SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK, 0x10, true, 0x90},
    {SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP, 0x24, true, 0xA4},
    {SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE, 0x22, true, 0xA2},
    {SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE, 0x20, true, 0xA0},
    {SDL_SCANCODE_MUTE, VK_VOLUME_MUTE, 0x20, true, 0xA0},
    {SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN, 0x2E, true, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP, 0x30, true, 0xB0},
    {SDL_SCANCODE_MEDIASELECT, 0xB5, 0x6D, true, 0xED},
    {SDL_SCANCODE_MAIL, 0xB4, 0x6C, true, 0xEC},
    {SDL_SCANCODE_CALCULATOR, 0xB7, 0x21, true, 0xA1},
    {SDL_SCANCODE_COMPUTER, 0, 0x6B, true, 0xEB},
    {SDL_SCANCODE_AC_SEARCH, 0xAA, 0x65, true, 0xE5},
    {SDL_SCANCODE_AC_HOME, 0xAC, 0x32, true, 0xB2},
    {SDL_SCANCODE_AC_BACK, 0xA6, 0x6A, true, 0xEA},
    {SDL_SCANCODE_AC_FORWARD, 0xA7, 0x69, true, 0xE9},
    {SDL_SCANCODE_AC_STOP, 0xA9, 0x68, true, 0xE8},
    {SDL_SCANCODE_AC_REFRESH, 0xA8, 0x67, true, 0xE7},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xAB, 0x66, true, 0xE6},
};

// Both directions of the lookup, filled from kRows by the constructor and constant afterwards.
struct Tables
{
    // Slots without a row keep the defaults of KeyCodes, so a key that is not listed reads as all
    // zero.
    std::array<KeyCodes, SDL_NUM_SCANCODES> bySdl{};
    // One slot for each value a byte can take, so a DirectInput code needs no range check. 0 means
    // that no key has the code, which equals SDL_SCANCODE_UNKNOWN.
    std::array<int, 256> sdlByDik{};
    Tables()
    {
        for (const Row& r : kRows)
        {
            bySdl[r.sdl] = KeyCodes{r.vk, r.scan, r.extended, r.dik};
            // The first row with a given code wins. Backslash and the non-US hash key both have
            // 0x2B, and AUDIOMUTE and MUTE both have 0xA0, so the reverse lookup gives backslash
            // and AUDIOMUTE. Swapping those rows would change the answer. Code 0 is left out
            // because it means "none" and would otherwise lead to F16.
            if (r.dik && sdlByDik[r.dik] == 0)
                sdlByDik[r.dik] = r.sdl;
        }
    }
};

const Tables& GetTables()
{
    // Built on the first call and kept until the program ends. The language makes this
    // initialisation happen once even when several threads arrive together, and later calls only
    // read, so no lock is needed.
    static const Tables tables;
    return tables;
}
} // namespace

// Takes a plain int so that callers need no SDL header. The result is a copy and can be kept or
// changed freely.
KeyCodes KeyCodesFromSdlScancode(int sdlScancode)
{
    // Guards the array index against negative and too large values. Scan code 0 is SDL's unknown
    // key and gets the same all-zero answer as a key that has no row.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES)
        return {};
    return GetTables().bySdl[static_cast<size_t>(sdlScancode)];
}

// The inverse of KeyCodesFromSdlScancode except for shared codes: the non-US hash key gives 0x2B,
// and 0x2B gives backslash. An extended key needs its own code, so 0xC8 finds the Up arrow while
// 0x48 finds keypad 8.
int SdlScancodeFromDirectInputKey(uint8_t directInputKey)
{
    return GetTables().sdlByDik[directInputKey];
}
} // namespace platform
