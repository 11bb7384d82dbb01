/*
 * Gives the tests one scratch working folder per process, plus helpers that read, write and reset
 * files. An environment object registered with GoogleTest enters the folder and silences message
 * boxes before the first test, then removes the folder after the last. Relative paths work because
 * the first WorkFolder call also changes the current directory of the process.
 */
#include "game/data/tests/TestEnvironment.h"

#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace datatest
{
namespace
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        WorkFolder(); // makes the scratch folder the working folder
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
    }
    void TearDown() override
    {
        std::error_code ec;
        // The process leaves the folder before deleting it. The error_code overloads keep a failed
        // clean-up from throwing.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(WorkFolder(), ec);
    }
};

// Registration happens during static initialization, before the tests are run. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

const std::string& WorkFolder()
{
    // The lambda runs once, on the first call. mkdtemp overwrites the six X characters in place,
    // so it needs the writable buffer of the string.
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tamber_data_XXXXXX").string();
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
    // A missing file reads as an empty string, just like an empty file. Use Exists to tell them
    // apart.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path)
{
    return fs::exists(path);
}

void ResetLogs()
{
    fs::remove_all(fs::path(WorkFolder()) / "Logging");
    fs::create_directories(fs::path(WorkFolder()) / "Logging");
    platform::ClearShownMessageBoxes();
    platform::SetMessageBoxScript({});
    platform::ClearQuitRequest();
}

std::string LogText(const std::string& file)
{
    return ReadBytes(WorkFolder() + "/Logging/" + file);
}
} // namespace datatest
