/*
 * Checks Windows-style file names against a real directory tree: names with backslashes and
 * differing letter case go in, and the files on disk must be found, made, renamed or removed. The
 * fixture builds a fresh tree and makes it the current directory, so the relative names in its
 * tests resolve inside it. The wildcard cases need no files and stand apart from the fixture. The
 * time tests start from local calendar fields turned into a time by mktime, so their expected
 * values do not depend on the machine's time zone.
 */
#include "platform/win32/FileTime.h"
#include "platform/win32/Paths.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <utime.h>

namespace fs = std::filesystem;

// The current directory belongs to the whole process, so tests of this fixture cannot run side by
// side in one process.
class PathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, which keeps the trees of different tests apart.
        m_root = fs::temp_directory_path() /
                 ("tamber_paths_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "init");
        fs::create_directories(m_root / "cast" / "KF");
        // The temporary stream closes at the end of the statement, so the text is written before a
        // test reads it.
        std::ofstream(m_root / "init" / "custom.def") << "nocompression\n";
        std::ofstream(m_root / "cast" / "KF" / "Walk.kf") << "kf";
        m_old = fs::current_path();
        fs::current_path(m_root);
    }
    void TearDown() override
    {
        // Leaves the tree before it is deleted, so that the process does not stay in a directory
        // that is gone.
        fs::current_path(m_old);
        fs::remove_all(m_root);
    }
    fs::path m_root, m_old;
};

TEST_F(PathsTest, WindowsNamesOpenFilesWhateverTheirLetterCase)
{
    EXPECT_EQ(platform::ResolvePath("Init\\Custom.DEF"), "init/custom.def");
    FILE* f = platform::OpenFile("Init\\Custom.DEF", "rb");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    // 13 is the length of the word without its line end; the zeroed buffer supplies the terminator
    // for the comparison below.
    EXPECT_EQ(std::fread(buf, 1, 13, f), 13u);
    EXPECT_STREQ(buf, "nocompression");
    std::fclose(f);
    EXPECT_TRUE(platform::FileExists("INIT/CUSTOM.def"));
    // The name exists but is a directory, which does not count as a file.
    EXPECT_FALSE(platform::FileExists("init"));
    EXPECT_TRUE(platform::DirectoryExists("INIT"));
}

TEST_F(PathsTest, RelativePathsFoldAsWindowsDoes)
{
    // "..\kf\walk.kf" from a folder that does not exist still works, as on Windows.
    EXPECT_EQ(platform::ResolvePath("cast\\nif\\..\\kf\\walk.kf"), "cast/KF/Walk.kf");
    EXPECT_TRUE(platform::FileExists("cast\\nif\\..\\kf\\walk.kf"));
    // Normalising changes only the text: the leading ".." stays, "." goes, and the letter case is
    // not looked up on disk.
    EXPECT_EQ(platform::NormalisePath("..\\kf\\.\\walk.kf"), "../kf/walk.kf");
    // Two of the three ".." cancel b and a; the third has nothing left to cancel and is kept.
    EXPECT_EQ(platform::NormalisePath("a\\b\\..\\..\\..\\c"), "../c");
    EXPECT_EQ(platform::NormalisePath("Logging\\"), "Logging/");
}

TEST_F(PathsTest, MissingComponentsAreKeptSoNewFilesCanBeMade)
{
    // The part that exists takes its spelling from disk, and the missing rest keeps the caller's.
    EXPECT_EQ(platform::ResolvePath("INIT\\New\\file.TXT"), "init/New/file.TXT");
    EXPECT_TRUE(platform::CreateDirectory("Init\\New"));
    // The directory now exists as New, so NEW leads to it instead of making a second one; the new
    // file is named as given.
    FILE* f = platform::OpenFile("init\\NEW\\file.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(m_root / "init" / "New" / "file.txt"));
    EXPECT_TRUE(platform::RenameFile("init\\new\\FILE.txt", "init\\new\\other.txt"));
    EXPECT_TRUE(platform::FileExists("init\\new\\other.txt"));
    EXPECT_TRUE(platform::RemoveFile("Init\\New\\Other.TXT"));
    EXPECT_FALSE(platform::FileExists("init\\new\\other.txt"));
}

TEST_F(PathsTest, FindFilesMatchesWildcardsCaseInsensitively)
{
    std::ofstream(m_root / "init" / "A.INI") << "";
    std::ofstream(m_root / "init" / "b.ini") << "";
    auto found = platform::FindFiles("Init", "*.ini");
    ASSERT_EQ(found.size(), 2u);
    // "A.INI" has to come before "b.ini", so the order of the results matters as well as their
    // number.
    EXPECT_EQ(found[0].name, "A.INI");
    EXPECT_EQ(found[1].name, "b.ini");
    auto all = platform::FindFiles("cast", "*.*");
    // As on Windows, "*.*" also matches names without a dot such as KF. The single result also
    // shows that "." and ".." are not listed.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].isDirectory);
}

TEST(Wildcard, Cases)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything", true},      {"*.ini", "A.INI", true},   {"*.ini", "a.ini.bak", false},
        {"a?c.*", "ABC.txt", true},   {"a?c.*", "ac.txt", false}, {"*.*", "noext", true},
        {"*bak", "x.bak", true},      {"", "", true},             {"", "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(PathsTest, FileTimesCountLocalTimeWithYearsOf365Days)
{
    // 2024-03-01 12:34:56 local time: day 60 of a leap year, whose leap day is not counted
    // apart from the day of the year itself.
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 1;
    local.tm_hour = 12;
    local.tm_min = 34;
    local.tm_sec = 56;
    // A negative value lets mktime find out whether daylight saving time applies.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    ASSERT_NE(time, std::time_t(-1));
    const struct utimbuf stamp = {time, time};
    ASSERT_EQ(::utime((m_root / "cast" / "KF" / "Walk.kf").c_str(), &stamp), 0);
    // 31 + 29 = 60 days precede 1 March, and the time of day adds 45296 seconds. Leap days of
    // earlier years are not added.
    const int64_t expected = 124LL * 365 * 86400 + 60LL * 86400 + 12 * 3600 + 34 * 60 + 56;
    EXPECT_EQ(platform::GetLocalFileTime("CAST\\kf\\walk.KF"), expected);
    EXPECT_EQ(platform::GetLocalFileTime("cast\\KF"), -1); // a folder
    EXPECT_EQ(platform::GetLocalFileTime("cast\\missing.kf"), -1);
}

TEST_F(PathsTest, LocalDateAndTimeUseTheTwentyFourHourClock)
{
    // 2006-12-12 14:30:05 local time, broken down again.
    std::tm local{};
    local.tm_year = 106;
    local.tm_mon = 11;
    local.tm_mday = 12;
    local.tm_hour = 14;
    local.tm_min = 30;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    ASSERT_NE(time, std::time_t(-1));
    platform::LocalDateTime parts;
    ASSERT_TRUE(platform::ToLocalDateTime(time, parts));
    // The parts come back as a full year and a month counted from 1, unlike the 106 and 11 put in.
    EXPECT_EQ(parts.year, 2006);
    EXPECT_EQ(parts.month, 12);
    EXPECT_EQ(parts.day, 12);
    EXPECT_EQ(parts.hour, 14);
    EXPECT_EQ(parts.minute, 30);
    EXPECT_EQ(parts.second, 5);
    // Now is after the day this was written.
    EXPECT_GE(platform::GetLocalDateTime().year, 2024);
}
