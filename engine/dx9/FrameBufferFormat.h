#pragma once
// The engine's frame-buffer format numbers, used by the renderer's creation arguments and its
// display-format search: 0 none; 1 R8G8B8, 2 A8R8G8B8, 3 X8R8G8B8, 4 R5G6B5, 5 X1R5G5B5,
// 6 A1R5G5B5, 7 A4R4G4B4, 8 R3G3B2, 9 A8, 10 A8R3G3B2, 11 X4R4G4B4 (the device formats 20 to 30).
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

constexpr uint32_t kEngineFrameBufferFormatCount = 12; // 0 to 11

// D3DFMT_UNKNOWN for a number outside 1 to 11.
constexpr platform::D3DFORMAT EngineFrameBufferFormatToD3D(uint32_t uiFormat)
{
    return uiFormat >= 1 && uiFormat <= 11 ? static_cast<platform::D3DFORMAT>(uiFormat + 19)
                                           : platform::D3DFMT_UNKNOWN;
}

// 0 for a device format outside 20 to 30.
constexpr uint32_t D3DToEngineFrameBufferFormat(platform::D3DFORMAT eFormat)
{
    return eFormat >= 20 && eFormat <= 30 ? uint32_t(eFormat) - 19 : 0;
}
