/*
 * Turns a dialog answer or a fixed set of options into a call of NiDX9Renderer::Create.
 * CreateRendererWithOptions goes through CreateRendererFromDialog when a dialog is wanted and the
 * bit depth is 0, and otherwise creates the device directly. The dialog route asks again after a
 * failed creation, unless running headless, until the user cancels. A null result means there is
 * no renderer.
 */
#include "engine/app/NiRendererCreation.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9SystemInfo.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kFullscreen = 4, kStencil = 8, kBuffers16 = 0x10, kMultithreaded = 0x20;

bool IsPerfHudAdapter(const NiDX9AdapterInfo* adapter)
{
    // A null adapter counts as no match. The search is a case-sensitive substring test.
    return adapter && std::strstr(adapter->GetDescription(), "NVPerfHUD") != nullptr;
}

uint32_t EngineFrameBufferFormat(uint32_t d3dFormat)
{
    // Direct3D formats 20 to 30 map to 1 to 11, so D3DFMT_X8R8G8B8, which is 22, becomes 3;
    // anything else becomes 0.
    return (d3dFormat >= 20 && d3dFormat <= 30) ? d3dFormat - 19 : 0;
}
} // namespace

// Returns 0 with choice filled in, or 2 with choice untouched when there is no Direct3D info or
// the answer is neither Yes nor No.
int RunDeviceDialog(platform::HWND, DeviceDialogChoice& choice)
{
    const NiDX9SystemInfo* info = NiDX9Renderer::GetDirect3DInfo();
    if (!info)
        return 2;
    DeviceDialog dialog(info);
    dialog.Initialize();
    auto Selected = [](const std::vector<DeviceDialog::Entry>& list, int index) {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[index].text
                                                                     : std::string("(none)");
    };
    std::string text = "Adapter: " + Selected(dialog.GetAdapters(), dialog.GetSelectedAdapter()) +
                       "\nMultiSample: " +
                       Selected(dialog.GetMultisamples(), dialog.GetSelectedMultisample());
    // Full screen is selected only while its resolution is read for the text. Switching back
    // matters: Yes accepts the dialog as it stands, which has to be windowed by then.
    dialog.SelectMode(true);
    text += "\nFull screen resolution: " +
            Selected(dialog.GetResolutions(), dialog.GetSelectedResolution()) +
            "\n\nYes: Windowed    No: Fullscreen    Cancel: no device";
    dialog.SelectMode(false);
    switch (platform::MessageBox(text, dialog.GetTitle(), platform::MB_YESNOCANCEL))
    {
    case platform::IDYES:
        break;
    case platform::IDNO:
        dialog.SelectMode(true);
        break;
    default:
        dialog.Cancel();
        return 2;
    }
    choice = dialog.Accept();
    return 0;
}

NiRenderer* CreateRendererFromDialog(platform::HWND mainWindow, platform::HWND renderWindow,
                                     bool stencil, bool multithreaded, bool refRast,
                                     bool swVertex, bool& fullscreen)
{
    const NiDX9SystemInfo* info = NiDX9Renderer::GetDirect3DInfo();
    platform::WindowRect rect;
    const bool haveRect = platform::GetWindowRect(mainWindow, rect);
    for (;;)
    {
        // Rebuilt on every pass, so kFullscreen or kBuffers16 from a failed attempt does not carry
        // over to the next choice.
        uint32_t flags = (stencil ? kStencil : 0) | (multithreaded ? kMultithreaded : 0);
        DeviceDialogChoice choice;
        if (RunDeviceDialog(mainWindow, choice) != 0)
            return nullptr;
        if (!choice.depth24)
            flags |= kBuffers16;
        const NiDX9AdapterInfo* adapter = info ? info->GetAdapterInfo(choice.adapter) : nullptr;
        // A reference request from the caller or the dialog outranks swVertex: with both set, kind
        // is 4, not 3.
        uint32_t kind = (refRast || choice.referenceDevice) ? 4 : (swVertex ? 3 : 0);
        if (IsPerfHudAdapter(adapter))
        {
            // Replaces the kind chosen above. With swVertex alone, full screen gives 4 and
            // windowed gives 6.
            if (choice.fullscreen)
                kind = (!refRast && !swVertex) ? 5 : 4;
            else
                kind = refRast ? 4 : (swVertex ? 6 : 5);
        }
        NiDX9Renderer* renderer = nullptr;
        if (choice.fullscreen)
        {
            fullscreen = true;
            flags |= kFullscreen;
            // Without a chosen mode the fallback is 640 by 480 on adapter 0 with kind 0; the
            // dialog's adapter and multisample choices are not used.
            if (choice.modeChosen)
                renderer = NiDX9Renderer::Create(choice.width, choice.height, flags, mainWindow,
                                                 mainWindow, choice.adapter, kind,
                                                 EngineFrameBufferFormat(choice.d3dFormat), 0, 0,
                                                 0, choice.multisample, 1, 0);
            else
                renderer = NiDX9Renderer::Create(640, 480, flags, mainWindow, mainWindow, 0, 0, 0,
                                                 0, 1, 0, 0, 1, 0);
        }
        else
        {
            fullscreen = false;
            renderer = NiDX9Renderer::Create(0, 0, flags, renderWindow, mainWindow, choice.adapter,
                                             kind, 0, 0, 0, 0, choice.multisample, 1, 0);
        }
        if (renderer)
            return renderer;
        // The rectangle was taken before the first attempt, so each retry starts from the window's
        // original place.
        if (haveRect)
            platform::MoveWindow(mainWindow, rect);
        if (platform::IsHeadless())
            return nullptr; // the default answer would only repeat the same failure
    }
}

NiRenderer* CreateRendererWithOptions(platform::HWND mainWindow, platform::HWND renderWindow,
                                      bool showDialog, uint32_t bitDepth, uint32_t width,
                                      uint32_t height, bool stencil, bool multithreaded,
                                      bool refRast, bool swVertex, bool nvPerfHUD,
                                      bool& fullscreen)
{
    const NiDX9SystemInfo* info = NiDX9Renderer::GetDirect3DInfo();
    if (!info)
        return nullptr;
    if (showDialog && bitDepth == 0)
        return CreateRendererFromDialog(mainWindow, renderWindow, stencil, multithreaded, refRast,
                                        swVertex, fullscreen);
    uint32_t flags = (stencil ? kStencil : 0) | (multithreaded ? kMultithreaded : 0);
    uint32_t adapter = 0, kind = 0;
    // The first matching adapter wins. If none matches, adapter 0 and kind 0 stay.
    if (nvPerfHUD)
        for (uint32_t i = 0; i < info->GetAdapterCount(); ++i)
            if (IsPerfHudAdapter(info->GetAdapterInfo(i)))
            {
                adapter = i;
                kind = refRast ? 4 : (swVertex ? 6 : 5);
                break;
            }
    // Width and height are used only for these two depths. A depth of 16 with stencil and no
    // multithreading gives flags 8 | 4 | 0x10 = 0x1C.
    if (bitDepth == 16 || bitDepth == 32)
        return NiDX9Renderer::Create(width, height,
                                     flags | kFullscreen | (bitDepth == 16 ? kBuffers16 : 0),
                                     mainWindow, mainWindow, adapter, kind, 0, 0, 0, 0, 0, 1, 0);
    // Any other depth ends here or in the windowed call below.
    if (fullscreen)
        return NiDX9Renderer::Create(640, 480, flags | kFullscreen, mainWindow, mainWindow,
                                     adapter, kind, 0, 0, 0, 0, 0, 1, 0);
    return NiDX9Renderer::Create(0, 0, flags, renderWindow, mainWindow, adapter, kind, 0, 0, 0, 0,
                                 0, 1, 0);
}
