// libFuzzer target: "init\gui.ini" of any content, read as the GUI starts; its default font
// (any face name) and height then draw the texts of a small layout (a text and a text button,
// which take the GUI's font as the layout loader gives it) on a renderer on the recording
// device.
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiProperty.h"
#include "game/data/LogFiles.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
void WriteFile(const std::string& path, const void* bytes, size_t size)
{
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    }
}
} // namespace

// fontconfig keeps what it learns of each new face name in caches that it reaches through
// offsets, which the leak checker cannot follow; those are not the GUI's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::current_path(folder);
    fs::create_directories("init/menu");
    fs::create_directories("Logging");
    const std::u16string layout =
        u"\uFEFFType|Parent|Name|Texture|PixelPosX|PixelPosY|PixelSizeX|PixelSizeY\r\n"
        u"Text||label||10|10|300|40\r\nTextButton||button||10|60|300|40\r\n";
    WriteFile("init/menu/fonts.txt", layout.data(), layout.size() * sizeof(char16_t));
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    LOGFILES().SetVerbose(false);
    static platform::RecordingDriver s_driver;
    s_driver.Install();
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    NiDX9Renderer::CreationArguments k;
    const platform::HWND window = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
    k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
    k.m_kDeviceWindow = window;
    k.m_kFocusWindow = window;
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
    k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
    k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
    k.m_uiBackBufferCount = 1;
    k.m_uiWidth = 1024;
    k.m_uiHeight = 768;
    static NiDX9RendererPtr s_renderer = NiDX9Renderer::Create(k);
    if (!s_renderer)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    WriteFile("init/gui.ini", data, size);
    GUIImpl& gui = GUI();
    gui.Initialize();
    if (Layer* root = gui.LoadLayer("fonts.txt", "init\\menu"))
    {
        if (Text* label = root->FindText(u"label"))
            label->SetSourceText(u"Tamberlund 2 \u00e4\u00f6\u00fc \u20ac");
        if (TextButton* button = root->FindTextButton(u"button"))
            button->SetSourceText(u"OK");
        root->SetVisible(true);
        root->Update();
        gui.Update();
        gui.RemoveLayer(root);
    }
    gui.Update();
    gui.Shutdown();
    platform::ClearShownMessageBoxes();
    return 0;
}
