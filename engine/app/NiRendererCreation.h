#pragma once
// The frame's default renderer creation, with the device selection dialog.
#include "platform/win32/WindowMessages.h"

#include <cstdint>

class NiRenderer;

struct DeviceDialogChoice
{
    uint32_t adapter = 0;
    uint32_t deviceType = 0;  // 0 hardware, 1 reference
    bool fullscreen = false;
    bool modeChosen = false;  // a display mode was chosen (full screen)
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t d3dFormat = 0;
    uint32_t multisample = 0;
    bool depth24 = true;      // the 24/32-bit depth option
};

// 0 with the choice, 2 when cancelled. Headless the dialog answers with its defaults
// (windowed, first adapter, hardware device, no multisampling, depth option checked);
// in a window it is a message box offering the device kinds.
int RunDeviceDialog(platform::HWND owner, DeviceDialogChoice& choice);

NiRenderer* CreateRendererWithOptions(platform::HWND mainWindow, platform::HWND renderWindow,
                                      bool showDialog, uint32_t bitDepth, uint32_t width,
                                      uint32_t height, bool stencil, bool multithreaded,
                                      bool refRast, bool swVertex, bool nvPerfHUD,
                                      bool& fullscreen);
NiRenderer* CreateRendererFromDialog(platform::HWND mainWindow, platform::HWND renderWindow,
                                     bool stencil, bool multithreaded, bool refRast,
                                     bool swVertex, bool& fullscreen);
