/*
 * Gives the game's systems small helpers for program paths, file checks and deletion, wide text,
 * symbol ids, angles and the cursor. The wide path functions run the narrow ones and convert at
 * the edge through code page 1252, so each rule exists once. The only state kept here is the
 * variant name table: before RegisterVariantNames and after ClearVariantNames its count is 0 and
 * each lookup gives an empty name.
 */
#include "game/shell/ShellHelpers.h"

#include "engine/app/NiApplication.h"
#include "engine/main/NiMath.h"
#include "game/world/SymbolTable.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Paths.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace shell
{
namespace
{
std::string ModulePath() { return platform::GetModuleFilePath(); }

// Widens char by char without a code page, which is enough for the number texts that Streamed
// passes in.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

template <class T> std::u16string Streamed(const T& value)
{
    std::ostringstream out;
    out << value;
    return Ascii(out.str());
}

const float kTwoPi = TWO_PI;

std::vector<std::string> g_variantNames;
} // namespace

// The module path is the operating system's own (its separators are the platform's).
std::string ExecutableFileName() { return std::filesystem::path(ModulePath()).filename().string(); }
std::u16string ExecutableFileNameW() { return platform::Cp1252ToUtf16(ExecutableFileName()); }
std::string ExecutableFolder()
{
    const std::string module = ModulePath();
    return module.empty() ? std::string(".") : std::filesystem::path(module).parent_path().string();
}
std::u16string ExecutableFolderW() { return platform::Cp1252ToUtf16(ExecutableFolder()); }

bool FileExists(std::string_view name, std::string_view folder)
{
    std::string path(folder);
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    // The test is a real open, so a file that exists but cannot be read counts as missing.
    FILE* file = platform::OpenFile(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

std::string LoggingFilePath(std::string_view name)
{
    // Two dots are refused anywhere in the name, so "a..b" is turned down as well.
    if (name.empty() || name.find("..") != std::string_view::npos)
        return {};
    // The cast matters where char is signed: an accented CP1252 letter would be negative there and
    // be taken for a control character.
    for (const char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return {};
    return "logging\\" + std::string(name);
}

bool FileExists(std::u16string_view name, std::u16string_view folder)
{
    return FileExists(platform::Utf16ToCp1252(name), platform::Utf16ToCp1252(folder));
}

void DeleteFilesWithExtension(std::string_view folder, std::string_view extension)
{
    // Works on folder paths directly instead of changing the process's working folder.
    if (folder.empty() || !platform::DirectoryExists(folder))
        return;
    std::string prefix(folder);
    if (prefix.back() != '\\' && prefix.back() != '/')
        prefix += '\\';
    for (const platform::FoundFile& file : platform::FindFiles(folder, "*"))
    {
        if (file.isDirectory)
            continue;
        // The last dot counts: "a.tar.gz" has the extension "gz", and a name without a dot is
        // never deleted.
        const size_t dot = file.name.rfind('.');
        if (dot == std::string::npos)
            continue;
        std::string ext = file.name.substr(dot + 1);
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // Only the file's extension was lowered, so the argument must be lower case and without
        // its dot; "TXT" or ".txt" matches nothing.
        if (ext == extension)
            platform::RemoveFile(prefix + file.name);
    }
}

// Without the cast the stream would write a uint8_t as a character: 65 would give "A" instead of
// "65".
std::u16string ToWString(uint8_t value) { return Streamed(static_cast<unsigned>(value)); }
std::u16string ToWString(std::string_view narrowText) { return platform::Cp1252ToUtf16(narrowText); }
std::u16string ToWString(uint32_t value) { return Streamed(value); }
std::u16string ToWString(float value) { return Streamed(value); }
std::u16string ToWideText(std::string_view narrowText) { return platform::Cp1252ToUtf16(narrowText); }

int32_t VariableIdFromName(std::string_view name)
{
    // Only A to Z are lowered, so names that differ in the case of an accented letter get
    // different ids.
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return SYMBOLTABLE().GetOrAddId(lower);
}

void WithCursorHidden(const std::function<void()>& play)
{
    // Each call lowers the counter by one, and the cursor is hidden once it is negative. From 1
    // the calls give 0 and -1, and the single raise after play brings it back to 0.
    while (platform::ShowCursor(false) >= 0)
    {
    }
    if (play)
        play();
    platform::ShowCursor(true);
}

void WrapAngle(float& angle)
{
    // Infinity would pass the step test below and fmod would turn it into NaN; here both are left
    // unchanged.
    if (!std::isfinite(angle))
        return; // an infinite angle never comes into range
    // An angle so large that a step of 2 pi no longer changes it is reduced at once.
    if (angle - kTwoPi == angle || angle + kTwoPi == angle)
        angle = std::fmod(angle, kTwoPi);
    // The order matters little for ordinary angles, as just one loop runs: 7.0 becomes about
    // 0.717, and -7.0 goes through -0.717 to about 5.566. A negative remainder from fmod is lifted
    // by the second loop.
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    while (angle < 0.0f)
        angle += kTwoPi;
}

bool RegisterVariantNames()
{
    // Assigning all 21 slots first drops older contents, so a repeated call gives the same table.
    // The position in the list below is the slot number: "egg" is slot 4 and "decay6" slot 12.
    g_variantNames.assign(21, std::string());
    const char* names[] = {"default", "female", "male",   "dead",   "egg",    "baby",  "mutant",
                           "decay1",  "decay2", "decay3", "decay4", "decay5", "decay6"};
    for (size_t i = 0; i < std::size(names); ++i)
        g_variantNames[i] = names[i];
    g_variantNames[20] = "diver";
    return true;
}

void ClearVariantNames() { g_variantNames.clear(); }
uint32_t GetVariantNameCount() { return static_cast<uint32_t>(g_variantNames.size()); }
std::string GetVariantName(uint32_t slot)
{
    // A slot past the end reads like an unused one; only GetVariantNameCount tells them apart.
    return slot < g_variantNames.size() ? g_variantNames[slot] : std::string();
}

std::string IconFileOfModule(std::string_view modulePath)
{
    std::string path(modulePath);
    const size_t folderEnd = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    // A dot inside a folder name must not count: "C:\v1.2\game" becomes "C:\v1.2\game.ico", not
    // "C:\v1.ico".
    if (dot != std::string::npos && (folderEnd == std::string::npos || dot > folderEnd))
        path.erase(dot);
    return path + ".ico";
}
void RunApplicationIdle()
{
    if (NiApplication* application = NiApplication::ms_pkApplication)
        application->OnIdle();
}
} // namespace shell
