// libFuzzer target: a layout file of any content becomes a root layer (or none); the layer is
// then shown, hit-tested, updated and removed.
#include "game/data/LogFiles.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder =
        (std::filesystem::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    // mkdtemp writes the folder's real name over the six X characters in the string itself, so the
    // same string then serves as the working folder.
    if (!::mkdtemp(folder.data()))
        std::abort();
    std::filesystem::current_path(folder);
    std::filesystem::create_directories("in");
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    LOGFILES().SetVerbose(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Opening with "wb" empties the file first, so a short input keeps no tail of a longer one
    // before it.
    if (FILE* file = std::fopen("in/layout.txt", "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    GUIImpl& gui = GUI();
    if (Layer* root = gui.LoadLayer("layout.txt", "in"))
    {
        root->SetVisible(true);
        root->Update();
        for (int16_t p : {0, 5, 50, 300})
            gui.UpdateHover(p, p);
        gui.RemoveLayer(root);
    }
    // Runs also when no root came back: a refused build can leave widgets queued until the next
    // update, and the same process goes on to the next input.
    gui.Update();
    platform::ClearShownMessageBoxes();
    return 0;
}
