// The campaign's files on any bytes: the input holds a level list, an access file and a level
// file separated by "#@@#". Names come out lower-case, without line breaks and never empty; a
// head that is refused leaves the preview's values as they were, and the shared document is
// freed after every read.
#include "game/menus/GUILevelSelectionImpl.h"
#include "game/menus/LevelHead.h"
#include "game/world/LoadSaveImpl.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
fs::path g_Folder;

void RemoveFolder()
{
    // The error code overload keeps a failed removal from throwing while the process exits.
    std::error_code error;
    fs::remove_all(g_Folder, error);
}

void Write(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // a reader opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void CheckName(const std::string& name)
{
    if (name.empty() || name.find('\n') != std::string::npos)
        std::abort();
    // Tests A to Z only; bytes above ASCII pass in either case.
    for (char c : name)
        if (c >= 'A' && c <= 'Z')
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // mkdtemp replaces the X's in this very string, so the folder's final name is known only after
    // the call.
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    g_Folder = folder;
    std::atexit(RemoveFolder);
    fs::create_directories(g_Folder / "Logging");
    // Relative paths now resolve inside the scratch folder, which is removed at exit.
    fs::current_path(g_Folder);
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t start = 0;
    // "a#@@#b" gives "a", "b" and an empty third part. The last part takes the rest of the input,
    // further separators included.
    for (int i = 0; i < 3; ++i)
    {
        const size_t end = i < 2 ? input.find("#@@#", start) : std::string::npos;
        parts[i] = input.substr(std::min(start, input.size()),
                                end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? input.size() : end + 4;
    }
    Write(g_Folder / "Level.ini", parts[0]);
    Write(g_Folder / "LevelAccess.ini", parts[1]);
    Write(g_Folder / "level.krv", parts[2]);

    for (const std::string& name : ReadLevelListFile((g_Folder / "Level.ini").string()))
        CheckName(name);
    GUILevelSelectionImpl::LevelAccessTable table;
    GUILevelSelectionImpl::ReadLevelAccessFile((g_Folder / "LevelAccess.ini").string(), table);
    for (const auto& [name, solved] : table)
        if (name.find(u'\n') != std::u16string::npos)
            std::abort();

    for (bool freePlay : {false, true})
    {
        LevelHead head;
        // Marker values: a refused read must leave both untouched, while an accepted one may set
        // them to anything.
        head.version = -77;
        head.startMoney = 123;
        const std::u16string path = platform::Cp1252ToUtf16((g_Folder / "level.krv").string());
        if (!ReadLevelHead(path, head, freePlay) && (head.version != -77 || head.startMoney != 123))
            std::abort();
        // Checked after each read, refused or not, so the second mode also starts with an empty
        // shared document.
        if (!XMLDOCUMENT().GetDocument().GetRoot().IsEmpty())
            std::abort();
    }
    return 0;
}
