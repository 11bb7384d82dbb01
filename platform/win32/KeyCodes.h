#pragma once
// The codes of one physical key as the Windows keyboard reports them: the virtual-key code of
// key messages, the keyboard scan code with its extended flag (bits 16..24 of the long
// parameter) and the DirectInput key code (DIK_) that buffered and state reads use.
#include <cstdint>

namespace platform
{
struct KeyCodes
{
    uint8_t virtualKey = 0; // 0: the key has no virtual-key code
    uint8_t scanCode = 0;
    bool extended = false;
    uint8_t directInputKey = 0; // 0: no DIK_ code
};

// By SDL scan code (SDL_Scancode); unknown keys give all zero.
KeyCodes KeyCodesFromSdlScancode(int sdlScancode);
// The SDL scan code of a DirectInput key code, or 0 (SDL_SCANCODE_UNKNOWN).
int SdlScancodeFromDirectInputKey(uint8_t directInputKey);
} // namespace platform
