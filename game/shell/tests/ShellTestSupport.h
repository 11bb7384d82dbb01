/*
 * Moves the whole process into a private folder for the object's lifetime, then returns it and
 * deletes the folder.
 */
#pragma once
// A fresh working folder (with "Logging") for tests that read and write files relative to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

struct TempWorkingFolder
{
    // Initialised before the constructor body runs, so it still holds the caller's folder.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path folder;

    TempWorkingFolder()
    {
        // The process id keeps parallel runs apart. The test name is available only while a test
        // runs, so create the object inside one.
        folder = std::filesystem::temp_directory_path() /
                 ("tamber_shell_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Logging");
        std::filesystem::current_path(folder);
    }
    ~TempWorkingFolder()
    {
        // Leave the folder before deleting it.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    void Write(const std::string& path, const std::string& text) const
    {
        const auto full = folder / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }
    std::string Read(const std::string& path) const
    {
        // A missing file reads as an empty string.
        std::ifstream in(folder / path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};
