#pragma once
// The frame's default renderer creation, with the device selection dialog.
#include "platform/win32/WindowMessages.h"

#include "engine/app/DeviceDialog.h"

#include <cstdint>

class NiRenderer;

// The device selection dialog: 0 with the choice, 2 when cancelled or when there is no
// description to fill it from. It offers the first adapter's defaults (the dialog's initial
// selections) in a message box: Yes takes them windowed, No full screen, Cancel cancels.
// Headless the box answers with its first button, so the windowed defaults are taken.
int RunDeviceDialog(platform::HWND owner, DeviceDialogChoice& choice);

NiRenderer* CreateRendererWithOptions(platform::HWND mainWindow, platform::HWND renderWindow,
                                      bool showDialog, uint32_t bitDepth, uint32_t width,
                                      uint32_t height, bool stencil, bool multithreaded,
                                      bool refRast, bool swVertex, bool nvPerfHUD,
                                      bool& fullscreen);
NiRenderer* CreateRendererFromDialog(platform::HWND mainWindow, platform::HWND renderWindow,
                                     bool stencil, bool multithreaded, bool refRast,
                                     bool swVertex, bool& fullscreen);
