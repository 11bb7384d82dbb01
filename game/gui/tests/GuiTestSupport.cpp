/*
 * Gives the GUI tests a scratch working folder, silent message boxes and small file helpers. The
 * global environment makes and enters the folder before the first test and deletes it after the
 * last, so the relative paths that tests pass to the byte helpers resolve inside it.
 */
#include "game/gui/tests/GuiTestSupport.h"

#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace guitest
{
namespace
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        WorkFolder();
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
    }
    void TearDown() override
    {
        std::error_code ec;
        // Leaves the folder before deleting it; the error codes keep a failed cleanup from
        // throwing.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(WorkFolder(), ec);
    }
};

// Registered during static initialization; googletest owns and deletes the object.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

const std::string& WorkFolder()
{
    // Runs once per process, at the first call, and entering the folder is part of it.
    static const std::string folder = []
    {
        // mkdtemp writes the final name over the XXXXXX in place.
        std::string pattern = (fs::temp_directory_path() / "tamber_gui_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::current_path(pattern);
        return pattern;
    }();
    return folder;
}

std::string FreshFolder(const std::string& name)
{
    const fs::path p = fs::path(WorkFolder()) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return name;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf16File(const std::u16string& text, bool byteOrderMark)
{
    std::string bytes = byteOrderMark ? "\xFF\xFE" : "";
    for (char16_t c : text)
    {
        // Low byte first: U+00C4 becomes C4 00.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::string LogText(const std::string& file)
{
    return ReadBytes(WorkFolder() + "/Logging/" + file);
}

void ResetLogs()
{
    fs::remove_all(fs::path(WorkFolder()) / "Logging");
    fs::create_directories(fs::path(WorkFolder()) / "Logging");
    platform::ClearShownMessageBoxes();
    platform::SetMessageBoxScript({});
    platform::ClearQuitRequest();
}
} // namespace guitest
